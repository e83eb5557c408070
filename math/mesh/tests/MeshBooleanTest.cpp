// Classifying, cutting, splitting and uniting meshes, and solid booleans with
// their diagnostic dump.

#include "math/mesh/RkMeshBoolean.h"
#include "math/mesh/RkMeshQuery.h"
#include "math/mesh/RkSolidBoolean.h"

#include "MeshBuilders.h"
#include "PointExpect.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>

using namespace WqdTriMesh;

namespace {

CRkPoint3d Q3(double x, double y, double z) {
    return CRkPoint3d(x, y, z);
}

double TrianglesArea(std::vector<CRkTri3d> const& tris) {
    double sum = 0.0;
    for (CRkTri3d const& t : tris)
        sum += 0.5 * (RkWqdGeo::CGeoVector(t.pt[1] - t.pt[0]) ^ RkWqdGeo::CGeoVector(t.pt[2] - t.pt[0])).Length();
    return sum;
}

std::vector<CRkSeg3d> DistinctSegs(std::vector<CRkSeg3d> const& segs) {
    std::vector<CRkSeg3d> out;
    for (CRkSeg3d const& s : segs) {
        if (std::none_of(out.begin(), out.end(), [&](CRkSeg3d const& o) {
                return CRkSeg3d::IsSameSeg(s.ptStart, s.ptEnd, o.ptStart, o.ptEnd);
            }))
            out.push_back(s);
    }
    return out;
}

double SegsLength(std::vector<CRkSeg3d> const& segs) {
    double sum = 0.0;
    for (CRkSeg3d const& s : segs)
        sum += s.ptStart.Distance(s.ptEnd);
    return sum;
}

// A box [0, 2]^3 and a plane z = 1 over [-1, 3]^2, the plane's grid lines in general position or along the
// box's faces.
void LoadBoxAndPlane(CRkMeshData& box, CRkMeshData& plane, double cell) {
    mesh_test::LoadBox(box, Q3(0, 0, 0), Q3(2, 2, 2));
    const int cells = static_cast<int>(std::lround(4.0 / cell));  // cell divides 4
    mesh_test::LoadGridTin(plane, cells, cells, cell, [](double, double) { return 1.0; }, -1.0, -1.0);
}

struct Classes {
    std::vector<CRkTri3d> list[6];
    std::vector<std::wstring> texts;
    CRkTri3d seed;
    std::vector<CRkSeg3d> segs;
};

void Classify(CRkMeshData& A, CRkMeshData& B, Classes& c) {
    ASSERT_TRUE(CRkMeshBoolean::ClassifyMesh_Out(A, B, c.segs, c.list[0], c.list[1], c.list[2], c.list[3], c.list[4],
                                                 c.list[5], c.texts, c.seed));
}

}  // namespace

// --- classifying, cutting, splitting, uniting ---

TEST(MeshClassify, PlaneThroughBox) {
    for (double cell : {0.8, 1.0}) {
        CRkMeshData box, plane;
        LoadBoxAndPlane(box, plane, cell);
        Classes c;
        Classify(box, plane, c);
        EXPECT_TRUE(plane.IsMeshOk()) << cell;
        EXPECT_NEAR(TrianglesArea(c.list[1]), 4.0, 1e-9) << cell;  // the patch inside the box
        EXPECT_NEAR(TrianglesArea(c.list[0]), 12.0, 1e-9) << cell;
        EXPECT_TRUE(c.list[2].empty() && c.list[3].empty() && c.list[4].empty()) << cell;
        // The inserted lines run round the box (a piece along an edge of the plane comes from both sides).
        EXPECT_NEAR(SegsLength(DistinctSegs(c.segs)), 8.0, 1e-9) << cell;
    }
}

TEST(MeshClassify, WithoutCrossingOrWithoutTriangles) {
    CRkMeshData box, inner, empty;
    mesh_test::LoadBox(box, Q3(0, 0, 0), Q3(2, 2, 2));
    mesh_test::LoadGridTin(inner, 2, 2, 0.5, [](double, double) { return 1.0; }, 0.5, 0.5);
    Classes c;
    Classify(box, inner, c);
    EXPECT_EQ(c.list[1].size(), 8u);  // wholly inside: every triangle in list 2
    EXPECT_TRUE(c.list[0].empty() && c.segs.empty());

    Classes e;
    Classify(empty, inner, e);
    EXPECT_EQ(e.list[0].size(), 8u);  // an empty A: all of B outside
    Classes none;
    Classify(box, empty, none);
    for (auto const& l : none.list)
        EXPECT_TRUE(l.empty());
}

TEST(MeshClassify, CutByClassAndAtAPoint) {
    struct Case {
        char const* name;
        std::function<bool(CRkMeshData&, CRkMeshData&, std::vector<CRkSeg3d>&)> cut;
        bool result;
        double area;   // B's area afterwards
        size_t loops;  // B's outline loops afterwards
    } cases[] = {
        {"inside removed", [](auto& a, auto& b, auto& s) { return CRkMeshBoolean::CutMesh(a, b, s, true); }, true, 12.0,
         2},
        {"outside removed", [](auto& a, auto& b, auto& s) { return CRkMeshBoolean::CutMesh(a, b, s, false); }, true,
         4.0, 1},
        {"patch at a point", [](auto& a, auto& b, auto& s) { return CRkMeshBoolean::CutMesh(a, b, s, Q3(1.1, 0.9, 1)); },
         true, 12.0, 2},
        {"point off B", [](auto& a, auto& b, auto& s) { return CRkMeshBoolean::CutMesh(a, b, s, Q3(9, 9, 1)); }, false,
         16.0, 1},
    };
    for (Case const& c : cases) {
        CRkMeshData box, plane;
        LoadBoxAndPlane(box, plane, 0.8);
        std::vector<CRkSeg3d> segs;
        EXPECT_EQ(c.cut(box, plane, segs), c.result) << c.name;
        EXPECT_TRUE(plane.IsMeshOk()) << c.name;
        std::vector<CRkTri3d> tris;
        plane.OutputData(tris);
        EXPECT_NEAR(TrianglesArea(tris), c.area, 1e-9) << c.name;
        std::vector<CRkPolyLine> loops;
        CRkMeshQuery(plane).GetOutline(loops);
        EXPECT_EQ(loops.size(), c.loops) << c.name;
        EXPECT_NEAR(SegsLength(segs), c.result ? 8.0 : 0.0, 1e-9) << c.name;
    }
}

// A cutter whose corner lies a few millimetres off the cut mesh, over one of its edges: the crossing there
// lies within the 0.01 snapping box of that corner. The cut mesh (the larger one) is still cut along the
// true crossing, at a point and by class: the side in front of the wall goes whole, nothing of it stays in
// a triangle left uncut, and no triangle behind it goes.
TEST(MeshClassify, CutBesideACutterCornerOffTheMesh) {
    struct Cut {
        char const* name;
        std::function<bool(CRkMeshData&, CRkMeshData&, std::vector<CRkSeg3d>&)> cut;
    } const cuts[] = {
        {"at a point", [](auto& a, auto& b, auto& s) { return CRkMeshBoolean::CutMesh(a, b, s, Q3(4.0, 1.0, 0.0)); }},
        // The wall's normals face -y: the side y < 3 is outside it.
        {"by class", [](auto& a, auto& b, auto& s) { return CRkMeshBoolean::CutMesh(a, b, s, false); }},
    };
    for (Cut const& cut : cuts) {
        for (double h : {0.0, 0.006, 0.02}) {
            SCOPED_TRACE(testing::Message() << cut.name << ", corner height " << h);
            // The ground: z = 0 over [0, 8]^2 in cells of 2 (32 triangles), an edge on x = 2 from y = 2 to 4.
            CRkMeshData ground;
            mesh_test::LoadGridTin(ground, 4, 4, 2.0, [](double, double) { return 0.0; });
            // The cutter: the steep wall y = 3 + 0.4 z (8 triangles), its middle row of corners at the height
            // h, one of them over the ground's edge x = 2 where the wall crosses it at (2, 3, 0).
            auto P = [](double x, double z) { return Q3(x, 3.0 + 0.4 * z, z); };
            std::vector<CRkTri3d> wall;
            const double xs[] = {-1.0, 2.0, 9.0}, zs[] = {-1.0, h, 1.0};
            for (int i = 0; i < 2; ++i) {
                for (int k = 0; k < 2; ++k) {
                    wall.emplace_back(P(xs[i], zs[k]), P(xs[i + 1], zs[k]), P(xs[i + 1], zs[k + 1]));
                    wall.emplace_back(P(xs[i], zs[k]), P(xs[i + 1], zs[k + 1]), P(xs[i], zs[k + 1]));
                }
            }
            CRkMeshData cutter;
            cutter.InputData(wall, true);
            ASSERT_LT(cutter.TriNum(), ground.TriNum());

            std::vector<CRkSeg3d> segs;
            ASSERT_TRUE(cut.cut(cutter, ground, segs));
            EXPECT_TRUE(ground.IsMeshOk());
            std::vector<CRkTri3d> tris;
            ground.OutputData(tris);
            EXPECT_NEAR(TrianglesArea(tris), 40.0, 1e-9);  // 8 x 5 behind the crossing y = 3
            for (CRkTri3d const& t : tris) {
                for (CRkPoint3d const& c : t.pt) {
                    EXPECT_GE(c.y, 3.0 - 1e-9);
                    EXPECT_NEAR(c.z, 0.0, 1e-9);
                }
            }
            std::vector<CRkPolyLine> loops;
            CRkMeshQuery(ground).GetOutline(loops);
            ASSERT_EQ(loops.size(), 1u);
            EXPECT_NEAR(loops[0].GetLength(), 26.0, 1e-9);
        }
    }
}

TEST(MeshClassify, SplitReplacesAndUniteAdds) {
    CRkMeshData box, plane;
    LoadBoxAndPlane(box, plane, 0.8);
    std::vector<CRkTri3d> outside(3), inside(5);
    std::vector<CRkSeg3d> segs;
    ASSERT_TRUE(CRkMeshBoolean::SplitMesh(box, plane, segs, outside, inside));
    EXPECT_NEAR(TrianglesArea(outside), 12.0, 1e-9);
    EXPECT_NEAR(TrianglesArea(inside), 4.0, 1e-9);

    CRkMeshData a, b;
    mesh_test::LoadBox(a, Q3(0, 0, 0), Q3(1, 1, 1));
    mesh_test::LoadBox(b, Q3(3, 0, 0), Q3(4, 1, 1));
    CRkMeshBoolean::UniteMesh(a, b);
    EXPECT_EQ(a.TriNum(), 12);
    EXPECT_EQ(b.TriNum(), 24);
    EXPECT_NEAR(mesh_test::MeshVolume(b), 2.0, 1e-12);
    EXPECT_TRUE(b.IsMeshOk());
}

// --- solids ---

namespace {

struct SolidCase {
    char const* name;
    CRkPoint3d loB, hiB;
    double unionVolume, intersectVolume, aMinusB, bMinusA;
};

void ExpectSolid(CRkMeshData& out, double volume, std::string const& what) {
    EXPECT_NEAR(mesh_test::MeshVolume(out), volume, 1e-9) << what;
    if (volume > 0.0) {
        EXPECT_TRUE(mesh_test::IsClosedManifold(out)) << what;
        EXPECT_TRUE(out.IsMeshOk()) << what;
    } else {
        EXPECT_EQ(out.TriNum(), 0) << what;
    }
}

// Each case at each origin.
std::vector<std::pair<SolidCase, CRkPoint3d>> CasesAtOrigins(std::vector<SolidCase> const& cases,
                                                             std::vector<CRkPoint3d> const& origins) {
    std::vector<std::pair<SolidCase, CRkPoint3d>> all;
    for (CRkPoint3d const& origin : origins) {
        for (SolidCase const& c : cases)
            all.emplace_back(c, origin);
    }
    return all;
}

}  // namespace

TEST(SolidBoolean, UnitCubes) {
    const std::vector<SolidCase> cases = {
        {"overlapping by half", Q3(0.5, 0, 0), Q3(1.5, 1, 1), 1.5, 0.5, 0.5, 0.5},
        {"overlapping in general position", Q3(0.5, 0.3, 0.2), Q3(1.5, 1.3, 1.2), 2.0 - 0.28, 0.28, 0.72, 0.72},
        {"sharing a face", Q3(1, 0, 0), Q3(2, 1, 1), 2.0, 0.0, 1.0, 1.0},
        {"apart", Q3(3, 0, 0), Q3(4, 1, 1), 2.0, 0.0, 1.0, 1.0},
        {"B inside A", Q3(0.25, 0.25, 0.25), Q3(0.75, 0.75, 0.75), 1.0, 0.125, 0.875, 0.0},
    };
    // Also far from the origin, as survey coordinates are.
    for (auto [c, origin] : CasesAtOrigins(cases, {Q3(0, 0, 0), Q3(3.5e6, 1e6, 1200)})) {
        for (bool fromRecords : {false, true}) {
            const std::string name = std::string(c.name) + (fromRecords ? " (records)" : "") + (origin.x > 0 ? " far" : "");
            CRkMeshData A, B;
            mesh_test::LoadBox(A, origin, origin + Q3(1, 1, 1));
            mesh_test::LoadBox(B, origin + c.loB, origin + c.hiB);
            CGeDataTriMesh dataA, dataB;
            A.OutputData(dataA);
            B.OutputData(dataB);
            std::unique_ptr<CRkSolidBoolean> solid =
                fromRecords ? std::make_unique<CRkSolidBoolean>(dataA, dataB) : std::make_unique<CRkSolidBoolean>(A, B);
            CRkMeshData out;
            ASSERT_TRUE(solid->Union_A_And_B(out)) << name;
            ExpectSolid(out, c.unionVolume, name + " union");
            ASSERT_TRUE(solid->Intersect_A_And_B(out)) << name;
            ExpectSolid(out, c.intersectVolume, name + " intersection");
            ASSERT_TRUE(solid->Diference_A_And_B(out)) << name;
            ExpectSolid(out, c.aMinusB, name + " A - B");
            // The reversal of a difference is undone: again the same, and the union as before.
            CRkMeshData again;
            ASSERT_TRUE(solid->Diference_A_And_B(again));
            EXPECT_EQ(again.TriNum(), out.TriNum()) << name;
            EXPECT_NEAR(mesh_test::MeshVolume(again), c.aMinusB, 1e-9) << name;
            ASSERT_TRUE(solid->Diference_B_And_A(out)) << name;
            ExpectSolid(out, c.bMinusA, name + " B - A");
            ASSERT_TRUE(solid->Union_A_And_B(out)) << name;
            ExpectSolid(out, c.unionVolume, name + " union again");
        }
    }
}

TEST(SolidBoolean, SharedFaceIsDroppedFromTheUnion) {
    CRkMeshData A, B, out;
    mesh_test::LoadBox(A, Q3(0, 0, 0), Q3(1, 1, 1));
    mesh_test::LoadBox(B, Q3(1, 0, 0), Q3(2, 1, 1));
    CRkSolidBoolean solid(A, B);
    ASSERT_TRUE(solid.Union_A_And_B(out));
    for (_sTri const* t : out.setTri) {
        const bool onSharedFace = t->pVer[0]->x == 1.0 && t->pVer[1]->x == 1.0 && t->pVer[2]->x == 1.0;
        EXPECT_FALSE(onSharedFace);
    }
    ASSERT_TRUE(solid.Diference_A_And_B(out));
    int onFace = 0;
    for (_sTri const* t : out.setTri)
        onFace += t->pVer[0]->x == 1.0 && t->pVer[1]->x == 1.0 && t->pVer[2]->x == 1.0;
    EXPECT_GT(onFace, 0);  // A's own face closes A - B
}

// Boxes of 10 m overlapping by a few millimetres, thinner than the 0.01 at which the result's vertices merge:
// each set operation gives a closed solid (or nothing) or answers false with its output as it was, never
// an open mesh with success. Open operands keep their open results.
TEST(SolidBoolean, DetailThinnerThanTheMergingToleranceNeverGivesAnOpenSolid) {
    const struct Case {
        char const* name;
        CRkPoint3d loB, hiB;
    } cases[] = {
        {"1 mm, a whole face", Q3(9.999, 0, 0), Q3(19.999, 10, 10)},
        {"1 mm, inside a face", Q3(9.999, 1, 1), Q3(19.999, 9, 9)},
        {"1 mm, across edges", Q3(9.999, 1.3, 2.7), Q3(19.999, 11.3, 12.7)},
        {"1 mm on every axis", Q3(9.999, 9.999, 9.999), Q3(19.999, 19.999, 19.999)},
        {"5 mm, across edges", Q3(9.995, 1.3, 2.7), Q3(19.995, 11.3, 12.7)},
    };
    char const* const names[] = {"union", "intersection", "A - B", "B - A"};
    int refused = 0;
    for (Case const& c : cases) {
        CRkMeshData A, B;
        mesh_test::LoadBox(A, Q3(0, 0, 0), Q3(10, 10, 10));
        mesh_test::LoadBox(B, c.loB, c.hiB);
        CRkSolidBoolean solid(A, B);
        for (int op = 0; op < 4; ++op) {
            const std::string what = std::string(c.name) + " " + names[op];
            CRkMeshData out;
            mesh_test::LoadBox(out, Q3(50, 50, 50), Q3(51, 51, 51));
            const bool ok = op == 0   ? solid.Union_A_And_B(out)
                            : op == 1 ? solid.Intersect_A_And_B(out)
                            : op == 2 ? solid.Diference_A_And_B(out)
                                      : solid.Diference_B_And_A(out);
            if (ok) {
                EXPECT_TRUE(out.TriNum() == 0 || mesh_test::IsClosedManifold(out)) << what;
                EXPECT_TRUE(out.IsMeshOk()) << what;
            } else {
                ++refused;
                EXPECT_EQ(out.TriNum(), 12) << what;
                EXPECT_NEAR(mesh_test::MeshVolume(out), 1.0, 1e-12) << what;
            }
        }
    }
    EXPECT_GT(refused, 0);  // some of these do collapse

    // An open plate through a box: its results are open and still answered.
    CRkMeshData box, plate, out;
    mesh_test::LoadBox(box, Q3(0, 0, 0), Q3(2, 2, 2));
    mesh_test::LoadGridTin(plate, 4, 4, 1.0, [](double, double) { return 1.0; }, -1.0, -1.0);
    CRkSolidBoolean open(box, plate);
    EXPECT_TRUE(open.Union_A_And_B(out));
    EXPECT_GT(out.TriNum(), 0);
    EXPECT_FALSE(mesh_test::IsClosedManifold(out));
}

TEST(SolidBoolean, EmptyMeshes) {
    CRkMeshData A, B, out;
    mesh_test::LoadBox(out, Q3(0, 0, 0), Q3(1, 1, 1));
    CRkSolidBoolean solid(A, B);
    EXPECT_TRUE(solid.Union_A_And_B(out));
    EXPECT_EQ(out.TriNum(), 0);
}

TEST(SolidBoolean, DiagnosticDump) {
    TestFolder folder;
    const std::filesystem::path unset = folder / "unset";
    const std::filesystem::path set = folder / "set";
    std::filesystem::create_directory(unset);
    std::filesystem::create_directory(set);
    auto files = [](std::filesystem::path const& dir) {
        std::set<std::string> names;
        for (auto const& entry : std::filesystem::directory_iterator(dir))
            names.insert(entry.path().filename().string());
        return names;
    };
    {
        CRkMeshData A, B;
        mesh_test::LoadBox(A, Q3(0, 0, 0), Q3(1, 1, 1));
        mesh_test::LoadBox(B, Q3(0.5, 0.3, 0.2), Q3(1.5, 1.3, 1.2));
        ASSERT_EQ(CRkSolidBoolean::GetDumpFolder(), "");
        CRkSolidBoolean solid(A, B);
        EXPECT_TRUE(files(unset).empty());
    }
    CRkSolidBoolean::SetDumpFolder(set.string());
    CRkMeshData A, B;
    mesh_test::LoadBox(A, Q3(0, 0, 0), Q3(1, 1, 1));
    mesh_test::LoadBox(B, Q3(0.5, 0.3, 0.2), Q3(1.5, 1.3, 1.2));
    CRkSolidBoolean solid(A, B);
    CRkSolidBoolean::SetDumpFolder("");
    EXPECT_EQ(files(set), (std::set<std::string>{"Seg-1.txt", "MeshA-Out.txt", "MeshA-In.txt", "MeshA-Same.txt",
                                                 "Seg-2.txt", "MeshB-Out.txt", "MeshB-In.txt", "MeshB-Same.txt"}));
    EXPECT_EQ(readTestFile(set / "MeshA-Same.txt"), "");  // no coplanar faces here
    const std::string seg1 = readTestFile(set / "Seg-1.txt");
    const std::string seg2 = readTestFile(set / "Seg-2.txt");
    ASSERT_FALSE(seg1.empty());
    EXPECT_EQ(seg2.compare(0, seg1.size(), seg1), 0);  // the second list goes on from the first
    // Six numbers with three decimals per segment line, nine per triangle line.
    auto checkLines = [](std::string const& text, int values) {
        size_t start = 0;
        while (start < text.size()) {
            const size_t end = text.find('\n', start);
            ASSERT_NE(end, std::string::npos);
            const std::string line = text.substr(start, end - start);
            EXPECT_EQ(std::count(line.begin(), line.end(), ','), values - 1) << line;
            EXPECT_EQ(std::count(line.begin(), line.end(), '.'), values) << line;
            EXPECT_EQ(line.find(' '), std::string::npos) << line;
            start = end + 1;
        }
    };
    checkLines(seg1, 6);
    checkLines(readTestFile(set / "MeshA-In.txt"), 9);
    checkLines(readTestFile(set / "MeshB-Out.txt"), 9);
    EXPECT_NE(readTestFile(set / "MeshA-In.txt").find("1.000,"), std::string::npos);

    // A dump file the user made read-only is kept as it is; the others are
    // written again, and nothing is left beside them.
    writeTestFile(set / "MeshA-In.txt", "kept");
    std::filesystem::permissions(set / "MeshA-In.txt", std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::group_read |
                                                           std::filesystem::perms::others_read);
    writeTestFile(set / "MeshB-In.txt", "replaced");
    CRkSolidBoolean::SetDumpFolder(set.string());
    CRkSolidBoolean again(A, B);
    CRkSolidBoolean::SetDumpFolder("");
    EXPECT_EQ(readTestFile(set / "MeshA-In.txt"), "kept");
    EXPECT_NE(readTestFile(set / "MeshB-In.txt"), "replaced");
    checkLines(readTestFile(set / "MeshB-In.txt"), 9);
    EXPECT_EQ(files(set).size(), 8u);
}
