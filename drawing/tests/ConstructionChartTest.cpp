/*
 * Draws charts and value curves through the fixture's m_sgt and compares the resulting entities
 * with figures worked out by hand. Lines are told apart by colour: lines(8) gives the chart grid,
 * lines(7) the frame and the curves, lines(1) the limit line of a value curve. Texts are found by
 * height or by the order in which they were written, so a change in drawing order breaks these
 * tests too. Entities pile up in m_sgt from call to call, which is why ClearEntities stands
 * between cases that draw.
 */
#include "drawing/tests/ConstructionTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

using drawing::ACAD_LINE;
using drawing::ACAD_TEXT;
using drawing::CBase_SGT;

namespace {

class ChartDrawingTest : public ConstructionDrawingTest {
protected:
    // The texts of the labels written at height `height`.
    std::vector<std::string> labels(double height) {
        std::vector<std::string> found;
        for (auto* t : entitiesOf<ACAD_TEXT>()) {
            // The tolerance is needed because heights come from products such as 0.3 x 100 / 5,
            // and 0.3 has no exact binary form.
            if (std::fabs(t->height - height) < 1e-4) found.push_back(t->text);
        }
        return found;
    }
    std::vector<ACAD_TEXT*> textEntities() { return entitiesOf<ACAD_TEXT>(); }
};

}  // namespace

TEST_F(ChartDrawingTest, ChartFrameGridAtOneDigitSteps) {
    struct Case {
        float xmin, xmax;
        int nx;
        std::vector<double> gridX;
    };
    // Ticks are multiples of the rounded step, not offsets from xmin. For -5..5 they are -4, -2,
    // 0, 2, 4, and at 10 units per 1 they land on (-4 + 5) x 10 = 10, then 30, 50, 70, 90.
    const Case cases[] = {
        {0, 10, 3, {0, 30, 60, 90}},      // step 3.33 -> 3
        {0, 100, 4, {0, 30, 60, 90}},     // step 25 -> 30 (or 20)
        {-5, 5, 5, {10, 30, 50, 70, 90}},  // steps of 2 from -4
        {2, 2, 1, {}},                    // empty range widened, no step inside
    };
    for (const Case& c : cases) {
        m_sgt->ClearEntities();
        m_sgt->ChartFrame(0, 0, c.xmin, c.xmax, 0, 1, 100, 100, c.nx, 1, nullptr, nullptr);
        std::vector<double> gridX;
        // The y grid shares colour 8, so only segments with the same x at both ends count as x
        // grid lines.
        for (const Segment& s : lines(8))
            if (s[0] == s[2]) gridX.push_back(s[0]);
        if (c.nx == 4) {
            // Halfway steps may round either way: accept 20 or 30.
            EXPECT_TRUE(gridX == c.gridX || gridX == (std::vector<double>{0, 20, 40, 60, 80, 100}));
        } else {
            EXPECT_EQ(gridX, c.gridX) << c.xmin << ".." << c.xmax;
        }
    }
}

TEST_F(ChartDrawingTest, ChartFrameLabelsTitlesAndFrame) {
    m_sgt->chartDecimalsX = 1;
    m_sgt->chartDecimalsY = 3;
    m_sgt->ChartFrame(10, 20, 0, 100, 0, 1, 100, 200, 5, 5, "AB", "CDEF");
    // Labels: 0.3 x 100 / 5 = 6 high (the chart is higher than wide).
    const std::vector<std::string> all = labels(6);
    // Five steps give six labels per axis, and the x labels are written before the y labels.
    const std::vector<std::string> x(all.begin(), all.begin() + 6);
    EXPECT_EQ(x, (std::vector<std::string>{"0.0", "20.0", "40.0", "60.0", "80.0", "100.0"}));
    EXPECT_EQ(std::vector<std::string>(all.begin() + 6, all.end()),
              (std::vector<std::string>{"0.000", "0.200", "0.400", "0.600", "0.800", "1.000"}));
    // Order of the texts: 0 to 5 are the x labels, 6 to 11 the y labels, 12 and 13 the titles.
    // Text 1 is "20.0", two label heights below the frame; text 7 is "0.200", one label height
    // right of it, at 0.2 x 200 = 40 above the corner.
    auto t = textEntities();
    EXPECT_FLOAT_EQ(t[1]->insertion.x, 30);
    EXPECT_FLOAT_EQ(t[1]->insertion.y, 20 - 12);
    EXPECT_FLOAT_EQ(t[7]->insertion.x, 10 + 100 + 6);
    EXPECT_FLOAT_EQ(t[7]->insertion.y, 20 + 40);
    // Titles: 12 high in style HZ, centred by 0.4 x 6 per character.
    ASSERT_EQ(t.size(), 14u);
    EXPECT_EQ(t[12]->text, "AB");
    EXPECT_EQ(t[12]->style, "HZ");
    EXPECT_FLOAT_EQ(t[12]->height, 12);
    // Two characters shift the title back by 2 x 0.4 x 6 = 4.8 from the middle of the width.
    EXPECT_FLOAT_EQ(t[12]->insertion.x, 10 + 50 - 4.8f);
    EXPECT_FLOAT_EQ(t[12]->insertion.y, 20 + 200 + 6);
    EXPECT_FLOAT_EQ(t[13]->insertion.x, 10 - 6);
    // This title is turned by 90 degrees, so its centring shift runs along y: 4 x 0.4 x 6 = 9.6.
    EXPECT_FLOAT_EQ(t[13]->insertion.y, 20 + 100 - 9.6f);
    EXPECT_FLOAT_EQ(t[13]->rotation, 90);
    EXPECT_EQ(t[0]->color, 7);
    // The frame in the current colour, the pen back at the corner.
    EXPECT_EQ(lines(7), (std::vector<Segment>{{10, 20, 110, 20}, {110, 20, 110, 220}, {110, 220, 10, 220}, {10, 220, 10, 20}}));
    EXPECT_EQ(m_sgt->penX, 10);
    EXPECT_EQ(m_sgt->penY, 20);
    EXPECT_EQ(m_sgt->SettingsDepth(), 0u);
    EXPECT_EQ(m_sgt->colour, "7");
}

TEST_F(ChartDrawingTest, ChartFrameFarFromZeroKeepsItsTicks) {
    // 1e10 / 1 is beyond 32-bit tick indices.
    m_sgt->ChartFrame(0, 0, 1e10f, 1e10f + 1024, 0, 1, 1024, 100, 1000, 1, nullptr, nullptr);
    std::size_t vertical = 0;
    for (const Segment& s : lines(8)) vertical += s[0] == s[2] ? 1 : 0;
    EXPECT_EQ(vertical, 1025u);
    EXPECT_EQ(labels(30).front(), "10000000000.00");
}

TEST_F(ChartDrawingTest, ChartCurves) {
    const float x[3] = {0, 5, 10};
    const float y[3] = {0, 1, 0.5f};
    // The scales are 100 / 10 = 10 across and 50 / 1 = 50 up, so (5, 1) lands on (50, 50) and (10,
    // 0.5) on (100, 25). The first of the last three arguments is 0, which leaves out the frame,
    // so colour 7 holds the curve alone.
    m_sgt->ChartCurve(0, 0, 3, x, y, 0, 10, 0, 1, 100, 50, 2, 2, "x", "y", 0, 1, 0);
    EXPECT_EQ(lines(7), (std::vector<Segment>{{0, 0, 50, 50}, {50, 50, 100, 25}}));

    m_sgt->ClearEntities();
    // One point makes no segment, and nothing at all is drawn.
    m_sgt->ChartCurve(0, 0, 1, x, y, 0, 10, 0, 1, 100, 50, 2, 2, "x", "y", 0, 1, 0);
    EXPECT_TRUE(m_sgt->entities.empty());

    // Exchanged: (xmin, ymax) is plotted at (x0 + H, y0); the frame is H wide.
    const float ex[2] = {0, 10};
    const float ey[2] = {1, 1};
    m_sgt->ChartCurve(0, 0, 2, ex, ey, 0, 10, 0, 1, 100, 50, 2, 2, "x", "y", 1, 1, 1);
    const auto curve = lines(7);
    ASSERT_FALSE(curve.empty());
    // The value 1 becomes 1 x 50 across and the abscissa 0..10 becomes 0..100 upwards. The curve
    // therefore covers the frame's right edge, and its position after the frame's sides tells the
    // two apart.
    EXPECT_EQ(curve.back(), (Segment{50, 0, 50, 100}));
    EXPECT_EQ(curve[1], (Segment{50, 0, 50, 100}));  // the frame's right edge
    auto t = textEntities();
    // The titles come last, and the exchange puts "y" in the place of the first one.
    EXPECT_EQ(t[t.size() - 2]->text, "y");
}

TEST_F(ChartDrawingTest, ChartStepCurveJumpsAtEachAbscissaButTheLast) {
    const float x[3] = {0, 5, 10};
    const float before[3] = {0, 1, 2};
    const float after[3] = {1, 2, 3};
    m_sgt->ChartStepCurve(0, 0, 3, x, before, after, 0, 10, 0, 4, 100, 40, 1, 1, "x", "y", 0, 1, 0);
    // At 10 units per 1 both ways, the curve rises at x = 0 from before 0 to after 1, runs level
    // to x = 5, rises there to 2 and runs to x = 10. The last jump, from 2 to 3, is not drawn.
    EXPECT_EQ(lines(7), (std::vector<Segment>{{0, 0, 0, 10}, {0, 10, 50, 10}, {50, 10, 50, 20}, {50, 20, 100, 20}}));
    m_sgt->ClearEntities();
    m_sgt->ChartStepCurve(0, 0, 2, x, before, after, 0, 10, 0, 4, 100, 40, 1, 1, "x", "y", 0, 1, 1);
    EXPECT_EQ(lines(7), (std::vector<Segment>{{0, 0, 10, 0}, {10, 0, 10, 50}}));
}

// ---- value curve ------------------------------------------------------------------------------------

TEST_F(ChartDrawingTest, ValueCurveWorkedCase) {
    const float params[6] = {1, 0, 0, 0, 10, 5};
    // A value v is drawn at v x 5 / 10 x 1000, half height over clamp, so 2 gives 1000 and 1 gives
    // 500. Abscissas are multiplied by 1000.
    EXPECT_EQ(m_sgt->ValueCurve(params, {0, 1, 2}, {0, 2, 1}), 1);
    EXPECT_EQ(lines(7), (std::vector<Segment>{{0, 0, 1000, 1000}, {1000, 1000, 2000, 500}}));
    auto t = textEntities();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0]->text, "2.00");
    EXPECT_FLOAT_EQ(t[0]->insertion.x, 1000);
    EXPECT_FLOAT_EQ(t[0]->insertion.y, 1000);
    EXPECT_FLOAT_EQ(t[0]->height, 625);
    EXPECT_EQ(t[1]->text, "1.00");
    EXPECT_FLOAT_EQ(t[1]->insertion.y, 500);
}

TEST_F(ChartDrawingTest, ValueCurveClampsPlateausAndLimit) {
    // Label factor 2, limit 12, x offset 1, base 3, clamp 10, half height 5.
    const float params[6] = {2, 12, 1, 3, 10, 5};
    EXPECT_EQ(m_sgt->ValueCurve(params, {0, 1, 2, 3, 4}, {25, 4, 4, 4, -3}), 1);
    std::vector<std::string> written;
    for (auto* t : textEntities()) written.push_back(t->text);
    // 25 is clamped to 10; the plateau's ends are a valley and a peak, its
    // middle gets no label; the limit label is unclamped.
    EXPECT_EQ(written, (std::vector<std::string>{"20.00", "8.00", "8.00", "-6.00", "24.00"}));
    // Base 3 plus 10 x 5 / 10 gives 8, times 1000. The limit 12 is clamped to the same height for
    // its line, while its label keeps 12 x 2 = 24.
    EXPECT_FLOAT_EQ(textEntities()[0]->insertion.y, 8000);
    EXPECT_FLOAT_EQ(textEntities()[2]->insertion.x, 4000);
    EXPECT_EQ(lines(1), (std::vector<Segment>{{1000, 8000, 5000, 8000}}));
    EXPECT_EQ(textEntities()[4]->color, 3);
    // The limit label starts at the middle of 1000..5000, half a text height (625 / 2) below the
    // line.
    EXPECT_FLOAT_EQ(textEntities()[4]->insertion.x, 3000);
    EXPECT_FLOAT_EQ(textEntities()[4]->insertion.y, 8000 - 312.5f);
    EXPECT_TRUE(static_cast<const drawing::SgtSettings&>(*m_sgt) == m_before);
}

TEST_F(ChartDrawingTest, ValueCurveDegenerateInput) {
    struct Case {
        std::vector<float> x, values;
        float clamp;
        int result;
        std::size_t lines;
    };
    const Case cases[] = {
        {{0}, {1}, 10, 0, 0},
        {{0, 1, 2}, {1, 2}, 10, 1, 1},  // the shorter array counts
        {{0, 1, 2}, {1, 2, 3}, 0, 0, 0},
        {{0, 1, 2}, {1, 2, 3}, -1, 0, 0},
    };
    for (const Case& c : cases) {
        m_sgt->ClearEntities();
        // The clamp divides the values, so zero or a negative one leaves no usable scale and the
        // call returns 0.
        const float params[6] = {1, 0, 0, 0, c.clamp, 5};
        EXPECT_EQ(m_sgt->ValueCurve(params, c.x, c.values), c.result);
        EXPECT_EQ(lines(7).size(), c.lines);
    }
}
