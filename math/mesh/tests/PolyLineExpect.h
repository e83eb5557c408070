#pragma once

#include "math/mesh/RkPolyLine.h"

#include "PointExpect.h"

#include <utility>
#include <vector>

// A point with doubles (integer literals would be ambiguous).
inline CRkPoint3d P(double x, double y, double z = 0.0) { return CRkPoint3d(x, y, z); }

// A polyline through `pts`.
inline CRkPolyLine line(std::vector<CRkPoint3d> pts, bool closed = false) {
    CRkPolyLine pl;
    pl.vecVertex = std::move(pts);
    pl.SetClosed(closed);
    return pl;
}

// Expects the polyline's vertices to be `expected`, each within `tol`.
inline void expectVertices(CRkPolyLine const& pl, std::vector<CRkPoint3d> const& expected, double tol = 1e-9) {
    ASSERT_EQ(pl.NumVerts(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_PT(pl.vecVertex[i], expected[i], tol) << " at vertex " << i;
}
