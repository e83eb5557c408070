#pragma once

#include "database/HvDbEntity.h"
#include "shapes/SolidpartsExport.h"

// A mesh of several triangle-mesh parts. Registered with the module; its own fields, record and drawing are
// not built yet, so it files its base record only and draws nothing.
class SOLIDPARTS_API HvMulSpTriMesh : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvMulSpTriMesh)

public:
    HvMulSpTriMesh();
    ~HvMulSpTriMesh() override = default;
};
