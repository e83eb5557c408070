// The fault offset of a stratum surface: a planar stratum TIN cut by a steep
// fault plane built here, with the fault ending inside the stratum (a lens
// band), running through it (on sides parallel to x and on sloping sides),
// both pairings of band and throw lines, and the refusals with their
// messages, which leave both surfaces as they were.

#include "math/mesh/RkMeshBoolean.h"

#include "CgalSurface.h"
#include "MeshBuilders.h"
#include "TrianglePicture.h"
#include "platform/os/tests/TestFolder.h"

#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace WqdTriMesh {

// Reaches the private steps of the fault offset.
struct CRkMeshBooleanTestPeer {
    static bool DealPlStart(CRkPolyLine const& outline, CRkPolyLine& line) {
        return CRkMeshBoolean::DealPlStart(outline, line);
    }
    static bool DealPlOfThrou(CRkPolyLine const& outline, CRkPolyLine& line, bool bStart, bool bEnd) {
        return CRkMeshBoolean::DealPlOfThrou(outline, line, bStart, bEnd);
    }
    static bool FormStaggerOutLine(CRkPolyLine& outline, CRkPolyLine& L, CRkPolyLine& R, CRkPoint3d s0,
                                   CRkPoint3d sN, bool bStart, bool bEnd, std::vector<CRkPoint3d>& ring) {
        return CRkMeshBoolean::FormStaggerOutLine(outline, L, R, s0, sN, bStart, bEnd, ring);
    }
    static bool FormMeshByPl(CRkPolyLine const& P, CRkPolyLine const& Q, CRkMeshData& mesh) {
        return CRkMeshBoolean::FormMeshByPl(P, Q, {}, mesh);
    }
};

}  // namespace WqdTriMesh

using namespace WqdTriMesh;

namespace {

// Turns plan positions by `angle` about (10, 10).
struct PlanTurn {
    double angle = 0.0;
    CRkPoint3d operator()(double x, double y, double z) const {
        const double c = std::cos(angle), s = std::sin(angle);
        return CRkPoint3d(10.0 + c * (x - 10.0) - s * (y - 10.0), 10.0 + s * (x - 10.0) + c * (y - 10.0), z);
    }
};

// A grid surface over (u, v) in [u0, u1] x [v0, v1], nu by nv cells, placed by `place`.
void loadSurface(CRkMeshData& mesh, double u0, double u1, int nu, double v0, double v1, int nv,
                 std::function<CRkPoint3d(double, double)> const& place, bool clear = true) {
    std::vector<CRkPoint3d> pts;
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i)
            pts.push_back(place(u0 + (u1 - u0) * i / nu, v0 + (v1 - v0) * j / nv));
    std::vector<RkWqdGeo::_sTri_ID> ids;
    for (int j = 0; j < nv; ++j) {
        for (int i = 0; i < nu; ++i) {
            const int a = j * (nu + 1) + i, b = a + 1, c = a + nu + 2, d = a + nu + 1;
            ids.push_back(mesh_test::Triple(a, b, c));
            ids.push_back(mesh_test::Triple(a, c, d));
        }
    }
    mesh.InputData(pts, ids, clear);
}

// The stratum: the plane z = 0 over [0, 20] x [0, 20] in cells of 1.
void loadStratum(CRkMeshData& mesh, PlanTurn turn = {}) {
    loadSurface(mesh, 0, 20, 20, 0, 20, 20, [&](double x, double y) { return turn(x, y, 0.0); });
}

// A steep fault plane x = x0 + 0.1 z over y in [y0, y1] and z in [-depth, depth], in 12 by 16 cells.
void loadFault(CRkMeshData& mesh, double x0, double y0, double y1, PlanTurn turn = {}, bool clear = true,
               double depth = 8.3) {
    loadSurface(mesh, y0, y1, 12, -depth, depth, 16, [&](double y, double z) { return turn(x0 + 0.1 * z, y, z); },
                clear);
}

struct MeshCopy {
    std::vector<CRkPoint3d> pts;
    std::vector<RkWqdGeo::_sTri_ID> ids;
};

MeshCopy copyOf(CRkMeshData& mesh) {
    MeshCopy copy;
    mesh.OutputData(copy.pts, copy.ids);
    return copy;
}

void expectSameMesh(CRkMeshData& mesh, MeshCopy const& before, const char* what) {
    const MeshCopy now = copyOf(mesh);
    ASSERT_EQ(now.ids.size(), before.ids.size()) << what;
    ASSERT_EQ(now.pts.size(), before.pts.size()) << what;
    for (size_t i = 0; i < now.pts.size(); ++i)
        EXPECT_TRUE(now.pts[i].IsEqualTo(before.pts[i])) << what << " vertex " << i;
}

// The mean height of A's triangles whose plan centroid lies in the box.
double meanHeightIn(CRkMeshData const& mesh, double x0, double x1, double y0, double y1) {
    std::vector<CRkTri3d> tris;
    mesh.OutputData(tris);
    double sum = 0.0;
    int count = 0;
    for (CRkTri3d const& t : tris) {
        const CRkPoint3d c = (t.pt[0] + t.pt[1] + t.pt[2]) / 3.0;
        if (c.x > x0 && c.x < x1 && c.y > y0 && c.y < y1) {
            sum += c.z;
            ++count;
        }
    }
    return count ? sum / count : 0.0;
}

// What CGAL finds wrong with an offset stratum over the square [0, 20]^2 (placed by `turn`), empty when
// nothing: a surface that cannot be oriented as a manifold (an edge of more than two triangles, a fold),
// crossing or touching triangles, and cracks (a border edge that does not lie on the square's plan
// outline, where the stratum ends). The strip keeps the fault's facing, so the triangles are oriented
// consistently here before the checks.
std::string offsetSurfaceFaults(CRkMeshData& mesh, PlanTurn turn) {
    namespace PMP = CGAL::Polygon_mesh_processing;
    std::vector<CRkPoint3d> pts;
    std::vector<RkWqdGeo::_sTri_ID> ids;
    mesh.OutputData(pts, ids);
    std::vector<mesh_test::CgalKernel::Point_3> points;
    for (CRkPoint3d const& p : pts)
        points.emplace_back(p.x, p.y, p.z);
    std::vector<std::array<size_t, 3>> triangles;
    for (auto const& id : ids)
        triangles.push_back({size_t(id.nV1), size_t(id.nV2), size_t(id.nV3)});
    std::ostringstream out;
    if (!PMP::orient_polygon_soup(points, triangles))
        out << "not an orientable manifold surface; ";
    mesh_test::CgalSurface surface;
    PMP::polygon_soup_to_polygon_mesh(points, triangles, surface);
    using Face = mesh_test::CgalSurface::Face_index;
    std::vector<std::pair<Face, Face>> pairs;
    CGAL::Polygon_mesh_processing::self_intersections(surface, std::back_inserter(pairs));
    for (auto const& [f, g] : pairs) {
        const auto p = surface.point(surface.target(surface.halfedge(f)));
        const auto q = surface.point(surface.target(surface.halfedge(g)));
        out << "triangles meet near " << p << " and " << q << "; ";
    }
    const PlanTurn back{-turn.angle};
    auto onOutline = [&](mesh_test::CgalKernel::Point_3 const& p) {
        const CRkPoint3d q = back(p.x(), p.y(), p.z());
        return std::fabs(q.x) < 1e-6 || std::fabs(q.x - 20.0) < 1e-6 || std::fabs(q.y) < 1e-6 ||
               std::fabs(q.y - 20.0) < 1e-6;
    };
    for (auto h : surface.halfedges()) {
        if (!surface.is_border(h))
            continue;
        const auto a = surface.point(surface.source(h)), b = surface.point(surface.target(h));
        if (!onOutline(CGAL::midpoint(a, b)))
            out << "crack from " << a << " to " << b << "; ";
    }
    return out.str();
}

// The triangles of a mesh as a digest that neither their order nor the rotation of their corners changes:
// each corner's coordinates in nanometres, each triangle started at its least corner, the triangles
// sorted, then FNV-1a over the numbers.
unsigned long long triangleDigest(CRkMeshData const& mesh) {
    std::vector<CRkTri3d> tris;
    mesh.OutputData(tris);
    std::vector<std::array<long long, 9>> rows;
    for (CRkTri3d const& t : tris) {
        std::array<std::array<long long, 3>, 3> c;
        for (int k = 0; k < 3; ++k)
            c[k] = {std::llround(t.pt[k].x * 1e9), std::llround(t.pt[k].y * 1e9), std::llround(t.pt[k].z * 1e9)};
        const int first = static_cast<int>(std::min_element(c.begin(), c.end()) - c.begin());
        std::array<long long, 9> row;
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 3; ++a)
                row[3 * k + a] = c[(first + k) % 3][a];
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    unsigned long long h = 14695981039346656037ull;
    for (auto const& row : rows) {
        for (long long v : row) {
            for (int b = 0; b < 8; ++b) {
                h ^= static_cast<unsigned long long>(v >> (8 * b)) & 0xffu;
                h *= 1099511628211ull;
            }
        }
    }
    return h;
}

TEST(StaggerMesh, AFaultEndingInsideGivesALensBandBridgedByFacesAndTheStrip) {
    for (bool cross : {false, true}) {
        CRkMeshData A, B;
        loadStratum(A);
        loadFault(B, 10.37, 5.3, 14.7);
        std::wstring msg = L"untouched";
        ASSERT_TRUE(CRkMeshBoolean::StaggerMesh(A, B, 1.0, 2.0, 2.0, msg, cross)) << cross;
        EXPECT_EQ(msg, L"untouched");
        // Crossed, the faces reach over the strip; still no two triangles meet (or fold onto each other).
        EXPECT_EQ(offsetSurfaceFaults(A, {}), "") << cross;
        // B keeps only the strip between the throw lines, half the throw width each side of the trace.
        std::vector<CRkPoint3d> faultPts;
        B.OutputPoints(faultPts);
        ASSERT_FALSE(faultPts.empty());
        for (CRkPoint3d const& p : faultPts)
            EXPECT_LE(std::fabs(p.x - (10.37 + 0.1 * p.z)), 1e-6);
        double lowest = 0.0, highest = 0.0;
        for (CRkPoint3d const& p : faultPts) {
            EXPECT_LE(std::fabs(p.x - 10.37), 0.5 + 1e-6) << cross;
            lowest = std::min(lowest, p.z);
            highest = std::max(highest, p.z);
        }
        EXPECT_NEAR(lowest, -5.0, 1e-6);
        EXPECT_NEAR(highest, 5.0, 1e-6);
        // Between the left band line (x 8.37) and the left throw line (x 9.87) the left connecting face falls
        // to the left throw line (z -5); crossed, it rises to the right throw line (z 5).
        const double leftFace = meanHeightIn(A, 8.5, 9.7, 9.0, 11.0);
        if (cross)
            EXPECT_GT(leftFace, 0.5);
        else
            EXPECT_LT(leftFace, -0.5);
    }
}

TEST(StaggerMesh, AFaultRunningThroughReachesTheOutlineOnStraightAndSlopingSides) {
    for (auto [angle, cross] : {std::pair{0.0, false}, {0.5, false}, {0.0, true}, {0.5, true}}) {
        const PlanTurn turn{angle};
        CRkMeshData A, B;
        loadStratum(A, turn);
        loadFault(B, 10.37, -6.0, 26.0, turn);
        std::wstring msg;
        ASSERT_TRUE(CRkMeshBoolean::StaggerMesh(A, B, 1.0, 2.0, 2.0, msg, cross)) << angle << " " << cross;
        EXPECT_TRUE(msg.empty());
        EXPECT_EQ(offsetSurfaceFaults(A, turn), "") << angle << " " << cross;
        // The offsets run out to the outline at full width: the step is as deep there as anywhere.
        std::vector<CRkPoint3d> pts;
        A.OutputPoints(pts);
        double deepestAtBorder = 0.0;
        for (CRkPoint3d const& p : pts) {
            const PlanTurn back{-angle};
            const CRkPoint3d q = back(p.x, p.y, p.z);
            if (q.y < 0.05 || q.y > 19.95)
                deepestAtBorder = std::min(deepestAtBorder, p.z);
        }
        EXPECT_LT(deepestAtBorder, -4.9) << angle;
    }
}

// The offsets that were right before the crossed faces could be made as ruled strips give the very same
// triangles: every straight pairing, and the crossed pairing where the faces' plan triangulations hold no
// triangle along a throw line (a fault running through the stratum). The digests were taken before.
TEST(StaggerMesh, OffsetsThatWereRightKeepTheirTriangles) {
    struct Case {
        const char* name;
        double y0, y1, angle, depth;
        bool cross;
        unsigned long long digest;
    } cases[] = {
        {"lens", 5.3, 14.7, 0.0, 8.3, false, 0xd674d0c42c089f4bull},
        {"through", -6.0, 26.0, 0.0, 8.3, false, 0x27164317704690f2ull},
        {"through, sloping sides", -6.0, 26.0, 0.5, 8.3, false, 0x3fe3db44f2fb5c15ull},
        {"through, along grid rows", -6.0, 26.0, 0.0, 8.0, false, 0x54e26b4cb46c7363ull},
        {"through, crossed", -6.0, 26.0, 0.0, 8.3, true, 0x4b702ecaac59ce6aull},
        {"through, crossed, sloping sides", -6.0, 26.0, 0.5, 8.3, true, 0xdc53af0c929ec640ull},
    };
    for (Case const& c : cases) {
        const PlanTurn turn{c.angle};
        CRkMeshData A, B;
        loadStratum(A, turn);
        loadFault(B, 10.37, c.y0, c.y1, turn, true, c.depth);
        std::wstring msg;
        ASSERT_TRUE(CRkMeshBoolean::StaggerMesh(A, B, 1.0, 2.0, 2.0, msg, c.cross)) << c.name;
        EXPECT_EQ(triangleDigest(A), c.digest) << c.name;
    }
}

// Pictures of the offset strata for review, written into the test binary's output folder: the lens band (its
// faces paired straight and crossed) and the band running through, each seen obliquely from the sunk side.
TEST(StaggerMesh, OffsetStrataAreDrawnForReview) {
    struct Case {
        const char* file;
        double y0, y1;
        bool cross;
    } cases[] = {{"stagger-lens.png", 5.3, 14.7, false},
                 {"stagger-lens-crossed.png", 5.3, 14.7, true},
                 {"stagger-through.png", -6.0, 26.0, false}};
    const std::filesystem::path folder = mesh_test::ReviewFolder("MeshforgeBooleanTests");
    for (Case const& c : cases) {
        CRkMeshData A, B;
        loadStratum(A);
        loadFault(B, 10.37, c.y0, c.y1);
        std::wstring msg;
        ASSERT_TRUE(CRkMeshBoolean::StaggerMesh(A, B, 1.0, 2.0, 2.0, msg, c.cross)) << c.file;
        std::vector<CRkTri3d> tris;
        A.OutputData(tris);
        const mesh_test::TrianglePicture picture = mesh_test::DrawTriangles(tris, 960, 720, {-125.0, 40.0});
        // The step shows: the sunk and the raised side of the fault both have lit pixels of their colour.
        int low = 0, high = 0;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const uint8_t* px = picture.at(x, y);
                low += px[2] > 2 * px[0] && px[2] > 100;
                high += px[0] > 2 * px[2] && px[0] > 100;
            }
        }
        EXPECT_GT(low, 100) << c.file;
        EXPECT_GT(high, 100) << c.file;
        const std::filesystem::path file = folder / c.file;
        ASSERT_TRUE(mesh_test::WritePng(file, picture)) << file;
        const std::string bytes = readTestFile(file);
        ASSERT_GT(bytes.size(), 33u) << file;
        EXPECT_EQ(bytes.substr(0, 16), std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16)) << file;
        EXPECT_EQ(bytes.substr(16, 8), std::string("\0\0\x03\xc0\0\0\x02\xd0", 8)) << file;  // 960 x 720
    }
}

// The throw lines run exactly along two grid rows of the fault (z = -5 and 5): the strip is cut along
// existing edges of a surface that is steep in plan.
TEST(StaggerMesh, ThrowLinesAlongTheFaultsGridRows) {
    CRkMeshData A, B;
    loadStratum(A);
    loadFault(B, 10.37, -6.0, 26.0, {}, true, 8.0);
    std::wstring msg;
    ASSERT_TRUE(CRkMeshBoolean::StaggerMesh(A, B, 1.0, 2.0, 2.0, msg, false));
    EXPECT_TRUE(msg.empty());
    EXPECT_EQ(offsetSurfaceFaults(A, {}), "");
    std::vector<CRkPoint3d> faultPts;
    B.OutputPoints(faultPts);
    ASSERT_FALSE(faultPts.empty());
    for (CRkPoint3d const& p : faultPts)
        EXPECT_LE(std::fabs(p.x - 10.37), 0.5 + 1e-6);
}

TEST(StaggerMesh, RefusalsGiveTheirMessageAndLeaveBothSurfaces) {
    struct Case {
        const char* name;
        std::function<void(CRkMeshData&)> fault;
        double dThrow, dBand;
        std::wstring message;
    } cases[] = {
        {"fault misses the stratum", [](CRkMeshData& B) { loadFault(B, 30.0, 0.0, 20.0); }, 1.0, 2.0,
         L"\n获取岩层面和断层面交线失败!\n"},
        {"two traces",
         [](CRkMeshData& B) {
             loadFault(B, 5.37, 5.3, 14.7);
             loadFault(B, 15.37, 5.3, 14.7, {}, false);
         },
         1.0, 2.0, L"\n岩层面和断层面交线有多条!\n"},
        {"throw lines beyond the fault", [](CRkMeshData& B) { loadFault(B, 10.37, 5.3, 14.7); }, 2.0, 2.0,
         L"\n左侧断距范围线：部分超出岩层范围!\n"},
        // Widths that are not positive give no line (the stratum would come out with edges of three
        // triangles, or the fault cut down to nothing).
        {"no throw", [](CRkMeshData& B) { loadFault(B, 10.37, 5.3, 14.7); }, 0.0, 2.0,
         L"\n左侧断距范围线：获取失败!\n"},
        {"negative throw", [](CRkMeshData& B) { loadFault(B, 10.37, 5.3, 14.7); }, -1.0, 2.0,
         L"\n左侧断距范围线：获取失败!\n"},
        {"no band", [](CRkMeshData& B) { loadFault(B, 10.37, 5.3, 14.7); }, 1.0, 0.0,
         L"\n左侧错动范围线：获取失败!\n"},
        {"negative band, fault through", [](CRkMeshData& B) { loadFault(B, 10.37, -6.0, 26.0); }, 1.0, -2.0,
         L"\n左侧错动范围线：获取失败!\n"},
        {"band not a number", [](CRkMeshData& B) { loadFault(B, 10.37, 5.3, 14.7); }, 1.0, std::nan(""),
         L"\n左侧错动范围线：获取失败!\n"},
    };
    for (Case const& c : cases) {
        CRkMeshData A, B;
        loadStratum(A);
        c.fault(B);
        const MeshCopy stratum = copyOf(A), fault = copyOf(B);
        std::wstring msg = L"before";
        EXPECT_FALSE(CRkMeshBoolean::StaggerMesh(A, B, c.dThrow, c.dBand, 2.0, msg, false)) << c.name;
        EXPECT_EQ(msg, c.message) << c.name;
        expectSameMesh(A, stratum, c.name);
        expectSameMesh(B, fault, c.name);
    }
}


CRkPolyLine polyline(std::vector<CRkPoint3d> const& pts, bool closed = false) {
    CRkPolyLine line;
    line.SetVertex(pts);
    line.SetClosed(closed);
    return line;
}

std::vector<CRkPoint3d> verticesOf(CRkPolyLine const& line) {
    std::vector<CRkPoint3d> pts;
    line.OutputData(pts);
    return pts;
}

void expectVertices(std::vector<CRkPoint3d> const& actual, std::vector<CRkPoint3d> const& expected,
                    const char* what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_TRUE(actual[i].IsEqualTo(expected[i])) << what << " at " << i << ": " << actual[i].x << ","
                                                      << actual[i].y << "," << actual[i].z;
}

using StaggerPeer = WqdTriMesh::CRkMeshBooleanTestPeer;

TEST(StaggerMesh, LineStartsAreBroughtOntoTheOutline) {
    const CRkPolyLine square = polyline({{0.0, 0.0, 0.0}, {10.0, 0.0, 0.0}, {10.0, 10.0, 0.0}, {0.0, 10.0, 0.0}}, true);
    struct Case {
        const char* name;
        std::vector<CRkPoint3d> line;
        bool ok;
        std::vector<CRkPoint3d> expected;
    } cases[] = {
        {"inside: lengthened to the outline", {{5.0, 2.0, 7.0}, {5.0, 6.0, 1.0}}, true,
         {{5.0, 0.0, 7.0}, {5.0, 2.0, 7.0}, {5.0, 6.0, 1.0}}},
        {"on a side along x: unchanged", {{5.0, 0.0, 0.0}, {5.0, 6.0, 0.0}}, true, {{5.0, 0.0, 0.0}, {5.0, 6.0, 0.0}}},
        {"outside: cut where it enters", {{5.0, -6.0, 3.0}, {5.0, -2.0, 4.0}, {5.0, 4.0, 0.0}, {5.0, 8.0, 0.0}}, true,
         {{5.0, 0.0, 4.0}, {5.0, 4.0, 0.0}, {5.0, 8.0, 0.0}}},
        {"wholly outside", {{-5.0, -6.0, 0.0}, {-5.0, 20.0, 0.0}}, false, {}},
    };
    for (Case const& c : cases) {
        CRkPolyLine line = polyline(c.line);
        EXPECT_EQ(StaggerPeer::DealPlStart(square, line), c.ok) << c.name;
        if (c.ok)
            expectVertices(verticesOf(line), c.expected, c.name);
    }
    // Both ends; a line of one vertex or an outline of two is refused.
    CRkPolyLine both = polyline({{5.0, 2.0, 0.0}, {5.0, 8.0, 0.0}});
    ASSERT_TRUE(StaggerPeer::DealPlOfThrou(square, both, true, true));
    expectVertices(verticesOf(both), {{5.0, 0.0, 0.0}, {5.0, 2.0, 0.0}, {5.0, 8.0, 0.0}, {5.0, 10.0, 0.0}}, "both");
    CRkPolyLine single = polyline({{5.0, 2.0, 0.0}});
    EXPECT_FALSE(StaggerPeer::DealPlOfThrou(square, single, true, false));
    CRkPolyLine line = polyline({{5.0, 2.0, 0.0}, {5.0, 8.0, 0.0}});
    EXPECT_FALSE(StaggerPeer::DealPlOfThrou(polyline({{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}}, true), line, true, false));
}

TEST(StaggerMesh, BandOutlinesAndConnectingFaces) {
    CRkPolyLine square = polyline({{0.0, 0.0, 0.0}, {10.0, 0.0, 0.0}, {10.0, 10.0, 0.0}, {0.0, 10.0, 0.0}}, true);
    // Ends inside: the band lines meet at both ends, the right line's ends are left out.
    CRkPolyLine L = polyline({{5.0, 2.0, 0.0}, {4.0, 5.0, 0.0}, {5.0, 8.0, 0.0}});
    CRkPolyLine R = polyline({{5.0, 2.0, 0.0}, {6.0, 5.0, 0.0}, {5.0, 8.0, 0.0}});
    std::vector<CRkPoint3d> ring;
    ASSERT_TRUE(StaggerPeer::FormStaggerOutLine(square, L, R, {5.0, 2.0, 0.0}, {5.0, 8.0, 0.0}, false, false, ring));
    expectVertices(ring, {{5.0, 2.0, 0.0}, {4.0, 5.0, 0.0}, {5.0, 8.0, 0.0}, {6.0, 5.0, 0.0}}, "lens");
    // Through at both ends: along the outline from the left line to the right one round the trace end.
    CRkPolyLine L2 = polyline({{4.0, 0.0, 0.0}, {4.0, 10.0, 0.0}});
    CRkPolyLine R2 = polyline({{6.0, 0.0, 0.0}, {6.0, 10.0, 0.0}});
    ASSERT_TRUE(
        StaggerPeer::FormStaggerOutLine(square, L2, R2, {5.0, 0.0, 0.0}, {5.0, 10.0, 0.0}, true, true, ring));
    expectVertices(ring, {{6.0, 0.0, 0.0}, {6.0, 10.0, 0.0}, {4.0, 10.0, 0.0}, {4.0, 0.0, 0.0}}, "through");

    // A face between two lines sharing their ends; lines of two vertices give none.
    CRkMeshData face(0.01);
    ASSERT_TRUE(StaggerPeer::FormMeshByPl(polyline({{0.0, 0.0, 0.0}, {1.0, 1.0, 0.0}, {2.0, 0.0, 0.0}}),
                                          polyline({{0.0, 0.0, 0.0}, {1.0, -1.0, -1.0}, {2.0, 0.0, 0.0}}), face));
    EXPECT_EQ(face.TriNum(), 2);
    CRkMeshData none(0.01);
    EXPECT_FALSE(StaggerPeer::FormMeshByPl(polyline({{0.0, 0.0, 0.0}, {2.0, 0.0, 0.0}}),
                                           polyline({{0.0, 1.0, 0.0}, {1.0, 2.0, 0.0}, {2.0, 1.0, 0.0}}), none));
    EXPECT_EQ(none.TriNum(), 0);
}

}  // namespace
