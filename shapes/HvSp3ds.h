#pragma once

#include "database/HvDbEntity.h"
#include "shapes/SolidpartsExport.h"

// A 3DS model file placed in the model. Registered with the module; its own fields, record and drawing are
// not built yet, so it files its base record only and draws nothing.
class SOLIDPARTS_API HvSp3ds : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSp3ds)

public:
    HvSp3ds();
    ~HvSp3ds() override = default;
};
