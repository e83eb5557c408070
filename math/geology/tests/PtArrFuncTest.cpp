/*
 * Checks the point list functions UniquePtArr and UniquePtArr3D and the band outline of
 * CalcPlBoundary against small literal inputs. The first two change the list in place: one sorts
 * it and compares in plan, the other keeps the order and compares neighbours in space.
 * CalcPlBoundary writes to a separate list, which must stay as it was when the offset fails.
 */
#include "math/geology/PtArrFunc.h"
#include "math/mesh/RkPolyLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Pts = std::vector<CRkPoint3d>;

CRkPoint3d P(double x, double y, double z = 0.0) { return CRkPoint3d(x, y, z); }

// Coordinates are compared without tolerance because the surviving points must be input points,
// not averages of merged ones. The size check leaves this helper early, which keeps the loop
// inside both lists.
void expectExactly(Pts const& actual, Pts const& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].x, expected[i].x) << "point " << i;
        EXPECT_EQ(actual[i].y, expected[i].y) << "point " << i;
        EXPECT_EQ(actual[i].z, expected[i].z) << "point " << i;
    }
}

struct UniqueCase {
    const char* name;
    Pts input;
    Pts expected;
};

// The tolerance grows with the coordinate: points spaced 6e-7 apart collapse to one at x = 10, but
// of the same three at x = 0 the last one stays.
TEST(UniquePtArr, SortsByXThenYAndDropsPlanRepeats) {
    const UniqueCase cases[] = {
        {"repeat in plan keeps the first after sorting, z ignored",
         {P(1, 0, 5), P(0, 0, 0), P(1, 5e-7, 7)},
         {P(0, 0, 0), P(1, 0, 5)}},
        {"chain of neighbours collapses to its first point",
         {P(10, 0), P(10.0000006, 0), P(10.0000012, 0)},
         {P(10, 0)}},
        {"below magnitude one the relative test tells neighbours apart",
         {P(0, 0), P(6e-7, 0), P(1.2e-6, 0)},
         {P(0, 0), P(1.2e-6, 0)}},
        {"equal x sorts by y", {P(2, 3), P(2, 1), P(1, 9)}, {P(1, 9), P(2, 1), P(2, 3)}},
        {"same x, y far apart stays", {P(5, 0, 1), P(5, 1, 2)}, {P(5, 0, 1), P(5, 1, 2)}},
        {"x far apart, y equal stays", {P(0, 0), P(1, 0)}, {P(0, 0), P(1, 0)}},
        {"empty", {}, {}},
        {"single point", {P(3, 4, 5)}, {P(3, 4, 5)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pts pts = c.input;
        UniquePtArr(pts);
        expectExactly(pts, c.expected);
    }
}

// Comparing with a plain less-than is false both ways for not-a-number, which breaks the ordering
// std::sort relies on and makes its behaviour undefined. The x values fall as i grows, so the sort
// really has to move points.
TEST(UniquePtArr, NotANumberDoesNotBreakTheSort) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Pts pts;
    for (int i = 0; i < 100; ++i) {
        pts.push_back(P(i % 7 == 0 ? nan : 100.0 - i, i % 3 == 0 ? nan : i * 0.5));
    }
    UniquePtArr(pts);
    ASSERT_FALSE(pts.empty());
    // The numbers come first, ascending; the not-a-number x values last.
    bool seenNan = false;
    // Starting at 1 still covers the first point: were its x not a number, the comparison with a
    // number after it would fail.
    for (size_t i = 1; i < pts.size(); ++i) {
        if (std::isnan(pts[i].x)) {
            seenNan = true;
            continue;
        }
        EXPECT_FALSE(seenNan);
        EXPECT_LE(pts[i - 1].x, pts[i].x);
    }
}

TEST(UniquePtArr3D, DropsOnlyNeighbourRepeatsInSpaceAndKeepsOrder) {
    const UniqueCase cases[] = {
        {"repeats that are not neighbours stay",
         {P(0, 0, 0), P(1, 1, 1), P(0, 0, 0)},
         {P(0, 0, 0), P(1, 1, 1), P(0, 0, 0)}},
        {"neighbour within tolerance in z goes",
         {P(0, 0, 0), P(0, 0, 5e-7), P(1, 1, 1)},
         {P(0, 0, 0), P(1, 1, 1)}},
        {"same plan, different z stays", {P(2, 2, 0), P(2, 2, 1)}, {P(2, 2, 0), P(2, 2, 1)}},
        {"no sorting", {P(3, 0, 0), P(1, 0, 0), P(2, 0, 0)}, {P(3, 0, 0), P(1, 0, 0), P(2, 0, 0)}},
        {"chain collapses to its first", {P(10, 0, 0), P(10.0000006, 0, 0), P(10.0000012, 0, 0)}, {P(10, 0, 0)}},
        {"empty", {}, {}},
        {"single point", {P(1, 2, 3)}, {P(1, 2, 3)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pts pts = c.input;
        UniquePtArr3D(pts);
        expectExactly(pts, c.expected);
    }
}

TEST(CalcPlBoundary, StraightLineGivesBothOffsetsJoinedOpen) {
    CRkPolyLine line;
    line.AddVertex(P(0, 0));
    line.AddVertex(P(10, 0));
    // The point already in the list must be gone afterwards: the result replaces the contents and
    // is not appended.
    Pts out = {P(99, 99, 99)};
    ASSERT_TRUE(CalcPlBoundary(line, 1.0, out));
    ASSERT_EQ(out.size(), 4u);
    // Left offset in order, then the right offset reversed.
    const Pts expected = {P(0, 1), P(10, 1), P(10, -1), P(0, -1)};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(out[i].x, expected[i].x, 1e-9) << i;
        EXPECT_NEAR(out[i].y, expected[i].y, 1e-9) << i;
    }
}

// The left offsets y = 2 and x = 8 meet at (8, 2), the right ones y = -2 and x = 12 at (12, -2).
// With three points a side, the reversed right half fills places 3 to 5, which puts its corner at
// 4.
TEST(CalcPlBoundary, BentLineOutlineRunsAroundTheBand) {
    CRkPolyLine line;
    line.AddVertex(P(0, 0));
    line.AddVertex(P(10, 0));
    line.AddVertex(P(10, 10));
    Pts out;
    ASSERT_TRUE(CalcPlBoundary(line, 2.0, out));
    ASSERT_EQ(out.size(), 6u);
    // The left side is the inside of the turn, the right the outside mitre.
    EXPECT_NEAR(out[1].x, 8.0, 1e-9);
    EXPECT_NEAR(out[1].y, 2.0, 1e-9);
    EXPECT_NEAR(out[4].x, 12.0, 1e-9);
    EXPECT_NEAR(out[4].y, -2.0, 1e-9);
    // First of the left offset, last of the reversed right offset: both at the start.
    EXPECT_NEAR(out.front().x, 0.0, 1e-9);
    EXPECT_NEAR(out.back().x, 0.0, 1e-9);
}

// A line of one vertex has no direction to offset from, and an empty one has no point either.
TEST(CalcPlBoundary, FailedOffsetLeavesOutputUntouched) {
    CRkPolyLine line;
    line.AddVertex(P(1, 1));
    Pts out = {P(7, 8, 9)};
    EXPECT_FALSE(CalcPlBoundary(line, 1.0, out));
    expectExactly(out, {P(7, 8, 9)});
    CRkPolyLine empty;
    EXPECT_FALSE(CalcPlBoundary(empty, 1.0, out));
    expectExactly(out, {P(7, 8, 9)});
}

}  // namespace
