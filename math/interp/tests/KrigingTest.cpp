/*
 * Runs the Kriging interpolator on small made-up sample sets whose right answers follow from
 * theory or a second calculation, and checks what it does when there is no answer. The usual path
 * is to choose variant and model with SetType, hand the samples over, then ask for values with
 * CalUnkonwnPt, for one position or for arrays. The order matters because the variogram is fitted
 * at the hand-over, with the type set before it. A MessageRecorder gathers the messages on the
 * way, so a test can compare the exact list or clear it between steps. Failing calls are checked
 * by presetting the output and expecting it unchanged.
 */
#include "math/interp/ChaZhiKrigin.h"

#include "MessageRecorder.h"

#include "TestSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Twelve scattered positions in [0, 3] x [0, 3], z from the given function.
template <typename F>
Samples scattered(F f) {
    // Twelve samples are more than the six terms of a quadratic drift, so even the largest variant
    // has a solvable system. They give 66 pairs for the variogram fit.
    const double px[] = {0.1, 1.3, 2.9, 0.7, 2.2, 1.8, 0.4, 2.6, 1.1, 2.95, 0.05, 1.6};
    const double py[] = {0.2, 0.1, 0.4, 1.2, 1.0, 2.1, 2.7, 2.5, 1.7, 2.9, 1.5, 0.8};
    Samples s;
    for (int i = 0; i < 12; ++i)
        s.add(px[i], py[i], f(px[i], py[i]));
    return s;
}

// Neither linear nor quadratic, so no drift can reproduce it by itself; agreement at the samples
// has to come from the weights.
double wavy(double x, double y) {
    return std::sin(2.0 * x) + 0.5 * std::cos(3.0 * y) + 0.1 * x * y;
}

// The Kriging weights sum to 1, so a lone sample gets weight 1 wherever the position lies. One
// sample forms no pair, so the fit has no data; that is reported at the hand-over and does not
// stop the values.
TEST(KrigingTest, OneSampleGivesItsValueEverywhere) {
    MessageRecorder messages;
    Samples s;
    s.add(3.0, 4.0, 17.5);
    CChaZhiKrigin krigin;
    s.handTo(krigin);
    EXPECT_EQ(messages.texts(), (Texts{kTooFewData, kNoFitData}));
    for (auto [x, y] : {std::pair{3.0, 4.0}, std::pair{-100.0, 2.0}, std::pair{0.5, 0.5}}) {
        double z = 0.0;
        ASSERT_TRUE(krigin.CalUnkonwnPt(x, y, z));
        EXPECT_EQ(z, 17.5);
    }
}

// Kriging without a nugget is exact: at a sample position the right-hand side equals that sample's
// column of the system, so the solution is weight 1 there and 0 elsewhere. The tolerance covers
// rounding in the solve.
TEST(KrigingTest, ReproducesSamplesForEveryVariantAndModel) {
    MessageRecorder messages;
    const Samples s = scattered(wavy);
    for (int variant : {0, 1, 2}) {
        for (int model : {0, 1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "variant " << variant << " model " << model);
            CChaZhiKrigin krigin;
            krigin.SetType(static_cast<CChaZhiKrigin::InterPolationType>(variant),
                           static_cast<FittingOperate::FitType>(model));
            s.handTo(krigin);
            std::vector<double> z(s.size());
            ASSERT_TRUE(krigin.CalUnkonwnPt(s.size(), s.x.data(), s.y.data(), z.data()));
            for (unsigned long i = 0; i < s.size(); ++i)
                EXPECT_NEAR(z[i], s.z[i], 1e-9);
        }
    }
    EXPECT_TRUE(messages.texts().empty());
}

// The drift of universal Kriging is reproduced exactly: a quadratic trend only
// by the quadratic variant, a linear one by both universal variants.
TEST(KrigingTest, VariantsReproduceTheirDrift) {
    MessageRecorder messages;
    auto quadratic = [](double x, double y) { return 1.0 + 2.0 * x - y + 0.5 * x * x + 0.3 * x * y - 0.2 * y * y; };
    auto linear = [](double x, double y) { return 4.0 - 1.5 * x + 0.75 * y; };
    const Samples q = scattered(quadratic);
    const Samples l = scattered(linear);
    // At a sample position all variants would be exact and the false entries below could not hold.
    // Here the quadratic is 2.74025 and the linear trend 3.475.
    const double px = 1.45, py = 2.2;  // not a sample position

    // Variants 5 and 100 lie beyond the three in use and are expected to behave like variant 2,
    // the quadratic drift.
    struct Case {
        int variant;
        bool reproducesQuadratic;
        bool reproducesLinear;
    } cases[] = {{0, false, false}, {1, false, true}, {2, true, true}, {5, true, true}, {100, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "variant " << c.variant);
        CChaZhiKrigin krigin;
        krigin.SetType(static_cast<CChaZhiKrigin::InterPolationType>(c.variant), FittingOperate::FitZs);
        double z = 0.0;
        q.handTo(krigin);
        ASSERT_TRUE(krigin.CalUnkonwnPt(px, py, z));
        // Compares two booleans, so the check works both ways: a variant without the needed drift
        // terms must miss the trend by 1e-9 or more.
        EXPECT_EQ(std::fabs(z - quadratic(px, py)) < 1e-9, c.reproducesQuadratic) << z;
        // The second hand-over to the same object replaces the first samples and their fit.
        l.handTo(krigin);
        ASSERT_TRUE(krigin.CalUnkonwnPt(px, py, z));
        EXPECT_EQ(std::fabs(z - linear(px, py)) < 1e-9, c.reproducesLinear) << z;
    }
    EXPECT_TRUE(messages.texts().empty());
}

// Survey data in projected coordinates (eastings and northings of 10^5 to
// 10^7 m, millimetre detail, a few metres of elevation) give the values of the
// same boreholes moved near the origin, for every variant: the drift terms
// of millions of metres must not cost the system its digits.
TEST(KrigingTest, ProjectedCoordinatesGiveTheValuesOfTheDataNearTheOrigin) {
    MessageRecorder messages;
    // Twenty boreholes over about 200 m x 150 m, positions to the millimetre.
    const double bx[] = {3.217, 41.905, 88.012, 130.449, 187.733, 12.56, 63.081, 104.377, 151.902, 199.004,
                         25.118, 70.643, 118.29, 166.815, 5.001, 49.72, 97.366, 140.058, 182.491, 110.5};
    const double by[] = {2.114, 8.907, 1.552, 12.36, 5.08, 48.211, 55.907, 41.03, 60.442, 52.718,
                         97.65, 101.314, 88.09, 95.577, 140.223, 146.9, 133.604, 149.012, 128.337, 72.25};
    auto elevation = [](double x, double y) { return 12.0 + 0.01 * x - 0.006 * y + 0.8 * std::sin(x / 37.0); };
    const double askX[] = {50.5, 150.25, 99.999, -20.0, 210.0};
    const double askY[] = {60.25, 20.75, 100.001, 160.0, -10.0};
    // With an easting of 3.5e6 the squared drift term is about 1.2e13 beside a constant term of 1.
    // The first two origins make one coordinate much larger than the other, the third shifts both
    // equally.
    struct Origin {
        const char* name;
        double x, y;
    } origins[] = {{"easting 3.5e6", 3512345.678, 412345.123},
                   {"northing 9.4e6", 512345.678, 9412345.123},
                   {"1e5 both", 100000.0, 100000.0}};
    for (int variant : {0, 1, 2}) {
        for (int model : {0, 1, 2, 3}) {
            Samples nearOrigin;
            for (int i = 0; i < 20; ++i)
                nearOrigin.add(bx[i], by[i], elevation(bx[i], by[i]));
            // The same variant and model on the unshifted data; Kriging depends on position
            // differences and the span of the drift terms, so a shift must not change its values.
            CChaZhiKrigin reference;
            reference.SetType(static_cast<CChaZhiKrigin::InterPolationType>(variant),
                              static_cast<FittingOperate::FitType>(model));
            nearOrigin.handTo(reference);
            for (const Origin& o : origins) {
                SCOPED_TRACE(testing::Message() << "variant " << variant << " model " << model << ", " << o.name);
                Samples far;
                for (int i = 0; i < 20; ++i)
                    far.add(bx[i] + o.x, by[i] + o.y, nearOrigin.z[i]);
                CChaZhiKrigin krigin;
                krigin.SetType(static_cast<CChaZhiKrigin::InterPolationType>(variant),
                               static_cast<FittingOperate::FitType>(model));
                far.handTo(krigin);
                // Exact at the boreholes.
                std::vector<double> z(far.size());
                ASSERT_TRUE(krigin.CalUnkonwnPt(far.size(), far.x.data(), far.y.data(), z.data()));
                for (unsigned long i = 0; i < far.size(); ++i)
                    EXPECT_NEAR(z[i], far.z[i], 1e-6) << "borehole " << i;
                // Off the boreholes, inside and outside their extent.
                for (int q = 0; q < 5; ++q) {
                    double expected = 0.0;
                    double value = 0.0;
                    ASSERT_TRUE(reference.CalUnkonwnPt(askX[q], askY[q], expected));
                    ASSERT_TRUE(krigin.CalUnkonwnPt(askX[q] + o.x, askY[q] + o.y, value));
                    // Equality can't be asked for: near 9.4e6 neighbouring doubles are about
                    // 1.9e-9 apart, so adding the origin already rounds the positions and changes
                    // the distances slightly.
                    EXPECT_NEAR(value, expected, 1e-6) << "at " << askX[q] << ", " << askY[q];
                }
            }
        }
    }
    EXPECT_TRUE(messages.texts().empty());
}

// The array form and the single-position form must agree to the last bit, and a repeated call must
// not be affected by the one before it.
TEST(KrigingTest, BothFormsGiveIdenticalResults) {
    const Samples s = scattered(wavy);
    CChaZhiKrigin krigin;
    krigin.SetType(CChaZhiKrigin::FKriginP, FittingOperate::FitGauss);
    s.handTo(krigin);
    std::vector<double> gx, gy;
    for (int i = 0; i <= 10; ++i) {
        for (int j = 0; j <= 10; ++j) {
            gx.push_back(0.3 * i);
            gy.push_back(0.3 * j);
        }
    }
    std::vector<double> first(gx.size()), second(gx.size());
    ASSERT_TRUE(krigin.CalUnkonwnPt(gx.size(), gx.data(), gy.data(), first.data()));
    ASSERT_TRUE(krigin.CalUnkonwnPt(gx.size(), gx.data(), gy.data(), second.data()));
    // A byte comparison is stricter than ==, since it also tells 0.0 from -0.0.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(double)), 0);
    for (std::size_t i = 0; i < gx.size(); ++i) {
        double z = 0.0;
        ASSERT_TRUE(krigin.CalUnkonwnPt(gx[i], gy[i], z));
        EXPECT_EQ(z, first[i]) << i;
    }
    // SetType acts only at the next hand-over.
    krigin.SetType(CChaZhiKrigin::OKrigin, FittingOperate::FitLine);
    double z = 0.0;
    ASSERT_TRUE(krigin.CalUnkonwnPt(gx[7], gy[7], z));
    // Index 7 is i = 0, j = 7, the position (0, 2.1). The value still comes from the variant and
    // model in force at the hand-over.
    EXPECT_EQ(z, first[7]);
}

// Equal values make all semivariances 0, so the variogram vanishes and just the border of drift
// terms is left. With a constant drift that matrix has rank 2 but size n + 1, hence singular from
// n = 2 on, while a single sample still solves.
TEST(KrigingTest, EqualValuesMakeTheSystemSingular) {
    MessageRecorder messages;
    for (unsigned long n : {2ul, 3ul, 6ul}) {
        SCOPED_TRACE(n);
        Samples s;
        for (unsigned long i = 0; i < n; ++i)
            s.add(0.5 * i, 0.25 * i * i, 8.0);
        CChaZhiKrigin krigin;
        s.handTo(krigin);
        // Drops what the hand-over recorded, such as the complaint about too few pairs for n = 2,
        // so that the list below holds the solve failures alone.
        messages.clear();
        double z = -1.0;
        EXPECT_FALSE(krigin.CalUnkonwnPt(0.3, 0.3, z));
        EXPECT_EQ(z, -1.0);
        const double x[] = {0.3, 0.4};
        double out[2] = {-1.0, -1.0};
        // The array x serves as both coordinates, asking at (0.3, 0.3) and (0.4, 0.4). The failure
        // is reported once per call, not once per position.
        EXPECT_FALSE(krigin.CalUnkonwnPt(2, x, x, out));
        EXPECT_EQ(out[0], -1.0);
        EXPECT_EQ(messages.texts(), (Texts{kLuFailure, kLuFailure}));
    }
}

// Three states without a usable system: nothing handed over, a count of zero, and a count of 4e9,
// whose matrix would need about 1.6e19 entries. The null arrays would crash the last case if they
// were read.
TEST(KrigingTest, NoSamplesOrTooManyFailLikeASingularSystem) {
    MessageRecorder messages;
    CChaZhiKrigin krigin;
    double z = 2.0;
    EXPECT_FALSE(krigin.CalUnkonwnPt(1.0, 1.0, z));
    krigin.SetSamplePt(0, nullptr, nullptr, nullptr);
    EXPECT_FALSE(krigin.CalUnkonwnPt(1.0, 1.0, z));
    // A count no dense system can hold is refused before any array is read.
    krigin.SetSamplePt(4000000000ul, nullptr, nullptr, nullptr);
    EXPECT_FALSE(krigin.CalUnkonwnPt(1.0, 1.0, z));
    EXPECT_EQ(z, 2.0);
    EXPECT_EQ(messages.texts(), (Texts{kLuFailure, kLuFailure, kLuFailure}));

    // No positions: false without a message.
    messages.clear();
    // The object still holds the refused count, yet no message appears: an empty request is not
    // reported as a failed solve.
    EXPECT_FALSE(krigin.CalUnkonwnPt(0, nullptr, nullptr, nullptr));
    EXPECT_TRUE(messages.texts().empty());
}

TEST(KrigingTest, ValuesThatAreNotNumbersGiveNoResult) {
    MessageRecorder messages;
    Samples s = scattered(wavy);
    // This one value enters 11 of the 66 pairs as well as the system's sample values.
    s.z[4] = std::nan("");
    CChaZhiKrigin krigin;
    s.handTo(krigin);
    double z = 5.0;
    EXPECT_FALSE(krigin.CalUnkonwnPt(1.0, 1.0, z));
    EXPECT_EQ(z, 5.0);

    // Good samples, a position that is not a number: false, no message.
    const Samples good = scattered(wavy);
    // Reuses the object that just failed, so a valid hand-over has to replace the bad samples
    // completely.
    good.handTo(krigin);
    messages.clear();
    EXPECT_FALSE(krigin.CalUnkonwnPt(std::nan(""), 1.0, z));
    EXPECT_EQ(z, 5.0);
    EXPECT_TRUE(messages.texts().empty());
}

TEST(KrigingTest, ModelOutsideTheTableKeepsThePreviousParameter) {
    MessageRecorder messages;
    const Samples s = scattered(wavy);
    CChaZhiKrigin krigin;
    krigin.SetType(CChaZhiKrigin::OKrigin, FittingOperate::FitZs);
    s.handTo(krigin);
    double fitted = 0.0;
    ASSERT_TRUE(krigin.CalUnkonwnPt(1.45, 2.2, fitted));

    // Model 7: no fit, the exponential form with the parameter already fitted.
    krigin.SetType(CChaZhiKrigin::OKrigin, static_cast<FittingOperate::FitType>(7));
    s.handTo(krigin);
    EXPECT_EQ(messages.texts(), (Texts{kChooseModel}));
    double z = 0.0;
    ASSERT_TRUE(krigin.CalUnkonwnPt(1.45, 2.2, z));
    // Exact equality is fair: the same samples, parameter and exponential form build the same
    // system.
    EXPECT_EQ(z, fitted);

    // On a new object the parameter is 0: a zero variogram, a singular system.
    messages.clear();
    CChaZhiKrigin fresh;
    fresh.SetType(CChaZhiKrigin::OKrigin, static_cast<FittingOperate::FitType>(7));
    s.handTo(fresh);
    EXPECT_FALSE(fresh.CalUnkonwnPt(1.45, 2.2, z));
    EXPECT_EQ(messages.texts(), (Texts{kChooseModel, kLuFailure}));
}

TEST(KrigingTest, TooFewPairsKeepTheVariogramFittedBefore) {
    MessageRecorder messages;
    const Samples s = scattered(wavy);
    // The variogram the pair lists of s give through the fitter's own interface.
    std::vector<double> distances;
    std::vector<double> semivariances;
    for (std::size_t i = 0; i < s.x.size(); ++i) {
        for (std::size_t j = i + 1; j < s.x.size(); ++j) {
            distances.push_back(std::hypot(s.x[i] - s.x[j], s.y[i] - s.y[j]));
            semivariances.push_back(0.5 * (s.z[i] - s.z[j]) * (s.z[i] - s.z[j]));
        }
    }
    // A separate fitter gives the expected curve without going through the interpolator.
    FittingOperate expected;
    ASSERT_EQ(expected.SetBase(distances, semivariances, FittingOperate::FitZs), 1);
    expected.Fitting();

    CChaZhiKrigin krigin;
    krigin.SetType(CChaZhiKrigin::OKrigin, FittingOperate::FitZs);
    s.handTo(krigin);
    // Two samples make one pair, too few to fit: the exponential variogram
    // fitted to s stays, whatever model is asked for now.
    krigin.SetType(CChaZhiKrigin::OKrigin, FittingOperate::FitGauss);
    Samples two;
    two.add(0.0, 0.0, 1.0);
    two.add(2.0, 0.0, 5.0);
    two.handTo(krigin);
    EXPECT_EQ(messages.texts(), (Texts{kTooFewData}));
    // Ordinary Kriging between two samples: w1 = 1/2 + (g(d2) - g(d1)) / (2 g(d12)).
    const double x = 0.5;
    const double y = 0.7;
    const double g1 = expected.Get_FitY(std::hypot(x, y));
    const double g2 = expected.Get_FitY(std::hypot(x - 2.0, y));
    // Follows from w2 g(d12) + mu = g(d1), w1 g(d12) + mu = g(d2) and w1 + w2 = 1 by subtracting
    // the first two. Here d1 is about 0.86 and d2 about 1.66, so the nearer first sample gets more
    // than half the weight and the result lies below the mean of 3.
    const double w1 = 0.5 + (g2 - g1) / (2.0 * expected.Get_FitY(2.0));
    double z = 0.0;
    ASSERT_TRUE(krigin.CalUnkonwnPt(x, y, z));
    EXPECT_NEAR(z, w1 * 1.0 + (1.0 - w1) * 5.0, 1e-12);
}

}  // namespace
