/*
 * Holds a triangle's corners by value and reverses its orientation by exchanging two of them,
 * leaving pt[2] in place.
 */
#include "math/mesh/RkTri3d.h"

#include <utility>

CRkTri3d::CRkTri3d() = default;

CRkTri3d::CRkTri3d(CRkPoint3d const& p0, CRkPoint3d const& p1, CRkPoint3d const& p2) : pt{p0, p1, p2} {}

CRkTri3d::CRkTri3d(CRkTri3d const& other) = default;

CRkTri3d& CRkTri3d::operator=(CRkTri3d const& other) = default;

CRkTri3d::~CRkTri3d() = default;

void CRkTri3d::Invert() {
    std::swap(pt[0], pt[1]);
}
