// The exact plan predicates against CGAL's exact ones on near-degenerate
// input: points on a line or a circle up to the last bit, at the origin, at
// 10^6 and at millimetre scale.

#include "math/mesh/RkExactPredicates.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;

int Sign(CGAL::Orientation o) {
    return o == CGAL::LEFT_TURN ? 1 : (o == CGAL::RIGHT_TURN ? -1 : 0);
}

struct Frame {
    double dOffset;
    double dScale;
};

// The frames each case runs in: origin, survey coordinates, millimetre detail far out.
constexpr Frame kFrames[] = {{0.0, 1.0}, {1e6, 1.0}, {1e6, 1e-3}, {0.0, 1e-3}};

TEST(ExactPredicates, OrientationOfNearlyCollinearPoints) {
    std::mt19937_64 gen(5);
    std::uniform_real_distribution<double> unit(-1.0, 1.0), along(-2.0, 2.0);
    std::uniform_int_distribution<int> ulps(-3, 3);
    for (Frame const& f : kFrames) {
        int zeros = 0;
        for (int i = 0; i < 4000; ++i) {
            const double ax = f.dOffset + f.dScale * unit(gen), bx = f.dOffset + f.dScale * unit(gen);
            double ay = f.dOffset + f.dScale * unit(gen), by = f.dOffset + f.dScale * unit(gen);
            const double t = along(gen);
            const double cx = ax + t * (bx - ax);
            double cy = ay + t * (by - ay);
            for (int k = ulps(gen); k != 0; k += k > 0 ? -1 : 1)
                cy = std::nextafter(cy, k > 0 ? HUGE_VAL : -HUGE_VAL);
            if (i % 4 == 0) {  // exactly collinear: all on the line y = x
                ay = ax, by = bx, cy = cx;
            } else if (i % 4 == 1) {  // exactly collinear: one level
                by = ay, cy = ay;
            }
            const int expected = Sign(CGAL::orientation(K::Point_2(ax, ay), K::Point_2(bx, by), K::Point_2(cx, cy)));
            zeros += expected == 0;
            ASSERT_EQ(RkWqdGeo::Orient2D(ax, ay, bx, by, cx, cy), expected) << i << " offset " << f.dOffset;
            ASSERT_EQ(RkWqdGeo::Orient2D(bx, by, ax, ay, cx, cy), -expected) << i;
        }
        EXPECT_GT(zeros, 100);  // the exact stage was really asked
    }
}

TEST(ExactPredicates, InCircleOfNearlyCocircularPoints) {
    std::mt19937_64 gen(9);
    std::uniform_real_distribution<double> angle(0.0, 6.283185307179586), radius(0.5, 2.0);
    std::uniform_int_distribution<int> ulps(-2, 2);
    for (Frame const& f : kFrames) {
        int zeros = 0;
        for (int i = 0; i < 3000; ++i) {
            const double cx = f.dOffset, cy = f.dOffset - 3.0 * f.dScale, r = radius(gen) * f.dScale;
            double p[4][2];
            for (auto& q : p) {
                const double a = angle(gen);
                q[0] = cx + r * std::cos(a);
                q[1] = cy + r * std::sin(a);
            }
            for (int k = ulps(gen); k != 0; k += k > 0 ? -1 : 1)
                p[3][0] = std::nextafter(p[3][0], k > 0 ? HUGE_VAL : -HUGE_VAL);
            if (i % 3 == 0) {  // a lattice square: exactly cocircular
                const double s = f.dScale * (1 + i % 7);
                p[0][0] = cx, p[0][1] = cy, p[1][0] = cx + s, p[1][1] = cy;
                p[2][0] = cx + s, p[2][1] = cy + s, p[3][0] = cx, p[3][1] = cy + s;
            }
            const K::Point_2 a(p[0][0], p[0][1]), b(p[1][0], p[1][1]), c(p[2][0], p[2][1]), d(p[3][0], p[3][1]);
            if (CGAL::collinear(a, b, c))
                continue;
            const CGAL::Oriented_side side = CGAL::side_of_oriented_circle(a, b, c, d);
            const int expected = side == CGAL::ON_POSITIVE_SIDE ? 1 : (side == CGAL::ON_NEGATIVE_SIDE ? -1 : 0);
            zeros += expected == 0;
            ASSERT_EQ(RkWqdGeo::InCircle2D(p[0][0], p[0][1], p[1][0], p[1][1], p[2][0], p[2][1], p[3][0], p[3][1]),
                      expected)
                << i << " offset " << f.dOffset << " scale " << f.dScale;
        }
        EXPECT_GT(zeros, 500);
    }
}

// Points well off the circle, where the floating-point stage decides: random triangles with random points,
// and thin triangles with one corner far out (as the triangulator's enclosing corners are) with points near
// the line of the other two, on both sides of it.
TEST(ExactPredicates, InCircleAwayFromTheCircle) {
    std::mt19937_64 gen(21);
    std::uniform_real_distribution<double> unit(-1.0, 1.0), across(-1e-6, 1e-6);
    for (Frame const& f : kFrames) {
        int inside = 0, outside = 0;
        for (int i = 0; i < 6000; ++i) {
            double p[4][2];
            for (auto& q : p) {
                q[0] = f.dOffset + f.dScale * unit(gen);
                q[1] = f.dOffset + f.dScale * unit(gen);
            }
            if (i % 2 == 1) {
                // Corner 2 some thousand units out; the point close to the side from corner 0 to corner 1.
                p[2][0] = f.dOffset + f.dScale * 2000.0 * unit(gen);
                p[2][1] = f.dOffset - f.dScale * 2000.0;
                const double t = 0.5 + 0.5 * unit(gen);
                p[3][0] = p[0][0] + t * (p[1][0] - p[0][0]);
                p[3][1] = p[0][1] + t * (p[1][1] - p[0][1]) + f.dScale * across(gen);
            }
            const K::Point_2 a(p[0][0], p[0][1]), b(p[1][0], p[1][1]), c(p[2][0], p[2][1]), d(p[3][0], p[3][1]);
            if (CGAL::collinear(a, b, c))
                continue;
            const CGAL::Oriented_side side = CGAL::side_of_oriented_circle(a, b, c, d);
            const int expected = side == CGAL::ON_POSITIVE_SIDE ? 1 : (side == CGAL::ON_NEGATIVE_SIDE ? -1 : 0);
            inside += expected > 0;
            outside += expected < 0;
            ASSERT_EQ(RkWqdGeo::InCircle2D(p[0][0], p[0][1], p[1][0], p[1][1], p[2][0], p[2][1], p[3][0], p[3][1]),
                      expected)
                << i << " offset " << f.dOffset << " scale " << f.dScale;
            // The corners in the other turning order give the other sign.
            ASSERT_EQ(RkWqdGeo::InCircle2D(p[1][0], p[1][1], p[0][0], p[0][1], p[2][0], p[2][1], p[3][0], p[3][1]),
                      -expected)
                << i;
        }
        EXPECT_GT(inside, 1000);
        EXPECT_GT(outside, 1000);
    }
}

TEST(ExactPredicates, NonFiniteInputDecidesNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = HUGE_VAL;
    EXPECT_EQ(RkWqdGeo::Orient2D(0.0, 0.0, 1.0, nan, 2.0, 2.0), 0);
    EXPECT_EQ(RkWqdGeo::InCircle2D(0.0, 0.0, 1.0, 0.0, 0.0, 1.0, nan, 0.5), 0);
    EXPECT_EQ(RkWqdGeo::InCircle2D(0.0, 0.0, 1.0, 0.0, 0.0, 1.0, inf, 0.5), 0);
}

}  // namespace
