/*
 * Checks how points are mapped between a model and a section drawing laid along a plan line, how a
 * polyline is clipped to a band of x, and how one box is split by another. The mapping figures
 * follow from the one set of scales in frameOn: drawing x grows with distance along the line,
 * drawing y with height above the base elevation. Point results go through expectPoints, which
 * compares them in order within 1e-9.
 */
#include "math/geology/RkTransPou.h"
#include "math/geology/SplitSolid.h"
#include "math/mesh/tests/MeshBuilders.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using WqdTriMesh::CRkMeshData;
using Pts = std::vector<CRkPoint3d>;

CRkPoint3d FPt(double x, double y, double z = 0.0) { return CRkPoint3d(x, y, z); }

void expectPoints(Pts const& actual, Pts const& expected, const char* what) {
    // A size mismatch leaves this function only, so the loop cannot index past the shorter list,
    // while the calling test carries on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9) << what << " point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9) << what << " point " << i;
        EXPECT_NEAR(actual[i].z, expected[i].z, 1e-9) << what << " point " << i;
    }
}

// The frame of the worked example: reference (0, 0) drawn at (10, 20), base
// elevation 50, 1 model unit per drawing unit along the line, 0.5 in height.
CRkTransPou frameOn(Pts const& line) {
    CRkTransPou frame;
    // The ASSERT macros need a void function, so a refused set-up is recorded here and the frame
    // is still returned.
    EXPECT_TRUE(frame.SetBasicInfo(line, 0, 0, 10, 20, 50, 1000, 500));
    return frame;
}

TEST(CRkTransPou, MapsModelPointsToTheDrawing) {
    CRkTransPou frame = frameOn({FPt(0, 0), FPt(100, 0)});
    CRkPoint3d out;
    // Distance 30 gives x = 10 + 30 = 40; height (60 - 50) / 0.5 = 20 gives y = 20 + 20 = 40.
    ASSERT_TRUE(frame.TransInfo(out, FPt(30, 0, 60)));
    expectPoints({out}, {FPt(40, 40)}, "on the line");
    // The distance of -1 is drawn at x = 10 - 1 = 9, while the height is mapped as before.
    ASSERT_TRUE(frame.TransInfo(out, FPt(30, 5, 60)));
    expectPoints({out}, {FPt(9, 40)}, "off the line, one point: distance -1");

    Pts drawn;
    ASSERT_TRUE(frame.TransInfo(drawn, {FPt(30, 5, 60), FPt(50, 0, 50)}, false, true));
    expectPoints(drawn, {FPt(40, 40), FPt(60, 20)}, "snapped onto the line");
    EXPECT_FALSE(frame.TransInfo(drawn, {FPt(30, 0, 60)}, false, true)) << "a polyline needs two points";
    EXPECT_DOUBLE_EQ(frame.GetPlLength(), 100.0);
}

TEST(CRkTransPou, MapsDrawingsBackAlongTheBendsOfTheLine) {
    CRkTransPou frame = frameOn({FPt(0, 0), FPt(10, 0), FPt(10, 10)});
    Pts model;
    // The line is 20 long and bends at distance 10, so a point is added there, halfway between
    // elevations 50 and 50 + 20 * 0.5 = 60.
    ASSERT_TRUE(frame.TransInfo(model, {FPt(10, 20), FPt(30, 40)}, true, false));
    expectPoints(model, {FPt(0, 0, 50), FPt(10, 0, 55), FPt(10, 10, 60)}, "forward");
    ASSERT_TRUE(frame.TransInfo(model, {FPt(30, 40), FPt(10, 20)}, true, false));
    expectPoints(model, {FPt(10, 10, 60), FPt(10, 0, 55), FPt(0, 0, 50)}, "backward");
    // This drawing spans 32 - 10 = 22, beyond the line's length of 20.
    EXPECT_FALSE(frame.TransInfo(model, {FPt(10, 20), FPt(32, 40)}, true, false)) << "wider than the line";
    EXPECT_FALSE(frame.TransInfo(model, {FPt(10, 20)}, true, false)) << "a polyline needs two points";
}

TEST(CRkTransPou, UnusableUntilSetUp) {
    CRkTransPou frame;
    EXPECT_DOUBLE_EQ(frame.GetPlLength(), -1.0);
    // The value 7 shows whether a refused call has written to its output.
    CRkPoint3d out(7.0, 7.0, 7.0);
    EXPECT_FALSE(frame.TransInfo(out, FPt(1, 1, 1)));
    EXPECT_DOUBLE_EQ(out.x, 7.0);
    Pts pts;
    EXPECT_FALSE(frame.TransInfo(pts, {FPt(0, 0), FPt(1, 0)}, true, false));
    EXPECT_FALSE(frame.SetBasicInfo({FPt(0, 0), FPt(100, 0)}, 0, 0, 10, 20, 50, 0, 500));
    EXPECT_FALSE(frame.SetBasicInfo({}, 0, 0, 10, 20, 50, 1000, 500));
    EXPECT_FALSE(frame.TransInfo(out, FPt(1, 1, 1))) << "a failed set-up leaves the frame unusable";

    CRkTransPou copy = frameOn({FPt(0, 0), FPt(100, 0)});
    frame = copy;
    ASSERT_TRUE(frame.TransInfo(out, FPt(30, 0, 60)));
    expectPoints({out}, {FPt(40, 40)}, "copied frame");
}

TEST(Modify2DPline, ClipsToTheBandInEitherDirection) {
    struct Case {
        const char* name;
        Pts in;
        double maxX, minX;
        bool ok;
        Pts out;
    };
    const Case cases[] = {
        {"forward", {FPt(0, 0), FPt(10, 10)}, 8, 2, true, {FPt(2, 2), FPt(8, 8)}},
        {"backward", {FPt(10, 10), FPt(0, 0)}, 8, 2, true, {FPt(8, 8), FPt(2, 2)}},
        {"in and out again", {FPt(0, 0), FPt(5, 5), FPt(0, 10)}, 8, 2, true,
         {FPt(2, 2), FPt(5, 5), FPt(2, 8)}},
        {"end on the edge adds nothing", {FPt(2, 0), FPt(5, 3)}, 8, 2, true, {FPt(2, 0), FPt(5, 3)}},
        {"reversed bounds", {FPt(0, 0), FPt(10, 10)}, 2, 8, false, {}},
        {"one point", {FPt(5, 5)}, 8, 2, false, {}},
        {"outside the band", {FPt(10, 0), FPt(20, 0)}, 8, 2, false, {}},
    };
    for (Case const& c : cases) {
        // The stale point must be gone after a successful clip; a refused one is checked by its
        // return value alone.
        Pts out = {FPt(99, 99)};
        EXPECT_EQ(CRkTransPou::Modify2DPline(out, c.in, c.maxX, c.minX), c.ok) << c.name;
        if (c.ok)
            expectPoints(out, c.out, c.name);
    }
}

TEST(SplitSolid, KeepsTheOutsideAndTheInsidePieces) {
    CRkMeshData body, cutter, outside;
    mesh_test::LoadBox(body, FPt(0, 0, 0), FPt(1, 1, 1));
    // The cutter overshoots the unit box in y and z, so only its face at x = 0.5 cuts, leaving 0.5
    // * 1 * 1 on each side.
    mesh_test::LoadBox(cutter, FPt(0.5, -0.5, -0.5), FPt(1.5, 1.5, 1.5));
    SplitSolid(body, cutter, outside);
    EXPECT_NEAR(mesh_test::MeshVolume(outside), 0.5, 1e-9);
    EXPECT_NEAR(mesh_test::MeshVolume(body), 0.5, 1e-9);
    EXPECT_TRUE(mesh_test::IsClosedManifold(outside));
    EXPECT_TRUE(mesh_test::IsClosedManifold(body));
    for (auto const* v : body.setVertex)
        EXPECT_GE(v->x, 0.5 - 1e-9);
    for (auto const* v : outside.setVertex)
        EXPECT_LE(v->x, 0.5 + 1e-9);
}

}  // namespace
