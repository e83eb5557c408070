// The mesh topology store: loading and merging, writing out, editing, border
// lines and the consistency checks.

#include "math/mesh/RkMeshData.h"

#include "PointExpect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <random>
#include <string>
#include <vector>

namespace WqdTriMesh {

// Reaches the store's private operations, as the mesh routines do.
struct CRkMeshDataTestPeer {
    static _sTri* AddTri(CRkMeshData& m, _sVertex* a, _sVertex* b, _sVertex* c) { return m.AddTri(a, b, c); }
    static void DelTri(CRkMeshData& m, _sTri* t) { m.DelTri(t); }
    static void DelTris(CRkMeshData& m, std::vector<_sTri*> const& tris) { m.DelTris(tris); }
    static void ResetOctTree(CRkMeshData& m) { m.ResetOctTree(); }
    static std::vector<_sTri*> SampleTris(CRkMeshData const& m, size_t step) { return m.SampleTris(step); }
    static void DelVoidVet(CRkMeshData& m) { m.DelVoidVet(); }
    static _sVertex* MakeVertex(CRkMeshData& m, CRkPoint3d const& p) { return m.MakeVertex(p); }
    static int Null(CRkMeshData& m) { return m.CheckMeshDataNull(); }
    static int Same(CRkMeshData& m) { return m.CheckMeshDataSame(); }
    static int Unite(CRkMeshData& m) { return m.CheckMeshDataUnite(); }
    static bool EdgeOk(CRkMeshData& m) { return m.CheckEdgeOk(); }
    static _sVertex* NewVertex(CRkMeshData& m, CRkPoint3d const& p) {
        _sVertex* v = m.NewVertexRecord(p);
        m.setVertex.insert(v);
        return v;
    }
    // The triangulator's bulk link, the sets filled at once unless bDeferSets.
    static void LinkTrisBulk(CRkMeshData& m, std::vector<_sVertex*> const& verts, std::vector<int32_t> const& corners,
                             std::vector<int32_t> const& across, bool bDeferSets = false) {
        m.LinkTrisBulk(verts, corners, across);
        if (!bDeferSets)
            m.SettleSets();
    }
    static bool SetsDeferred(CRkMeshData const& m) { return m.SetsDeferred(); }
    static size_t TriCount(CRkMeshData const& m) { return m.TriCount(); }
    static _sEdge* EdgeOn(CRkMeshData const& m, _sVertex* a, _sVertex* b) { return m.EdgeOn(a, b); }
    static std::vector<_sTri*> TrisInOrder(CRkMeshData const& m) { return m.TrisInOrder(); }
    static void SettleSets(CRkMeshData& m) { m.SettleSets(); }
    static _sTri* FindTriCoEdge(CRkMeshData& m, _sVertex* a, _sVertex* b, _sTri* t) {
        return m.FindTriCoEdge(a, b, t);
    }
};

}  // namespace WqdTriMesh

using namespace WqdTriMesh;
using Peer = WqdTriMesh::CRkMeshDataTestPeer;
using RkWqdGeo::_sTri_ID;

namespace {

// How many items the mesh's index files in the nodes that meet the box.
size_t IndexedIn(CRkMeshData const& mesh, double minx, double miny, double minz, double maxx, double maxy,
                 double maxz) {
    std::vector<GeoTreeEx::_sOctaNode*> nodes;
    mesh.pOctTree->GetNodesInBox(minx, miny, minz, maxx, maxy, maxz, nodes);
    size_t indexed = 0;
    for (auto* node : nodes)
        indexed += node->vecItem.size();
    return indexed;
}

_sTri_ID Ids(int a, int b, int c) {
    _sTri_ID id;
    id.nV1 = a;
    id.nV2 = b;
    id.nV3 = c;
    return id;
}

// A 3 x 3 grid of unit squares split into 18 counter-clockwise triangles.
void LoadGrid(CRkMeshData& mesh) {
    std::vector<CRkPoint3d> pts;
    for (int j = 0; j <= 3; ++j)
        for (int i = 0; i <= 3; ++i)
            pts.emplace_back(double(i), double(j), 0.0);
    std::vector<_sTri_ID> ids;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const int a = j * 4 + i, b = a + 1, c = a + 5, d = a + 4;
            ids.push_back(Ids(a, b, c));
            ids.push_back(Ids(a, c, d));
        }
    }
    mesh.InputData(pts, ids, true);
}

}  // namespace

TEST(MeshData, MergingLoadSharesEdges) {
    CRkMeshData mesh(0.01);
    mesh.InputData({{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.004, 0.0, 0.0}, {0.0, 1.0, 0.0}},
                   {Ids(0, 1, 3), Ids(2, 1, 3)}, true);
    EXPECT_EQ(mesh.setVertex.size(), 3u);
    EXPECT_EQ(mesh.setEdge.size(), 3u);
    EXPECT_EQ(mesh.TriNum(), 2);
    for (_sEdge* e : mesh.setEdge) {
        EXPECT_NE(e->pTri1, nullptr);
        EXPECT_NE(e->pTri2, nullptr);
    }
    EXPECT_NE(mesh.pOctTree, nullptr);
}

TEST(MeshData, CollapsedAndBadTriplesAreDropped) {
    CRkMeshData mesh;
    mesh.InputData({{0.0, 0.0, 0.0}, {0.004, 0.0, 0.0}, {1.0, 0.0, 0.0}}, {Ids(0, 1, 2)}, true);
    EXPECT_EQ(mesh.setVertex.size(), 2u);
    EXPECT_TRUE(mesh.setEdge.empty());
    EXPECT_EQ(mesh.TriNum(), 0);
    EXPECT_EQ(mesh.pOctTree, nullptr);

    // Indices outside the point list are dropped like a degenerate triangle.
    CGeDataTriMesh record;
    for (double x : {0.0, 1.0, 0.0})
        record.aPoints.append(new CGeDataPoint3D{x, x == 0.0 && record.aPoints.length() == 2 ? 1.0 : 0.0, 0.0});
    record.aFaces.append(new CGeDataIndex3{0, 1, 2});
    record.aFaces.append(new CGeDataIndex3{0, 1, 3});
    record.aFaces.append(new CGeDataIndex3{-1, 1, 2});
    mesh.InputData(record, true);
    EXPECT_EQ(mesh.TriNum(), 1);
    EXPECT_TRUE(mesh.IsMeshOk());
}

TEST(MeshData, LoadingMergesIntoAVertexWhateverItsNeighbours) {
    // Vertices less than the tolerance apart on one axis but farther apart in space must not hide a
    // vertex from a point at its position or within the tolerance of it.
    struct Case {
        char const* name;
        std::vector<CRkPoint3d> pts;
        size_t vertices;
    } cases[] = {
        {"third merges into first", {{0.006, 0.018, 0.0}, {0.012, 0.006, 0.0}, {0.0, 0.018, 0.0}}, 2},
        {"at a vertex after neighbours",
         {{0.006, 0.018, 0.0}, {0.012, 0.006, 0.0}, {0.0, 0.0, 0.0}, {0.006, 0.018, 0.0}},
         3},
        {"exactly the tolerance apart stays apart", {{0.0, 0.0, 0.0}, {0.01, 0.0, 0.0}}, 2},
        {"across a cell border", {{0.0049, 0.0, 0.0}, {0.0051, 0.0, 0.0}, {0.0151, 0.0, 0.0}}, 2},
        {"in z only", {{0.0, 0.0, 1.0}, {0.0, 0.0, 1.009}, {0.0, 0.0, 1.011}}, 2},
    };
    for (Case const& c : cases) {
        CRkMeshData mesh(0.01);
        mesh.InputData(c.pts, {}, true);
        EXPECT_EQ(mesh.setVertex.size(), c.vertices) << c.name;
        for (CRkPoint3d const& p : c.pts) {
            _sVertex const* v = mesh.FindVertex(p);
            ASSERT_NE(v, nullptr) << c.name;
            EXPECT_LT(v->Dist2(p), 1e-4) << c.name;
        }
    }
}

TEST(MeshData, LookupAgreesWithAFullSearchOnCrowdedClouds) {
    // Points on a lattice of 0.006 with jitter: many vertices have others within the tolerance on every
    // axis. After loading, no two vertices are closer than the tolerance, and each point's vertex is the
    // nearest one closer than the tolerance (the first in vertex order on a tie).
    struct Case {
        char const* name;
        CRkPoint3d origin;
        int nx, ny, nz;  // lattice steps per axis
    } cases[] = {
        {"sheet at the origin", {0.0, 0.0, 0.0}, 12, 12, 2},
        {"sheet at millimetre detail far out", {1.0e6, -1.0e6, 500.0}, 12, 12, 2},
        {"vertical column", {3.0, 4.0, -10.0}, 1, 1, 300},
    };
    for (Case const& c : cases) {
        std::mt19937 random(87);
        std::uniform_real_distribution<double> jitter(-0.002, 0.002);
        auto step = [&random](int n) { return std::uniform_int_distribution<int>(0, n)(random) * 0.006; };
        std::vector<CRkPoint3d> pts;
        for (int i = 0; i < 1500; ++i)
            pts.emplace_back(c.origin.x + step(c.nx) + jitter(random), c.origin.y + step(c.ny) + jitter(random),
                             c.origin.z + step(c.nz) + jitter(random));
        pts.push_back(pts[17]);  // a point at exactly a loaded one's position
        CRkMeshData mesh(0.01);
        mesh.InputData(pts, {}, true);

        std::vector<_sVertex*> all(mesh.setVertex.begin(), mesh.setVertex.end());
        for (size_t i = 0; i < all.size(); ++i)
            for (size_t j = i + 1; j < all.size(); ++j)
                ASSERT_GE(all[i]->Dist2(*all[j]), 1e-4) << c.name << " " << i << " " << j;
        for (CRkPoint3d const& p : pts) {
            _sVertex* expected = nullptr;
            for (_sVertex* v : all) {
                if (v->Dist2(p) < 1e-4 && (!expected || v->Dist2(p) < expected->Dist2(p)))
                    expected = v;
            }
            ASSERT_NE(expected, nullptr) << c.name;
            EXPECT_EQ(mesh.FindVertex(p), expected) << c.name << " " << p.x << "," << p.y << "," << p.z;
        }
    }
}

// A load of many points into an empty store merges as the store merges one point after the other: the
// same vertices in the same order, and each point given to the same vertex (each point is a corner of
// its own triangle with two anchors, so each vertex has one triangle per point given to it). Points on
// a lattice of half the tolerance make many ties in distance; points that are not finite, huge
// coordinates and very fine or coarse tolerances are among the cases.
TEST(MeshData, LoadMergesAsOnePointAfterTheOther) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        char const* name;
        double tol;
        double step;       // lattice spacing
        CRkPoint3d origin;
        double jitter;     // as a share of the spacing
        std::vector<CRkPoint3d> extra;  // mixed in at every 50th point
        CRkPoint3d anchors[2];
    } cases[] = {
        {"lattice of half the tolerance", 0.01, 0.005, {0.0, 0.0, 0.0}, 0.0, {}, {{5.0, 0.0, 0.0}, {0.0, 5.0, 0.0}}},
        {"jittered far out", 0.01, 0.006, {1.0e6, -1.0e6, 300.0}, 0.4, {}, {{1.0e6 + 5, -1.0e6, 0}, {1.0e6, 5 - 1.0e6, 0}}},
        {"with points not finite", 0.01, 0.005, {-1.0, 2.0, 0.0}, 0.1,
         {{nan, 0.0, 0.0}, {0.0, inf, 0.0}, {-inf, -inf, 1.0}, {0.0, 0.0, nan}}, {{5.0, 0.0, 0.0}, {0.0, 5.0, 0.0}}},
        {"huge coordinates among them", 0.01, 0.005, {0.0, 0.0, 0.0}, 0.0,
         {{1.0e300, 0.0, 0.0}, {1.0e17, 1.0e17, 0.0}, {-1.0e300, 1.0, 2.0}}, {{5.0, 0.0, 0.0}, {0.0, 5.0, 0.0}}},
        {"coarse tolerance", 0.5, 0.25, {10.0, 10.0, 10.0}, 0.3, {}, {{100.0, 0.0, 0.0}, {0.0, 100.0, 0.0}}},
        {"fine tolerance", 1.0e-9, 0.5e-9, {0.001, 0.0, 0.0}, 0.2, {}, {{0.01, 0.0, 0.0}, {0.0, 0.01, 0.0}}},
    };
    for (Case const& c : cases) {
        std::mt19937 random(41);
        auto step = [&random](int n) { return std::uniform_int_distribution<int>(0, n)(random); };
        std::uniform_real_distribution<double> jitter(-c.jitter * c.step, c.jitter * c.step);
        std::vector<CRkPoint3d> pts;
        for (int i = 0; i < 600; ++i) {
            if (!c.extra.empty() && i % 50 == 7)
                pts.push_back(c.extra[static_cast<size_t>(i / 50) % c.extra.size()]);
            else
                pts.emplace_back(c.origin.x + step(8) * c.step + jitter(random),
                                 c.origin.y + step(8) * c.step + jitter(random),
                                 c.origin.z + step(2) * c.step + jitter(random));
        }
        const int32_t n = static_cast<int32_t>(pts.size());
        pts.push_back(c.anchors[0]);
        pts.push_back(c.anchors[1]);
        std::vector<_sTri_ID> ids(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            ids[static_cast<size_t>(i)].nV1 = i;
            ids[static_cast<size_t>(i)].nV2 = n;
            ids[static_cast<size_t>(i)].nV3 = n + 1;
        }
        CRkMeshData atOnce(c.tol);
        atOnce.InputData(pts, ids, true);

        CRkMeshData oneByOne(c.tol);
        std::vector<_sVertex*> map;
        for (CRkPoint3d const& p : pts)
            map.push_back(Peer::MakeVertex(oneByOne, p));
        for (int32_t i = 0; i < n; ++i)
            Peer::AddTri(oneByOne, map[static_cast<size_t>(i)], map[static_cast<size_t>(n)],
                         map[static_cast<size_t>(n) + 1]);

        ASSERT_EQ(atOnce.setVertex.size(), oneByOne.setVertex.size()) << c.name;
        EXPECT_EQ(atOnce.TriNum(), oneByOne.TriNum()) << c.name;
        auto sameBits = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
        auto it = oneByOne.setVertex.begin();
        size_t at = 0;
        for (_sVertex const* v : atOnce.setVertex) {
            _sVertex const* w = *it++;
            ASSERT_TRUE(sameBits(v->x, w->x) && sameBits(v->y, w->y) && sameBits(v->z, w->z)) << c.name << " " << at;
            ASSERT_EQ(v->setTri.size(), w->setTri.size()) << c.name << " " << at;
            ++at;
        }
        for (auto limit : {&CRkMeshData::GetMinLimit, &CRkMeshData::GetMaxLimit}) {
            const CRkPoint3d a = (atOnce.*limit)(), b = (oneByOne.*limit)();
            EXPECT_TRUE(sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z)) << c.name;
        }
    }
}

TEST(MeshData, WhichVertexAPointMergesInto) {
    CRkMeshData mesh(0.01);
    mesh.InputData({{0.0, 0.0, 0.0}, {0.012, 0.0, 0.0}, {0.0, 1.0, 0.0}}, {Ids(0, 1, 2)}, true);
    ASSERT_EQ(mesh.setVertex.size(), 3u);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        CRkPoint3d probe;
        double foundX;  // x of the vertex found; NaN: none
    } cases[] = {
        {{0.0, 0.0, 0.0}, 0.0},           // at a vertex
        {{0.007, 0.0, 0.0}, 0.012},       // the nearer of two within the tolerance
        {{0.006, 0.0, 0.0}, 0.0},         // equally near: the first in vertex order
        {{0.006, 0.0, 0.0099}, nan},      // outside both
        {{-0.0099, 0.0, 0.0}, 0.0},       // just inside
        {{-0.01, 0.0, 0.0}, nan},         // exactly the tolerance away
        {{0.0, 0.995, 0.005}, 0.0},       // the third corner
        {{nan, 0.0, 0.0}, nan},           // not a position
        {{0.0, 0.0, std::numeric_limits<double>::infinity()}, nan},
    };
    for (Case const& c : cases) {
        _sVertex const* v = mesh.FindVertex(c.probe);
        if (std::isnan(c.foundX)) {
            EXPECT_EQ(v, nullptr) << c.probe.x << "," << c.probe.y << "," << c.probe.z;
        } else {
            ASSERT_NE(v, nullptr) << c.probe.x << "," << c.probe.y << "," << c.probe.z;
            EXPECT_EQ(v->x, c.foundX) << c.probe.x << "," << c.probe.y << "," << c.probe.z;
        }
    }

    // A store without tolerance merges only points at one position.
    CRkMeshData exact(0.0);
    exact.InputData({{1.0, 2.0, 3.0}, {1.0, 2.0, 3.0}, {1.0 + 1e-12, 2.0, 3.0}}, {}, true);
    EXPECT_EQ(exact.setVertex.size(), 2u);
}

TEST(MeshData, TolerancesBelongToEachStore) {
    CRkMeshData fine(0.01);
    CRkMeshData coarse(0.5);
    fine.InputData({{0.0, 0.0, 0.0}, {0.1, 0.0, 0.0}, {0.0, 0.1, 0.0}}, {Ids(0, 1, 2)}, true);
    EXPECT_EQ(fine.setVertex.size(), 3u);
    EXPECT_EQ(fine.TriNum(), 1);
    coarse.InputData({{0.0, 0.0, 0.0}, {0.1, 0.0, 0.0}, {0.0, 0.1, 0.0}}, {Ids(0, 1, 2)}, true);
    EXPECT_EQ(coarse.setVertex.size(), 1u);
    EXPECT_DOUBLE_EQ(fine.GetTolerance(), 0.01);
}

TEST(MeshData, WritingOutNumbersByVertexOrder) {
    CRkMeshData mesh;
    mesh.InputData({{5.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 5.0, 0.0}}, {Ids(0, 1, 2)}, true);
    std::vector<CRkPoint3d> pts;
    std::vector<_sTri_ID> ids;
    mesh.OutputData(pts, ids);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_PT(pts[0], CRkPoint3d(0.0, 0.0, 0.0));
    EXPECT_PT(pts[1], CRkPoint3d(0.0, 5.0, 0.0));
    EXPECT_PT(pts[2], CRkPoint3d(5.0, 0.0, 0.0));
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0].nV1, 2);
    EXPECT_EQ(ids[0].nV2, 0);
    EXPECT_EQ(ids[0].nV3, 1);

    CGeDataTriMesh record;
    record.aPoints.append(new CGeDataPoint3D{9, 9, 9});  // replaced
    mesh.OutputData(record);
    ASSERT_EQ(record.aPoints.length(), 3);
    ASSERT_EQ(record.aFaces.length(), 1);
    EXPECT_EQ(record.aPoints.at(2)->x, 5.0);
    EXPECT_EQ(record.aFaces.at(0)->nV1, 2);

    std::vector<CRkTri3d> tris;
    mesh.OutputData(tris);
    ASSERT_EQ(tris.size(), 1u);
    EXPECT_PT(tris[0].pt[0], CRkPoint3d(5.0, 0.0, 0.0));

    CRkMeshData copy, empty;
    EXPECT_TRUE(mesh.OutputData(copy));
    EXPECT_EQ(copy.TriNum(), 1);
    EXPECT_TRUE(copy.IsMeshOk());
    EXPECT_FALSE(empty.OutputData(copy));
    EXPECT_EQ(copy.TriNum(), 1);
}

TEST(MeshData, TriangleListLoadMergesCorners) {
    CRkMeshData mesh;
    std::vector<CRkTri3d> tris{CRkTri3d({0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}),
                               CRkTri3d({1.0, 0.0, 0.0}, {1.0, 1.0, 0.0}, {0.0, 1.0, 0.0}),
                               CRkTri3d({0.0, 0.0, 0.0}, {0.001, 0.0, 0.0}, {5.0, 5.0, 0.0})};
    mesh.InputData(tris, true);
    EXPECT_EQ(mesh.TriNum(), 2);
    EXPECT_EQ(mesh.setVertex.size(), 5u);
    EXPECT_EQ(mesh.setEdge.size(), 5u);
    EXPECT_TRUE(mesh.IsMeshOk());
    mesh.InputData(std::vector<CRkTri3d>{}, false);
    EXPECT_EQ(mesh.TriNum(), 2);
    CRkMeshData copy;
    ASSERT_TRUE(mesh.OutputData(copy));
    int expected = 0;
    for (_sVertex const* v : mesh.setVertex)
        EXPECT_EQ(v->nID, expected++);
    EXPECT_EQ(copy.setVertex.size(), 5u);
    EXPECT_PT(copy.GetMaxLimit(), mesh.GetMaxLimit());
}

TEST(MeshData, DeleteAndVoidVertices) {
    CRkMeshData mesh;
    mesh.InputData({{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}}, {Ids(0, 1, 2)}, true);
    _sTri* t = *mesh.setTri.begin();
    Peer::DelTri(mesh, t);
    EXPECT_EQ(mesh.TriNum(), 0);
    EXPECT_TRUE(mesh.setEdge.empty());
    EXPECT_EQ(mesh.setVertex.size(), 3u);
    for (_sVertex* v : mesh.setVertex)
        EXPECT_TRUE(v->setTri.empty());
    Peer::DelVoidVet(mesh);
    EXPECT_TRUE(mesh.setVertex.empty());
}

// A store's records and set nodes go back together when it is cleared: a refilled store is whole, a
// store cleared twice or destroyed right after stays sound, and copies of its sets taken out of it do
// not depend on it.
TEST(MeshData, ClearedStoreRefillsAndCopiedSetsOutliveIt) {
    CRkMeshData::TriSet trisCopy;
    CRkMeshData::EdgeSet edgesCopy;
    std::vector<CRkPoint3d> pointsCopy;
    {
        CRkMeshData mesh;
        for (int round = 0; round < 3; ++round) {
            LoadGrid(mesh);
            EXPECT_EQ(mesh.TriNum(), 18);
            EXPECT_EQ(mesh.setVertex.size(), 16u);
            EXPECT_EQ(mesh.setEdge.size(), 33u);
            EXPECT_TRUE(mesh.IsMeshOk()) << "round " << round;
            // Half the triangles deleted one by one, then the store cleared: the next load starts afresh.
            std::vector<_sTri*> tris(mesh.setTri.begin(), mesh.setTri.end());
            for (size_t i = 0; i < tris.size(); i += 2)
                Peer::DelTri(mesh, tris[i]);
            EXPECT_EQ(mesh.TriNum(), 9);
            EXPECT_TRUE(mesh.IsMeshOk()) << "round " << round;
            mesh.ClearAllData();
            mesh.ClearAllData();
            EXPECT_EQ(mesh.TriNum(), 0);
            EXPECT_TRUE(mesh.setVertex.empty() && mesh.setEdge.empty());
        }
        LoadGrid(mesh);
        trisCopy = mesh.setTri;
        CRkMeshData::EdgeSet edges(mesh.setEdge);
        edgesCopy = std::move(edges);
        mesh.OutputPoints(pointsCopy);
    }
    // The store is gone: the copies are still whole sets (their entries are not followed).
    EXPECT_EQ(trisCopy.size(), 18u);
    EXPECT_EQ(edgesCopy.size(), 33u);
    EXPECT_EQ(std::distance(trisCopy.begin(), trisCopy.end()), 18);
    EXPECT_EQ(pointsCopy.size(), 16u);
    trisCopy.clear();
    edgesCopy.clear();
}

// The store's vertex set beside a std::multiset of the same order given the same insertions, on random
// operations over vertices crowded onto few keys (equal keys, neighbouring cells, -0 and +0, infinities
// and NaN): vertices noted late are seen by every read exactly where plain insertions put them, size
// counts them before they are sorted in, and iterators taken before stay valid.
TEST(MeshData, VertexSetTakingVerticesLateActsAsMultiset) {
    using Ref = std::multiset<_sVertex*, CompVertexCell>;
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const double coords[] = {0.0, -0.0, 0.004, 0.006, 0.01, -0.005, 1.0, 1.004, 2.5, -3.0, inf, -inf, nan};
    std::mt19937 rng(11);
    auto any = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    std::vector<std::unique_ptr<_sVertex>> made;
    auto fresh = [&] {
        const size_t n = std::size(coords);
        made.push_back(std::make_unique<_sVertex>(CRkPoint3d(coords[any(n)], coords[any(4)], coords[any(2) * 6])));
        return made.back().get();
    };
    auto key = [](CompVertexCell const& order, _sVertex const* v) {
        VertexCellKey k;
        const double c[3] = {v->x, v->y, v->z};
        for (int i = 0; i < 3; ++i) {
            k.cell[i] = order.Cell(c[i]);
            k.pos[i] = c[i];
        }
        return k;
    };
    for (int round = 0; round < 40; ++round) {
        MeshRecordPool pool;
        // Half the rounds take nodes from a pool, the others from the heap.
        VertexMultiset set(CompVertexCell(0.01),
                           MeshNodeAllocator<_sVertex*>(round % 2 == 0 ? &pool : nullptr));
        Ref ref(CompVertexCell(0.01));
        std::vector<_sVertex*> held;  // the vertices inserted, to pick from
        auto pickHeld = [&]() -> _sVertex* { return held.empty() ? fresh() : held[any(held.size())]; };
        // Rounds differ in how many vertices are noted between reads: from one to long runs into a big tree.
        const int lateRun = round % 4 == 0 ? 300 : 1 + round % 7;
        auto where = [](auto const& c, auto it) { return std::distance(c.begin(), it); };
        for (int step = 0; step < 400; ++step) {
            CompVertexCell const order = set.key_comp();
            switch (any(12)) {
                case 0:
                case 1:
                case 2: {
                    const int n = 1 + static_cast<int>(any(static_cast<size_t>(lateRun)));
                    for (int i = 0; i < n; ++i) {
                        _sVertex* v = fresh();
                        set.insert_deferred(v);
                        ref.insert(v);
                        held.push_back(v);
                    }
                    ASSERT_EQ(set.size(), ref.size());
                    ASSERT_FALSE(set.empty());
                    break;
                }
                case 3: {
                    _sVertex* v = fresh();
                    held.push_back(v);
                    ASSERT_EQ(where(set, set.insert(v)), where(ref, ref.insert(v)));
                    break;
                }
                case 4: {
                    // A hint at the place, or anywhere: the vertex goes where the reference puts it.
                    _sVertex* v = fresh();
                    held.push_back(v);
                    auto refAt = any(2) ? ref.upper_bound(v) : ref.begin();
                    auto at = set.begin();
                    std::advance(at, where(ref, refAt));
                    ASSERT_EQ(where(set, set.emplace_hint(at, v)), where(ref, ref.emplace_hint(refAt, v)));
                    break;
                }
                case 5: {
                    // Erasing one vertex found by identity among those at its key.
                    _sVertex* v = pickHeld();
                    auto range = set.equal_range(v);
                    auto refRange = ref.equal_range(v);
                    ASSERT_EQ(where(set, range.first), where(ref, refRange.first));
                    ASSERT_EQ(where(set, range.second), where(ref, refRange.second));
                    auto it = std::find(range.first, range.second, v);
                    auto refIt = std::find(refRange.first, refRange.second, v);
                    ASSERT_EQ(it == range.second, refIt == refRange.second);
                    if (it != range.second) {
                        ASSERT_EQ(where(set, set.erase(it)), where(ref, ref.erase(refIt)));
                    }
                    break;
                }
                case 6:
                    if (any(8) == 0) {
                        _sVertex* v = pickHeld();
                        ASSERT_EQ(set.erase(v), ref.erase(v));
                    }
                    break;
                case 7: {
                    // Searches by vertex and by key, and counts.
                    _sVertex* v = any(3) ? pickHeld() : fresh();
                    const VertexCellKey k = key(order, v);
                    ASSERT_EQ(where(set, set.lower_bound(v)), where(ref, ref.lower_bound(v)));
                    ASSERT_EQ(where(set, set.upper_bound(v)), where(ref, ref.upper_bound(v)));
                    ASSERT_EQ(where(set, set.lower_bound(k)), where(ref, ref.lower_bound(k)));
                    ASSERT_EQ(where(set, set.upper_bound(k)), where(ref, ref.upper_bound(k)));
                    ASSERT_EQ(set.count(v), ref.count(v));
                    auto found = set.find(v);
                    auto refFound = ref.find(v);
                    ASSERT_EQ(found == set.end(), refFound == ref.end());
                    if (found != set.end()) {
                        ASSERT_EQ(where(set, found), where(ref, refFound));
                    }
                    break;
                }
                case 8: {
                    // An iterator taken before vertices are noted stays valid once they are sorted in.
                    if (held.empty())
                        break;
                    auto it = set.find(pickHeld());
                    if (it == set.end())
                        break;
                    _sVertex* at = *it;
                    for (int i = 0; i < 5; ++i) {
                        _sVertex* v = fresh();
                        set.insert_deferred(v);
                        ref.insert(v);
                        held.push_back(v);
                    }
                    ASSERT_EQ(*set.begin(), *ref.begin());
                    ASSERT_EQ(*it, at);
                    auto refIt = ref.begin();
                    std::advance(refIt, where(set, it));
                    ASSERT_EQ(*refIt, at);
                    ++it;
                    ++refIt;
                    ASSERT_EQ(it == set.end(), refIt == ref.end());
                    if (it != set.end()) {
                        ASSERT_EQ(*it, *refIt);
                    }
                    break;
                }
                case 9:
                    if (any(20) == 0) {
                        set.clear();
                        ref.clear();
                        ASSERT_TRUE(set.empty());
                    }
                    break;
                default:
                    break;
            }
            ASSERT_EQ(set.size(), ref.size()) << "round " << round << " step " << step;
            if (step % 5 == 0 || any(3) == 0) {
                VertexMultiset const& read = set;
                ASSERT_TRUE(std::equal(read.begin(), read.end(), ref.begin(), ref.end()))
                    << "round " << round << " step " << step;
            }
        }
    }
}

TEST(MeshData, VertexSetSortsInLongRunsAsMultiset) {
    // Thousands of vertices noted at once (as a triangulator notes its points), into an empty set and
    // into one holding vertices: the set reads as a std::multiset given the same insertions, for clouds
    // whose cells pack into one key and for those that do not (no positive tolerance, a coordinate that
    // is not finite, cells too far apart for one key).
    using Ref = std::multiset<_sVertex*, CompVertexCell>;
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        char const* name;
        double tol;
        double span;      // coordinates drawn from [-span, span], rounded to steps of a third of the tolerance
        double oddValue;  // given to the x of one vertex in 500 when not 0
    } const cases[] = {
        {"crowded cells", 0.01, 0.4, 0.0},
        {"spread cells", 0.01, 1000.0, 0.0},
        {"no tolerance", 0.0, 0.4, 0.0},
        {"not finite", 0.01, 0.4, nan},
        {"infinite", 0.01, 0.4, -inf},
        {"cells far apart", 0.01, 0.4, 1e300},
    };
    for (Case const& c : cases) {
        for (size_t before : {size_t{0}, size_t{700}}) {
            SCOPED_TRACE(std::string(c.name) + (before ? " into a held set" : ""));
            std::mt19937 rng(7);
            std::uniform_real_distribution<double> coord(-c.span, c.span);
            const double step = c.tol > 0.0 ? c.tol / 3.0 : 0.001;
            std::vector<std::unique_ptr<_sVertex>> made;
            auto fresh = [&](size_t i) {
                CRkPoint3d p(std::round(coord(rng) / step) * step, std::round(coord(rng) / step) * step,
                             i % 3 == 0 ? -0.0 : std::round(coord(rng) / step) * step);
                if (c.oddValue != 0.0 && i % 500 == 7)
                    p.x = c.oddValue;
                if (i % 11 == 0 && !made.empty())
                    p = *made[i / 2];  // at the very position of an earlier vertex
                made.push_back(std::make_unique<_sVertex>(p));
                return made.back().get();
            };
            MeshRecordPool pool;
            VertexMultiset set(CompVertexCell(c.tol), MeshNodeAllocator<_sVertex*>(&pool));
            Ref ref(CompVertexCell(c.tol));
            size_t i = 0;
            for (; i < before; ++i) {
                _sVertex* v = fresh(i);
                set.insert(v);
                ref.insert(v);
            }
            for (; i < before + 6000; ++i) {
                _sVertex* v = fresh(i);
                set.insert_deferred(v);
                ref.insert(v);
            }
            ASSERT_EQ(set.size(), ref.size());
            VertexMultiset const& read = set;
            EXPECT_TRUE(std::equal(read.begin(), read.end(), ref.begin(), ref.end()));
        }
    }
}

TEST(MeshData, AddAndDeleteKeepTopologyAndIndex) {
    CRkMeshData mesh;
    LoadGrid(mesh);
    EXPECT_EQ(mesh.TriNum(), 18);
    EXPECT_EQ(mesh.setEdge.size(), 33u);
    EXPECT_TRUE(mesh.IsMeshOk());
    // Neighbour across an inner edge.
    _sTri* t = *mesh.setTri.begin();
    _sTri* n = Peer::FindTriCoEdge(mesh, t->pVer[0], t->pVer[1], t);
    if (n) {
        EXPECT_TRUE(n->pVer[0] == t->pVer[0] || n->pVer[1] == t->pVer[0] || n->pVer[2] == t->pVer[0]);
    }
    // Delete every other triangle, then add them back: the index follows.
    std::vector<std::array<_sVertex*, 3>> removed;
    int k = 0;
    for (_sTri* tri : std::vector<_sTri*>(mesh.setTri.begin(), mesh.setTri.end())) {
        if (k++ % 2 == 0) {
            removed.push_back({tri->pVer[0], tri->pVer[1], tri->pVer[2]});
            Peer::DelTri(mesh, tri);
        }
    }
    EXPECT_TRUE(mesh.IsMeshOk());
    for (auto const& c : removed)
        ASSERT_NE(Peer::AddTri(mesh, c[0], c[1], c[2]), nullptr);
    EXPECT_EQ(Peer::AddTri(mesh, removed[0][0], removed[0][0], removed[0][1]), nullptr);
    EXPECT_TRUE(mesh.IsMeshOk());
    EXPECT_EQ(IndexedIn(mesh, -1, -1, -1, 4, 4, 1), 18u);
}

TEST(MeshData, IndexMadeOnFirstUseIsTheIndexOfItsRebuild) {
    // The index is due after a load and made when first looked at: over the extents of the load, even when
    // a vertex far out came since; a triangle added later out there is not indexed, one deleted is gone.
    CRkMeshData mesh;
    LoadGrid(mesh);
    EXPECT_TRUE(mesh.pOctTree.Exists());
    _sVertex* far = Peer::MakeVertex(mesh, CRkPoint3d(50.0, 50.0, 5.0));
    _sTri* first = *mesh.setTri.begin();
    _sTri* outside = Peer::AddTri(mesh, first->pVer[0], first->pVer[1], far);
    ASSERT_NE(outside, nullptr);
    Peer::DelTri(mesh, *std::prev(mesh.setTri.end()) == outside ? *mesh.setTri.begin() : *std::prev(mesh.setTri.end()));
    ASSERT_NE(mesh.pOctTree, nullptr);
    GeoTreeEx::_sOctaNode const* root = mesh.pOctTree->Root();
    // The grid spans [0, 3] x [0, 3] at z 0: the root box is that widened by a tenth on each side.
    const double expected[6] = {-0.3, -0.3, 0.0, 3.3, 3.3, 0.0};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(root->dBox[k], expected[k], 1e-12) << k;
    EXPECT_EQ(root->nSubItems, 17);
    EXPECT_EQ(mesh.TriNum(), 18);
    EXPECT_EQ(IndexedIn(mesh, -100, -100, -100, 100, 100, 100), 17u);
    // A rebuild takes the extents and triangles of its own moment.
    Peer::ResetOctTree(mesh);
    EXPECT_EQ(mesh.pOctTree->Root()->nSubItems, 18);
    EXPECT_NEAR(mesh.pOctTree->Root()->dBox[3], 55.0, 1e-12);
    // Cleared, the store has no index, made or due.
    mesh.ClearAllData();
    EXPECT_FALSE(mesh.pOctTree.Exists());
    EXPECT_EQ(mesh.pOctTree, nullptr);
}

TEST(MeshData, ThirdTriangleOnAnEdgeFailsTheChecks) {
    CRkMeshData mesh;
    mesh.InputData({{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.5, 1.0, 0.0}, {0.5, -1.0, 0.0}, {0.5, 0.0, 1.0}},
                   {Ids(0, 1, 2), Ids(1, 0, 3), Ids(0, 1, 4)}, true);
    EXPECT_EQ(mesh.TriNum(), 3);
    EXPECT_FALSE(Peer::EdgeOk(mesh));
    EXPECT_FALSE(mesh.IsMeshOk());
    EXPECT_EQ(Peer::Unite(mesh), 2);
}

namespace {

// A corner list as text, for comparing stores whose records live at different addresses.
std::string CornerText(_sVertex const* v) {
    return std::to_string(v->x) + "," + std::to_string(v->y) + "," + std::to_string(v->z);
}

std::string TriText(_sTri const* t) {
    if (!t)
        return "-";
    return "(" + CornerText(t->pVer[0]) + " " + CornerText(t->pVer[1]) + " " + CornerText(t->pVer[2]) + ")";
}

// Each edge (by its ends' positions, the lower first) with the triangles in its two places, and each
// triangle with the ends of its three edges: the topology as callers see it.
std::vector<std::string> Topology(CRkMeshData const& mesh) {
    std::vector<std::string> lines;
    for (_sEdge const* e : mesh.setEdge) {
        std::string a = CornerText(e->pVer1), b = CornerText(e->pVer2);
        if (b < a)
            std::swap(a, b);
        lines.push_back("edge " + a + " " + b + " " + TriText(e->pTri1) + " " + TriText(e->pTri2));
    }
    for (_sTri const* t : mesh.setTri) {
        std::string line = "tri " + TriText(t);
        for (_sEdge const* e : t->pEdge) {
            std::string a = CornerText(e->pVer1), b = CornerText(e->pVer2);
            line += " [" + std::min(a, b) + " " + std::max(a, b) + "]";
        }
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace

namespace {

// A jittered n x n grid of squares, each split into two counter-clockwise triangles.
void LoadJitteredGrid(CRkMeshData& mesh, int n) {
    std::mt19937 generator(77);
    std::uniform_real_distribution<double> jitter(-0.2, 0.2);
    std::vector<CRkPoint3d> pts;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            pts.emplace_back(i + jitter(generator), j + jitter(generator), jitter(generator));
    std::vector<_sTri_ID> ids;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
            ids.push_back(Ids(a, b, c));
            ids.push_back(Ids(a, c, d));
        }
    }
    mesh.InputData(pts, ids, true);
}

}  // namespace

TEST(MeshData, ManyDeletionsAtOnceLeaveWhatOneByOneLeaves) {
    // Which triangles go (by their place in the order of their corners): a few, a band and scattered ones,
    // every other one, all of them.
    struct Case {
        const char* name;
        bool (*doomed)(size_t place, size_t count);
    };
    const Case cases[] = {
        {"a few", [](size_t i, size_t) { return i % 37 == 5; }},
        {"a band and scattered", [](size_t i, size_t n) { return (i > n / 3 && i < n / 2) || i % 7 == 0; }},
        {"every other", [](size_t i, size_t) { return i % 2 == 1; }},
        {"all", [](size_t, size_t) { return true; }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        CRkMeshData one, many;
        LoadJitteredGrid(one, 24);
        LoadJitteredGrid(many, 24);
        ASSERT_EQ(one.TriNum(), 1152);
        // The edges and triangles that go, by position, listed as the records are freed (a freed record
        // is what the next new record of its kind takes first).
        auto doomedOf = [&](CRkMeshData& mesh) {
            // Chosen by place in the order of their corners' positions, which both stores share.
            std::vector<std::pair<std::string, _sTri*>> tris;
            for (_sTri* t : mesh.setTri)
                tris.emplace_back(TriText(t), t);
            std::sort(tris.begin(), tris.end());
            std::vector<_sTri*> doomed;
            for (size_t i = 0; i < tris.size(); ++i) {
                if (c.doomed(i, tris.size()))
                    doomed.push_back(tris[i].second);
            }
            // Listed in no particular order of the store, half of them backwards.
            std::reverse(doomed.begin() + static_cast<std::ptrdiff_t>(doomed.size() / 2), doomed.end());
            return doomed;
        };
        const std::vector<_sTri*> doomedOne = doomedOf(one), doomedMany = doomedOf(many);
        std::map<void const*, std::string> namesOne, namesMany;
        auto name = [](CRkMeshData const& mesh, std::map<void const*, std::string>& names) {
            for (_sTri const* t : mesh.setTri)
                names[t] = TriText(t);
            for (_sEdge const* e : mesh.setEdge)
                names[e] = "edge " + std::min(CornerText(e->pVer1), CornerText(e->pVer2)) + " " +
                           std::max(CornerText(e->pVer1), CornerText(e->pVer2));
        };
        name(one, namesOne);
        name(many, namesMany);
        // The corners of some of the triangles that go, to put them back afterwards.
        std::vector<std::array<CRkPoint3d, 3>> corners;
        for (size_t i = 0; i < std::min<size_t>(doomedOne.size(), 40); ++i)
            corners.push_back({*doomedOne[i]->pVer[0], *doomedOne[i]->pVer[1], *doomedOne[i]->pVer[2]});
        for (_sTri* t : doomedOne)
            Peer::DelTri(one, t);
        Peer::DelTris(many, doomedMany);
        EXPECT_EQ(Topology(one), Topology(many));
        EXPECT_TRUE(many.IsMeshOk());
        EXPECT_EQ(many.TriNum(), one.TriNum());
        std::vector<size_t> aroundOne, aroundMany;
        for (_sVertex const* v : one.setVertex)
            aroundOne.push_back(v->setTri.size());
        for (_sVertex const* v : many.setVertex)
            aroundMany.push_back(v->setTri.size());
        EXPECT_EQ(aroundOne, aroundMany);
        EXPECT_EQ(IndexedIn(many, -10, -10, -10, 40, 40, 10), static_cast<size_t>(many.TriNum()));
        // The triangles put back take the freed records in the same order either way.
        std::vector<std::string> reusedOne, reusedMany;
        auto putBack = [](CRkMeshData& mesh, std::vector<std::array<CRkPoint3d, 3>> const& corners,
                          std::map<void const*, std::string> const& names, std::vector<std::string>& reused) {
            for (auto const& k : corners) {
                _sTri* t = Peer::AddTri(mesh, mesh.FindVertex(k[0]), mesh.FindVertex(k[1]), mesh.FindVertex(k[2]));
                ASSERT_NE(t, nullptr);
                auto found = names.find(t);
                reused.push_back(found == names.end() ? "new" : found->second);
                for (_sEdge const* e : t->pEdge) {
                    auto edge = names.find(e);
                    reused.push_back(edge == names.end() ? "new" : edge->second);
                }
            }
        };
        putBack(one, corners, namesOne, reusedOne);
        putBack(many, corners, namesMany, reusedMany);
        EXPECT_EQ(reusedOne, reusedMany);
        EXPECT_TRUE(many.IsMeshOk());
    }
}

TEST(MeshData, TriangleSampleFollowsEveryChange) {
    // The sample of every step-th triangle is kept between calls: after each kind of change it is the one a
    // walk of the triangle set gives.
    CRkMeshData mesh;
    auto walked = [&mesh](size_t step) {
        std::vector<_sTri*> sample;
        size_t index = 0;
        for (_sTri* t : mesh.setTri) {
            if (index++ % step == 0)
                sample.push_back(t);
        }
        return sample;
    };
    auto check = [&](const char* after) {
        for (size_t step : {1u, 7u, 50u})
            EXPECT_EQ(Peer::SampleTris(mesh, step), walked(step)) << after << ", step " << step;
    };
    check("construction");
    LoadJitteredGrid(mesh, 24);
    check("a load");
    std::vector<_sTri*> tris(mesh.setTri.begin(), mesh.setTri.end());
    Peer::DelTri(mesh, tris[3]);
    check("a deletion");
    std::array<_sVertex*, 3> corners{tris[5]->pVer[0], tris[5]->pVer[1], tris[5]->pVer[2]};
    Peer::DelTri(mesh, tris[5]);
    check("another deletion");
    Peer::AddTri(mesh, corners[0], corners[1], corners[2]);
    check("an addition");
    Peer::DelTris(mesh, std::vector<_sTri*>(tris.begin() + 400, tris.begin() + 900));
    check("many deletions at once");
    mesh.Simplify();
    check("a rebuild");
    mesh.ClearAllData();
    check("clearing");
    LoadJitteredGrid(mesh, 6);
    check("a load after clearing");
}

TEST(MeshData, IndexLoadLinksAsTriangleLoad) {
    // Loading points and index triples links the triangles as loading them corner by corner does (one
    // triangle after the other): the same edges, each with the same triangles in the same places, also
    // where a side has three triangles or two running it the same way, and into a store that already
    // holds triangles.
    const std::vector<CRkPoint3d> pts = {{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {1.0, 1.0, 0.0}, {0.0, 1.0, 0.0},
                                         {0.5, 0.5, 1.0}, {0.5, -1.0, 0.0}, {2.0, 2.0, 2.0}};
    struct Case {
        char const* name;
        std::vector<_sTri_ID> ids;
        std::vector<_sTri_ID> before;  // loaded first, without clearing
    } cases[] = {
        {"closed pyramid",
         {Ids(0, 2, 1), Ids(0, 3, 2), Ids(0, 1, 4), Ids(1, 2, 4), Ids(2, 3, 4), Ids(3, 0, 4)},
         {}},
        {"open fan", {Ids(0, 1, 4), Ids(1, 2, 4), Ids(2, 3, 4)}, {}},
        {"three on a side", {Ids(0, 1, 2), Ids(1, 0, 5), Ids(0, 1, 4)}, {}},
        {"two the same way", {Ids(0, 1, 2), Ids(0, 1, 4)}, {}},
        {"repeated triangle", {Ids(0, 1, 2), Ids(0, 1, 2), Ids(2, 1, 0)}, {}},
        {"collapsed and outside", {Ids(0, 0, 1), Ids(0, 1, 2), Ids(0, 1, 99), Ids(-1, 1, 2), Ids(2, 1, 5)}, {}},
        {"into a loaded store", {Ids(0, 1, 4), Ids(1, 2, 4)}, {Ids(0, 2, 1), Ids(4, 1, 6)}},
    };
    for (Case const& c : cases) {
        std::vector<CRkTri3d> tris, trisBefore;
        auto asTris = [&](std::vector<_sTri_ID> const& ids, std::vector<CRkTri3d>& out) {
            for (_sTri_ID const& id : ids) {
                const int n = static_cast<int>(pts.size());
                if (id.nV1 >= 0 && id.nV2 >= 0 && id.nV3 >= 0 && id.nV1 < n && id.nV2 < n && id.nV3 < n)
                    out.emplace_back(pts[id.nV1], pts[id.nV2], pts[id.nV3]);
            }
        };
        asTris(c.ids, tris);
        asTris(c.before, trisBefore);
        CRkMeshData byIndex(0.01), byCorners(0.01);
        if (!c.before.empty()) {
            byIndex.InputData(pts, c.before, true);
            byCorners.InputData(trisBefore, true);
        }
        byIndex.InputData(pts, c.ids, c.before.empty());
        byCorners.InputData(tris, c.before.empty());
        EXPECT_EQ(byIndex.TriNum(), byCorners.TriNum()) << c.name;
        EXPECT_EQ(byIndex.setEdge.size(), byCorners.setEdge.size()) << c.name;
        EXPECT_EQ(Topology(byIndex), Topology(byCorners)) << c.name;
        EXPECT_EQ(byIndex.IsMeshOk(), byCorners.IsMeshOk()) << c.name;
        EXPECT_EQ(Peer::Unite(byIndex), Peer::Unite(byCorners)) << c.name;
    }
}

TEST(MeshData, TriangulatorLoadLinksAsOneTriangleAfterTheOther) {
    // The triangulator hands its result over as a vertex list, corner places and the triangle across
    // each side. Lattices of n x n points (small ones, and ones large enough that the edges are put in
    // order by counting), with the vertices made in one order, listed in another and the triangles
    // listed in a third: the store links them as linking them one by one does.
    for (int n : {4, 12, 70}) {
        SCOPED_TRACE(n);
        std::mt19937 gen(static_cast<unsigned>(n));
        std::vector<CRkPoint3d> pts;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                pts.emplace_back(double(i), double(j), double((i * 7 + j * 3) % 5));
        std::vector<int> made(pts.size()), listed(pts.size());
        for (size_t i = 0; i < pts.size(); ++i)
            made[i] = listed[i] = static_cast<int>(i);
        std::shuffle(made.begin(), made.end(), gen);
        std::shuffle(listed.begin(), listed.end(), gen);
        std::vector<std::array<int, 3>> tris;  // corners as point numbers
        for (int j = 0; j + 1 < n; ++j) {
            for (int i = 0; i + 1 < n; ++i) {
                const int a = j * n + i, b = a + 1, c = a + n + 1, d = a + n;
                tris.push_back({a, b, c});
                tris.push_back({a, c, d});
            }
        }
        std::shuffle(tris.begin(), tris.end(), gen);
        CRkMeshData bulk(0.01), oneByOne(0.01);
        std::vector<_sVertex*> byPoint(pts.size());
        for (int p : made)
            byPoint[static_cast<size_t>(p)] = Peer::NewVertex(bulk, pts[static_cast<size_t>(p)]);
        std::vector<_sVertex*> verts;
        std::vector<int> placeOf(pts.size());
        for (int p : listed) {
            placeOf[static_cast<size_t>(p)] = static_cast<int>(verts.size());
            verts.push_back(byPoint[static_cast<size_t>(p)]);
        }
        std::vector<int32_t> corners, across;
        std::map<std::pair<int, int>, int32_t> sideOf;  // directed side -> triangle
        for (size_t t = 0; t < tris.size(); ++t) {
            for (int k = 0; k < 3; ++k)
                sideOf[{tris[t][k], tris[t][(k + 1) % 3]}] = static_cast<int32_t>(t);
        }
        std::vector<CRkTri3d> asTris;
        for (auto const& t : tris) {
            for (int k = 0; k < 3; ++k) {
                corners.push_back(placeOf[static_cast<size_t>(t[k])]);
                auto other = sideOf.find({t[(k + 1) % 3], t[k]});
                across.push_back(other == sideOf.end() ? -1 : other->second);
            }
            asTris.emplace_back(pts[static_cast<size_t>(t[0])], pts[static_cast<size_t>(t[1])],
                                pts[static_cast<size_t>(t[2])]);
        }
        Peer::LinkTrisBulk(bulk, verts, corners, across);
        oneByOne.InputData(asTris, true);
        EXPECT_EQ(bulk.TriNum(), static_cast<long>(tris.size()));
        EXPECT_EQ(bulk.setEdge.size(), oneByOne.setEdge.size());
        EXPECT_EQ(Topology(bulk), Topology(oneByOne));
        EXPECT_TRUE(bulk.IsMeshOk());
        for (_sVertex const* v : bulk.setVertex)
            EXPECT_TRUE(std::is_sorted(v->setTri.begin(), v->setTri.end(), RecordOrder()));

        // A store that holds a triangle already links them one after the other, its sets filled as they
        // go: the same triangles as linking them one by one after that triangle.
        {
            CRkMeshData held(0.01), heldOneByOne(0.01);
            std::vector<_sVertex*> heldVerts;
            for (int p : listed)
                heldVerts.push_back(Peer::NewVertex(held, pts[static_cast<size_t>(p)]));
            Peer::AddTri(held, heldVerts[0], heldVerts[1], heldVerts[2]);
            Peer::LinkTrisBulk(held, heldVerts, corners, across, true);
            EXPECT_FALSE(Peer::SetsDeferred(held));
            std::vector<CRkTri3d> withFirst{CRkTri3d(*heldVerts[0], *heldVerts[1], *heldVerts[2])};
            withFirst.insert(withFirst.end(), asTris.begin(), asTris.end());
            heldOneByOne.InputData(withFirst, true);
            EXPECT_EQ(held.TriNum(), static_cast<long>(tris.size()) + 1);
            EXPECT_EQ(Topology(held), Topology(heldOneByOne));
            EXPECT_TRUE(held.IsMeshOk());
        }

        // A shared side that the list does not name as shared makes two edges of the same ends, of
        // which the edge set keeps one; each triangle still holds an edge of those ends.
        CRkMeshData twice(0.01);
        std::vector<_sVertex*> twiceVerts;
        for (int p : listed)
            twiceVerts.push_back(Peer::NewVertex(twice, pts[static_cast<size_t>(p)]));
        std::vector<int32_t> unshared = across;
        size_t side = 0;
        while (unshared[side] < 0)
            ++side;
        const size_t other = 3 * static_cast<size_t>(unshared[side]);
        for (size_t k = other; k < other + 3; ++k) {
            if (unshared[k] == static_cast<int32_t>(side / 3))
                unshared[k] = -1;
        }
        unshared[side] = -1;
        Peer::LinkTrisBulk(twice, twiceVerts, corners, unshared);
        EXPECT_EQ(twice.setEdge.size(), oneByOne.setEdge.size());
        for (_sTri const* t : twice.setTri) {
            for (int k = 0; k < 3; ++k) {
                _sEdge const* e = t->pEdge[k];
                ASSERT_NE(e, nullptr);
                EXPECT_TRUE((e->pVer1 == t->pVer[k] && e->pVer2 == t->pVer[(k + 1) % 3]) ||
                            (e->pVer2 == t->pVer[k] && e->pVer1 == t->pVer[(k + 1) % 3]));
            }
        }
    }
}

namespace {

// The sets and every vertex's triangles in their orders, by creation number: what two stores built alike hold.
std::vector<uint64_t> SetOrders(CRkMeshData const& mesh) {
    auto serial = [](_sTri const* t) { return t ? t->nSerial : 0; };
    std::vector<uint64_t> out;
    for (_sTri const* t : mesh.setTri)
        out.push_back(t->nSerial);
    for (_sEdge const* e : mesh.setEdge) {
        for (uint64_t n : {e->pVer1->nSerial, e->pVer2->nSerial, serial(e->pTri1), serial(e->pTri2)})
            out.push_back(n);
    }
    for (_sVertex const* v : mesh.setVertex) {
        out.push_back(v->nSerial);
        for (_sTri const* t : v->setTri)
            out.push_back(t->nSerial);
    }
    return out;
}

// The triangles of an n x n lattice of points with their vertices, bulk-linked into mesh (its sets filled
// at once or deferred).
std::vector<_sVertex*> LinkLattice(CRkMeshData& mesh, int n, bool bDeferSets) {
    std::vector<_sVertex*> verts;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            verts.push_back(Peer::NewVertex(mesh, CRkPoint3d(double(i), double(j), double((i * 7 + j * 3) % 5))));
    std::vector<int32_t> corners, across;
    auto tri = [n](int i, int j, int half) { return 2 * (j * (n - 1) + i) + half; };
    for (int j = 0; j + 1 < n; ++j) {
        for (int i = 0; i + 1 < n; ++i) {
            const int a = j * n + i, b = a + 1, c = a + n + 1, d = a + n;
            // (a, b, c): below it the square under, right of it the square to the right, then its pair.
            corners.insert(corners.end(), {a, b, c});
            across.insert(across.end(), {j > 0 ? tri(i, j - 1, 1) : -1, i + 2 < n ? tri(i + 1, j, 1) : -1, tri(i, j, 1)});
            // (a, c, d): its pair, above it the square over, left of it the square to the left.
            corners.insert(corners.end(), {a, c, d});
            across.insert(across.end(), {tri(i, j, 0), j + 2 < n ? tri(i, j + 1, 0) : -1, i > 0 ? tri(i - 1, j, 0) : -1});
        }
    }
    Peer::LinkTrisBulk(mesh, verts, corners, across, bDeferSets);
    return verts;
}

}  // namespace

TEST(MeshData, SetsFilledLateHoldWhatFilledSetsHold) {
    // A triangulator's bulk load may leave the triangle and edge sets to be filled once it has made and
    // deleted its triangles. The same making and deleting (flips, single and bulk deletions, triangles
    // on new vertices) with the sets filled all along gives the same records, links and orders.
    for (int n : {6, 70}) {
        SCOPED_TRACE(n);
        CRkMeshData late(0.01), filled(0.01);
        const std::vector<_sVertex*> lv = LinkLattice(late, n, true);
        const std::vector<_sVertex*> fv = LinkLattice(filled, n, false);
        EXPECT_TRUE(Peer::SetsDeferred(late));
        EXPECT_TRUE(late.setTri.empty() && late.setEdge.empty());
        EXPECT_EQ(Peer::TriCount(late), filled.setTri.size());
        std::mt19937 gen(static_cast<unsigned>(n) + 5u);
        // The same step on both stores: a step gives the vertex numbers it worked on.
        auto both = [&](auto step) {
            step(late, lv);
            step(filled, fv);
        };
        for (int round = 0; round < 40; ++round) {
            const int i = static_cast<int>(gen() % static_cast<unsigned>(n - 1));
            const int j = static_cast<int>(gen() % static_cast<unsigned>(n - 1));
            const int a = j * n + i, b = a + 1, c = a + n + 1, d = a + n;
            // Flip the square's diagonal a-c to b-d when it is there.
            both([&](CRkMeshData& m, std::vector<_sVertex*> const& v) {
                _sEdge* diagonal = Peer::EdgeOn(m, v[static_cast<size_t>(a)], v[static_cast<size_t>(c)]);
                EXPECT_EQ(diagonal, Peer::EdgeOn(m, v[static_cast<size_t>(c)], v[static_cast<size_t>(a)]));
                if (!diagonal || !diagonal->pTri1 || !diagonal->pTri2)
                    return;
                Peer::DelTri(m, diagonal->pTri1);
                Peer::DelTri(m, diagonal->pTri2);
                Peer::AddTri(m, v[static_cast<size_t>(a)], v[static_cast<size_t>(b)], v[static_cast<size_t>(d)]);
                Peer::AddTri(m, v[static_cast<size_t>(b)], v[static_cast<size_t>(c)], v[static_cast<size_t>(d)]);
            });
        }
        // A new vertex splitting a triangle (numbers of vertices come between those of triangles).
        both([&](CRkMeshData& m, std::vector<_sVertex*> const& v) {
            _sTri* t = Peer::TrisInOrder(m)[3];
            _sVertex* corner[3] = {t->pVer[0], t->pVer[1], t->pVer[2]};
            _sVertex* centre = Peer::NewVertex(m, CRkPoint3d((corner[0]->x + corner[1]->x + corner[2]->x) / 3.0,
                                                            (corner[0]->y + corner[1]->y + corner[2]->y) / 3.0, 9.0));
            Peer::DelTri(m, t);
            for (int k = 0; k < 3; ++k)
                Peer::AddTri(m, corner[k], corner[(k + 1) % 3], centre);
            (void)v;
        });
        // A third triangle on a side held by two (it waits for a place), then one of the two deleted (the
        // waiting one takes its place).
        both([&](CRkMeshData& m, std::vector<_sVertex*> const& v) {
            _sVertex* a = v[static_cast<size_t>(2 * n + 2)];
            _sVertex* b = v[static_cast<size_t>(2 * n + 3)];
            _sEdge* side = Peer::EdgeOn(m, a, b);
            ASSERT_TRUE(side && side->pTri1 && side->pTri2);
            _sTri* third = Peer::AddTri(m, b, a, v[static_cast<size_t>(4 * n + 3)]);
            ASSERT_NE(third, nullptr);
            EXPECT_TRUE(side->pTri1 != third && side->pTri2 != third);
            Peer::DelTri(m, side->pTri1);
            EXPECT_TRUE(side->pTri1 == third || side->pTri2 == third);
        });
        // Many at once, and the triangles of one vertex.
        both([&](CRkMeshData& m, std::vector<_sVertex*> const& v) {
            std::vector<_sTri*> tris = Peer::TrisInOrder(m), some;
            for (size_t k = 0; k < tris.size(); k += 3)
                some.push_back(tris[k]);
            Peer::DelTris(m, some);
            std::vector<_sTri*> around(v[static_cast<size_t>(n + 1)]->setTri.begin(), v[static_cast<size_t>(n + 1)]->setTri.end());
            for (_sTri* t : around)
                Peer::DelTri(m, t);
        });
        EXPECT_EQ(Peer::TriCount(late), filled.setTri.size());
        Peer::SettleSets(late);
        EXPECT_FALSE(Peer::SetsDeferred(late));
        EXPECT_EQ(late.setTri.size(), filled.setTri.size());
        EXPECT_EQ(late.setEdge.size(), filled.setEdge.size());
        EXPECT_EQ(Topology(late), Topology(filled));
        EXPECT_EQ(SetOrders(late), SetOrders(filled));
        EXPECT_TRUE(late.IsMeshOk());
        EXPECT_EQ(Peer::Unite(late), Peer::Unite(filled));
    }
}

TEST(MeshData, StoreClearedOrDestroyedWithSetsDeferred) {
    // A store whose sets are still deferred is cleared, or destroyed, without losing a record (the
    // sanitizer build reports one left behind), and is usable again.
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy);
        auto mesh = std::make_unique<CRkMeshData>(0.01);
        const std::vector<_sVertex*> v = LinkLattice(*mesh, 12, true);
        // A crowded edge (a third triangle on one side) and a busy vertex's storage.
        Peer::AddTri(*mesh, v[0], v[13], v[1]);
        for (int k = 0; k < 4; ++k)
            Peer::AddTri(*mesh, v[20], v[21], v[static_cast<size_t>(40 + k)]);
        if (destroy) {
            mesh.reset();
            continue;
        }
        mesh->ClearAllData();
        EXPECT_FALSE(Peer::SetsDeferred(*mesh));
        EXPECT_EQ(mesh->TriNum(), 0);
        EXPECT_TRUE(mesh->setVertex.empty() && mesh->setEdge.empty());
        LoadGrid(*mesh);
        EXPECT_TRUE(mesh->IsMeshOk());
    }
}

TEST(MeshData, ClearingKeepsNodesTakenOutsideTheSets) {
    // A set given the store's allocator takes its nodes from the store's pool: clearing or deleting the
    // store leaves them to it. Without such a set the store frees its pools whole.
    for (bool outside : {false, true}) {
        SCOPED_TRACE(outside);
        auto mesh = std::make_unique<CRkMeshData>();
        LoadGrid(*mesh);
        CRkMeshData::TriSet extra(mesh->setTri.get_allocator());
        std::vector<_sTri> others(5);
        if (outside) {
            for (size_t i = 0; i < others.size(); ++i) {
                others[i].nSerial = i + 1;
                extra.insert(&others[i]);
            }
        }
        mesh->ClearAllData();
        EXPECT_EQ(mesh->TriNum(), 0);
        EXPECT_TRUE(mesh->setVertex.empty() && mesh->setEdge.empty());
        LoadGrid(*mesh);
        EXPECT_TRUE(mesh->IsMeshOk());
        EXPECT_EQ(extra.size(), outside ? 5u : 0u);
        size_t walked = 0;
        for (_sTri* t : extra)
            walked += t != nullptr;
        EXPECT_EQ(walked, extra.size());
        extra.clear();
    }
}

TEST(MeshData, ChecksReportEachFlag) {
    CRkMeshData mesh;
    LoadGrid(mesh);
    EXPECT_EQ(Peer::Null(mesh), 0);
    EXPECT_EQ(Peer::Same(mesh), 0);
    EXPECT_EQ(Peer::Unite(mesh), 0);
    _sTri* t = *mesh.setTri.begin();

    _sEdge* keep = t->pEdge[1];
    t->pEdge[1] = nullptr;
    EXPECT_EQ(Peer::Null(mesh), 2);
    EXPECT_FALSE(mesh.IsMeshOk());
    t->pEdge[1] = keep;

    _sVertex* v = t->pVer[2];
    v->setTri.erase(t);
    EXPECT_EQ(Peer::Unite(mesh), 1);
    v->setTri.insert(t);

    _sTri* other = *std::next(mesh.setTri.begin());
    _sVertex* stranger = nullptr;
    for (_sVertex* c : other->pVer) {
        if (c != t->pVer[0] && c != t->pVer[1] && c != t->pVer[2])
            stranger = c;
    }
    ASSERT_NE(stranger, nullptr);
    stranger->setTri.insert(t);
    EXPECT_EQ(Peer::Unite(mesh), 8);
    stranger->setTri.erase(t);

    _sEdge* e = t->pEdge[0];
    _sTri* slot = e->pTri2;
    e->pTri2 = e->pTri1;
    EXPECT_EQ(Peer::Same(mesh) & 8, 8);
    e->pTri2 = slot;
    EXPECT_TRUE(mesh.IsMeshOk());
}

TEST(MeshData, SetZRekeysAndSimplifyMerges) {
    CRkMeshData mesh;
    // Two triangles stacked 1 apart in z; flattening makes their corners coincide.
    mesh.InputData({{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, {1.0, 0.0, 1.0},
                    {0.0, 1.0, 1.0}, {5.0, 5.0, 1.0}},
                   {Ids(0, 1, 2), Ids(3, 4, 6)}, true);
    ASSERT_EQ(mesh.setVertex.size(), 7u);
    mesh.SetZ(0.0);
    EXPECT_TRUE(mesh.IsMeshOk());
    EXPECT_EQ(mesh.setVertex.size(), 7u);
    // After the move, deleting a triangle still finds it in the index.
    _sTri* t = *mesh.setTri.begin();
    Peer::DelTri(mesh, t);
    EXPECT_EQ(IndexedIn(mesh, -10, -10, -10, 10, 10, 10), 1u);

    CRkMeshData m2;
    m2.InputData({{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, {1.0, 0.0, 1.0},
                  {0.0, 1.0, 1.0}, {5.0, 5.0, 1.0}},
                 {Ids(0, 1, 2), Ids(3, 4, 6), Ids(3, 4, 5)}, true);
    m2.SetZ(0.0);
    m2.Simplify();
    EXPECT_EQ(m2.setVertex.size(), 4u);
    EXPECT_EQ(m2.TriNum(), 3);  // same corners twice are not merged into one triangle
    m2.Simplify(1.0, 2.0);
    EXPECT_EQ(m2.TriNum(), 3);
}

TEST(MeshData, ExtentsSignsAndInvert) {
    CRkMeshData mesh;
    LoadGrid(mesh);
    EXPECT_PT(mesh.GetMinLimit(), CRkPoint3d(0.0, 0.0, 0.0));
    EXPECT_PT(mesh.GetMaxLimit(), CRkPoint3d(3.0, 3.0, 0.0));
    _sTri* t = *mesh.setTri.begin();
    _sVertex* v0 = t->pVer[0];
    t->nSign = 4;
    t->vecSign.push_back(3);
    t->bMark = true;
    (*mesh.setEdge.begin())->bMark = true;
    mesh.nSignNum = 9;
    mesh.ResetSign();
    EXPECT_EQ(t->nSign, -1);
    EXPECT_TRUE(t->vecSign.empty());
    EXPECT_TRUE(t->bMark);
    EXPECT_FALSE((*mesh.setEdge.begin())->bMark);
    EXPECT_EQ(mesh.nSignNum, 1);
    mesh.Invert();
    EXPECT_EQ(t->pVer[1], v0);
    mesh.ClearAllData();
    EXPECT_EQ(mesh.TriNum(), 0);
    EXPECT_EQ(mesh.GetMaxLimit().x, -DBL_MAX);
}

TEST(MeshData, BorderLines) {
    CRkMeshData mesh;
    std::vector<CRkPolyLine> lines;
    EXPECT_FALSE(mesh.GetBorderLine(lines, false));
    LoadGrid(mesh);
    EXPECT_FALSE(mesh.GetBorderLine(lines, false));  // all marks -1
    EXPECT_TRUE(lines.empty());

    CRkMeshData one;
    one.InputData({{0.0, 0.0, 0.0}, {2.0, 0.0, 0.0}, {0.0, 2.0, 0.0}}, {Ids(0, 1, 2)}, true);
    auto mark = [&](CRkMeshData& m, double x, double y, int id) {
        for (_sVertex* v : m.setVertex) {
            if (v->x == x && v->y == y)
                v->nID = id;
        }
    };
    mark(one, 0, 0, 0);
    mark(one, 2, 0, 2);
    mark(one, 0, 2, 2);
    ASSERT_TRUE(one.GetBorderLine(lines, false));
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].NumVerts(), 2u);
    std::vector<CRkPolyLine> centred;
    ASSERT_TRUE(one.GetBorderLine(centred, true));
    ASSERT_EQ(centred.size(), 1u);
    EXPECT_EQ(centred[0].NumVerts(), 3u);
    CRkPoint3d mid;
    centred[0].GetVertex(1, mid);
    EXPECT_PT(mid, CRkPoint3d(2.0 / 3.0, 2.0 / 3.0, 0.0));

    // A border edge met from both of its triangles is kept once.
    CRkMeshData two;
    two.InputData({{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {1.0, 1.0, 0.0}},
                  {Ids(0, 1, 2), Ids(1, 3, 2)}, true);
    mark(two, 1, 0, 1);
    mark(two, 0, 1, 1);
    mark(two, 0, 0, 0);
    mark(two, 1, 1, 2);
    std::vector<CRkPolyLine> shared;
    ASSERT_TRUE(two.GetBorderLine(shared, false));
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].NumVerts(), 2u);
}
