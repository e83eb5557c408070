/*
 * Checks the reinforcement notation texts, the leaders, ties and labels built around bars, and the
 * complete reinforced section that brings bars, marks and labels together. The notation tests call
 * static functions of CBase_SGT and need no drawing; the others draw through the fixture's m_sgt
 * and read the entities back by type, colour and order. Expected positions are in drawing units,
 * worked out by hand from the arguments. Entities stay in m_sgt until ClearEntities, so it comes
 * before a further case is drawn, and expectSettingsKept guards against a call that leaves the
 * settings changed.
 */
#include "drawing/tests/ConstructionTestSupport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using drawing::ACAD_CIRCLE;
using drawing::ACAD_LINE;
using drawing::ACAD_POLYLINE;
using drawing::ACAD_TEXT;
using drawing::CBase_SGT;
using drawing::SectionBar;
using drawing::SectionBarLayer;
using drawing::SectionSide;

namespace {

class SectionDrawingTest : public ConstructionDrawingTest {
protected:
    // The bar dots: closed two-vertex polylines in the rebar colour, as centres.
    std::vector<std::array<double, 2>> dots() {
        std::vector<std::array<double, 2>> found;
        for (auto* p : entitiesOf<ACAD_POLYLINE>()) {
            // Bit 1 of the flags marks a closed polyline. The two vertices share their x and lie
            // one above the other, so the centre is the x of the first and the mean of both y.
            // Rounding to whole units lets the tests compare centres exactly.
            if (p->vertices.size() == 2 && (p->flags & 1) && p->color == 1)
                found.push_back({std::round(p->vertices[0].x), std::round((p->vertices[0].y + p->vertices[1].y) / 2)});
        }
        return found;
    }
    static SectionBarLayer layerOf(std::vector<SectionBar> bars) {
        SectionBarLayer layer;
        // The list must fit the layer's kMaxBars slots, since the copy goes by the list's length.
        // The marks are left for CollectLayerMarks to gather.
        layer.barCount = int32_t(bars.size());
        std::copy(bars.begin(), bars.end(), layer.bars.begin());
        return layer;
    }
};

}  // namespace

TEST(CBase_SGTNotation, NotationTexts) {
    struct Case {
        int kind, a, b, c;
        std::string text;
    };
    // The byte before the size is 0x81 plus the grade: grade 3 gives 0x84, grade 14 gives 0x8f,
    // and grades 0 and 15 are refused. The literals are split after it because a hex escape takes
    // in every hex digit that follows, so "20" would otherwise become part of the escape. For
    // strands, size 15 ends in 5, 12 in 4 and 9 in 3; size 10 gets no digit but the rest is still
    // written.
    const Case cases[] = {
        {0, 4, 3, 20, "4\x84" "20"},
        {0, 2, 14, 25, "2\x8f" "25"},
        {0, 2, 0, 25, "kept"},
        {0, 2, 15, 25, "kept"},
        {1, 1, 8, 100, "\x82" "8@100"},
        {1, 0, 8, 100, "kept"},
        {2, 3, 15, 0, "3-7\x82" "5"},
        {2, 3, 9, 0, "3-7\x82" "3"},
        {2, 3, 12, 0, "3-7\x82" "4"},
        {2, 3, 10, 0, "3-7\x82"},
    };
    for (const Case& c : cases) {
        // The preset text shows that refused input leaves the output string untouched instead of
        // emptying it.
        std::string out = "kept";
        if (c.kind == 0) CBase_SGT::FormatBarGroup(out, c.a, c.b, c.c);
        if (c.kind == 1) CBase_SGT::FormatStirrup(out, c.a, c.b, c.c);
        if (c.kind == 2) CBase_SGT::FormatStrand(out, c.a, c.b);
        EXPECT_EQ(out, c.text) << c.kind << " " << c.a << " " << c.b;
    }
}

TEST(CBase_SGTNotation, CollectLayerMarks) {
    SectionBarLayer layer;
    layer.barCount = 3;
    layer.bars[0].mark = 5;
    layer.bars[1].mark = 7;
    layer.bars[2].mark = 5;
    // A stale count shows that the marks are collected afresh, not added to. Marks 5, 7, 5 give
    // two entries in order of first appearance.
    layer.markCount = 9;
    CBase_SGT::CollectLayerMarks(layer);
    EXPECT_EQ(layer.markCount, 2);
    EXPECT_EQ(layer.marks[0], 5);
    EXPECT_EQ(layer.marks[1], 7);

    // More than 50 bars: only the 50 held are read.
    layer.barCount = 60;
    // Marks 0 to 49 all differ, so 50 results also show that mark 0 is counted like the others.
    for (int i = 0; i < SectionBarLayer::kMaxBars; ++i) layer.bars[std::size_t(i)].mark = i;
    CBase_SGT::CollectLayerMarks(layer);
    EXPECT_EQ(layer.markCount, 50);
}

TEST_F(SectionDrawingTest, MarkLeaderShelves) {
    // s = 100, h = 250: a shelf to the right, 10 mm at least for the text.
    m_sgt->MarkLeader(0, 0, 5, 5, 5, 3, "AB");
    auto lines = entitiesOf<ACAD_LINE>();
    ASSERT_EQ(lines.size(), 2u);
    // The leader ends at 5 x 100 = 500; the shelf adds its own 500 and then 1000 for the text. The
    // circle of radius 250 touches the shelf's end, so its centre is at 2250.
    EXPECT_FLOAT_EQ(lines[1]->end.x, 500 + 500 + 1000);
    auto circles = entitiesOf<ACAD_CIRCLE>();
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_FLOAT_EQ(circles[0]->centre.x, 2000 + 250);
    EXPECT_FLOAT_EQ(circles[0]->centre.y, 500);
    EXPECT_EQ(circles[0]->color, 4);
    EXPECT_EQ(texts(), (std::vector<std::string>{"AB", "3"}));
    expectSettingsKept();

    // No shelf: only the leader and the circle touching its end.
    m_sgt->ClearEntities();
    // With a shelf length of 0 the text "AB" is dropped. The circle carries on in the direction of
    // the leader: 400 up, then one radius of 250.
    m_sgt->MarkLeader(0, 0, 0, 4, 0, 12, "AB");
    EXPECT_EQ(entitiesOf<ACAD_LINE>().size(), 1u);
    ASSERT_EQ(entitiesOf<ACAD_CIRCLE>().size(), 1u);
    EXPECT_NEAR(entitiesOf<ACAD_CIRCLE>()[0]->centre.y, 400 + 250, 1e-3);
    EXPECT_NEAR(entitiesOf<ACAD_CIRCLE>()[0]->centre.x, 0, 1e-3);
    EXPECT_EQ(texts(), (std::vector<std::string>{"12"}));

    // To the left, no mark.
    m_sgt->ClearEntities();
    m_sgt->MarkLeader(0, 0, 0, 0, -5, 0, "A");
    // The shelf runs 500 + 1000 to the left, and the text starts 100 inside its far end so that it
    // still reads from left to right. Mark 0 leaves out the circle.
    EXPECT_FLOAT_EQ(entitiesOf<ACAD_LINE>()[1]->end.x, -1500);
    EXPECT_FLOAT_EQ(entitiesOf<ACAD_TEXT>()[0]->insertion.x, -1400);
    EXPECT_TRUE(entitiesOf<ACAD_CIRCLE>().empty());
}

TEST_F(SectionDrawingTest, GroupLeaderModes) {
    struct Case {
        int mode;
        float tx, ty;
        std::array<double, 2> circle;  // the final collector point
    };
    // Bars at (0, 0) and (100, 0); leaders at 45 degrees.
    const Case cases[] = {
        {2, 0, 1000, {1100 + 750, 1000}},  // collector left of the ends: moved right
        {2, 5000, 1000, {5000, 1000}},
        {4, 5000, 1000, {-1000 - 750, 1000}},
        {1, 1000, 5000, {1000, -1000 - 750}},
        {3, 1000, -5000, {1000, 1000 + 750}},
    };
    for (const Case& c : cases) {
        m_sgt->ClearEntities();
        // The arrays are filled anew for each case because GroupLeader overwrites them with
        // drawing coordinates.
        float x[2] = {0, 100};
        float y[2] = {0, 0};
        m_sgt->GroupLeader(c.tx, c.ty, 2, x, y, 45, c.mode, 0, 4, "L");
        auto circles = entitiesOf<ACAD_CIRCLE>();
        ASSERT_EQ(circles.size(), 1u) << c.mode;
        EXPECT_NEAR(circles[0]->centre.x, c.circle[0], 1e-2) << c.mode;
        EXPECT_NEAR(circles[0]->centre.y, c.circle[1], 1e-2) << c.mode;
        // Two leaders, one per bar, and the collector.
        EXPECT_EQ(entitiesOf<ACAD_LINE>().size(), 3u) << c.mode;
        expectSettingsKept();
    }
    m_sgt->ClearEntities();
    float x[1] = {0};
    float y[1] = {0};
    // Mode 5 is none of the four directions, so nothing is drawn.
    m_sgt->GroupLeader(0, 0, 1, x, y, 45, 5, 0, 4, "L");
    EXPECT_TRUE(m_sgt->entities.empty());

    // The bar arrays receive drawing coordinates.
    m_sgt->originX = 10;
    m_sgt->GroupLeader(0, 1000, 1, x, y, 45, 2, 0, 0, "");
    EXPECT_EQ(x[0], 10);
    EXPECT_TRUE(entitiesOf<ACAD_CIRCLE>().empty());
}

TEST_F(SectionDrawingTest, CrossTieAroundTwoBars) {
    m_sgt->CrossTie(0, 0, 1000, 0, 0);
    auto ties = entitiesOf<ACAD_POLYLINE>();
    ASSERT_EQ(ties.size(), 1u);
    ASSERT_EQ(ties[0]->vertices.size(), 6u);
    EXPECT_EQ(ties[0]->color, 1);
    // Vertices 2 and 3 bound the straight part between the hooks. Its middle falls on the middle
    // of the two bars, so the tie reaches equally far past both.
    EXPECT_NEAR((ties[0]->vertices[2].x + ties[0]->vertices[3].x) / 2, 500, 1e-2);
    EXPECT_NEAR((ties[0]->vertices[2].y + ties[0]->vertices[3].y) / 2, 0, 1e-2);
    // The straight part runs from hook to hook: longer than the bar distance.
    const double run = std::hypot(ties[0]->vertices[3].x - ties[0]->vertices[2].x,
                                  ties[0]->vertices[3].y - ties[0]->vertices[2].y);
    EXPECT_GT(run, 1000);

    // Centres closer than the hooks (2m = 162.5) allow: nothing.
    m_sgt->ClearEntities();
    // The bars are 100 apart, less than the 162.5 that the two hooks take up.
    m_sgt->CrossTie(0, 0, 100, 0, 1);
    EXPECT_TRUE(m_sgt->entities.empty());
    expectSettingsKept();
}

TEST_F(SectionDrawingTest, BubbleLabelAndCircledNumber) {
    m_sgt->AxisBubble(0, 0, 0, -1000, "A");
    auto circles = entitiesOf<ACAD_CIRCLE>();
    ASSERT_EQ(circles.size(), 1u);
    // The bubble touches the end of the axis line: one radius of 400 beyond -1000, in the line's
    // own direction.
    EXPECT_NEAR(circles[0]->centre.y, -1400, 1e-3);
    EXPECT_FLOAT_EQ(circles[0]->radius, 400);
    EXPECT_FLOAT_EQ(entitiesOf<ACAD_TEXT>()[0]->insertion.y, -1400 - 125);

    m_sgt->ClearEntities();
    m_sgt->BarLabelAlong(0, 0, 1000, 0, 7, 2, 1, "T", 10);
    auto labels = entitiesOf<ACAD_TEXT>();
    ASSERT_EQ(labels.size(), 2u);
    // The text starts at the middle of the line, 10 above it. The circle's centre is 250 to the
    // left and 250 above that point, and the number starts 125 left of the centre.
    EXPECT_FLOAT_EQ(labels[0]->insertion.x, 500);
    EXPECT_FLOAT_EQ(labels[0]->insertion.y, 10);
    EXPECT_FLOAT_EQ(entitiesOf<ACAD_CIRCLE>()[0]->centre.x, 250);
    EXPECT_FLOAT_EQ(entitiesOf<ACAD_CIRCLE>()[0]->centre.y, 260);
    EXPECT_EQ(labels[1]->text, "7");
    EXPECT_FLOAT_EQ(labels[1]->insertion.x, 250 - 125);

    m_sgt->ClearEntities();
    // The sixth argument is 0 here instead of 2, and the whole label is left out, text and circle
    // alike.
    m_sgt->BarLabelAlong(0, 0, 1000, 0, 7, 0, 1, "T", 10);
    EXPECT_TRUE(m_sgt->entities.empty());
    expectSettingsKept();
}

TEST_F(SectionDrawingTest, ReinforcedSectionBarsAndLabels) {
    // 300 x 500 at 1:20 (k = 5): 1500 x 2500 drawing units.
    SectionSide top;
    // One position is too few for a side with two corners, so the call raises it to 2 in the
    // caller's own struct. Position 0 is then the left corner and 1 the right one.
    top.positions = 1;
    top.layers = {layerOf({{3, 20, 0, 5}, {2, 18, 1, 7}, {3, 20, 2, 5}}),
                  layerOf({{3, 16, 0, 9}}),
                  layerOf({{3, 16, -1, 11}, {3, 16, 99, 11}})};
    drawing::SectionStirrup stirrup{0, 1, 8, 100, 2};
    ASSERT_EQ(m_sgt->ReinforcedSection(0, 0, 20, 300, 500, 0, 0, 0, 0, 0, 0, "1-1", &top, nullptr, nullptr, nullptr,
                                       &stirrup),
              1);
    EXPECT_EQ(top.positions, 2);
    EXPECT_EQ(top.layers[0].markCount, 2);
    // e = 2 x 65 + 97.5 / 2 = 178.75; layer 0 at y 2500 - e, then one dot lower each.
    const double e = 178.75;
    const auto d = dots();
    ASSERT_EQ(d.size(), 6u);
    // The first layer lies at 2500 - 178.75 = 2321.25, rounded to 2321, with its corner bars at
    // 179 and 1321. The second lies 97.5 lower, at 2223.75, rounded to 2224.
    EXPECT_EQ(d[0], (std::array<double, 2>{std::round(e), std::round(2500 - e)}));
    EXPECT_EQ(d[1], (std::array<double, 2>{std::round(1500 - e), std::round(2500 - e)}));
    EXPECT_EQ(d[3][1], std::round(2500 - e - 97.5));
    // Positions outside the side are drawn at its corners.
    EXPECT_EQ(d[4][0], std::round(e));
    EXPECT_EQ(d[5][0], std::round(1500 - e));

    const std::vector<std::string> all = texts();
    auto has = [&](const std::string& t) { return std::find(all.begin(), all.end(), t) != all.end(); };
    // Marks 5, 7, 5: two bars of mark 5, one of mark 7 (its own grade); layer 1 labelled, layer 2 not.
    EXPECT_TRUE(has("2\x84" "20"));
    EXPECT_TRUE(has("1\x83" "18"));
    EXPECT_TRUE(has("1\x84" "16"));
    // The third layer has two bars of size 16 under mark 11; neither their group text nor their
    // mark may appear.
    EXPECT_FALSE(has("2\x84" "16"));
    EXPECT_FALSE(has("11"));
    EXPECT_TRUE(has("\x82" "8@100"));
    EXPECT_TRUE(has("1-1"));
    EXPECT_TRUE(has("500"));
    EXPECT_TRUE(has("300"));
    const auto mark5 = std::find(all.begin(), all.end(), "2\x84" "20");
    const auto mark7 = std::find(all.begin(), all.end(), "1\x83" "18");
    // Labels follow the order in which the marks first appear, even though the last bar of mark 5
    // comes after the bar of mark 7.
    EXPECT_LT(mark5, mark7);
    expectSettingsKept();
}

TEST_F(SectionDrawingTest, ReinforcedSectionFlanges) {
    struct Case {
        float a, b;
        int breakFlag;
        std::size_t outlineLines;  // lines left of x = 0
    };
    // a and b are millimetres at 1:20: 0.2 mm becomes 1 drawing unit.
    const Case cases[] = {
        {0.2f, 100, 0, 0},
        {100, 0.2f, 0, 0},
        {100, 100, 0, 3},
        {100, 100, 1, 2 + 5},  // the end as a break line of five segments
    };
    for (const Case& c : cases) {
        m_sgt->ClearEntities();
        m_sgt->ReinforcedSection(0, 0, 20, 300, 500, c.a, c.b, 0, 0, c.breakFlag, 0, "", nullptr, nullptr, nullptr,
                                 nullptr, nullptr);
        std::size_t leftOfFace = 0;
        for (auto* l : entitiesOf<ACAD_LINE>()) {
            // The margin of 1 leaves out lines on the section's own face at x = 0, and the height
            // limit keeps to the upper part, where a 500 deep flange hangs from the top at 2500.
            if (l->color == 7 && std::min(l->start.x, l->end.x) < -1 && std::max(l->start.y, l->end.y) > 1500)
                ++leftOfFace;
        }
        EXPECT_EQ(leftOfFace, c.outlineLines) << c.a << " " << c.b << " " << c.breakFlag;
    }
    // A scale of 0 gives no drawing factor (1:20 gives 100 / 20 = 5), so the call returns 0.
    EXPECT_EQ(m_sgt->ReinforcedSection(0, 0, 0, 300, 500, 0, 0, 0, 0, 0, 0, "", nullptr, nullptr, nullptr, nullptr,
                                       nullptr),
              0);
    expectSettingsKept();
}
