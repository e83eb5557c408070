#pragma once

#include "database/HvDbDatabaseServices.h"

// Holds the current document's drawing back while it lives, when the layers
// above offer that (the database services' holdSceneDrawing): a frame in
// progress ends first, and none starts meanwhile. The database takes one
// while it takes scene nodes out of the drawn scene or deletes them, and while
// it reads the view's camera, which the frames move.
class SceneDrawingHold {
public:
    SceneDrawingHold() : mRelease(hvdbDatabaseServices().releaseSceneDrawing) {
        auto hold = hvdbDatabaseServices().holdSceneDrawing;
        if (hold && mRelease) mHold = hold();
    }
    ~SceneDrawingHold() {
        if (mHold) mRelease(mHold);
    }
    SceneDrawingHold(const SceneDrawingHold&) = delete;
    SceneDrawingHold& operator=(const SceneDrawingHold&) = delete;

private:
    void (*mRelease)(HvSceneChangeScope*);
    HvSceneChangeScope* mHold = nullptr;
};
