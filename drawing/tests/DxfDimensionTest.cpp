// Dimensions: the record forms, adding a dimension, and the geometry of the
// dimension blocks that the builders make.

#include "DxfTestSupport.h"
#include "TestFiles.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace drawing;

namespace {

// Builds small drawings in memory and checks dimension entities in three ways: the block of lines,
// text and arrows drawn for each, the R12 and R2000 records written for them, and what those
// records give when read back. The geometry tests share makeDrawing, then pass definition points
// to AddDimension and look at the entities of the resulting block. These five sizes all differ, so
// that two of them swapped in a call or a builder change an expected coordinate.
constexpr double kExo = 1.0, kExe = 2.0, kGap = 0.5, kArrow = 2.5, kTextHeight = 3.0;

// A new drawing with the style "DIM1" (filled arrows, text style "HZ",
// DIMCLRT 2) and, when asked, the style "DIMB" whose arrows are the block
// "ARROW".
void makeDrawing(DXF& drawing, bool arrowBlockStyle = false) {
    // ASSERT_EQ needs a function returning void, which is why the drawing is filled by reference.
    // On failure it leaves this helper only, not the test that called it.
    ASSERT_EQ(drawing.NewDxf(), 1);
    drawing.AddStyle("HZ", "txt", "hztxt", 0, 0.75);
    drawing.AddLayer("DIM", 3, "CONTINUOUS");
    // The extension past the dimension line (kExe) comes before the offset from the measured point
    // (kExo). Both are doubles, so the compiler would not notice them swapped.
    drawing.AddDimStyle("DIM1", 0, kExe, kExo, kGap, kArrow, 2, "HZ", kTextHeight, "", 1, 1, 0, 2);
    if (arrowBlockStyle) {
        drawing.AddDimStyle("DIMB", 0, kExe, kExo, kGap, kArrow, 2, "HZ", kTextHeight, "ARROW", 1, 1, 0, 2);
        // This block joins drawing.blocks as well, so with arrowBlockStyle the first dimension
        // block is no longer blocks[0].
        drawing.AddArrowBlock("ARROW", 0, 1, 0, 0, 0, 0, 0, "0", "BYLAYER", "BYLAYER");
    }
}

// Makes a type 0 dimension from the origin (point 13) to (x14, y14), with its line at height y10.
// Returns what AddDimension returns, which is null for an unknown layer.
ACAD_DIMENSION* addRotated(DXF& drawing, const char* style, double x14, double y14, double y10,
                           const char* layer = "DIM", const char* color = "BYLAYER") {
    // After the style come point 10 and two unused points, the type and the text, then points 13
    // to 16 as x, y, z. Behind the 100 stand the angle, the scale, the length factor and the text
    // position code.
    return drawing.AddDimension(style, 0, y10, 0, 0, 0, 0, 0, 0, 0, 0, "10", 0, 0, 0, x14, y14, 0, 0, 0, 0, 0, 0, 0,
                                100, 0, 1, 1, "TC", layer, color, "BYLAYER");
}

// Keeps the drawing order, so comparing the list checks the sequence of entities as well as their
// kinds. Tests assert on it before they take entities by index.
std::vector<int> typesOf(const ACAD_BLOCK& block) {
    std::vector<int> types;
    for (const auto& entity : block.entities) types.push_back(entity->GetType());
    return types;
}

// A wrong index throws from at() and a wrong type throws std::bad_cast, so a mistaken block layout
// ends the test instead of reading a wrong object.
template <class T>
const T& entityAt(const ACAD_BLOCK& block, std::size_t i) {
    return dynamic_cast<const T&>(*block.entities.at(i));
}

// The tolerance leaves room for single-precision steps in the geometry; z must be exactly 0
// because the blocks are flat.
void expectPoint(const DxfPoint3& p, double x, double y, const char* what) {
    EXPECT_NEAR(p.x, x, 1e-4) << what;
    EXPECT_NEAR(p.y, y, 1e-4) << what;
    EXPECT_EQ(p.z, 0.0) << what;
}

}  // namespace

TEST_F(DxfTest, DimensionBlocksAreNumberedFromTheCounter) {
    DXF drawing;
    makeDrawing(drawing);
    // An unknown layer refuses the dimension: null comes back, one message is shown, and neither a
    // block nor an entity is added, as the counts of 2 below confirm.
    EXPECT_EQ(addRotated(drawing, "DIM1", 10, 0, -3, "NOLAYER"), nullptr);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Layer Name Error !"}));
    ACAD_DIMENSION* first = addRotated(drawing, "DIM1", 10, 0, -3);
    ACAD_DIMENSION* second = addRotated(drawing, "DIM1", 10, 0, -3);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->blockName, "*D2");
    EXPECT_EQ(second->blockName, "*D3");
    // The counter holds the last number given out, not the next one: it is 3 once "*D3" exists.
    EXPECT_EQ(drawing.dimBlockCount, 3);
    ASSERT_EQ(drawing.blocks.size(), 2u);
    EXPECT_EQ(drawing.blocks[0]->name, "*D2");
    // In DXF, block flag 1 marks an anonymous block, one made by the program rather than named by
    // the user.
    EXPECT_EQ(drawing.blocks[0]->flags, 1);
    EXPECT_EQ(drawing.blocks[0]->layer, "DIM");
    EXPECT_EQ(drawing.entities.size(), 2u);
}

// Only the side letter of the code matters for these fields: L gives justification 3 and R gives
// 4, both with fit 5, whether the text is above or below. C and the unknown code "XX" give 0 and
// fit 3.
TEST_F(DxfTest, DimensionTextPositionSetsTheJustification) {
    DXF drawing;
    makeDrawing(drawing);
    struct Case {
        const char* code;
        int just, fit, tad;
    };
    for (const Case& c : {Case{"TC", 0, 3, 1}, Case{"TL", 3, 5, 1}, Case{"BL", 3, 5, 1}, Case{"TR", 4, 5, 1},
                          Case{"BR", 4, 5, 1}, Case{"XX", 0, 3, 1}}) {
        ACAD_DIMENSION* dim = drawing.AddDimension("DIM1", 0, -3, 0, 0, 0, 0, 0, 0, 0, 1, "", 0, 0, 0, 10, 0, 0, 0, 0,
                                                   0, 0, 0, 0, 100, 0, 2, 1, c.code, "DIM", "7", "BYLAYER");
        ASSERT_NE(dim, nullptr);
        EXPECT_EQ(dim->dimJust, c.just) << c.code;
        EXPECT_EQ(dim->dimFit, c.fit) << c.code;
        EXPECT_EQ(dim->dimTad, c.tad) << c.code;
        EXPECT_EQ(dim->color, 7);
        EXPECT_EQ(dim->dimScale, 2.0);
    }
}

// The measured points are (0, 0) and (10, 5) with the dimension line at y = -3. Their different
// heights show that each extension line starts from its own point: the first runs from y = -1 to
// -5, the second from 4 to -5.
TEST_F(DxfTest, RotatedDimensionBlockGeometry) {
    DXF drawing;
    makeDrawing(drawing);
    ASSERT_NE(addRotated(drawing, "DIM1", 10, 5, -3), nullptr);
    ASSERT_EQ(drawing.blocks.size(), 1u);
    const ACAD_BLOCK& block = *drawing.blocks[0];
    ASSERT_EQ(typesOf(block), (std::vector<int>{kAcadLine, kAcadLine, kAcadLine, kAcadText, kAcadSolid, kAcadSolid}));
    const auto& ext1 = entityAt<ACAD_LINE>(block, 0);
    expectPoint(ext1.start, 0, -kExo, "first extension start");
    expectPoint(ext1.end, 0, -3 - kExe, "first extension end");
    const auto& ext2 = entityAt<ACAD_LINE>(block, 1);
    expectPoint(ext2.start, 10, 5 - kExo, "second extension start");
    expectPoint(ext2.end, 10, -3 - kExe, "second extension end");
    const auto& line = entityAt<ACAD_LINE>(block, 2);
    expectPoint(line.start, 0, -3, "dimension line start");
    expectPoint(line.end, 10, -3, "dimension line end");
    const auto& text = entityAt<ACAD_TEXT>(block, 3);
    // No stroke fonts: the text is 0 wide and starts at the middle.
    expectPoint(text.insertion, 5, -3 + kGap, "text");
    EXPECT_EQ(text.height, kTextHeight);
    EXPECT_EQ(text.style, "HZ");
    EXPECT_EQ(text.text, "10");
    // The width factor comes from the text style "HZ", while the height comes from the dimension
    // style that names it.
    EXPECT_EQ(text.widthFactor, 0.75);
    EXPECT_EQ(text.rotation, 0.0);
    const auto& arrow = entityAt<ACAD_SOLID>(block, 4);
    // The tip sits on the end of the dimension line and the base lies 2.5 further in. The half
    // width is 2.5 / 6, so the base is a third as wide as the arrow is long. A solid has four
    // corners, hence the third is given twice.
    expectPoint(arrow.corners[0], 0, -3, "arrow tip");
    expectPoint(arrow.corners[1], kArrow, -3 - kArrow / 6, "arrow corner");
    expectPoint(arrow.corners[2], kArrow, -3 + kArrow / 6, "arrow corner");
    expectPoint(arrow.corners[3], kArrow, -3 + kArrow / 6, "arrow corner repeated");
    // Lines and arrows take the dimension's colour, the text DIMCLRT.
    EXPECT_EQ(line.color, 256);
    // 256 is DXF's colour number for BYLAYER, the name addRotated passes on.
    EXPECT_EQ(arrow.color, 256);
    EXPECT_EQ(text.color, 2);
    EXPECT_EQ(text.layer, "DIM");
}

TEST_F(DxfTest, DimensionsWithoutColourDrawEverythingByLayer) {
    DXF drawing;
    makeDrawing(drawing);
    // Built directly, without AddDimension, so the colour stays unset and the block name must be
    // given by hand.
    ACAD_DIMENSION dim;
    dim.dimStyle = "DIM1";
    dim.blockName = "*D9";
    dim.point14 = {10, 0, 0};
    dim.point10 = {0, 4, 0};
    dim.dimType = 1;
    ASSERT_EQ(BuildDimensionBlock(drawing, dim), 1);
    // -1 means that no colour was given. Even the text takes it, although the style's DIMCLRT is
    // 2.
    for (const auto& entity : drawing.blocks[0]->entities) EXPECT_EQ(entity->color, -1);
    // Above the line (side true): the first extension line runs upwards.
    const auto& ext1 = entityAt<ACAD_LINE>(*drawing.blocks[0], 0);
    // With the line above the points the ends change roles: start is the far end, 4 + 2 = 6, and
    // end is the one 1 off the measured point. Below the points, start is the near end.
    expectPoint(ext1.start, 0, 4 + kExe, "side true start");
    expectPoint(ext1.end, 0, kExo, "side true end");
}

TEST_F(DxfTest, ArrowBlocksAreInsertedWhenTheStyleNamesOne) {
    DXF drawing;
    makeDrawing(drawing, true);
    // Point 10 is (0, 5) and the angle is 90, so the dimension line runs up x = 0 through both
    // measured points, (0, 0) and (0, 10).
    ASSERT_NE(drawing.AddDimension("DIMB", 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, "", 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 100,
                                   90, 1, 1, "TC", "DIM", "1", "BYLAYER"),
              nullptr);
    const ACAD_BLOCK& block = *drawing.blocks.back();
    ASSERT_EQ(typesOf(block), (std::vector<int>{kAcadLine, kAcadLine, kAcadLine, kAcadText, kAcadInsert, kAcadInsert}));
    const auto& first = entityAt<ACAD_INSERT>(block, 4);
    const auto& second = entityAt<ACAD_INSERT>(block, 5);
    EXPECT_EQ(first.blockName, "ARROW");
    // Arrow references point outwards: the first is turned half a turn from the line's direction,
    // 90 + 180 = 270, and the second keeps the 90.
    EXPECT_EQ(first.rotation, 270.0);
    EXPECT_EQ(second.rotation, 90.0);
    // The scale is the arrow size itself, so an arrow block is meant to be drawn one unit long.
    EXPECT_EQ(first.scaleX, kArrow);
    expectPoint(first.insertPoint, 0, 0, "first arrow");
    expectPoint(second.insertPoint, 0, 10, "second arrow");
    EXPECT_EQ(first.color, 1);

    // The default style names the block "ARCHITECTURE", which is missing:
    // nothing is built and nothing is said.
    const std::size_t blocks = drawing.blocks.size();
    // Clears earlier messages, so that the check for no errors covers the STANDARD dimension
    // alone.
    m_boxes->clear();
    ASSERT_NE(addRotated(drawing, "STANDARD", 10, 0, -3), nullptr);
    EXPECT_EQ(drawing.blocks.size(), blocks);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DxfTest, RadiusDimensionBlock) {
    DXF drawing;
    makeDrawing(drawing);
    // Type 4 measures from the centre, point 10 at the origin, to the point on the curve, point 14
    // at (5, 0).
    ASSERT_NE(drawing.AddDimension("DIM1", 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, "R5", 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0,
                                   100, 0, 1, 1, "TC", "DIM", "BYLAYER", "BYLAYER"),
              nullptr);
    const ACAD_BLOCK& block = *drawing.blocks[0];
    ASSERT_EQ(typesOf(block),
              (std::vector<int>{kAcadLine, kAcadText, kAcadSolid, kAcadLine, kAcadLine, kAcadLine}));
    expectPoint(entityAt<ACAD_LINE>(block, 0).end, 5, 0, "radius end");
    // The text starts at half the radius, 2.5, and stands gap plus extension offset above the
    // line: 0.5 + 1 = 1.5.
    expectPoint(entityAt<ACAD_TEXT>(block, 1).insertion, 2.5, kGap + kExo, "text");
    const auto& arrow = entityAt<ACAD_SOLID>(block, 2);
    expectPoint(arrow.corners[0], 5, 0, "tip");
    // The arrow touches the curve from inside, so its base lies back towards the centre, at x = 5
    // - 2.5.
    expectPoint(arrow.corners[1], 5 - kArrow, kArrow / 6, "corner");
    // A zero radius builds nothing.
    EXPECT_NE(drawing.AddDimension("DIM1", 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, "R0", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100,
                                   0, 1, 1, "TC", "DIM", "BYLAYER", "BYLAYER"),
              nullptr);
    EXPECT_EQ(drawing.blocks.size(), 1u);
}

TEST_F(DxfTest, AngularDimensionArcRunsThroughTheArcPoint) {
    struct Case {
        double arcPointDeg;
        double start, end;
    };
    // DXF arcs run counterclockwise. The sides are at 10 and 350 degrees, so an arc point at 0
    // picks the 20 degree arc from 350 to 10, and one at 180 picks the 340 degree arc from 10 to
    // 350.
    for (const Case& c : {Case{0, 350, 10}, Case{180, 10, 350}}) {
        DXF drawing;
        makeDrawing(drawing);
        const double d = M_PI / 180;
        // The arc point lies 20 from the vertex at the origin and sets the radius; the side points
        // lie only 10 away and give directions.
        ASSERT_NE(drawing.AddDimension("DIM1", 20 * std::cos(c.arcPointDeg * d), 20 * std::sin(c.arcPointDeg * d), 0, 0,
                                       0, 0, 0, 0, 0, 5, "20", 10 * std::cos(10 * d), 10 * std::sin(10 * d), 0,
                                       10 * std::cos(350 * d), 10 * std::sin(350 * d), 0, 0, 0, 0, 0, 0, 0, 100, 0, 1,
                                       1, "TC", "DIM", "BYLAYER", "BYLAYER"),
                  nullptr);
        const ACAD_BLOCK& block = *drawing.blocks[0];
        ASSERT_EQ(typesOf(block),
                  (std::vector<int>{kAcadLine, kAcadLine, kAcadArc, kAcadText, kAcadSolid, kAcadSolid}));
        const auto& arc = entityAt<ACAD_ARC>(block, 2);
        EXPECT_NEAR(arc.startAngle, c.start, 1e-3);
        EXPECT_NEAR(arc.endAngle, c.end, 1e-3);
        EXPECT_NEAR(arc.radius, 20, 1e-4);
        // The arrows' tips are the ends of the arc.
        const auto& arrow = entityAt<ACAD_SOLID>(block, 4);
        // On an arc the tip is corner 2, whereas the arrows of straight dimension lines have it in
        // corner 0.
        EXPECT_NEAR(arrow.corners[2].x, 20 * std::cos(c.start * d), 1e-3);
        EXPECT_NEAR(arrow.corners[2].y, 20 * std::sin(c.start * d), 1e-3);
        EXPECT_TRUE(std::isfinite(arrow.corners[0].x));
    }
    // The arc point at the vertex: no arc, no block.
    DXF drawing;
    makeDrawing(drawing);
    ASSERT_NE(drawing.AddDimension("DIM1", 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, "", 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 100,
                                   0, 1, 1, "TC", "DIM", "BYLAYER", "BYLAYER"),
              nullptr);
    EXPECT_TRUE(drawing.blocks.empty());
}

// Positions are in the dimension line's own frame: x runs along it from its start, y across it.
// With a line of 100 and a text of 20, TC starts at (100 - 20) / 2 = 40, TL at -20 and TR at 100,
// the last two outside the line.
TEST_F(DxfTest, DimensionTextPlacementByCode) {
    ACAD_DIMSTYLE style;
    style.DIMTXT = 3;
    style.DIMGAP = 0.5;
    struct Case {
        const char* code;
        float angle;
        float x, y, textAngle;
    };
    const float g = 0.5f, h = 3.0f;
    // At 180, 200 and 270 the text is turned half round to stay readable, and left and right
    // follow the reader: TL at 270 starts at 120 and runs back to 100, with y negated. Large
    // angles lose whole turns: 1000 - 720 = 280. As a float 1e12 is 999999995904, which leaves
    // 144. The largest float is an exact multiple of 360, so its 0 is a true remainder, while
    // infinity has none and is taken as 0.
    const Case cases[] = {
        {"TC", 0, 40, g, 0},        {"TC", 180, 60, -g, 0},      {"TL", 0, -20, g, 0},
        {"TR", 0, 100, g, 0},       {"BC", 0, 40, -(h + g), 0},  {"BL", 0, -20, -(h + g), 0},
        {"BR", 0, 100, -(h + g), 0}, {"BR", 200, 0, h + g, 20},  {"TL", 270, 120, -g, 90},
        {"TC", 90, 40, g, 90},      {"??", 0, 40, g, 0},         {"TC", 1000, 40, g, 280},
        // Angles of damaged files: far beyond a turn (where taking 360 off
        // a float changes nothing) and no finite number.
        {"TC", 1e10f, 40, g, 280},  {"TC", 1e12f, 40, g, 144},  {"TC", std::numeric_limits<float>::max(), 40, g, 0},
        {"TC", std::numeric_limits<float>::infinity(), 40, g, 0},
    };
    for (const Case& c : cases) {
        // The arguments after the style are the scale, the position code, the line's length, its
        // angle in degrees and the text's width.
        DimensionTextPlace place = PlaceDimensionText(style, 1.0f, c.code, 100, c.angle, 20);
        EXPECT_FLOAT_EQ(place.x, c.x) << c.code << " " << c.angle;
        EXPECT_FLOAT_EQ(place.y, c.y) << c.code << " " << c.angle;
        EXPECT_FLOAT_EQ(place.angleDeg, c.textAngle) << c.code << " " << c.angle;
    }
}

TEST_F(DxfTest, MissingDimensionStylesAreNoted) {
    DXF drawing;
    makeDrawing(drawing);
    // A missing style does not refuse the dimension as a missing layer does: the entity is kept
    // and only its block is left out, with a note in the log.
    ACAD_DIMENSION* dim = addRotated(drawing, "NOSTYLE", 10, 0, -3);
    ASSERT_NE(dim, nullptr);
    EXPECT_TRUE(drawing.blocks.empty());
    EXPECT_TRUE(Contains(Notes(), "Write_AlignedDimVirtualBlock()函数没有找到尺寸标注样式NOSTYLE!"));
    // The text style is looked up when the block is built, so changing the name in the existing
    // style is enough to make the next dimension fail to build.
    drawing.dimStyles[1].DIMTXSTY = "GONE";
    addRotated(drawing, "DIM1", 10, 0, -3);
    EXPECT_TRUE(Contains(Notes(), "Write_AlignedDimVirtualBlock()函数没有找到尺寸标注样式DIM1的字型GONE!"));
    EXPECT_TRUE(drawing.blocks.empty());
    EXPECT_EQ(drawing.entities.size(), 2u);
}

TEST_F(DxfTest, DimensionRecordForms) {
    ACAD_DIMENSION dim;
    dim.blockName = "*D1";
    dim.point13 = {1.234, 0, 0};
    dim.dimType = 0;
    dim.text = "12";
    // The extended data holds pairs of a variable's code (1070) and its value (1040): 40 the
    // scale, 144 the length factor, 280 the justification, 287 the fit and 77 the vertical place.
    // Codes are padded to three characters, which the reader relies on.
    const std::string overrides = Lines({"1001", "RKDIMSTY", "1000", "DSTYLE", "1002", "{", "1070", " 40", "1040", "1.00",
                                         "1070", "144", "1040", "1.00", "1070", "280", "1040", "0", "1070", "287", "1040",
                                         "3", "1070", " 77", "1040", "1", "1000", "TC", "1002", "}"});
    const std::string r12 = R12Of(dim);
    // No group 62 stands between the layer and the block name, because the dimension has no colour
    // set.
    EXPECT_TRUE(r12.starts_with(Lines({"  0", "DIMENSION", "  8", "0", "  2", "*D1", "  3", "STANDARD", " 10", "0.00"})));
    // R12 rounds 1.234 to two decimals; the R2000 form below writes six.
    EXPECT_TRUE(Contains(r12, Lines({" 70", "0", "  1", "12", " 13", "1.23"})));
    EXPECT_TRUE(r12.ends_with(Lines({" 40", "100.00", " 50", "0.00"}) + overrides));

    struct Marker {
        int type;
        std::string groups;
    };
    // Each entry is a run of groups that must appear unbroken, so it also checks what follows
    // what. Type 0 writes the aligned part first and then the angle and the rotated part; type 7
    // matches no subclass and goes from the text straight to the overrides.
    const Marker markers[] = {
        {0, Lines({"100", "AcDbAlignedDimension", " 13", "1.234000"})},
        {0, Lines({" 50", "0.000000", "100", "AcDbRotatedDimension"}) + overrides},
        {1, Lines({"100", "AcDbAlignedDimension", " 13"})},
        {3, Lines({"100", "AcDbDiametricDimension", " 15", "0.000000"})},
        {4, Lines({"100", "AcDbRadialDimension", " 15"})},
        {2, Lines({"100", "AcDb2LineAngularDimension", " 13", "1.234000", " 23", "0.000000", " 33", "0.000000",
                   " 14"})},
        {2, Lines({" 15", "0.000000", " 25", "0.000000", " 35", "0.000000", " 16"})},
        {5, Lines({"100", "AcDb3PointAngularDimension", " 13", "1.234000"})},
        {5, Lines({" 15", "0.000000", " 25", "0.000000", " 35", "0.000000", " 16"})},
        {6, Lines({"  1", "12", "100", "AcDbOrdinateDimension", " 13", "1.234000"})},
        {6, Lines({" 34", "0.000000"}) + overrides},
        {7, Lines({"  1", "12"}) + overrides},
    };
    for (const Marker& m : markers) {
        dim.dimType = m.type;
        // Handles are written in hexadecimal, so 0x2A must appear as "2A".
        dim.handle = 0x2A;
        const std::string r2000 = R2000Of(dim);
        EXPECT_TRUE(r2000.starts_with(Lines({"  0", "DIMENSION", "  5", "2A", "100", "AcDbEntity", "  8", "0", "100",
                                             "AcDbDimension"})));
        EXPECT_TRUE(Contains(r2000, m.groups)) << m.type;
    }
    dim.dimType = 1;
    EXPECT_FALSE(Contains(R2000Of(dim), "AcDbRotatedDimension"));
}

TEST_F(DxfTest, DimensionRecordsReadBack) {
    ACAD_DIMENSION dim;
    dim.layer = "DIM";
    dim.color = 3;
    dim.dimStyle = "DIM1";
    dim.point10 = {1, 2, 3};
    dim.point16 = {4, 5, 6};
    dim.dimType = 5;
    dim.angle = 33.3;
    dim.dimScale = 2.5;
    dim.lengthFactor = 0.5;
    dim.dimJust = 4;
    dim.dimFit = 5;
    dim.dimTad = 0;
    dim.textPosition = "BR";
    dim.SetExValue1(9);
    // The extra LINE pair shows where reading stops: ReadDxf must leave the next entity's opening
    // pair for the caller, which is checked at the end of this part.
    DxfReader reader(R12Of(dim) + Lines({"  0", "LINE"}));
    ACAD_DIMENSION back;
    ASSERT_EQ(back.ReadDxf(reader), 1);
    // Comparing the rewritten records covers every field the R12 form holds, at its two decimals;
    // the values above are chosen to survive that rounding.
    EXPECT_EQ(R12Of(back), R12Of(dim));
    EXPECT_EQ(back.exValue1, 9u);
    int32_t code = 0;
    std::string_view value;
    ASSERT_TRUE(reader.ReadPair(code, value));
    EXPECT_EQ(value, "LINE");

    // Override codes written without their leading blank are not taken.
    DxfReader loose(Lines({"  0", "DIMENSION", "1000", "DSTYLE", "1002", "{", "1070", "40", "1040", "3.00", "1070",
                           "144", "1040", "0.25", "1002", "}"}));
    ASSERT_EQ(back.ReadDxf(loose), 1);
    // The object still held scale 2.5 and colour 3 from the first read. Getting 1.0 and -1 shows
    // that ReadDxf resets the fields a record does not give.
    EXPECT_EQ(back.dimScale, 1.0);
    EXPECT_EQ(back.lengthFactor, 0.25);
    EXPECT_EQ(back.color, -1);
    DxfReader other(Lines({"  0", "LINE"}));
    // A record of another type is refused with 0.
    EXPECT_EQ(back.ReadDxf(other), 0);
}

TEST_F(DxfTest, DimensionsOfEveryKindKeepTheirPointsInTheR2000Form) {
    // The definition points each kind's R2000 form carries come back as
    // they were, the kinds that carry DXF's flags (32: the block is this
    // dimension's alone; 64: an ordinate of x) alike; the others read 0.
    // A radius or diameter dimension's point on the curve (14) comes back
    // from this program's extended data.
    struct Kind {
        int32_t type;
        std::vector<int> points;  // of 13, 14, 15, 16
    };
    // The flags are added to the kind: 33 is 32 + 1, 37 is 32 + 5 and 102 is 64 + 32 + 6. The
    // points follow the kind, but dimType must come back with its flags.
    const Kind kinds[] = {{0, {13, 14}},         {1, {13, 14}}, {2, {13, 14, 15, 16}}, {3, {14, 15}},
                          {4, {14, 15}},         {5, {13, 14, 15, 16}}, {6, {13, 14}}, {32, {13, 14}},
                          {33, {13, 14}},        {37, {13, 14, 15, 16}}, {102, {13, 14}}, {7, {}}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.type);
        ACAD_DIMENSION dim;
        dim.dimType = k.type;
        // All twelve coordinates differ, so a swapped point or axis cannot pass unnoticed.
        dim.point13 = {1, 2, 3};
        dim.point14 = {4, 5, 6};
        dim.point15 = {7, 8, 9};
        dim.point16 = {10, 11, 12};
        DxfReader reader(R2000Of(dim) + Lines({"  0", "ENDSEC"}));
        ACAD_DIMENSION back;
        ASSERT_EQ(back.ReadDxf(reader), 1);
        EXPECT_EQ(back.dimType, k.type);
        const DxfPoint3* written[] = {&dim.point13, &dim.point14, &dim.point15, &dim.point16};
        const DxfPoint3* read[] = {&back.point13, &back.point14, &back.point15, &back.point16};
        for (int i = 0; i < 4; ++i) {
            // Index i stands for group 13 + i, which ties the two pointer arrays to the group
            // numbers listed in the table.
            const bool carried = std::find(k.points.begin(), k.points.end(), 13 + i) != k.points.end();
            const DxfPoint3 wanted = carried ? *written[i] : DxfPoint3{};
            EXPECT_EQ(read[i]->x, wanted.x) << 13 + i;
            EXPECT_EQ(read[i]->y, wanted.y) << 13 + i;
            EXPECT_EQ(read[i]->z, wanted.z) << 13 + i;
        }
    }
}

// When streaming, the order of calls matters: styles are added before WriteTablesR12 writes the
// tables, and BeginEntities comes before the first dimension.
TEST_F(DxfTest, StreamedDimensionsAreWrittenAtOnce) {
    TestFolder folder;
    const std::string path = folder.text() + "dim.dxf";
    DXF drawing;
    ASSERT_EQ(drawing.OpenDxfForWrite(path.c_str()), 1);
    drawing.AddStyle("HZ", "txt", "hztxt", 0, 0.75);
    drawing.AddDimStyle("DIM1", 0, kExe, kExo, kGap, kArrow, 2, "HZ", kTextHeight, "", 1, 1, 0, 2);
    drawing.WriteTablesR12();
    drawing.BeginEntities();
    // Layer "0" is passed because this drawing never adds the layer "DIM" that addRotated uses by
    // default.
    ACAD_DIMENSION* dim = addRotated(drawing, "DIM1", 10, 0, -3, "0");
    // The result points to the drawing's own curDimension, not to a stored entity: the entity list
    // stays empty, while the dimension's block is still kept in memory.
    EXPECT_EQ(dim, &drawing.curDimension);
    EXPECT_EQ(drawing.blocks.size(), 1u);
    EXPECT_TRUE(drawing.entities.empty());
    ASSERT_EQ(drawing.CloseDxf(), 1);
    EXPECT_TRUE(Contains(ReadBytes(path), "DIMENSION\r\n  8\r\n0\r\n 62\r\n256\r\n  2\r\n*D1\r\n"));
}
