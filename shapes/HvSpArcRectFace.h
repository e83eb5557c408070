#pragma once

#include "database/HvDbEntity.h"
#include "shapes/SolidpartsExport.h"

// An upright face along an arc. Registered with the module; its own fields, record and drawing are
// not built yet, so it files its base record only and draws nothing.
class SOLIDPARTS_API HvSpArcRectFace : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpArcRectFace)

public:
    HvSpArcRectFace();
    ~HvSpArcRectFace() override = default;
};
