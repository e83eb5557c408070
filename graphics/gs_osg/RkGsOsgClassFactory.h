#pragma once

#include "database/RkGsClassFactory.h"
#include "graphics/VistacoreExport.h"

// The class factory of the graphics system, handed out by CreateClassFactory.
// It keeps nothing: every object it makes belongs to the caller until the
// caller passes it back to the matching delete operation, which ignores null.
class VISTACORE_API RkGsOsgClassFactory : public RkGsClassFactory {
public:
    RkGsOsgClassFactory() = default;
    ~RkGsOsgClassFactory() override;

    // A new scene model (RkGsOsgModel); the arguments are not read.
    RkGsModel* createModel(void* first, void* second, void* third, void* fourth) override;
    int deleteModel(RkGsModel* model) override;
    // A new graphics view (RkGsOsgView); the arguments are not read.
    RkGsView* createView(void* first, void* second) override;
    int deleteView(RkGsView* view) override;
    // A new device (RkGsOsgDevice) bound to the window, an X11 window id.
    RkGsDevice* createDevice(void* window, int flags) override;
    // A new device that renders off screen.
    RkGsDevice* createOffscreenDevice() override;
    int deleteDevice(RkGsDevice* device) override;
    // New graphics utilities (RkGsOsgUtils).
    RkGsUtils* createUtils() override;
    int deleteUtils(RkGsUtils* utils) override;
};
