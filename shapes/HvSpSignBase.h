#pragma once

#include "database/HvDbEntity.h"
#include "shapes/SolidpartsExport.h"

// A sign base that keeps its screen size. Registered with the module; its own fields, record and drawing are
// not built yet, so it files its base record only and draws nothing.
class SOLIDPARTS_API HvSpSignBase : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpSignBase)

public:
    HvSpSignBase();
    ~HvSpSignBase() override = default;
};
