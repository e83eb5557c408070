// The drawing model's lifecycle and the building interface.

#include "DxfTestSupport.h"
#include "TestFiles.h"

#include "platform/os/TextCodec.h"

#include <cmath>

using namespace drawing;

// A DXF starts out without a drawing, marked by state -1; NewDxf moves it to 0 and puts one
// default record in each of the four tables.
TEST_F(DxfTest, NewDrawingHoldsTheDefaultRecords) {
    DXF drawing;
    EXPECT_EQ(drawing.state, -1);
    EXPECT_EQ(drawing.inMemory, 0);
    ASSERT_EQ(drawing.NewDxf(), 1);
    EXPECT_EQ(drawing.state, 0);
    EXPECT_EQ(drawing.inMemory, 1);
    EXPECT_EQ(drawing.Num_LType, 1);
    EXPECT_EQ(drawing.Num_Layer, 1);
    EXPECT_EQ(drawing.Num_Style, 1);
    EXPECT_EQ(drawing.Num_DimStyle, 1);
    // The tables are allocated at full capacity, so size() gives the room and not the number of
    // records. Loops over records must go by Num_LType, Num_Layer and their like.
    EXPECT_EQ(drawing.ltypes.size(), 100u);
    EXPECT_EQ(drawing.layers.size(), 250u);
    EXPECT_EQ(drawing.ltypes[0].name, "CONTINUOUS");
    EXPECT_EQ(drawing.layers[0].name, "0");
    EXPECT_EQ(drawing.styles[0].name, "STANDARD");
    EXPECT_EQ(drawing.dimStyles[0].name, "STANDARD");
    EXPECT_EQ(drawing.ltScale, 1.0);
    EXPECT_EQ(drawing.dimBlockCount, 0);
    EXPECT_TRUE(drawing.entities.empty());
    EXPECT_TRUE(drawing.blocks.empty());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DxfTest, TableCapacitiesChangeOnlyBeforeADrawingStarts) {
    DXF drawing;
    // A capacity below 1 is reported and raised to 1, yet the call still returns 1 and applies the
    // other values.
    EXPECT_EQ(drawing.SetMaxTables(0, 5, 5, 5), 1);
    EXPECT_EQ(Errors(), std::vector<std::string>{"Num_LType < 1 !"});
    EXPECT_EQ(drawing.Max_LType, 1);
    EXPECT_EQ(drawing.Max_Layer, 5);
    ASSERT_EQ(drawing.NewDxf(), 1);
    EXPECT_EQ(drawing.layers.size(), 5u);
    // Once NewDxf has allocated the tables, the call returns 0 and leaves the capacities as they
    // were.
    EXPECT_EQ(drawing.SetMaxTables(9, 9, 9, 9), 0);
    EXPECT_EQ(Errors().back(), "Please Change Max_Tables Before Open DXF File !");
    EXPECT_EQ(drawing.Max_Layer, 5);

    // The error list is shared between drawings. Two messages are there already and the three bad
    // capacities add one each, which makes five; the new ones are in argument order, with the
    // layer's at index 2 and the dimension style's at index 4.
    DXF other;
    other.SetMaxTables(1, -1, 0, -3);
    EXPECT_EQ(Errors().size(), 5u);
    EXPECT_EQ(Errors()[2], "Num_Layer < 1 !");
    EXPECT_EQ(Errors()[4], "DimNum_Style < 1 !");
}

TEST_F(DxfTest, ExtremePointsCoverLinesPolylinesAndFacesOnly) {
    DXF drawing;
    drawing.NewDxf();
    float out[3];
    drawing.AddCircle(50, 50, 50, 1, 1, "0", "BYLAYER", "BYLAYER");
    drawing.AddText(60, 60, 60, 1, 0, "t", "STANDARD", "0", "1", "BYLAYER");
    drawing.GetMaxPoint(out);
    // Circle and text have been added, yet the result still holds its start value. A caller
    // therefore sees -1e10 as the maximum and 1e10 as the minimum when nothing in the drawing
    // counts.
    EXPECT_EQ(out[0], -1e10f);
    drawing.GetMinPoint(out);
    EXPECT_EQ(out[2], 1e10f);

    // The extremes are found for each axis by itself, so they need not be a point of the line:
    // from (1, 5, 0) to (4, 2, 3) the maximum is (4, 5, 3) and the minimum (1, 2, 0).
    drawing.AddLine(1, 5, 0, 4, 2, 3, 1, "0", "BYLAYER", "BYLAYER");
    drawing.GetMaxPoint(out);
    EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{4, 5, 3}));
    drawing.GetMinPoint(out);
    EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{1, 2, 0}));
    for (const auto& entity : drawing.entities) {
        if (entity->GetType() != kAcadLine) continue;
        EXPECT_EQ(entity->owner, &drawing);
    }
}

TEST_F(DxfTest, EntitiesAreDeletedByIdOrPointer) {
    DXF drawing;
    drawing.NewDxf();
    // The id set here is stamped on entities added afterwards, so the first two points get 7 and
    // the third gets 8. Ids need not be unique.
    drawing.SetEntityId(7);
    drawing.AddPoint(1, 1, 1, "0");
    drawing.AddPoint(2, 2, 2, "0");
    drawing.SetEntityId(8);
    ACAD_POINT* kept = drawing.AddPoint(3, 3, 3, "0");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->id, 8u);
    // An id that no entity has leaves the list as it is, while 7 below removes both of its points
    // in one call.
    drawing.DeleteEntitiesById(99);
    EXPECT_EQ(drawing.entities.size(), 3u);
    drawing.DeleteEntitiesById(7);
    ASSERT_EQ(drawing.entities.size(), 1u);
    // A point on the stack, which the drawing does not own. Deletion must look the pointer up in
    // its list first, as freeing this one would be an error.
    ACAD_POINT stranger;
    drawing.DeleteEntity(&stranger);  // not in the list: nothing happens
    EXPECT_EQ(drawing.entities.size(), 1u);
    drawing.DeleteEntity(kept);
    EXPECT_TRUE(drawing.entities.empty());
}

TEST_F(DxfTest, AddLineResolvesLayerLinetypeAndColour) {
    DXF drawing;
    drawing.NewDxf();
    ACAD_LINE* line = drawing.AddLine(0, 0, 0, 1, 1, 0, 2.5, "0", "BYLAYER", "BYLAYER");
    ASSERT_NE(line, nullptr);
    // BYLAYER becomes colour 256. Other colours are given as decimal text: "3" gives 3, while text
    // that is no number, such as "red", gives 0 without an error.
    EXPECT_EQ(line->color, 256);
    EXPECT_EQ(line->lineType, "BYLAYER");
    EXPECT_EQ(line->ltScale, 2.5);
    EXPECT_EQ(drawing.AddLine(0, 0, 0, 1, 1, 0, 1, "0", "3", "BYLAYER")->color, 3);
    EXPECT_EQ(drawing.AddLine(0, 0, 0, 1, 1, 0, 1, "0", "red", "BYLAYER")->color, 0);

    const float dashes[2] = {0.5f, -0.25f};
    // The last argument is the linetype's own scale. A line's scale is multiplied by it when the
    // line is added, so 0.5 with DASHED is stored as 0.5 * 4.0 = 2.0.
    ASSERT_NE(drawing.AddLType("DASHED", "Dashed", 2, 0.75f, dashes, 4.0f), nullptr);
    ASSERT_NE(drawing.AddLayer("WALLS", 1, "DASHED"), nullptr);
    EXPECT_EQ(drawing.AddLine(0, 0, 0, 1, 1, 0, 0.5, "0", "1", "DASHED")->ltScale, 2.0);
    // The linetype is BYLAYER, so the factor comes from the linetype of the layer WALLS, which is
    // DASHED: again 0.5 * 4.0 = 2.0. The first line above, on layer 0 with CONTINUOUS, keeps its
    // 2.5.
    EXPECT_EQ(drawing.AddLine(0, 0, 0, 1, 1, 0, 0.5, "WALLS", "1", "BYLAYER")->ltScale, 2.0);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(drawing.entities.size(), 5u);
}

// Calls with several wrong names show the order of the checks: the first failure is reported and
// ends the call, so each call leaves exactly one message.
TEST_F(DxfTest, EntityOperationsCheckLayerThenLinetypeThenStyle) {
    DXF drawing;
    drawing.NewDxf();
    EXPECT_EQ(drawing.AddLine(0, 0, 0, 1, 1, 1, 1, "NOLAYER", "1", "NOTYPE"), nullptr);
    EXPECT_EQ(drawing.AddCircle(0, 0, 0, 1, 1, "0", "1", "NOTYPE"), nullptr);
    // Style and linetype are both unknown; the linetype's message shows that it is checked first.
    // The next call has a valid linetype and so reaches the style check.
    EXPECT_EQ(drawing.AddText(0, 0, 0, 1, 0, "x", "NOSTYLE", "0", "1", "NOTYPE"), nullptr);
    EXPECT_EQ(drawing.AddText(0, 0, 0, 1, 0, "x", "NOSTYLE", "0", "1", "BYLAYER"), nullptr);
    EXPECT_EQ(drawing.AddPoint(0, 0, 0, "lower"), nullptr);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Layer Name Error !", "LType Name Error !", "LType Name Error !",
                                                  "Style Name Error !", "Layer Name Error !"}));
    // A refused call must not leave a half-built entity behind.
    EXPECT_TRUE(drawing.entities.empty());
}

TEST_F(DxfTest, AddTextTakesTheStyleAndCutsLongTexts) {
    DXF drawing;
    drawing.NewDxf();
    ASSERT_NE(drawing.AddStyle("HZ", "txt", "hztxt", 3.5, 0.7), nullptr);
    // Height 0 means the height of the style, here 3.5. The width factor has no argument of its
    // own and comes from the style too. A height other than 0, like the 2 further down, takes
    // precedence.
    ACAD_TEXT* text = drawing.AddText(1, 2, 3, 0, 45, "文字", "HZ", "0", "BYLAYER", "BYLAYER");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->height, 3.5);
    EXPECT_EQ(text->widthFactor, 0.7);
    EXPECT_EQ(text->style, "HZ");
    EXPECT_EQ(text->rotation, 45.0);
    EXPECT_EQ(text->text, "文字");
    EXPECT_EQ(text->hAlign, 0);
    EXPECT_EQ(drawing.AddText(0, 0, 0, 2, 0, "x", "HZ", "0", "1", "BYLAYER")->height, 2.0);

    std::string longText(600, 'a');
    // The limit is 499 bytes, not characters.
    EXPECT_EQ(drawing.AddText(0, 0, 0, 1, 0, longText.c_str(), "HZ", "0", "1", "BYLAYER")->text.size(), 499u);
    std::string chinese;
    for (int i = 0; i < 300; ++i) chinese += "字";
    // The cut falls between characters: each takes three bytes in UTF-8, and 499 / 3 leaves 166
    // whole ones, so 166 * 3 = 498 bytes remain. Cutting at 499 would leave a broken character at
    // the end.
    EXPECT_EQ(drawing.AddText(0, 0, 0, 1, 0, chinese.c_str(), "HZ", "0", "1", "BYLAYER")->text.size(), 498u);
}

TEST_F(DxfTest, TableOperationsRefuseDuplicatesAndFullTables) {
    DXF drawing;
    // The default records use one place in each table, so there is room for one more. The order of
    // the calls matters: refusals for a bad name come while a place is still free, so that they
    // cannot be mistaken for a full table.
    drawing.SetMaxTables(2, 2, 2, 2);
    drawing.NewDxf();
    float elements[31] = {};
    ACAD_LTYPE* dashed = drawing.AddLType("DASHED", "a", 2, 1, elements, 1);
    ASSERT_NE(dashed, nullptr);
    // A linetype that exists already is handed back unchanged, and the new description is ignored.
    // Layers, styles and dimension styles differ: a duplicate name gives null.
    EXPECT_EQ(drawing.AddLType("DASHED", "other", 0, 0, nullptr, 1), dashed);
    EXPECT_EQ(dashed->description, "a");
    EXPECT_EQ(drawing.AddLType("FULL", "", 0, 0, nullptr, 1), nullptr);

    DXF wide;
    wide.NewDxf();
    // A linetype holds at most 30 elements. A longer pattern is refused outright and not cut; the
    // array has 31 entries so that this call stays within it.
    EXPECT_EQ(wide.AddLType("LONG", "", 31, 0, elements, 1), nullptr);
    EXPECT_NE(wide.AddLType("LONG", "", 30, 0, elements, 1), nullptr);

    EXPECT_EQ(drawing.AddLayer("0", 1, "CONTINUOUS"), nullptr);
    // A layer needs a linetype of its own from the table. BYLAYER would refer back to the layer
    // itself and is refused like an unknown name.
    EXPECT_EQ(drawing.AddLayer("A", 1, "BYLAYER"), nullptr);
    EXPECT_EQ(drawing.AddLayer("A", 1, "NOTYPE"), nullptr);
    ACAD_LAYER* layer = drawing.AddLayer("A", 1, "DASHED");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->flags, 0);
    // DASHED is a valid linetype, so this null comes from the full table.
    EXPECT_EQ(drawing.AddLayer("B", 1, "DASHED"), nullptr);

    EXPECT_EQ(drawing.AddStyle("STANDARD", "x", 1, 1), nullptr);
    ASSERT_NE(drawing.AddStyle("S", "simhei.ttf", 1, 1), nullptr);
    EXPECT_EQ(drawing.ModifyStyle("NONE", "N", "f", 1, 1), nullptr);
    // The style table is full by now, yet modifying works, because the record is renamed in place
    // and takes no new one.
    ACAD_STYLE* renamed = drawing.ModifyStyle("S", "T", "txt", "big", 2, 0.5);
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->name, "T");
    EXPECT_EQ(renamed->bigFontFile, "big");
    // Table operations signal refusal by their null result alone, whereas the entity operations
    // also report a message.
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DxfTest, AddDimStyleSetsItsVariablesAndOwner) {
    DXF drawing;
    drawing.NewDxf();
    // The numbers differ mostly so that a swapped argument shows up: the first sets DIMDLE, the
    // fourth DIMGAP, the 7 DIMSCALE and the last DIMCLRT.
    ACAD_DIMSTYLE* plain = drawing.AddDimStyle("D1", 1, 2, 3, 4, 5, 2, "STANDARD", 6, "", 7, 8, 9, 3);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->DIMDLE, 1.0);
    EXPECT_EQ(plain->DIMGAP, 4.0);
    EXPECT_EQ(plain->DIMDEC, 2);
    EXPECT_EQ(plain->DIMSCALE, 7.0);
    EXPECT_EQ(plain->DIMCLRT, 3);
    EXPECT_EQ(plain->DIMAUNIT, 1);
    EXPECT_EQ(plain->DIMTAD, 2);
    EXPECT_EQ(plain->owner, &drawing);
    EXPECT_TRUE(Contains(R12Of(*plain), "340\n"));
    // Same values as D1 except for the name and the arrow block TICK. Naming an arrow changes
    // DIMAUNIT from 1 to 0 and DIMTAD from 2 to 1. No block called TICK exists in this drawing,
    // and the call succeeds all the same.
    ACAD_DIMSTYLE* arrows = drawing.AddDimStyle("D2", 1, 2, 3, 4, 5, 2, "STANDARD", 6, "TICK", 7, 8, 9, 3);
    ASSERT_NE(arrows, nullptr);
    EXPECT_EQ(arrows->DIMAUNIT, 0);
    EXPECT_EQ(arrows->DIMTAD, 1);
    EXPECT_EQ(drawing.AddDimStyle("D1", 1, 2, 3, 4, 5, 2, "STANDARD", 6, "", 7, 8, 9, 3), nullptr);
    // STANDARD, D1 and D2; the refused duplicate does not count.
    EXPECT_EQ(drawing.Num_DimStyle, 3);
}

TEST_F(DxfTest, ArrowBlocksAreDotsOrTicks) {
    DXF drawing;
    drawing.NewDxf();
    ASSERT_EQ(drawing.AddArrowBlock("DOT", 0, 2, 0, 0, 0, 0, 0, "0", "BYLAYER", "BYLAYER"), 1);
    ASSERT_EQ(drawing.blocks.size(), 1u);
    const ACAD_BLOCK& dot = *drawing.blocks[0];
    EXPECT_EQ(dot.color, 256);
    ASSERT_EQ(dot.entities.size(), 1u);
    // The dot is a closed polyline of two half circles, as a bulge of 1 is an arc of 180 degrees.
    // With a size of 2 the vertices lie at y = -0.5 and 0.5 and the width is 1.0, so the stroke
    // reaches inwards to the centre and outwards to radius 1, which fills the disc.
    const auto& disc = static_cast<const ACAD_POLYLINE&>(*dot.entities[0]);
    EXPECT_EQ(disc.flags, 1);
    EXPECT_EQ(disc.startWidth, 1.0);
    ASSERT_EQ(disc.vertices.size(), 2u);
    EXPECT_EQ(disc.vertices[0].y, -0.5);
    EXPECT_EQ(disc.vertices[1].y, 0.5);
    EXPECT_EQ(disc.vertices[0].bulge, 1.0);
    EXPECT_EQ(disc.vertices[1].endWidth, 1.0);

    ASSERT_EQ(drawing.AddArrowBlock("TICK", 0.2, 4, 0, 0, 1, 1, 0, "0", "3", "CONTINUOUS"), 1);
    const auto& tick = static_cast<const ACAD_POLYLINE&>(*drawing.blocks[1]->entities[0]);
    // The tick is an open stroke at 45 degrees around (1, 1). With a size of 4 the offset is 4 *
    // 0.35355 = 1.41421, which puts the first x near -0.41421 and the second y near 2.41421. The
    // expected values go through float just as the results do; computed in double they would miss
    // the exact comparison.
    const float c = float(std::sqrt(2.0) / 4.0);
    EXPECT_EQ(tick.flags, 0);
    EXPECT_EQ(tick.vertices[0].x, double(float(1 - 4 * double(c))));
    EXPECT_EQ(tick.vertices[1].y, double(float(1 + 4 * double(c))));
    EXPECT_EQ(tick.vertices[1].startWidth, 0.2);
    EXPECT_EQ(tick.color, 3);

    // A name in use, an unknown layer and an unknown linetype each give 0. Unlike AddLine, this
    // call reports no message for them.
    EXPECT_EQ(drawing.AddArrowBlock("DOT", 0, 2, 0, 0, 0, 0, 0, "0", "1", "BYLAYER"), 0);
    EXPECT_EQ(drawing.AddArrowBlock("X", 0, 2, 0, 0, 0, 0, 0, "NOLAYER", "1", "BYLAYER"), 0);
    EXPECT_EQ(drawing.AddArrowBlock("X", 0, 2, 0, 0, 0, 0, 0, "0", "1", "NOTYPE"), 0);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DxfTest, PolylinesAndWideLinesCarryTheirVertices) {
    DXF drawing;
    drawing.NewDxf();
    // The arrays run in parallel, with one entry for each vertex. The fractions are powers of two,
    // so they survive the step from float to double and can be compared exactly.
    const float x[3] = {0, 1, 2}, y[3] = {0, 1, 0}, z[3] = {0, 0, 0.5f};
    const float bulge[3] = {0, 0.5f, 0}, sw[3] = {1, 2, 3}, ew[3] = {4, 5, 6};
    ACAD_POLYLINE* polyline = drawing.AddPolyline(3, x, y, z, bulge, 1, sw, ew, 2.0f, "0", "5", "CONTINUOUS");
    ASSERT_NE(polyline, nullptr);
    EXPECT_EQ(polyline->owner, nullptr);  // copied geometry carries no owner
    // The widths of the polyline itself come from its first vertex: sw[0] = 1 and ew[0] = 4. The
    // other vertices keep their own.
    EXPECT_EQ(polyline->startWidth, 1.0);
    EXPECT_EQ(polyline->endWidth, 4.0);
    EXPECT_EQ(polyline->ltScale, 2.0);
    ASSERT_EQ(polyline->vertices.size(), 3u);
    EXPECT_EQ(polyline->vertices[1].bulge, 0.5);
    EXPECT_EQ(polyline->vertices[2].endWidth, 6.0);
    EXPECT_EQ(polyline->vertices[2].z, 0.5);
    // Colour and linetype are passed on to the vertices, which are records of their own.
    EXPECT_EQ(polyline->vertices[2].color, 5);
    EXPECT_EQ(polyline->vertices[2].lineType, "CONTINUOUS");

    // A polyline without vertices is refused and adds nothing to the drawing.
    EXPECT_EQ(drawing.AddPolyline(0, x, y, z, bulge, 0, sw, ew, 1, "0", "1", "BYLAYER"), nullptr);

    // A wide line is stored as an open polyline of two vertices, with both widths repeated on the
    // vertices and no bulge.
    ACAD_POLYLINE* wide = drawing.AddWideLine(0, 0, 0, 3, 4, 0, 0.5, 0.25, 1, "0", "BYLAYER", "BYLAYER");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->flags, 0);
    ASSERT_EQ(wide->vertices.size(), 2u);
    EXPECT_EQ(wide->vertices[1].x, 3.0);
    EXPECT_EQ(wide->vertices[1].startWidth, 0.5);
    EXPECT_EQ(wide->vertices[1].endWidth, 0.25);
    EXPECT_EQ(wide->vertices[0].bulge, 0.0);

    ACAD_SOLID* solid = drawing.AddSolid(0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, "0", "1", "BYLAYER");
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->corners[3].x, 1.0);
    // The fourth corner lies at z = 9, off the plane of the other three; a face need not be flat.
    EXPECT_NE(drawing.Add3DFace(0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 9, "0", "1", "BYLAYER"), nullptr);
    EXPECT_EQ(drawing.entities.size(), 4u);
}

TEST_F(DxfTest, LinetypesLoadFromLinFiles) {
    TestFolder folder;
    // The file packs the awkward cases together: remarks before a header and between header and
    // pattern, a header followed by a line that does not start with A, a header without a comma,
    // and a last line without a line end.
    WriteBytes(folder.path() / "test.lin",
               ";; linetypes for tests\r\n*DOT,Dot . . .\r\nA,0,-.25\r\n;; a remark\r\n"
               "*DASHED,Dashed __ __ __\r\n;; between\r\nA,.5,-.25\r\n*NOPATTERN,none\r\nB,1\r\n*LAST\r\nA,1");
    std::string path = folder.text() + "test.lin";
    DXF drawing;
    drawing.NewDxf();
    ACAD_LTYPE* dashed = drawing.LoadLType(path.c_str(), "DASHED");
    ASSERT_NE(dashed, nullptr);
    EXPECT_EQ(dashed->description, "Dashed __ __ __");
    EXPECT_EQ(dashed->elementCount, 2);
    EXPECT_EQ(dashed->elements[0], 0.5);
    EXPECT_EQ(dashed->elements[1], -0.25);
    // The length is the sum of the absolute values, 0.5 + 0.25 = 0.75; summed with signs it would
    // be 0.25.
    EXPECT_EQ(dashed->patternLength, 0.75);
    // The alignment is the character code of the letter A that opens the pattern line.
    EXPECT_EQ(dashed->alignment, 65);
    EXPECT_EQ(dashed->scale, 1.0);
    // Loading a linetype that is in the table returns the existing record, so the count stays at
    // two with CONTINUOUS.
    EXPECT_EQ(drawing.LoadLType(path.c_str(), "DASHED"), dashed);
    EXPECT_EQ(drawing.Num_LType, 2);

    ACAD_LTYPE* none = drawing.LoadLType(path.c_str(), "NOPATTERN");
    ASSERT_NE(none, nullptr);
    // The line after this header begins with B and so gives no pattern. The linetype is still
    // added, with no elements.
    EXPECT_EQ(none->elementCount, 0);
    ACAD_LTYPE* last = drawing.LoadLType(path.c_str(), "LAST");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->description, "");
    EXPECT_EQ(last->elementCount, 1);

    // Names in the file are matched with their case. A name that is not found ends up in the
    // notes, while a file that cannot be opened is an error.
    EXPECT_EQ(drawing.LoadLType(path.c_str(), "dashed"), nullptr);
    EXPECT_TRUE(Contains(Notes(), "在 " + path + " 中找不到 dashed!"));
    std::string missing = folder.text() + "missing.lin";
    EXPECT_EQ(drawing.LoadLType(missing.c_str(), "DOT"), nullptr);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "不能打开指定的线型文件：\n" + missing + "!\n ");
}

// Complex linetypes as the common linetype files lay them out: a text or a
// shape in brackets between the dashes. The linetype keeps its dash, gap and
// dot lengths; the bracketed parts are no lengths. Comments of one
// semicolon, as other writers put them, are no lengths either.
TEST_F(DxfTest, ComplexLinetypesKeepTheirDashesAndGaps) {
    TestFolder folder;
    // The brackets hold commas and numbers such as S=.1, so splitting the line at its commas alone
    // would yield false lengths. QUOTED goes further: its text contains a closing bracket and a
    // comma, so a bracket inside quotes must not end the part. In SEMICOLON a remark follows the
    // last length on the same line.
    WriteBytes(folder.path() / "complex.lin",
               "*GAS_LINE,Gas line ----GAS----GAS----GAS----\r\n"
               "A,.5,-.2,[\"GAS\",STANDARD,S=.1,R=0.0,X=-0.1,Y=-.05],-.25\r\n"
               "*FENCELINE1,Fenceline circle ----0-----0----0-----0----\r\n"
               "A,.25,-.1,[CIRC1,ltypeshp.shx,x=-.1,s=.1],-.1,1\r\n"
               "*QUOTED,A text holding brackets\r\n"
               "A,.5,-.2,[\"[A],B\",STANDARD,S=.1],-.2\r\n"
               "; written by another program, with comments of one semicolon\r\n"
               "*SEMICOLON,Dashed with comments\r\n"
               "; the lengths follow\r\n"
               "A,.5,-.25 ; dash and gap\r\n");
    const std::string path = folder.text() + "complex.lin";
    // The lengths add up the absolute elements that remain: for GAS_LINE 0.5 + 0.2 + 0.25 = 0.95,
    // for FENCELINE1 0.25 + 0.1 + 0.1 + 1 = 1.45.
    const struct {
        const char* name;
        std::vector<double> elements;
        double length;
    } cases[] = {
        {"GAS_LINE", {0.5, -0.2, -0.25}, 0.95},
        {"FENCELINE1", {0.25, -0.1, -0.1, 1.0}, 1.45},
        {"QUOTED", {0.5, -0.2, -0.2}, 0.9},
        {"SEMICOLON", {0.5, -0.25}, 0.75},
    };
    DXF drawing;
    drawing.NewDxf();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ACAD_LTYPE* linetype = drawing.LoadLType(path.c_str(), c.name);
        ASSERT_NE(linetype, nullptr);
        // Stops the test on a wrong count, so the loop does not compare elements that were not
        // read.
        ASSERT_EQ(linetype->elementCount, int(c.elements.size()));
        for (std::size_t i = 0; i < c.elements.size(); ++i)
            EXPECT_FLOAT_EQ(float(linetype->elements[i]), float(c.elements[i])) << i;
        // Compared with a float tolerance, since values like 0.1 and 0.2 have no exact binary form
        // and their sum depends on rounding.
        EXPECT_FLOAT_EQ(float(linetype->patternLength), float(c.length));
    }
}

TEST_F(DxfTest, LookupsOfEntitiesGoThroughTheirOwner) {
    DXF drawing;
    drawing.NewDxf();
    drawing.AddLType("DASHED", "", 0, 0, nullptr, 3);
    drawing.AddLayer("WALLS", 2, "DASHED");
    drawing.AddArrowBlock("ARROW", 0, 1, 0, 0, 0, 0, 0, "0", "1", "BYLAYER");
    ACAD_LINE line;
    // The line is not in the drawing's list; the owner pointer alone connects it to the tables and
    // blocks searched below.
    line.owner = &drawing;
    line.layer = "WALLS";
    // BYLAYER is followed through the line's layer, from WALLS to DASHED. A linetype name that is
    // unknown falls back to CONTINUOUS instead of failing.
    EXPECT_EQ(line.FindLType("BYLAYER")->name, "DASHED");
    EXPECT_EQ(line.FindLType("UNKNOWN")->name, "CONTINUOUS");
    EXPECT_EQ(line.FindBlock("ARROW"), drawing.blocks[0].get());
    // An entity's names are found whatever their case, as in DXF; the
    // building lookups keep to the very name.
    EXPECT_EQ(line.FindBlock("arrow"), drawing.blocks[0].get());
    EXPECT_EQ(drawing.FindBlockByName("arrow"), nullptr);
    EXPECT_EQ(line.FindStyle("STANDARD"), &drawing.styles[0]);
    EXPECT_EQ(line.FindStyle("HZ"), nullptr);
    line.layer = "GONE";
    // With its layer missing, BYLAYER leads nowhere and gives null, without the fallback to
    // CONTINUOUS. Callers must check the result.
    EXPECT_EQ(line.FindLType("BYLAYER"), nullptr);
    EXPECT_TRUE(Contains(Notes(), "找不到字型HZ!"));
    EXPECT_TRUE(Contains(Notes(), "找不到层GONE!"));
    // Failed lookups by an entity leave notes and no errors, unlike the name checks made when
    // entities are added.
    EXPECT_TRUE(Errors().empty());
}
