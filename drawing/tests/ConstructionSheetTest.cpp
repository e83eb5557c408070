/*
 * Checks the larger drawing calls of CBase_SGT: sheet frames and title blocks, texts along lines
 * and arcs, dimensions, and marks for breaks, sections, reinforcement and rings. A test draws
 * through the fixture's m_sgt and reads the entities back in drawing order, so an index into
 * lines() or entitiesOf() stands for a certain part of the figure. Sizes are drawing units at
 * paper scale 100, where 1 mm on paper is 100 units. Several tests call ClearEntities between
 * cases, since entities otherwise pile up in the same drawing. Tests that depend on text widths
 * call loadFont first; the others run with an empty text engine.
 */
#include "drawing/model/AcadDimension.h"
#include "drawing/tests/ConstructionTestSupport.h"
#include "drawing/tests/TestFiles.h"
#include "drawing/tests/ViewTestSupport.h"
#include "drawing/view/TextEngine.h"
#include "drawing/view/TextMeasure.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using drawing::ACAD_LINE;
using drawing::ACAD_POLYLINE;
using drawing::ACAD_TEXT;
using drawing::CBase_SGT;

namespace {

// Adds a folder for a test font and the extents of what was drawn.
class SheetDrawingTest : public ConstructionDrawingTest {
protected:
    // The text engine is a global, so a font left loaded by another test would change the widths
    // measured here. It is emptied before the drawing is made and again in TearDown.
    void SetUp() override {
        drawing::g_textEngine.UnloadFonts();
        ConstructionDrawingTest::SetUp();
    }
    void TearDown() override {
        drawing::g_textEngine.UnloadFonts();
        ConstructionDrawingTest::TearDown();
    }
    // Loads a stroke font whose "A" is 4 wide at height 10.
    void loadFont() {
        WriteBytes(m_folder.path() / "TXT.SHX",
                   viewtest::singleByteFont(10, {{65, viewtest::shapeDefinition("A", {1, 0x40})}}));
        // A failed ASSERT returns from this helper but not from the calling test, which goes on
        // without the font.
        ASSERT_EQ(drawing::g_textEngine.LoadShxFont(m_folder.text().c_str(), "TXT.SHX"), 1);
    }
    // The extents over lines and polyline vertices.
    std::array<double, 4> extents() {
        // The box starts inside out, so the first point sets all four sides. With no lines or
        // polylines it is returned still inverted. Texts, arcs and polyline widths do not count.
        std::array<double, 4> box{1e30, 1e30, -1e30, -1e30};
        auto add = [&](double x, double y) {
            box[0] = std::min(box[0], x);
            box[1] = std::min(box[1], y);
            box[2] = std::max(box[2], x);
            box[3] = std::max(box[3], y);
        };
        for (auto* l : entitiesOf<ACAD_LINE>()) {
            add(l->start.x, l->start.y);
            add(l->end.x, l->end.y);
        }
        for (auto* p : entitiesOf<ACAD_POLYLINE>())
            for (auto& v : p->vertices) add(v.x, v.y);
        // Rounding to 1e-3 lets callers compare the box exactly with EXPECT_EQ.
        for (double& v : box) v = r3(v);
        return box;
    }
    TestFolder m_folder;
};

}  // namespace

// ---- sheets --------------------------------------------------------------------------------------

TEST_F(SheetDrawingTest, DrawingFrameSheetSizes) {
    struct Case {
        int size, extra, portrait;
        std::array<double, 4> sheet;  // extents of the sheet edge
    };
    // Sizes outside the known range still give a sheet: 7 yields the A3 edge and -1 the A0 edge.
    // The extra length is in mm and goes on the long side: A1 with 100 is (841 + 100) * 100 =
    // 94100 wide. Portrait swaps the two sides.
    const Case cases[] = {
        {7, 0, 0, {0, 0, 42000, 29700}},
        {-1, 0, 0, {0, 0, 118900, 84100}},
        {1, 100, 0, {0, 0, 94100, 59400}},
        {2, 0, 1, {0, 0, 42000, 59400}},
    };
    for (const Case& c : cases) {
        m_sgt->ClearEntities();
        m_sgt->DrawingFrame(0, 0, c.size, c.extra, c.portrait);
        EXPECT_EQ(extents(), c.sheet) << c.size;
        expectSettingsKept();
    }
}

// The margins follow from the numbers: 25 mm on the left and 5 mm on the other three sides. The
// frame therefore runs from (2500, 500) to (42000 - 500, 29700 - 500) = (41500, 29200).
TEST_F(SheetDrawingTest, DrawingFrameInnerFrameAndBlocks) {
    m_sgt->DrawingFrame(0, 0, 3, 0, 0);
    // A3 landscape: inner frame of width 1.0 mm from the binding margin.
    auto polylines = entitiesOf<ACAD_POLYLINE>();
    // The frame must be drawn before the title block, because the two are told apart by their
    // place in the list.
    ASSERT_GE(polylines.size(), 2u);
    const ACAD_POLYLINE* frame = polylines[0];
    ASSERT_EQ(frame->vertices.size(), 4u);
    // Bit 1 of the flags marks a closed polyline, so four vertices are enough for the four sides.
    EXPECT_EQ(frame->flags & 1, 1);
    EXPECT_FLOAT_EQ(frame->vertices[0].x, 2500);
    EXPECT_FLOAT_EQ(frame->vertices[0].y, 500);
    EXPECT_FLOAT_EQ(frame->vertices[2].x, 41500);
    EXPECT_FLOAT_EQ(frame->vertices[2].y, 29200);
    EXPECT_FLOAT_EQ(frame->vertices[0].startWidth, 100);
    // The title block sits in the lower right corner of the inner frame.
    const ACAD_POLYLINE* title = polylines[1];
    EXPECT_FLOAT_EQ(title->vertices[0].x, 41500 - 18000);
    EXPECT_FLOAT_EQ(title->vertices[0].y, 500);
    EXPECT_FLOAT_EQ(title->vertices[0].startWidth, 70);
    // The countersign block lies in the binding margin below its top.
    const auto all = lines();
    // The block is 7500 long and 2000 wide, hung from the frame's top left corner: x runs from
    // 2500 - 2000 to 2500 and y from 29200 down to 29200 - 7500 = 21700. The search is for exact
    // segments, so the direction from top to bottom matters too.
    EXPECT_NE(std::find(all.begin(), all.end(), Segment{2500, 29200, 2500, 21700}), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), Segment{500, 29200, 500, 21700}), all.end());
}

// The insertion point is the lower right corner of the block, which grows 18000 to the left and
// 4000 up.
TEST_F(SheetDrawingTest, TitleBlockAtPaperScale100) {
    m_sgt->TitleBlock(0, 0, 70);
    EXPECT_EQ(extents(), (std::array<double, 4>{-18000, 0, 0, 4000}));
    auto texts = entitiesOf<ACAD_TEXT>();
    std::vector<std::string> captions;
    for (auto* t : texts) {
        captions.push_back(t->text);
        EXPECT_EQ(t->style, "HZ");
        EXPECT_FLOAT_EQ(t->height, 700);
    }
    // The order of the captions is part of the check, and the position checks below rely on it:
    // texts[0] is the first caption and texts[8] the ninth. Both sit 75 right of and above a cell
    // corner, the ninth in the cell starting at (-9000, 3000).
    EXPECT_EQ(captions, (std::vector<std::string>{"专业负责", "项目负责", "设计", "校对", "审核", "审定", "图号",
                                                  "日期", "工程名称", "图名"}));
    EXPECT_FLOAT_EQ(texts[0]->insertion.x, -18000 + 75);
    EXPECT_FLOAT_EQ(texts[0]->insertion.y, 75);
    EXPECT_FLOAT_EQ(texts[8]->insertion.x, -9000 + 75);
    EXPECT_FLOAT_EQ(texts[8]->insertion.y, 3075);
    EXPECT_EQ(lines().size(), 12u);
    expectSettingsKept();
}

// The angle counts clockwise, so -90 is a quarter turn counter-clockwise. The corner (-7500, 2000)
// then goes to (-2000, -7500), which gives the second box.
TEST_F(SheetDrawingTest, CountersignBlockTurnsClockwise) {
    struct Case {
        float angle;
        std::array<double, 4> box;
    };
    const Case cases[] = {{0, {-7500, 0, 0, 2000}}, {-90, {-2000, -7500, 0, 0}}};
    for (const Case& c : cases) {
        m_sgt->ClearEntities();
        m_sgt->CountersignBlock(0, 0, c.angle);
        EXPECT_EQ(lines().size(), 9u);
        EXPECT_EQ(extents(), c.box) << c.angle;
    }
}

// ---- texts along geometry -------------------------------------------------------------------------

TEST_F(SheetDrawingTest, TextsAlongGeometry) {
    loadFont();
    // The text goes to 1/4 of the line, which is y = 25, and the offset 5 moves it to the left of
    // the direction of travel, which is x = -5 for a line running up.
    ACAD_TEXT* along = m_sgt->TextAlongLine(0, 0, 0, 100, 4, 1, "A", 10, 5);
    ASSERT_NE(along, nullptr);
    EXPECT_NEAR(along->insertion.x, -5, 1e-4);
    EXPECT_NEAR(along->insertion.y, 25, 1e-4);
    EXPECT_NEAR(along->rotation, 90, 1e-4);
    ACAD_TEXT* across = m_sgt->TextAcrossLine(0, 0, 100, 0, 2, 1, "A", 10, 0);
    ASSERT_NE(across, nullptr);
    EXPECT_NEAR(across->rotation, 90, 1e-4);
    // A division into 0 parts yields no text instead of a division by zero.
    EXPECT_EQ(m_sgt->TextAlongLine(0, 0, 1, 0, 0, 1, "A", 10, 0), nullptr);

    // Measured in the current text style: right-aligned it ends at the fraction.
    const double w = drawing::MeasureTextWidth(m_sgt.get(), "A", 10, 0.75f, "STANDARD");
    // With a width of 0 the three alignments below would all land on x = 50 and the cases would
    // prove nothing.
    ASSERT_GT(w, 0);
    struct Case {
        int alignment;
        double x;
    };
    for (const Case& c : {Case{1, 50 - w}, Case{0, 50 - w / 2}, Case{2, 50}}) {
        ACAD_TEXT* t = m_sgt->TextAlongLineAligned(0, 0, 100, 0, 0.5f, c.alignment, "A", 10, 0);
        ASSERT_NE(t, nullptr);
        EXPECT_NEAR(t->insertion.x, c.x, 1e-4) << c.alignment;
    }

    // On an arc of radius 100 at 0 rad: tangent, centred by moving w/2 down.
    ACAD_TEXT* onArc = m_sgt->TextOnArc(0, 0, 100, 0, 3.14159265f / 2, 2, 0, "A", 10, 10);
    ASSERT_NE(onArc, nullptr);
    // The offset 10 leads towards the centre of the arc, so x is 100 - 10. The tangent at 0 rad
    // points up, and half the width of 3 is taken back along it, so y is -1.5.
    EXPECT_NEAR(onArc->insertion.x, 90, 1e-3);
    EXPECT_NEAR(onArc->insertion.y, -1.5, 1e-3);
    EXPECT_NEAR(onArc->rotation, 90, 1e-4);
}

// ---- dimensions ------------------------------------------------------------------------------------

TEST_F(SheetDrawingTest, DimLinearWorkedCase) {
    m_sgt->SetColor("7");
    m_sgt->DimLinear(0, 0, 1000, "1000", 0, 1, 0);
    EXPECT_EQ(lines(), (std::vector<Segment>{{0, -2100, 0, 150}, {1000, -2100, 1000, 150}, {0, -100, 1000, -100}}));
    auto ticks = entitiesOf<ACAD_POLYLINE>();
    ASSERT_EQ(ticks.size(), 2u);
    // Half of a tick 200 long, projected at 45 degrees: 0.5 * 200 * 0.7071068 = 70.711 on each
    // axis, measured from the end of the dimension line.
    const double t = r3(0.5 * 200 * 0.7071068);
    EXPECT_NEAR(ticks[0]->vertices[0].x, -t, 1e-3);
    EXPECT_NEAR(ticks[0]->vertices[0].y, -100 - t, 1e-3);
    EXPECT_NEAR(ticks[1]->vertices[1].x, 1000 + t, 1e-3);
    EXPECT_FLOAT_EQ(ticks[0]->vertices[0].startWidth, 65);
    auto texts = entitiesOf<ACAD_TEXT>();
    ASSERT_EQ(texts.size(), 1u);
    // No font is loaded here, so the centred text starts at the middle itself. It stands 50 above
    // the line at y = -100.
    EXPECT_FLOAT_EQ(texts[0]->insertion.x, 500);
    EXPECT_FLOAT_EQ(texts[0]->insertion.y, -50);
    EXPECT_FLOAT_EQ(texts[0]->height, 250);
    // The dimension leaves the annotation colour current.
    EXPECT_EQ(m_sgt->colour, "4");
    EXPECT_EQ(texts[0]->color, 4);
}

TEST_F(SheetDrawingTest, DimLinearSidesAngleAndDegenerateLength) {
    // Extension lines on the far side, text below the line.
    m_sgt->DimLinear(0, 0, 1000, "x", 0, 0, 1);
    // The two reaches have changed sides: -100 - 250 = -350 and -100 + 2000 = 1900.
    EXPECT_EQ(lines()[0], (Segment{0, -350, 0, 1900}));
    EXPECT_FLOAT_EQ(entitiesOf<ACAD_TEXT>()[0]->insertion.y, -100 - 50 - 250);

    m_sgt->ClearEntities();
    m_sgt->DimLinear(0, 0, 1000, "x", -90, 1, 0);
    // At -90 degrees the local point (x, y) becomes (y, -x), so the line from (0, -100) to (1000,
    // -100) runs from (-100, 0) to (-100, -1000).
    EXPECT_EQ(lines()[2], (Segment{-100, 0, -100, -1000}));
    // 270 degrees reads upside down: the text is turned to 450.
    EXPECT_FLOAT_EQ(entitiesOf<ACAD_TEXT>()[0]->rotation, 450);

    m_sgt->ClearEntities();
    m_sgt->SetColor("7");
    m_sgt->DimLinear(0, 0, 0.00005f, "x", 0, 1, 0);
    // A length this close to zero is dropped before the annotation colour is set, so the colour is
    // still "7", unlike after a drawn dimension.
    EXPECT_TRUE(m_sgt->entities.empty());
    EXPECT_EQ(m_sgt->colour, "7");
}

// The flags say where a text goes that does not fit between the extension lines. Bit 1 puts it
// before the start, bit 2 after the end, bit 4 one text height higher and bit 8 below the line.
// The mixed cases fix the priority: 4 wins over 1, and 8 wins over 4. Flag 16 gives the same place
// as 0.
TEST_F(SheetDrawingTest, DimLinearPlacesWideTextsByFlags) {
    loadFont();
    // "AA" at height 250: 150 wide, wider than the length 100.
    const double w = 150;
    // Clearance from the line's end to a text placed beside it, about 84.85. Flag 1 therefore
    // starts at -150 - 84.85 and flag 2 at 100 + 84.85.
    const double outside = 0.6 * 200 * 0.7071068;
    struct Case {
        int flags;
        double x, y;
    };
    const Case cases[] = {
        {0, 50 - w / 2, 50 - 100},
        {1, -w - outside, 50 - 100},
        {2, 100 + outside, 50 - 100},
        {4 | 1, 50 - w / 2, 300 - 100},
        {8 | 4, 50 - w / 2, -250 - 50 - 250 - 100},
        {16, 50 - w / 2, 50 - 100},
    };
    for (const Case& c : cases) {
        m_sgt->ClearEntities();
        m_sgt->dimTextPlacement = c.flags;
        m_sgt->DimLinear(0, 0, 100, "AA", 0, 1, 0);
        auto texts = entitiesOf<ACAD_TEXT>();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NEAR(texts[0]->insertion.x, c.x, 1e-3) << c.flags;
        EXPECT_NEAR(texts[0]->insertion.y, c.y, 1e-3) << c.flags;
    }
}

// Three points give two dimensions. The distances are 5 from (0, 0) to (3, 4) and 6 from there to
// (3, 10), written with one decimal because dimPrecision is 1.
TEST_F(SheetDrawingTest, DimAlignedAndChainWriteTheDistance) {
    m_sgt->dimPrecision = 1;
    const float x[3] = {0, 3, 3};
    const float y[3] = {0, 4, 10};
    m_sgt->DimChain(3, x, y, 0, 1, 0);
    std::vector<std::string> texts;
    for (auto* t : entitiesOf<ACAD_TEXT>()) texts.push_back(t->text);
    EXPECT_EQ(texts, (std::vector<std::string>{"5.0", "6.0"}));
    // The second dimension runs up the y axis from (3, 4).
    EXPECT_EQ(lines()[5], (Segment{103, 4, 103, 10}));

    m_sgt->ClearEntities();
    m_sgt->DimChain(3, x, y, 1, 1, 0);
    // Taken backwards: from (3, 4) towards the origin, the line 100 to its right.
    EXPECT_EQ(lines()[2], (Segment{3 - 80, 4 + 60, 0 - 80, 0 + 60}));
}

// The text is the distance 5 with the decimals of the style, and the points go through the local
// transform: originX = 10 moves x from 3 to 13. The low bits of dimType are 1 for an aligned
// dimension.
TEST_F(SheetDrawingTest, DimEntityThroughAStyle) {
    ASSERT_NE(m_sgt->AddDimStyle("D2", 0, 2, 0, 0.7, 1, 2, "STANDARD", 3, "ARCHITECTURE", 100, 1, 1, 7), nullptr);
    m_sgt->originX = 10;
    m_sgt->textScale = 2;
    m_sgt->SetColor("7");
    drawing::ACAD_DIMENSION* dim = m_sgt->DimEntity(0, 0, 3, 4, 0, 10, nullptr, "D2");
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->text, "5.00");
    EXPECT_EQ(dim->dimType & 7, 1);
    EXPECT_EQ(dim->dimStyle, "D2");
    EXPECT_FLOAT_EQ(dim->point13.x, 10);
    EXPECT_FLOAT_EQ(dim->point14.x, 13);
    EXPECT_FLOAT_EQ(dim->point14.y, 4);
    EXPECT_FLOAT_EQ(dim->point10.y, 10);
    EXPECT_NEAR(dim->angle, std::atan2(4.0, 3.0) * 180 / 3.14159265358979, 1e-3);
    EXPECT_EQ(dim->dimScale, 100);
    EXPECT_EQ(dim->textPosition, "TC");
    EXPECT_EQ(dim->color, 4);
    // The call also writes to the stored style: DIMSCALE is 2 afterwards, the value of textScale,
    // while the entity itself carries 100.
    EXPECT_EQ(m_sgt->dimStyles[std::size_t(m_sgt->FindDimStyleIndex("D2"))].DIMSCALE, 2);

    drawing::ACAD_DIMENSION* given = m_sgt->DimEntity(0, 0, 0, -1, 1, 0, "L", "RK");
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(given->text, "L");
    EXPECT_NEAR(given->angle, 270, 1e-3);

    const std::size_t before = m_sgt->entities.size();
    // An unknown style gives null, leaves the entity list as it was and adds a note.
    EXPECT_EQ(m_sgt->DimEntity(0, 0, 1, 0, 0, 1, nullptr, "NONE"), nullptr);
    EXPECT_EQ(m_sgt->entities.size(), before);
    EXPECT_TRUE(Contains(Notes(), "没有找到尺寸样式NONE!"));
}

// ---- marks -----------------------------------------------------------------------------------------

TEST_F(SheetDrawingTest, BreakLineSizesAreDrawingUnits) {
    m_sgt->scale = 2;
    m_sgt->BreakLine(0, 0, 50, 0, 10, 20, 5);
    // Only the end point takes the scale: 50 becomes 100 and the middle 50. The zigzag from 45 to
    // 55, its height of 10 to each side and the overhang of 10 keep their size.
    EXPECT_EQ(lines(), (std::vector<Segment>{{-10, 0, 45, 0},
                                             {45, 0, 47.5, 10},
                                             {47.5, 10, 52.5, -10},
                                             {52.5, -10, 55, 0},
                                             {55, 0, 110, 0}}));
    // The test changed the scale itself, so the snapshot is changed to match before the
    // comparison.
    m_before.scale = 2;
    expectSettingsKept();
}

TEST_F(SheetDrawingTest, SectionMarkStrokesAndTexts) {
    struct Case {
        int along, above;
        double textY;
        double angle;
    };
    // Standard sizes: stroke 1000 long and 65 wide, text 500 high.
    const Case cases[] = {{1, 0, -565, 0}, {0, 0, -65 - 350, 90}, {1, 1, 65, 0}};
    for (const Case& c : cases) {
        m_sgt->ClearEntities();
        m_sgt->SectionMarkStd(0, 0, 3000, 0, "1", c.along, c.above);
        auto strokes = entitiesOf<ACAD_POLYLINE>();
        ASSERT_EQ(strokes.size(), 2u);
        // Index 1 is the mark at the second end. Its stroke is centred on x = 3000, from 2500 to
        // 3500.
        EXPECT_FLOAT_EQ(strokes[1]->vertices[0].x, 2500);
        EXPECT_FLOAT_EQ(strokes[1]->vertices[1].x, 3500);
        EXPECT_FLOAT_EQ(strokes[1]->vertices[0].startWidth, 65);
        auto texts = entitiesOf<ACAD_TEXT>();
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_NEAR(texts[1]->insertion.x, 3000, 1e-3);
        EXPECT_NEAR(texts[1]->insertion.y, c.textY, 1e-3);
        EXPECT_FLOAT_EQ(texts[1]->rotation, c.angle);
        expectSettingsKept();
    }
}

TEST_F(SheetDrawingTest, RebarMarksInTheRebarColour) {
    std::vector<float> x(25), y(25);
    for (int i = 0; i < 25; ++i) x[std::size_t(i)] = float(i);
    m_sgt->RebarPolyline(25, x.data(), y.data());
    m_sgt->RebarLine(0, 0, 10, 0);
    m_sgt->RebarDotAt(0, 0, 1, 0);
    m_sgt->Stirrup(100, 50, 0, 0, 0);
    m_sgt->StirrupCentred(100, 50, 0, 0, 0, 1);
    auto polylines = entitiesOf<ACAD_POLYLINE>();
    ASSERT_EQ(polylines.size(), 5u);
    // A reinforcement polyline stops at 20 vertices, so the last five of the 25 points are not
    // drawn.
    EXPECT_EQ(polylines[0]->vertices.size(), 20u);
    for (auto* p : polylines) EXPECT_EQ(p->color, 1);
    EXPECT_FLOAT_EQ(polylines[1]->vertices[0].startWidth, 65);
    // The dot of diameter 97.5, moved by its radius along (1, 0).
    EXPECT_FLOAT_EQ(polylines[2]->vertices[0].x, 48.75);
    // The dot is a ring with its centre line at half the radius (24.375) and a width of one radius
    // (48.75), which fills it to the centre.
    EXPECT_FLOAT_EQ(polylines[2]->vertices[0].y, 24.375);
    EXPECT_FLOAT_EQ(polylines[2]->vertices[0].startWidth, 48.75);
    // The centred stirrup shrinks by k times the bar width.
    EXPECT_FLOAT_EQ(polylines[4]->vertices[0].x, -(100 - 65) / 2.0f);
    expectSettingsKept();
}

// Two vertices with bulge 1 make two half circles. The centre line lies at (r1 + r2) / 2 and the
// width is |r2 - r1|, so the radii may come in either order, and an inner radius of 0 fills the
// disc.
TEST_F(SheetDrawingTest, RingsAreClosedWidePolylines) {
    struct Case {
        float r1, r2;
        double mid, width;
    };
    for (const Case& c : {Case{2, 6, 4, 4}, Case{6, 2, 4, 4}, Case{0, 5, 2.5, 5}}) {
        ACAD_POLYLINE* ring = m_sgt->Ring(10, 0, c.r1, c.r2);
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(ring->flags & 1, 1);
        ASSERT_EQ(ring->vertices.size(), 2u);
        EXPECT_FLOAT_EQ(ring->vertices[0].y, c.mid);
        EXPECT_FLOAT_EQ(ring->vertices[1].y, -c.mid);
        EXPECT_FLOAT_EQ(ring->vertices[0].bulge, 1);
        EXPECT_FLOAT_EQ(ring->vertices[1].endWidth, c.width);
    }
    EXPECT_FLOAT_EQ(m_sgt->RingByWidth(0, 0, 10, 2)->vertices[0].startWidth, 2);
    EXPECT_FLOAT_EQ(m_sgt->Disc(0, 0, 3)->vertices[0].y, 1.5);
}

TEST_F(SheetDrawingTest, BrokenRectangles) {
    // The break at height 50 with a gap of 10 ends the lower part at y = 45 and starts the upper
    // one at y = 55.
    m_sgt->RectBroken(100, 100, 0, 0, 0, 50, 10);
    const auto all = lines();
    // Lower part: bottom, right and left edges, then its break line at y 45.
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[0], (Segment{0, 0, 100, 0}));
    EXPECT_EQ(all[1], (Segment{100, 0, 100, 45}));
    EXPECT_EQ(all[2], (Segment{0, 45, 0, 0}));
    EXPECT_EQ(all[3], (Segment{-250, 45, 50 - 75, 45}));
    // The break lines reach 250 past the sides, and their zigzags swing 200 up and down: 45 - 200
    // = -155 and 55 + 200 = 255.
    EXPECT_EQ(extents(), (std::array<double, 4>{-250, -155, 350, 255}));
    expectSettingsKept();

    // Without break lines: the upper part opens at its bottom edge.
    m_sgt->ClearEntities();
    m_sgt->breakFlagLower = 0;
    m_sgt->breakFlagUpper = 0;
    m_sgt->WideRectBrokenCentred(100, 100, 0, 0, 90, 4, 50, 10);
    auto parts = entitiesOf<ACAD_POLYLINE>();
    ASSERT_EQ(parts.size(), 2u);
    ASSERT_EQ(parts[1]->vertices.size(), 4u);
    // Turned by 90 degrees: the upper part's first corner is its bottom right.
    EXPECT_NEAR(parts[1]->vertices[0].x, -5, 1e-3);
    EXPECT_NEAR(parts[1]->vertices[0].y, 50, 1e-3);
}

TEST_F(SheetDrawingTest, SheetSavedAsR12ReadsInEzdxf) {
    m_sgt->DrawingFrame(0, 0, 3, 0, 0);
    m_sgt->DimLinear(5000, 5000, 3000, "3000", 0, 1, 0);
    m_sgt->DimEntity(5000, 8000, 8000, 8000, 6000, 9000, nullptr, "RK");
    m_sgt->SectionMarkStd(5000, 12000, 9000, 12000, "1", 1, 0);
    m_sgt->RebarDot(6000, 6000, 0, 50);
    drawing::SectionSide bottom;
    bottom.layers.resize(1);
    bottom.layers[0].barCount = 2;
    bottom.layers[0].bars[1] = {3, 20, 1, 1};
    const drawing::SectionStirrup stirrup{0, 1, 8, 100, 2};
    m_sgt->ReinforcedSection(20000, 10000, 20, 300, 500, 200, 100, 200, 100, 1, 0, "1-1", nullptr, &bottom, nullptr,
                             nullptr, &stirrup);
    const auto path = m_folder.path() / "sheet.dxf";
    ASSERT_EQ(m_sgt->SaveDxfR12(path.string().c_str(), 0), 1);
    const int check = ezdxfCheck(path);
    // Saving is asserted before this point, so without ezdxf only the reading check is skipped.
    if (check == 77) GTEST_SKIP() << "ezdxf is not installed";
    EXPECT_EQ(check, 0);
}

// These variants store type 0 with an explicit angle, where DimEntity stores type 1. The local
// angle of 90 carries (10, 0) to (0, 10), so the dimension stands upright with its text point at y
// = 5.
TEST_F(SheetDrawingTest, DimEntityVariantsAreRotatedDimensions) {
    m_sgt->angle = 90;
    drawing::ACAD_DIMENSION* aligned = m_sgt->DimEntityAligned(0, 0, 10, 0, "RK", nullptr, 0, 0);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(aligned->dimType & 7, 0);
    EXPECT_EQ(aligned->text, "10");
    EXPECT_NEAR(aligned->angle, 90, 1e-4);
    EXPECT_NEAR(aligned->point14.y, 10, 1e-4);
    EXPECT_NEAR(aligned->point11.y, 5, 1e-4);

    m_sgt->angle = 0;
    drawing::ACAD_DIMENSION* atAngle = m_sgt->DimEntityAtAngle(1, 1, 5, "RK", "five", 90, 0, 0);
    ASSERT_NE(atAngle, nullptr);
    EXPECT_EQ(atAngle->text, "five");
    EXPECT_NEAR(atAngle->point14.x, 1, 1e-4);
    EXPECT_NEAR(atAngle->point14.y, 6, 1e-4);

    const float x[3] = {0, 3, 3};
    const float y[3] = {0, 0, 7};
    const std::size_t before = m_sgt->entities.size();
    m_sgt->DimEntityChain(3, x, y, "RK", 1, 0, 0);
    ASSERT_EQ(m_sgt->entities.size(), before + 2);
    auto* second = dynamic_cast<drawing::ACAD_DIMENSION*>(m_sgt->entities.back().get());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->text, "7");
    // The points are taken backwards here, so the dimension between (3, 0) and (3, 7) runs down
    // and its angle is 270, not 90.
    EXPECT_NEAR(second->angle, 270, 1e-4);

    EXPECT_EQ(m_sgt->DimEntityAligned(0, 0, 1, 0, "NONE", nullptr, 0, 0), nullptr);
    EXPECT_TRUE(Contains(Notes(), "没有找到尺寸样式NONE!"));
}
