#pragma once

#include "database/MurovantexExport.h"

class RkGsModel;
class RkGsView;
class RkGsDevice;
class RkGsUtils;

// The factory of the graphics library's objects, one per document's graphics
// manager; made by the library's CreateClassFactory, deleted by its
// DeleteClassFactory. Each delete operation ignores null.
class MUROVANTEX_API RkGsClassFactory {
public:
    virtual ~RkGsClassFactory() = default;
    // A new graphics model; the arguments are not read.
    virtual RkGsModel* createModel(void* first, void* second, void* third, void* fourth) = 0;
    virtual int deleteModel(RkGsModel* model) = 0;
    // A new view; the arguments are not read.
    virtual RkGsView* createView(void* first, void* second) = 0;
    virtual int deleteView(RkGsView* view) = 0;
    // A new device that draws into the window.
    virtual RkGsDevice* createDevice(void* window, int flags) = 0;
    // A new device marked as off-screen.
    virtual RkGsDevice* createOffscreenDevice() = 0;
    virtual int deleteDevice(RkGsDevice* device) = 0;
    // New graphics utilities.
    virtual RkGsUtils* createUtils() = 0;
    virtual int deleteUtils(RkGsUtils* utils) = 0;
};

// The graphics library's entry points, looked up by these names.
typedef RkGsClassFactory* (*RkGsCreateClassFactoryFunc)();
typedef void (*RkGsDeleteClassFactoryFunc)(RkGsClassFactory* factory);
