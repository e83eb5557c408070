/*
 * Builds pit surfaces with BuildLay_JK from small outlines whose results can be worked out by
 * hand, and measures the sheet that comes back. A call takes the bottom outline, one slope line
 * per outline point and the bottom elevation; it fills a mesh on success or a message on refusal.
 * The helpers judge the mesh from its triangles: borderOf finds the open edges, planAreaAt sums
 * the level parts, volumeUnderRim gives a signed volume, and expectRimOnlyBorder joins the border
 * check with a CGAL self-intersection test. Tests of failure start from a known box or an empty
 * mesh, so a changed triangle count would show.
 */
#include "math/geology/PitSurface.h"
#include "math/mesh/tests/CgalSurface.h"
#include "math/mesh/tests/MeshBuilders.h"

#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using WqdTriMesh::CRkMeshData;
using WqdTriMesh::_sTri;
using WqdTriMesh::_sVertex;
using Pts = std::vector<CRkPoint3d>;

CRkPoint3d Pt(double x, double y, double z = 0.0) { return CRkPoint3d(x, y, z); }

// A pair is the outward offset and the rise above the bottom, both measured from the foot of the
// slope: {{0, 0}, {2, 2}} climbs 2 while moving 2 outward, {{0, 0}, {0, 5}} is a vertical wall 5
// high.
CRkPolyLine slopeLine(std::vector<std::pair<double, double>> const& xy) {
    CRkPolyLine line;
    for (auto const& [x, y] : xy)
        line.AddVertex(CRkPoint3d(x, y, 0.0));
    return line;
}

// n has to equal the number of outline points, or the build is refused for the mismatch.
std::vector<CRkPolyLine> sameLines(std::size_t n, std::vector<std::pair<double, double>> const& xy) {
    return std::vector<CRkPolyLine>(n, slopeLine(xy));
}

// What a caller can see of an open surface: its border edges (directed edges
// used once with no triangle on the other side) and whether every edge is
// used at most once in each direction.
struct SurfaceBorder {
    std::vector<std::pair<CRkPoint3d, CRkPoint3d>> edges;
    bool consistent = true;
};

// Neighbours oriented alike run along their shared edge in opposite directions, as b to c in (a,
// b, c) and c to b in (c, b, d), so a directed edge without its reverse lies on the border. The
// keys are vertex addresses, not coordinates: two vertices at the same place count as different,
// and an unmerged seam would show up as border.
SurfaceBorder borderOf(CRkMeshData const& mesh) {
    std::map<std::pair<void const*, void const*>, int> directed;
    for (_sTri const* t : mesh.setTri) {
        for (int k = 0; k < 3; ++k)
            ++directed[{t->pVer[k], t->pVer[(k + 1) % 3]}];
    }
    SurfaceBorder border;
    for (auto const& [edge, count] : directed) {
        // A count of 2 means that two triangles run the same way along the edge: they are oriented
        // against each other, or more than two meet there.
        if (count != 1)
            border.consistent = false;
        if (directed.find({edge.second, edge.first}) == directed.end()) {
            border.edges.emplace_back(*static_cast<_sVertex const*>(edge.first),
                                      *static_cast<_sVertex const*>(edge.second));
        }
    }
    return border;
}

// The volume enclosed by the surface and the flat cap over its rim at zTop
// (the cap adds nothing when measured from a point of its plane).
double volumeUnderRim(CRkMeshData const& mesh, double zTop) {
    // Each triangle adds the triple product a . (b x c), six times the signed volume of its
    // tetrahedron with the point (0, 0, zTop). The sum is positive when the faces point out of the
    // enclosed volume and negative when they are turned over, so comparing it without fabs checks
    // the orientation too.
    double v = 0.0;
    for (_sTri const* t : mesh.setTri) {
        const CRkPoint3d a = *t->pVer[0] - Pt(0, 0, zTop);
        const CRkPoint3d b = *t->pVer[1] - Pt(0, 0, zTop);
        const CRkPoint3d c = *t->pVer[2] - Pt(0, 0, zTop);
        v += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
    }
    return v / 6.0;
}

double planAreaAt(CRkMeshData const& mesh, double z) {
    double area = 0.0;
    for (_sTri const* t : mesh.setTri) {
        CRkPoint3d const& a = *t->pVer[0];
        CRkPoint3d const& b = *t->pVer[1];
        CRkPoint3d const& c = *t->pVer[2];
        // A slope triangle may touch the level with one corner or edge; asking for three corners
        // at z keeps it out of the sum.
        if (std::fabs(a.z - z) > 1e-9 || std::fabs(b.z - z) > 1e-9 || std::fabs(c.z - z) > 1e-9)
            continue;
        area += 0.5 * std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
    }
    return area;
}

// Checks that the surface is a valid open sheet whose only border is the
// level rim at zTop, of the given length; returns the rim's length.
void expectRimOnlyBorder(CRkMeshData& mesh, double zTop, double rimLength) {
    // A hole further down would add border edges off zTop, so the heights and the total length are
    // checked together.
    SurfaceBorder border = borderOf(mesh);
    EXPECT_TRUE(border.consistent) << "triangles must be oriented alike";
    double length = 0.0;
    for (auto const& [a, b] : border.edges) {
        EXPECT_NEAR(a.z, zTop, 1e-9);
        EXPECT_NEAR(b.z, zTop, 1e-9);
        length += std::hypot(b.x - a.x, b.y - a.y);
    }
    EXPECT_NEAR(length, rimLength, 1e-6);
    mesh_test::CgalSurface surface = mesh_test::ToCgalSurface(mesh);
    EXPECT_FALSE(CGAL::Polygon_mesh_processing::does_self_intersect(surface));
}

// The message is compared in full, including the zero-based number of the slope line at fault
// where it has one.
struct RefusalCase {
    const char* name;
    Pts outline;
    std::vector<CRkPolyLine> lines;
    std::wstring message;
};

// The repeated outline point comes with no slope lines at all, yet the repeat is what gets
// reported: that check has to run before the two counts are compared.
TEST(BuildLayJK, RefusesBadInputWithItsMessageAndLeavesTheMeshAlone) {
    const Pts tri = {Pt(0, 0), Pt(10, 0), Pt(0, 10)};
    const auto wall = sameLines(3, {{0, 0}, {0, 5}});
    // Replaces one line of an otherwise valid set, so the refusal can come from that line alone.
    auto withLine = [&](std::size_t i, CRkPolyLine const& line) {
        auto lines = wall;
        lines[i] = line;
        return lines;
    };
    const RefusalCase cases[] = {
        {"two outline points", {Pt(0, 0), Pt(10, 0)}, sameLines(2, {{0, 0}, {0, 5}}), L"坑底轮廓线上节点个数少于3个"},
        {"last point repeats the first", {Pt(0, 0), Pt(10, 0), Pt(0, 10), Pt(0, 0)}, {},
         L"坑底轮廓线的首尾点出现重合"},
        {"one slope line short", tri, sameLines(2, {{0, 0}, {0, 5}}), L"坑底轮廓线节点个数与坡率线个数不一致"},
        {"first line of one vertex", tri, withLine(0, slopeLine({{0, 0}})), L"第0条坡率线中,节点个数小于2"},
        {"start off the origin in x", tri, withLine(1, slopeLine({{1e-6, 0}, {0, 5}})),
         L"第1条坡率线中,起点坐标不是(0,0)"},
        {"no rise", tri, withLine(2, slopeLine({{0, 0}, {3, 0}})), L"第2条坡率线中,终点的y值小于起点"},
        {"falling line", tri, withLine(0, slopeLine({{0, 0}, {3, -2}})), L"第0条坡率线中,终点的y值小于起点"},
        {"rises differ", tri, withLine(2, slopeLine({{0, 0}, {0, 5.00001}})),
         L"各条坡率线的终点的y值不相等，应全部相等"},
        {"first failing line is reported", tri,
         [&] {
             auto lines = withLine(1, slopeLine({{0, 0}}));
             lines[2] = slopeLine({{5, 5}, {0, 5}});
             return lines;
         }(),
         L"第1条坡率线中,节点个数小于2"},
    };
    for (RefusalCase const& c : cases) {
        CRkMeshData mesh;
        // The box has 12 triangles, so a count of 12 after the call means the refusal left it in
        // place.
        mesh_test::LoadBox(mesh, Pt(0, 0, 0), Pt(1, 1, 1));
        std::wstring message = L"before";
        EXPECT_FALSE(BuildLay_JK(c.outline, c.lines, 0.0, mesh, message, 1.0, 0.5)) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
        EXPECT_EQ(mesh.TriNum(), 12) << c.name;
    }
}

// The start is 5e-7 off the origin and the end 5e-7 higher than the others, where the refusal
// cases use 1e-6 and 1e-5. Success must also leave the message as it was.
TEST(BuildLayJK, AcceptsValuesJustInsideTheTolerances) {
    const Pts tri = {Pt(0, 0), Pt(10, 0), Pt(0, 10)};
    auto lines = sameLines(3, {{0, 0}, {0, 5}});
    lines[1] = slopeLine({{0, 5e-7}, {0, 5.0000005}});
    CRkMeshData mesh;
    std::wstring message = L"untouched";
    EXPECT_TRUE(BuildLay_JK(tri, lines, 0.0, mesh, message, 20.0, 0.5));
    EXPECT_EQ(message, L"untouched");
    EXPECT_GT(mesh.TriNum(), 0);
}

// The outline's own elevation of 7 is ignored: the bottom lies at -3 and the rim at -3 + 5 = 2.
// Half of 10 x 10 gives a bottom of 50, and 50 x 5 a volume of 250. The volume is positive for
// both outline directions, so the facing must not follow the order of the points.
TEST(BuildLayJK, VerticalLinesGiveWallsAndABottomWhateverTheOrientation) {
    const Pts ccw = {Pt(0, 0, 7), Pt(10, 0, 7), Pt(0, 10, 7)};
    const Pts cw(ccw.rbegin(), ccw.rend());
    for (Pts const& outline : {ccw, cw}) {
        CRkMeshData mesh;
        std::wstring message;
        ASSERT_TRUE(BuildLay_JK(outline, sameLines(3, {{0, 0}, {0, 5}}), -3.0, mesh, message, 20.0, 0.5));
        for (_sVertex const* v : mesh.setVertex)
            EXPECT_TRUE(std::fabs(v->z + 3.0) < 1e-9 || std::fabs(v->z - 2.0) < 1e-9) << v->z;
        EXPECT_NEAR(planAreaAt(mesh, -3.0), 50.0, 1e-9);
        EXPECT_NEAR(std::fabs(mesh_test::PlanArea(mesh)), 50.0, 1e-9) << "walls add no plan area";
        expectRimOnlyBorder(mesh, 2.0, 20.0 + std::sqrt(200.0));
        EXPECT_NEAR(volumeUnderRim(mesh, 2.0), 250.0, 1e-6) << "faces point away from the dug-out volume";
    }
}

TEST(BuildLayJK, BermLineGivesSlopeBermSlopeOnEverySide) {
    const Pts square = {Pt(0, 0), Pt(10, 0), Pt(10, 10), Pt(0, 10)};
    CRkMeshData mesh;
    std::wstring message;
    ASSERT_TRUE(
        BuildLay_JK(square, sameLines(4, {{0, 0}, {2, 2}, {3, 2}, {5, 4}}), 0.0, mesh, message, 20.0, 0.5));
    // Bottom 10 x 10, berm ring between the squares of 14 and 16, rim the square of 20.
    EXPECT_NEAR(planAreaAt(mesh, 0.0), 100.0, 1e-9);
    // At height 2 the slope line is first 2 and then 3 out, on both sides of the square: 10 + 2 *
    // 2 = 14 and 10 + 2 * 3 = 16.
    EXPECT_NEAR(planAreaAt(mesh, 2.0), 256.0 - 196.0, 1e-9);
    double maxZ = 0.0;
    for (_sVertex const* v : mesh.setVertex) {
        maxZ = std::max(maxZ, v->z);
        // The slope line ends 5 out, so x may run from 0 - 5 to 10 + 5.
        EXPECT_GE(v->x, -5.0 - 1e-9);
        EXPECT_LE(v->x, 15.0 + 1e-9);
    }
    EXPECT_NEAR(maxZ, 4.0, 1e-9);
    expectRimOnlyBorder(mesh, 4.0, 80.0);
    // Under the rim: the frustum from 10 to 14 wide up to the berm, then the one from 16 to 20 above it.
    const double lower = 2.0 / 3.0 * (100.0 + 196.0 + 140.0);
    // A frustum is a third of its height times the two areas plus the product of the two widths,
    // here 16 * 20 = 320 and below the berm 10 * 14 = 140. Together they make 2 / 3 * 1412, about
    // 941.33.
    const double upper = 2.0 / 3.0 * (256.0 + 400.0 + 320.0);
    EXPECT_NEAR(volumeUnderRim(mesh, 4.0), lower + upper, 1e-6) << "faces point away from the dug-out volume";
}

TEST(BuildLayJK, CollinearSidesShareTheirCornerOrFailWithoutTouchingTheMesh) {
    // The point (5, 0) splits the first edge of the square into two collinear sides.
    const Pts outline = {Pt(0, 0), Pt(5, 0), Pt(10, 0), Pt(10, 10), Pt(0, 10)};
    // With equal slopes both halves of the split edge move out to y = -2, so their common corner
    // goes straight from (5, 0) to (5, -2) at height 2. The rim is then a square of 14 with a
    // length of 56.
    const auto slope = sameLines(5, {{0, 0}, {2, 2}});
    {
        CRkMeshData mesh;
        std::wstring message;
        ASSERT_TRUE(BuildLay_JK(outline, slope, 0.0, mesh, message, 20.0, 0.5));
        bool pushedMidCorner = false;
        for (_sVertex const* v : mesh.setVertex)
            pushedMidCorner = pushedMidCorner || (*v == Pt(5, -2, 2));
        EXPECT_TRUE(pushedMidCorner);
        expectRimOnlyBorder(mesh, 2.0, 56.0);
    }
    {
        auto uneven = slope;
        // One half now moves out by 1 and the other by 2. The lines y = -1 and y = -2 are parallel
        // and never meet, so there is no corner to share and the build has to fail.
        uneven[1] = slopeLine({{0, 0}, {1, 2}});
        CRkMeshData mesh;
        mesh_test::LoadBox(mesh, Pt(0, 0, 0), Pt(1, 1, 1));
        std::wstring message;
        EXPECT_FALSE(BuildLay_JK(outline, uneven, 0.0, mesh, message, 20.0, 0.5));
        EXPECT_EQ(message, L"构建基坑开挖面时计算出错");
        EXPECT_EQ(mesh.TriNum(), 12);
        EXPECT_TRUE(mesh_test::IsClosedManifold(mesh));
    }
}

TEST(BuildLayJK, StepsAtDifferentHeightsFailTheBuild) {
    const Pts square = {Pt(0, 0), Pt(10, 0), Pt(10, 10), Pt(0, 10)};
    auto lines = sameLines(4, {{0, 0}, {2, 2}, {3, 2}, {5, 4}});
    // This line has as many vertices as the others and the same end (5, 4), so it passes the
    // checks on the arguments; its berm at height 1 instead of 2 makes the build itself fail.
    lines[2] = slopeLine({{0, 0}, {1, 1}, {2, 1}, {5, 4}});
    CRkMeshData mesh;
    std::wstring message;
    EXPECT_FALSE(BuildLay_JK(square, lines, 0.0, mesh, message, 20.0, 0.5));
    EXPECT_EQ(message, L"构建基坑开挖面时计算出错");
    EXPECT_EQ(mesh.TriNum(), 0);
}

}  // namespace
