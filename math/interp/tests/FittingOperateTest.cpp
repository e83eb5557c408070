/*
 * Checks the one-parameter curve fit through its order of calls: SetBase takes data and a model,
 * Fitting computes the parameter, and Get_FitY evaluates the fitted curve. The parameter is not
 * read directly but inferred from values of the curve, and refusals are checked through both the
 * return value and the recorded message texts.
 */
#include "math/interp/FittingOperate.h"

#include "MessageRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The least-squares scale of y = p * m(x).
double leastSquaresScale(const std::vector<double>& x, const std::vector<double>& y, double (*m)(double)) {
    // Setting the derivative of the sum of (y - p m)^2 to zero gives p = sum(m y) / sum(m m), a
    // closed form independent of the fit under test.
    double my = 0.0, mm = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        my += m(x[i]) * y[i];
        mm += m(x[i]) * m(x[i]);
    }
    return my / mm;
}

TEST(FittingOperateTest, SetBaseRefusesBadData) {
    MessageRecorder messages;
    FittingOperate fit;
    EXPECT_EQ(fit.SetBase({1, 2, 3}, {1, 2, 3, 4}, FittingOperate::FitLine), 0);
    EXPECT_EQ(fit.SetBase({1, 2}, {1, 2}, FittingOperate::FitLine), 0);
    // One message for each refusal, in call order; the first pair of lists differs in length, the
    // second has equal lengths but only two points.
    EXPECT_EQ(messages.texts(), (Texts{kSizeMismatch, kTooFewData}));

    // A refused call keeps the previous data, model and parameter.
    ASSERT_EQ(fit.SetBase({1, 2, 3}, {2, 4, 6}, FittingOperate::FitLine), 1);
    fit.Fitting();
    EXPECT_EQ(fit.SetBase({1, 2}, {9, 9}, FittingOperate::FitZs), 0);
    EXPECT_NEAR(fit.Get_FitY(5.0), 10.0, 1e-8);
    // Fitting again shows that the data survived as well: the line y = 2x still gives 10 at 5,
    // which the refused points (1, 9) and (2, 9) would not.
    fit.Fitting();
    EXPECT_NEAR(fit.Get_FitY(5.0), 10.0, 1e-8);
}

TEST(FittingOperateTest, LineFit) {
    MessageRecorder messages;
    FittingOperate fit;
    ASSERT_EQ(fit.SetBase({1, 2, 3}, {2, 4, 6}, FittingOperate::FitLine), 1);
    fit.Fitting();
    EXPECT_NEAR(fit.Get_FitY(5.0), 10.0, 1e-8);
    EXPECT_NEAR(fit.Get_FitY(1.0), 2.0, 1e-9);
    EXPECT_TRUE(messages.texts().empty());
}

TEST(FittingOperateTest, CurvedModelsReachTheLeastSquaresScale) {
    MessageRecorder messages;
    const std::vector<double> x = {0.1, 0.4, 0.7, 1.1, 1.6, 2.5, 3.0};
    struct Case {
        FittingOperate::FitType model;
        double (*m)(double);
    } cases[] = {
        {FittingOperate::FitZs, [](double v) { return 1.0 - std::exp(-v); }},
        {FittingOperate::FitQuad, [](double v) { return v >= 1.0 ? 1.0 : 2.0 * v - v * v; }},
        {FittingOperate::FitGauss, [](double v) { return 1.0 - std::exp(-v * v); }},  // starts from 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.model));
        // Exact data of scale 3, and scattered data around it.
        std::vector<double> exact, noisy;
        for (std::size_t i = 0; i < x.size(); ++i) {
            exact.push_back(3.0 * c.m(x[i]));
            // The offsets alternate between -0.2 and 0.3, so no scale fits the points exactly and
            // the fit must really minimise.
            noisy.push_back(3.0 * c.m(x[i]) + ((i % 2) ? 0.3 : -0.2));
        }
        FittingOperate fit;
        ASSERT_EQ(fit.SetBase(x, exact, c.model), 1);
        fit.Fitting();
        // At 50 each of the three models equals 1 to double precision, so the value read is the
        // scale itself.
        EXPECT_NEAR(fit.Get_FitY(50.0), 3.0, 1e-8);

        ASSERT_EQ(fit.SetBase(x, noisy, c.model), 1);
        fit.Fitting();
        const double p = leastSquaresScale(x, noisy, c.m);
        EXPECT_NEAR(fit.Get_FitY(50.0), p, 1e-8 * p);
        // At 0.7 all three models are still below 1, so this checks the shape of the curve and not
        // just its scale.
        EXPECT_NEAR(fit.Get_FitY(0.7), p * c.m(0.7), 1e-8);
    }
    EXPECT_TRUE(messages.texts().empty());
}

TEST(FittingOperateTest, QuadraticModelShape) {
    FittingOperate fit;
    // All x at or above 1: the model is 1 there, so the scale is the mean of y.
    ASSERT_EQ(fit.SetBase({1.0, 2.0, 5.0, 1.0 - 5e-7}, {1.0, 2.0, 3.0, 2.0}, FittingOperate::FitQuad), 1);
    // The fourth x lies within the tolerance of 1 and counts as 1, so the scale is (1 + 2 + 3 + 2)
    // / 4 = 2.
    fit.Fitting();
    EXPECT_NEAR(fit.Get_FitY(3.0), 2.0, 1e-9);
    // With scale 2: 1.5 at 0.5, 2 at 1 and beyond.
    EXPECT_NEAR(fit.Get_FitY(0.5), 1.5, 1e-9);
    EXPECT_NEAR(fit.Get_FitY(1.0), 2.0, 1e-9);
    EXPECT_NEAR(fit.Get_FitY(1.0 - 5e-7), 2.0, 1e-9);  // within the tolerance of 1
    // Just outside the tolerance the parabola applies: 2 * 0.9999 = 1.9998, clearly apart from the
    // plateau value 2.
    EXPECT_NEAR(fit.Get_FitY(0.99), 2.0 * (1.98 - 0.9801), 1e-9);
}

TEST(FittingOperateTest, ModelOutsideTheTableIsRefused) {
    MessageRecorder messages;
    FittingOperate fit;
    ASSERT_EQ(fit.SetBase({1, 2, 3}, {1, 1, 1}, FittingOperate::FitZs), 1);
    fit.Fitting();
    const double before = fit.Get_FitY(2.0);
    // SetBase accepts the unknown model number; only Fitting refuses it. The new y values are five
    // times the old ones, so a fit that ran anyway would change the result.
    ASSERT_EQ(fit.SetBase({1, 2, 3}, {5, 5, 5}, static_cast<FittingOperate::FitType>(5)), 1);
    fit.Fitting();
    EXPECT_EQ(messages.texts(), (Texts{kChooseModel}));
    // Parameters unchanged; model 5 evaluates the exponential form.
    EXPECT_EQ(fit.Get_FitY(2.0), before);
}

TEST(FittingOperateTest, FittingWithoutDataIsRefused) {
    MessageRecorder messages;
    FittingOperate fit;  // model FitLine from the start
    fit.Fitting();
    EXPECT_EQ(messages.texts(), (Texts{kNoFitData}));
    EXPECT_EQ(fit.Get_FitY(3.0), 0.0);
}

TEST(FittingOperateTest, CopiesAreIndependent) {
    FittingOperate fit;
    ASSERT_EQ(fit.SetBase({1, 2, 3}, {2, 4, 6}, FittingOperate::FitLine), 1);
    fit.Fitting();
    FittingOperate copy(fit);
    FittingOperate assigned;
    assigned = fit;
    // Refitting the original to y = 3x must leave both the copy-constructed and the assigned
    // object at slope 2.
    ASSERT_EQ(fit.SetBase({1, 2, 3}, {3, 6, 9}, FittingOperate::FitLine), 1);
    fit.Fitting();
    EXPECT_NEAR(fit.Get_FitY(1.0), 3.0, 1e-9);
    EXPECT_NEAR(copy.Get_FitY(1.0), 2.0, 1e-9);
    EXPECT_NEAR(assigned.Get_FitY(1.0), 2.0, 1e-9);
}

}  // namespace
