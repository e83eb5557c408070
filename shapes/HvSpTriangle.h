#pragma once

#include "database/HvDbEntity.h"
#include "shapes/SolidpartsExport.h"

// A single triangle. Registered with the module; its own fields, record and drawing are
// not built yet, so it files its base record only and draws nothing.
class SOLIDPARTS_API HvSpTriangle : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpTriangle)

public:
    HvSpTriangle();
    ~HvSpTriangle() override = default;
};
