#pragma once

#include "database/HvDbEntity.h"
#include "shapes/SolidpartsExport.h"

// An IVE scene file placed in the model. Registered with the module; its own fields, record and drawing are
// not built yet, so it files its base record only and draws nothing.
class SOLIDPARTS_API HvSpIve : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpIve)

public:
    HvSpIve();
    ~HvSpIve() override = default;
};
