#pragma once

#include "modules/entities/HvSpModelMesh.h"

// A mesh from a CTM file. On its first drawing it reads the file into its
// arrays (vertices, 1-based face indices, one normal per vertex: the file's,
// or computed from the faces when it has none), so that the mesh is drawn
// and filed with the entity and a saved model still shows it.
class MODELPARTS_API HvSpCtm : public HvSpModelMesh {
    HVRX_DECLARE_MEMBERS(HvSpCtm)

public:
    HvSpCtm() = default;
    HvSpCtm(const HvSpCtm& other) : HvSpModelMesh(other) {}
    HvSpCtm& operator=(const HvSpCtm& other) {
        HvSpModelMesh::operator=(other);
        mLoadFailed = false;
        return *this;
    }
    ~HvSpCtm() override = default;

    // Reads the model file into the arrays when they are empty; true when
    // the entity then holds a mesh. A file that cannot be read is logged
    // once and leaves the arrays empty.
    bool LoadMesh();

    // Sets the material, reads the mesh when needed and draws it as an
    // indexed mesh; without a mesh it hands the model path to the graphics
    // system's CTM operation, which draws nothing. 1.
    int subWorldDraw(RkGiWorldDraw* draw) override;

private:
    bool mLoadFailed = false;
};
