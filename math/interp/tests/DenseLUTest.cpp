/*
 * Checks the dense LU routines on small matrices stored row by row: the pivots and factors they
 * leave, their answers of 0 for success and -1 for a singular matrix, and the accuracy of the
 * solutions.
 */
#include "math/interp/DenseLU.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

TEST(DenseLUTest, PivotsSwapRowsOfAPermutationMatrix) {
    double a[] = {0.0, 1.0, 1.0, 0.0};
    // Neither start value is a valid row, so the checks below prove that both entries were
    // written.
    int piv[2] = {-7, -7};
    ASSERT_EQ(LUFactorization(2, a, piv), 0);
    // Pivots are row indices from 0: step 0 swaps with row 1, and step 1 keeps its own row.
    EXPECT_EQ(piv[0], 1);
    EXPECT_EQ(piv[1], 1);
    EXPECT_EQ(a[0], 1.0);
    EXPECT_EQ(a[3], 1.0);
}

TEST(DenseLUTest, SingularMatrixFails) {
    // The second row is twice the first, so elimination leaves an exact zero as the last pivot.
    double a[] = {1.0, 2.0, 2.0, 4.0};
    int piv[2] = {0, 0};
    EXPECT_EQ(LUFactorization(2, a, piv), -1);

    double b[] = {1.0, 2.0, 2.0, 4.0};
    double rhs[] = {1.0, 1.0};
    double x[] = {42.0, 43.0};
    EXPECT_EQ(LUSolveSystem(2, b, rhs, x), -1);
    EXPECT_EQ(x[0], 42.0);  // untouched on failure
    EXPECT_EQ(x[1], 43.0);
}

TEST(DenseLUTest, EmptySystemSucceedsAtOnce) {
    EXPECT_EQ(LUFactorization(0, nullptr, nullptr), 0);
    EXPECT_EQ(LUFactorization(-3, nullptr, nullptr), 0);
    EXPECT_EQ(LUSolveSystem(0, nullptr, nullptr, nullptr), 0);
}

TEST(DenseLUTest, SolvesAKnownSystem) {
    // 2x + y - z = 8, -3x - y + 2z = -11, -2x + y + 2z = -3: x = 2, y = 3, z = -1.
    double a[] = {2, 1, -1, -3, -1, 2, -2, 1, 2};
    double b[] = {8, -11, -3};
    double x[3] = {};
    ASSERT_EQ(LUSolveSystem(3, a, b, x), 0);
    EXPECT_NEAR(x[0], 2.0, 1e-12);
    EXPECT_NEAR(x[1], 3.0, 1e-12);
    EXPECT_NEAR(x[2], -1.0, 1e-12);
}

TEST(DenseLUTest, RandomSystemsHaveSmallResiduals) {
    std::mt19937 generator(1234);
    std::uniform_real_distribution<double> value(-10.0, 10.0);
    for (int n : {1, 5, 40}) {
        std::vector<double> a(n * n), original, b(n), rhs, x(n);
        for (double& v : a)
            v = value(generator);
        for (double& v : b)
            v = value(generator);
        // The residual needs the system as it was before the solve, which works on the arrays it
        // is handed.
        original = a;
        rhs = b;
        ASSERT_EQ(LUSolveSystem(n, a.data(), b.data(), x.data()), 0);
        for (int i = 0; i < n; ++i) {
            double s = 0.0;
            for (int k = 0; k < n; ++k)
                s += original[i * n + k] * x[k];
            EXPECT_NEAR(s, rhs[i], 1e-9) << "n " << n << " row " << i;
        }
    }
}

}  // namespace
