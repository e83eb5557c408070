#pragma once

#include "database/HvDbEntity.h"
#include "shapes/SolidpartsExport.h"

// A road along a centre line. Registered with the module; its own fields, record and drawing are
// not built yet, so it files its base record only and draws nothing.
class SOLIDPARTS_API HvSpRoad : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpRoad)

public:
    HvSpRoad();
    ~HvSpRoad() override = default;
};
