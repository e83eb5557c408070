#pragma once

#include "database/RkGsUtils.h"
#include "graphics/VistacoreExport.h"
#include "graphics/handlers/CHandleStatusControl.h"

// The graphics utilities of one document: the scene file version that
// applies to the entities read next, the image operations and the status
// control of the interaction handlers. Made and deleted by the class factory;
// not copyable (it owns what it hands out).
class VISTACORE_API RkGsOsgUtils : public RkGsUtils {
public:
    RkGsOsgUtils() = default;
    ~RkGsOsgUtils() override;
    RkGsOsgUtils(const RkGsOsgUtils&) = delete;
    RkGsOsgUtils& operator=(const RkGsOsgUtils&) = delete;

    // The image operations (RkVistacoreImageOperate): the library's one
    // object, which lives as long as the library is loaded, because the
    // database's images keep it and may outlive the utilities.
    RkGiImageOperate* GetImageOperate() override;
    // The handlers' status control, made with the utilities and owned by them.
    CStatusControl* GetStatusHandlesControl() override { return &mStatusControl; }
    int GetFileVersion() override { return mFileVersion; }
    void SetFileVersion(int version) override { mFileVersion = version; }

private:
    int mFileVersion = 0;
    CHandleStatusControl mStatusControl;
};
