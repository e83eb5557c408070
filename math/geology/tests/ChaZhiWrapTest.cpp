/*
 * Checks CChaZhiWrap mainly by comparing it with interpolators that the tests build directly. Both
 * sides start from the same survey samples: the wrapper cleans its own list, while Arrays cleans a
 * copy and hands over plain coordinate arrays. valuesOf then evaluates either kind at fixed
 * probes, and expectSame compares the results. Other tests cover parameters that wait for the next
 * sampling, independence of copies, and empty or very small inputs.
 */
#include "math/geology/ChaZhiWrap.h"
#include "math/geology/PtArrFunc.h"
#include "math/interp/ChaZhiJingXiang.h"
#include "math/interp/ChaZhiJuLiFB.h"
#include "math/interp/ChaZhiKrigin.h"
#include "math/interp/ChaZhiYangTiao.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Pts = std::vector<CRkPoint3d>;

// Scattered samples of a smooth surface, with one plan repeat and given
// out of order so that cleaning has work to do.
Pts surveySamples() {
    Pts pts;
    const double xy[][2] = {{0.3, 0.2}, {2.1, 0.4}, {1.2, 1.7}, {0.1, 2.6}, {2.8, 2.9}, {1.6, 0.9},
                            {0.9, 0.5}, {2.5, 1.5}, {0.6, 1.2}, {1.9, 2.3}, {2.9, 0.1}, {1.1, 2.8}};
    for (const auto& p : xy) {
        pts.emplace_back(p[0], p[1], std::sin(p[0]) + 0.5 * p[1] * p[1]);
    }
    // The y offset of 4e-7 is within the 1e-6 cleaning tolerance and sorts this point after the
    // genuine one, so cleaning drops it and 12 samples remain. Its z of 99 would visibly distort
    // results if it stayed.
    pts.emplace_back(1.2, 1.7 + 4e-7, 99.0);  // a plan repeat of (1.2, 1.7)
    return pts;
}

// No probe coincides with a sample, because methods that reproduce their samples would agree there
// and could not be told apart.
const double kProbes[][2] = {{0.5, 0.5}, {1.4, 1.3}, {2.2, 2.0}, {0.2, 2.2}, {2.7, 0.6}, {1.5, 2.6}};

// The three coordinate arrays of cleaned samples; they outlive the
// interpolator built on them.
struct Arrays {
    // Taken by value, so sorting and removing repeats leaves the caller's list alone.
    explicit Arrays(Pts pts) {
        UniquePtArr(pts);
        for (const auto& p : pts) {
            x.push_back(p.x);
            y.push_back(p.y);
            z.push_back(p.z);
        }
    }
    void handTo(CChaZhi& c) const {
        c.SetSamplePt(static_cast<unsigned long>(x.size()), x.data(), y.data(), z.data());
    }
    std::vector<double> x, y, z;
};

// The values at the probes of a wrapper or a bare interpolator.
template <class Interpolator>
std::vector<double> valuesOf(const Interpolator& c) {
    std::vector<double> out;
    for (const auto& p : kProbes) {
        // A failed probe is reported but still adds an entry, so the result keeps one value per
        // probe.
        double z = -12345.0;
        EXPECT_TRUE(c.CalUnkonwnPt(p[0], p[1], z));
        out.push_back(z);
    }
    return out;
}

// The size check comes first because a shorter b would be read past its end. Its assertion leaves
// only this helper, not the calling test.
void expectSame(const std::vector<double>& a, const std::vector<double>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_DOUBLE_EQ(a[i], b[i]) << "probe " << i;
    }
}

// Expects b to be at least as long as a. The 1e-9 margin keeps rounding noise from counting as a
// difference.
bool anyDiffers(const std::vector<double>& a, const std::vector<double>& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::fabs(a[i] - b[i]) > 1e-9) {
            return true;
        }
    }
    return false;
}

TEST(ChaZhiWrap, NewWrapperAnswersFalseAndLeavesZ) {
    CChaZhiWrap wrap;
    double z = 42.0;
    EXPECT_FALSE(wrap.CalUnkonwnPt(1.0, 2.0, z));
    EXPECT_EQ(z, 42.0);
}

TEST(ChaZhiWrap, UnknownTypeLeavesNoInterpolatorButCleansSamples) {
    // Valid codes run from 0 to 3, so 4 and -1 test both edges and 7 a value further out.
    for (int type : {7, -1, 4}) {
        SCOPED_TRACE(type);
        CChaZhiWrap wrap;
        Pts pts = {CRkPoint3d(1.0, 0.0, 5.0), CRkPoint3d(0.0, 0.0, 0.0), CRkPoint3d(1.0, 5e-7, 9.0)};
        // Builds a working interpolator first, so the next call has to discard it; if it survived,
        // the query below would succeed.
        wrap.SetSamplePt(pts, 1);
        wrap.SetSamplePt(pts, type);
        double z = 42.0;
        EXPECT_FALSE(wrap.CalUnkonwnPt(0.5, 0.0, z));
        EXPECT_EQ(z, 42.0);
        ASSERT_EQ(pts.size(), 2u);
        EXPECT_EQ(pts[0].x, 0.0);
        EXPECT_EQ(pts[1].x, 1.0);
    }
}

TEST(ChaZhiWrap, SamplesReachTheInterpolatorCleanedAndInOrder) {
    CChaZhiWrap wrap;
    Pts pts = {CRkPoint3d(1.0, 0.0, 5.0), CRkPoint3d(0.0, 0.0, 0.0), CRkPoint3d(1.0, 5e-7, 9.0)};
    // Sorting puts (0, 0) first, then (1, 0) before (1, 5e-7), so the sample with z 5 is the one
    // kept.
    wrap.SetSamplePt(pts, 3);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[0].z, 0.0);
    EXPECT_EQ(pts[1].z, 5.0);
    double z = 0.0;
    ASSERT_TRUE(wrap.CalUnkonwnPt(1.0, 0.0, z));
    EXPECT_DOUBLE_EQ(z, 5.0);  // the repeat with z 9 is gone
    // Equal weights give (0 + 5) / 2. Had the repeat stayed, the answer would be near (0 + 5 + 9)
    // / 3, about 4.67.
    ASSERT_TRUE(wrap.CalUnkonwnPt(0.5, 0.0, z));
    EXPECT_DOUBLE_EQ(z, 2.5);  // two samples at equal distance
}

TEST(ChaZhiWrap, EachTypeCodeAnswersAsItsInterpolator) {
    // Declared before the interpolators so that it is destroyed after them.
    const Arrays arrays(surveySamples());
    CChaZhiKrigin krigin;
    CChaZhiJingXiang jingXiang;
    CChaZhiYangTiao yangTiao;
    CChaZhiJuLiFB juLiFB;
    const std::pair<int, CChaZhi*> cases[] = {{0, &krigin}, {1, &jingXiang}, {2, &yangTiao}, {3, &juLiFB}};
    for (const auto& [type, direct] : cases) {
        SCOPED_TRACE(type);
        arrays.handTo(*direct);
        CChaZhiWrap wrap;
        Pts pts = surveySamples();
        wrap.SetSamplePt(pts, type);
        expectSame(valuesOf(wrap), valuesOf(*direct));
    }
    // The methods really differ, so the comparison above tells them apart.
    EXPECT_TRUE(anyDiffers(valuesOf(jingXiang), valuesOf(juLiFB)));
    EXPECT_TRUE(anyDiffers(valuesOf(yangTiao), valuesOf(krigin)));
}

TEST(ChaZhiWrap, KrigingParametersApplyAtTheNextSampling) {
    const Arrays arrays(surveySamples());
    CChaZhiKrigin ordinary;
    arrays.handTo(ordinary);
    CChaZhiKrigin universal;
    universal.SetType(CChaZhiKrigin::FKriginP, FittingOperate::FitQuad);
    arrays.handTo(universal);
    // Guards the test itself: if the two settings gave equal values, the checks below could not
    // show which one the wrapper uses.
    ASSERT_TRUE(anyDiffers(valuesOf(ordinary), valuesOf(universal)));

    CChaZhiWrap wrap;
    Pts pts = surveySamples();
    wrap.SetSamplePt(pts, 0);
    // The codes 1 and 2 are expected to select the same settings as FKriginP and FitQuad above.
    wrap.SetParam_Krigin(1, 2);
    // No sampling has happened since the change, so the old interpolator must still answer.
    expectSame(valuesOf(wrap), valuesOf(ordinary));
    wrap.SetSamplePt(pts, 0);
    expectSame(valuesOf(wrap), valuesOf(universal));
}

TEST(ChaZhiWrap, InverseDistanceTakesNearestSettings) {
    const Arrays arrays(surveySamples());
    CChaZhiJuLiFB all;
    arrays.handTo(all);
    CChaZhiJuLiFB nearest;
    arrays.handTo(nearest);
    // Set after the samples, yet the next assertion expects an effect, so the bare interpolator
    // reads these fields when evaluating. The delay tested below therefore belongs to the wrapper.
    nearest.bNearestOnly = true;
    // Ten of the 12 cleaned samples leaves two out, enough to change the values.
    nearest.nNearestCount = 10;
    ASSERT_TRUE(anyDiffers(valuesOf(all), valuesOf(nearest)));

    CChaZhiWrap wrap;
    wrap.SetParam_JiLiFB(true, 10);
    Pts pts = surveySamples();
    wrap.SetSamplePt(pts, 3);
    expectSame(valuesOf(wrap), valuesOf(nearest));
    // Settings changed afterwards wait for the next sampling.
    wrap.SetParam_JiLiFB(false, 6);
    expectSame(valuesOf(wrap), valuesOf(nearest));
    wrap.SetSamplePt(pts, 3);
    // With the flag off, the result must match an interpolator left at its defaults, whatever
    // count was passed.
    expectSame(valuesOf(wrap), valuesOf(all));
}

TEST(ChaZhiWrap, CopiesAreIndependent) {
    for (int type : {0, 1, 2, 3}) {
        SCOPED_TRACE(type);
        auto source = std::make_unique<CChaZhiWrap>();
        source->SetParam_Krigin(1, 3);
        source->SetParam_JiLiFB(true, 4);
        Pts pts = surveySamples();
        source->SetSamplePt(pts, type);
        // Recorded before the source is changed or destroyed, as the reference for both copies.
        const std::vector<double> expected = valuesOf(*source);
        // Parameters changed after sampling do not belong to the interpolator.
        source->SetParam_Krigin(0, 0);
        source->SetParam_JiLiFB(false, 6);

        CChaZhiWrap assigned;
        Pts other = {CRkPoint3d(0.0, 0.0, 1.0), CRkPoint3d(1.0, 1.0, 2.0), CRkPoint3d(2.0, 0.0, 3.0)};
        // The target already holds an interpolator on other samples, so assignment has to replace
        // one and not just fill an empty wrapper.
        assigned.SetSamplePt(other, 1);
        assigned = *source;
        CChaZhiWrap constructed(*source);
        source.reset();  // the copies must not lean on anything the source owned

        expectSame(valuesOf(assigned), expected);
        expectSame(valuesOf(constructed), expected);
        // Self-assignment must not release the interpolator before it has been copied.
        assigned = assigned;
        expectSame(valuesOf(assigned), expected);
    }
}

TEST(ChaZhiWrap, CopyCarriesParametersAndEmptiness) {
    CChaZhiWrap source;
    source.SetParam_JiLiFB(true, 10);
    CChaZhiWrap copy(source);
    double z = 42.0;
    EXPECT_FALSE(copy.CalUnkonwnPt(0.0, 0.0, z));
    EXPECT_EQ(z, 42.0);

    const Arrays arrays(surveySamples());
    CChaZhiJuLiFB nearest;
    arrays.handTo(nearest);
    nearest.bNearestOnly = true;
    nearest.nNearestCount = 10;
    Pts pts = surveySamples();
    // The copy was never given parameters itself, so matching the ten-nearest result shows that
    // they came over from a source without an interpolator.
    copy.SetSamplePt(pts, 3);
    expectSame(valuesOf(copy), valuesOf(nearest));

    // Assigning an empty wrapper over a built one empties it.
    copy = CChaZhiWrap();
    EXPECT_FALSE(copy.CalUnkonwnPt(0.0, 0.0, z));
}

}  // namespace

namespace {

TEST(ChaZhiWrap, TooFewSamplesNeverCrash) {
    for (int type : {0, 1, 2, 3}) {
        // Covers no samples, a single one, and two on a line, which do not define a surface.
        for (size_t n : {0u, 1u, 2u}) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", " << n << " samples");
            Pts pts;
            for (size_t i = 0; i < n; ++i)
                pts.emplace_back(static_cast<double>(i), 0.0, 3.0);
            CChaZhiWrap wrap;
            wrap.SetSamplePt(pts, type);
            double z = 42.0;
            // Whatever each method answers, a value it gives is a number.
            if (wrap.CalUnkonwnPt(0.5, 0.5, z)) {
                EXPECT_TRUE(std::isfinite(z));
            } else {
                // A refusal must leave the caller's value untouched.
                EXPECT_EQ(z, 42.0);
            }
        }
    }
}

}  // namespace
