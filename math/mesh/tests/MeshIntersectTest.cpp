// Intersection lines of two meshes (segments, triangle lists, records) and
// contours of a mesh at a height.

#include "math/mesh/RkMeshBoolean.h"
#include "math/mesh/RkMeshTrans.h"

#include "MeshBuilders.h"
#include "PointExpect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

namespace WqdTriMesh {

// Reaches the private forms, as the classification and cutting routines do.
struct CRkMeshBooleanTestPeer {
    static void IntersectWith(CRkMeshData& A, CRkMeshData& B, std::vector<_sTri*>& tris) {
        CRkMeshBoolean::IntersectWith(A, B, tris);
    }
    static void IntersectWith(CRkMeshData& A, CRkMeshData& B, std::vector<_sVertex*>& verts,
                              std::set<_sEdgeConVer*, CompEdgeConVer>& cons,
                              std::set<_sDenseTri*, CompDenseTri>& dense) {
        CRkMeshBoolean::IntersectWith(A, B, verts, cons, dense);
    }
    static int IntersectTriAndTri3D(_sTri* tA, _sTri* tB, std::vector<_sVertex*>& verts,
                                    std::set<_sEdgeConVer*, CompEdgeConVer>& cons,
                                    std::set<_sDenseTri*, CompDenseTri>& dense) {
        return CRkMeshBoolean::IntersectTriAndTri3D(tA, tB, verts, cons, dense, 1e-6, 0.01);
    }
    static void ForEachCandidatePair(CRkMeshData& A, CRkMeshData& B,
                                     std::function<bool(_sTri*, _sTri*, bool)> const& visit) {
        CRkMeshBoolean::ForEachCandidatePair(A, B, visit);
    }
};

}  // namespace WqdTriMesh

using namespace WqdTriMesh;
using BooleanPeer = WqdTriMesh::CRkMeshBooleanTestPeer;
using RkWqdGeo::CGeoVector;

namespace {

CRkPoint3d Pt(double x, double y, double z) {
    return CRkPoint3d(x, y, z);
}

void LoadTriangles(CRkMeshData& mesh, std::vector<CRkTri3d> const& tris) {
    mesh.InputData(tris, true);
}

_sTri* OnlyTri(CRkMeshData const& mesh) {
    return *mesh.setTri.begin();
}

// The records one pass of the record form leaves, freed on destruction (vertices through the list).
struct Records {
    std::vector<_sVertex*> verts;
    std::set<_sEdgeConVer*, CompEdgeConVer> cons;
    std::set<_sDenseTri*, CompDenseTri> dense;
    ~Records() {
        for (_sEdgeConVer* r : cons)
            delete r;
        for (_sDenseTri* r : dense)
            delete r;
        for (_sVertex* v : verts)
            delete v;
    }
};

double TotalLength(std::vector<CRkSeg3d> const& segs) {
    double sum = 0.0;
    for (CRkSeg3d const& s : segs)
        sum += s.ptStart.Distance(s.ptEnd);
    return sum;
}

bool SameBits(CRkPoint3d const& a, CRkPoint3d const& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

}  // namespace

// --- segment form and the yes/no tests ---

TEST(MeshIntersect, ApartTouchingAndEmpty) {
    CRkMeshData boxA, boxB, empty;
    mesh_test::LoadBox(boxA, Pt(0, 0, 0), Pt(1, 1, 1));
    mesh_test::LoadBox(boxB, Pt(3, 0, 0), Pt(4, 1, 1));
    std::vector<CRkSeg3d> segs(2);
    CRkMeshBoolean::IntersectWith(boxA, boxB, segs);
    EXPECT_TRUE(segs.empty());
    EXPECT_FALSE(CRkMeshBoolean::IsIntersect(boxA, boxB));
    EXPECT_FALSE(CRkMeshBoolean::IsAThroughB(boxA, boxB));
    EXPECT_FALSE(CRkMeshBoolean::IsIntersect(boxA, empty));
    EXPECT_FALSE(CRkMeshBoolean::IsAThroughB(empty, boxA));

    // A triangle whose corner just touches another's face meets it in a point only.
    CRkMeshData flat, spike;
    LoadTriangles(flat, {{Pt(0, 0, 0), Pt(1, 0, 0), Pt(0, 1, 0)}});
    LoadTriangles(spike, {{Pt(0.2, 0.2, 0), Pt(0.2, 0.5, 1), Pt(0.5, 0.2, 1)}});
    CRkMeshBoolean::IntersectWith(flat, spike, segs);
    EXPECT_TRUE(segs.empty());
    EXPECT_FALSE(CRkMeshBoolean::IsIntersect(flat, spike));
    // Boxes meeting at one corner.
    CRkMeshData corner;
    mesh_test::LoadBox(corner, Pt(1, 1, 1), Pt(2, 2, 2));
    EXPECT_FALSE(CRkMeshBoolean::IsIntersect(boxA, corner));
    // The index of both meshes is whole afterwards.
    EXPECT_EQ(boxA.pOctTree != nullptr, true);
    EXPECT_TRUE(boxA.IsMeshOk());
}

TEST(MeshIntersect, HorizontalPlaneThroughClosedBox) {
    // The plane's grid lines run along the box's faces in the first case (pieces found from two
    // triangles of the plane), in general position in the second.
    struct Case {
        double x0, cell;
        int cells;
    } cases[] = {{-1.0, 1.0, 3}, {-0.83, 0.7, 4}};
    for (Case const& c : cases) {
        CRkMeshData box, plane;
        mesh_test::LoadBox(box, Pt(0, 0, 0), Pt(1, 1, 1));
        mesh_test::LoadGridTin(plane, c.cells, c.cells, c.cell, [](double, double) { return 0.5; }, c.x0, c.x0);
        for (bool boxFirst : {true, false}) {
            std::vector<CRkSeg3d> segs;
            if (boxFirst)
                CRkMeshBoolean::IntersectWith(box, plane, segs);
            else
                CRkMeshBoolean::IntersectWith(plane, box, segs);
            ASSERT_GE(segs.size(), 4u);
            for (size_t i = 0; i < segs.size(); ++i) {
                EXPECT_TRUE(segs[i].ptStart == segs[(i + segs.size() - 1) % segs.size()].ptEnd) << i;
                EXPECT_NEAR(segs[i].ptStart.z, 0.5, 1e-12);
            }
            EXPECT_NEAR(TotalLength(segs), 4.0, 1e-9);
        }
        EXPECT_TRUE(CRkMeshBoolean::IsIntersect(box, plane));
        EXPECT_TRUE(CRkMeshBoolean::IsAThroughB(box, plane));
        EXPECT_TRUE(box.IsMeshOk() && plane.IsMeshOk());
    }
}

TEST(MeshIntersect, CrossingOpenPlanesGiveOpenLine) {
    CRkMeshData ground, wall;
    mesh_test::LoadGridTin(ground, 4, 4, 0.5, [](double, double) { return 0.0; });
    LoadTriangles(wall, {{Pt(1.3, -1, -1), Pt(1.3, 3, -1), Pt(1.3, 3, 1)}, {Pt(1.3, -1, -1), Pt(1.3, 3, 1),
                                                                          Pt(1.3, -1, 1)}});
    std::vector<CRkSeg3d> segs;
    CRkMeshBoolean::IntersectWith(ground, wall, segs);
    EXPECT_NEAR(TotalLength(segs), 2.0, 1e-9);
    for (size_t i = 1; i < segs.size(); ++i)
        EXPECT_TRUE(segs[i].ptStart == segs[i - 1].ptEnd);
    EXPECT_FALSE(segs.front().ptStart == segs.back().ptEnd);
    EXPECT_TRUE(CRkMeshBoolean::IsIntersect(ground, wall));
    EXPECT_FALSE(CRkMeshBoolean::IsAThroughB(ground, wall));
}

TEST(MeshIntersect, PieceAlongSharedEdgeListedOnce) {
    // A vertical wall standing exactly on the grid line y = 1 of a flat TIN: every piece is an edge of two
    // TIN triangles.
    CRkMeshData ground, wall;
    mesh_test::LoadGridTin(ground, 3, 3, 1.0, [](double, double) { return 0.0; });
    LoadTriangles(wall, {{Pt(-1, 1, -1), Pt(5, 1, -1), Pt(2, 1, 3)}});
    std::vector<CRkSeg3d> segs;
    CRkMeshBoolean::IntersectWith(wall, ground, segs);
    EXPECT_EQ(segs.size(), 3u);
    EXPECT_NEAR(TotalLength(segs), 3.0, 1e-12);
}

// --- record form ---

TEST(MeshIntersect, RecordFormPairAnswers) {
    // tA is the triangle in the plane z = 0; what the pair answers, and the records it leaves, by where tB
    // lies. Only a pair of crossing triangles leaves a piece.
    const CRkTri3d tA(Pt(0, 0, 0), Pt(2, 0, 0), Pt(0, 2, 0));
    struct Case {
        char const* name;
        CRkTri3d tB;
        int expected;
        size_t verts;
        size_t dense;
    } cases[] = {
        {"crossing", CRkTri3d(Pt(0.5, -1, -1), Pt(0.5, 3, -1), Pt(0.5, 1, 1)), 2, 2, 1},
        {"tA wholly on one side of tB's plane", CRkTri3d(Pt(-0.5, -1, -1), Pt(-0.5, 3, -1), Pt(-0.5, 1, 1)), 0, 0, 0},
        {"tB wholly above tA's plane, which tA crosses", CRkTri3d(Pt(0.5, -1, 1), Pt(0.5, 3, 1), Pt(0.5, 1, 3)), 0, 0,
         0},
        {"tB wholly below tA's plane, which tA crosses", CRkTri3d(Pt(0.5, -1, -3), Pt(0.5, 3, -3), Pt(0.5, 1, -1)), 0,
         0, 0},
        {"tB touching tA's plane at a corner", CRkTri3d(Pt(0.5, -1, 1), Pt(0.5, 3, 1), Pt(0.5, 1, 0)), 3, 1, 0},
    };
    for (Case const& c : cases) {
        CRkMeshData A, B;
        LoadTriangles(A, {tA});
        LoadTriangles(B, {c.tB});
        Records r;
        EXPECT_EQ(BooleanPeer::IntersectTriAndTri3D(OnlyTri(A), OnlyTri(B), r.verts, r.cons, r.dense), c.expected)
            << c.name;
        EXPECT_EQ(r.verts.size(), c.verts) << c.name;
        EXPECT_EQ(r.dense.size(), c.dense) << c.name;
    }
}

TEST(MeshIntersect, RecordFormCrossingPiece) {
    CRkMeshData A, B;
    LoadTriangles(A, {{Pt(0, 0, 0), Pt(2, 0, 0), Pt(0, 2, 0)}});
    LoadTriangles(B, {{Pt(0.5, -1, -1), Pt(0.5, 3, -1), Pt(0.5, 1, 1)}});
    Records r;
    _sTri* tA = OnlyTri(A);
    ASSERT_EQ(BooleanPeer::IntersectTriAndTri3D(tA, OnlyTri(B), r.verts, r.cons, r.dense), 2);
    ASSERT_EQ(r.verts.size(), 2u);
    ASSERT_EQ(r.dense.size(), 1u);
    _sDenseTri const* d = *r.dense.begin();
    EXPECT_EQ(d->pTri, tA);
    ASSERT_EQ(d->vecConSeg.size(), 1u);
    std::set<CRkPoint3d const*> ends = {d->vecConSeg[0].pVer1, d->vecConSeg[0].pVer2};
    // The two ends split tA's edges 0 (y = 0) and 1 (x + y = 2).
    ASSERT_EQ(r.cons.size(), 2u);
    for (_sEdgeConVer const* e : r.cons) {
        ASSERT_EQ(e->vecConVer.size(), 1u);
        EXPECT_TRUE(ends.count(e->vecConVer[0]));
        EXPECT_TRUE(e->pConEdge == tA->pEdge[0] || e->pConEdge == tA->pEdge[1]);
    }
    std::vector<CRkPoint3d> positions = {*d->vecConSeg[0].pVer1, *d->vecConSeg[0].pVer2};
    std::sort(positions.begin(), positions.end(), [](auto const& a, auto const& b) { return a.y < b.y; });
    EXPECT_PT(positions[0], Pt(0.5, 0, 0), 1e-12);
    EXPECT_PT(positions[1], Pt(0.5, 1.5, 0), 1e-12);
}

TEST(MeshIntersect, RecordFormSnapsAndShares) {
    CRkMeshData A, B;
    LoadTriangles(A, {{Pt(0, 0, 0), Pt(2, 0, 0), Pt(0, 2, 0)}});
    // Upright walls in the planes x = const, reaching at z = 0 from y = -1 to y = yTop.
    auto wall = [](double x, double yTop) {
        return CRkTri3d(Pt(x, -1, -1), Pt(x, -1, 1), Pt(x, 2 * yTop + 1, -1));
    };
    LoadTriangles(B, {wall(0.005, 1.0), wall(0.5, 3.0), wall(0.505, 3.0), wall(0.6, 3.0)});
    std::vector<_sTri*> walls(B.setTri.begin(), B.setTri.end());
    std::sort(walls.begin(), walls.end(), [](_sTri* a, _sTri* b) { return a->pVer[0]->x < b->pVer[0]->x; });
    _sTri* tA = OnlyTri(A);
    Records r;

    // The end within 0.01 of corner (0, 0, 0) becomes that corner exactly; the crossings of tA's edges are
    // then no piece ends and leave no split record.
    ASSERT_EQ(BooleanPeer::IntersectTriAndTri3D(tA, walls[0], r.verts, r.cons, r.dense), 2);
    EXPECT_TRUE(std::any_of(r.verts.begin(), r.verts.end(), [](_sVertex* v) { return SameBits(*v, Pt(0, 0, 0)); }));
    EXPECT_TRUE(r.cons.empty());
    ASSERT_EQ(r.dense.size(), 1u);

    // Pieces ending on one edge closer than 0.01 end on the same vertices: the third piece is the second.
    ASSERT_EQ(BooleanPeer::IntersectTriAndTri3D(tA, walls[1], r.verts, r.cons, r.dense), 2);
    ASSERT_EQ(r.cons.size(), 2u);
    ASSERT_EQ(BooleanPeer::IntersectTriAndTri3D(tA, walls[2], r.verts, r.cons, r.dense), 2);
    EXPECT_EQ((*r.dense.begin())->vecConSeg.size(), 2u);
    for (_sEdgeConVer const* e : r.cons)
        EXPECT_EQ(e->vecConVer.size(), 1u);

    // A piece 0.1 further on joins each split record in order of distance from the edge's first end.
    ASSERT_EQ(BooleanPeer::IntersectTriAndTri3D(tA, walls[3], r.verts, r.cons, r.dense), 2);
    EXPECT_EQ((*r.dense.begin())->vecConSeg.size(), 3u);
    for (_sEdgeConVer const* e : r.cons) {
        ASSERT_EQ(e->vecConVer.size(), 2u);
        CRkPoint3d const& start = *e->pConEdge->pVer1;
        EXPECT_LT(start.Dist2(*e->vecConVer[0]), start.Dist2(*e->vecConVer[1]));
    }
}

TEST(MeshIntersect, RecordFormResults) {
    CRkMeshData A;
    LoadTriangles(A, {{Pt(0, 0, 0), Pt(2, 0, 0), Pt(0, 2, 0)}});
    _sTri* tA = OnlyTri(A);
    struct Case {
        char const* name;
        CRkTri3d b;
        int expected;
        size_t verts;
    } cases[] = {
        {"overlap of 5e-7", {Pt(0.5, 1.5 - 5e-7, -1), Pt(0.5, 1.5 - 5e-7, 1), Pt(0.5, 5, 0)}, 3, 1},
        {"coplanar", {Pt(0.2, 0.2, 0), Pt(3, 0.2, 0), Pt(0.2, 3, 0)}, 1, 0},
        {"parallel apart", {Pt(0, 0, 1), Pt(2, 0, 1), Pt(0, 2, 1)}, 0, 0},
        {"on one side", {Pt(0, 0, 1), Pt(2, 0, 3), Pt(0, 2, 1)}, 0, 0},
        {"tB degenerate", {Pt(0, 0, 1), Pt(1e-7, 0, 1), Pt(0, 2, -1)}, -2, 0},
        {"each plane crosses the other triangle, the pieces lie apart",
         {Pt(0.5, 5, -1), Pt(0.5, 9, -1), Pt(0.5, 7, 1)}, 0, 0},
    };
    for (Case const& c : cases) {
        CRkMeshData B(0.0);
        LoadTriangles(B, {c.b});
        ASSERT_EQ(B.TriNum(), 1) << c.name;
        Records r;
        EXPECT_EQ(BooleanPeer::IntersectTriAndTri3D(tA, OnlyTri(B), r.verts, r.cons, r.dense), c.expected) << c.name;
        EXPECT_EQ(r.verts.size(), c.verts) << c.name;
        EXPECT_TRUE(r.cons.empty() && r.dense.empty()) << c.name;
    }
    CRkMeshData sliver(0.0), B;
    LoadTriangles(sliver, {{Pt(0, 0, 0), Pt(1e-7, 0, 0), Pt(0, 1, 0)}});
    LoadTriangles(B, {{Pt(0.5, -1, -1), Pt(0.5, 3, -1), Pt(0.5, 1, 1)}});
    Records r;
    EXPECT_EQ(BooleanPeer::IntersectTriAndTri3D(OnlyTri(sliver), OnlyTri(B), r.verts, r.cons, r.dense), -1);
}

TEST(MeshIntersect, RecordFormSliverCrossedByAWall) {
    // A sliver (normal 1e-5 long) crossed by an upright wall whose crossed edge is short: the wall's piece
    // on the sliver's plane ends where that edge crosses it, so the recorded piece is the overlap of the
    // two pieces, across the sliver at x = 0.5.
    CRkMeshData A(0.0), B(0.0);
    LoadTriangles(A, {{Pt(0, 0, 0), Pt(1, 0, 0), Pt(0, 1e-5, 0)}});
    LoadTriangles(B, {{Pt(0.5, -1, -0.04), Pt(0.5, -1, 0.04), Pt(0.5, 10, 0)}});
    ASSERT_EQ(A.TriNum(), 1);
    ASSERT_EQ(B.TriNum(), 1);
    Records r;
    ASSERT_EQ(BooleanPeer::IntersectTriAndTri3D(OnlyTri(A), OnlyTri(B), r.verts, r.cons, r.dense), 2);
    ASSERT_EQ(r.dense.size(), 1u);
    _sDenseTri const* d = *r.dense.begin();
    ASSERT_EQ(d->vecConSeg.size(), 1u);
    std::vector<CRkPoint3d> ends = {*d->vecConSeg[0].pVer1, *d->vecConSeg[0].pVer2};
    std::sort(ends.begin(), ends.end(), [](auto const& a, auto const& b) { return a.y < b.y; });
    EXPECT_PT(ends[0], Pt(0.5, 0, 0), 1e-12);
    EXPECT_PT(ends[1], Pt(0.5, 5e-6, 0), 1e-12);
}

TEST(MeshIntersect, RecordFormMarksCoplanarTriangles) {
    CRkMeshData A, B;
    LoadTriangles(A, {{Pt(0, 0, 0), Pt(2, 0, 0), Pt(0, 2, 0)}, {Pt(2, 0, 0), Pt(2, 2, 0), Pt(0, 2, 0)}});
    LoadTriangles(B, {{Pt(0.2, 0.2, 0), Pt(1, 0.2, 0), Pt(0.2, 1, 0)}});
    Records r;
    BooleanPeer::IntersectWith(A, B, r.verts, r.cons, r.dense);
    EXPECT_TRUE(r.dense.empty());
    int marked = 0;
    for (_sTri const* t : A.setTri)
        marked += t->bMark;
    EXPECT_EQ(marked, 2);  // both A triangles share B's plane (overlap is not tested)
}

TEST(MeshIntersect, RecordFormAcrossMeshSharesVertices) {
    // A flat grid cut by a tilted plane: neighbouring triangles of A record the same vertex on their
    // common edge, once, in one split record.
    CRkMeshData A, B;
    mesh_test::LoadGridTin(A, 4, 4, 1.0, [](double, double) { return 0.0; });
    LoadTriangles(B, {{Pt(-1, -1, -1.7), Pt(6, -1, 1.8), Pt(6, 6, 1.8)}, {Pt(-1, -1, -1.7), Pt(6, 6, 1.8),
                                                                         Pt(-1, 6, -1.7)}});
    Records r;
    BooleanPeer::IntersectWith(A, B, r.verts, r.cons, r.dense);
    // The line x = 2.4 on z = 0 crosses the 8 triangles of one grid column, each in one piece; B's own
    // diagonal meets it exactly on a diagonal of A.
    ASSERT_EQ(r.dense.size(), 8u);
    std::map<_sVertex const*, int> uses;
    for (_sDenseTri const* d : r.dense) {
        ASSERT_EQ(d->vecConSeg.size(), 1u);
        ++uses[d->vecConSeg[0].pVer1];
        ++uses[d->vecConSeg[0].pVer2];
    }
    // The chain's 9 joints lie on 9 edges of A, each vertex in one split record, inner ones shared by two pieces.
    EXPECT_EQ(uses.size(), 9u);
    ASSERT_EQ(r.cons.size(), 9u);
    for (_sEdgeConVer const* e : r.cons) {
        ASSERT_EQ(e->vecConVer.size(), 1u);
        _sVertex const* v = e->vecConVer[0];
        EXPECT_NEAR(v->x, 2.4, 1e-9);
        EXPECT_EQ(uses[v], v->y > 1e-9 && v->y < 4.0 - 1e-9 ? 2 : 1);
        EXPECT_TRUE(std::find(r.verts.begin(), r.verts.end(), v) != r.verts.end());
    }
}

TEST(MeshIntersect, RecordPassAsThePairsOneByOne) {
    // The pass over all candidate pairs gives the records, vertices and marks that the pair test gives for
    // the same pairs in the same order, whichever mesh is the smaller.
    struct Case {
        char const* name;
        int levelsA, levelsB;
        CRkPoint3d offset;
    } cases[] = {
        {"equal spheres, general position", 2, 2, Pt(43.1, 21.7, -12.9)},
        {"equal spheres along an axis", 2, 2, Pt(50.0, 0.0, 0.0)},
        {"A finer than B", 3, 1, Pt(30.0, -20.0, 10.0)},
        {"B finer than A", 1, 3, Pt(30.0, -20.0, 10.0)},
    };
    // Everything a pass leaves, by position: vertices in order, split records by edge ends (their vertices
    // in order), pieces by triangle corners, and the marked triangles of A.
    auto summary = [](CRkMeshData const& A, Records const& r) {
        std::vector<std::vector<double>> out;
        auto put = [&](std::vector<CRkPoint3d const*> const& pts, double tag) {
            std::vector<double> row{tag};
            for (CRkPoint3d const* p : pts)
                row.insert(row.end(), {p->x, p->y, p->z});
            out.push_back(row);
        };
        for (_sVertex const* v : r.verts)
            put({v}, 0.0);
        for (_sEdgeConVer const* e : r.cons) {
            std::vector<CRkPoint3d const*> pts{e->pConEdge->pVer1, e->pConEdge->pVer2};
            pts.insert(pts.end(), e->vecConVer.begin(), e->vecConVer.end());
            put(pts, 1.0);
        }
        for (_sDenseTri const* d : r.dense) {
            std::vector<CRkPoint3d const*> pts(std::begin(d->pTri->pVer), std::end(d->pTri->pVer));
            for (_sSeg const& s : d->vecConSeg)
                pts.insert(pts.end(), {s.pVer1, s.pVer2});
            put(pts, 2.0);
        }
        for (_sTri const* t : A.setTri) {
            if (t->bMark)
                put(std::vector<CRkPoint3d const*>(std::begin(t->pVer), std::end(t->pVer)), 3.0);
        }
        // Records and triangles are kept in the stores' order: only the vertices' order is the pass's own.
        std::sort(out.begin() + static_cast<std::ptrdiff_t>(r.verts.size()), out.end());
        return out;
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Both on the same meshes: the order of the candidate pairs follows the triangles' creation.
        CRkMeshData A, B;
        mesh_test::LoadIcosphere(A, Pt(0, 0, 0), 100.0, c.levelsA);
        mesh_test::LoadIcosphere(B, c.offset, 100.0, c.levelsB);
        Records pass, pairs;
        BooleanPeer::IntersectWith(A, B, pass.verts, pass.cons, pass.dense);
        const auto expected = summary(A, pass);
        for (_sTri* t : A.setTri)
            t->bMark = false;
        BooleanPeer::ForEachCandidatePair(A, B, [&](_sTri* t, _sTri* u, bool bAIsS) {
            _sTri* tA = bAIsS ? t : u;
            if (BooleanPeer::IntersectTriAndTri3D(tA, bAIsS ? u : t, pairs.verts, pairs.cons, pairs.dense) == 1)
                tA->bMark = true;
            return true;
        });
        EXPECT_FALSE(pass.dense.empty());
        EXPECT_EQ(summary(A, pairs), expected);
    }
}

TEST(MeshIntersect, PlaneCutRecordsOnEdges) {
    CRkMeshData A;
    LoadTriangles(A, {{Pt(0, 0, 0), Pt(2, 0, 0), Pt(0, 2, 1)}});
    _sTri* t = OnlyTri(A);
    struct Case {
        double planeZ;
        int expected;
        size_t records;
    } cases[] = {
        {0.0, 2, 0},   // edge 0 in the plane
        {1.0, 2, 0},   // corner 2 alone on the plane, the rest below
        {0.5, 2, 2},   // crossing edges 1 and 2
        {-1.0, 0, 0},  // all above
    };
    for (Case const& c : cases) {
        std::set<_sEdgeConVer*, CompEdgeConVer> cons;
        CRkPoint3d a(9.0, 9.0, 9.0), b(9.0, 9.0, 9.0);
        EXPECT_EQ(CRkMeshTrans::Test_Intersect_Tri_And_Plane_3D(t, Pt(0, 0, c.planeZ), CGeoVector(0.0, 0.0, 1.0), a, b,
                                                                cons, 1e-6),
                  c.expected)
            << c.planeZ;
        EXPECT_EQ(cons.size(), c.records) << c.planeZ;
        if (c.expected == 2) {
            EXPECT_NEAR(a.z, c.planeZ, 1e-12);
            EXPECT_NEAR(b.z, c.planeZ, 1e-12);
        }
        for (_sEdgeConVer* r : cons) {
            EXPECT_TRUE(r->pConEdge == t->pEdge[1] || r->pConEdge == t->pEdge[2]);
            delete r->vecConVer.front();
            delete r;
        }
    }
    // The same plane as a triangle: 1, nothing written.
    std::set<_sEdgeConVer*, CompEdgeConVer> cons;
    CRkMeshData flat;
    LoadTriangles(flat, {{Pt(0, 0, 0), Pt(2, 0, 0), Pt(0, 2, 0)}});
    CRkPoint3d a(9.0, 9.0, 9.0), b(9.0, 9.0, 9.0);
    EXPECT_EQ(CRkMeshTrans::Test_Intersect_Tri_And_Plane_3D(OnlyTri(flat), Pt(0, 0, 5e-7), CGeoVector(0.0, 0.0, 2.0), a,
                                                            b, cons, 1e-6),
              1);
    EXPECT_PT(a, Pt(9, 9, 9));
}

// --- triangle-list form ---

TEST(MeshIntersect, ListFormNeighboursShareCoordinates) {
    CRkMeshData A, B;
    mesh_test::LoadGridTin(A, 3, 3, 1.0, [](double, double) { return 0.0; });
    // A slanted wall crossing the grid obliquely.
    LoadTriangles(B, {{Pt(-1, 0.3, -1), Pt(4, 2.9, -1), Pt(4, 2.9, 1)}, {Pt(-1, 0.3, -1), Pt(4, 2.9, 1),
                                                                       Pt(-1, 0.3, 1)}});
    std::vector<_sTri*> tris;
    BooleanPeer::IntersectWith(A, B, tris);
    ASSERT_FALSE(tris.empty());
    std::set<_sTri*> unique(tris.begin(), tris.end());
    EXPECT_EQ(unique.size(), tris.size());
    double length = 0.0;
    for (_sTri* t : tris) {
        EXPECT_TRUE(t->vecSeg.empty());
        ASSERT_EQ(t->vecPl.size(), 1u);
        length += t->vecPl[0].GetLength();
        // Each end on a side of t is the very same point as an end of a neighbour's line.
        for (CRkPoint3d const& p : {t->vecPl[0].vecVertex.front(), t->vecPl[0].vecVertex.back()}) {
            if (p.x <= 1e-9 || p.x >= 3.0 - 1e-9 || p.y <= 1e-9 || p.y >= 3.0 - 1e-9)
                continue;  // on the grid's border
            int shared = 0;
            for (_sTri* n : tris) {
                if (n == t)
                    continue;
                for (CRkPoint3d const& q : n->vecPl[0].vecVertex)
                    shared += SameBits(p, q);
            }
            EXPECT_GE(shared, 1) << p;
        }
    }
    EXPECT_NEAR(length, std::sqrt(3.0 * 3.0 + (2.6 * 3.0 / 5.0) * (2.6 * 3.0 / 5.0)), 1e-9);
}

TEST(MeshIntersect, ListFormShortPieceIsAPoint) {
    CRkMeshData A, B;
    LoadTriangles(A, {{Pt(0, 0, 0), Pt(2, 0, 0), Pt(0, 2, 0)}});
    LoadTriangles(B, {{Pt(0.5, 1.5 - 5e-5, -1), Pt(0.5, 1.5 - 5e-5, 1), Pt(0.5, 5, 0)}});
    std::vector<_sTri*> tris;
    BooleanPeer::IntersectWith(A, B, tris);
    ASSERT_EQ(tris.size(), 1u);
    EXPECT_TRUE(tris[0]->vecPl.empty());
    ASSERT_EQ(tris[0]->vecPt.size(), 1u);
    EXPECT_NEAR(tris[0]->vecPt[0].y, 1.5, 6e-5);

    // A single touching point stores nothing.
    CRkMeshData spike;
    LoadTriangles(spike, {{Pt(0.2, 0.2, 0), Pt(0.2, 0.5, 1), Pt(0.5, 0.2, 1)}});
    std::vector<_sTri*> none;
    BooleanPeer::IntersectWith(A, spike, none);
    EXPECT_TRUE(none.empty());
}

// --- contours ---

TEST(MeshContour, AboveBelowAndEmpty) {
    CRkMeshData tin, empty;
    mesh_test::LoadGridTin(tin, 3, 3, 1.0, [](double x, double y) { return x + y; });
    std::vector<CRkPolyLine> lines(3);
    for (double h : {-0.5, 6.5, std::nan("")}) {
        lines.resize(2);
        CRkMeshBoolean::IntersectWith_Mesh_And_HorPlane(tin, h, lines);
        EXPECT_TRUE(lines.empty()) << h;
    }
    lines.resize(2);
    CRkMeshBoolean::IntersectWith_Mesh_And_HorPlane(empty, 0.0, lines);
    EXPECT_TRUE(lines.empty());
}

TEST(MeshContour, ClosedSurfaceAtMidHeight) {
    CRkMeshData sphere;
    mesh_test::LoadIcosphere(sphere, Pt(0, 0, 0), 1.0, 3);
    std::vector<CRkPolyLine> lines;
    CRkMeshBoolean::IntersectWith_Mesh_And_HorPlane(sphere, 0.1234, lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].IsClosed());
    const double r = std::sqrt(1.0 - 0.1234 * 0.1234);
    for (CRkPoint3d const& p : lines[0].vecVertex) {
        EXPECT_NEAR(p.z, 0.1234, 1e-12);
        EXPECT_NEAR(std::hypot(p.x, p.y), r, 0.02);
    }
    // The icosphere has a row of vertices on its equator.
    CRkMeshBoolean::IntersectWith_Mesh_And_HorPlane(sphere, 0.0, lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].IsClosed());
}

TEST(MeshContour, HeightThroughVertexRow) {
    CRkMeshData tin;
    mesh_test::LoadGridTin(tin, 3, 3, 1.0, [](double, double y) { return y; });
    std::vector<CRkPolyLine> lines;
    CRkMeshBoolean::IntersectWith_Mesh_And_HorPlane(tin, 1.0, lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FALSE(lines[0].IsClosed());
    ASSERT_EQ(lines[0].NumVerts(), 4u);
    std::vector<double> xs;
    for (CRkPoint3d const& p : lines[0].vecVertex) {
        EXPECT_PT(p, Pt(p.x, 1.0, 1.0), 0.0);
        xs.push_back(p.x);
    }
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<double>{0, 1, 2, 3}));
}

TEST(MeshContour, FlatTerraceGivesItsBoundary) {
    // Vertices with 1 <= i, j <= 3 stand at 5, the others at 0: the middle 2 x 2 cells are a terrace.
    CRkMeshData tin;
    mesh_test::LoadGridTin(tin, 4, 4, 1.0, [](double x, double y) {
        return x >= 1 && x <= 3 && y >= 1 && y <= 3 ? 5.0 : 0.0;
    });
    std::vector<CRkPolyLine> lines;
    CRkMeshBoolean::IntersectWith_Mesh_And_HorPlane(tin, 5.0, lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].IsClosed());
    EXPECT_EQ(lines[0].NumVerts(), 8u);
    EXPECT_NEAR(std::fabs(lines[0].GetArea()), 4.0, 1e-12);

    // A terrace on the mesh's border: only its own outline bounds it there.
    CRkMeshData shelf;
    mesh_test::LoadGridTin(shelf, 4, 4, 1.0, [](double x, double) { return x <= 2 ? 5.0 : 7.0 - x; });
    CRkMeshBoolean::IntersectWith_Mesh_And_HorPlane(shelf, 5.0, lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].IsClosed());
    EXPECT_NEAR(std::fabs(lines[0].GetArea()), 8.0, 1e-12);
}

TEST(MeshContour, CornerToleranceAtTheHeight) {
    struct Case {
        double above;
        bool cornerOnLine;
    } cases[] = {{5e-7, true}, {2e-6, false}};
    for (Case const& c : cases) {
        CRkMeshData tri(0.0);
        const CRkPoint3d corner(0, 0, 2.0 + c.above);
        LoadTriangles(tri, {{corner, Pt(1, 0, 1), Pt(0, 1, 3)}});
        std::vector<CRkPolyLine> lines;
        CRkMeshBoolean::IntersectWith_Mesh_And_HorPlane(tri, 2.0, lines);
        ASSERT_EQ(lines.size(), 1u) << c.above;
        bool hasCorner = false;
        for (CRkPoint3d const& p : lines[0].vecVertex)
            hasCorner = hasCorner || SameBits(p, corner);
        EXPECT_EQ(hasCorner, c.cornerOnLine) << c.above;
    }
}
