#pragma once

#include "math/mesh/GeDataIndex3.h"
#include "math/mesh/GeDataPoint3D.h"
#include "runtime/KtArray.h"

// The exchange record of a triangle mesh between the libraries and the data
// layer: an array of point records and an array of index triples, each record
// allocated by itself. The record owns every record its arrays point to (below
// each array's logical length) and deletes them when it dies or is cleared;
// no caller frees them separately.
struct CGeDataTriMesh {
    using PointArray = KtArray<CGeDataPoint3D*, KtArrayObjectCopyReallocator<CGeDataPoint3D*>>;
    using FaceArray = KtArray<CGeDataIndex3*, KtArrayObjectCopyReallocator<CGeDataIndex3*>>;

    CGeDataTriMesh() = default;
    CGeDataTriMesh(CGeDataTriMesh const&) = delete;
    CGeDataTriMesh& operator=(CGeDataTriMesh const&) = delete;
    ~CGeDataTriMesh() {
        ClearPoints();
        ClearFaces();
    }

    // Deletes every point record and sets the point count to 0; the storage stays.
    void ClearPoints() {
        for (int32_t i = 0; i < aPoints.length(); ++i) {
            delete aPoints.at(i);
            aPoints.at(i) = nullptr;
        }
        aPoints.setLength(0);
    }
    // Deletes every index record and sets the face count to 0; the storage stays.
    void ClearFaces() {
        for (int32_t i = 0; i < aFaces.length(); ++i) {
            delete aFaces.at(i);
            aFaces.at(i) = nullptr;
        }
        aFaces.setLength(0);
    }
    // Both of the above.
    void Clear() {
        ClearPoints();
        ClearFaces();
    }

    PointArray aPoints;
    FaceArray aFaces;
};
