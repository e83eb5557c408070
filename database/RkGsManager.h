#pragma once

#include "database/MurovantexExport.h"

class RkGsClassFactory;
class RkGsDevice;
class RkGsModel;
class RkGsSysInfo;
class RkGsUtils;
class RkGsView;

// The graphics objects of one document, made through the class factory of the
// graphics library.
class MUROVANTEX_API RkGsManager {
public:
    // A new model (the old one deleted first); null without a class factory.
    virtual RkGsModel* createModel() = 0;
    // A new view, not remembered; null without a class factory or a model.
    virtual RkGsView* createView() = 0;
    // A new device drawing into `window` (the old one deleted first); null
    // without a class factory.
    virtual RkGsDevice* createDevice(void* window) = 0;
    // A new off-screen device (the old one deleted first); null without a class factory.
    virtual RkGsDevice* createOffscreenDevice() = 0;
    virtual void deleteModel(RkGsModel* model) = 0;
    virtual void deleteView(RkGsView* view) = 0;
    virtual void deleteDevice(RkGsDevice* device) = 0;
    virtual RkGsClassFactory* classFactory() const = 0;
    virtual RkGsModel* model() const = 0;
    virtual RkGsDevice* device() const = 0;
    virtual RkGsUtils* utils() const = 0;
    virtual RkGsDevice* offscreenDevice() const = 0;
    virtual ~RkGsManager() = default;
};

// The graphics manager. Its destructor releases nothing: the document unbinds
// it first.
class MUROVANTEX_API RkGsImpManager : public RkGsManager {
public:
    RkGsImpManager() = default;
    RkGsImpManager(const RkGsImpManager&) = delete;
    RkGsImpManager& operator=(const RkGsImpManager&) = delete;

    RkGsModel* createModel() override;
    RkGsView* createView() override;
    RkGsDevice* createDevice(void* window) override;
    RkGsDevice* createOffscreenDevice() override;
    // Nothing without a factory or for null; forgets the model when it is `model`.
    void deleteModel(RkGsModel* model) override;
    void deleteView(RkGsView* view) override;
    // Nothing without a factory or for null; forgets the window or off-screen device when it is `device`.
    void deleteDevice(RkGsDevice* device) override;
    RkGsClassFactory* classFactory() const override { return mClassFactory; }
    RkGsModel* model() const override { return mModel; }
    RkGsDevice* device() const override { return mDevice; }
    RkGsUtils* utils() const override { return mUtils; }
    RkGsDevice* offscreenDevice() const override { return mOffscreenDevice; }

    // Takes a class factory and its utilities from the graphics library of
    // `library`; false for null or when the library makes no factory.
    bool bind(RkGsSysInfo* library);
    // Deletes the utilities and then the class factory through the library.
    void unbind();

private:
    RkGsClassFactory* mClassFactory = nullptr;
    RkGsModel* mModel = nullptr;
    RkGsDevice* mDevice = nullptr;
    RkGsDevice* mOffscreenDevice = nullptr;
    RkGsSysInfo* mLibrary = nullptr;
    RkGsUtils* mUtils = nullptr;
};
