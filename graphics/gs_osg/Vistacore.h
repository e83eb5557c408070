#pragma once

#include "graphics/VistacoreExport.h"

class CRKVNViewKernelBase;
class RkGsClassFactory;

// The class record that GetRunClassView hands out: the view-kernel window
// class of the graphics library, the database's view base it derives from,
// and the function that makes a new window of the class (a
// CRKVNViewKernelGs, a Qt widget; it needs a Qt application).
struct RkVnViewClassRecord {
    const wchar_t* className;
    const wchar_t* baseClassName;
    CRKVNViewKernelBase* (*createObject)();
};

// The three entry points that the database library looks up by name when it
// loads the graphics library.
extern "C" {
// A new class factory, or null when it cannot be allocated.
VISTACORE_API RkGsClassFactory* CreateClassFactory();
// Deletes the factory; null is ignored.
VISTACORE_API void DeleteClassFactory(RkGsClassFactory* factory);
// The record of the library's view-kernel window class: the same record on
// every call (an RkVnViewClassRecord).
VISTACORE_API void* GetRunClassView();
}
