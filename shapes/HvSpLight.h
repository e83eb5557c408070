#pragma once

#include "shapes/HvSpShape.h"
#include "shapes/SolidpartsExport.h"

// A light source. Registered with the module; its own fields, record and drawing are
// not built yet, so it files its base record only and draws nothing.
class SOLIDPARTS_API HvSpLight : public HvSpShape {
    HVRX_DECLARE_MEMBERS(HvSpLight)

public:
    HvSpLight();
    ~HvSpLight() override = default;
};
