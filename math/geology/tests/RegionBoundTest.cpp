// What the region mesh builder allocates when it refuses sections of too
// many points. Its own program: it replaces the global operator new and delete
// to count what is taken.

#include "math/geology/RegionMesh.h"
#include "math/mesh/tests/AllocationProbe.h"
#include "math/mesh/tests/MeshBuilders.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using WqdTriMesh::CRkMeshData;

CRkPoint3d RPt(double x, double y, double z = 0.0) { return CRkPoint3d(x, y, z); }

CRkPolyLine regionLine(std::vector<CRkPoint3d> const& pts, bool closed = false) {
    CRkPolyLine line;
    line.vecVertex = pts;
    line.SetClosed(closed);
    return line;
}

// Steps so small against the boundary's distance that a half-section would hold more points than an int
// counts, or billions below that, or the sections more than 10^7 points in all: false with the mesh as it
// was, before any storage is taken for the points.
TEST(BuildRegionMesh, RefusesSectionsOfTooManyPointsBeforeMakingThem) {
    const CRkPolyLine wide = regionLine({RPt(-5, -1e4), RPt(150, -1e4), RPt(150, 1e4), RPt(-5, 1e4)}, true);
    const CRkPolyLine band = regionLine({RPt(-5, -10), RPt(150, -10), RPt(150, 10), RPt(-5, 10)}, true);
    const CRkPolyLine reference = regionLine({RPt(0, 0), RPt(150, 0)});
    // A path of 100 segments of 1 m: each within what one segment may be resampled into, all together not.
    std::vector<CRkPoint3d> steps;
    for (int i = 0; i <= 100; ++i)
        steps.push_back(RPt(i, 0, 1));
    const CRkPolyLine manySegments = regionLine(steps);
    struct Case {
        const char* name;
        CRkPolyLine path;
        CRkPolyLine boundary;
        double step;
    } cases[] = {
        {"1e4 m at 1e-6 (the stations refuse it first)", regionLine({RPt(0, 0, 1), RPt(3e-6, 0, 1)}), wide, 1e-6},
        {"1e4 m at 1.5e-6: past the largest int", regionLine({RPt(0, 0, 1), RPt(3e-6, 0, 1)}), wide, 1.5e-6},
        {"1e4 m at 5e-6: 2e9 points a half", regionLine({RPt(0, 0, 1), RPt(1e-5, 0, 1)}), wide, 5e-6},
        {"1e4 m at 5e-4: 2e7 points a half", regionLine({RPt(0, 0, 1), RPt(1e-3, 0, 1)}), wide, 5e-4},
        {"1e4 stations of 2e3 points", regionLine({RPt(0, 0, 1), RPt(100, 0, 1)}), band, 0.01},
        {"5e7 stations along 100 short segments", manySegments, band, 2e-6},
    };
    for (Case const& c : cases) {
        CRkMeshData mesh;
        mesh_test::LoadBox(mesh, RPt(0, 0, 0), RPt(1, 1, 1));
        mesh_test::AllocationCount taken;
        {
            mesh_test::AllocationCounter counter;
            EXPECT_FALSE(BuildRegionMesh(mesh, 0, c.path, c.boundary, reference, c.step, nullptr)) << c.name;
            taken = counter.Taken();
        }
        EXPECT_EQ(mesh.TriNum(), 12) << c.name;
        // The stations and their plans only: some kilobytes a thousand stations.
        EXPECT_LT(taken.bytes, size_t{4} << 20) << c.name;
        EXPECT_LT(taken.largest, size_t{2} << 20) << c.name;
    }
    // The same band at a coarser step is made: 20 station pairs, two halves of 22 points each.
    CRkMeshData mesh;
    ASSERT_TRUE(BuildRegionMesh(mesh, 0, regionLine({RPt(0, 0, 1), RPt(10, 0, 1)}), band, reference, 0.5, nullptr));
    EXPECT_EQ(mesh.TriNum(), 20 * 2 * 2 * 21);
}

}  // namespace
