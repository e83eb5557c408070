// Mesh queries: point location and heights, map projections, polygon
// selections, outline loops, point and triangle classification, rays.

#include "math/interp/WQDCommFunc.h"
#include "math/mesh/RkMeshQuery.h"
#include "math/mesh/RkSpaceMath.h"
#include "math/mesh/RkWqdGeoFunc.h"

#include "MeshBuilders.h"
#include "PointExpect.h"

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <set>

namespace WqdTriMesh {

// Reaches the protected and private queries, as the mesh boolean and editing classes do.
struct CRkMeshQueryTestPeer {
    // Passes dir through, which the public one-argument call has no room for. As
    // ReferenceHitTestPt spells out, dir matters only for a point on the surface, where it
    // separates Same from Opposite.
    static CRkMeshQuery::eTriHitMesh HitTestPt(CRkMeshQuery const& q, CRkPoint3d const& pt, RkWqdGeo::CGeoVector const& dir) {
        return q.HitTestPt(pt, dir);
    }
    // Picks one triangle out of several equally near ones. The caller must be ready for a null
    // result, as ReferenceHitTestPt is.
    static _sTri* ChooseNearest(CRkMeshQuery const& q, CRkPoint3d const& pt, std::vector<_sTri*>& nearest) {
        return q.ChooseNearest(pt, nearest);
    }
    // The box is ordered min x, min y, min z, max x, max y, max z. The triangles come from the
    // index's nodes, so they are candidates and still have to be measured.
    static void CollectTris(CRkMeshQuery const& q, double const box[6], std::vector<_sTri*>& tris) {
        q.CollectTris(box, tris, true);
    }
    // Yields candidates for a plan segment: the list may hold triangles that the segment does not
    // cross, but must hold those it does, each once.
    static void FindTriBySeg(CRkMeshQuery const& q, CRkPoint3d const& a, CRkPoint3d const& b,
                             std::vector<_sTri*>& tris) {
        q.FindTriBySeg(a, b, tris);
    }
    static void FindTriByPos(CRkMeshQuery const& q, CRkPoint3d const& p, std::vector<_sTri*>& tris, bool b3D) {
        q.FindTriByPos(p, tris, b3D);
    }
    static bool FindTriIncludePt(CRkMeshQuery const& q, CRkPoint3d const& p, std::vector<_sTri*>& tris) {
        return q.FindTriIncludePt(p, tris);
    }
    static bool GetTrisByPolygon(CRkMeshQuery const& q, std::vector<CRkPoint3d> const& poly,
                                 std::vector<_sTri*>& tris) {
        return q.GetTrisByPolygon(poly, tris);
    }
    static bool GetVersInMapPolygon(CRkMeshQuery const& q, std::vector<CRkPoint3d> const& poly,
                                    std::vector<_sVertex*>& vers) {
        return q.GetVersInMapPolygon(poly, vers);
    }
    // The answer has two parts: the list of triangles, and the chains left in each listed
    // triangle's vecPl.
    static bool GetTrisByMapPl(CRkMeshQuery const& q, std::vector<CRkPoint3d> const& pts, bool bClosed,
                               std::vector<_sTri*>& tris) {
        return q.GetTrisByMapPl(pts, bClosed, tris);
    }
};

}  // namespace WqdTriMesh

using namespace WqdTriMesh;
using QueryPeer = WqdTriMesh::CRkMeshQueryTestPeer;
using Hit = WqdTriMesh::CRkMeshQuery::eTriHitMesh;
using RkWqdGeo::CGeoVector;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The plane z = x + 2y over a 4 x 4 grid of unit cells.
void LoadSlope(CRkMeshData& mesh) {
    // The surface is one plane, so the expected height is x + 2y whichever way a cell is split and
    // whichever triangle answers on a shared edge.
    mesh_test::LoadGridTin(mesh, 4, 4, 1.0, [](double x, double y) { return x + 2.0 * y; });
}

// A 4 x 4 grid at z 0 with its middle 2 x 2 cells left out: an outer loop of 16 vertices, a hole of 8.
void LoadHoledGrid(CRkMeshData& mesh) {
    std::vector<CRkTri3d> tris;
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            // Drops the cells with i and j in 1..2, so 12 of 16 cells and 24 triangles remain. The
            // gap spans 1 to 3 in x and y, with a border of 8 unit edges.
            if (i >= 1 && i <= 2 && j >= 1 && j <= 2)
                continue;
            const double x = i, y = j;
            // Corners are whole numbers, exact in double, so neighbouring cells name the same
            // corner with identical coordinates.
            const CRkPoint3d a(x, y, 0.0), b(x + 1, y, 0.0), c(x + 1, y + 1, 0.0), d(x, y + 1, 0.0);
            // Both triangles run counter-clockwise from above and share the diagonal a-c.
            tris.emplace_back(a, b, c);
            tris.emplace_back(a, c, d);
        }
    }
    mesh.InputData(tris, true);
}

}  // namespace

// --- heights ---

TEST(MeshQuery, MapPointOnSlopeAndOutside) {
    CRkMeshData mesh;
    LoadSlope(mesh);
    CRkMeshQuery query(mesh);
    struct Case {
        double x, y;
        bool found;
    } cases[] = {
        {0.5, 0.25, true}, {2.0, 2.0, true},  // a vertex
        {3.5, 1.0, true},                     // on an edge
        {4.0, 4.0, true},                     // the far corner
        {-0.5, 1.0, false}, {2.0, 4.5, false}, {100.0, 100.0, false},
    };
    for (Case const& c : cases) {
        // A start value that no expected height equals: after a miss it must still be there, which
        // shows that a failed query leaves z alone.
        double z = -7.0;
        EXPECT_EQ(query.GetMapPoint(c.x, c.y, z), c.found) << c.x << ", " << c.y;
        EXPECT_NEAR(z, c.found ? c.x + 2.0 * c.y : -7.0, 1e-12) << c.x << ", " << c.y;
    }
}

TEST(MeshQuery, RepeatedHeightQueriesAgreeAndFollowEdits) {
    // A jittered grid with random heights; positions inside, on vertices, and around the border.
    CRkMeshData mesh;
    std::mt19937 gen(4);
    // Positions run from -1 to 31 while the mesh covers 0 to 30, so some queries fall off each
    // side and exercise the misses too.
    std::uniform_real_distribution<double> jitter(-0.3, 0.3), height(0.0, 10.0), pos(-1.0, 31.0);
    // Border vertices move only along their side: i % 30 is 0 for i = 0 and i = 30, so those x
    // stay exact, and likewise y for j. The outline remains the square 0 to 30.
    std::vector<CRkPoint3d> pts;
    std::vector<RkWqdGeo::_sTri_ID> ids;
    for (int j = 0; j <= 30; ++j)
        for (int i = 0; i <= 30; ++i)
            pts.emplace_back(i + (i % 30 ? jitter(gen) : 0.0), j + (j % 30 ? jitter(gen) : 0.0), height(gen));
    for (int j = 0; j < 30; ++j) {
        for (int i = 0; i < 30; ++i) {
            // Vertices are stored row by row, 31 to a row: a + 1 is the right neighbour, a + 31
            // the one above, a + 32 the one across. For i = 2, j = 1 the cell has corners 33, 34,
            // 65 and 64.
            const int a = j * 31 + i;
            ids.push_back(mesh_test::Triple(a, a + 1, a + 32));
            ids.push_back(mesh_test::Triple(a, a + 32, a + 31));
        }
    }
    mesh.InputData(pts, ids, true);
    std::vector<std::pair<double, double>> positions;
    for (int k = 0; k < 3000; ++k)
        positions.emplace_back(pos(gen), pos(gen));
    // Every fourth vertex, up to index 796 of 961, asked at its exact coordinates, where several
    // triangles meet and the choice between them must not depend on the search path.
    for (int k = 0; k < 200; ++k)
        positions.emplace_back(pts[k * 4].x, pts[k * 4].y);
    // One query asked again and again (it builds its plan grid) against a fresh query per position.
    CRkMeshQuery busy(mesh);
    for (auto const& [x, y] : positions) {
        // Both start at the same value, so after a miss on both sides the comparison below still
        // holds, and it fails if only one query writes to z.
        double z1 = -1.0, z2 = -1.0;
        const bool a = CRkMeshQuery(mesh).GetMapPoint(x, y, z1);
        const bool b = busy.GetMapPoint(x, y, z2);
        ASSERT_EQ(a, b) << x << ", " << y;
        // Compared with no tolerance: the grid may only speed up the search, and must lead to the
        // same triangle and the same arithmetic as the first query of a new object.
        ASSERT_EQ(z1, z2) << x << ", " << y;
    }
    // The mesh's index changes: the busy query answers from the new state.
    mesh.SetZ(7.5);
    double z = 0.0;
    ASSERT_TRUE(busy.GetMapPoint(15.2, 15.7, z));
    EXPECT_EQ(z, 7.5);
    // Reloads the same mesh object while busy still refers to it. The new mesh covers only 0 to 2,
    // so a grid kept from the old one would still find a triangle at (15.2, 15.7).
    mesh_test::LoadGridTin(mesh, 2, 2, 1.0, [](double, double) { return 3.0; });
    EXPECT_FALSE(busy.GetMapPoint(15.2, 15.7, z));
    ASSERT_TRUE(busy.GetMapPoint(1.5, 0.5, z));
    EXPECT_EQ(z, 3.0);
}

TEST(MeshQuery, MapPointOnFoldIsHighest) {
    // Two sheets over the same plan area, at z 0 and z 5, and a vertical wall between them.
    CRkMeshData mesh;
    // The last two triangles form the wall in the plane x = 1. It has no area in plan, so a point
    // on its line meets a whole range of heights, 0 to 5, rather than one.
    std::vector<CRkTri3d> tris = {
        {{0.0, 0.0, 0.0}, {2.0, 0.0, 0.0}, {2.0, 2.0, 0.0}},  {{0.0, 0.0, 0.0}, {2.0, 2.0, 0.0}, {0.0, 2.0, 0.0}},
        {{0.0, 0.0, 5.0}, {2.0, 0.0, 5.0}, {2.0, 2.0, 5.0}},  {{0.0, 0.0, 5.0}, {2.0, 2.0, 5.0}, {0.0, 2.0, 5.0}},
        {{1.0, 0.0, 0.0}, {1.0, 2.0, 0.0}, {1.0, 2.0, 5.0}},  {{1.0, 0.0, 0.0}, {1.0, 2.0, 5.0}, {1.0, 0.0, 5.0}},
    };
    mesh.InputData(tris, true);
    CRkMeshQuery query(mesh);
    double z = 0.0;
    // (0.5, 1.5) lies clear of the wall, so only the two sheets compete here.
    ASSERT_TRUE(query.GetMapPoint(0.5, 1.5, z));
    EXPECT_DOUBLE_EQ(z, 5.0);
    // On the wall's plan line the wall's top wins as well.
    ASSERT_TRUE(query.GetMapPoint(1.0, 1.0, z));
    EXPECT_DOUBLE_EQ(z, 5.0);
}

TEST(MeshQuery, MapPointSecondPassAtBorder) {
    // One triangle A B C on the plane z = x + 2y; the ray test bounds its edge coordinates asymmetrically.
    CRkMeshData mesh;
    // The heights 0, 1 and 2 at A, B and C fix the plane, so an accepted point just off the
    // triangle can still be checked against the formula.
    mesh.InputData(std::vector<CRkTri3d>{{{0.0, 0.0, 0.0}, {1.0, 0.0, 1.0}, {0.0, 1.0, 2.0}}}, true);
    CRkMeshQuery query(mesh);
    struct Case {
        double x, y;
        bool found;
    } cases[] = {
        {0.5, -1e-5, true},            // beyond AB, within the coarse pass
        {0.5 + 1e-5, 0.5, true},       // beyond BC
        {-1e-5, 0.5, false},           // beyond CA: the fixed bound refuses it in both passes
        {0.5, -0.02, false},           // beyond AB, beyond the coarse pass too
    };
    for (Case const& c : cases) {
        double z = -7.0;
        EXPECT_EQ(query.GetMapPoint(c.x, c.y, z), c.found) << c.x << ", " << c.y;
        // A point accepted beyond an edge gets the height of the plane continued there, not that
        // of the nearest edge point: (0.5, -1e-5) gives 0.5 - 2e-5 = 0.49998.
        if (c.found)
            EXPECT_NEAR(z, c.x + 2.0 * c.y, 1e-12);
        else
            EXPECT_EQ(z, -7.0);
    }
}

TEST(MeshQuery, EmptyMeshAndBadNumbers) {
    CRkMeshData empty;
    CRkMeshQuery none(empty);
    // Stays 3 through the empty mesh and through the NaN and infinite positions; the single check
    // further down covers all three misses.
    double z = 3.0;
    EXPECT_FALSE(none.GetMapPoint(0.0, 0.0, z));
    EXPECT_EQ(none.HitTestPt(CRkPoint3d(0.0, 0.0, 0.0)), Hit::eTriHitNone);
    std::vector<CRkPolyLine> loops;
    EXPECT_FALSE(none.GetOutline(loops));
    // Recognisable start value: a ray that finds nothing must leave the output point as it was.
    CRkPoint3d hit(9.0, 9.0, 9.0);
    EXPECT_FALSE(none.IntersectRay(hit, CRkPoint3d(0.0, 0.0, 0.0), CGeoVector(0.0, 0.0, 1.0)));
    EXPECT_PT(hit, CRkPoint3d(9.0, 9.0, 9.0));

    CRkMeshData mesh;
    LoadSlope(mesh);
    CRkMeshQuery query(mesh);
    EXPECT_FALSE(query.GetMapPoint(kNaN, 1.0, z));
    EXPECT_FALSE(query.GetMapPoint(1.0, std::numeric_limits<double>::infinity(), z));
    EXPECT_EQ(z, 3.0);
    // With a NaN coordinate no distance can be ordered, so the answer is None rather than a side
    // picked by chance.
    EXPECT_EQ(query.HitTestPt(CRkPoint3d(kNaN, 0, 0)), Hit::eTriHitNone);
    EXPECT_FALSE(query.IntersectRay(hit, CRkPoint3d(1.0, 1.0, 10.0), CGeoVector(0, kNaN, -1)));
    // The first two corners coincide, so the triangle has no normal and there is no side to
    // report, even though the corners lie near the mesh.
    EXPECT_EQ(query.HitTestTri(CRkPoint3d(1.0, 1.0, 1.0), CRkPoint3d(1.0, 1.0, 1.0), CRkPoint3d(2.0, 1.0, 1.0)), Hit::eTriHitNone);
}

TEST(MeshQuery, DegenerateTrianglesNeverDecide) {
    // A sliver (collinear corners) beside a proper triangle: heights and sides come from the proper one.
    CRkMeshData mesh;
    // The sliver lies along the lower side of the proper triangle, so points over that side are
    // equally far from both. It is loaded first, so taking simply the first of equals could pick
    // it.
    mesh.InputData(std::vector<CRkTri3d>{{{0.0, 0.0, 0.0}, {2.0, 0.0, 0.0}, {4.0, 0.0, 0.0}}, {{0.0, 0.0, 0.0}, {4.0, 0.0, 0.0}, {0.0, 4.0, 0.0}}},
                   true);
    CRkMeshQuery query(mesh);
    double z = -1.0;
    ASSERT_TRUE(query.GetMapPoint(1.0, 1.0, z));
    EXPECT_EQ(z, 0.0);
    // (1, 0, 0.5) is 0.5 from both triangles. Only the second has a normal, which points up, so
    // above is Out and below is In.
    EXPECT_EQ(query.HitTestPt(CRkPoint3d(1.0, 0.0, 0.5)), Hit::eTriHitOut);
    EXPECT_EQ(query.HitTestPt(CRkPoint3d(1.0, 0.0, -0.5)), Hit::eTriHitIn);
}

// --- candidates ---

TEST(MeshQuery, SegmentCandidatesEachOnceAndNarrow) {
    CRkMeshData mesh;
    // 20 x 20 cells of two triangles make 800, so the limit of 400 for the long case is half the
    // mesh.
    mesh_test::LoadGridTin(mesh, 20, 20, 1.0, [](double, double) { return 0.0; });
    CRkMeshQuery query(mesh);
    // Triangles the plan segment really crosses (a dense sampling of it falls into them).
    auto crossed = [&](CRkPoint3d const& a, CRkPoint3d const& b) {
        std::set<_sTri*> hit;
        // The long segment is about 27.8 units, so 2000 steps put samples about 0.014 apart, fine
        // against cells of size 1. Triangles clipped by less than a step may be missed, which only
        // weakens the check.
        for (int k = 0; k <= 2000; ++k) {
            const CRkPoint3d p = a + (b - a) * (k / 2000.0);
            for (_sTri* t : mesh.setTri) {
                CRkPoint3d const &p0 = *t->pVer[0], &p1 = *t->pVer[1], &p2 = *t->pVer[2];
                // A result of 0 or less counts as in or on the triangle, so both neighbours of an
                // edge are recorded when a sample lands on it.
                if (RkWqdGeo::TestPtInTri2D(p.x, p.y, p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, false, 1e-9) <= 0)
                    hit.insert(t);
            }
        }
        return hit;
    };
    struct Case {
        // The mesh diagonal is 20 * sqrt(2) = 28.28, and an eighth of it 3.54. The first segment
        // is about 27.8 long, the second about 2.66, so they fall on either side of that length.
        CRkPoint3d a, b;
        size_t atMost;  // a long diagonal must not collect most of the mesh
    } cases[] = {
        {{0.1, 0.2, 0.0}, {19.9, 19.7, 0.0}, 400},  // longer than an eighth of the diagonal: 16 boxes
        {{5.2, 5.1, 0.0}, {6.7, 7.3, 0.0}, 200},    // short: one box
    };
    for (Case const& c : cases) {
        std::vector<_sTri*> tris;
        QueryPeer::FindTriBySeg(query, c.a, c.b, tris);
        // Equal sizes of set and list show that no triangle was collected twice, which overlapping
        // boxes along the segment could cause.
        std::set<_sTri*> unique(tris.begin(), tris.end());
        EXPECT_EQ(unique.size(), tris.size());
        EXPECT_LT(tris.size(), c.atMost);
        // Checks one direction only: each sampled triangle must be a candidate, while extra
        // candidates are allowed up to the limit above.
        for (_sTri* t : crossed(c.a, c.b))
            EXPECT_TRUE(unique.count(t));
    }
}

TEST(MeshQuery, TriangleHoldingPoint) {
    CRkMeshData mesh;
    // A counter-clockwise triangle and a clockwise one side by side.
    mesh.InputData(std::vector<CRkTri3d>{{{0.0, 0.0, 0.0}, {2.0, 0.0, 0.0}, {0.0, 2.0, 0.0}}, {{3.0, 0.0, 0.0}, {3.0, 2.0, 0.0}, {5.0, 0.0, 0.0}}},
                   true);
    CRkMeshQuery query(mesh);
    CRkTri3d tri;
    ASSERT_TRUE(query.FindTriIncludePt(CRkPoint3d(0.5, 0.5, 0.0), tri));
    // The corners come back in their input order, so the second one tells which triangle was
    // found.
    EXPECT_PT(tri.pt[1], CRkPoint3d(2.0, 0.0, 0.0));
    EXPECT_TRUE(query.FindTriIncludePt(CRkPoint3d(1.0, 0.0, 0.0), tri));  // on an edge
    // Copy taken before the two failing searches, which must not overwrite tri.
    const CRkTri3d untouched = tri;
    EXPECT_FALSE(query.FindTriIncludePt(CRkPoint3d(3.5, 0.5, 0.0), tri));  // clockwise never qualifies
    EXPECT_FALSE(query.FindTriIncludePt(CRkPoint3d(0.5, 0.5, 3.0), tri));  // the box search is 3-D
    EXPECT_PT(tri.pt[0], untouched.pt[0]);
    std::vector<_sTri*> list;
    EXPECT_TRUE(QueryPeer::FindTriIncludePt(query, CRkPoint3d(0.5, 0.5, 0.0), list));
    EXPECT_EQ(list.size(), 1u);
}

// --- map projections ---

TEST(MeshQuery, MapPolylineOnSlope) {
    CRkMeshData mesh;
    LoadSlope(mesh);
    CRkMeshQuery query(mesh);
    // The heights of the input are all 0 and must not matter: the result takes its z from the
    // mesh.
    const std::vector<CRkPoint3d> square = {{0.5, 0.5, 0.0}, {3.5, 0.5, 0.0}, {3.5, 3.5, 0.0}, {0.5, 3.5, 0.0}};
    std::vector<CRkSeg3d> segs = {CRkSeg3d()};
    // The result list starts with one entry to show that old content is tolerated; the total
    // length below is that of the new pieces.
    ASSERT_TRUE(query.GetMapPolyline(square, true, segs));
    double planLength = 0.0;
    for (size_t i = 0; i < segs.size(); ++i) {
        planLength += segs[i].ptStart.Distance2d(segs[i].ptEnd);
        for (CRkPoint3d const& p : {segs[i].ptStart, segs[i].ptEnd})
            EXPECT_NEAR(p.z, p.x + 2.0 * p.y, 1e-9);
        // Compares each piece with all earlier ones. A leg cut by the triangles must not list a
        // piece twice, which would also push the plan length above 4 * 3 = 12.
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(CRkSeg3d::IsSameSeg(segs[i].ptStart, segs[i].ptEnd, segs[j].ptStart, segs[j].ptEnd));
    }
    EXPECT_NEAR(planLength, 12.0, 1e-9);

    std::vector<CRkPolyLine> lines;
    // This overload joins the pieces into chains. Four legs that return to their start must come
    // out as one closed line, not as open runs.
    ASSERT_TRUE(query.GetMapPolyline(square, true, lines));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].IsClosed());
    EXPECT_NEAR(lines[0].GetLength2d(), 12.0, 1e-9);
}

TEST(MeshQuery, MapPolylineRepeatsAndMisses) {
    CRkMeshData mesh;
    LoadSlope(mesh);
    CRkMeshQuery query(mesh);
    // Closing a two-point line runs the same leg back: every piece is listed once.
    std::vector<CRkSeg3d> open, closed;
    const std::vector<CRkPoint3d> leg = {{0.3, 0.4, 0.0}, {3.6, 2.9, 0.0}};
    // With no closing leg this gives the reference count that the closed call has to match.
    ASSERT_TRUE(query.GetMapPolyline(leg, false, open));
    ASSERT_TRUE(query.GetMapPolyline(leg, true, closed));
    EXPECT_EQ(open.size(), closed.size());
    EXPECT_FALSE(open.empty());

    std::vector<CRkSeg3d> segs = {CRkSeg3d()};
    // A single point forms no leg: the call is refused and the list keeps its one entry.
    EXPECT_FALSE(query.GetMapPolyline(std::vector<CRkPoint3d>{{1.0, 1.0, 0.0}}, false, segs));
    EXPECT_EQ(segs.size(), 1u);
    const std::vector<CRkPoint3d> away = {{10.0, 10.0, 0.0}, {12.0, 10.0, 0.0}};
    // A valid line that misses the mesh is not an error for the segment overload: it returns true
    // with the list emptied.
    EXPECT_TRUE(query.GetMapPolyline(away, false, segs));
    EXPECT_TRUE(segs.empty());
    std::vector<CRkPolyLine> lines(2);
    // The polyline overload differs on the same miss: it returns false, yet it also empties the
    // list.
    EXPECT_FALSE(query.GetMapPolyline(away, false, lines));
    EXPECT_TRUE(lines.empty());
}

TEST(MeshQuery, TrianglesUnderMapPolylineShareEnds) {
    CRkMeshData mesh;
    LoadSlope(mesh);
    CRkMeshQuery query(mesh);
    std::vector<_sTri*> tris;
    EXPECT_FALSE(QueryPeer::GetTrisByMapPl(query, {{1.0, 1.0, 0.0}}, false, tris));
    // Two legs that turn at (3.6, 2.9) inside the mesh. The line also starts and stops inside
    // triangles, so some chain ends have no neighbour to match.
    ASSERT_TRUE(QueryPeer::GetTrisByMapPl(query, {{0.3, 0.4, 0.0}, {3.6, 2.9, 0.0}, {0.2, 3.8, 0.0}}, false, tris));
    ASSERT_FALSE(tris.empty());
    std::set<_sTri*> unique(tris.begin(), tris.end());
    EXPECT_EQ(unique.size(), tris.size());
    // Every chain end on a triangle side is bit-identical to a chain end of the neighbour across it.
    for (_sTri* t : tris) {
        // The single pieces must be gone once they are joined: callers read the chains in vecPl,
        // and vecSeg is left empty.
        EXPECT_TRUE(t->vecSeg.empty());
        ASSERT_FALSE(t->vecPl.empty());
        for (CRkPolyLine const& pl : t->vecPl) {
            for (CRkPoint3d const& p : {pl.vecVertex.front(), pl.vecVertex.back()}) {
                // onSide records that another triangle's chain has a vertex close to p, shared
                // that one has exactly the same coordinates. Requiring both to be equal forbids
                // near misses, while an end inside a triangle has neither and passes.
                bool shared = false, onSide = false;
                for (_sTri* n : tris) {
                    if (n == t)
                        continue;
                    for (CRkPolyLine const& other : n->vecPl) {
                        for (CRkPoint3d const& q : other.vecVertex) {
                            onSide = onSide || p.Dist2(q) < 1e-8;
                            shared = shared || (p.x == q.x && p.y == q.y && p.z == q.z);
                        }
                    }
                }
                EXPECT_EQ(shared, onSide) << p;
            }
        }
    }
}

// --- polygon selections ---

TEST(MeshQuery, PointsByPolygonSide) {
    CRkMeshData mesh;
    mesh_test::LoadGridTin(mesh, 3, 3, 1.0, [](double, double) { return 0.0; });
    CRkMeshQuery query(mesh);
    // The left and lower sides at 0.5 run between grid vertices, the right and upper sides at 2
    // run through them. So (1, 1) is inside and (2, 1), (2, 2), (1, 2) are on the line.
    const std::vector<CRkPoint3d> polygon = {{0.5, 0.5, 0.0}, {2.0, 0.5, 0.0}, {2.0, 2.0, 0.0}, {0.5, 2.0, 0.0}};
    std::vector<CRkPoint3d> inside, onLine, outside;
    // The side code is 1 for inside, -1 for on the line and 0 for outside, the same meaning of 0
    // as in IsPtInPolygon below.
    ASSERT_TRUE(query.GetPtByPolygon(polygon, 1, inside));
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_PT(inside[0], CRkPoint3d(1.0, 1.0, 0.0));
    ASSERT_TRUE(query.GetPtByPolygon(polygon, -1, onLine));
    // A set makes the comparison independent of the order of the points; the separate size check
    // then rules out duplicates that the set would hide.
    std::set<std::pair<double, double>> onLinePlan;
    for (CRkPoint3d const& p : onLine)
        onLinePlan.insert({p.x, p.y});
    EXPECT_EQ(onLinePlan, (std::set<std::pair<double, double>>{{2, 1}, {2, 2}, {1, 2}}));
    EXPECT_EQ(onLine.size(), 3u);
    ASSERT_TRUE(query.GetPtByPolygon(polygon, 0, outside));
    for (CRkPoint3d const& p : outside)
        EXPECT_EQ(RkWqdGeo::IsPtInPolygon(polygon, p, 1e-6), 0) << p;
    // Points already held count, and are not added twice.
    std::vector<CRkPoint3d> held = {CRkPoint3d(1.0, 1.0, 0.0)};
    EXPECT_TRUE(query.GetPtByPolygon(polygon, 1, held));
    EXPECT_EQ(held.size(), 1u);
    // Too few points, or nothing near: false, untouched.
    EXPECT_FALSE(query.GetPtByPolygon({{0.0, 0.0, 0.0}, {1.0, 1.0, 0.0}}, 1, held));
    // Every mesh point is outside this far polygon, yet side 0 still returns false: the outside
    // selection covers only points near the polygon, not the whole mesh.
    EXPECT_FALSE(query.GetPtByPolygon({{50.0, 50.0, 0.0}, {51.0, 50.0, 0.0}, {51.0, 51.0, 0.0}}, 0, held));
    EXPECT_EQ(held.size(), 1u);
    // A corner without a finite plan position: no inside, no outside, no line between.
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        for (int side : {1, 0, -1}) {
            EXPECT_FALSE(query.GetPtByPolygon({{0.5, 0.5, 0.0}, {bad, 0.5, 0.0}, {2.0, 2.0, 0.0}}, side, held))
                << bad << " side " << side;
            EXPECT_FALSE(query.GetPtByPolygon({{0.5, 0.5, 0.0}, {2.0, 0.5, 0.0}, {2.0, bad, 0.0}}, side, held))
                << bad << " side " << side;
        }
    }
    EXPECT_EQ(held.size(), 1u);
}

TEST(MeshQuery, TrianglesAndVerticesInPolygon) {
    CRkMeshData mesh;
    mesh_test::LoadGridTin(mesh, 3, 3, 1.0, [](double, double) { return 0.0; });
    CRkMeshQuery query(mesh);
    // The polygon surrounds the cell from 1 to 2 with a margin of 0.1. The triangles next to it
    // reach in by that margin but are not wholly inside, so they must not be counted.
    const std::vector<CRkPoint3d> polygon = {{0.9, 0.9, 0.0}, {2.1, 0.9, 0.0}, {2.1, 2.1, 0.0}, {0.9, 2.1, 0.0}};
    // The null entry must vanish on success: the list is replaced, giving 2 and not 3.
    std::vector<_sTri*> tris(1, nullptr);
    ASSERT_TRUE(QueryPeer::GetTrisByPolygon(query, polygon, tris));
    EXPECT_EQ(tris.size(), 2u);  // the middle cell's two triangles
    std::vector<_sVertex*> vers;
    ASSERT_TRUE(QueryPeer::GetVersInMapPolygon(query, polygon, vers));
    EXPECT_EQ(vers.size(), 4u);
    // Here the null entry must survive, because a refused polygon leaves the caller's list
    // untouched.
    std::vector<_sTri*> kept(1, nullptr);
    EXPECT_FALSE(QueryPeer::GetTrisByPolygon(query, {{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}}, kept));
    EXPECT_EQ(kept.size(), 1u);
    std::vector<_sVertex*> keptVers;
    for (double bad : {std::nan(""), HUGE_VAL}) {
        const std::vector<CRkPoint3d> broken = {{0.9, 0.9, 0.0}, {bad, 0.9, 0.0}, {2.1, 2.1, 0.0}, {0.9, 2.1, 0.0}};
        EXPECT_FALSE(QueryPeer::GetTrisByPolygon(query, broken, kept)) << bad;
        EXPECT_EQ(kept.size(), 1u);
        EXPECT_FALSE(QueryPeer::GetVersInMapPolygon(query, broken, keptVers)) << bad;
        EXPECT_TRUE(keptVers.empty());
    }
}

// --- outline ---

TEST(MeshQuery, OutlineLoops) {
    CRkMeshData single;
    single.InputData(std::vector<CRkTri3d>{{{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}}}, true);
    CRkMeshQuery q1(single);
    std::vector<CRkPolyLine> loops(1);
    // All three sides of a lone triangle are borders, yet it yields no loop. The call returns
    // false and the list keeps its one entry.
    EXPECT_FALSE(q1.GetOutline(loops));
    EXPECT_EQ(loops.size(), 1u);

    CRkMeshData pair;
    // The first two triangles share the diagonal from (0, 0) to (1, 1), which is therefore no
    // border; the unit square's four sides remain.
    pair.InputData(std::vector<CRkTri3d>{{{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {1.0, 1.0, 0.0}}, {{0.0, 0.0, 0.0}, {1.0, 1.0, 0.0}, {0.0, 1.0, 0.0}},
                                         {{5.0, 5.0, 0.0}, {6.0, 5.0, 0.0}, {5.0, 6.0, 0.0}}},  // an isolated triangle
                   true);
    CRkMeshQuery q2(pair);
    ASSERT_TRUE(q2.GetOutline(loops));
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_TRUE(loops[0].IsClosed());
    // Four vertices for four sides: the closing point is not stored a second time.
    EXPECT_EQ(loops[0].NumVerts(), 4u);
    // The absolute value is taken because the sign of the area follows the loop's direction, which
    // this test does not fix.
    EXPECT_NEAR(std::fabs(loops[0].GetArea()), 1.0, 1e-12);

    CRkMeshData holed;
    LoadHoledGrid(holed);
    CRkMeshQuery q3(holed);
    ASSERT_TRUE(q3.GetOutline(loops));
    ASSERT_EQ(loops.size(), 2u);
    // A multiset, so the outer loop and the hole may come in either order.
    std::multiset<unsigned> sizes = {loops[0].NumVerts(), loops[1].NumVerts()};
    EXPECT_EQ(sizes, (std::multiset<unsigned>{8u, 16u}));
    CRkPolyLine larger;
    // The single-line overload returns the larger loop: the outer one encloses 4 * 4 = 16, the
    // hole 2 * 2 = 4.
    ASSERT_TRUE(q3.GetOutline(larger));
    EXPECT_EQ(larger.NumVerts(), 16u);
    EXPECT_NEAR(std::fabs(larger.GetArea()), 16.0, 1e-12);
}

TEST(MeshQuery, ClosedMeshHasNoOutline) {
    CRkMeshData box;
    mesh_test::LoadBox(box, CRkPoint3d(0.0, 0.0, 0.0), CRkPoint3d(1.0, 1.0, 1.0));
    CRkMeshQuery query(box);
    CRkPolyLine line;
    // In a closed box each edge belongs to two triangles, so there is no border edge to start a
    // loop from.
    EXPECT_FALSE(query.GetOutline(line));
}

// --- classification and rays ---

TEST(MeshQuery, PointSidesOfClosedBox) {
    CRkMeshData box;
    mesh_test::LoadBox(box, CRkPoint3d(0.0, 0.0, 0.0), CRkPoint3d(1.0, 1.0, 1.0));
    CRkMeshQuery query(box);
    struct Case {
        // (0.95, 0.95, 0.95) is equally near three faces, and (1.2, 1.1, 1.3) is nearest to a
        // corner where several faces meet; there the side depends on which triangle is chosen.
        // Points on the surface give Opposite because no direction is supplied, and 5e-7 off a
        // face still counts as on it, being under 1e-6.
        CRkPoint3d p;
        Hit expected;
    } cases[] = {
        {{0.5, 0.5, 0.5}, Hit::eTriHitIn},        {{0.9, 0.5, 0.93}, Hit::eTriHitIn},   // near an edge
        {{0.95, 0.95, 0.95}, Hit::eTriHitIn},     {{0.5, 0.5, 1.5}, Hit::eTriHitOut},
        {{1.1, 0.5, 1.1}, Hit::eTriHitOut},       {{1.2, 1.1, 1.3}, Hit::eTriHitOut},   // beyond a corner
        {{-3.0, 0.5, 0.5}, Hit::eTriHitOut},      {{0.5, 0.5, 1.0}, Hit::eTriHitOpposite},  // on a face
        {{1.0, 1.0, 0.5}, Hit::eTriHitOpposite},  {{0.5, 0.5, 1.0 + 5e-7}, Hit::eTriHitOpposite},
    };
    for (Case const& c : cases)
        EXPECT_EQ(query.HitTestPt(c.p), c.expected) << c.p;
}

TEST(MeshQuery, TriangleSidesOfClosedBox) {
    CRkMeshData box;
    mesh_test::LoadBox(box, CRkPoint3d(0.0, 0.0, 0.0), CRkPoint3d(1.0, 1.0, 1.0));
    CRkMeshQuery query(box);
    // On the top face, counter-clockwise from above (as the face) and reversed.
    EXPECT_EQ(query.HitTestTri({0.2, 0.2, 1.0}, {0.6, 0.2, 1.0}, {0.2, 0.6, 1.0}), Hit::eTriHitSame);
    // Swapping the first two corners turns the triangle's normal down, against the upward normal
    // of the top face.
    EXPECT_EQ(query.HitTestTri({0.6, 0.2, 1.0}, {0.2, 0.2, 1.0}, {0.2, 0.6, 1.0}), Hit::eTriHitOpposite);
    EXPECT_EQ(query.HitTestTri({0.2, 0.2, 0.5}, {0.6, 0.2, 0.5}, {0.2, 0.6, 0.5}), Hit::eTriHitIn);
    EXPECT_EQ(query.HitTestTri({0.2, 0.2, 2.0}, {0.6, 0.2, 2.0}, {0.2, 0.6, 2.0}), Hit::eTriHitOut);
    // Coinciding corners are refused before position counts: the triangle above it, at the same
    // height, gives Out.
    EXPECT_EQ(query.HitTestTri({0.2, 0.2, 2.0}, {0.2, 0.2, 2.0}, {0.2, 0.6, 2.0}), Hit::eTriHitNone);
}

namespace {

// HitTestPt as the whole set gives it: the sample taken by walking the triangle set, every candidate of the
// index's nodes in the box measured, then the same decisions.
Hit ReferenceHitTestPt(CRkMeshData const& mesh, CRkPoint3d const& pt, CGeoVector const& dir) {
    const size_t count = mesh.setTri.size();
    if (count == 0)
        return Hit::eTriHitNone;
    // The step grows with the mesh so that few triangles are sampled. For 1728 triangles it is
    // 1727 / 16 = 107, giving indices 0, 107, up to 1712, or 17 samples. Up to 4 triangles keep
    // step 1; from 5 on (5 - 1) / 4 = 1, so the step is never 0 in the modulo below.
    size_t step = 1;
    if (count > 10000)
        step = (count - 1) / 32;
    else if (count > 1000)
        step = (count - 1) / 16;
    else if (count > 100)
        step = (count - 1) / 8;
    else if (count > 4)
        step = (count - 1) / 4;
    // Holds a squared distance, as the square root taken later shows. It stays at DBL_MAX if no
    // sample qualifies, and the box then becomes wide enough to take in everything.
    double x = DBL_MAX;
    size_t index = 0;
    for (_sTri const* t : mesh.setTri) {
        if (index++ % step != 0)
            continue;
        const double d = CRkSpaceMath::CalDistPtToTri(pt, *t->pVer[0], *t->pVer[1], *t->pVer[2]);
        // A negative distance means no usable result. The degenerate test comes last, so it is
        // made only for a triangle that would improve the bound.
        if (d >= 0.0 && d < x && !CRkSpaceMath::IsTriDegenerate(*t->pVer[0], *t->pVer[1], *t->pVer[2]))
            x = d;
    }
    // The sampled triangle is r away, so the nearest one is at most that far and must reach into
    // the box of half-width r around pt. Leaving out the root would make the box too small for r
    // below 1.
    const double r = std::sqrt(x);
    const double box[6] = {pt.x - r, pt.y - r, pt.z - r, pt.x + r, pt.y + r, pt.z + r};
    CRkMeshQuery query(mesh);
    std::vector<_sTri*> candidates, nearest;
    QueryPeer::CollectTris(query, box, candidates);
    for (_sTri* t : candidates) {
        const double d = CRkSpaceMath::CalDistPtToTri(pt, *t->pVer[0], *t->pVer[1], *t->pVer[2]);
        if (d < 0.0)
            continue;
        // Compares squared distances: 1 is farther, 0 a tie, -1 nearer. From a sampled 4.0, a
        // candidate at 4.0 joins the list, one at 1.0 replaces it, and one at 1.0000005 joins
        // again. A tie leaves x unchanged, so the bound does not drift.
        const int order = WQDCommFunc::WqdCompDouble(d, x, 1e-6);
        if (order == 1 || CRkSpaceMath::IsTriDegenerate(*t->pVer[0], *t->pVer[1], *t->pVer[2]))
            continue;
        if (order == -1) {
            x = d;
            nearest.assign(1, t);
        } else {
            nearest.push_back(t);
        }
    }
    if (nearest.empty())
        return Hit::eTriHitNone;
    // Uses the distance itself, not its square: 5e-7 off the surface is on the mesh, 2e-6 is not.
    const bool onMesh = WQDCommFunc::WqdCompDouble(std::sqrt(x), 0.0, 1e-6) == 0;
    _sTri* deciding = nearest.front();
    // At an edge or corner the equally near triangles can put pt on different sides of their
    // planes, so the first one may give the wrong side. On the surface the first one is taken.
    if (nearest.size() >= 2 && !onMesh)
        deciding = QueryPeer::ChooseNearest(query, pt, nearest);
    if (!deciding)
        return Hit::eTriHitNone;
    CGeoVector normal;
    CRkPoint3d origin;
    if (!CRkSpaceMath::PlaneFromPoints(CGeoVector(*deciding->pVer[0]), CGeoVector(*deciding->pVer[1]),
                                       CGeoVector(*deciding->pVer[2]), normal, origin))
        return Hit::eTriHitNone;
    // Off the surface only a clearly positive side of the plane is Out; a value of 0 falls to In.
    if (!onMesh)
        return CRkSpaceMath::PointToPlane(pt, origin, normal, 1e-6) > 0 ? Hit::eTriHitOut : Hit::eTriHitIn;
    // A zero direction gives a product of 0, which is not greater, so it ends as Opposite.
    return WQDCommFunc::WqdCompDouble(normal * dir, 0.0, 1e-6) == 1 ? Hit::eTriHitSame : Hit::eTriHitOpposite;
}

// The closed box [lo, hi] with each face a grid of n x n squares split into two triangles.
std::vector<CRkTri3d> GridBox(CRkPoint3d const& lo, CRkPoint3d const& hi, int n) {
    std::vector<CRkTri3d> faces = mesh_test::BoxTriangles(lo, hi), tris;
    // The box triangles come in pairs, (a, b, c) and then (a, c, d) for each face, hence the step
    // of 2 and the fourth corner taken from the second triangle.
    for (size_t f = 0; f < faces.size(); f += 2) {
        const CRkPoint3d a = faces[f].pt[0], b = faces[f].pt[1], d = faces[f + 1].pt[2];
        // Walks i steps along a-b and j along a-d. The conversion to double is needed, since i / n
        // in integers would be 0 for each i below n; with n = 12, i = 3 gives 0.25.
        auto at = [&](int i, int j) { return a + (b - a) * (double(i) / n) + (d - a) * (double(j) / n); };
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                // The corners follow the order of the face's own two triangles, so the small ones
                // keep its normal direction, on which In and Out depend.
                tris.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
                tris.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
            }
        }
    }
    return tris;
}

}  // namespace

TEST(MeshQuery, PointSidesAreThoseOfEveryCandidate) {
    // Boxes whose faces are grids (the sample then skips triangles), a sphere, and a box and a sphere in
    // one store; points inside, outside, on faces, edges and corners, and within and beyond the tolerance
    // of the surface, with the normals of the faces and against them.
    std::mt19937 generator(515);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Store {
        const char* name;
        std::function<void(CRkMeshData&)> load;
    };
    const Store stores[] = {
        {"grid box", [](CRkMeshData& m) { m.InputData(GridBox({0.0, 0.0, 0.0}, {10.0, 10.0, 10.0}, 12), true); }},
        {"sphere", [](CRkMeshData& m) { mesh_test::LoadIcosphere(m, CRkPoint3d(5.0, 5.0, 5.0), 5.0, 3); }},
        {"box and sphere", [](CRkMeshData& m) {
             m.InputData(GridBox({0.0, 0.0, 0.0}, {10.0, 10.0, 10.0}, 6), true);
             std::vector<CRkTri3d> sphere;
             CRkMeshData s;
             // The sphere's leftmost reach is 14 - 4 = 10, the plane of the box's right face, so
             // near (10, 5, 5) triangles of both bodies compete for nearest.
             mesh_test::LoadIcosphere(s, CRkPoint3d(14.0, 5.0, 5.0), 4.0, 2);
             s.OutputData(sphere);
             // Passing false adds the sphere to the box already loaded, where true would start
             // afresh.
             m.InputData(sphere, false);
         }},
    };
    for (Store const& store : stores) {
        SCOPED_TRACE(store.name);
        CRkMeshData mesh;
        store.load(mesh);
        // From 101 triangles on the step is at least 100 / 8 = 12, so the sample really leaves
        // triangles out.
        ASSERT_GT(mesh.TriNum(), 100);
        CRkMeshQuery query(mesh);
        std::vector<std::pair<CRkPoint3d, CGeoVector>> probes;
        // Spreads x over -5 to 19 and y and z over -5 to 15, which covers the box, both spheres
        // and some space around them. These probes carry a zero direction.
        for (int i = 0; i < 150; ++i)
            probes.push_back({CRkPoint3d(unit(generator) * 24 - 5, unit(generator) * 20 - 5, unit(generator) * 20 - 5),
                              CGeoVector(0.0, 0.0, 0.0)});
        // On and about the surface: the corners and centroids of triangles, moved along their normals.
        std::vector<_sTri*> tris(mesh.setTri.begin(), mesh.setTri.end());
        for (int i = 0; i < 150; ++i) {
            _sTri const* t = tris[static_cast<size_t>(unit(generator) * static_cast<double>(tris.size() - 1))];
            const CRkPoint3d a = *t->pVer[0], b = *t->pVer[1], c = *t->pVer[2];
            // Cross product of two sides, then scaled to length 1, so the offsets below are true
            // distances from the triangle's plane.
            CGeoVector n = CGeoVector(b - a) ^ CGeoVector(c - a);
            n = n * (1.0 / n.Length());
            const CRkPoint3d at[] = {(a + b + c) / 3.0, a, (a + b) / 2.0};
            // 0 and the two 5e-7 offsets stay within the 1e-6 tolerance, 2e-6 lies just beyond it,
            // and -0.3 goes well below the surface.
            const double offsets[] = {0.0, 5e-7, -5e-7, 2e-6, -0.3};
            // The cycles of 3 places and 5 offsets share no factor, so 15 steps meet each pairing;
            // with the alternating direction the full cycle is 30, run five times in 150 probes.
            const CRkPoint3d p = at[i % 3] + n * offsets[i % 5];
            probes.push_back({p, i % 2 ? n : n * -1.0});
        }
        for (auto const& [p, dir] : probes)
            EXPECT_EQ(QueryPeer::HitTestPt(query, p, dir), ReferenceHitTestPt(mesh, p, dir)) << p;
    }
}

TEST(MeshQuery, RayNearestHit) {
    CRkMeshData box;
    mesh_test::LoadBox(box, CRkPoint3d(0.0, 0.0, 0.0), CRkPoint3d(1.0, 1.0, 1.0));
    CRkMeshQuery query(box);
    CRkPoint3d hit(7.0, 7.0, 7.0);
    // The line passes through the top at z = 1 and the bottom at z = 0; the nearer hit must win.
    ASSERT_TRUE(query.IntersectRay(hit, CRkPoint3d(0.3, 0.4, 5.0), CGeoVector(0.0, 0.0, -1.0)));
    EXPECT_PT(hit, CRkPoint3d(0.3, 0.4, 1.0), 1e-12);
    // The direction has length 2, so the hit point must not depend on a unit vector. The top face
    // lies behind the start and does not count.
    ASSERT_TRUE(query.IntersectRay(hit, CRkPoint3d(0.3, 0.4, 0.5), CGeoVector(0.0, 0.0, -2.0)));  // from inside
    EXPECT_PT(hit, CRkPoint3d(0.3, 0.4, 0.0), 1e-12);
    // The ray reaches x = 0 after one full direction vector, so z is 0.5 + 0.1 = 0.6.
    ASSERT_TRUE(query.IntersectRay(hit, CRkPoint3d(-1.0, 0.5, 0.5), CGeoVector(1.0, 0.0, 0.1)));
    EXPECT_PT(hit, CRkPoint3d(0.0, 0.5, 0.6), 1e-12);
    // Put back to a known value, because the hits above changed it and the two misses below must
    // not.
    hit = CRkPoint3d(7.0, 7.0, 7.0);
    EXPECT_FALSE(query.IntersectRay(hit, CRkPoint3d(0.3, 0.4, 5.0), CGeoVector(0.0, 0.0, 1.0)));
    EXPECT_FALSE(query.IntersectRay(hit, CRkPoint3d(3.0, 3.0, 3.0), CGeoVector(0.0, 0.0, 0.0)));
    EXPECT_PT(hit, CRkPoint3d(7.0, 7.0, 7.0));
}

TEST(MeshQuery, MillimetreDetailAtLargeCoordinates) {
    // A TIN of 1 m cells placed at (10^6 + 1 mm, 3 * 10^6 + 2 mm): heights and sides keep the millimetres.
    CRkMeshData mesh;
    const double x0 = 1.0e6 + 0.001, y0 = 3.0e6 + 0.002;
    // The height function receives the shifted coordinates, so it subtracts the origin again
    // before applying the slope.
    mesh_test::LoadGridTin(mesh, 10, 10, 1.0, [&](double x, double y) { return 50.0 + 0.5 * (x - x0) - (y - y0); },
                           x0, y0);
    CRkMeshQuery query(mesh);
    double z = 0.0;
    ASSERT_TRUE(query.GetMapPoint(x0 + 4.003, y0 + 7.001, z));
    // The expected height is 50 + 2.0015 - 7.001 = 45.0005. Doubles near 3 * 10^6 are about 5e-10
    // apart, so 1e-7 is attainable only if the calculation does not lose digits to the large
    // offsets.
    EXPECT_NEAR(z, 50.0 + 0.5 * 4.003 - 7.001, 1e-7);
    EXPECT_FALSE(query.GetMapPoint(x0 - 0.02, y0 + 5.0, z));  // 2 cm off the border
    ASSERT_TRUE(query.GetMapPoint(x0 + 10.0, y0 + 10.0, z));   // the far corner
    EXPECT_NEAR(z, 50.0 + 5.0 - 10.0, 1e-7);
    CRkPolyLine outline;
    ASSERT_TRUE(query.GetOutline(outline));
    // Ten unit edges on each of four sides make 40 vertices; points along a straight side are
    // kept, not merged away.
    EXPECT_EQ(outline.NumVerts(), 40u);
    EXPECT_NEAR(std::fabs(outline.GetArea()), 100.0, 1e-6);
    // The surface is at 47.5 here, over a grid vertex where several triangles tie. 2 mm of height
    // on this slope is about 1.3 mm from the plane, far above the 1e-6 tolerance, so the point
    // must count as off the surface.
    EXPECT_EQ(query.HitTestPt(CRkPoint3d(x0 + 5.0, y0 + 5.0, 50.0 + 2.5 - 5.0 + 0.002)), Hit::eTriHitOut);
    EXPECT_EQ(query.HitTestPt(CRkPoint3d(x0 + 5.0, y0 + 5.0, 50.0 + 2.5 - 5.0 - 0.002)), Hit::eTriHitIn);
}
