// Adjusting a mesh to edit points and lines, and the influence-region
// operations grown from an edited line.

#include "MeshBuilders.h"

#include "math/interp/ChaZhi.h"
#include "math/mesh/RkMeshQuery.h"
#include "math/mesh/RkMeshTrans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using WqdTriMesh::CRkMeshData;
using WqdTriMesh::CRkMeshQuery;
using WqdTriMesh::CRkMeshTrans;
using WqdTriMesh::_sTri;
using WqdTriMesh::_sVertex;

namespace {

// An interpolator whose value is a function of the position; it fails where
// `fails` says so.
class FunctionInterpolator : public CChaZhi {
public:
    FunctionInterpolator(std::function<double(double, double)> value, std::function<bool(double, double)> fails)
        : mValue(std::move(value)), mFails(std::move(fails)) {}
    void SetSamplePt(unsigned long, double const*, double const*, double const*) override {}
    bool CalUnkonwnPt(unsigned long n, double const* x, double const* y, double* z) const override {
        return CalEachUntilFailure(n, x, y, z);
    }
    bool CalUnkonwnPt(double x, double y, double& z) const override {
        if (mFails(x, y))
            return false;
        z = mValue(x, y);
        return true;
    }

private:
    std::function<double(double, double)> mValue;
    std::function<bool(double, double)> mFails;
};

FunctionInterpolator XPlusY() {
    return FunctionInterpolator([](double x, double y) { return x + y; }, [](double, double) { return false; });
}

const std::vector<CRkPoint3d> kSquare = {{2.5, 2.5, 0.0}, {7.5, 2.5, 0.0}, {7.5, 7.5, 0.0}, {2.5, 7.5, 0.0}};

bool StrictlyInsideSquare(CRkPoint3d const& p) {
    return p.x > 2.5 + 1e-9 && p.x < 7.5 - 1e-9 && p.y > 2.5 + 1e-9 && p.y < 7.5 - 1e-9;
}

// Every vertex is found again by its position: the ordered set follows moves.
void ExpectVerticesFindable(CRkMeshData const& mesh) {
    for (_sVertex* v : mesh.setVertex) {
        auto range = mesh.setVertex.equal_range(v);
        bool found = false;
        for (auto it = range.first; it != range.second; ++it)
            found = found || *it == v;
        EXPECT_TRUE(found) << v->x << ", " << v->y << ", " << v->z;
    }
}

}  // namespace

// Over a flat TIN only the vertices strictly inside the polygon move, each by
// exactly the interpolated difference; a vertex where the interpolator fails
// keeps its height. A single edit point adds no vertex.
TEST(MeshAdjust, MovesOnlyVerticesInsideThePolygon) {
    struct Case {
        const char* name;
        FunctionInterpolator interp;
        std::function<bool(double, double)> keeps;  // vertices expected to keep height 0
    };
    const Case cases[] = {
        {"every vertex answered", XPlusY(), [](double, double) { return false; }},
        {"the interpolator fails on x = 4",
         FunctionInterpolator([](double x, double y) { return x + y; }, [](double x, double) { return x == 4.0; }),
         [](double x, double) { return x == 4.0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRkMeshData mesh;
        mesh_test::LoadGridTin(mesh, 10, 10, 1.0, [](double, double) { return 0.0; });
        const long triangles = mesh.TriNum();
        const size_t vertices = mesh.setVertex.size();
        CRkMeshTrans trans(mesh);
        FunctionInterpolator interp = c.interp;
        ASSERT_TRUE(trans.AdjustByPtOrPl({CRkPoint3d(5.2, 5.3, 1.0)}, kSquare, &interp, false));
        EXPECT_EQ(mesh.TriNum(), triangles);
        EXPECT_EQ(mesh.setVertex.size(), vertices);
        for (_sVertex const* v : mesh.setVertex) {
            const double expected = StrictlyInsideSquare(*v) && !c.keeps(v->x, v->y) ? v->x + v->y : 0.0;
            EXPECT_DOUBLE_EQ(v->z, expected) << v->x << ", " << v->y;
        }
        EXPECT_TRUE(mesh.IsMeshOk());
        ExpectVerticesFindable(mesh);
        // The index follows: the moved surface is found at its new height.
        double z = 0.0;
        ASSERT_TRUE(CRkMeshQuery(mesh).GetMapPoint(5.0, 5.0, z));
        EXPECT_NEAR(z, 10.0, 1e-9);
        EXPECT_GE(mesh.GetMaxLimit().z, 12.0);
    }
}

// An edit line becomes mesh edges before the heights change; with the
// outline asked for, the polygon's sides (no closing side) become edges too,
// and their vertices, on the polygon, keep their height.
TEST(MeshAdjust, InsertsTheEditLineAndOnRequestThePolygonSides) {
    for (bool outline : {false, true}) {
        SCOPED_TRACE(outline ? "with outline" : "without outline");
        CRkMeshData mesh;
        mesh_test::LoadGridTin(mesh, 10, 10, 1.0, [](double, double) { return 0.0; });
        const long triangles = mesh.TriNum();
        CRkMeshTrans trans(mesh);
        FunctionInterpolator interp = XPlusY();
        const std::vector<CRkPoint3d> line = {{3.3, 3.4, 0.0}, {6.6, 6.2, 0.0}};
        ASSERT_TRUE(trans.AdjustByPtOrPl(line, kSquare, &interp, outline));
        EXPECT_GT(mesh.TriNum(), triangles);
        EXPECT_TRUE(mesh.IsMeshOk());
        ExpectVerticesFindable(mesh);
        auto vertexAt = [&mesh](double x, double y) -> _sVertex const* {
            for (_sVertex const* v : mesh.setVertex) {
                if (std::fabs(v->x - x) < 1e-6 && std::fabs(v->y - y) < 1e-6)
                    return v;
            }
            return nullptr;
        };
        for (CRkPoint3d const& end : line) {
            _sVertex const* v = vertexAt(end.x, end.y);
            ASSERT_NE(v, nullptr);
            EXPECT_NEAR(v->z, end.x + end.y, 1e-9);
        }
        // The first side crosses the grid line x = 3 at (3, 2.5); the missing
        // closing side (2.5, 7.5)-(2.5, 2.5) would cross y = 5 at (2.5, 5).
        _sVertex const* onSide = vertexAt(3.0, 2.5);
        EXPECT_EQ(onSide != nullptr, outline);
        if (onSide) {
            EXPECT_EQ(onSide->z, 0.0);
        }
        EXPECT_EQ(vertexAt(2.5, 5.0), nullptr);
    }
}

TEST(MeshAdjust, RefusesWithoutChangingAHeight) {
    struct Case {
        const char* name;
        std::vector<CRkPoint3d> edit;
        std::vector<CRkPoint3d> polygon;
        bool addOutline = false;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"no edit point", {}, kSquare},
        {"a single edit point off the mesh", {CRkPoint3d(15.0, 5.0, 0.0)}, kSquare},
        {"no vertex inside the polygon", {CRkPoint3d(5.0, 5.0, 0.0)}, {{4.2, 4.2, 0.0}, {4.8, 4.2, 0.0}, {4.8, 4.8, 0.0}}},
        // Positions that are not finite numbers: no inside, no line; nothing is inserted either.
        {"a polygon corner not a number", {CRkPoint3d(5.0, 5.0, 0.0)}, {{2.0, 2.0, 0.0}, {nan, 2.0, 0.0}, {8.0, 8.0, 0.0}}},
        {"an infinite polygon corner", {CRkPoint3d(5.0, 5.0, 0.0)}, {{2.0, 2.0, 0.0}, {HUGE_VAL, 2.0, 0.0}, {8.0, 8.0, 0.0}}},
        {"an infinite corner with the sides inserted",
         {CRkPoint3d(5.0, 5.0, 0.0)},
         {{2.0, 2.0, 0.0}, {8.0, 2.0, 0.0}, {8.0, -HUGE_VAL, 0.0}},
         true},
        {"an edit line through a point not a number", {CRkPoint3d(3.0, 3.0, 0.0), CRkPoint3d(nan, 6.0, 0.0)}, kSquare},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRkMeshData mesh;
        mesh_test::LoadGridTin(mesh, 10, 10, 1.0, [](double, double) { return 0.0; });
        CRkMeshTrans trans(mesh);
        FunctionInterpolator interp = XPlusY();
        EXPECT_FALSE(trans.AdjustByPtOrPl(c.edit, c.polygon, &interp, c.addOutline));
        for (_sVertex const* v : mesh.setVertex)
            EXPECT_EQ(v->z, 0.0);
        EXPECT_EQ(mesh.TriNum(), 200);
    }
}

TEST(MeshAdjust, EditSectionAndDifferences) {
    CRkMeshData mesh;
    CRkMeshTrans trans(mesh);
    const std::vector<CRkPoint3d> old = {{0.0, 0.0, 1.0}, {1.0, 0.0, 1.0}, {2.0, 0.0, 1.0}, {3.0, 0.0, 1.0}, {4.0, 0.0, 1.0}};
    struct Case {
        const char* name;
        std::vector<int> changed;  // indices whose height becomes 3
        bool answer;
        int from, to;  // the section's old indices
    };
    const Case cases[] = {
        {"nothing changed", {}, false, 0, -1},
        {"the first point", {0}, true, 0, 1},
        {"inner stretch", {2, 3}, true, 1, 4},
        {"the last point", {4}, true, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CRkPoint3d> edited = old;
        for (int i : c.changed)
            edited[i].z = 3.0;
        std::vector<CRkPoint3d> section{CRkPoint3d()}, diffs{CRkPoint3d()};
        EXPECT_EQ(trans.ComputeEditSeg(old, edited, section, diffs), c.answer);
        if (!c.answer) {
            EXPECT_TRUE(section.empty());
            EXPECT_TRUE(diffs.empty());
            continue;
        }
        ASSERT_EQ(section.size(), static_cast<size_t>(c.to - c.from + 1));
        for (int i = c.from; i <= c.to; ++i)
            EXPECT_TRUE(section[i - c.from] == old[i]);
        ASSERT_EQ(diffs.size(), old.size());
        for (size_t i = 0; i < old.size(); ++i)
            EXPECT_DOUBLE_EQ(diffs[i].z, edited[i].z - old[i].z);
    }
    std::vector<CRkPoint3d> section, diffs;
    EXPECT_FALSE(trans.ComputeEditSeg(old, {old[0]}, section, diffs));
}

TEST(MeshAdjust, DistanceToTheLineComparesSquaredPlanDistances) {
    CRkMeshData mesh;
    CRkMeshTrans trans(mesh);
    CRkPolyLine line;
    line.SetVertex({CRkPoint3d(0.0, 0.0, 0.0), CRkPoint3d(10.0, 0.0, 5.0)});
    EXPECT_TRUE(trans.ComputeDistanceMin(CRkPoint3d(5.0, 2.0, 100.0), line, 4.0));
    EXPECT_FALSE(trans.ComputeDistanceMin(CRkPoint3d(5.0, 2.01, 0.0), line, 4.0));
    EXPECT_TRUE(trans.ComputeDistanceMin(CRkPoint3d(-2.0, 0.0, 0.0), line, 4.0));
    EXPECT_FALSE(trans.ComputeDistanceMin(CRkPoint3d(5.0, 0.0, 0.0), CRkPolyLine(), 4.0));
}

// The region within the range of a line, grown over the mesh from the
// triangle under its first point: one outline around it, every reached vertex
// classified by its distance; a ring-shaped line gives a region with a hole,
// whose border is two loops, and is refused.
TEST(MeshAdjust, RangeRegionAroundALine) {
    struct Case {
        const char* name;
        std::vector<CRkPoint3d> line;
        double range;
        bool answer;
    };
    const Case cases[] = {
        {"straight line", {{2.5, 5.2, 0.0}, {7.5, 5.2, 0.0}}, 1.5, true},
        {"ring", {{2.2, 2.2, 0.0}, {7.8, 2.2, 0.0}, {7.8, 7.8, 0.0}, {2.2, 7.8, 0.0}, {2.2, 2.2, 0.0}}, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRkMeshData mesh;
        mesh_test::LoadGridTin(mesh, 10, 10, 1.0, [](double, double) { return 0.0; });
        for (_sVertex* v : mesh.setVertex)
            v->nType = 0;
        CRkMeshTrans trans(mesh);
        CRkPolyLine outline;
        std::vector<_sVertex*> vers;
        EXPECT_EQ(trans.ComputeRangeOutline(c.line, c.range, outline, vers), c.answer);
        CRkPolyLine path;
        path.SetVertex(c.line);
        ASSERT_FALSE(vers.empty());
        for (_sVertex const* v : vers) {
            CRkPoint3d nearest;
            int i = 0, j = 0;
            ASSERT_TRUE(path.GetNearPt2D(*v, nearest, i, j));
            const double d2 = (nearest.x - v->x) * (nearest.x - v->x) + (nearest.y - v->y) * (nearest.y - v->y);
            EXPECT_EQ(v->nType, d2 <= c.range * c.range + 1e-9 ? 1 : -1) << v->x << ", " << v->y;
        }
        if (!c.answer)
            continue;
        ASSERT_GE(outline.vecVertex.size(), 4u);
        // The outline runs through vertices beyond the range or on the mesh's
        // edge, and encloses the line.
        for (CRkPoint3d const& p : c.line) {
            int position = 0;
            ASSERT_TRUE(outline.HitTest(p, position, 1e-9));
            EXPECT_EQ(position, 1);
        }
    }
    CRkMeshData mesh;
    mesh_test::LoadGridTin(mesh, 4, 4, 1.0, [](double, double) { return 0.0; });
    CRkMeshTrans trans(mesh);
    CRkPolyLine outline;
    std::vector<_sVertex*> vers;
    EXPECT_FALSE(trans.ComputeRangeOutline({CRkPoint3d(9.0, 9.0, 0.0)}, 1.0, outline, vers));
}

// The difference samples: zero along the polygon, then the given values; the
// given points' vertices become fixed base vertices.
TEST(MeshAdjust, DifferenceSamples) {
    CRkMeshData mesh;
    mesh_test::LoadGridTin(mesh, 4, 4, 1.0, [](double, double) { return 0.0; });
    CRkMeshTrans trans(mesh);
    std::vector<_sVertex*> vers(mesh.setVertex.begin(), mesh.setVertex.end());
    CRkPolyLine polygon;
    polygon.SetVertex({CRkPoint3d(0.5, 0.5, 7.0), CRkPoint3d(3.5, 0.5, 7.0), CRkPoint3d(3.5, 3.5, 7.0),
                       CRkPoint3d(0.5, 3.5, 7.0)});
    std::vector<CRkPoint3d> samples{CRkPoint3d(9.0, 9.0, 9.0)};
    trans.SetDataChaZhi(polygon, {CRkPoint3d(2.0, 2.0, 0.0)}, {CRkPoint3d(2.0, 2.0, 1.5)}, vers, samples);
    ASSERT_EQ(samples.size(), 5u);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(samples[k].x, polygon.vecVertex[k].x);
        EXPECT_EQ(samples[k].z, 0.0);
    }
    EXPECT_EQ(samples[4].z, 1.5);
    for (_sVertex const* v : vers)
        EXPECT_EQ(v->nType, v->x == 2.0 && v->y == 2.0 ? 0 : 1);

    // Points inside the polygon give zero samples and fix their vertex;
    // outside ones give none.
    std::vector<CRkPoint3d> more;
    trans.GetPointData({CRkPoint3d(1.0, 1.0, 5.0), CRkPoint3d(4.0, 4.0, 0.0), CRkPoint3d(2.5, 3.0, 0.0)}, polygon,
                       vers, more);
    ASSERT_EQ(more.size(), 2u);
    EXPECT_TRUE(more[0] == CRkPoint3d(1.0, 1.0, 0.0));
    EXPECT_TRUE(more[1] == CRkPoint3d(2.5, 3.0, 0.0));
    polygon.SetVertex({CRkPoint3d(0.0, 0.0, 0.0), CRkPoint3d(1.0, 0.0, 0.0)});
    trans.SetDataChaZhi(polygon, {}, {}, vers, samples);
    EXPECT_TRUE(samples.empty());
}
