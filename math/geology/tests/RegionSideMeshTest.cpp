/*
 * Checks two mesh builders on shapes whose areas and elevations follow by hand. BuildRegionMesh
 * places stations along a path and runs a section to both sides of each until it is past the
 * boundary, either level or draped over a base mesh. BuildSideMesh joins two rows of points, one
 * above the other, into vertical faces and returns a record that is loaded into a mesh for
 * measuring. On failure the two differ: the region builder leaves its mesh as it was, while the
 * side builder empties its record.
 */
#include "math/geology/RegionMesh.h"
#include "math/geology/SideMesh.h"
#include "math/mesh/tests/MeshBuilders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using WqdTriMesh::CRkMeshData;
using WqdTriMesh::_sTri;
using WqdTriMesh::_sVertex;
using Pts = std::vector<CRkPoint3d>;

CRkPoint3d RPt(double x, double y, double z = 0.0) { return CRkPoint3d(x, y, z); }

CRkPolyLine regionLine(Pts const& pts, bool closed = false) {
    CRkPolyLine line;
    line.vecVertex = pts;
    line.SetClosed(closed);
    return line;
}

// The rectangle x in [-5, 15], |y| <= halfWidth, as a closed boundary.
CRkPolyLine regionBox(double halfWidth) {
    // The box reaches 5 before the path's start and 12 past its end, so the sections across the
    // path meet its long sides.
    return regionLine({RPt(-5, -halfWidth), RPt(15, -halfWidth), RPt(15, halfWidth), RPt(-5, halfWidth)}, true);
}

const CRkPolyLine kReference = regionLine({RPt(0, 0), RPt(10, 0)});
// At a step of 1 these 3 m give four stations, so three pairs to join; z = 1 is the elevation of
// level sections and the height above the base for draped ones.
const CRkPolyLine kPath = regionLine({RPt(0, 0, 1), RPt(3, 0, 1)});

// The length is twice the triangle's area, and half of z is its signed plan area, positive when
// the triangle faces up.
CRkPoint3d triNormal(_sTri const* t) {
    const CRkPoint3d u = *t->pVer[1] - *t->pVer[0];
    const CRkPoint3d v = *t->pVer[2] - *t->pVer[0];
    return CRkPoint3d(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
}

double vertexZAt(CRkMeshData const& mesh, double x, double y) {
    for (_sVertex const* v : mesh.setVertex) {
        if (std::fabs(v->x - x) < 1e-9 && std::fabs(v->y - y) < 1e-9)
            return v->z;
    }
    ADD_FAILURE() << "no vertex at " << x << ", " << y;
    // Not-a-number equals nothing, so the caller's comparison fails as well instead of passing on
    // a made-up elevation.
    return NAN;
}

TEST(BuildRegionMesh, RefusesBadArgumentsAndLeavesTheMeshAlone) {
    CRkMeshData base;
    // The base covers x from 0 to 4 and y from -2 to 2. In the last case the path lies on it, but
    // the reference at y = -5 does not, and that is enough for a refusal.
    mesh_test::LoadGridTin(base, 4, 4, 1.0, [](double, double) { return 0.0; }, 0.0, -2.0);
    struct Case {
        const char* name;
        int mode;
        CRkPolyLine path;
        CRkPolyLine boundary;
        CRkPolyLine reference;
        double step;
        CRkMeshData const* base;
    };
    const Case cases[] = {
        {"path of one vertex", 0, regionLine({RPt(0, 0)}), regionBox(2.5), kReference, 1.0, nullptr},
        {"closed path of two vertices", 0, regionLine({RPt(0, 0), RPt(3, 0)}, true), regionBox(2.5), kReference, 1.0,
         nullptr},
        {"reference of one vertex", 0, kPath, regionBox(2.5), regionLine({RPt(0, 0)}), 1.0, nullptr},
        {"draped without a base", 1, kPath, regionBox(2.5), kReference, 1.0, nullptr},
        {"other draping mode without a base", 2, kPath, regionBox(2.5), kReference, 1.0, nullptr},
        {"step below 1e-6", 0, kPath, regionBox(2.5), kReference, 5e-7, nullptr},
        {"step not a number", 0, kPath, regionBox(2.5), kReference, std::nan(""), nullptr},
        {"infinite step", 0, kPath, regionBox(2.5), kReference, HUGE_VAL, nullptr},
        {"boundary on one side only", 0, kPath, regionLine({RPt(-5, 2.5), RPt(15, 2.5)}), kReference, 1.0, nullptr},
        {"foot off the base", 1, kPath, regionBox(2.5), regionLine({RPt(0, -5), RPt(10, -5)}), 1.0, &base},
    };
    // The box's 12 triangles stand for earlier contents that a refused call must keep.
    for (Case const& c : cases) {
        CRkMeshData mesh;
        mesh_test::LoadBox(mesh, RPt(0, 0, 0), RPt(1, 1, 1));
        EXPECT_FALSE(BuildRegionMesh(mesh, c.mode, c.path, c.boundary, c.reference, c.step, c.base)) << c.name;
        EXPECT_EQ(mesh.TriNum(), 12) << c.name;
    }
}

TEST(BuildRegionMesh, LevelSectionsRunOneStepPastTheBoundary) {
    struct Case {
        double halfWidth;
        double reach;      // the last section point from the foot
        long triangles;    // 3 station pairs, 2 sides, 2 per section step
    };
    // Section points lie at whole steps from the foot, and the last one must be past the boundary,
    // not on it. A half width of 2.5 ends at 3, after 3 steps; one of 3.0 has a point exactly on
    // the boundary and goes on to 4. The counts are 3 * 2 * 2 * 3 = 36 and 48.
    for (Case const& c : {Case{2.5, 3.0, 3 * 2 * 6}, Case{3.0, 4.0, 3 * 2 * 8}}) {
        CRkMeshData mesh;
        ASSERT_TRUE(BuildRegionMesh(mesh, 0, kPath, regionBox(c.halfWidth), kReference, 1.0, nullptr))
            << c.halfWidth;
        EXPECT_EQ(mesh.TriNum(), c.triangles) << c.halfWidth;
        double maxY = 0.0, minY = 0.0;
        for (_sVertex const* v : mesh.setVertex) {
            EXPECT_DOUBLE_EQ(v->z, 1.0);
            maxY = std::max(maxY, v->y);
            minY = std::min(minY, v->y);
        }
        EXPECT_DOUBLE_EQ(maxY, c.reach);
        EXPECT_DOUBLE_EQ(minY, -c.reach);
        // Both halves face the same way, and together they cover the band without overlap.
        double area = 0.0;
        for (_sTri const* t : mesh.setTri) {
            const CRkPoint3d n = triNormal(t);
            EXPECT_GT(n.z, 0.0);
            // A half turned over would fail the check on n.z, and an overlap or a gap would move
            // the sum away from 18 or 24.
            area += 0.5 * n.z;
        }
        EXPECT_NEAR(area, 3.0 * 2.0 * c.reach, 1e-9);
    }
}

// The elevation is the base's 10 + y plus the path's own 1, so y = 1 gives 12 and y = 2 gives 13.
// At y = 3 the base has ended and the 13 is carried on; on the other side y = -2 gives 9, which is
// repeated at -3.
TEST(BuildRegionMesh, DrapedSectionsFollowTheBaseAndCopyPastItsEdge) {
    CRkMeshData base;
    mesh_test::LoadGridTin(base, 4, 4, 1.0, [](double, double y) { return 10.0 + y; }, 0.0, -2.0);
    CRkMeshData mesh;
    ASSERT_TRUE(BuildRegionMesh(mesh, 1, kPath, regionBox(2.5), kReference, 1.0, &base));
    EXPECT_DOUBLE_EQ(vertexZAt(mesh, 1, 1), 12.0);
    EXPECT_DOUBLE_EQ(vertexZAt(mesh, 1, 2), 13.0);
    EXPECT_DOUBLE_EQ(vertexZAt(mesh, 1, 3), 13.0) << "off the base: the elevation before it";
    EXPECT_DOUBLE_EQ(vertexZAt(mesh, 1, -3), 9.0);
    EXPECT_DOUBLE_EQ(vertexZAt(mesh, 1, 0), 11.0) << "the foot is draped like its neighbours";
}

// ---- side meshes ----

const Pts kTop = {RPt(0, 0, 0), RPt(10, 0, 0), RPt(10, 10, 0), RPt(0, 10, 0)};

// The list is taken by value, so kTop and other arguments keep their own elevations.
Pts atZ(Pts pts, double z) {
    for (CRkPoint3d& p : pts)
        p.z = z;
    return pts;
}

// The second row may run the other way round or have more points than the first, as long as the
// extra ones lie on a side. The wall is the same in the three cases: four sides of 10 by 5, an
// area of 200.
TEST(BuildSideMesh, PairsRunsOfTwoRowsIntoVerticalFaces) {
    Pts reversed = atZ(kTop, -5);
    std::reverse(reversed.begin(), reversed.end());
    Pts extra = atZ(kTop, -5);
    extra.insert(extra.begin() + 1, RPt(5, 0, -5));
    struct Case {
        const char* name;
        Pts second;
    };
    for (Case const& c : {Case{"same order", atZ(kTop, -5)}, Case{"reversed", reversed},
                          Case{"extra point on a side", extra}}) {
        CGeDataTriMesh out;
        ASSERT_TRUE(BuildSideMesh(out, kTop, c.second, true, 20.0, 0.5)) << c.name;
        CRkMeshData mesh;
        mesh.InputData(out, true);
        double area = 0.0;
        for (_sTri const* t : mesh.setTri) {
            const CRkPoint3d n = triNormal(t);
            EXPECT_NEAR(n.z, 0.0, 1e-9) << c.name;
            // The faces stand upright and have no plan area, so the full length of the normal is
            // needed here.
            area += 0.5 * std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        }
        EXPECT_NEAR(area, 4 * 10 * 5, 1e-9) << c.name;
        // Compared exactly: vertices may take their elevation from one of the two rows, with
        // nothing in between.
        for (_sVertex const* v : mesh.setVertex)
            EXPECT_TRUE(v->z == 0.0 || v->z == -5.0) << c.name;
    }
}

// Corners have to agree in plan more closely than 1e-9, and an extra point half a metre off its
// side matches nothing. Rows of two points are refused whether closed or not, and so is an outline
// that runs back over itself and encloses no area.
TEST(BuildSideMesh, FailsWithAnEmptyRecord) {
    Pts offSide = atZ(kTop, -5);
    offSide.insert(offSide.begin() + 1, RPt(5, 0.5, -5));
    Pts movedCorner = atZ(kTop, -5);
    movedCorner[1].x += 1e-9;
    struct Case {
        const char* name;
        Pts first;
        Pts second;
        bool closed;
    };
    const Case cases[] = {
        {"extra point off the side", kTop, offSide, true},
        {"corner 1e-9 apart", kTop, movedCorner, true},
        {"open rows of two points", {RPt(0, 0, 0), RPt(10, 0, 0)}, {RPt(0, 0, -5), RPt(10, 0, -5)}, false},
        {"closed rows of two points", {RPt(0, 0, 0), RPt(10, 0, 0)}, {RPt(0, 0, -5), RPt(10, 0, -5)}, true},
        {"back and forth outline", {RPt(0, 0, 0), RPt(10, 0, 0), RPt(5, 0, 0)}, atZ({RPt(0, 0), RPt(10, 0), RPt(5, 0)}, -5),
         true},
    };
    for (Case const& c : cases) {
        CGeDataTriMesh out;
        // A good build fills the record first; otherwise the zero lengths below would also hold if
        // the failing call never cleared it.
        ASSERT_TRUE(BuildSideMesh(out, kTop, atZ(kTop, -5), true, 20.0, 0.5));
        EXPECT_FALSE(BuildSideMesh(out, c.first, c.second, c.closed, 20.0, 0.5)) << c.name;
        EXPECT_EQ(out.aPoints.length(), 0) << c.name;
        EXPECT_EQ(out.aFaces.length(), 0) << c.name;
    }
}

}  // namespace
