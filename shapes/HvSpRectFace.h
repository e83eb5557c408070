#pragma once

#include "database/HvDbEntity.h"
#include "shapes/SolidpartsExport.h"

// A rectangular face with a face image. Registered with the module; its own fields, record and drawing are
// not built yet, so it files its base record only and draws nothing.
class SOLIDPARTS_API HvSpRectFace : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpRectFace)

public:
    HvSpRectFace();
    ~HvSpRectFace() override = default;
};
