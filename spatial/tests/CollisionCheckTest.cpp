/*
 * Checks GeCollision::CollisionCheck, which takes two meshes as flat corner lists, three corners
 * in a row to a triangle, and answers 1 when a triangle of one touches a triangle of the other and
 * 0 when none does. The corners of touching pairs are appended to two output arrays. Each test
 * builds its meshes with points(), calls the check and compares answers or outputs, the latter
 * mostly through coordinates(). The tests share just the constant corners, so they do not depend
 * on their order.
 */
#include "spatial/GeCollision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

namespace {

using Points = KtArray<RkGePoint>;

Points points(std::initializer_list<RkGePoint> list) {
    Points result;
    for (const RkGePoint& p : list) result.append(p);
    return result;
}

// Unpacks the points into plain nested vectors, which gtest can compare and print. The comparison
// is exact, with no tolerance, so a corner that went through arithmetic and came back slightly off
// would fail.
std::vector<std::vector<double>> coordinates(const Points& list) {
    std::vector<std::vector<double>> result;
    for (int32_t i = 0; i < list.length(); ++i) result.push_back({list[i].x, list[i].y, list[i].z});
    return result;
}

// A triangle in the plane z = 0 and one that pierces it.
const RkGePoint kA(0, 0, 0), kB(4, 0, 0), kC(0, 4, 0);
// kP lies below the plane, kQ and kR above it. Edge kP-kQ crosses z = 0 at (1, 1) and edge kP-kR
// at (1.5, 1.5), both inside the first triangle, where x + y stays at or below 4.
const RkGePoint kP(1, 1, -1), kQ(1, 1, 1), kR(2, 2, 1);

TEST(CollisionCheckTest, IdenticalTrianglesTouchAndComeBackFirstThirdSecond) {
    Points mesh1 = points({kA, kB, kC});
    Points mesh2 = points({kA, kB, kC});
    Points out1, out2;
    EXPECT_EQ(GeCollision::CollisionCheck(&mesh1, &mesh2, &out1, &out2), 1);
    // Triangles lying in one plane count as touching. The swap of the second and third corner
    // means the reported winding is the reverse of the given one.
    EXPECT_EQ(coordinates(out1), coordinates(points({kA, kC, kB})));
    EXPECT_EQ(coordinates(out2), coordinates(points({kA, kC, kB})));
}

TEST(CollisionCheckTest, PiercingTrianglesReportTheirPair) {
    Points mesh1 = points({kA, kB, kC});
    Points mesh2 = points({kP, kQ, kR});
    Points out1, out2;
    EXPECT_EQ(GeCollision::CollisionCheck(&mesh1, &mesh2, &out1, &out2), 1);
    EXPECT_EQ(coordinates(out1), coordinates(points({kA, kC, kB})));
    EXPECT_EQ(coordinates(out2), coordinates(points({kP, kR, kQ})));
}

TEST(CollisionCheckTest, TouchingTrianglesCount) {
    // The second triangle stands on the first, touching it along a segment.
    Points mesh1 = points({kA, kB, kC});
    // The edge from (1, 1, 0) to (2, 1, 0) lies within the first triangle, since x + y is 2 and 3
    // at its ends. The third corner is at z = 3, so nothing passes through the plane.
    Points mesh2 = points({RkGePoint(1, 1, 0), RkGePoint(2, 1, 0), RkGePoint(1.5, 1, 3)});
    Points out1, out2;
    EXPECT_EQ(GeCollision::CollisionCheck(&mesh1, &mesh2, &out1, &out2), 1);
    EXPECT_EQ(out1.length(), 3);
    EXPECT_EQ(out2.length(), 3);
}

TEST(CollisionCheckTest, MeshesApartAnswerZeroAndLeaveTheOutputs) {
    Points mesh1 = points({kA, kB, kC});
    Points mesh2 = points({RkGePoint(0, 0, 5), RkGePoint(4, 0, 5), RkGePoint(0, 4, 5)});
    // A marker point in the output shows that a miss neither clears nor fills the array.
    Points out1 = points({RkGePoint(9, 9, 9)});
    Points out2;
    EXPECT_EQ(GeCollision::CollisionCheck(&mesh1, &mesh2, &out1, &out2), 0);
    EXPECT_EQ(coordinates(out1), coordinates(points({RkGePoint(9, 9, 9)})));
    EXPECT_EQ(out2.length(), 0);
}

TEST(CollisionCheckTest, SpareCornersAreIgnoredAndOutputsAreAppended) {
    // Two triangles and a spare corner that would pierce mesh 2 if it were used.
    const RkGePoint far1(20, 0, 0), far2(24, 0, 0), far3(20, 4, 0);
    Points mesh1 = points({far1, far2, far3, kA, kB, kC, RkGePoint(1, 1, -1)});
    Points mesh2 = points({kP, kQ, kR});
    Points out1 = points({RkGePoint(7, 7, 7)});
    Points out2 = points({RkGePoint(8, 8, 8)});
    EXPECT_EQ(GeCollision::CollisionCheck(&mesh1, &mesh2, &out1, &out2), 1);
    // The far triangle comes first in mesh 1 but is not reported, and the marker stays in front of
    // the three appended corners.
    EXPECT_EQ(coordinates(out1), coordinates(points({RkGePoint(7, 7, 7), kA, kC, kB})));
    EXPECT_EQ(coordinates(out2), coordinates(points({RkGePoint(8, 8, 8), kP, kR, kQ})));

    // Fewer than three corners make no triangle.
    Points two = points({kP, kQ});
    EXPECT_EQ(GeCollision::CollisionCheck(&mesh1, &two, &out1, &out2), 0);
    // One marker and three corners from the first call; the second call added nothing.
    EXPECT_EQ(out1.length(), 4);
}

TEST(CollisionCheckTest, OneTriangleTouchingSeveralIsListedOncePerPair) {
    Points mesh1 = points({kA, kB, kC});
    const RkGePoint s(3, 0.5, -1), t(3, 0.5, 1), u(3.2, 0.6, 1);
    // The first triangle is at z = 9, out of reach. Edge s-t meets z = 0 at (3, 0.5) and edge s-u
    // at (3.1, 0.55), so the third triangle pierces mesh 1 as the second does.
    Points mesh2 = points({RkGePoint(9, 9, 9), RkGePoint(9, 10, 9), RkGePoint(10, 9, 9), kP, kQ, kR, s, t, u});
    Points out1, out2;
    EXPECT_EQ(GeCollision::CollisionCheck(&mesh1, &mesh2, &out1, &out2), 1);
    // The triangle of mesh 1 is repeated for its second partner, which keeps the outputs in step:
    // corners 3k to 3k + 2 of out1 belong with the same positions in out2.
    EXPECT_EQ(coordinates(out1), coordinates(points({kA, kC, kB, kA, kC, kB})));
    // Pairs come in order of triangle number.
    EXPECT_EQ(coordinates(out2), coordinates(points({kP, kR, kQ, s, u, t})));
}

TEST(CollisionCheckTest, PlacementRotatesThenTranslates) {
    // Mesh 2 is the piercing triangle moved 10 along x; the placement brings it back.
    Points mesh1 = points({kA, kB, kC});
    Points mesh2 = points({RkGePoint(11, 1, -1), RkGePoint(11, 1, 1), RkGePoint(12, 2, 1)});
    double zero[3] = {0, 0, 0};
    double back[3] = {-10, 0, 0};
    double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Points out1, out2;
    // Unmoved, mesh 2 starts at x = 11 while mesh 1 ends at x = 4. The miss leaves the outputs
    // empty, so the next call can use them again.
    EXPECT_EQ(GeCollision::CollisionCheck(zero, identity, &mesh1, zero, identity, &mesh2, &out1, &out2), 0);
    EXPECT_EQ(GeCollision::CollisionCheck(zero, identity, &mesh1, back, identity, &mesh2, &out1, &out2), 1);
    // The corners come back as given, not as placed.
    EXPECT_EQ(coordinates(out2), coordinates(points({mesh2[0], mesh2[2], mesh2[1]})));

    // A quarter turn about z, given row by row, takes (x, y) to (-y, x): the
    // triangle below lands on the piercing triangle. The transposed matrix
    // would take it to x = -1 .. -2, off mesh 1.
    Points turned = points({RkGePoint(1, -1, -1), RkGePoint(1, -1, 1), RkGePoint(2, -2, 1)});
    // With the rows as written, (2, -2, 1) becomes x = 0 * 2 - 1 * -2 = 2 and y = 1 * 2 = 2, which
    // is kR.
    double quarter[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    double transposed[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    Points r1, r2;
    EXPECT_EQ(GeCollision::CollisionCheck(zero, identity, &mesh1, zero, quarter, &turned, &r1, &r2), 1);
    EXPECT_EQ(GeCollision::CollisionCheck(zero, identity, &mesh1, zero, transposed, &turned, &r1, &r2), 0);
}

TEST(CollisionCheckTest, FourArgumentFormEqualsIdentityPlacement) {
    const std::vector<Points> meshes = {
        points({kA, kB, kC}),
        points({kP, kQ, kR}),
        points({RkGePoint(0, 0, 5), RkGePoint(4, 0, 5), RkGePoint(0, 4, 5)}),
        points({kA, kB, kC, kP, kQ, kR}),
    };
    double zero[3] = {0, 0, 0};
    double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Sixteen ordered pairs, hits and misses alike, with a mesh against itself among them.
    for (size_t i = 0; i < meshes.size(); ++i) {
        for (size_t j = 0; j < meshes.size(); ++j) {
            SCOPED_TRACE(testing::Message() << i << "," << j);
            Points m1 = meshes[i], m2 = meshes[j];
            // New outputs for each pair, because results are appended.
            Points a1, a2, b1, b2;
            int shortForm = GeCollision::CollisionCheck(&m1, &m2, &a1, &a2);
            int longForm = GeCollision::CollisionCheck(zero, identity, &m1, zero, identity, &m2, &b1, &b2);
            EXPECT_EQ(shortForm, longForm);
            EXPECT_EQ(coordinates(a1), coordinates(b1));
            EXPECT_EQ(coordinates(a2), coordinates(b2));
        }
    }
}

TEST(CollisionCheckTest, BadInputTakesNoPart) {
    Points mesh1 = points({kA, kB, kC});
    Points mesh2 = points({kP, kQ, kR});
    Points out1, out2;
    EXPECT_EQ(GeCollision::CollisionCheck(nullptr, &mesh2, &out1, &out2), 0);
    EXPECT_EQ(GeCollision::CollisionCheck(&mesh1, nullptr, &out1, &out2), 0);
    Points empty;
    EXPECT_EQ(GeCollision::CollisionCheck(&empty, &mesh2, &out1, &out2), 0);
    // A triangle with a corner that is not a number is left out; the rest still counts.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Points withNan = points({RkGePoint(nan, 1, 0), kQ, kR, kP, kQ, kR});
    EXPECT_EQ(GeCollision::CollisionCheck(&mesh1, &withNan, &out1, &out2), 1);
    // out2 also went through the three refused calls above, so an exact match of three corners
    // shows that they appended nothing.
    EXPECT_EQ(coordinates(out2), coordinates(points({kP, kR, kQ})));
    Points onlyNan = points({RkGePoint(nan, 1, 0), kQ, kR});
    EXPECT_EQ(GeCollision::CollisionCheck(&mesh1, &onlyNan, &out1, &out2), 0);
    // Null outputs and placements.
    EXPECT_EQ(GeCollision::CollisionCheck(&mesh1, &mesh2, nullptr, nullptr), 1);
    Points only2;
    // Null translations and rotations act here as no movement, since the answer matches the short
    // form. A null output is skipped without losing the other one.
    EXPECT_EQ(GeCollision::CollisionCheck(nullptr, nullptr, &mesh1, nullptr, nullptr, &mesh2, nullptr, &only2), 1);
    EXPECT_EQ(only2.length(), 3);
}

}  // namespace
