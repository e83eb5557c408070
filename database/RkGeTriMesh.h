#pragma once

#include "database/MurovantexExport.h"
#include "geometry/RkGePoint.h"
#include "runtime/KtArray.h"

#include <cstdint>

// One triangle of a mesh: three vertex indices.
struct RkGeTriangle {
    int32_t v[3] = {0, 0, 0};
};

// An index pair: an edge as two vertex indices.
struct tagGeIndex2 {
    int32_t v[2] = {0, 0};
};
// An index triple: a face as three vertex indices, or a face's three edge numbers.
using tagGeIndex3 = RkGeTriangle;

// A triangle mesh: owned vertices and owned triangles.
class MUROVANTEX_API RkGeTriMesh {
public:
    // Both arrays empty.
    RkGeTriMesh() = default;
    // Deep copies.
    RkGeTriMesh(const RkGeTriMesh& other);
    RkGeTriMesh& operator=(const RkGeTriMesh& other);
    // Frees every element.
    ~RkGeTriMesh();

    KtArray<RkGePoint*> mVertices{0, 8};
    KtArray<RkGeTriangle*> mTriangles{0, 8};

private:
    void clear();
    void copyFrom(const RkGeTriMesh& other);
};
