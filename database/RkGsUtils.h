#pragma once

#include "database/MurovantexExport.h"

class RkGiImageOperate;

// The status control of the graphics system's interaction handlers.
class MUROVANTEX_API CStatusControl {
public:
    virtual ~CStatusControl() = default;
    // Whether the views are to render continuously.
    virtual bool renderContinuously() = 0;
};

// Services of the graphics system. Implemented by the graphics library;
// deleted through its class factory.
class MUROVANTEX_API RkGsUtils {
public:
    virtual ~RkGsUtils() = default;
    // The graphics system's one image-operations object (not owned by the caller).
    virtual RkGiImageOperate* GetImageOperate() = 0;
    // The status control of the interaction handlers; may be null.
    virtual CStatusControl* GetStatusHandlesControl() = 0;
    // The scene file version last stored (0 before any).
    virtual int GetFileVersion() = 0;
    // Records the scene file version (1 or 0) that applies to the entities read next.
    virtual void SetFileVersion(int version) = 0;
};
