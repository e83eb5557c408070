/*
 * Checks the symbol calls of CBase_SGT: hatched lines, elevation marks, view titles, angle marks,
 * lines masked by a band, and arrows. The tests use the shared fixture directly, with the current
 * colour "7", and compare the drawn lines, arcs, wide polylines and texts with values worked out
 * by hand. Several also check that the call restored the settings, since these symbols switch
 * colour, style or position while they draw. Segments compare exactly because lines() rounds them
 * to 1e-3.
 */
#include "drawing/tests/ConstructionTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

using drawing::ACAD_LINE;
using drawing::ACAD_POLYLINE;
using drawing::ACAD_TEXT;
using drawing::CBase_SGT;

using SymbolDrawingTest = ConstructionDrawingTest;

TEST_F(SymbolDrawingTest, HatchedLine) {
    m_sgt->HatchedLine(0, 0, 10, 0, 3, 0);
    // A stroke needs a whole step of 3, so a length of 10 holds three and the last unit stays
    // bare. The strokes lie on the right of the direction and lean forward by one step.
    EXPECT_EQ(lines(), (std::vector<Segment>{{0, -3, 3, 0}, {3, -3, 6, 0}, {6, -3, 9, 0}}));
    auto wide = entitiesOf<ACAD_POLYLINE>();
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_FLOAT_EQ(wide[0]->vertices[0].startWidth, 65);

    // Upwards the strokes hang on the right; an unknown class is thin.
    m_sgt->ClearEntities();
    m_sgt->HatchedLine(0, 0, 0, 5, 5, 7);
    EXPECT_EQ(lines(), (std::vector<Segment>{{5, 0, 0, 5}}));
    // The thin width is 0.35 of the thick one: 65 * 0.35 = 22.75.
    EXPECT_FLOAT_EQ(entitiesOf<ACAD_POLYLINE>()[0]->vertices[0].startWidth, 22.75f);

    m_sgt->ClearEntities();
    // The line is shorter than one step, so it gets no stroke.
    m_sgt->HatchedLine(0, 0, 2, 0, 3, 1);
    EXPECT_TRUE(lines().empty());
}

TEST_F(SymbolDrawingTest, ElevationMark) {
    struct Case {
        float elevation;
        int left;
        std::string text;
    };
    const Case cases[] = {
        {0, 0, "\x80" "0.000"}, {0.00005f, 0, "\x80" "0.000"}, {1.5f, 0, "1.500"}, {-2.25f, 1, "-2.250"},
    };
    for (const Case& c : cases) {
        m_sgt->ClearEntities();
        m_sgt->ElevationMark(0, 0, c.elevation, c.left);
        auto texts = entitiesOf<ACAD_TEXT>();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->text, c.text);
        EXPECT_EQ(texts[0]->color, 4);
        // The shelf length is estimated from the byte count, not measured with a font: 6 bytes *
        // 250 * 0.85 = 1275. The leading byte counts as one character.
        const double tw = double(c.text.size()) * 250 * 0.85;
        const auto all = lines();
        ASSERT_EQ(all.size(), 3u);
        EXPECT_EQ(all[0], (Segment{0, 0, -300, 300}));
        if (c.left == 0) {
            EXPECT_EQ(all[2], (Segment{-300, 300, r3(300 + tw), 300}));
            EXPECT_FLOAT_EQ(texts[0]->insertion.x, 0);
        } else {
            // The text starts at the far end of the shelf.
            EXPECT_EQ(all[2], (Segment{300, 300, r3(-300 - tw), 300}));
            EXPECT_FLOAT_EQ(texts[0]->insertion.x, float(-300 - tw));
        }
        EXPECT_FLOAT_EQ(texts[0]->insertion.y, 350);
        expectSettingsKept();
    }
}

TEST_F(SymbolDrawingTest, ViewTitleAtPaperSize) {
    m_sgt->originX = 1000;
    m_sgt->scale = 50;
    // The origin and scale were changed after SetUp, so a new snapshot is needed for
    // expectSettingsKept.
    m_before = *m_sgt;
    m_sgt->ViewTitle(0, 0, "AB", 1, 1);
    auto wide = entitiesOf<ACAD_POLYLINE>();
    ASSERT_EQ(wide.size(), 1u);
    // The title ignores the scale of 50: the line reaches 350 to each side of the origin at x =
    // 1000, whatever the view's scale.
    EXPECT_FLOAT_EQ(wide[0]->vertices[0].x, 650);
    EXPECT_FLOAT_EQ(wide[0]->vertices[1].x, 1350);
    EXPECT_FLOAT_EQ(wide[0]->vertices[0].startWidth, 65);
    EXPECT_EQ(lines(), (std::vector<Segment>{{650, -120, 1350, -120}}));
    auto texts = entitiesOf<ACAD_TEXT>();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->style, "HZ");
    EXPECT_FLOAT_EQ(texts[0]->height, 700);
    EXPECT_FLOAT_EQ(texts[0]->insertion.x, 685);
    EXPECT_FLOAT_EQ(texts[0]->insertion.y, 82.5);
    expectSettingsKept();

    m_sgt->ClearEntities();
    // With both last arguments 0 neither the wide line nor the thin one below it is drawn.
    m_sgt->ViewTitle(0, 0, "AB", 0, 0);
    EXPECT_TRUE(entitiesOf<ACAD_POLYLINE>().empty());
    EXPECT_TRUE(lines().empty());
}

TEST_F(SymbolDrawingTest, AngleMark) {
    struct Case {
        float a1, a2;
        bool movedLeft;
    };
    for (const Case& c : {Case{150, 210, true}, Case{0, 90, false}}) {
        m_sgt->ClearEntities();
        m_sgt->AngleMark(0, 0, c.a1, c.a2, "30", 10);
        auto arcs = entitiesOf<drawing::ACAD_ARC>();
        ASSERT_EQ(arcs.size(), 1u);
        EXPECT_FLOAT_EQ(arcs[0]->radius, 700);
        EXPECT_EQ(arcs[0]->color, 4);
        ASSERT_EQ(lines().size(), 2u);
        const double m = (c.a1 + c.a2) / 2 * 3.14159265358979 / 180;
        // The text sits on the bisector at radius 700. Left of the vertex it moves back by two
        // characters of 250 so that it ends near the arc: for 150 to 210 degrees x is -700 - 500 =
        // -1200.
        const double expected = 700 * std::cos(m) - (c.movedLeft ? 2 * 250 : 0);
        EXPECT_NEAR(entitiesOf<ACAD_TEXT>()[0]->insertion.x, expected, 1e-2) << c.a1;
        expectSettingsKept();
    }
    m_sgt->ClearEntities();
    // A difference of half a degree is too small for a mark, and nothing is drawn.
    m_sgt->AngleMark(0, 0, 10, 10.5f, "x", 10);
    EXPECT_TRUE(m_sgt->entities.empty());
}

TEST_F(SymbolDrawingTest, MaskedLines) {
    // The band is 2 wide about the x axis, so it covers y from -1 to 1.
    m_sgt->SetMaskBand(0, 0, 100, 0, 2);
    struct Case {
        std::array<float, 4> segment;
        std::vector<Segment> drawn;
    };
    // A crossing segment leaves two pieces, the one on the left of the axis first, each drawn from
    // its outer end to the edge whatever the direction given. If one end is inside, the outer
    // piece remains. A segment wholly inside, wholly on one side or along an edge is drawn in
    // full.
    const Case cases[] = {
        {{5, 5, 5, -5}, {{5, 5, 5, 1}, {5, -5, 5, -1}}},
        {{5, -5, 5, 5}, {{5, 5, 5, 1}, {5, -5, 5, -1}}},
        {{5, 0.5f, 5, -0.5f}, {{5, 0.5, 5, -0.5}}},
        {{5, 5, 5, 0}, {{5, 5, 5, 1}}},
        {{5, 0, 5, -5}, {{5, -5, 5, -1}}},
        {{0, 5, 10, 3}, {{0, 5, 10, 3}}},
        {{0, 1, 10, 1}, {{0, 1, 10, 1}}},
    };
    for (const Case& c : cases) {
        m_sgt->ClearEntities();
        m_sgt->MaskedLine(c.segment[0], c.segment[1], c.segment[2], c.segment[3]);
        EXPECT_EQ(lines(), c.drawn) << c.segment[0] << "," << c.segment[1] << " " << c.segment[2] << "," << c.segment[3];
    }

    // A turned band: the axis from (0, 0) to (0, 10), the left side at -x.
    m_sgt->ClearEntities();
    m_sgt->SetMaskBand(0, 0, 0, 10, 2);
    m_sgt->MaskedLine(-5, 3, 5, 3);
    EXPECT_EQ(lines(), (std::vector<Segment>{{-5, 3, -1, 3}, {5, 3, 1, 3}}));

    // Wide and reinforcement forms.
    m_sgt->ClearEntities();
    m_sgt->SetMaskBand(0, 0, 100, 0, 2);
    m_sgt->MaskedRebarLine(5, 5, 5, -5);
    auto bars = entitiesOf<ACAD_POLYLINE>();
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0]->color, 1);
    EXPECT_FLOAT_EQ(bars[0]->vertices[0].startWidth, 65);
    // The second piece is the one below the axis, and its inner end stops at the lower edge, y =
    // -1.
    EXPECT_NEAR(bars[1]->vertices[1].y, -1, 1e-5);
    EXPECT_EQ(m_sgt->colour, "7");
}

TEST_F(SymbolDrawingTest, MaskedLineAlmostParallelToTheEdge) {
    // The segment meets the edge q = 1e-8 at x = 8 at a slope too small for
    // the line intersection.
    m_sgt->SetMaskBand(0, 0, 100, 0, 2e-8f);
    // The height falls from 5e-8 to 0 over a length of 10, so it reaches 1e-8 after four fifths of
    // the way, at x = 8. The end at y = 0 is inside the band, which leaves one piece.
    m_sgt->MaskedLine(0, 5e-8f, 10, 0);
    auto drawn = entitiesOf<ACAD_LINE>();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0]->start.x, 0);
    EXPECT_NEAR(drawn[0]->end.x, 8, 1e-3);
}

TEST_F(SymbolDrawingTest, Arrows) {
    // The relative arrow starts at the pen, so the pen is placed first. Drawing moves it to the
    // tip.
    m_sgt->MoveTo(0, 0);
    m_sgt->ArrowLineRel(1000, 0);
    // Head: 250 long, 80 to each side.
    EXPECT_EQ(lines(), (std::vector<Segment>{{0, 0, 1000, 0}, {1000, 0, 750, 80}, {1000, 0, 750, -80}}));
    EXPECT_EQ(m_sgt->penX, 1000);

    m_sgt->ClearEntities();
    m_sgt->ArcArrow(0, 0, 1000, 0, 90, 0);
    auto arcs = entitiesOf<drawing::ACAD_ARC>();
    ASSERT_EQ(arcs.size(), 1u);
    const auto heads = lines();
    ASSERT_EQ(heads.size(), 2u);
    // The tip at (0, r), pointing at 170 degrees.
    EXPECT_EQ(heads[0][0], 0);
    EXPECT_EQ(heads[0][1], 1000);
    const double phi = 170 * 3.14159265358979 / 180;
    // The two head strokes lie evenly on both sides of the arrow's axis, so the mean of their ends
    // cancels the side offset and gives the point 250 behind the tip.
    EXPECT_NEAR((heads[0][2] + heads[1][2]) / 2, -250 * std::cos(phi), 1e-2);
    EXPECT_NEAR((heads[0][3] + heads[1][3]) / 2, 1000 - 250 * std::sin(phi), 1e-2);

    m_sgt->ClearEntities();
    m_sgt->ArcArrow(0, 0, 1000, 0, 90, 1);
    // With the last argument 1 the tip is at the start angle, (1000, 0), instead of the end angle.
    EXPECT_EQ(lines()[0][0], 1000);
    EXPECT_EQ(lines()[0][1], 0);
    m_sgt->AnnotationLine(0, 0, 1, 1);
    EXPECT_EQ(entitiesOf<ACAD_LINE>().back()->color, 4);
    EXPECT_EQ(m_sgt->colour, "7");
}
