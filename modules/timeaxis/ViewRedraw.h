#pragma once

#include "modules/timeaxis/ChronodemoExport.h"
#include "modules/timeaxis/HvTimeAxisOb.h"

class RkGsDevice;

// Redraws the scene for every played position (128) when the current
// document had a graphics device at the observer's creation.
class CHRONODEMO_API ViewRedraw : public HvTimeAxisOb {
public:
    ViewRedraw();
    void Update(CommandType kind, RkDbEntity* entity) override;

private:
    RkGsDevice* mDevice = nullptr;
};
