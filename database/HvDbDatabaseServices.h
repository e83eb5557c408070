#pragma once

#include "database/MurovantexExport.h"
#include "runtime/VandErrorStatus.h"

class HvDbDatabase;
class HvSceneChangeScope;
class RkGsView;

// What the database asks of the layers above it (documents, graphics
// manager, paths, sliced models) while it reads and writes model files. Those
// layers install their functions at start-up; a missing function means the
// service is not there: no current view, no scene update, no model path kept,
// no index files.
struct HvDbDatabaseServices {
    // The current graphics view, or null.
    RkGsView* (*currentView)() = nullptr;
    // Hands the database's pending lists to its graphics model.
    void (*updateElementEffect)(HvDbDatabase* database) = nullptr;
    // Records the path of the model file being read.
    void (*setSysHvbPath)(const wchar_t* path) = nullptr;
    // Reads the index of a sliced model into the database and binds what it read.
    Vand::ErrorStatus (*readIndexFile)(HvDbDatabase* database, const wchar_t* path) = nullptr;
    // Resets the current document's client when the model is reset.
    void (*resetDocumentClient)() = nullptr;
    // Holds the current document's drawing back (a frame in progress ends
    // first) before the database changes the scene outside a hand-over;
    // answers the hold, which releaseSceneDrawing ends.
    HvSceneChangeScope* (*holdSceneDrawing)() = nullptr;
    void (*releaseSceneDrawing)(HvSceneChangeScope* hold) = nullptr;
};

// The services the database library uses; the caller may change the fields.
MUROVANTEX_API HvDbDatabaseServices& hvdbDatabaseServices();
