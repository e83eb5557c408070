#pragma once

#include "database/HvDbEntity.h"
#include "shapes/SolidpartsExport.h"

// A triangle mesh. Registered with the module; its own fields, record and drawing are
// not built yet, so it files its base record only and draws nothing.
class SOLIDPARTS_API HvSpTriMesh : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpTriMesh)

public:
    HvSpTriMesh();
    ~HvSpTriMesh() override = default;
};
