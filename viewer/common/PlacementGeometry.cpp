#include "viewer/common/PlacementGeometry.h"

#include "geometry/RkGePoint.h"
#include "geometry/RkGeVector.h"

#include <cmath>

namespace {

// Lengths at or below this count as zero when normalising.
constexpr float kLeastNormalLength = 1e-10f;

struct NormalVec {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

NormalVec vertexAt(const float* positions, uint32_t index) {
    const float* p = positions + 3 * static_cast<std::size_t>(index);
    return {p[0], p[1], p[2]};
}

// `v` scaled to unit length when it is longer than the least length.
NormalVec normalisedOrKept(NormalVec v) {
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length > kLeastNormalLength) {
        float inverse = 1.0f / length;
        v.x *= inverse;
        v.y *= inverse;
        v.z *= inverse;
    }
    return v;
}

}  // namespace

void ComputeVertexNormals(int32_t vertexCount, int32_t triangleCount, const float* positions,
                          const uint32_t* indices, float* normals) {
    if (vertexCount <= 0 || !normals) return;
    const std::size_t values = 3 * static_cast<std::size_t>(vertexCount);
    for (std::size_t i = 0; i < values; ++i) normals[i] = 0.0f;
    if (triangleCount <= 0 || !positions || !indices) return;

    const auto limit = static_cast<uint32_t>(vertexCount);
    for (int32_t t = 0; t < triangleCount; ++t) {
        const uint32_t* corner = indices + 3 * static_cast<std::size_t>(t);
        if (corner[0] >= limit || corner[1] >= limit || corner[2] >= limit) continue;
        NormalVec p0 = vertexAt(positions, corner[0]);
        NormalVec p1 = vertexAt(positions, corner[1]);
        NormalVec p2 = vertexAt(positions, corner[2]);
        NormalVec e1{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
        NormalVec e2{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
        NormalVec face = normalisedOrKept(
            {e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x});
        for (int k = 0; k < 3; ++k) {
            float* n = normals + 3 * static_cast<std::size_t>(corner[k]);
            n[0] += face.x;
            n[1] += face.y;
            n[2] += face.z;
        }
    }
    for (int32_t v = 0; v < vertexCount; ++v) {
        float* n = normals + 3 * static_cast<std::size_t>(v);
        NormalVec unit = normalisedOrKept({n[0], n[1], n[2]});
        n[0] = unit.x;
        n[1] = unit.y;
        n[2] = unit.z;
    }
}

RkGeMatrix ComposePlacementMatrix(const RkGeVector& translation, double angle, const RkGeVector& axis,
                                  const RkGePoint& rotationCentre, double scale, const RkGePoint& scaleCentre) {
    RkGeMatrix rotation;
    rotation.setToRotation(angle, axis, rotationCentre);
    RkGeMatrix scaling;
    scaling.setToScaling(scale, scaleCentre);
    RkGeMatrix moving;
    moving.setTranslation(translation);
    // Points are column vectors in the column form and row vectors in the row
    // form (the form of a running program): the product is ordered so that a
    // point is rotated first, then scaled, then moved, in either form.
    if (RkGeContext::gMatrixForm == kRowForm) return rotation * scaling * moving;
    return moving * scaling * rotation;
}
