#pragma once

#include "database/HvDbEntity.h"
#include "shapes/SolidpartsExport.h"

// The shadowed sample scene. Registered with the module; its own fields, record and drawing are
// not built yet, so it files its base record only and draws nothing.
class SOLIDPARTS_API HvSpShadow : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpShadow)

public:
    HvSpShadow();
    ~HvSpShadow() override = default;
};
