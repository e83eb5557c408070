#pragma once

#include "modules/entities/HvSpModelMesh.h"

// A mesh from a Revit text export. Created with its path alone, it reads the
// file through the world geometry on its first drawing (grouped triangles,
// else the indexed form) and from then on files and draws its arrays.
class MODELPARTS_API HvSpRevit : public HvSpModelMesh {
    HVRX_DECLARE_MEMBERS(HvSpRevit)

public:
    HvSpRevit() = default;
    HvSpRevit(const HvSpRevit&) = default;
    HvSpRevit& operator=(const HvSpRevit&) = default;
    ~HvSpRevit() override = default;

    // Copies the first matrix into `matrix`; true. The caller calls it only
    // when the entity holds a matrix (false, `matrix` unchanged, otherwise).
    bool GetFirstMartix(RkGeMatrix& matrix) const;

    // With points and normals (with or without a model path): triangle
    // groups, placed groups or the indexed mesh, by which arrays are filled.
    // No arrays: the groups file, then the indexed file when that does not
    // answer 1; either fills the arrays, which later drawings draw from.
    // Points alone: a triangle list. Otherwise nothing. 1.
    int subWorldDraw(RkGiWorldDraw* draw) override;
};
