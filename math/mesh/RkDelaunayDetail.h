#pragma once

// Small helpers of the triangulator shared by its source files: vertex pairs,
// triangle corners and neighbours, and where two constraint segments cross.

#include "math/mesh/MeshElements.h"
#include "math/mesh/RkPoint3d.h"
#include "math/mesh/RkWqdGeoFunc.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace WqdTriMesh::cdt_detail {

using CdtVertexPair = std::pair<_sVertex*, _sVertex*>;

// A flip of edge a-b between t1 = (a, b, c) and t2 (far corner d) to the edge c-d.
struct CdtFlip {
    _sTri* t1 = nullptr;
    _sTri* t2 = nullptr;
    _sVertex *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
};

inline CdtVertexPair CdtOrdered(_sVertex* a, _sVertex* b) {
    return std::less<_sVertex*>()(b, a) ? CdtVertexPair(b, a) : CdtVertexPair(a, b);
}

inline int CdtCornerOf(_sTri const* t, _sVertex const* v) {
    for (int k = 0; k < 3; ++k) {
        if (t->pVer[k] == v)
            return k;
    }
    return -1;
}

// The triangle across edge k (corner k to corner k + 1) of t, or null.
inline _sTri* CdtAcross(_sTri const* t, int k) {
    return t->pEdge[k] ? t->pEdge[k]->CoEdgeTri(t) : nullptr;
}

// The index of t's edge joining a and b, or -1.
inline int CdtEdgeOf(_sTri const* t, _sVertex const* a, _sVertex const* b) {
    for (int k = 0; k < 3; ++k) {
        _sVertex const* u = t->pVer[k];
        _sVertex const* w = t->pVer[(k + 1) % 3];
        if ((u == a && w == b) || (u == b && w == a))
            return k;
    }
    return -1;
}

// Where the segment a-b meets the line through p and q (a and b on either side of it).
inline void CdtCrossing(CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d const& p, CRkPoint3d const& q,
                        double& x, double& y) {
    const double da = (q.x - p.x) * (a.y - p.y) - (q.y - p.y) * (a.x - p.x);
    const double db = (q.x - p.x) * (b.y - p.y) - (q.y - p.y) * (b.x - p.x);
    const double f = da != db ? std::clamp(da / (da - db), 0.0, 1.0) : 0.5;
    x = a.x + f * (b.x - a.x);
    y = a.y + f * (b.y - a.y);
}

// The z at the plan position (x, y) on the segment a-b, by plan distance from a.
inline double CdtZOn(CRkPoint3d const& a, CRkPoint3d const& b, double x, double y) {
    const double len = RkWqdGeo::get_dist(a.x, a.y, b.x, b.y);
    return len > 0.0 ? a.z + (b.z - a.z) * RkWqdGeo::get_dist(x, y, a.x, a.y) / len : a.z;
}

}  // namespace WqdTriMesh::cdt_detail
