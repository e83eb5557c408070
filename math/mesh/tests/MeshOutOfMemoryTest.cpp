// A triangulation that runs out of memory at any of its allocations answers
// false and leaves a store that is whole (every check passes) and that frees
// all it took: nothing leaks, nothing is left half linked, and the same store
// and triangulator triangulate the same input again to the same triangles.

#include "math/mesh/RkDelaunay.h"

#include "AllocationProbe.h"
#include "TriangulatorInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <tuple>
#include <vector>

using namespace WqdTriMesh;

namespace {

struct Input {
    std::vector<CRkPoint3d> outline;
    std::vector<std::vector<CRkPoint3d>> holes;
    std::vector<std::vector<CRkPoint3d>> lines;
    std::vector<CRkPoint3d> points;
};

std::vector<CRkPoint3d> SquareRing(double x0, double y0, double x1, double y1) {
    return {{x0, y0, 0.0}, {x1, y0, 0.0}, {x1, y1, 0.0}, {x0, y1, 0.0}};
}

// Random points in an outline with two holes and short lines that cross nothing, and one pair of lines
// that cross (so that a vertex is put in while the constraints are recovered).
Input MakeInput() {
    Input in;
    in.outline = SquareRing(0.0, 0.0, 100.0, 100.0);
    in.holes = {SquareRing(20.0, 20.0, 30.0, 28.0), SquareRing(60.0, 55.0, 72.0, 70.0)};
    in.lines = {{{5.0, 60.0, 1.0}, {15.0, 80.0, 2.0}},
                {{40.0, 5.0, 1.0}, {55.0, 12.0, 2.0}},
                {{75.0, 20.0, 0.0}, {95.0, 40.0, 0.0}},
                {{75.0, 40.0, 0.0}, {95.0, 20.0, 0.0}}};
    std::mt19937 gen(115);
    std::uniform_real_distribution<double> coord(0.5, 99.5);
    for (int i = 0; i < 500; ++i)
        in.points.emplace_back(coord(gen), coord(gen), coord(gen));
    return in;
}

using Corner = std::tuple<double, double, double>;

// Each triangle from its least corner on, keeping the turn; the list sorted.
std::vector<std::array<Corner, 3>> Triangles(CRkMeshData const& mesh) {
    std::vector<std::array<Corner, 3>> tris;
    for (_sTri const* t : mesh.setTri) {
        std::array<Corner, 3> c;
        for (int k = 0; k < 3; ++k)
            c[k] = {t->pVer[k]->x, t->pVer[k]->y, t->pVer[k]->z};
        std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
        tris.push_back(c);
    }
    std::sort(tris.begin(), tris.end());
    return tris;
}

}  // namespace

TEST(MeshOutOfMemory, TriangulationRefusedAtAnyAllocationLeavesAWholeStore) {
    const Input in = MakeInput();
    std::vector<std::array<Corner, 3>> expected;
    {
        CRkMeshData mesh(0.01);
        CRkDelaunay tri(mesh, 0.01);
        mesh_test::GiveToTriangulator(tri, in);
        ASSERT_TRUE(tri.Delaunay());
        expected = Triangles(mesh);
    }
    ASSERT_GT(expected.size(), 600u);
    // Refused from the first allocation on, then from each later one, until the triangulation takes no
    // more than it is allowed.
    for (size_t allowed = 0;; ++allowed) {
        ASSERT_LT(allowed, 100000u) << "the triangulation never ran to its end";
        CRkMeshData mesh(0.01);
        CRkDelaunay tri(mesh, 0.01);
        mesh_test::GiveToTriangulator(tri, in);
        bool ok = true;
        bool refused = false;
        {
            mesh_test::AllocationFailureScope failing(allowed);
            ok = tri.Delaunay();
            refused = failing.Refused();
        }
        if (!refused) {
            EXPECT_GT(allowed, 20u);
            EXPECT_TRUE(ok);
            EXPECT_TRUE(Triangles(mesh) == expected);
            break;
        }
        EXPECT_FALSE(ok) << "after " << allowed << " allocations";
        EXPECT_TRUE(mesh.IsMeshOk()) << "after " << allowed << " allocations";
        // With memory back, the same input gives the same triangles.
        ASSERT_TRUE(tri.Delaunay()) << "after " << allowed << " allocations";
        EXPECT_TRUE(Triangles(mesh) == expected) << "after " << allowed << " allocations";
    }
}
