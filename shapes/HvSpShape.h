#pragma once

#include "database/HvDbEntity.h"
#include "shapes/SolidpartsExport.h"

// The generic shape. Registered with the module; its own fields, record and drawing are
// not built yet, so it files its base record only and draws nothing.
class SOLIDPARTS_API HvSpShape : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpShape)

public:
    HvSpShape();
    ~HvSpShape() override = default;
};
