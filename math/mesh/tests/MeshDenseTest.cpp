// Densification (by a triangle's lists and by records), digging a polygon,
// and sorting triangles into the sides of inserted lines.

#include "math/mesh/RkMeshQuery.h"
#include "math/mesh/RkMeshTrans.h"
#include "math/mesh/RkWqdGeoFunc.h"

#include "MeshBuilders.h"
#include "PointExpect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

using namespace WqdTriMesh;
using RkWqdGeo::CGeoVector;

namespace {

CRkPoint3d P3(double x, double y, double z) {
    return CRkPoint3d(x, y, z);
}

double Area3D(CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d const& c) {
    return 0.5 * (CGeoVector(b - a) ^ CGeoVector(c - a)).Length();
}

double MeshArea(CRkMeshData const& mesh) {
    double sum = 0.0;
    for (_sTri const* t : mesh.setTri)
        sum += Area3D(*t->pVer[0], *t->pVer[1], *t->pVer[2]);
    return sum;
}

// The triangle whose corners are at these three positions (in any rotation of the order), or null.
_sTri* TriAt(CRkMeshData const& mesh, CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d const& c) {
    for (_sTri* t : mesh.setTri) {
        for (int r = 0; r < 3; ++r) {
            if (*t->pVer[r] == a && *t->pVer[(r + 1) % 3] == b && *t->pVer[(r + 2) % 3] == c)
                return t;
        }
    }
    return nullptr;
}

// Two triangles of a unit square on the plane z = 0.5 x + 0.25 y + 1 (a tilted plane).
void LoadTiltedPair(CRkMeshData& mesh) {
    auto z = [](double x, double y) { return 0.5 * x + 0.25 * y + 1.0; };
    const CRkPoint3d a(0, 0, z(0, 0)), b(4, 0, z(4, 0)), c(4, 4, z(4, 4)), d(0, 4, z(0, 4));
    mesh.InputData(std::vector<CRkTri3d>{{a, b, c}, {a, c, d}}, true);
}

// The plan area of the closed polygon (absolute), measured from its first point.
double PolygonArea(std::vector<CRkPoint3d> const& pts) {
    double area = 0.0;
    for (size_t i = 1; i + 1 < pts.size(); ++i)
        area += (pts[i].x - pts[0].x) * (pts[i + 1].y - pts[0].y) - (pts[i + 1].x - pts[0].x) * (pts[i].y - pts[0].y);
    return std::fabs(0.5 * area);
}

double TiltedZ(double x, double y) {
    return 0.5 * x + 0.25 * y + 1.0;
}

bool OnTiltedPlane(CRkMeshData const& mesh) {
    for (_sVertex const* v : mesh.setVertex) {
        if (std::fabs(v->z - TiltedZ(v->x, v->y)) > 1e-9)
            return false;
    }
    return true;
}

}  // namespace

// --- densification by the triangle's lists ---

TEST(MeshDense, LinesOnlyAndEndsNearTheSides) {
    struct Case {
        char const* name;
        double endOffset;  // distance of the line's ends beyond the triangle's sides
        bool densified;
    } cases[] = {
        {"ends on the sides", 0.0, true},
        {"ends 5e-5 off the sides", 5e-5, true},
        {"ends 2e-4 off the sides", 2e-4, false},
    };
    for (Case const& c : cases) {
        CRkMeshData mesh;
        LoadTiltedPair(mesh);
        _sTri* t = TriAt(mesh, P3(0, 0, 1), P3(4, 0, 3), P3(4, 4, 4));
        ASSERT_NE(t, nullptr);
        const double area = MeshArea(mesh);
        // A line across the lower triangle from side y = 0 to side x = 4, lying in its plane.
        const double e = c.endOffset;
        const CRkPoint3d from(2.0, -e, TiltedZ(2.0, -e)), mid(3.0, 0.5, TiltedZ(3.0, 0.5)),
            to(4.0 + e, 1.0, TiltedZ(4.0 + e, 1.0));
        CRkPolyLine line;
        line.vecVertex = {from, mid, to};
        t->vecPl.push_back(line);
        CRkMeshTrans trans(mesh);
        trans.DenseTri(t);
        EXPECT_TRUE(mesh.IsMeshOk()) << c.name;
        if (!c.densified) {
            EXPECT_EQ(mesh.TriNum(), 2) << c.name;
            EXPECT_EQ(t->nSign, 1) << c.name;
            continue;
        }
        EXPECT_GT(mesh.TriNum(), 4) << c.name;
        EXPECT_TRUE(OnTiltedPlane(mesh)) << c.name;
        if (e == 0.0) {
            EXPECT_NEAR(MeshArea(mesh), area, 1e-9 * area) << c.name;
        }
        // The ends are inserted where they are, not projected onto the sides.
        std::set<std::pair<double, double>> plan;
        for (_sVertex const* v : mesh.setVertex)
            plan.insert({v->x, v->y});
        EXPECT_TRUE(plan.count({2.0, -e}) && plan.count({4.0 + e, 1.0}) && plan.count({3.0, 0.5})) << c.name;
    }
}

TEST(MeshDense, EmptyListsLeaveTheTriangle) {
    CRkMeshData mesh;
    LoadTiltedPair(mesh);
    _sTri* t = TriAt(mesh, P3(0, 0, 1), P3(4, 0, 3), P3(4, 4, 4));
    t->vecPt.push_back(P3(3.0, 1.0, TiltedZ(3.0, 1.0)));
    CRkMeshTrans(mesh).DenseTri(t);
    EXPECT_EQ(mesh.TriNum(), 2);
    EXPECT_TRUE(mesh.setTri.count(t));
    EXPECT_EQ(t->nSign, -1);
}

TEST(MeshDense, LineAcrossSharesOneSignPerPiece) {
    CRkMeshData mesh;
    LoadTiltedPair(mesh);
    _sTri* t = TriAt(mesh, P3(0, 0, 1), P3(4, 0, 3), P3(4, 4, 4));
    CRkPolyLine line;
    // From side y = 0 to side x = 4 through an inner vertex within 1e-4 of nothing, and a loose point.
    line.vecVertex = {P3(1.0, 0.0, TiltedZ(1.0, 0.0)), P3(3.0, 0.7, TiltedZ(3.0, 0.7)), P3(4.0, 2.0, TiltedZ(4, 2))};
    t->vecPl.push_back(line);
    t->vecPt.push_back(P3(3.5, 0.4, TiltedZ(3.5, 0.4)));
    t->bMark = true;
    CRkMeshTrans trans(mesh);
    const double area = MeshArea(mesh);
    trans.DenseTri(t);
    ASSERT_TRUE(mesh.IsMeshOk());
    EXPECT_NEAR(MeshArea(mesh), area, 1e-9 * area);
    EXPECT_TRUE(OnTiltedPlane(mesh));
    // Each of the two pieces has a triangle on either side carrying one number shared by exactly those two.
    std::map<int, int> carriers;
    int marked = 0;
    for (_sTri const* n : mesh.setTri) {
        for (int s : n->vecSign)
            ++carriers[s];
        marked += n->bMark;
    }
    ASSERT_EQ(carriers.size(), 2u);
    for (auto const& [sign, count] : carriers)
        EXPECT_EQ(count, 2) << sign;
    EXPECT_EQ(mesh.nSignNum, 3);
    EXPECT_EQ(marked, mesh.TriNum() - 1);  // the fan keeps the mark; the other triangle never had one
    // The loose point is a vertex of the fan.
    EXPECT_TRUE(std::any_of(mesh.setVertex.begin(), mesh.setVertex.end(),
                            [](_sVertex const* v) { return v->x == 3.5 && v->y == 0.4; }));
}

TEST(MeshDense, InnerVertexNearCornerAndPieceAlongSide) {
    CRkMeshData mesh;
    LoadTiltedPair(mesh);
    _sTri* lower = TriAt(mesh, P3(0, 0, 1), P3(4, 0, 3), P3(4, 4, 4));
    _sTri* upper = TriAt(mesh, P3(0, 0, 1), P3(4, 4, 4), P3(0, 4, 2));
    ASSERT_TRUE(lower && upper);
    // A line along the whole diagonal (the side shared with the upper triangle), then into the triangle and
    // out at side x = 4; its first vertex lies within 1e-4 of the corner (0, 0).
    CRkPolyLine line;
    line.vecVertex = {P3(5e-5, 5e-5, TiltedZ(5e-5, 5e-5)), P3(4.0, 4.0, TiltedZ(4, 4)), P3(3.0, 1.0, TiltedZ(3, 1)),
                      P3(4.0, 1.0, TiltedZ(4, 1))};
    lower->vecPl.push_back(line);
    CRkMeshTrans trans(mesh);
    trans.DenseTri(lower);
    ASSERT_TRUE(mesh.IsMeshOk());
    // The first vertex became the corner: no vertex near (5e-5, 5e-5).
    for (_sVertex const* v : mesh.setVertex)
        EXPECT_FALSE(v->x > 0 && v->x < 1e-4);
    // The piece along the shared side: the new triangle there and the upper neighbour share a number.
    EXPECT_FALSE(upper->vecSign.empty());
    int sharing = 0;
    for (_sTri const* n : mesh.setTri) {
        if (n != upper && std::find(n->vecSign.begin(), n->vecSign.end(), upper->vecSign.front()) != n->vecSign.end())
            ++sharing;
    }
    EXPECT_EQ(sharing, 1);

    // When the neighbour's own lines hold that piece, it is given no number.
    CRkMeshData mesh2;
    LoadTiltedPair(mesh2);
    lower = TriAt(mesh2, P3(0, 0, 1), P3(4, 0, 3), P3(4, 4, 4));
    upper = TriAt(mesh2, P3(0, 0, 1), P3(4, 4, 4), P3(0, 4, 2));
    lower->vecPl.push_back(line);
    CRkPolyLine own;
    own.vecVertex = {P3(0, 0, 1), P3(4.0, 4.0, TiltedZ(4, 4))};
    upper->vecPl.push_back(own);
    CRkMeshTrans(mesh2).DenseTri(lower);
    EXPECT_TRUE(upper->vecSign.empty());
}

// --- densification by a record ---

TEST(MeshDense, RecordWithoutPiecesRecreatesTheTriangle) {
    CRkMeshData mesh;
    LoadTiltedPair(mesh);
    _sTri* t = TriAt(mesh, P3(0, 0, 1), P3(4, 0, 3), P3(4, 4, 4));
    t->nVisit = 5;
    _sDenseTri record;
    record.pTri = t;
    std::set<_sEdgeConVer*, CompEdgeConVer> cons;
    CRkMeshTrans(mesh).DenseTri(&record, cons);
    ASSERT_TRUE(mesh.IsMeshOk());
    EXPECT_EQ(mesh.TriNum(), 2);
    _sTri* again = TriAt(mesh, P3(0, 0, 1), P3(4, 0, 3), P3(4, 4, 4));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->nVisit, 5);
}

TEST(MeshDense, RecordPiecesAttachAndMarkTheirEdges) {
    CRkMeshData mesh;
    LoadTiltedPair(mesh);
    _sTri* t = TriAt(mesh, P3(0, 0, 1), P3(4, 0, 3), P3(4, 4, 4));
    const double area = MeshArea(mesh);
    // A piece from a point of side y = 0 (split record of that edge) to a point 0.004 from corner (4, 4).
    _sVertex onSide(P3(2.0, 0.0, TiltedZ(2, 0)));
    _sVertex nearCorner(P3(3.997, 3.998, TiltedZ(3.997, 3.998)));
    _sEdgeConVer split;
    split.pConEdge = t->pEdge[0];
    split.vecConVer = {&onSide};
    std::set<_sEdgeConVer*, CompEdgeConVer> cons = {&split};
    _sDenseTri record;
    record.pTri = t;
    record.vecConSeg.emplace_back(&onSide, &nearCorner);
    CRkMeshTrans(mesh).DenseTri(&record, cons);
    ASSERT_TRUE(mesh.IsMeshOk());
    EXPECT_NEAR(MeshArea(mesh), area, 1e-9 * area);
    EXPECT_EQ(mesh.TriNum(), 3);  // the lower triangle split in two at (2, 0) towards the corner
    int marked = 0;
    for (_sEdge const* e : mesh.setEdge) {
        if (!e->bMark)
            continue;
        ++marked;
        const bool corner = (*e->pVer1 == P3(4, 4, 4)) || (*e->pVer2 == P3(4, 4, 4));
        EXPECT_TRUE(corner);
    }
    EXPECT_EQ(marked, 1);
}

TEST(MeshDense, RecordLineStaysUnbrokenWhereVerticesCrowd) {
    // One line P-X-W-Y-Z whose middle vertex W lies within 0.01 of both X and Y, which are 0.014 apart:
    // W must become one mesh vertex for both of its pieces whatever order the pieces come in, so that the
    // marked edges still lead from P to Z.
    CRkMeshData mesh;
    LoadTiltedPair(mesh);
    _sTri* t = TriAt(mesh, P3(0, 0, 1), P3(4, 0, 3), P3(4, 4, 4));
    auto at = [](double x, double y) { return P3(x, y, TiltedZ(x, y)); };
    _sVertex p(at(3.0, 0.5)), x(at(2.993, 1.5)), w(at(3.0, 1.5)), y(at(3.007, 1.5)), z(at(3.5, 2.0));
    std::set<_sEdgeConVer*, CompEdgeConVer> cons;
    _sDenseTri record;
    record.pTri = t;
    record.vecConSeg = {{&y, &z}, {&w, &y}, {&p, &x}, {&x, &w}};
    CRkMeshTrans(mesh).DenseTri(&record, cons);
    ASSERT_TRUE(mesh.IsMeshOk());
    std::map<_sVertex const*, std::vector<_sVertex const*>> marked;
    for (_sEdge const* e : mesh.setEdge) {
        if (e->bMark) {
            marked[e->pVer1].push_back(e->pVer2);
            marked[e->pVer2].push_back(e->pVer1);
        }
    }
    std::vector<_sVertex const*> todo;
    std::set<_sVertex const*> reached;
    for (_sVertex const* v : mesh.setVertex) {
        if (*v == p)
            todo.push_back(v);
    }
    while (!todo.empty()) {
        _sVertex const* v = todo.back();
        todo.pop_back();
        if (reached.insert(v).second)
            todo.insert(todo.end(), marked[v].begin(), marked[v].end());
    }
    EXPECT_TRUE(std::any_of(reached.begin(), reached.end(), [&](_sVertex const* v) { return *v == z; }));
}

TEST(MeshDense, SamePointIsTheFirstWithinOneCentimetre) {
    CRkMeshData mesh;
    mesh_test::LoadGridTin(mesh, 3, 3, 1.0, [](double, double) { return 0.0; });
    CRkMeshTrans trans(mesh);
    struct Case {
        CRkPoint3d p;
        bool found;
    } cases[] = {{P3(1.0, 1.0, 0.0), true}, {P3(1.006, 1.007, 0.0), true}, {P3(1.008, 1.008, 0.0), false},
                 {P3(2.0, 2.0, 0.0099), true}, {P3(5.0, 5.0, 0.0), false}};
    for (Case const& c : cases) {
        _sVertex probe(c.p);
        _sVertex* v = trans.FindSamePt(&probe);
        EXPECT_EQ(v != nullptr, c.found) << c.p;
        if (v) {
            EXPECT_LT(v->Dist2(c.p), 1e-4);
        }
    }
}

// --- digging ---

TEST(MeshDig, SquareInsideAndOutside) {
    struct Case {
        char const* name;
        std::vector<CRkPoint3d> square;
    } cases[] = {
        {"general", {P3(2.3, 2.2, 0), P3(5.6, 2.2, 0), P3(5.6, 6.1, 0), P3(2.3, 6.1, 0)}},
        {"last point repeated", {P3(2.3, 2.2, 0), P3(5.6, 2.2, 0), P3(5.6, 6.1, 0), P3(2.3, 6.1, 0), P3(2.3, 2.2, 0)}},
        {"sides on grid lines, corners on vertices", {P3(2, 2, 0), P3(6, 2, 0), P3(6, 6, 0), P3(2, 6, 0)}},
        {"clockwise", {P3(2.3, 2.2, 0), P3(2.3, 6.1, 0), P3(5.6, 6.1, 0), P3(5.6, 2.2, 0)}},
    };
    for (Case const& c : cases) {
        for (bool inside : {true, false}) {
            CRkMeshData mesh;
            mesh_test::LoadGridTin(mesh, 8, 8, 1.0, [](double x, double y) { return 0.1 * x - 0.2 * y; });
            const double squareArea = PolygonArea(c.square);
            CRkMeshTrans(mesh).DigPolygon(c.square, inside);
            ASSERT_TRUE(mesh.IsMeshOk()) << c.name;
            const double expected = inside ? 64.0 - squareArea : squareArea;
            EXPECT_NEAR(std::fabs(mesh_test::PlanArea(mesh)), expected, 1e-9) << c.name << inside;
            // The border runs along the square: every remaining vertex is outside (or on) / inside it.
            for (_sVertex const* v : mesh.setVertex) {
                const int side = RkWqdGeo::IsPtInPolygon(c.square, *v, 1e-6);
                EXPECT_NE(side, inside ? 1 : 0) << c.name << " " << *v;
                EXPECT_NEAR(v->z, 0.1 * v->x - 0.2 * v->y, 1e-9);
            }
            EXPECT_EQ(mesh.setVertex.size() > 0, true);
            for (_sTri const* t : mesh.setTri)
                EXPECT_EQ(t->nSign, -1);
        }
    }
}

// A polygon whose points lie exactly on existing edges (between their ends): sides running along grid
// lines with points in the middle of a grid edge, and a corner on a cell's diagonal. The dug border passes
// through every point of the polygon, on both sides of the cut, so nothing cracks where another surface
// is joined along it.
TEST(MeshDig, PointsOnExistingEdgesBecomeBorderVertices) {
    struct Case {
        char const* name;
        std::vector<CRkPoint3d> polygon;
    } cases[] = {
        {"side along a grid row, split inside one edge",
         {P3(2, 2.37, 0), P3(2, 3, 0), P3(2, 3.37, 0), P3(2, 4, 0), P3(6, 4, 0), P3(6, 2.37, 0)}},
        {"several points inside one row edge",
         {P3(2.2, 2, 0), P3(2.37, 2, 0), P3(2.6, 2, 0), P3(2.8, 2, 0), P3(6, 2, 0), P3(6, 5, 0), P3(2.2, 5, 0)}},
        {"corners on diagonals and on grid edges",
         {P3(2.5, 2.5, 0), P3(4.5, 2, 0), P3(6, 3.5, 0), P3(5.5, 5.5, 0), P3(3, 5.63, 0)}},
        {"a corner touching a grid edge from one side", {P3(2.2, 2.2, 0), P3(5.8, 2.2, 0), P3(3.5, 3, 0)}},
    };
    auto onBorder = [](CRkMeshData const& mesh, CRkPoint3d const& p) {
        for (_sEdge const* e : mesh.setEdge) {
            const bool border = (e->pTri1 == nullptr) != (e->pTri2 == nullptr);
            if (border && (e->pVer1->Dist2d2(p) < 1e-12 || e->pVer2->Dist2d2(p) < 1e-12))
                return true;
        }
        return false;
    };
    // Near the origin, and far from it with millimetre offsets (where the points sit on the edges only up
    // to rounding).
    for (CRkPoint3d const origin : {P3(0, 0, 0), P3(1.0e6 + 0.001, 3.0e6 + 0.002, 0)}) {
        for (Case const& c : cases) {
            std::vector<CRkPoint3d> polygon;
            for (CRkPoint3d const& p : c.polygon)
                polygon.push_back(P3(origin.x + p.x, origin.y + p.y, 0));
            for (bool inside : {true, false}) {
                const std::string what = std::string(c.name) + (inside ? ", inside" : ", outside") +
                                         (origin.x > 0 ? ", far" : "");
                CRkMeshData mesh;
                mesh_test::LoadGridTin(
                    mesh, 8, 8, 1.0, [&](double x, double y) { return 0.3 * (x - origin.x) + 0.1 * (y - origin.y); },
                    origin.x, origin.y);
                CRkMeshTrans(mesh).DigPolygon(polygon, inside);
                ASSERT_TRUE(mesh.IsMeshOk()) << what;
                const double area = PolygonArea(polygon);
                EXPECT_NEAR(mesh_test::PlanArea(mesh), inside ? 64.0 - area : area, 1e-6) << what;
                for (CRkPoint3d const& p : polygon)
                    EXPECT_TRUE(onBorder(mesh, p)) << what << " " << p;
                // No crack: every border edge runs along the polygon or along the grid's own outline.
                for (_sEdge const* e : mesh.setEdge) {
                    if ((e->pTri1 == nullptr) == (e->pTri2 == nullptr))
                        continue;
                    const CRkPoint3d mid = (*e->pVer1 + *e->pVer2) * 0.5 - origin;
                    const bool onGridOutline = mid.x < 1e-6 || mid.x > 8 - 1e-6 || mid.y < 1e-6 || mid.y > 8 - 1e-6;
                    EXPECT_TRUE(onGridOutline || RkWqdGeo::IsPtInPolygon(c.polygon, mid, 1e-6) == -1)
                        << what << " " << *e->pVer1 << " " << *e->pVer2;
                }
                // The other vertices lie on the kept side (the polygon's own points count as on its border).
                for (_sVertex const* v : mesh.setVertex) {
                    auto isPolygonPoint = [&](CRkPoint3d const& p) { return v->Dist2d2(p) < 1e-12; };
                    if (std::none_of(polygon.begin(), polygon.end(), isPolygonPoint)) {
                        EXPECT_NE(RkWqdGeo::IsPtInPolygon(polygon, *v, 1e-6), inside ? 1 : 0) << what << " " << *v;
                    }
                }
            }
        }
    }
}

TEST(MeshDig, FewPointsAndUprightTriangles) {
    CRkMeshData mesh;
    mesh_test::LoadGridTin(mesh, 4, 4, 1.0, [](double, double) { return 0.0; });
    CRkMeshTrans(mesh).DigPolygon({P3(1, 1, 0), P3(2, 2, 0)}, true);
    EXPECT_EQ(mesh.TriNum(), 32);
    // A corner without a finite plan position leaves the mesh as it is, digging inside or outside.
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        for (bool inside : {true, false}) {
            CRkMeshTrans(mesh).DigPolygon({P3(0.5, 0.5, 0), P3(bad, 0.5, 0), P3(3.5, 3.5, 0), P3(0.5, 3.5, 0)}, inside);
            EXPECT_EQ(mesh.TriNum(), 32) << bad << (inside ? " inside" : " outside");
            EXPECT_EQ(mesh.setVertex.size(), 25u) << bad;
        }
    }
    // A vertical triangle standing in a side's vertical plane is left as it is.
    CRkMeshData wall;
    wall.InputData(std::vector<CRkTri3d>{{P3(0, 1, 0), P3(4, 1, 0), P3(2, 1, 3)}}, true);
    std::vector<_sVertex*> vers;
    std::set<_sEdgeConVer*, CompEdgeConVer> cons;
    std::set<_sDenseTri*, CompDenseTri> dense;
    EXPECT_EQ(CRkMeshTrans::IntersectMapSegAndTri3D(*wall.setTri.begin(), P3(-1, 1, 0), P3(5, 1, 0), vers, cons,
                                                     dense, 0.01),
              1);
    EXPECT_TRUE(vers.empty() && cons.empty() && dense.empty());
    // A side touching a triangle at one corner records one vertex and no piece.
    CRkMeshData flat;
    flat.InputData(std::vector<CRkTri3d>{{P3(0, 0, 0), P3(2, 0, 0), P3(0, 2, 0)}}, true);
    EXPECT_EQ(CRkMeshTrans::IntersectMapSegAndTri3D(*flat.setTri.begin(), P3(2, 0, 0), P3(3, -1, 0), vers, cons,
                                                     dense, 0.01),
              3);
    EXPECT_EQ(vers.size(), 1u);
    EXPECT_TRUE(cons.empty() && dense.empty());
    for (_sVertex* v : vers)
        delete v;
}

TEST(MeshDig, MillimetreDetailAtLargeCoordinates) {
    CRkMeshData mesh;
    const double x0 = 1.0e6 + 0.001, y0 = 3.0e6 + 0.002;
    mesh_test::LoadGridTin(mesh, 10, 10, 1.0, [&](double x, double) { return 20.0 + 0.01 * (x - x0); }, x0, y0);
    const std::vector<CRkPoint3d> polygon = {P3(x0 + 2.3456, y0 + 2.4567, 0), P3(x0 + 7.5123, y0 + 2.4567, 0),
                                             P3(x0 + 7.5123, y0 + 5.0321, 0), P3(x0 + 5.0432, y0 + 7.9876, 0),
                                             P3(x0 + 2.3456, y0 + 7.9876, 0)};
    CRkMeshTrans(mesh).DigPolygon(polygon, false);
    ASSERT_TRUE(mesh.IsMeshOk());
    EXPECT_NEAR(mesh_test::PlanArea(mesh), PolygonArea(polygon), 1e-6);
}

// --- sorting into sides ---

TEST(MeshSort, ClosedLineMakesTwoRegions) {
    // A flat 6 x 6 grid densified along a closed square line; the other mesh is a box around the square's
    // inside, so the inner region is inside it and the outer one outside.
    CRkMeshData mesh, box;
    mesh_test::LoadGridTin(mesh, 6, 6, 1.0, [](double, double) { return 0.0; });
    mesh_test::LoadBox(box, P3(1.5, 1.5, -1), P3(4.5, 4.5, 1));
    CRkMeshQuery q(mesh);
    const std::vector<CRkPoint3d> square = {P3(1.5, 1.5, 0), P3(4.5, 1.5, 0), P3(4.5, 4.5, 0), P3(1.5, 4.5, 0)};
    // Lines on the triangles under the square, as the map projection finds them.
    std::vector<CRkSeg3d> pieces;
    ASSERT_TRUE(q.GetMapPolyline(square, true, pieces));
    std::map<_sTri*, std::vector<CRkSeg3d>> perTri;
    for (CRkSeg3d const& s : pieces) {
        const CRkPoint3d mid = (s.ptStart + s.ptEnd) * 0.5;
        for (_sTri* t : mesh.setTri) {
            CRkPoint3d const &a = *t->pVer[0], &b = *t->pVer[1], &c = *t->pVer[2];
            if (RkWqdGeo::TestPtInTri2D(mid.x, mid.y, a.x, a.y, b.x, b.y, c.x, c.y, false, 1e-9) <= 0) {
                perTri[t].push_back(s);
                break;
            }
        }
    }
    mesh.ResetSign();
    CRkMeshTrans trans(mesh);
    for (auto& [t, segs] : perTri) {
        CRkSeg3d::LinkSeg(segs, t->vecPl);
        trans.DenseTri(t);
    }
    ASSERT_TRUE(mesh.IsMeshOk());
    // One failed triangle outside the square, far from the line.
    _sTri* failed = nullptr;
    for (_sTri* t : mesh.setTri) {
        if (t->pVer[0]->x >= 5.0 && t->pVer[0]->y >= 5.0 && t->vecSign.empty())
            failed = t;
    }
    ASSERT_NE(failed, nullptr);
    failed->nSign = 1;
    std::vector<_sTri*> out, in, same, opposite, fail, signedTris;
    std::vector<std::wstring> texts;
    CRkTri3d seed;
    ASSERT_TRUE(trans.SortTrisBySign(box, out, in, same, opposite, fail, signedTris, texts, seed));
    EXPECT_EQ(fail, std::vector<_sTri*>{failed});
    EXPECT_TRUE(same.empty() && opposite.empty());
    EXPECT_EQ(out.size() + in.size() + 1, static_cast<size_t>(mesh.TriNum()));
    double inArea = 0.0;
    for (_sTri const* t : in)
        inArea += Area3D(*t->pVer[0], *t->pVer[1], *t->pVer[2]);
    EXPECT_NEAR(inArea, 9.0, 1e-9);
    // Signed triangles are listed after each of the two regions, with their numbers as text.
    size_t signedCount = 0;
    for (_sTri const* t : mesh.setTri)
        signedCount += !t->vecSign.empty();
    EXPECT_EQ(signedTris.size(), 2 * signedCount);
    ASSERT_EQ(texts.size(), signedTris.size());
    for (size_t k = 0; k < texts.size(); ++k) {
        std::wstring expected;
        for (int s : signedTris[k]->vecSign)
            expected += (expected.empty() ? L"" : L",") + std::to_wstring(s);
        EXPECT_EQ(texts[k], expected);
    }
}

TEST(MeshSort, RegionAtPointAndHoleTwinSign) {
    CRkMeshData mesh;
    mesh_test::LoadGridTin(mesh, 2, 2, 1.0, [](double, double) { return 0.0; });
    CRkMeshTrans trans(mesh);
    std::vector<_sTri*> tris(1, nullptr);
    EXPECT_FALSE(trans.GetOneSideTrisByOnePt(P3(9, 9, 0), tris));
    EXPECT_EQ(tris.size(), 1u);
    tris.clear();
    // No lines: the region at a point is the whole (connected) mesh.
    ASSERT_TRUE(trans.GetOneSideTrisByOnePt(P3(0.3, 0.2, 0), tris));
    EXPECT_EQ(tris.size(), 8u);
    // Two neighbours sharing a number across their common edge; a border edge has no twin.
    _sTri* t = TriAt(mesh, P3(0, 0, 0), P3(1, 0, 0), P3(1, 1, 0));
    _sTri* n = TriAt(mesh, P3(0, 0, 0), P3(1, 1, 0), P3(0, 1, 0));
    t->vecSign = {4, 9};
    n->vecSign = {7, 9};
    _sVertex* a = t->pVer[0];
    _sVertex* c = t->pVer[2];
    _sVertex* b = t->pVer[1];
    EXPECT_EQ(trans.GetHoleTwinSign(t, a, c), 9);
    EXPECT_EQ(trans.GetHoleTwinSign(t, a, b), -1);
    n->vecSign = {7};
    EXPECT_EQ(trans.GetHoleTwinSign(t, a, c), -1);
    // The crossing rules.
    _sTri* next = nullptr;
    mesh.ResetSign();
    _sEdge const* shared = nullptr;
    for (_sEdge const* e : t->pEdge) {
        if (e->pTri1 && e->pTri2 && ((e->pTri1 == n) || (e->pTri2 == n)))
            shared = e;
    }
    ASSERT_NE(shared, nullptr);
    EXPECT_FALSE(trans.IsEndOfSeg(t, shared, next));
    EXPECT_EQ(next, n);
    t->vecSign = {3};
    n->vecSign = {3};
    EXPECT_TRUE(trans.IsEndOfSeg(t, shared, next));
    EXPECT_FALSE(trans.IsEndOfSeg_New(t, shared, next));
    const_cast<_sEdge*>(shared)->bMark = true;
    EXPECT_TRUE(trans.IsEndOfSeg_New(t, shared, next));
}
