/*
 * Gives a mesh its own heap-allocated vertices and triangles: copying duplicates each element, and
 * destruction deletes them.
 */
#include "database/RkGeTriMesh.h"

RkGeTriMesh::RkGeTriMesh(const RkGeTriMesh& other) { copyFrom(other); }

RkGeTriMesh& RkGeTriMesh::operator=(const RkGeTriMesh& other) {
    if (this == &other) return *this;
    // copyFrom appends without emptying, so the old elements must be deleted and both arrays
    // cleared first.
    clear();
    copyFrom(other);
    return *this;
}

RkGeTriMesh::~RkGeTriMesh() { clear(); }

void RkGeTriMesh::clear() {
    for (int32_t i = 0; i < mVertices.length(); ++i) delete mVertices[i];
    for (int32_t i = 0; i < mTriangles.length(); ++i) delete mTriangles[i];
    mVertices.removeAll();
    mTriangles.removeAll();
}

void RkGeTriMesh::copyFrom(const RkGeTriMesh& other) {
    for (int32_t i = 0; i < other.mVertices.length(); ++i) mVertices.append(new RkGePoint(*other.mVertices[i]));
    for (int32_t i = 0; i < other.mTriangles.length(); ++i) mTriangles.append(new RkGeTriangle(*other.mTriangles[i]));
}
