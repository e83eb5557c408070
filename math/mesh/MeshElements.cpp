/*
 * Keeps the links between mesh edges and their triangles, and supplies comparisons that sort the
 * mesh records and vertices. An edge fixes the order of its ends when made; its two triangle slots
 * are then filled and cleared independently. These slot operations touch the edge alone, so the
 * caller must keep the triangles' edge pointers and the vertices' triangle sets in step.
 */
#include "math/mesh/MeshElements.h"

#include "math/interp/WQDCommFunc.h"

#include <cmath>
#include <functional>

namespace WqdTriMesh {

// A store of 10^6 points holds two million triangles: the creation number shares its word with bMark.
static_assert(sizeof(void*) != 8 || sizeof(_sTri) == 96, "a triangle record is 96 bytes on 64-bit systems");
// Three million edges: the ends' numbers share a word with bMark.
static_assert(sizeof(void*) != 8 || sizeof(_sEdge) == 40, "an edge record is 40 bytes on 64-bit systems");

_sVertex::_sVertex() = default;

_sVertex::_sVertex(CRkPoint3d const& pt) : CRkPoint3d(pt) {}

_sVertex::~_sVertex() = default;

_sEdge::_sEdge(_sVertex* a, _sVertex* b) {
    if (RecordOrder()(b, a)) {
        pVer1 = b;
        pVer2 = a;
    } else {
        pVer1 = a;
        pVer2 = b;
    }
    // Packed only once the ends are sorted, as the lower number goes in the high bits: ends
    // numbered 7 and 3 are stored as 3, 7 and packed as (3 << 28) | 7 = 805306375.
    SetEndNumbersUnmarked(PackedEndNumbers(pVer1->nSerial, pVer2->nSerial));
}

bool _sEdge::AddEdgeTri(_sTri* t) {
    if (!pTri1) {
        pTri1 = t;
        return true;
    }
    if (!pTri2) {
        pTri2 = t;
        return true;
    }
    return false;
}

_sTri* _sEdge::CoEdgeTri(_sTri const* t) const {
    // t must not be null, since null would match an empty slot.
    if (t == pTri1)
        return pTri2;
    if (t == pTri2)
        return pTri1;
    return nullptr;
}

void _sEdge::DelEdgeTri(_sTri const* t) {
    // The other slot does not move up, so pTri1 can be null while pTri2 is set; AddEdgeTri refills
    // the first slot before the second.
    if (pTri1 == t)
        pTri1 = nullptr;
    else if (pTri2 == t)
        pTri2 = nullptr;
}

bool _sEdge::IsEmpty() const {
    return !pTri1 && !pTri2;
}

_sTri::_sTri() = default;

_sTri::~_sTri() = default;

void _sTri::Invert() {
    // Reverses the orientation. With corners a, b, c, slot 1 still holds edge b-c although corners
    // 1 and 2 are now a and c.
    std::swap(pVer[0], pVer[1]);
}

bool CompEdgeConVer::operator()(_sEdgeConVer const* a, _sEdgeConVer const* b) const {
    return std::less<_sEdge const*>()(a->pConEdge, b->pConEdge);
}

bool CompDenseTri::operator()(_sDenseTri const* a, _sDenseTri const* b) const {
    return RecordOrder()(a->pTri, b->pTri);
}

bool CompVertex::operator()(CRkPoint3d const* a, CRkPoint3d const* b) const {
    if (dTol * dTol > a->Dist2(*b))
        return false;
    int c = WQDCommFunc::CompDouble2(a->x, b->x, dTol);
    if (c != 0)
        return c < 0;
    c = WQDCommFunc::CompDouble2(a->y, b->y, dTol);
    if (c != 0)
        return c < 0;
    c = WQDCommFunc::CompDouble2(a->z, b->z, dTol);
    if (c != 0)
        return c < 0;
    // Reached when every axis ties within the band yet the points are not within tolerance of each
    // other: with dTol 0.01, offsets (0.008, 0.008, 0) are about 0.0113 apart. The axis of largest
    // difference decides, x before y before z on a tie.
    const double dx = std::fabs(a->x - b->x), dy = std::fabs(a->y - b->y), dz = std::fabs(a->z - b->z);
    if (dx >= dy && dx >= dz)
        return b->x > a->x;
    if (dy >= dx && dy >= dz)
        return b->y > a->y;
    return b->z > a->z;
}

namespace {

// The order of a point against a key, the cells computed one by one as needed.
int ComparePointToKey(CompVertexCell const& order, CRkPoint3d const& p, VertexCellKey const& k) {
    const double c[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i) {
        // All three cells are compared before any exact position, matching the order of two
        // points; otherwise searches by key would miss.
        if (const int r = CompVertexCell::CompareAxis(order.Cell(c[i]), k.cell[i]))
            return r;
    }
    for (int i = 0; i < 3; ++i) {
        if (const int r = CompVertexCell::CompareAxis(c[i], k.pos[i]))
            return r;
    }
    return 0;
}

}  // namespace

bool CompVertexCell::operator()(CRkPoint3d const* a, VertexCellKey const& b) const {
    return ComparePointToKey(*this, *a, b) < 0;
}

bool CompVertexCell::operator()(VertexCellKey const& a, CRkPoint3d const* b) const {
    // The arguments are swapped here, so the key sorts first when the point compares greater.
    return ComparePointToKey(*this, *b, a) > 0;
}

}  // namespace WqdTriMesh
