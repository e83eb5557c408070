// Constrained Delaunay triangulation: the small cases, and random inputs
// checked for the empty-circle property and against CGAL's constrained
// Delaunay triangulation of the same points and constraints.

#include "math/mesh/RkDelaunay.h"

#include "DelaunayExpect.h"
#include "PointExpect.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <map>
#include <random>
#include <set>
#include <unordered_set>
#include <vector>

using namespace WqdTriMesh;

namespace {

using delaunay_expect::CountNonDelaunayEdges;
using delaunay_expect::K;
using delaunay_expect::P2;
using Vb = CGAL::Triangulation_vertex_base_with_info_2<int, K>;
using Fb = CGAL::Constrained_triangulation_face_base_2<K>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::No_constraint_intersection_tag>;
using Triple = std::array<int, 3>;

// Counter-clockwise in plan, by the exact predicate.
bool IsCcw(_sTri const* t) {
    return CGAL::orientation(P2(*t->pVer[0]), P2(*t->pVer[1]), P2(*t->pVer[2])) == CGAL::LEFT_TURN;
}

bool HasEdge(CRkMeshData const& mesh, CRkPoint3d const& a, CRkPoint3d const& b) {
    for (_sEdge const* e : mesh.setEdge) {
        if ((*e->pVer1 == a && *e->pVer2 == b) || (*e->pVer1 == b && *e->pVer2 == a))
            return true;
    }
    return false;
}

// The triangles of the store as sorted triples of input indices (points matched by position).
std::set<Triple> OurTriples(CRkMeshData& mesh, std::vector<CRkPoint3d> const& input) {
    std::map<std::pair<long long, long long>, int> index;
    for (size_t i = 0; i < input.size(); ++i)
        index[{std::llround(input[i].x * 1e6), std::llround(input[i].y * 1e6)}] = static_cast<int>(i);
    std::set<Triple> out;
    for (_sTri const* t : mesh.setTri) {
        Triple tr;
        for (int k = 0; k < 3; ++k) {
            auto it = index.find({std::llround(t->pVer[k]->x * 1e6), std::llround(t->pVer[k]->y * 1e6)});
            tr[k] = it == index.end() ? -1 : it->second;
        }
        std::sort(tr.begin(), tr.end());
        out.insert(tr);
    }
    return out;
}

std::set<Triple> CgalTriples(std::vector<CRkPoint3d> const& pts, std::vector<std::pair<int, int>> const& cons) {
    Cdt cdt;
    std::vector<Cdt::Vertex_handle> handles;
    for (size_t i = 0; i < pts.size(); ++i) {
        Cdt::Vertex_handle h = cdt.insert(P2(pts[i]));
        h->info() = static_cast<int>(i);
        handles.push_back(h);
    }
    for (auto const& c : cons)
        cdt.insert_constraint(handles[c.first], handles[c.second]);
    std::set<Triple> out;
    for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
        Triple tr{f->vertex(0)->info(), f->vertex(1)->info(), f->vertex(2)->info()};
        std::sort(tr.begin(), tr.end());
        out.insert(tr);
    }
    return out;
}

double Cross(CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d const& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool SegmentsCross(CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d const& c, CRkPoint3d const& d) {
    return CGAL::do_intersect(K::Segment_2(P2(a), P2(b)), K::Segment_2(P2(c), P2(d)));
}

}  // namespace

TEST(Delaunay, ThreePointsEitherOrder) {
    for (bool reversed : {false, true}) {
        CRkMeshData mesh;
        CRkDelaunay tri(mesh, 0.01);
        std::vector<CRkPoint3d> pts{{0.0, 0.0, 1.0}, {1.0, 0.0, 2.0}, {0.0, 1.0, 3.0}};
        if (reversed)
            std::reverse(pts.begin(), pts.end());
        for (auto const& p : pts)
            tri.AddVertex(p);
        ASSERT_TRUE(tri.Delaunay());
        ASSERT_EQ(mesh.TriNum(), 1);
        _sTri const* t = *mesh.setTri.begin();
        EXPECT_TRUE(IsCcw(t));
        std::vector<CRkPoint3d> out;
        mesh.OutputPoints(out);
        std::set<double> zs;
        for (auto const& p : out)
            zs.insert(p.z);
        EXPECT_EQ(zs, (std::set<double>{1.0, 2.0, 3.0}));
    }
    CRkMeshData line;
    CRkDelaunay tri(line, 0.01);
    tri.AddVertex({10.0, 10.0, 0.0});
    tri.AddVertex({11.0, 11.0, 0.0});
    tri.AddVertex({12.0, 12.0, 0.0});
    EXPECT_FALSE(tri.Delaunay());
    EXPECT_EQ(line.TriNum(), 0);
    std::vector<CRkPoint3d> out;
    line.OutputPoints(out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_PT(out[0], CRkPoint3d(10.0, 10.0, 0.0));  // translated back

    CRkMeshData two;
    CRkDelaunay tri2(two, 0.01);
    tri2.AddVertex({0.0, 0.0, 0.0});
    tri2.AddVertex({1.0, 0.0, 0.0});
    EXPECT_FALSE(tri2.Delaunay());
}

TEST(Delaunay, SuperTriangleExtentsAndMergedPoints) {
    CRkMeshData mesh;
    CRkDelaunay tri(mesh, 0.01);
    tri.AddVertex({0.0, 0.0, 0.0});
    tri.AddVertex({10.0, 0.0, 0.0});
    tri.AddVertex({10.0, 10.0, 0.0});
    tri.AddVertex({0.0, 10.0, 0.0});
    _sVertex* first = tri.AddVertex({5.0, 5.0, 1.0});
    EXPECT_EQ(tri.AddVertex({5.005, 4.995, 7.0}), first);
    ASSERT_TRUE(tri.Delaunay());
    EXPECT_EQ(mesh.TriNum(), 4);
    EXPECT_EQ(mesh.setVertex.size(), 5u);
    EXPECT_PT(mesh.GetMinLimit(), CRkPoint3d(-15.0, -5.0, 0.0));
    EXPECT_PT(mesh.GetMaxLimit(), CRkPoint3d(25.0, 25.0, 1.0));
    EXPECT_EQ(first->z, 1.0);
    EXPECT_TRUE(mesh.IsMeshOk());
    EXPECT_NE(mesh.pOctTree, nullptr);
    for (_sTri const* t : mesh.setTri)
        EXPECT_TRUE(IsCcw(t));
}

TEST(Delaunay, ExistingEdgeConstraintChangesNothing) {
    std::vector<CRkPoint3d> pts{{0.0, 0.0, 0.0}, {4.0, 0.0, 0.0}, {4.0, 3.0, 0.0}, {0.0, 3.0, 0.0}, {2.0, 1.4, 0.0}};
    CRkMeshData plain, constrained;
    CRkDelaunay t1(plain, 0.01), t2(constrained, 0.01);
    for (auto const& p : pts) {
        t1.AddVertex(p);
        t2.AddVertex(p);
    }
    t2.AddSegYS({pts[0], pts[4]}, -1, false);
    ASSERT_TRUE(t1.Delaunay());
    ASSERT_TRUE(t2.Delaunay());
    ASSERT_TRUE(HasEdge(plain, pts[0], pts[4]));
    std::vector<CRkTri3d> a, b;
    plain.OutputData(a);
    constrained.OutputData(b);
    EXPECT_EQ(a.size(), b.size());
}

TEST(Delaunay, ConstraintAcrossDelaunayEdgeIsRecovered) {
    // A flat rhombus: the Delaunay diagonal is the short one; the constraint forces the long one.
    std::vector<CRkPoint3d> pts{{0.0, 0.0, 0.0}, {10.0, -1.0, 0.0}, {20.0, 0.0, 0.0}, {10.0, 1.0, 0.0}};
    CRkMeshData mesh;
    CRkDelaunay tri(mesh, 0.01);
    for (auto const& p : pts)
        tri.AddVertex(p);
    tri.AddSegYS({pts[0], pts[2]}, false, false);
    ASSERT_TRUE(tri.Delaunay());
    EXPECT_TRUE(HasEdge(mesh, pts[0], pts[2]));
    EXPECT_FALSE(HasEdge(mesh, pts[1], pts[3]));
    EXPECT_EQ(mesh.TriNum(), 2);
    EXPECT_TRUE(mesh.IsMeshOk());
}

TEST(Delaunay, OutlineAndHole) {
    CRkMeshData mesh;
    CRkDelaunay tri(mesh, 0.01);
    const std::vector<CRkPoint3d> outline{{0.0, 0.0, 0.0}, {10.0, 0.0, 0.0}, {10.0, 10.0, 0.0}, {0.0, 10.0, 0.0}};
    const std::vector<CRkPoint3d> hole{{4.0, 4.0, 0.0}, {6.0, 4.0, 0.0}, {6.0, 6.0, 0.0}, {4.0, 6.0, 0.0}};
    ASSERT_TRUE(tri.SetOutline(outline));
    ASSERT_TRUE(tri.AddHoleLine(hole));
    EXPECT_FALSE(tri.AddHoleLine({{1.0, 1.0, 0.0}, {2.0, 2.0, 0.0}}));
    for (double x = 1.0; x < 10.0; x += 2.0)
        for (double y = 1.0; y < 10.0; y += 2.0)
            tri.AddVertex({x + 0.1 * y, y, 0.0});
    tri.AddVertex({5.0, 5.0, 0.0});  // inside the hole
    ASSERT_TRUE(tri.Delaunay());
    CRkPolyLine holeLine, outLine;
    holeLine.vecVertex = hole;
    outLine.vecVertex = outline;
    double area = 0.0;
    for (_sTri const* t : mesh.setTri) {
        const CRkPoint3d c = (*t->pVer[0] + *t->pVer[1] + *t->pVer[2]) / 3.0;
        int pos = 0;
        ASSERT_TRUE(holeLine.HitTest(c, pos, 0.0));
        EXPECT_NE(pos, 1);
        ASSERT_TRUE(outLine.HitTest(c, pos, 0.0));
        EXPECT_EQ(pos, 1);
        area += Cross(*t->pVer[0], *t->pVer[1], *t->pVer[2]) / 2.0;
    }
    EXPECT_NEAR(area, 96.0, 1e-9);
    for (_sVertex const* v : mesh.setVertex)
        EXPECT_FALSE(v->x == 5.0 && v->y == 5.0);
    EXPECT_TRUE(mesh.IsMeshOk());
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_TRUE(HasEdge(mesh, hole[k], hole[(k + 1) % 4]));
        EXPECT_TRUE(HasEdge(mesh, outline[k], outline[(k + 1) % 4]));
    }
}

TEST(Delaunay, IndexLeftUnbuiltOnRequest) {
    // Without the index the store holds the very same triangulation, and no index; by default the index
    // is built over all the triangles.
    auto triangulate = [](CRkMeshData& mesh, bool buildIndex) {
        CRkDelaunay tri(mesh, 0.01);
        if (!buildIndex)
            tri.SetBuildIndex(false);
        EXPECT_TRUE(tri.SetOutline({{0.0, 0.0, 1.0}, {10.0, 0.0, 2.0}, {10.0, 10.0, 3.0}, {0.0, 10.0, 4.0}}));
        EXPECT_TRUE(tri.AddSegYS({{1.0, 2.0, 0.0}, {9.0, 7.0, 0.0}}, false, false));
        for (double x = 0.5; x < 10.0; x += 1.7)
            for (double y = 0.5; y < 10.0; y += 1.3)
                tri.AddVertex({x + 0.05 * y, y, x * y / 10.0});
        return tri.Delaunay();
    };
    auto corners = [](CRkMeshData const& mesh) {
        std::vector<CRkTri3d> tris;
        mesh.OutputData(tris);
        std::set<std::vector<double>> all;
        for (CRkTri3d const& t : tris) {
            std::vector<double> c;
            for (CRkPoint3d const& p : t.pt)
                c.insert(c.end(), {p.x, p.y, p.z});
            all.insert(c);
        }
        return all;
    };
    CRkMeshData with, without;
    ASSERT_TRUE(triangulate(with, true));
    ASSERT_TRUE(triangulate(without, false));
    EXPECT_EQ(without.pOctTree, nullptr);
    ASSERT_NE(with.pOctTree, nullptr);
    EXPECT_EQ(with.pOctTree->Root()->nSubItems, with.TriNum());
    EXPECT_EQ(corners(with), corners(without));
    EXPECT_TRUE(without.IsMeshOk());
}

TEST(Delaunay, PointsAddedAfterTheTriangulationMergeIntoItsVertices) {
    // After a triangulation, with the index built or not, with crossing constraints split first or where
    // the recovery meets them, of few points or of many (whose vertex grid is set aside while the points
    // are triangulated): a point within the tolerance of a mesh vertex is that vertex; a point near one
    // the triangulation dropped (outside the outline) or clear of all is a new vertex of the store and
    // the triangulator.
    struct Case {
        const char* name;
        bool buildIndex;
        bool crossing;
        bool splitFirst;
        double step;  // between the points' rows and columns
    };
    const Case cases[] = {
        {"index, plain lines", true, false, false, 1.3},
        {"index, crossing lines split", true, true, true, 1.3},
        {"no index, plain lines", false, false, false, 1.3},
        {"no index, crossing lines split", false, true, true, 1.3},
        {"many points, index, plain lines", true, false, false, 0.11},
        {"many points, no index, plain lines", false, false, false, 0.11},
        {"many points, index, crossing lines split as recovered", true, true, false, 0.11},
        {"many points, no index, crossing lines split as recovered", false, true, false, 0.11},
    };
    const double tol = 0.01;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        CRkMeshData mesh(tol);
        CRkDelaunay tri(mesh, tol);
        tri.SetBuildIndex(c.buildIndex);
        tri.SetIsCheckYS(c.splitFirst);
        ASSERT_TRUE(tri.SetOutline({{0.0, 0.0, 1.0}, {10.0, 0.0, 2.0}, {10.0, 10.0, 3.0}, {0.0, 10.0, 4.0}}));
        ASSERT_TRUE(tri.AddSegYS({{1.0, 2.0, 0.0}, {9.0, 7.0, 0.0}}, -1, false));
        if (c.crossing) {
            ASSERT_TRUE(tri.AddSegYS({{1.0, 8.0, 0.0}, {8.0, 1.5, 0.0}}, -1, false));
        }
        for (double x = 0.5; x < 10.0; x += c.step * 17.0 / 13.0)
            for (double y = 0.5; y < 10.0; y += c.step)
                tri.AddVertex({x + 0.05 * y, y, x * y / 10.0});
        tri.AddVertex({20.0, 20.0, 0.0});
        ASSERT_TRUE(tri.Delaunay());
        EXPECT_EQ(mesh.pOctTree != nullptr, c.buildIndex);
        const std::vector<_sVertex*> kept(mesh.setVertex.begin(), mesh.setVertex.end());
        const size_t storeCount = mesh.setVertex.size(), ownCount = tri.setVertex.size();
        for (_sVertex* v : kept) {
            EXPECT_EQ(tri.AddVertex({v->x + 0.4 * tol, v->y - 0.3 * tol, 99.0}), v) << v->x << ", " << v->y;
            EXPECT_EQ(tri.AddVertex({v->x - 0.6 * tol, v->y + 0.5 * tol, 99.0}, 5), v) << v->x << ", " << v->y;
        }
        EXPECT_EQ(mesh.setVertex.size(), storeCount);
        EXPECT_EQ(tri.setVertex.size(), ownCount);
        for (CRkPoint3d const& p : {CRkPoint3d(20.003, 20.0, 0.0), CRkPoint3d(5.55, 5.55, 7.0)}) {
            _sVertex* added = tri.AddVertex(p);
            ASSERT_NE(added, nullptr);
            EXPECT_TRUE(std::find(kept.begin(), kept.end(), added) == kept.end());
            EXPECT_EQ(added->x, p.x);
            EXPECT_EQ(added->y, p.y);
            EXPECT_EQ(tri.AddVertex({p.x + 0.5 * tol, p.y, 0.0}), added);
        }
        EXPECT_EQ(mesh.setVertex.size(), storeCount + 2);
        EXPECT_EQ(tri.setVertex.size(), ownCount + 2);
    }
}

TEST(Delaunay, ResetAndKeptOuterTrianglesLeaveTheTriangulationAsAFreshOne) {
    // Each case as a fresh triangulator on a fresh store makes it; a triangulator reset after another case,
    // one that keeps the trimmed triangles (the others are then the very same triangles), and both at
    // once make the same triangles, each with the same corners in the same order and the same tags.
    using Setup = std::function<void(CRkDelaunay&)>;
    const std::vector<std::pair<char const*, Setup>> cases = {
        {"points only",
         [](CRkDelaunay& t) {
             for (double x = 0.0; x < 5.0; x += 1.1)
                 for (double y = 0.0; y < 4.0; y += 0.9)
                     t.AddVertex({x + 0.07 * y, y, x - y}, static_cast<int>(10 * x + y));
         }},
        {"outline, line and tagged points",
         [](CRkDelaunay& t) {
             for (int k = 0; k < 5; ++k)
                 t.AddVertex({1.0 + 0.7 * k, 1.0 + 0.3 * k, 0.0}, k);
             t.AddSegYS({{0.5, 3.0, 0.0}, {4.5, 0.5, 0.0}}, 7, false);
             t.SetOutline({{0.0, 0.0, 0.0}, {5.0, 0.0, 1.0}, {5.0, 4.0, 2.0}, {0.0, 4.0, 3.0}}, 9);
         }},
        {"triangle with split sides and one piece",
         [](CRkDelaunay& t) {
             t.AddVertex({1.0, 0.0, 0.0}, 0);
             t.AddVertex({0.5, 1.0, 0.0}, 1);
             t.AddSegYS({{1.0, 0.0, 0.0}, {0.5, 1.0, 0.0}}, false, false);
             t.SetOutline({{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {2.0, 0.0, 0.0}, {1.0, 2.0, 0.0}, {0.5, 1.0, 0.0}});
         }},
        {"outline and hole",
         [](CRkDelaunay& t) {
             t.SetOutline({{0.0, 0.0, 0.0}, {10.0, 0.0, 0.0}, {10.0, 10.0, 0.0}, {0.0, 10.0, 0.0}});
             t.AddHoleLine({{4.0, 4.0, 0.0}, {6.0, 4.0, 0.0}, {6.0, 6.0, 0.0}, {4.0, 6.0, 0.0}});
             for (double x = 1.0; x < 10.0; x += 2.0)
                 for (double y = 1.0; y < 10.0; y += 2.0)
                     t.AddVertex({x + 0.1 * y, y, 0.0});
         }},
        {"three points",
         [](CRkDelaunay& t) {
             t.AddVertex({0.0, 0.0, 0.0}, 1);
             t.AddVertex({1.0, 0.0, 0.0}, 2);
             t.AddVertex({0.0, 1.0, 0.0}, 3);
         }},
    };
    // The triangles as their corners and tags, in store order with the listed outer ones left out.
    using Corners = std::vector<std::array<double, 4>>;
    auto kept = [](CRkMeshData const& mesh, std::vector<_sTri*> const& outer) {
        std::vector<Corners> tris;
        for (_sTri* t : mesh.setTri) {
            if (std::find(outer.begin(), outer.end(), t) != outer.end())
                continue;
            Corners c;
            for (_sVertex const* v : t->pVer)
                c.push_back({v->x, v->y, v->z, static_cast<double>(v->nID)});
            tris.push_back(c);
        }
        std::sort(tris.begin(), tris.end());
        return tris;
    };
    for (double tol : {0.0, 0.01}) {
        CRkMeshData reusedStore(tol), bothStore(tol);
        CRkDelaunay reused(reusedStore, tol), both(bothStore, tol);
        both.SetKeepOuter(true);
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(std::string(cases[i].first) + (tol > 0.0 ? ", tolerance 0.01" : ", tolerance 0"));
            CRkMeshData freshStore(tol), keepStore(tol);
            CRkDelaunay fresh(freshStore, tol), keep(keepStore, tol);
            keep.SetKeepOuter(true);
            // The reused ones triangulate the case before this one first.
            Setup const& before = cases[(i + cases.size() - 1) % cases.size()].second;
            for (CRkDelaunay* t : {&reused, &both}) {
                t->Reset();
                before(*t);
                ASSERT_TRUE(t->Delaunay());
                t->Reset();
                EXPECT_TRUE(t->pMesh->setTri.empty());
                EXPECT_TRUE(t->pMesh->setVertex.empty());
                EXPECT_TRUE(t->OuterTriangles().empty());
            }
            for (CRkDelaunay* t : {&fresh, &keep, &reused, &both})
                cases[i].second(*t);
            ASSERT_TRUE(fresh.Delaunay());
            ASSERT_TRUE(keep.Delaunay());
            ASSERT_TRUE(reused.Delaunay());
            ASSERT_TRUE(both.Delaunay());
            EXPECT_TRUE(fresh.OuterTriangles().empty());
            EXPECT_TRUE(reused.OuterTriangles().empty());
            const std::vector<Corners> expected = kept(freshStore, {});
            EXPECT_EQ(kept(reusedStore, {}), expected);
            EXPECT_EQ(kept(keepStore, keep.OuterTriangles()), expected);
            EXPECT_EQ(kept(bothStore, both.OuterTriangles()), expected);
            // The outer list is in store order and names triangles of the store only.
            for (CRkDelaunay const* t : {&keep, &both}) {
                std::vector<_sTri*> const& outer = t->OuterTriangles();
                EXPECT_TRUE(std::is_sorted(outer.begin(), outer.end(), RecordOrder()));
                EXPECT_EQ(t->pMesh->setTri.size(), expected.size() + outer.size());
                for (_sTri* o : outer)
                    EXPECT_EQ(t->pMesh->setTri.count(o), 1u);
            }
        }
    }
}

TEST(Delaunay, LineTagsAndCrossingSplit) {
    CRkMeshData mesh;
    CRkDelaunay tri(mesh, 0.01);
    _sVertex* early = tri.AddVertex({5.0, 0.0, 0.0}, 7);
    ASSERT_TRUE(tri.AddSegYS({{0.0, 0.0, 0.0}, {5.0, 0.0, 0.0}, {10.0, 0.0, 0.0}}, false, true));
    EXPECT_FALSE(tri.AddSegYS({{0.0, 0.0, 0.0}}, true, true));
    EXPECT_EQ(early->nID, 7);
    for (_sVertex const* v : tri.setVertex) {
        if (v->x == 0.0 || v->x == 10.0) {
            EXPECT_EQ(v->nID, 1);
        }
    }
    EXPECT_EQ(tri.vecSeg.size(), 2u);

    CRkMeshData m2;
    CRkDelaunay t2(m2, 0.01);
    t2.AddSegYS({{0.0, 0.0, 0.0}, {10.0, 10.0, 10.0}}, -1, false);
    t2.AddSegYS({{0.0, 10.0, 50.0}, {10.0, 0.0, 50.0}}, -1, false);
    t2.SetIsCheckYS(true);
    ASSERT_TRUE(t2.Delaunay());
    EXPECT_EQ(t2.vecSeg.size(), 4u);
    bool found = false;
    for (_sVertex const* v : m2.setVertex) {
        if (std::abs(v->x - 5.0) < 1e-9 && std::abs(v->y - 5.0) < 1e-9) {
            found = true;
            EXPECT_NEAR(v->z, 5.0, 1e-9);  // on the first segment
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(m2.TriNum(), 4);
}

// The triangulator's vertex order is a strict weak order on points a tolerance or less apart, at cell
// borders, at -0 and 0, at infinities and NaN: never a < a, < transitive, and two points sort equal exactly
// when they share x and y (z plays no part).
TEST(Delaunay, VertexOrderIsAStrictWeakOrder) {
    const double tol = 0.01;
    const CompVertex2D order(tol);
    std::vector<double> values = {0.0, -0.0, tol / 2.0, -tol / 2.0, 0.004, 0.006, 0.009, 0.011, 0.015, 0.016,
                                  0.02, 1.0, 1.0 + tol / 2.0, 1.0 - 0.3 * tol, std::nextafter(0.005, 1.0),
                                  std::nextafter(0.005, 0.0), HUGE_VAL, -HUGE_VAL, std::nan("")};
    std::vector<_sVertex> points;
    for (double x : values) {
        for (double y : {0.0, 0.004, 0.006, 0.012, std::nan("")})
            points.emplace_back(CRkPoint3d(x, y, points.size() % 3 == 0 ? 5.0 : -1.0));
    }
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        CRkPoint3d const* a = &points[i];
        ASSERT_FALSE(order(a, a)) << i;
        for (size_t j = 0; j < n; ++j) {
            CRkPoint3d const* b = &points[j];
            const bool samePlace = (a->x == b->x || (std::isnan(a->x) && std::isnan(b->x))) &&
                                   (a->y == b->y || (std::isnan(a->y) && std::isnan(b->y)));
            ASSERT_EQ(!order(a, b) && !order(b, a), samePlace) << i << " " << j;
            ASSERT_EQ(CompVertex2D::SamePlace(a, b), samePlace) << i << " " << j;
            if (!order(a, b))
                continue;
            for (size_t k = 0; k < n; ++k) {
                if (order(b, &points[k])) {
                    ASSERT_TRUE(order(a, &points[k])) << i << " " << j << " " << k;
                }
            }
        }
    }
}

// The triangulator's vertex set answers as std::set<_sVertex*, CompVertex2D> under any mix of insertions
// (one at a time and many before a read), erasures by vertex, by place and by predicate, searches and
// clearing, with several vertices at one plan position (the first inserted is held until it is erased).
TEST(Delaunay, VertexSetActsAsOrderedSet) {
    const double tol = 0.01;
    // Sixty vertices at forty places: some alone, some sharing a place with others (differing in z),
    // some within the tolerance of others.
    std::vector<_sVertex> pool;
    for (int i = 0; i < 60; ++i) {
        const int place = i < 40 ? i : (i * 7) % 40;
        pool.emplace_back(CRkPoint3d(place % 8 * 0.007, place / 8 * 0.013, static_cast<double>(i)));
    }
    std::mt19937 rng(11);
    auto pick = [&] { return &pool[std::uniform_int_distribution<size_t>(0, pool.size() - 1)(rng)]; };
    auto same = [](DelaunayVertexSet const& own, std::set<_sVertex*, CompVertex2D> const& ref) {
        return own.size() == ref.size() && own.empty() == ref.empty() &&
               std::equal(own.begin(), own.end(), ref.begin(), ref.end());
    };
    for (int round = 0; round < 60; ++round) {
        DelaunayVertexSet own{CompVertex2D(tol)};
        std::set<_sVertex*, CompVertex2D> ref{CompVertex2D(tol)};
        EXPECT_EQ(own.key_comp().dTol, tol);
        // Rounds differ in how many insertions come between reads.
        const int burst = 1 + round % 4 * 6;
        for (int step = 0; step < 200; ++step) {
            switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
                case 0:
                case 1:
                case 2:
                case 3:
                    for (int k = std::uniform_int_distribution<int>(1, burst)(rng); k > 0; --k) {
                        _sVertex* v = pick();
                        own.insert(v);
                        ref.insert(v);
                    }
                    break;
                case 4: {
                    _sVertex* v = pick();
                    ASSERT_EQ(own.erase(v), ref.erase(v));
                    break;
                }
                case 5: {
                    _sVertex* v = pick();
                    auto at = own.find(v);
                    auto refAt = ref.find(v);
                    ASSERT_EQ(at == own.end(), refAt == ref.end());
                    ASSERT_EQ(own.count(v), ref.count(v));
                    if (at != own.end()) {
                        ASSERT_EQ(*at, *refAt);
                        if (step % 2 == 0) {
                            auto next = own.erase(at);
                            auto refNext = ref.erase(refAt);
                            ASSERT_EQ(next == own.end(), refNext == ref.end());
                            if (next != own.end()) {
                                ASSERT_EQ(*next, *refNext);
                            }
                        }
                    }
                    break;
                }
                case 6: {
                    // Dropped by a pure test of the vertex: by its z, so that of two at one place one may
                    // go and the other stay.
                    const int mod = std::uniform_int_distribution<int>(2, 7)(rng);
                    const int rest = std::uniform_int_distribution<int>(0, mod - 1)(rng);
                    auto drop = [mod, rest](_sVertex const* v) { return static_cast<int>(v->z) % mod == rest; };
                    own.erase_if(drop);
                    std::erase_if(ref, drop);
                    break;
                }
                case 7:
                case 8:
                    ASSERT_TRUE(same(own, ref)) << round << " " << step;
                    break;
                default:
                    if (step % 37 == 0) {
                        own.clear();
                        ref.clear();
                        ASSERT_TRUE(own.empty());
                    }
                    break;
            }
        }
        ASSERT_TRUE(same(own, ref)) << round;
    }
}

TEST(Delaunay, VertexSetSetAsideInAStoreHoldsTheStoresVertices) {
    // A set set aside as a store's vertices made before a creation number holds, at its next read or
    // change, what inserting those vertices in creation order would have made, followed by what was
    // inserted since; emptying it forgets the store.
    const double tol = 0.01;
    CRkMeshData store(1e-9);
    std::vector<CRkPoint3d> pts;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> coord(0.0, 0.2);
    for (int i = 0; i < 300; ++i)
        pts.emplace_back(coord(rng), coord(rng), static_cast<double>(i));
    store.InputData(pts, {}, true);
    std::vector<_sVertex*> made(store.setVertex.begin(), store.setVertex.end());
    ASSERT_EQ(made.size(), pts.size());
    std::sort(made.begin(), made.end(), [](_sVertex const* a, _sVertex const* b) { return a->nSerial < b->nSerial; });
    auto same = [](DelaunayVertexSet const& own, std::set<_sVertex*, CompVertex2D> const& ref) {
        return own.size() == ref.size() && std::equal(own.begin(), own.end(), ref.begin(), ref.end());
    };
    struct Case {
        const char* name;
        size_t below;     // vertices made before the number the set is set aside at
        size_t laterFrom; // the vertices from here on are inserted after it was set aside
        bool dropOdd;     // the first change is a drop of the vertices of odd z
        bool cleared;     // emptied before any read
    };
    const Case cases[] = {
        {"all of them, read at once", 300, 300, false, false},
        {"the first 200, then 50 more inserted", 200, 250, false, false},
        {"the first 200, changed first by a drop", 200, 250, true, false},
        {"none of them", 0, 40, false, false},
        {"emptied before it was read", 200, 300, false, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        DelaunayVertexSet own{CompVertex2D(tol)};
        std::set<_sVertex*, CompVertex2D> ref{CompVertex2D(tol)};
        for (size_t i = 0; i < c.below; ++i)
            ref.insert(made[i]);
        // What the set held before is replaced.
        own.insert(made.back());
        own.SetAsideIn(&store, c.below < made.size() ? made[c.below]->nSerial : store.setVertex.size() + 1000);
        EXPECT_TRUE(own.IsSetAside());
        for (size_t i = c.laterFrom; i < made.size(); ++i) {
            own.insert(made[i]);
            ref.insert(made[i]);
        }
        if (c.cleared) {
            own.clear();
            ref.clear();
            EXPECT_FALSE(own.IsSetAside());
        }
        if (c.dropOdd) {
            auto drop = [](_sVertex const* v) { return static_cast<int>(v->z) % 2 == 1; };
            own.erase_if(drop);
            std::erase_if(ref, drop);
        }
        EXPECT_EQ(own.empty(), ref.empty());
        EXPECT_TRUE(same(own, ref));
        EXPECT_FALSE(own.IsSetAside());
        EXPECT_EQ(own.erase(made[0]), ref.erase(made[0]));
        EXPECT_TRUE(same(own, ref));
    }
}

TEST(Delaunay, VertexSetAndMergingAfterALargeTriangulation) {
    // After a triangulation of many points (its lists of vertices given back once the store holds the
    // same vertices), the triangulator's vertex set holds the store's vertices in its order; points added
    // then merge into them as they would have, and a second triangulation of the lot is whole.
    struct Case {
        const char* name;
        bool outline;  // an outline leaving some points outside, a hole and a line
        bool buildIndex;
    };
    const Case cases[] = {
        {"points only", false, true},
        {"outline, hole and line", true, true},
        {"outline, hole and line, no index", true, false},
    };
    const double tol = 0.01;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        CRkMeshData mesh(tol);
        CRkDelaunay tri(mesh, tol);
        tri.SetBuildIndex(c.buildIndex);
        if (c.outline) {
            ASSERT_TRUE(tri.SetOutline({{0.0, 0.0, 0.0}, {80.0, 0.0, 0.0}, {80.0, 80.0, 0.0}, {0.0, 80.0, 0.0}}));
            ASSERT_TRUE(tri.AddHoleLine({{30.0, 30.0, 0.0}, {40.0, 30.0, 0.0}, {40.0, 40.0, 0.0}, {30.0, 40.0, 0.0}}));
            ASSERT_TRUE(tri.AddSegYS({{5.0, 60.0, 0.0}, {70.0, 75.0, 0.0}}, -1, false));
        }
        std::mt19937 rng(17);
        std::uniform_real_distribution<double> coord(0.5, 99.5);
        for (int i = 0; i < 6000; ++i)
            tri.AddVertex({coord(rng), coord(rng), static_cast<double>(i % 13)});
        ASSERT_TRUE(tri.Delaunay());
        auto ownOrder = [&mesh, &tri] {
            std::vector<_sVertex*> expected(mesh.setVertex.begin(), mesh.setVertex.end());
            std::sort(expected.begin(), expected.end(), tri.setVertex.key_comp());
            return std::equal(tri.setVertex.begin(), tri.setVertex.end(), expected.begin(), expected.end());
        };
        EXPECT_TRUE(ownOrder());
        const std::vector<_sVertex*> kept(mesh.setVertex.begin(), mesh.setVertex.end());
        for (size_t i = 0; i < kept.size(); i += 7) {
            _sVertex* v = kept[i];
            EXPECT_EQ(tri.AddVertex({v->x + 0.4 * tol, v->y - 0.3 * tol, 99.0}), v) << v->x << ", " << v->y;
        }
        EXPECT_EQ(mesh.setVertex.size(), kept.size());
        const size_t before = mesh.setVertex.size();
        for (int i = 0; i < 40; ++i)
            tri.AddVertex({coord(rng), coord(rng), 1.0});
        ASSERT_TRUE(tri.Delaunay());
        EXPECT_TRUE(mesh.IsMeshOk());
        EXPECT_TRUE(ownOrder());
        EXPECT_GT(mesh.setVertex.size(), before);
        if (!c.outline) {
            EXPECT_EQ(CountNonDelaunayEdges(mesh), 0);
        }
    }
}

// The triangulator's vertex marks answer as std::unordered_set<_sVertex*> under random insertions,
// erasures (which move later entries of a probe run back), lookups and clearing, from an empty table
// through several growths.
TEST(Delaunay, VertexMarksActAsHashSet) {
    std::vector<_sVertex> pool(700);
    std::mt19937 rng(23);
    for (int round = 0; round < 12; ++round) {
        cdt_detail::CdtVertexMarks marks;
        std::unordered_set<_sVertex const*> ref;
        // Rounds differ in how much of the pool they use: some stay in a small table, others grow it.
        const size_t span = round % 3 == 0 ? 20 : (round % 3 == 1 ? 150 : pool.size());
        auto pick = [&] { return &pool[std::uniform_int_distribution<size_t>(0, span - 1)(rng)]; };
        for (int step = 0; step < 4000; ++step) {
            _sVertex const* v = pick();
            switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
                case 0:
                case 1:
                case 2:
                case 3:
                    ASSERT_EQ(marks.insert(v), ref.insert(v).second);
                    break;
                case 4:
                case 5:
                case 6:
                    ASSERT_EQ(marks.erase(v), ref.erase(v));
                    break;
                case 7:
                case 8:
                    ASSERT_EQ(marks.count(v), ref.count(v));
                    break;
                default:
                    if (step % 500 == 9) {
                        marks.clear();
                        ref.clear();
                    }
                    break;
            }
            ASSERT_EQ(marks.size(), ref.size());
            ASSERT_EQ(marks.empty(), ref.empty());
        }
        for (size_t i = 0; i < span; ++i) {
            ASSERT_EQ(marks.count(&pool[i]), ref.count(&pool[i])) << round << " " << i;
        }
    }
}

// The triangulator's table of constraint edges answers as std::map<pair, std::vector<int>> under random
// additions of kinds, removals of edges (which move later entries of a probe run back), lookups and
// clearing, through several growths and with storage kept across clearing.
TEST(Delaunay, ConstraintEdgeTableActsAsMap) {
    std::vector<_sVertex> pool(2000);
    std::mt19937 rng(31);
    using Edge = cdt_detail::CdtEdgeKinds::Edge;
    for (int round = 0; round < 12; ++round) {
        cdt_detail::CdtEdgeKinds table;
        std::map<Edge, std::vector<int>> ref;
        // Rounds differ in how many vertices their edges join: few edges, enough to grow the table, or
        // so many that emptying the table gives its storage back.
        const size_t span = round % 3 == 0 ? 6 : (round % 3 == 1 ? 40 : pool.size());
        auto pick = [&] {
            _sVertex* a = &pool[std::uniform_int_distribution<size_t>(0, span - 1)(rng)];
            _sVertex* b = &pool[std::uniform_int_distribution<size_t>(0, span - 1)(rng)];
            return std::less<_sVertex*>()(b, a) ? Edge(b, a) : Edge(a, b);
        };
        for (int step = 0; step < 3000; ++step) {
            const Edge e = pick();
            switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
                case 0:
                case 1:
                case 2:
                case 3: {
                    const int kind = std::uniform_int_distribution<int>(-1, 4)(rng);
                    table.append(e, kind);
                    ref[e].push_back(kind);
                    break;
                }
                case 4:
                case 5: {
                    auto found = ref.find(e);
                    const std::vector<int> want = found == ref.end() ? std::vector<int>() : found->second;
                    if (found != ref.end())
                        ref.erase(found);
                    ASSERT_EQ(table.take(e), want);
                    break;
                }
                case 6:
                case 7:
                case 8: {
                    std::vector<int> const* got = table.find(e);
                    auto found = ref.find(e);
                    ASSERT_EQ(got != nullptr, found != ref.end());
                    ASSERT_EQ(table.count(e), ref.count(e));
                    if (got) {
                        ASSERT_EQ(*got, found->second);
                        ASSERT_TRUE(table.MayEnd(e.first) && table.MayEnd(e.second));
                    }
                    break;
                }
                default:
                    if (step % 400 == 9) {
                        table.clear();
                        ref.clear();
                    }
                    break;
            }
            ASSERT_EQ(table.size(), ref.size());
        }
        for (auto const& entry : ref) {
            std::vector<int> const* got = table.find(entry.first);
            ASSERT_NE(got, nullptr);
            ASSERT_EQ(*got, entry.second);
            // The filter of ends never turns away the end of an edge held.
            ASSERT_TRUE(table.MayEnd(entry.first.first));
            ASSERT_TRUE(table.MayEnd(entry.first.second));
        }
        // Walking the table visits every edge held once, and no edge taken out.
        std::map<Edge, int> visits;
        table.ForEachEdge([&visits](Edge const& e) { ++visits[e]; });
        ASSERT_EQ(visits.size(), ref.size());
        for (auto const& entry : visits) {
            ASSERT_EQ(entry.second, 1);
            ASSERT_EQ(ref.count(entry.first), 1u);
        }
        // Emptied, the table holds nothing and takes edges again.
        table.clear();
        EXPECT_EQ(table.size(), 0u);
        for (auto const& entry : ref)
            ASSERT_EQ(table.find(entry.first), nullptr);
        const Edge e = pick();
        table.append(e, 3);
        ASSERT_NE(table.find(e), nullptr);
        EXPECT_EQ(*table.find(e), std::vector<int>{3});
        EXPECT_TRUE(table.MayEnd(e.first) && table.MayEnd(e.second));
    }
}

TEST(Delaunay, GridWithDiagonalConstraints) {
    // Cocircular grid points: every cell's diagonal is a constraint, alternating direction.
    CRkMeshData mesh;
    CRkDelaunay tri(mesh, 0.01);
    const int n = 12;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            tri.AddVertex({double(i), double(j), 0.0});
    std::vector<std::pair<CRkPoint3d, CRkPoint3d>> diagonals;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if ((i + j) % 2 == 0)
                diagonals.push_back({{double(i), double(j), 0.0}, {i + 1.0, j + 1.0, 0.0}});
            else
                diagonals.push_back({{i + 1.0, double(j), 0.0}, {double(i), j + 1.0, 0.0}});
            tri.AddSegYS({diagonals.back().first, diagonals.back().second}, -1, false);
        }
    }
    ASSERT_TRUE(tri.Delaunay());
    EXPECT_EQ(mesh.TriNum(), 2 * n * n);
    for (auto const& d : diagonals)
        EXPECT_TRUE(HasEdge(mesh, d.first, d.second)) << d.first.x << "," << d.first.y;
    EXPECT_TRUE(mesh.IsMeshOk());
}

// The triangulator's vertex grid answers as a map from cell to its vertices, newest first, under random
// insertions, erasures, visits of a cell, erasures by a test and handing out and re-inserting every
// entry: few cells, so that vertices share cells, or many, so that the table grows; some rounds first
// fill cells elsewhere until the table is large enough that the latest vertices wait to go into it
// together.
TEST(Delaunay, VertexGridActsAsCellLists) {
    using Cell = std::pair<int64_t, int64_t>;
    std::vector<_sVertex> pool(300);
    std::mt19937 rng(47);
    const int64_t far = int64_t(1) << 62;
    for (int round = 0; round < 12; ++round) {
        cdt_detail::CdtVertexGrid grid;
        std::map<Cell, std::vector<_sVertex*>> ref;
        const int64_t span = round % 2 == 0 ? 3 : 2000;
        const int64_t filledFrom = int64_t(1) << 40;
        const bool filled = round == 2 || round == 5;
        if (filled) {
            for (int64_t k = 0; k < 20000; ++k) {
                const Cell c(filledFrom + k / 200, k % 200);
                grid.Insert(c.first, c.second, &pool[static_cast<size_t>(k) % pool.size()]);
                ref[c].push_back(&pool[static_cast<size_t>(k) % pool.size()]);
            }
        }
        auto pickCell = [&] {
            std::uniform_int_distribution<int64_t> at(-span, span);
            const int64_t i = at(rng), j = at(rng);
            // Now and then a cell at the ends of the range of cell indices.
            if (std::uniform_int_distribution<int>(0, 19)(rng) == 0)
                return Cell(i < 0 ? -far : far, j);
            return Cell(i, j);
        };
        auto visit = [&](Cell const& c) {
            std::vector<_sVertex*> seen;
            grid.ForEach(c.first, c.second, [&](_sVertex* v) { seen.push_back(v); });
            return seen;
        };
        auto count = [&] {
            size_t n = 0;
            for (auto const& cell : ref)
                n += cell.second.size();
            return n;
        };
        size_t held = count();
        for (int step = 0; step < 3000; ++step) {
            const Cell c = pickCell();
            _sVertex* v = &pool[std::uniform_int_distribution<size_t>(0, pool.size() - 1)(rng)];
            switch (std::uniform_int_distribution<int>(0, 11)(rng)) {
                case 0:
                case 1:
                case 2:
                case 3: {
                    grid.Insert(c.first, c.second, v);
                    std::vector<_sVertex*>& list = ref[c];
                    list.insert(list.begin(), v);
                    ++held;
                    break;
                }
                case 4:
                case 5: {
                    // A vertex of the cell (or one it does not hold).
                    std::vector<_sVertex*>& list = ref[c];
                    _sVertex* gone = !list.empty() && step % 3 != 0
                                         ? list[std::uniform_int_distribution<size_t>(0, list.size() - 1)(rng)]
                                         : v;
                    auto found = std::find(list.begin(), list.end(), gone);
                    ASSERT_EQ(grid.Erase(c.first, c.second, gone), found != list.end());
                    if (found != list.end()) {
                        list.erase(found);
                        --held;
                    }
                    break;
                }
                case 6:
                case 7:
                case 8: {
                    auto found = ref.find(c);
                    ASSERT_EQ(visit(c), found == ref.end() ? std::vector<_sVertex*>() : found->second);
                    break;
                }
                case 9: {
                    const size_t mod = std::uniform_int_distribution<size_t>(3, 9)(rng);
                    auto drop = [&](_sVertex* u) { return static_cast<size_t>(u - pool.data()) % mod == 0; };
                    grid.EraseIf(drop);
                    for (auto& cell : ref)
                        std::erase_if(cell.second, drop);
                    held = count();
                    break;
                }
                case 10: {
                    if (step % (filled ? 97 : 7) != 0)
                        break;
                    // Every entry, each cell's vertices oldest first; inserted again in their order they
                    // make a grid that visits every cell as before.
                    std::vector<cdt_detail::CdtVertexGrid::Entry> entries = grid.Release();
                    ASSERT_EQ(grid.Size(), 0u);
                    std::map<Cell, std::vector<_sVertex*>> got;
                    for (auto const& e : entries)
                        got[Cell(e.i, e.j)].insert(got[Cell(e.i, e.j)].begin(), e.v);
                    for (auto const& cell : ref) {
                        if (!cell.second.empty()) {
                            ASSERT_EQ(got[cell.first], cell.second);
                        }
                    }
                    ASSERT_EQ(entries.size(), held);
                    for (auto const& e : entries)
                        grid.Insert(e.i, e.j, e.v);
                    break;
                }
                default:
                    for (auto const& cell : ref) {
                        if (cell.first.first < filledFrom) {
                            ASSERT_EQ(visit(cell.first), cell.second) << round << " " << step;
                        }
                    }
                    break;
            }
            ASSERT_EQ(grid.Size(), held);
        }
        for (auto const& cell : ref) {
            ASSERT_EQ(visit(cell.first), cell.second) << round;
        }
    }
}

// Setting the grid aside with its table handed over gives the vertices as without, and the table's storage
// (a table of at least two slots a cell) is handed over whole; releasing only the storage hands over the
// same table. Either way the grid is empty (its cells hold none of the vertices it held) and takes vertices
// again.
TEST(Delaunay, VertexGridHandsOverItsTable) {
    std::vector<_sVertex> pool(5000);
    for (size_t cells : {size_t{10}, size_t{3000}}) {
        cdt_detail::CdtVertexGrid kept, handing, releasing;
        for (size_t k = 0; k < pool.size(); ++k) {
            const int64_t i = static_cast<int64_t>(k % cells), j = static_cast<int64_t>(k % 7);
            kept.Insert(i, j, &pool[k]);
            handing.Insert(i, j, &pool[k]);
            releasing.Insert(i, j, &pool[k]);
        }
        HandedStorage table, released;
        const std::vector<_sVertex*> expected = kept.ReleaseVertices();
        EXPECT_EQ(handing.ReleaseVertices(&table), expected);
        EXPECT_EQ(expected.size(), pool.size());
        ASSERT_NE(table.pData, nullptr);
        EXPECT_GE(table.nBytes, 2 * std::min(cells * 7, pool.size()) * (2 * sizeof(int64_t)));
        releasing.ReleaseStorage(&released);
        ASSERT_NE(released.pData, nullptr);
        EXPECT_EQ(released.nBytes, table.nBytes);
        ::operator delete(table.pData);
        ::operator delete(released.pData);
        for (cdt_detail::CdtVertexGrid* grid : {&handing, &releasing}) {
            EXPECT_EQ(grid->Size(), 0u);
            grid->Insert(1, 2, &pool[0]);
            std::vector<_sVertex*> seen;
            grid->ForEach(1, 2, [&](_sVertex* v) { seen.push_back(v); });
            EXPECT_EQ(seen, std::vector<_sVertex*>{&pool[0]});
        }
    }
}

TEST(Delaunay, RandomPointsAreDelaunay) {
    std::mt19937 gen(2024);
    std::uniform_real_distribution<double> pos(0.0, 100.0);
    for (int round = 0; round < 4; ++round) {
        std::vector<CRkPoint3d> pts;
        CRkMeshData mesh;
        CRkDelaunay tri(mesh, 0.01);
        for (int i = 0; i < 400; ++i) {
            pts.emplace_back(pos(gen), pos(gen), pos(gen));
            tri.AddVertex(pts.back());
        }
        ASSERT_TRUE(tri.Delaunay());
        EXPECT_TRUE(mesh.IsMeshOk());
        EXPECT_EQ(CountNonDelaunayEdges(mesh), 0);
        for (_sTri const* t : mesh.setTri)
            EXPECT_TRUE(IsCcw(t));
        // Every triangle we keep is one of CGAL's (hull slivers may be lost to the finite super triangle).
        const std::set<Triple> ours = OurTriples(mesh, pts);
        const std::set<Triple> theirs = CgalTriples(pts, {});
        for (Triple const& t : ours)
            EXPECT_TRUE(theirs.count(t)) << t[0] << " " << t[1] << " " << t[2];
        EXPECT_LE(ours.size(), theirs.size());
        EXPECT_GE(ours.size() * 50, theirs.size() * 48);  // at most 4 % lost along the hull
    }
}

// A triangulation without outline or holes deletes the super corners and every vertex left without a
// triangle, and no other: the store's vertices are exactly the corners of its triangles, in the store's
// order. A point without finite plan coordinates is stored as given but not triangulated, so its vertex is
// left without a triangle.
TEST(Delaunay, PointsAloneKeepExactlyTheVerticesWithTriangles) {
    const double inf = HUGE_VAL, nan = std::nan("");
    const CRkPoint3d notFinite[] = {{inf, 50.0, 0.0}, {50.0, nan, 0.0}, {-inf, -inf, 0.0}};
    struct Case {
        const char* name;
        int notFinite;  // how many of the points above are given too
    };
    const Case cases[] = {{"finite", 0}, {"one not finite", 1}, {"three not finite", 3}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 gen(31);
        std::uniform_real_distribution<double> pos(1.0, 99.0);
        std::vector<CRkPoint3d> pts{{0.0, 0.0, 0.0}, {100.0, 0.0, 0.0}, {100.0, 100.0, 0.0}, {0.0, 100.0, 0.0}};
        for (int i = 0; i < 300; ++i) {
            pts.emplace_back(pos(gen), pos(gen), 1.0);
            if (i % 100 == 50 && i / 100 < c.notFinite)
                pts.push_back(notFinite[i / 100]);
        }
        CRkMeshData mesh;
        CRkDelaunay tri(mesh, 0.01);
        for (CRkPoint3d const& p : pts)
            tri.AddVertex(p);
        ASSERT_TRUE(tri.Delaunay());
        EXPECT_TRUE(mesh.IsMeshOk());
        std::set<_sVertex const*> corners;
        for (_sTri const* t : mesh.setTri)
            corners.insert(t->pVer, t->pVer + 3);
        size_t held = 0;
        for (_sVertex const* v : mesh.setVertex) {
            EXPECT_FALSE(v->setTri.empty()) << v->x << " " << v->y;
            EXPECT_TRUE(corners.count(v));
            ++held;
        }
        EXPECT_EQ(held, corners.size());
        EXPECT_EQ(held, pts.size() - static_cast<size_t>(c.notFinite));
        EXPECT_TRUE(std::is_sorted(mesh.setVertex.begin(), mesh.setVertex.end(), mesh.setVertex.key_comp()));
    }
}

TEST(Delaunay, RandomConstrainedMatchesCgal) {
    std::mt19937 gen(77);
    std::uniform_real_distribution<double> pos(1.0, 99.0), step(-8.0, 8.0);
    for (int round = 0; round < 6; ++round) {
        std::vector<CRkPoint3d> pts{{0.0, 0.0, 0.0}, {100.0, 0.0, 0.0}, {100.0, 100.0, 0.0}, {0.0, 100.0, 0.0}};
        std::vector<std::pair<int, int>> cons{{0, 1}, {1, 2}, {2, 3}, {3, 0}};
        for (int i = 0; i < 300; ++i)
            pts.emplace_back(pos(gen), pos(gen), pos(gen));
        // Short constraints between random points, none crossing another.
        for (int tries = 0; tries < 200 && cons.size() < 40; ++tries) {
            const CRkPoint3d a(pos(gen), pos(gen), 0.0);
            const CRkPoint3d b(std::clamp(a.x + step(gen), 1.0, 99.0), std::clamp(a.y + step(gen), 1.0, 99.0), 0.0);
            bool crosses = false;
            for (auto const& c : cons)
                crosses = crosses || SegmentsCross(a, b, pts[c.first], pts[c.second]);
            for (auto const& p : pts)
                crosses = crosses || CGAL::squared_distance(K::Segment_2(P2(a), P2(b)), P2(p)) < 1e-4;
            if (crosses)
                continue;
            pts.push_back(a);
            pts.push_back(b);
            cons.emplace_back(int(pts.size()) - 2, int(pts.size()) - 1);
        }
        CRkMeshData mesh;
        CRkDelaunay tri(mesh, 0.01);
        tri.SetOutline({pts[0], pts[1], pts[2], pts[3]});
        for (size_t i = 4; i < pts.size(); ++i)
            tri.AddVertex(pts[i]);
        for (size_t c = 4; c < cons.size(); ++c)
            tri.AddSegYS({pts[cons[c].first], pts[cons[c].second]}, -1, false);
        ASSERT_TRUE(tri.Delaunay());
        EXPECT_TRUE(mesh.IsMeshOk());
        for (auto const& c : cons)
            EXPECT_TRUE(HasEdge(mesh, pts[c.first], pts[c.second])) << "round " << round;
        std::set<std::pair<CRkPoint3d const*, CRkPoint3d const*>> constrained;
        for (_sEdge const* e : mesh.setEdge) {
            for (auto const& c : cons) {
                if (CRkSeg3d::IsSameSeg(*e->pVer1, *e->pVer2, pts[c.first], pts[c.second]))
                    constrained.insert({e->pVer1, e->pVer2});
            }
        }
        EXPECT_EQ(CountNonDelaunayEdges(mesh, constrained), 0);
        const std::set<Triple> ours = OurTriples(mesh, pts);
        const std::set<Triple> theirs = CgalTriples(pts, cons);
        EXPECT_EQ(ours.size(), theirs.size());
        EXPECT_EQ(ours, theirs) << "round " << round;
    }
}
