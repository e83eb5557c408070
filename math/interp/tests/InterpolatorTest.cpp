#include "math/interp/ChaZhiJingXiang.h"
#include "math/interp/ChaZhiJuLiFB.h"
#include "math/interp/ChaZhiYangTiao.h"

#include "TestSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

Samples triangleSamples() {
    Samples s;
    s.add(0, 0, 1);
    s.add(10, 0, 2);
    s.add(0, 10, 3);
    return s;
}

// --- radial basis ---------------------------------------------------------

TEST(RadialBasisTest, ReproducesSamplesThroughEitherForm) {
    Samples s = triangleSamples();
    s.add(7, 7, -4);
    s.add(3.5, 1.25, 0.5);
    CChaZhiJingXiang rbf;
    s.handTo(rbf);
    for (unsigned long i = 0; i < s.size(); ++i) {
        double z = 0.0;
        ASSERT_TRUE(rbf.CalUnkonwnPt(s.x[i], s.y[i], z));
        EXPECT_NEAR(z, s.z[i], 1e-9);
    }
    std::vector<double> z(s.size(), 0.0);
    ASSERT_TRUE(rbf.CalUnkonwnPt(s.size(), s.x.data(), s.y.data(), z.data()));
    for (unsigned long i = 0; i < s.size(); ++i)
        EXPECT_NEAR(z[i], s.z[i], 1e-9);
}

TEST(RadialBasisTest, MatchesTheMultiquadricSumOffTheSamples) {
    // Two samples: the weights solve [[1, s], [s, 1]] w = z with s = sqrt(101).
    Samples s;
    s.add(0, 0, 1);
    s.add(10, 0, 3);
    CChaZhiJingXiang rbf;
    s.handTo(rbf);
    const double c = std::sqrt(101.0);
    const double w0 = (1.0 - c * 3.0) / (1.0 - c * c);
    const double w1 = (3.0 - c * 1.0) / (1.0 - c * c);
    double z = 0.0;
    ASSERT_TRUE(rbf.CalUnkonwnPt(5.0, 0.0, z));
    EXPECT_NEAR(z, (w0 + w1) * std::sqrt(26.0), 1e-12);
}

TEST(RadialBasisTest, FailedBuildsAnswerFalse) {
    CChaZhiJingXiang rbf;
    double z = 7.0;
    Samples same;
    same.add(1, 1, 1);
    same.add(1, 1, 2);
    same.handTo(rbf);
    EXPECT_FALSE(rbf.CalUnkonwnPt(1.0, 1.0, z));
    EXPECT_EQ(z, 7.0);
}

// An interpolator that answers only left of x = 5, to show the loop stops.
class LeftOnly : public CChaZhiJingXiang {
public:
    bool CalUnkonwnPt(double x, double y, double& z) const override {
        if (x >= 5.0)
            return false;
        return CChaZhiJingXiang::CalUnkonwnPt(x, y, z);
    }
    using CChaZhiJingXiang::CalUnkonwnPt;
};

TEST(RadialBasisTest, PositionLoopStopsAtFirstFailure) {
    Samples s = triangleSamples();
    LeftOnly rbf;
    s.handTo(rbf);
    const double x[] = {0.0, 6.0, 1.0};
    const double y[] = {0.0, 0.0, 0.0};
    double z[] = {-1.0, -1.0, -1.0};
    EXPECT_FALSE(rbf.CalUnkonwnPt(3, x, y, z));
    EXPECT_NEAR(z[0], 1.0, 1e-9);
    EXPECT_EQ(z[1], -1.0);
    EXPECT_EQ(z[2], -1.0);  // never reached
    EXPECT_TRUE(rbf.CalUnkonwnPt(0, x, y, z));
}

// --- inverse distance -----------------------------------------------------

TEST(InverseDistanceTest, MidpointAndCoincidentSamples) {
    Samples s;
    s.add(0, 0, 1);
    s.add(2, 0, 3);
    CChaZhiJuLiFB idw;
    s.handTo(idw);
    double z = 0.0;
    ASSERT_TRUE(idw.CalUnkonwnPt(1.0, 0.0, z));
    EXPECT_DOUBLE_EQ(z, 2.0);
    // Squared distance 9e-6 < 1e-5: the sample's own z, exactly.
    ASSERT_TRUE(idw.CalUnkonwnPt(2.003, 0.0, z));
    EXPECT_EQ(z, 3.0);
    // Squared distance exactly at the tolerance does not count as coincident.
    ASSERT_TRUE(idw.CalUnkonwnPt(std::sqrt(1e-5) + 1e-9, 0.0, z));
    EXPECT_NE(z, 1.0);

    Samples close;
    close.add(0, 0, 5);
    close.add(0.001, 0, 6);
    close.handTo(idw);
    ASSERT_TRUE(idw.CalUnkonwnPt(0.0005, 0.0, z));
    EXPECT_EQ(z, 5.0);  // both within the tolerance: the lower index wins
}

TEST(InverseDistanceTest, NearestOnlyUsesTheNearestSamples) {
    // Ten samples on the x axis at 1 .. 10, z = 100 for the far four.
    Samples s;
    for (int i = 1; i <= 10; ++i)
        s.add(i, 0, i <= 6 ? 1.0 : 100.0);
    CChaZhiJuLiFB idw;
    s.handTo(idw);
    EXPECT_FALSE(idw.bNearestOnly);
    EXPECT_EQ(idw.nNearestCount, 6u);
    double all = 0.0;
    ASSERT_TRUE(idw.CalUnkonwnPt(0.0, 0.0, all));
    EXPECT_GT(all, 1.0);

    idw.bNearestOnly = true;
    double nearest = 0.0;
    ASSERT_TRUE(idw.CalUnkonwnPt(0.0, 0.0, nearest));
    EXPECT_DOUBLE_EQ(nearest, 1.0);

    // With no more samples than the count, all take part.
    idw.nNearestCount = 10;
    ASSERT_TRUE(idw.CalUnkonwnPt(0.0, 0.0, nearest));
    EXPECT_DOUBLE_EQ(nearest, all);

    // A fresh hand-over resets the settings.
    s.handTo(idw);
    EXPECT_FALSE(idw.bNearestOnly);
    EXPECT_EQ(idw.nNearestCount, 6u);
}

TEST(InverseDistanceTest, NoParticipatingSampleAnswersFalse) {
    CChaZhiJuLiFB idw;
    double z = 4.0;
    EXPECT_FALSE(idw.CalUnkonwnPt(1.0, 1.0, z));
    idw.SetSamplePt(0, nullptr, nullptr, nullptr);
    EXPECT_FALSE(idw.CalUnkonwnPt(1.0, 1.0, z));
    EXPECT_EQ(z, 4.0);
    const double x[] = {1.0};
    EXPECT_FALSE(idw.CalUnkonwnPt(1, x, x, &z));

    Samples s = triangleSamples();
    s.handTo(idw);
    idw.bNearestOnly = true;
    idw.nNearestCount = 0;
    EXPECT_FALSE(idw.CalUnkonwnPt(1.0, 1.0, z));
    EXPECT_EQ(z, 4.0);
    EXPECT_FALSE(std::isnan(z));
}

TEST(InverseDistanceTest, PositionLoopIgnoresSingleResults) {
    Samples s = triangleSamples();
    CChaZhiJuLiFB idw;
    s.handTo(idw);
    const double x[] = {0.0, 10.0, 5.0};
    const double y[] = {0.0, 0.0, 5.0};
    double z[3] = {};
    EXPECT_TRUE(idw.CalUnkonwnPt(3, x, y, z));
    EXPECT_EQ(z[0], 1.0);
    EXPECT_EQ(z[1], 2.0);
    EXPECT_GT(z[2], 1.0);
    EXPECT_LT(z[2], 3.0);
}

// --- values that are not numbers never leave an interpolator ---

TEST(NonFiniteTest, InterpolatorsAnswerFalseInsteadOfNaN) {
    const double nan = std::nan("");
    CChaZhiJingXiang rbf;
    CChaZhiYangTiao spline;
    CChaZhiJuLiFB idw;
    CChaZhi* interpolators[] = {&rbf, &spline, &idw};
    // A sample value that is not a number or infinite, asked for off the
    // samples and at the bad sample's own position (where inverse distance
    // would hand the sample's value on unweighted).
    for (double badValue : {nan, HUGE_VAL, -HUGE_VAL}) {
        Samples bad = triangleSamples();
        bad.add(5, 5, badValue);
        for (CChaZhi* interpolator : interpolators) {
            bad.handTo(*interpolator);
            for (auto [x, y] : {std::pair{1.0, 2.0}, std::pair{5.0, 5.0}, std::pair{5.001, 5.0}}) {
                SCOPED_TRACE(testing::Message() << "value " << badValue << " at " << x << ", " << y);
                double z = 11.0;
                EXPECT_FALSE(interpolator->CalUnkonwnPt(x, y, z));
                EXPECT_EQ(z, 11.0);
            }
        }
    }
    // Good samples, a position that is not a number.
    const Samples good = triangleSamples();
    for (CChaZhi* interpolator : {static_cast<CChaZhi*>(&rbf), static_cast<CChaZhi*>(&spline)}) {
        good.handTo(*interpolator);
        double z = 11.0;
        EXPECT_FALSE(interpolator->CalUnkonwnPt(nan, 2.0, z));
        EXPECT_EQ(z, 11.0);
    }
}

// --- spline ---------------------------------------------------------------

TEST(SplineTest, ThreeSamplesGiveTheirPlane) {
    Samples s;
    s.add(0, 0, 1);
    s.add(4, 0, 9);   // slope 2 in x
    s.add(0, 5, -4);  // slope -1 in y
    CChaZhiYangTiao spline;
    s.handTo(spline);
    for (auto [x, y] : {std::pair{1.0, 1.0}, std::pair{-3.0, 8.0}, std::pair{10.0, -2.5}}) {
        double z = 0.0;
        ASSERT_TRUE(spline.CalUnkonwnPt(x, y, z));
        EXPECT_NEAR(z, 1.0 + 2.0 * x - y, 1e-9);
    }
}

TEST(SplineTest, UnitSquareCornersAndCentre) {
    Samples s;
    s.add(0, 0, 0);
    s.add(1, 0, 0);
    s.add(1, 1, 1);
    s.add(0, 1, 0);
    CChaZhiYangTiao spline;
    s.handTo(spline);
    std::vector<double> z(4);
    ASSERT_TRUE(spline.CalUnkonwnPt(4, s.x.data(), s.y.data(), z.data()));
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(z[i], s.z[i], 1e-9);
    double centre = 0.0;
    ASSERT_TRUE(spline.CalUnkonwnPt(0.5, 0.5, centre));
    EXPECT_GT(centre, 0.0);
    EXPECT_LT(centre, 1.0);
}

TEST(SplineTest, DegenerateSamplesFail) {
    CChaZhiYangTiao spline;
    double z = 3.0;
    Samples two;
    two.add(0, 0, 1);
    two.add(1, 0, 2);
    two.handTo(spline);
    EXPECT_FALSE(spline.CalUnkonwnPt(0.0, 0.0, z));

    Samples line;
    line.add(0, 0, 1);
    line.add(1, 1, 2);
    line.add(2, 2, 5);
    line.add(3, 3, 0);
    line.handTo(spline);
    EXPECT_FALSE(spline.CalUnkonwnPt(0.0, 0.0, z));
    EXPECT_EQ(z, 3.0);
}

// --- both solved interpolators ----------------------------------------------

template <class Interpolator>
class SolvedInterpolatorTest : public ::testing::Test {};
using SolvedInterpolators = ::testing::Types<CChaZhiJingXiang, CChaZhiYangTiao>;
TYPED_TEST_SUITE(SolvedInterpolatorTest, SolvedInterpolators);

// Nothing set, then a good build, then n = 0 (the spline keeps its old
// weights): only the good build answers, and a refusal leaves z untouched.
TYPED_TEST(SolvedInterpolatorTest, AnswerOnlyWhileAGoodBuildStands) {
    TypeParam interpolator;
    const double probes[][2] = {{0.0, 0.0}, {1.0, 1.0}};
    const auto expectRefused = [&interpolator, &probes] {
        for (const auto& p : probes) {
            double z = 7.0;
            EXPECT_FALSE(interpolator.CalUnkonwnPt(p[0], p[1], z));
            EXPECT_EQ(z, 7.0);
        }
    };
    expectRefused();
    const Samples s = triangleSamples();  // the interpolator reads the samples where they are
    s.handTo(interpolator);
    for (const auto& p : probes) {
        double z = 7.0;
        EXPECT_TRUE(interpolator.CalUnkonwnPt(p[0], p[1], z));
    }
    interpolator.SetSamplePt(0, nullptr, nullptr, nullptr);
    expectRefused();
}

}  // namespace
