// The Kriging system's factorisation: the covariance form (Cholesky of the
// covariances and of the Schur complement) must solve the system exactly as
// the symmetric indefinite LDL^T of the whole system does, and give way to it
// wherever it cannot serve.
#include "math/interp/SymmetricFactorization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using interpkit_detail::SymmetricFactorization;
using interpkit_detail::SystemBuffer;

namespace {

struct KrigingSystem {
    SystemBuffer matrix;
    int dimension = 0;
};

// The system [G F; F^T 0] of n samples scattered over a square of the given
// side around (originX, originY), with the exponential variogram
// scale * (1 - e^-h / range) and the first `constraints` drift terms of
// 1, x, y, x^2, xy, y^2. `twin` > 0 puts sample 1 on sample 0.
KrigingSystem krigingSystem(int n, int constraints, double side, double range, double scale, double originX = 0.0,
                            double originY = 0.0, bool twin = false) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> offset(0.0, side);
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) {
        x[i] = originX + offset(random);
        y[i] = originY + offset(random);
    }
    if (twin) {
        x[1] = x[0];
        y[1] = y[0];
    }
    KrigingSystem system;
    system.dimension = n + constraints;
    const std::size_t m = static_cast<std::size_t>(system.dimension);
    system.matrix.assign(m * m, 0.0);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (i != j)
                system.matrix[i * m + j] = scale * (1.0 - std::exp(-std::hypot(x[i] - x[j], y[i] - y[j]) / range));
        }
        const double drift[6] = {1.0, x[i], y[i], x[i] * x[i], x[i] * y[i], y[i] * y[i]};
        for (int c = 0; c < constraints; ++c)
            system.matrix[i * m + n + c] = system.matrix[(n + c) * m + i] = drift[c];
    }
    return system;
}

std::vector<double> rightHandSide(int dimension) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> value(-3.0, 5.0);
    std::vector<double> b(static_cast<std::size_t>(dimension));
    for (double& v : b)
        v = value(random);
    return b;
}

double largestMagnitude(const std::vector<double>& values) {
    double largest = 0.0;
    for (double v : values)
        largest = std::max(largest, std::fabs(v));
    return largest;
}

}  // namespace

// Both forms answer the same solution for every drift, and that solution
// solves the system as given.
TEST(SymmetricFactorizationTest, CovarianceFormSolvesAsTheIndefiniteFactorisation) {
    struct Case {
        int constraints;
        double sill;  // the variogram's scale: its sill
    };
    for (const Case& c : {Case{1, 2.5}, Case{3, 2.5}, Case{6, 2.5}, Case{1, 1e-3}, Case{6, 40.0}}) {
        SCOPED_TRACE(testing::Message() << c.constraints << " constraints, sill " << c.sill);
        const KrigingSystem system = krigingSystem(60, c.constraints, 10.0, 3.0, c.sill);
        SymmetricFactorization definite;
        SymmetricFactorization indefinite;
        ASSERT_TRUE(definite.factor(system.matrix, system.dimension, c.constraints, c.sill));
        ASSERT_TRUE(indefinite.factor(system.matrix, system.dimension));
        EXPECT_TRUE(definite.definite());
        EXPECT_FALSE(indefinite.definite());
        // Condition estimates of one matrix by the same estimator.
        EXPECT_NEAR(std::log10(definite.reciprocalCondition()), std::log10(indefinite.reciprocalCondition()), 1.0);

        const std::vector<double> b = rightHandSide(system.dimension);
        std::vector<double> x1 = b;
        std::vector<double> x2 = b;
        definite.solve(x1.data());
        indefinite.solve(x2.data());
        const double scale = largestMagnitude(x2);
        for (std::size_t i = 0; i < b.size(); ++i)
            EXPECT_NEAR(x1[i], x2[i], 1e-9 * scale) << "entry " << i;
        std::vector<double> r(b.size());
        definite.residual(x1.data(), b.data(), r.data());
        EXPECT_LT(largestMagnitude(r), 1e-9 * largestMagnitude(b));
    }
}

// Where the covariances are not positive definite (a "sill" below the
// variogram's values) or no sill is given, the whole system is factorised by
// LDL^T and still solved.
TEST(SymmetricFactorizationTest, GivesWayWhereTheCovarianceFormCannotServe) {
    const KrigingSystem system = krigingSystem(40, 3, 10.0, 3.0, 2.0);
    struct Case {
        int constraints;
        double sill;
    };
    SymmetricFactorization reference;
    ASSERT_TRUE(reference.factor(system.matrix, system.dimension));
    const std::vector<double> b = rightHandSide(system.dimension);
    std::vector<double> expected = b;
    reference.solve(expected.data());
    for (const Case& c : {Case{3, 0.2}, Case{3, -2.0}, Case{3, NAN}, Case{0, 2.0}, Case{3, 0.0}}) {
        SCOPED_TRACE(testing::Message() << c.constraints << " constraints, sill " << c.sill);
        SymmetricFactorization factorization;
        ASSERT_TRUE(factorization.factor(system.matrix, system.dimension, c.constraints, c.sill));
        EXPECT_FALSE(factorization.definite());
        std::vector<double> x = b;
        factorization.solve(x.data());
        for (std::size_t i = 0; i < b.size(); ++i)
            EXPECT_DOUBLE_EQ(x[i], expected[i]) << "entry " << i;
    }
}

// Refusals stay those of the whole system: two samples on one spot make it
// exactly singular, a quadratic drift on coordinates near 10^6 with samples a
// few metres apart leaves no reliable digit; both are refused whichever form is
// tried, and a refusal keeps nothing.
TEST(SymmetricFactorizationTest, HopelessSystemsAreRefusedInBothForms) {
    struct Case {
        const char* name;
        KrigingSystem system;
        int constraints;
    };
    const Case cases[] = {
        {"twin samples", krigingSystem(30, 1, 10.0, 3.0, 2.0, 0.0, 0.0, true), 1},
        {"quadratic drift at 1e6", krigingSystem(30, 6, 5.0, 3.0, 2.0, 1e6, 2e6), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SymmetricFactorization definite;
        SymmetricFactorization indefinite;
        EXPECT_FALSE(indefinite.factor(c.system.matrix, c.system.dimension));
        EXPECT_FALSE(definite.factor(c.system.matrix, c.system.dimension, c.constraints, 2.0));
        EXPECT_FALSE(definite.factored());
        EXPECT_FALSE(definite.definite());
    }
}
