#include "database/RkGsClassFactory.h"
#include "database/RkGsClient.h"
#include "database/RkGsManager.h"

RkGsModel* RkGsImpManager::createModel() {
    if (!mClassFactory) return nullptr;
    if (mModel) deleteModel(mModel);
    mModel = mClassFactory->createModel(nullptr, nullptr, nullptr, nullptr);
    return mModel;
}

RkGsView* RkGsImpManager::createView() {
    if (!mClassFactory || !mModel) return nullptr;
    return mClassFactory->createView(nullptr, nullptr);
}

RkGsDevice* RkGsImpManager::createDevice(void* window) {
    if (!mClassFactory) return nullptr;
    if (mDevice) deleteDevice(mDevice);
    mDevice = mClassFactory->createDevice(window, 0);
    return mDevice;
}

RkGsDevice* RkGsImpManager::createOffscreenDevice() {
    if (!mClassFactory) return nullptr;
    if (mOffscreenDevice) {
        RkGsDevice* old = mOffscreenDevice;
        mOffscreenDevice = nullptr;
        mClassFactory->deleteDevice(old);
    }
    mOffscreenDevice = mClassFactory->createOffscreenDevice();
    return mOffscreenDevice;
}

void RkGsImpManager::deleteModel(RkGsModel* model) {
    if (!mClassFactory || !model) return;
    if (mModel == model) mModel = nullptr;
    mClassFactory->deleteModel(model);
}

void RkGsImpManager::deleteView(RkGsView* view) {
    if (mClassFactory && view) mClassFactory->deleteView(view);
}

void RkGsImpManager::deleteDevice(RkGsDevice* device) {
    if (!mClassFactory || !device) return;
    if (mDevice == device) mDevice = nullptr;
    if (mOffscreenDevice == device) mOffscreenDevice = nullptr;
    mClassFactory->deleteDevice(device);
}

bool RkGsImpManager::bind(RkGsSysInfo* library) {
    if (!library) return false;
    mLibrary = library;
    mClassFactory = library->CreateClassFactory();
    if (!mClassFactory) return false;
    mUtils = mClassFactory->createUtils();
    return true;
}

void RkGsImpManager::unbind() {
    if (!mLibrary || !mClassFactory) return;
    mClassFactory->deleteUtils(mUtils);
    mUtils = nullptr;
    mLibrary->DeleteClassFactory(mClassFactory);
    mClassFactory = nullptr;
}
