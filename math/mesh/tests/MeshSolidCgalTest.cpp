// Solid booleans against CGAL's corefinement booleans on icospheres offset
// by half a radius (along an axis, where the cut meets vertices of the
// spheres, and in general position): volumes, closedness and freedom from
// self-intersection of the results; and a boolean that fails leaves its
// input meshes as they were.

#include "math/mesh/RkSolidBoolean.h"

#include "CgalSurface.h"
#include "MeshBuilders.h"

#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace WqdTriMesh;
namespace PMP = CGAL::Polygon_mesh_processing;

using SolidSurface = mesh_test::CgalSurface;

// Each case builds one solid from A and B and runs all four operations on it, so a later operation
// also shows whether an earlier one disturbed the shared state. The volume is compared with the
// reference, while closedness, IsMeshOk and self-intersection are judged on the result alone.
TEST(SolidBooleanCgal, IcospheresAgainstCorefinement) {
    struct Case {
        char const* name;
        CRkPoint3d offset;
    } cases[] = {{"along an axis", CRkPoint3d(50.0, 0.0, 0.0)}, {"general", CRkPoint3d(43.1, 21.7, -12.9)}};
    const double radius = 100.0;
    for (Case const& c : cases) {
        for (int levels : {2, 3}) {
            const std::string name = std::string(c.name) + " level " + std::to_string(levels);
            CRkMeshData A, B;
            mesh_test::LoadIcosphere(A, CRkPoint3d(0.0, 0.0, 0.0), radius, levels);
            mesh_test::LoadIcosphere(B, c.offset, radius, levels);
            // Taken before the solid is given A and B, so the reference starts from the spheres as
            // loaded.
            SolidSurface sa = mesh_test::ToCgalSurface(A), sb = mesh_test::ToCgalSurface(B);
            CRkSolidBoolean solid(A, B);

            struct Operation {
                char const* what;
                // Captures the solid by reference, so these entries must not outlive the loop pass
                // that built it.
                std::function<bool(CRkMeshData&)> ours;
                std::function<bool(SolidSurface&, SolidSurface&, SolidSurface&)> theirs;
            } operations[] = {
                {"union", [&](CRkMeshData& out) { return solid.Union_A_And_B(out); },
                 [](SolidSurface& a, SolidSurface& b, SolidSurface& out) {
                     return PMP::corefine_and_compute_union(a, b, out);
                 }},
                {"intersection", [&](CRkMeshData& out) { return solid.Intersect_A_And_B(out); },
                 [](SolidSurface& a, SolidSurface& b, SolidSurface& out) {
                     return PMP::corefine_and_compute_intersection(a, b, out);
                 }},
                {"A - B", [&](CRkMeshData& out) { return solid.Diference_A_And_B(out); },
                 [](SolidSurface& a, SolidSurface& b, SolidSurface& out) {
                     return PMP::corefine_and_compute_difference(a, b, out);
                 }},
                {"B - A", [&](CRkMeshData& out) { return solid.Diference_B_And_A(out); },
                 [](SolidSurface& a, SolidSurface& b, SolidSurface& out) {
                     // The operands are swapped here, not at the call: every entry is called with
                     // a first and b second.
                     return PMP::corefine_and_compute_difference(b, a, out);
                 }},
            };
            for (Operation const& op : operations) {
                CRkMeshData out;
                ASSERT_TRUE(op.ours(out)) << name << " " << op.what;
                // Corefinement splits the faces of its inputs along the cut, so each operation
                // gets its own copies and sa and sb stay as loaded.
                SolidSurface a = sa, b = sb, expected;
                ASSERT_TRUE(op.theirs(a, b, expected)) << name << " " << op.what;
                const double theirs = CGAL::to_double(PMP::volume(expected));
                // The tolerance is relative to the reference volume: ideal spheres of radius 100
                // set 50 apart share about 2.65e6, which allows a difference of about 2.65.
                EXPECT_NEAR(mesh_test::MeshVolume(out), theirs, 1e-6 * theirs) << name << " " << op.what;
                EXPECT_TRUE(mesh_test::IsClosedManifold(out)) << name << " " << op.what;
                EXPECT_TRUE(out.IsMeshOk()) << name << " " << op.what;
                SolidSurface result = mesh_test::ToCgalSurface(out);
                // A closed surface with the right volume can still have triangles that cross,
                // which the checks above need not notice.
                EXPECT_FALSE(PMP::does_self_intersect(result)) << name << " " << op.what;
            }
        }
    }
}

TEST(SolidBooleanCgal, FailedClassificationKeepsTheMeshes) {
    // B carries a triangle with three collinear corners inside A: it can be given no side, so the boolean
    // fails, and both meshes are put back as they were.
    CRkMeshData A, B;
    mesh_test::LoadBox(A, CRkPoint3d(0.0, 0.0, 0.0), CRkPoint3d(1.0, 1.0, 1.0));
    std::vector<CRkTri3d> tris = mesh_test::BoxTriangles(CRkPoint3d(0.5, 0.3, 0.2), CRkPoint3d(1.5, 1.3, 1.2));
    // All three corners have y and z 0.5, and x runs from 0.6 to 0.8, so the triangle lies within
    // both boxes. Its area is zero, so it adds nothing to B's volume, which stays 1.
    tris.emplace_back(CRkPoint3d(0.6, 0.5, 0.5), CRkPoint3d(0.7, 0.5, 0.5), CRkPoint3d(0.8, 0.5, 0.5));
    B.InputData(tris, true);
    const long trisA = A.TriNum(), trisB = B.TriNum();
    CRkSolidBoolean solid(A, B);
    // These checks come before any operation is called, so they cover what constructing the solid
    // does to A and B.
    EXPECT_EQ(A.TriNum(), trisA);
    EXPECT_EQ(B.TriNum(), trisB);
    EXPECT_NEAR(mesh_test::MeshVolume(A), 1.0, 1e-12);
    EXPECT_NEAR(mesh_test::MeshVolume(B), 1.0, 1e-12);
    EXPECT_TRUE(A.IsMeshOk() && B.IsMeshOk());
    CRkMeshData out;
    // The output starts with a box of its own, so a refused operation that cleared it or added to
    // it would change the count.
    mesh_test::LoadBox(out, CRkPoint3d(5.0, 5.0, 5.0), CRkPoint3d(6.0, 6.0, 6.0));
    EXPECT_FALSE(solid.Union_A_And_B(out));
    EXPECT_FALSE(solid.Intersect_A_And_B(out));
    EXPECT_FALSE(solid.Diference_A_And_B(out));
    EXPECT_FALSE(solid.Diference_B_And_A(out));
    // Six faces of two triangles each, counted once after all four refusals.
    EXPECT_EQ(out.TriNum(), 12);
}
