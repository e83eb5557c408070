/*
 * Lets tests compare points with a tolerance on each axis and prints both points on failure.
 */
#pragma once

#include "math/mesh/RkPoint3d.h"

#include <gtest/gtest.h>

#include <ostream>

inline std::ostream& operator<<(std::ostream& out, CRkPoint3d const& p) {
    return out << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

// Success when the two points agree within tol on every axis.
inline testing::AssertionResult PointNear(CRkPoint3d const& actual, CRkPoint3d const& expected, double tol = 1e-9) {
    const double dx = actual.x - expected.x, dy = actual.y - expected.y, dz = actual.z - expected.z;
    // Squares stand in for absolute values; a NaN coordinate fails the comparison and so reports a
    // mismatch.
    if (dx * dx <= tol * tol && dy * dy <= tol * tol && dz * dz <= tol * tol)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual << " is not " << expected;
}

// Variadic, so an optional tolerance can follow the expected point.
#define EXPECT_PT(actual, ...) EXPECT_TRUE(PointNear((actual), __VA_ARGS__))
