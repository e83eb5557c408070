#include "math/interp/WQDCommFunc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct CompareCase {
    double a;
    double b;
    double tol;
    int wqd;    // expected WqdCompDouble
    int comp2;  // expected CompDouble2
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(WQDCommFuncTest, ComparisonTable) {
    const CompareCase cases[] = {
        {2.0, 2.0, 0.0, 0, 0},              // exact equality with zero tolerance
        {2.0, 2.0, -1.0, 0, 0},             // and with a negative one
        {10.0, 10.0 + 5e-7, 1e-6, 0, 0},    // absolute test at magnitude >= 1
        {1e-9, 2e-9, 1e-6, -1, 0},          // relative test below magnitude 1
        {2e-9, 1e-9, 1e-6, 1, 0},
        {1e-9, 0.0, 1e-6, 0, 0},            // a zero operand skips the relative test
        {0.0, -1e-9, 1e-6, 0, 0},
        {0.5, 0.75, 0.25, -1, -1},          // difference exactly tol is not within it
        {0.75, 0.5, 0.25, 1, 1},
        {0.9, 0.9 + 5e-7, 1e-6, 0, 0},      // relative difference below tol too
        {1.0, 1.0 + 5e-7, 1e-6, 0, 0},      // magnitude exactly one: absolute decides
        {0.5, 0.5 + 9e-7, 1e-6, -1, 0},     // relative 1.8e-6 at magnitude 0.5
        {3.0, 2.0, 0.0, 1, 1},              // zero tolerance: sign of a - b
        {2.0, 3.0, -5.0, -1, -1},
        {kNaN, 1.0, 1e-6, -1, -1},          // NaN operand answers -1
        {1.0, kNaN, 1e-6, -1, -1},
        {kNaN, kNaN, 1e-6, -1, -1},
        {1.0, 2.0, kNaN, -1, -1},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b << " tol " << c.tol);
        EXPECT_EQ(WQDCommFunc::WqdCompDouble(c.a, c.b, c.tol), c.wqd);
        EXPECT_EQ(WQDCommFunc::CompDouble2(c.a, c.b, c.tol), c.comp2);
    }
}

}  // namespace
