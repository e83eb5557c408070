/*
 * Makes and destroys the OpenSceneGraph versions of the graphics interfaces, returning them as
 * base pointers. Allocation uses nothrow new, so running out of memory gives null instead of
 * std::bad_alloc, and the deletes report 0 in each case.
 */
#include "graphics/gs_osg/RkGsOsgClassFactory.h"

#include "graphics/gs_osg/RkGsOsgDevice.h"
#include "graphics/gs_osg/RkGsOsgModel.h"
#include "graphics/gs_osg/RkGsOsgUtils.h"
#include "graphics/gs_osg/RkGsOsgView.h"

#include <new>

RkGsOsgClassFactory::~RkGsOsgClassFactory() = default;

RkGsModel* RkGsOsgClassFactory::createModel(void*, void*, void*, void*) { return new (std::nothrow) RkGsOsgModel(); }

int RkGsOsgClassFactory::deleteModel(RkGsModel* model) {
    delete model;
    return 0;
}

RkGsView* RkGsOsgClassFactory::createView(void*, void*) { return new (std::nothrow) RkGsOsgView(); }

int RkGsOsgClassFactory::deleteView(RkGsView* view) {
    delete view;
    return 0;
}

RkGsDevice* RkGsOsgClassFactory::createDevice(void* window, int) {
    auto* device = new (std::nothrow) RkGsOsgDevice();
    // Bound before the caller can add a view, since addView picks its set-up by the host view and
    // traits found here.
    if (device) device->attachWindow(window);
    return device;
}

RkGsDevice* RkGsOsgClassFactory::createOffscreenDevice() {
    auto* device = new (std::nothrow) RkGsOsgDevice();
    // No window is attached, so no viewer exists and update returns at once.
    if (device) device->setOffscreen(true);
    return device;
}

int RkGsOsgClassFactory::deleteDevice(RkGsDevice* device) {
    delete device;
    return 0;
}

RkGsUtils* RkGsOsgClassFactory::createUtils() { return new (std::nothrow) RkGsOsgUtils(); }

int RkGsOsgClassFactory::deleteUtils(RkGsUtils* utils) {
    delete utils;
    return 0;
}
