// Solid booleans, mesh cutting and triangulation give the same bytes for the
// same input however the heap lays out their records: the same work run with
// malloc, with every allocation taken from fresh memory handed out top-down
// (the reverse address order, nothing reused), and on two other threads at
// once (other malloc arenas, interleaved).

#include "math/mesh/RkDelaunay.h"
#include "math/mesh/RkMeshBoolean.h"
#include "math/mesh/RkSolidBoolean.h"

#include "AllocationProbe.h"
#include "MeshBuilders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace WqdTriMesh;

namespace {

template <class T>
void AppendBytes(std::string& out, T const& value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

// The store as the bytes of its points and index triples, in the order OutputData gives them.
void AppendMesh(std::string& out, CRkMeshData& mesh) {
    std::vector<CRkPoint3d> pts;
    std::vector<RkWqdGeo::_sTri_ID> ids;
    mesh.OutputData(pts, ids);
    AppendBytes(out, pts.size());
    for (CRkPoint3d const& p : pts) {
        AppendBytes(out, p.x);
        AppendBytes(out, p.y);
        AppendBytes(out, p.z);
    }
    AppendBytes(out, ids.size());
    for (RkWqdGeo::_sTri_ID const& id : ids) {
        AppendBytes(out, id.nV1);
        AppendBytes(out, id.nV2);
        AppendBytes(out, id.nV3);
    }
}

void AppendSegments(std::string& out, std::vector<CRkSeg3d> const& segs) {
    AppendBytes(out, segs.size());
    for (CRkSeg3d const& s : segs) {
        for (double c : {s.ptStart.x, s.ptStart.y, s.ptStart.z, s.ptEnd.x, s.ptEnd.y, s.ptEnd.z})
            AppendBytes(out, c);
    }
}

struct Operands {
    const char* name;
    std::function<void(CRkMeshData&, CRkMeshData&)> load;
};

// Loads the operands, then their union, both differences and the cut of B by A (B's part inside A
// removed), all as bytes.
std::string BooleansAndCut(Operands const& operands) {
    std::string out;
    {
        CRkMeshData A, B;
        operands.load(A, B);
        CRkSolidBoolean solid(A, B);
        CRkMeshData united, aLessB, bLessA;
        AppendBytes(out, solid.Union_A_And_B(united));
        AppendBytes(out, solid.Diference_A_And_B(aLessB));
        AppendBytes(out, solid.Diference_B_And_A(bLessA));
        for (CRkMeshData* result : {&united, &aLessB, &bLessA, &A, &B})
            AppendMesh(out, *result);
    }
    {
        CRkMeshData A, B;
        operands.load(A, B);
        std::vector<CRkSeg3d> segs;
        AppendBytes(out, CRkMeshBoolean::CutMesh(A, B, segs, true));
        AppendSegments(out, segs);
        AppendMesh(out, B);
    }
    return out;
}

// A triangulation large enough for the triangulator's bulk paths: scattered points in a square outline
// with a hole and a few constraint lines, as bytes.
std::string Triangulation() {
    CRkMeshData mesh(0.01);
    {
        CRkDelaunay triangulator(mesh, 0.01);
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> at(0.0, 1000.0);
        for (int i = 0; i < 6000; ++i)
            triangulator.AddVertex(CRkPoint3d(at(rng), at(rng), at(rng) * 0.01));
        triangulator.SetOutline({CRkPoint3d(-1.0, -1.0, 0.0), CRkPoint3d(1001.0, -1.0, 0.0), CRkPoint3d(1001.0, 1001.0, 0.0),
                                 CRkPoint3d(-1.0, 1001.0, 0.0)});
        triangulator.AddHoleLine(
            {CRkPoint3d(400.0, 400.0, 0.0), CRkPoint3d(600.0, 400.0, 0.0), CRkPoint3d(600.0, 600.0, 0.0), CRkPoint3d(400.0, 600.0, 0.0)});
        for (int k = 0; k < 5; ++k)
            triangulator.AddSegYS({CRkPoint3d(at(rng), at(rng), 0.0), CRkPoint3d(at(rng), at(rng), 0.0)}, false, false);
        EXPECT_TRUE(triangulator.Delaunay());
    }
    std::string out;
    AppendMesh(out, mesh);
    return out;
}

TEST(MeshRepeat, BooleansAndCutsGiveTheSameBytesWhateverTheHeapDoes) {
    const Operands cases[] = {
        {"icospheres",
         [](CRkMeshData& A, CRkMeshData& B) {
             mesh_test::LoadIcosphere(A, CRkPoint3d(0.0, 0.0, 0.0), 100.0, 3);
             mesh_test::LoadIcosphere(B, CRkPoint3d(43.1, 21.7, -12.9), 100.0, 3);
         }},
        {"boxes sharing part of a face",
         [](CRkMeshData& A, CRkMeshData& B) {
             mesh_test::LoadBox(A, CRkPoint3d(0.0, 0.0, 0.0), CRkPoint3d(1.0, 1.0, 1.0));
             mesh_test::LoadBox(B, CRkPoint3d(1.0, 0.3, 0.2), CRkPoint3d(2.0, 1.3, 1.2));
         }},
        {"sphere through a box",
         [](CRkMeshData& A, CRkMeshData& B) {
             mesh_test::LoadBox(A, CRkPoint3d(-60.0, -60.0, -60.0), CRkPoint3d(60.0, 60.0, 60.0));
             mesh_test::LoadIcosphere(B, CRkPoint3d(30.0, 20.0, 10.0), 70.0, 3);
         }},
    };
    for (Operands const& c : cases) {
        const std::string first = BooleansAndCut(c);
        std::string fresh;
        {
            mesh_test::FreshMemoryScope scope;
            ASSERT_TRUE(scope.Active());
            fresh = BooleansAndCut(c);
            ASSERT_GT(scope.Used(), 0u) << "the operations did not take their memory from the fresh region";
            ASSERT_FALSE(scope.UsedUp()) << c.name;
        }
        std::string threaded[2];
        std::thread one([&] { threaded[0] = BooleansAndCut(c); });
        std::thread other([&] { threaded[1] = BooleansAndCut(c); });
        one.join();
        other.join();
        EXPECT_GT(first.size(), 1000u) << c.name;
        EXPECT_TRUE(fresh == first) << c.name << ": " << fresh.size() << " bytes against " << first.size();
        for (std::string const& t : threaded)
            EXPECT_TRUE(t == first) << c.name << ": " << t.size() << " bytes against " << first.size();
    }
}

TEST(MeshRepeat, TriangulationGivesTheSameBytesWhateverTheHeapDoes) {
    const std::string first = Triangulation();
    std::string fresh;
    {
        mesh_test::FreshMemoryScope scope;
        ASSERT_TRUE(scope.Active());
        fresh = Triangulation();
        ASSERT_FALSE(scope.UsedUp());
    }
    std::string threaded[2];
    std::thread one([&] { threaded[0] = Triangulation(); });
    std::thread other([&] { threaded[1] = Triangulation(); });
    one.join();
    other.join();
    EXPECT_GT(first.size(), 100000u);
    EXPECT_TRUE(fresh == first) << fresh.size() << " bytes against " << first.size();
    for (std::string const& t : threaded)
        EXPECT_TRUE(t == first) << t.size() << " bytes against " << first.size();
}

}  // namespace
