#include "graphics/gs_osg/RkGsOsgClassFactory.h"

#include "database/RkGsDevice.h"
#include "database/RkGsView.h"
#include "graphics/gs_osg/RkGsOsgModel.h"
#include "graphics/gs_osg/RkGsOsgUtils.h"

#include <new>

RkGsOsgClassFactory::~RkGsOsgClassFactory() = default;

RkGsModel* RkGsOsgClassFactory::createModel(void*, void*, void*, void*) { return new (std::nothrow) RkGsOsgModel(); }

int RkGsOsgClassFactory::deleteModel(RkGsModel* model) {
    delete model;
    return 0;
}

RkGsView* RkGsOsgClassFactory::createView(void*, void*) { return nullptr; }

int RkGsOsgClassFactory::deleteView(RkGsView* view) {
    delete view;
    return 0;
}

RkGsDevice* RkGsOsgClassFactory::createDevice(void*, int) { return nullptr; }

RkGsDevice* RkGsOsgClassFactory::createOffscreenDevice() { return nullptr; }

int RkGsOsgClassFactory::deleteDevice(RkGsDevice* device) {
    delete device;
    return 0;
}

RkGsUtils* RkGsOsgClassFactory::createUtils() { return new (std::nothrow) RkGsOsgUtils(); }

int RkGsOsgClassFactory::deleteUtils(RkGsUtils* utils) {
    delete utils;
    return 0;
}
