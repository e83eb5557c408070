// Point generation in an outline, plane meshes and sweeps.

#include "math/mesh/PlaneMesh.h"
#include "math/mesh/RkGeneratePt.h"

#include "PointExpect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The corners run counter-clockwise seen from +z and the first one is not repeated at the end.
// Tests below rely on that order for positive face areas.
std::vector<CRkPoint3d> Square(double size, double z) {
    return {CRkPoint3d(0.0, 0.0, z), CRkPoint3d(size, 0.0, z), CRkPoint3d(size, size, z), CRkPoint3d(0.0, size, z)};
}

// Turns a stored mesh point into the type EXPECT_PT compares. The index must be valid, since the
// pointer is used without a check.
CRkPoint3d PointOf(CGeDataTriMesh const& mesh, int i) {
    CGeDataPoint3D const* p = mesh.aPoints.at(i);
    return CRkPoint3d(p->x, p->y, p->z);
}

// Signed area of face f seen from +z.
double PlanArea(CGeDataTriMesh const& mesh, int f) {
    CGeDataIndex3 const* t = mesh.aFaces.at(f);
    const CRkPoint3d a = PointOf(mesh, t->nV1), b = PointOf(mesh, t->nV2), c = PointOf(mesh, t->nV3);
    // Half the cross product of two edges, positive for counter-clockwise faces: (0,0), (4,0),
    // (4,4) gives (4 * 4 - 4 * 0) / 2 = 8. Heights are ignored, so a vertical face would give 0.
    return ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0;
}

}  // namespace

TEST(GeneratePt, GridInsideSquare) {
    CRkGeneratePt gen;
    gen.SetStep(1.0);
    gen.SetDelLimit(0.02);
    gen.SetElevation(3.0);
    gen.SetOutline(Square(4.0, 0.0));
    std::vector<CRkPoint3d> before;
    // The getter hands out the outline as resampled by the run, not the one that was set, so it is
    // empty until then.
    gen.GetOutline(before);
    EXPECT_TRUE(before.empty());
    ASSERT_TRUE(gen.RunGenerate());
    std::vector<CRkPoint3d> pts;
    gen.GetPtAdd(pts);
    // The grid nodes strictly inside the square are 1, 2 and 3 on both axes, so 3 * 3 = 9; nodes
    // on the outline are dropped.
    ASSERT_EQ(pts.size(), 9u);
    int k = 0;
    // The order is part of the check: y runs fastest within a fixed x. The height is the elevation
    // of 3, not the 0 of the outline.
    for (double x = 1.0; x <= 3.0; x += 1.0)
        for (double y = 1.0; y <= 3.0; y += 1.0)
            EXPECT_PT(pts[k++], CRkPoint3d(x, y, 3.0));
    CRkPolyLine outline;
    gen.GetOutline(outline);
    // Four sides of length 4 in steps of 1 give 4 * 4 = 16 vertices. The closing side is carried
    // by the closed flag, not by repeating the first vertex.
    EXPECT_EQ(outline.NumVerts(), 16u);
    EXPECT_TRUE(outline.IsClosed());

    // A second run gives the same result, not twice as much.
    CRkGeneratePt again(gen);
    ASSERT_TRUE(again.RunGenerate());
    again.GetPtAdd(pts);
    EXPECT_EQ(pts.size(), 9u);
}

TEST(GeneratePt, DeletionHolesAndDiscretePoints) {
    struct Case {
        const char* name;
        // Nodes nearer than this to the outline, a line, a hole or a discrete point are dropped.
        // With 1.5, the eight outer nodes go because they are 1 away from the outline, and the
        // centre stays at distance 2.
        double delLimit;
        std::vector<CRkPolyLine> holes;
        std::vector<CRkPoint3d> lsd;
        size_t expected;
        bool hasCentre;
    };
    CRkPolyLine hole;
    // Surrounds the node (2, 2) alone: the nearest other nodes are 0.5 away from its border, far
    // more than the limit of 0.02.
    hole.SetVertex({{1.5, 1.5, 0.0}, {2.5, 1.5, 0.0}, {2.5, 2.5, 0.0}, {1.5, 2.5, 0.0}});
    hole.SetClosed(true);
    const Case cases[] = {
        {"wide limit", 1.5, {}, {}, 1, true},
        {"hole", 0.02, {hole}, {}, 8, false},
        {"discrete point", 0.02, {}, {CRkPoint3d(2.01, 2.0, 0.0)}, 8, false},
        {"far discrete point", 0.02, {}, {CRkPoint3d(2.5, 2.5, 0.0)}, 9, true},
    };
    for (Case const& c : cases) {
        CRkGeneratePt gen;
        gen.SetStep(1.0);
        gen.SetDelLimit(c.delLimit);
        gen.SetOutline(Square(4.0, 0.0));
        gen.SetHole(c.holes);
        gen.SetLSD(c.lsd);
        ASSERT_TRUE(gen.RunGenerate()) << c.name;
        std::vector<CRkPoint3d> pts;
        gen.GetPtAdd(pts);
        EXPECT_EQ(pts.size(), c.expected) << c.name;
        // The number of nodes alone would not tell which one was dropped, so the middle node is
        // looked for by position.
        bool centre = false;
        for (auto const& p : pts)
            centre = centre || (p == CRkPoint3d(2.0, 2.0, 0.0));
        EXPECT_EQ(centre, c.hasCentre) << c.name;
        std::vector<CRkPolyLine> holes;
        gen.GetHole(holes);
        EXPECT_EQ(holes.size(), c.holes.size());
    }
}

TEST(GeneratePt, ConstraintLinesKeepTheirPlace) {
    CRkGeneratePt gen;
    gen.SetStep(1.0);
    gen.SetDelLimit(0.3);
    gen.SetOutline(Square(4.0, 0.0));
    CRkPolyLine line, tooShort;
    // Resampled at step 1, this has vertices at x = 0.5, 1.5, 2.5 and 3.5. The nodes on y = 2 are
    // 0.5 from the nearest of them, beyond the limit of 0.3, so they must be dropped by their
    // distance to the line itself.
    line.SetVertex({{0.5, 2.0, 0.0}, {3.5, 2.0, 0.0}});
    tooShort.AddVertex({1.0, 1.0, 0.0});
    gen.SetYSX({tooShort, line});
    ASSERT_TRUE(gen.RunGenerate());
    std::vector<CRkPolyLine> lines;
    gen.GetYSX(lines);
    // A line too short to resample is passed through and keeps its index, so results can be
    // matched to the inputs by position.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].NumVerts(), 1u);
    EXPECT_EQ(lines[1].NumVerts(), 4u);
    std::vector<CRkPoint3d> pts;
    gen.GetPtAdd(pts);
    for (auto const& p : pts)
        EXPECT_NE(p.y, 2.0) << "a node on the constraint line stayed";
    // The one-point line still takes part: its point drops the node (1, 1).
    EXPECT_EQ(pts.size(), 5u);
}

TEST(GeneratePt, Refusals) {
    CRkGeneratePt small;
    // A step this small is refused although the outline is good.
    small.SetStep(1e-7);
    small.SetOutline(Square(4.0, 0.0));
    EXPECT_FALSE(small.RunGenerate());
    CRkGeneratePt none;
    EXPECT_FALSE(none.RunGenerate());
    CRkGeneratePt column;
    column.SetStep(1.0);
    // The three points share one x, so the outline has no width and no grid fits in it.
    column.SetOutline({{0.0, 0.0, 0.0}, {0.0, 4.0, 0.0}, {0.0, 2.0, 0.0}});
    EXPECT_FALSE(column.RunGenerate());
    CRkGeneratePt onlyPoints;
    onlyPoints.SetStep(1.0);
    onlyPoints.SetLSD({{0.0, 0.0, 0.0}, {3.0, 3.0, 0.0}});
    // Discrete points without an outline are accepted, but there is no interior and so no nodes
    // are produced.
    EXPECT_TRUE(onlyPoints.RunGenerate());
    std::vector<CRkPoint3d> pts;
    onlyPoints.GetPtAdd(pts);
    EXPECT_TRUE(pts.empty());
    CRkGeneratePt huge;
    huge.SetStep(1e-5);
    // Each side would need 10^6 / 10^-5 = 10^11 pieces.
    huge.SetOutline(Square(1e6, 0.0));
    EXPECT_FALSE(huge.RunGenerate());  // refused, not allocated
}

// A step far too fine for the length of the outline, the lines and the holes
// (a millimetre along kilometres: more than 10^7 points in all, each segment
// within the limit of one segment's pieces) is refused before anything is resampled, so
// that neither the generator nor the plane mesher after it builds a
// triangulation of ten million outline points. A fine step on short lines is
// resampled as before.
TEST(GeneratePt, ResamplingBeyondTenMillionPointsIsRefused) {
    CRkPolyLine longLine;
    // 3 + 3 = 6 m, or 3 x 10^6 points at 2 um; with the 8 x 10^6 of the outline that makes 11 x
    // 10^6.
    longLine.SetVertex({CRkPoint3d(0.5, 0.5, 0.0), CRkPoint3d(3.5, 0.5, 0.0), CRkPoint3d(3.5, 3.5, 0.0)});
    CRkPolyLine longHole;
    longHole.SetVertex({CRkPoint3d(1.0, 1.0, 0.0), CRkPoint3d(3.0, 1.0, 0.0), CRkPoint3d(3.0, 3.0, 0.0)});
    // The closing side counts as well: 2 + 2 + 2.83 = 6.83 m, about 3.4 x 10^6 points. Without it
    // the hole would add just 2 x 10^6 and the sum would only reach the limit.
    longHole.SetClosed(true);
    struct Case {
        const char* name;
        double step;
        std::vector<CRkPoint3d> outline;
        std::vector<CRkPolyLine> lines, holes;
        bool refused;
    } cases[] = {
        {"outline of 10.4 km at 1 mm", 1e-3, Square(2600.0, 0.0), {}, {}, true},
        // The outline alone would give 8 x 10^6 points; the line or the hole takes them past 10^7.
        {"16 m outline and 6 m line at 2 um", 2e-6, Square(4.0, 0.0), {longLine}, {}, true},
        {"16 m outline and 6.8 m hole at 2 um", 2e-6, Square(4.0, 0.0), {}, {longHole}, true},
        {"outline of 16 m at 1 mm", 1e-3, Square(4.0, 0.0), {}, {}, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        CRkGeneratePt gen;
        gen.SetStep(c.step);
        gen.SetOutline(c.outline);
        gen.SetYSX(c.lines);
        gen.SetHole(c.holes);
        // The return value is left out of the check; whether the getters deliver resampled lines
        // is what tells a refusal from a run.
        gen.RunGenerate();
        std::vector<CRkPoint3d> outline;
        gen.GetOutline(outline);
        std::vector<CRkPolyLine> lines, holes;
        gen.GetYSX(lines);
        gen.GetHole(holes);
        if (c.refused) {
            ASSERT_TRUE(outline.empty()) << outline.size() << " outline points";
            EXPECT_TRUE(lines.empty());
            EXPECT_TRUE(holes.empty());
        } else {
            // 16 m / 1 mm = 16000 points.
            EXPECT_EQ(outline.size(), 16000u);
        }
    }
    // The plane mesher then refuses the outline at once.
    CGeDataTriMesh mesh;
    EXPECT_FALSE(BuildPlaneMesh(Square(2600.0, 0.0), mesh, 1e-3, 1e-4));
    EXPECT_EQ(mesh.aPoints.length(), 0);
}

TEST(PlaneMesh, SquareOutline) {
    CGeDataTriMesh mesh;
    // With a step of 0 nothing is resampled or added, so the mesh has just the four corners and
    // two triangles.
    ASSERT_TRUE(BuildPlaneMesh(Square(4.0, 5.0), mesh, 0.0, 0.01));
    ASSERT_EQ(mesh.aPoints.length(), 4);
    ASSERT_EQ(mesh.aFaces.length(), 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(PointOf(mesh, i).z, 5.0, 1e-9);
    for (int f = 0; f < 2; ++f)
        EXPECT_GT(PlanArea(mesh, f), 0.0);

    CGeDataTriMesh untouched;
    // One point put in beforehand shows that a refused call, here for a last argument of 0, does
    // not clear the mesh.
    untouched.aPoints.append(new CGeDataPoint3D{1, 2, 3});
    EXPECT_FALSE(BuildPlaneMesh(Square(4.0, 5.0), untouched, 0.0, 0.0));
    EXPECT_EQ(untouched.aPoints.length(), 1);

    CGeDataTriMesh fine;
    ASSERT_TRUE(BuildPlaneMesh(Square(4.0, 5.0), fine, 1.0, 0.02));
    // 16 points on the outline plus 9 inside. A triangulation of 25 points with 16 on the border
    // has 2 * 25 - 16 - 2 = 32 faces.
    EXPECT_EQ(fine.aPoints.length(), 25);
    EXPECT_EQ(fine.aFaces.length(), 32);
    double area = 0.0;
    for (int f = 0; f < fine.aFaces.length(); ++f) {
        EXPECT_GT(PlanArea(fine, f), 0.0);
        area += PlanArea(fine, f);
    }
    // Faces that are all positive and add up to the area of the square neither overlap nor leave
    // gaps.
    EXPECT_NEAR(area, 16.0, 1e-9);
}

TEST(PlaneMesh, RefusalsAndGivenPlane) {
    CGeDataTriMesh mesh;
    // The corner (last, first, second) is straight: the frame cannot be set.
    const std::vector<CRkPoint3d> straight{{0.0, 0.0, 0.0}, {2.0, 0.0, 0.0}, {2.0, 2.0, 0.0}, {-2.0, 0.0, 0.0}};
    EXPECT_FALSE(BuildPlaneMesh(straight, mesh, 0.0, 0.01));
    EXPECT_FALSE(BuildPlaneMesh(std::vector<CRkPoint3d>{{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}}, mesh, 0.0, 0.01));
    EXPECT_EQ(mesh.aPoints.length(), 0);

    // With the plane given, the outline is moved onto it: its height of 9 becomes 0.
    ASSERT_TRUE(BuildPlaneMesh(RkWqdGeo::CGeoVector(0.0, 0.0, 1.0), CRkPoint3d(0.0, 0.0, 0.0),
                               {{0.0, 0.0, 9.0}, {3.0, 0.0, 9.0}, {0.0, 3.0, 9.0}}, mesh, 0.0, 0.01));
    ASSERT_EQ(mesh.aPoints.length(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(PointOf(mesh, i).z, 0.0, 1e-12);

    // A vertical outline: every point stays in the plane x = 2.
    const std::vector<CRkPoint3d> wall{{2.0, 0.0, 0.0}, {2.0, 5.0, 0.0}, {2.0, 5.0, 3.0}, {2.0, 0.0, 3.0}};
    CGeDataTriMesh side;
    ASSERT_TRUE(BuildPlaneMesh(wall, side, 1.0, 0.05));
    // More than the four corners, so the step also works in a plane where the x and y of the
    // outline alone would enclose no area.
    EXPECT_GT(side.aPoints.length(), 4);
    for (int i = 0; i < side.aPoints.length(); ++i)
        EXPECT_NEAR(PointOf(side, i).x, 2.0, 1e-9);
}

TEST(Sweep, StraightPathAndClosedSection) {
    CRkPolyLine path, section;
    path.SetVertex({{0.0, 0.0, 0.0}, {10.0, 0.0, 0.0}});
    section.SetVertex({{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}});
    CGeDataTriMesh mesh;
    // The path runs along +x and the section's x points to the left of it, which is +y. Points are
    // stored station by station, so 0 and 1 lie at the start and 2 and 3 at the end.
    ASSERT_TRUE(SweepByPath(path, section, mesh, 0.0));
    ASSERT_EQ(mesh.aPoints.length(), 4);
    EXPECT_PT(PointOf(mesh, 0), CRkPoint3d(0.0, 0.0, 0.0));
    EXPECT_PT(PointOf(mesh, 1), CRkPoint3d(0.0, 1.0, 0.0));
    EXPECT_PT(PointOf(mesh, 2), CRkPoint3d(10.0, 0.0, 0.0));
    EXPECT_PT(PointOf(mesh, 3), CRkPoint3d(10.0, 1.0, 0.0));
    ASSERT_EQ(mesh.aFaces.length(), 2);
    // The strip is split along the edge between points 1 and 2. The two triangles run through it
    // in opposite directions, which gives them the same facing.
    EXPECT_EQ(mesh.aFaces.at(0)->nV1, 0);
    EXPECT_EQ(mesh.aFaces.at(0)->nV2, 1);
    EXPECT_EQ(mesh.aFaces.at(0)->nV3, 2);
    EXPECT_EQ(mesh.aFaces.at(1)->nV1, 1);
    EXPECT_EQ(mesh.aFaces.at(1)->nV2, 3);
    EXPECT_EQ(mesh.aFaces.at(1)->nV3, 2);

    section.SetVertex({{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}});
    section.SetClosed(true);
    ASSERT_TRUE(SweepByPath(path, section, mesh, 0.0));
    // Three section points at two stations. Closing the section gives three strips of two
    // triangles each, and no faces close the ends.
    EXPECT_EQ(mesh.aPoints.length(), 6);
    EXPECT_EQ(mesh.aFaces.length(), 6);

    ASSERT_TRUE(SweepByPath(path, section, mesh, 2.5));
    // A step of 2.5 cuts the length of 10 into 4 pieces, hence 5 stations; the earlier contents of
    // the mesh are replaced.
    EXPECT_EQ(mesh.aPoints.length(), 5 * 3);

    CRkPolyLine dot;
    dot.AddVertex({0.0, 0.0, 0.0});
    EXPECT_FALSE(SweepByPath(path, dot, mesh, 0.0));
}

TEST(Sweep, PartUsesWholePathDirections) {
    CRkPolyLine path, section;
    path.SetVertex({{0.0, 0.0, 0.0}, {10.0, 0.0, 0.0}, {10.0, 10.0, 0.0}});
    section.SetVertex({{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}});
    CGeDataTriMesh mesh;
    // Sweeps vertices 1 to 2 only. A sweep of that piece alone would start with direction (0,1,0);
    // taking the whole path's direction lets neighbouring parts meet at the corner.
    ASSERT_TRUE(SweepByPathPart(path, 1, 2, section, mesh, 0.0));
    ASSERT_EQ(mesh.aPoints.length(), 4);
    // At vertex 1 the direction is the mean of (1,0,0) and (0,1,0); the section's x runs left of it.
    const CRkPoint3d d = PointOf(mesh, 1) - PointOf(mesh, 0);
    EXPECT_NEAR(d.x, -std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(d.y, std::sqrt(0.5), 1e-9);
    // At vertex 2 the end direction (0,1,0).
    const CRkPoint3d e = PointOf(mesh, 3) - PointOf(mesh, 2);
    EXPECT_NEAR(e.x, -1.0, 1e-9);
    EXPECT_NEAR(e.y, 0.0, 1e-9);

    // The range must run forward, and its last index must exist: three vertices end at index 2.
    EXPECT_FALSE(SweepByPathPart(path, 2, 1, section, mesh, 0.0));
    EXPECT_FALSE(SweepByPathPart(path, 1, 3, section, mesh, 0.0));
}
