// The entity base and the simple entities: forms written, records read,
// text coding, extended data and polylines.

#include "DxfTestSupport.h"

#include "drawing/model/AcadEntities.h"

using namespace drawing;

// The colour and linetype groups (62 and 6) and the handle (5) appear once they are set, while the
// layer "0" and the scale 48 are written from the defaults. Group order counts here, as whole runs
// of lines are compared.
TEST(DxfEntities, LineWritesOnlyTheGroupsItHas) {
    ACAD_LINE line;
    line.start = {1, 2, 3};
    // R12 writes a line's coordinates with two decimals, so 4.125001 becomes "4.13". The extra
    // millionth puts the value clear of the halfway point, where 4.125 could round to 4.12.
    line.end = {4.125001, 5, 6};
    EXPECT_EQ(R12Of(line), Lines({"  0", "LINE", "  8", "0", " 10", "1.00", " 20", "2.00", " 30", "3.00", " 11", "4.13",
                                  " 21", "5.00", " 31", "6.00", " 48", "1.00"}));
    line.color = 256;
    line.lineType = "DASHED";
    EXPECT_TRUE(R12Of(line).starts_with(Lines({"  0", "LINE", "  8", "0", "  6", "DASHED", " 62", "256", " 10"})));
    // Handles are written as upper-case hexadecimal without a prefix, and in the R2000 form they
    // come right after the kind, before the first subclass marker.
    line.handle = 0x2FF;
    EXPECT_TRUE(R2000Of(line).starts_with(Lines({"  0", "LINE", "  5", "2FF", "100", "AcDbEntity", "  8", "0", "  6",
                                                 "DASHED", " 62", "256", "100", "AcDbLine", " 10", "1.000000"})));
}

TEST(DxfEntities, CirclesAndArcsUseSixDecimals) {
    ACAD_CIRCLE circle;
    circle.radius = 2.5;
    EXPECT_EQ(R12Of(circle), Lines({"  0", "CIRCLE", "  8", "0", " 10", "0.000000", " 20", "0.000000", " 30", "0.000000",
                                    " 40", "2.500000", " 48", "1.000000"}));
    ACAD_ARC arc;
    // An arc is written as a circle plus its own part: the radius ends the AcDbCircle part, and
    // the angles follow under AcDbArc. The values are a new arc's defaults, radius 1 from 0 to 90
    // degrees.
    std::string r2000 = R2000Of(arc);
    EXPECT_TRUE(Contains(r2000, "100\nAcDbCircle\n"));
    EXPECT_TRUE(Contains(r2000, " 40\n1.000000\n100\nAcDbArc\n 50\n0.000000\n 51\n90.000000\n 48\n1.000000\n"));
}

TEST(DxfEntities, EntitiesReadBackWhatTheyWrote) {
    ACAD_ARC arc;
    arc.layer = "图层";
    arc.lineType = "DASHED";
    arc.color = 5;
    arc.centre = {1.25, -2.5, 0.1};
    arc.radius = 3.3;
    // The arc runs through 0 degrees, from 350 to 10. The start must come back as 350, not as -10
    // or swapped with the end.
    arc.startAngle = 350;
    arc.endAngle = 10;
    arc.ltScale = 2;
    // Exact comparison works because arcs carry six decimals: "0.100000" and "3.300000" parse to
    // the same doubles as 0.1 and 3.3. With a line's two decimals, values such as 0.125 would not
    // survive.
    DxfReader in(R12Of(arc));
    ACAD_ARC read;
    ASSERT_EQ(read.ReadDxf(in), 1);
    EXPECT_EQ(read.layer, "图层");
    EXPECT_EQ(read.lineType, "DASHED");
    EXPECT_EQ(read.color, 5);
    EXPECT_EQ(read.centre.z, 0.1);
    EXPECT_EQ(read.radius, 3.3);
    EXPECT_EQ(read.startAngle, 350.0);
    EXPECT_EQ(read.ltScale, 2.0);
    EXPECT_EQ(read.owner, nullptr);

    ACAD_3DFACE face;
    // Each corner gets its own values, the last being (3, 6, 9), so corners or axes that change
    // places would show.
    for (int i = 0; i < 4; ++i) face.corners[i] = {double(i), double(i * 2), double(i * 3)};
    DxfReader faceIn(R12Of(face));
    ACAD_3DFACE faceRead;
    ASSERT_EQ(faceRead.ReadDxf(faceIn), 1);
    EXPECT_EQ(faceRead.corners[3].z, 9.0);
    // A reader answers 0 for a record of another kind, even though a solid also has four corners.
    ACAD_SOLID notAFace;
    DxfReader again(R12Of(face));
    EXPECT_EQ(notAFace.ReadDxf(again), 0);
}

TEST(DxfEntities, PointNeitherReadsNorWritesLinetypeOrColour) {
    ACAD_POINT point;
    point.color = 3;
    point.position = {1, 2, 3};
    EXPECT_EQ(R12Of(point), Lines({"  0", "POINT", "  8", "0", " 10", "1.00", " 20", "2.00", " 30", "3.00"}));
    // The 62 stands before the 10 on purpose: the reader has to pass over the colour, leaving -1
    // (not set), and still take the x after it.
    DxfReader in(Lines({"  0", "POINT", "  8", "P", " 62", "5", " 10", "7"}));
    ACAD_POINT read;
    ASSERT_EQ(read.ReadDxf(in), 1);
    EXPECT_EQ(read.color, -1);
    EXPECT_EQ(read.position.x, 7.0);
}

TEST(DxfEntities, SpecialSymbolBytesAreCodedAsPercentNumbers) {
    // Just the numbers 130 to 143 stand for bytes, 0x82 to 0x8F, so 129 and 144 on either side
    // stay as text. "x%%13" ends before a third digit and is kept too. In "%%%130" the first
    // percent sign is plain text and the code starts at the second.
    struct Case {
        std::string value;
        std::string decoded;
    } cases[] = {{"a%%135b", "a\x87" "b"}, {"%%129", "%%129"}, {"%%144", "%%144"}, {"x%%13", "x%%13"},
                 {"%%130%%143", "\x82\x8F"}, {"%%%130", "%\x82"}};
    for (const Case& c : cases) EXPECT_EQ(DecodeDxfText(c.value), c.decoded) << c.value;
    // The literal is split because a hexadecimal escape takes in as many hex digits as follow, and
    // "b" is one.
    EXPECT_EQ(EncodeDxfText("a\x87" "b"), "a%%135b");
    // Bytes 130-143 are coded inside double-byte characters too.
    EXPECT_EQ(EncodeDxfText("\x8A\xA1"), "%%138\xA1");

    // Byte 0x8C goes out as "%%140" and 0xB0 goes out as it is; reading has to join them into the
    // same two-byte character again.
    ACAD_TEXT text;
    text.text = "\x8C\xB0 m";
    DxfReader in(R12Of(text));
    ACAD_TEXT read;
    ASSERT_EQ(read.ReadDxf(in), 1);
    EXPECT_EQ(read.text, text.text);
}

// A line feed inside a value would add a line to the file and shift the pairing of codes and
// values after it. Group 1 is therefore still written, but with an empty value, and the entity's
// own text is left alone.
TEST(DxfEntities, TextWithALineFeedIsWrittenEmptyAndKept) {
    ACAD_TEXT text;
    text.text = "two\nlines";
    EXPECT_TRUE(Contains(R12Of(text), "  1\n\n  7\nSTANDARD\n"));
    EXPECT_TRUE(Contains(R2000Of(text), "  1\n\n"));
    EXPECT_EQ(text.text, "two\nlines");
}

// In R12 form both justification groups stand together, after the alignment point and before the
// text. The other values are the defaults: height 0.2, width factor 0.75 and style STANDARD.
TEST(DxfEntities, TextR12FormAndJustification) {
    ACAD_TEXT text;
    text.text = "A";
    text.vAlign = 2;
    text.hAlign = 1;
    EXPECT_EQ(R12Of(text), Lines({"  0", "TEXT", "  8", "0", " 10", "0.00", " 20", "0.00", " 30", "0.00", " 40", "0.20",
                                  " 11", "0.00", " 21", "0.00", " 31", "0.00", " 41", "0.75", " 72", "1", " 73", "2",
                                  "  1", "A", "  7", "STANDARD", " 50", "0.00"}));
}

TEST(DxfEntities, EveryVerticalAlignmentIsSavedAndReadBack) {
    // 73: 0 baseline (the default, left out), 1 bottom, 2 middle, 3 top.
    for (int32_t hAlign : {0, 1}) {
        for (int32_t vAlign : {0, 1, 2, 3}) {
            for (bool r12 : {true, false}) {
                SCOPED_TRACE(std::string(r12 ? "R12" : "R2000") + " horizontal " + std::to_string(hAlign) +
                             " vertical " + std::to_string(vAlign));
                ACAD_TEXT text;
                text.text = "A";
                text.hAlign = hAlign;
                text.vAlign = vAlign;
                text.alignPoint = {4.0, 5.0, 0.0};
                const std::string form = r12 ? R12Of(text) : R2000Of(text);
                // A baseline text has no 73, so its 0 comes back from the reader's default and not
                // from the file.
                EXPECT_EQ(Contains(form, " 73\n"), vAlign != 0);
                DxfReader in(form);
                ACAD_TEXT back;
                ASSERT_EQ(back.ReadDxf(in), 1);
                EXPECT_EQ(back.vAlign, vAlign);
                EXPECT_EQ(back.hAlign, hAlign);
                // R12 writes the alignment point in each of these cases. R2000 leaves it out when
                // both alignments are 0, so in that one case there is nothing to compare.
                if (r12 || hAlign != 0 || vAlign != 0) {
                    EXPECT_EQ(back.alignPoint.x, 4.0);
                }
            }
        }
    }
}

// In R2000 form the vertical alignment stands behind a second AcDbText marker, and a non-zero 73
// is enough to bring out the alignment point, here with zero coordinates.
TEST(DxfEntities, TextR2000LeavesOutWhatIsZero) {
    ACAD_TEXT text;
    text.hAlign = 0;
    text.vAlign = 2;
    std::string form = R2000Of(text);
    EXPECT_FALSE(Contains(form, " 72\n"));
    EXPECT_TRUE(Contains(form, " 11\n0.000000\n 21\n0.000000\n 31\n0.000000\n100\nAcDbText\n 73\n2\n"));
    text.vAlign = 0;
    text.widthFactor = 0.0;
    form = R2000Of(text);
    EXPECT_FALSE(Contains(form, " 41\n"));
    EXPECT_FALSE(Contains(form, " 11\n"));

    // Read back without 41, the reset width factor stays and is not marked read.
    DxfReader in(form);
    ACAD_TEXT read;
    ASSERT_EQ(read.ReadDxf(in), 1);
    EXPECT_EQ(read.widthFactor, 0.75);
    EXPECT_EQ(read.widthFactorRead, 0);
}

TEST(DxfEntities, RkexDataIsWrittenAndReadInItsPlaces) {
    ACAD_LINE line;
    // The first value decides whether the group is written: while it is 0, a second value alone
    // produces nothing.
    line.exValue2 = 6;
    EXPECT_FALSE(Contains(R12Of(line), "RKEX"));

    line.SetExValue1(5);
    line.exValue2 = 6;
    line.exValue3 = 7;
    EXPECT_TRUE(R12Of(line).ends_with(
        Lines({"1001", "RAVEVO", "1000", "RKEX", "1002", "{", "1071", "5", "1071", "6", "1071", "7", "1002", "}"})));

    // The three values share code 1071, so their order is what tells them apart. If the zero in
    // {5, 0, 7} were dropped, the 7 would come back as the second value.
    struct Case {
        uint32_t v1, v2, v3;
    } cases[] = {{5, 6, 7}, {5, 0, 7}, {5, 6, 0}, {9, 0, 0}};
    for (const Case& c : cases) {
        line.exValue1 = c.v1;
        line.exValue2 = c.v2;
        line.exValue3 = c.v3;
        for (int form = 0; form < 2; ++form) {
            DxfReader in(form == 0 ? R12Of(line) : R2000Of(line));
            ACAD_LINE read;
            ASSERT_EQ(read.ReadDxf(in), 1);
            EXPECT_EQ(read.exValue1, c.v1);
            EXPECT_EQ(read.exValue2, c.v2);
            EXPECT_EQ(read.exValue3, c.v3);
        }
    }
}

TEST(DxfEntities, ExtendedValuesPackIntoTheirBits) {
    ACAD_ENTITY entity;
    entity.SetExValue1(1);
    // The largest arguments fill 6, 7 and 10 bits, together the top 23 of 32, which leaves the low
    // nine bits clear: 0xFFFFFE00.
    entity.SetExValue2(63, 127, 1023);
    EXPECT_EQ(entity.exValue2, 0xFFFFFE00u);
    // Arguments too large for their bits are masked, not clamped: 200 is kept as 72 and 3000 as
    // 952, without spilling into the neighbouring fields.
    entity.SetExValue2(5, 200, 3000);
    EXPECT_EQ(entity.GetExValue2A(), 5u);
    EXPECT_EQ(entity.GetExValue2B(), 200u & 127u);
    EXPECT_EQ(entity.GetExValue2C(), 3000u & 1023u);
    entity.SetExValue3(100, 9, 20000, 50);
    EXPECT_EQ(entity.GetExValue3A(), 100u);
    EXPECT_EQ(entity.GetExValue3B(), 9u);
    EXPECT_EQ(entity.GetExValue3C(), 20000u);
    EXPECT_EQ(entity.GetExValue3D(), 50u);

    ACAD_POINT point;
    // Without a non-zero first value the group would not be written, and the second could not be
    // checked.
    point.SetExValue1(3);
    point.SetExValue2(63, 127, 1023);
    std::string form = R12Of(point);
    // Group 1071 holds a signed 32-bit number, so 0xFFFFFE00 is written as -512. The reader has to
    // turn the negative number back into the same bits.
    EXPECT_TRUE(Contains(form, "1071\n-512\n"));
    DxfReader in(form);
    ACAD_POINT read;
    ASSERT_EQ(read.ReadDxf(in), 1);
    EXPECT_EQ(read.exValue2, 0xFFFFFE00u);
}

// The "0" that starts the next record ends an open group, and it must stay unread, or the second
// line would not be found. The RKEX text is recognised here without a 1001 group or an opening
// brace before it.
TEST(DxfEntities, AnUnclosedRkexGroupEndsWithItsRecord) {
    DxfReader in(Lines({"  0", "LINE", "1000", "RKEX", "1071", "4", "  0", "LINE", " 10", "9"}));
    ACAD_LINE first;
    ASSERT_EQ(first.ReadDxf(in), 1);
    EXPECT_EQ(first.exValue1, 4u);
    ACAD_LINE second;
    ASSERT_EQ(second.ReadDxf(in), 1);
    EXPECT_EQ(second.start.x, 9.0);
}

// A record ends at the next group 0, whatever kind follows. Otherwise the 50 and 60 of the
// lightweight polyline would overwrite the line's start.
TEST(DxfEntities, RecordsOfUnknownKindsDoNotFeedTheRecordBefore) {
    DxfReader in(Lines({"  0", "LINE", " 10", "1", "  0", "LWPOLYLINE", " 10", "50", " 20", "60", "  0", "LINE"}));
    ACAD_LINE line;
    ASSERT_EQ(line.ReadDxf(in), 1);
    EXPECT_EQ(line.start.x, 1.0);
    EXPECT_EQ(line.start.y, 0.0);
}

namespace {

// A closed polyline (flag 1) with vertices (0, 0), (1, 2) and (2, 4), all at z 7. The bulge of 1
// at the middle vertex makes the segment after it a half circle.
ACAD_POLYLINE threeVertexPolyline() {
    ACAD_POLYLINE polyline;
    polyline.startWidth = 0.5;
    polyline.flags = 1;
    for (int i = 0; i < 3; ++i) {
        ACAD_POLYLINE::VERTEX_DATA v;
        v.x = i;
        v.y = i * 2;
        v.z = 7;
        v.bulge = i == 1 ? 1.0 : 0.0;
        polyline.vertices.push_back(v);
    }
    return polyline;
}

}  // namespace

// The extended data belongs to the header, so its 1001 comes before the first VERTEX. The
// elevation has six decimals although the zeros beside it have two.
TEST(DxfEntities, PolylineR12FormWithVerticesAndSeqend) {
    ACAD_POLYLINE polyline = threeVertexPolyline();
    polyline.SetExValue1(8);
    std::string form = R12Of(polyline);
    // The header's point holds the 2-D polyline's elevation, the vertices' z.
    EXPECT_TRUE(form.starts_with(Lines({"  0", "POLYLINE", "  8", "0", " 48", "1.00", " 66", "  1", " 10", "0.00", " 20",
                                        "0.00", " 30", "7.000000", " 40", "0.50", " 41", "0.00", " 70", "1", "1001"})));
    EXPECT_TRUE(Contains(form, Lines({"  0", "VERTEX", "  8", "0", " 10", "1.000000", " 20", "2.000000", " 30",
                                      "7.000000", " 70", "0", " 40", "0.000000", " 41", "0.000000", " 42",
                                      "1.000000"})));
    EXPECT_TRUE(form.ends_with("  0\nSEQEND\n"));

    // The circle after SEQEND shows where reading stops: the polyline takes its vertices and the
    // SEQEND, and leaves the next record whole.
    DxfReader in(form + Lines({"  0", "CIRCLE"}));
    ACAD_POLYLINE read;
    ASSERT_EQ(read.ReadDxf(in), 1);
    ASSERT_EQ(read.vertices.size(), 3u);
    EXPECT_EQ(read.vertices[1].bulge, 1.0);
    EXPECT_EQ(read.vertices[2].z, 7.0);
    EXPECT_EQ(read.flags, 1);
    EXPECT_EQ(read.exValue1, 8u);
    ACAD_CIRCLE next;
    EXPECT_EQ(next.ReadDxf(in), 1);
}

// The lightweight form gives the vertex count in 90 and needs no SEQEND. It carries neither the
// vertices' z nor the extended data, although both are set here.
TEST(DxfEntities, PolylineR2000FormIsALightweightPolyline) {
    ACAD_POLYLINE polyline = threeVertexPolyline();
    polyline.SetExValue1(8);
    std::string form = R2000Of(polyline);
    EXPECT_TRUE(Contains(form, "  0\nLWPOLYLINE\n"));
    EXPECT_TRUE(Contains(form, " 90\n3\n 70\n1\n"));
    EXPECT_FALSE(Contains(form, " 30\n"));
    EXPECT_FALSE(Contains(form, "SEQEND"));
    EXPECT_FALSE(Contains(form, "RKEX"));
    // Three vertices with five groups each (x, y, two widths, bulge) make 15. A header writing one
    // of these codes as well would raise the count.
    std::size_t vertexGroups = 0;
    for (const char* code : {" 10\n", " 20\n", " 40\n", " 41\n", " 42\n"})
        for (std::size_t at = form.find(code); at != std::string::npos; at = form.find(code, at + 1)) ++vertexGroups;
    EXPECT_EQ(vertexGroups, 15u);
}

TEST(DxfEntities, PolylineHeaderQuirksAndDefaultWidths) {
    // Codes are read whatever their padding, as "48" and "  62" show. The header's 40 is the start
    // width for vertices that give none, so the first gets 2.5 and the second keeps its own 1. The
    // header's 10 must not reach the vertices.
    DxfReader in(Lines({"  0", "POLYLINE", "48", "3.5", "  62", "4", " 40", "2.5", " 10", "99", "  0", "VERTEX", " 10",
                        "1", "  0", "VERTEX", " 40", "1", "  0", "SEQEND"}));
    ACAD_POLYLINE polyline;
    ASSERT_EQ(polyline.ReadDxf(in), 1);
    EXPECT_EQ(polyline.ltScale, 3.5);
    EXPECT_EQ(polyline.color, 4);
    ASSERT_EQ(polyline.vertices.size(), 2u);
    EXPECT_EQ(polyline.vertices[0].startWidth, 2.5);
    EXPECT_EQ(polyline.vertices[0].x, 1.0);
    EXPECT_EQ(polyline.vertices[1].startWidth, 1.0);
    EXPECT_TRUE(in.AtEnd());
}

// SEQEND is consumed even when no vertex came before it; left in the stream, it would be what the
// line's reader meets first.
TEST(DxfEntities, PolylineWithoutVerticesLeavesTheNextRecordsReadable) {
    DxfReader in(Lines({"  0", "POLYLINE", " 70", "0", "  0", "SEQEND", "  0", "LINE", " 10", "3"}));
    ACAD_POLYLINE empty;
    ASSERT_EQ(empty.ReadDxf(in), 1);
    EXPECT_TRUE(empty.vertices.empty());
    ACAD_LINE line;
    ASSERT_EQ(line.ReadDxf(in), 1);
    EXPECT_EQ(line.start.x, 3.0);

    // Without SEQEND the polyline ends before the next record of another kind.
    DxfReader open(Lines({"  0", "POLYLINE", "  0", "VERTEX", " 10", "1", "  0", "LINE", " 10", "4"}));
    ACAD_POLYLINE unfinished;
    ASSERT_EQ(unfinished.ReadDxf(open), 1);
    EXPECT_EQ(unfinished.vertices.size(), 1u);
    ASSERT_EQ(line.ReadDxf(open), 1);
    EXPECT_EQ(line.start.x, 4.0);
}

// CopyGeometry takes the layer, id, extended values and vertices but neither the owner nor the
// export flag: the copy has 1 where the source has 0. CopyAll sets the owner as well.
TEST(DxfEntities, PolylineCopiesTakeAttributesAndVerticesButNotTheOwner) {
    DXF drawing;
    ACAD_POLYLINE source = threeVertexPolyline();
    source.owner = &drawing;
    source.layer = "L";
    source.id = 9;
    source.exportFlag = 0;
    source.SetExValue1(2);
    ACAD_POLYLINE copy;
    copy.CopyGeometry(source);
    EXPECT_EQ(copy.owner, nullptr);
    EXPECT_EQ(copy.layer, "L");
    EXPECT_EQ(copy.id, 9u);
    EXPECT_EQ(copy.exportFlag, 1);
    EXPECT_EQ(copy.exValue1, 2u);
    ASSERT_EQ(copy.vertices.size(), 3u);
    EXPECT_EQ(copy.vertices[2].handle, source.vertices[2].handle);
    copy.CopyAll(source);
    EXPECT_EQ(copy.owner, &drawing);
}

TEST(DxfEntities, ExtremePointsOfTheShapesThatHaveThem) {
    float out[3];
    ACAD_LINE line;
    // The largest value is taken on each axis separately, so the result (4, 5, 3) is neither end
    // of the line.
    line.start = {1, 5, 0};
    line.end = {4, 2, 3};
    line.GetMaxPoint(out);
    EXPECT_EQ(out[0], 4.0f);
    EXPECT_EQ(out[1], 5.0f);
    EXPECT_EQ(out[2], 3.0f);
    // With no vertices the minimum stays at its starting value of 1e10, which callers must not
    // take for a real coordinate.
    ACAD_POLYLINE empty;
    empty.GetMinPoint(out);
    EXPECT_EQ(out[0], 1e10f);
    ACAD_CIRCLE circle;
    circle.centre = {9, 9, 9};
    // A circle does not work out its extent: x comes back as 0 although the centre is at 9. The
    // 1e10 left in the array by the call before shows that the 0 is really written.
    circle.GetMaxPoint(out);
    EXPECT_EQ(out[0], 0.0f);
}

TEST(DxfEntities, R2000FormsCarryTheirSubclassMarkers) {
    ACAD_POINT point;
    ACAD_CIRCLE circle;
    ACAD_SOLID solid;
    ACAD_3DFACE face;
    struct Case {
        ACAD_ENTITY* entity;
        const char* start;
    } cases[] = {
        {&point, "  0\nPOINT\n  5\n1F4\n100\nAcDbEntity\n  8\n0\n100\nAcDbPoint\n 10\n0.000000\n"},
        {&circle, "  0\nCIRCLE\n  5\n1F4\n100\nAcDbEntity\n  8\n0\n100\nAcDbCircle\n 10\n"},
        {&solid, "  0\nSOLID\n  5\n1F4\n100\nAcDbEntity\n  8\n0\n100\nAcDbTrace\n 10\n"},
        {&face, "  0\n3DFACE\n  5\n1F4\n100\nAcDbEntity\n  8\n0\n100\nAcDbFace\n 10\n"},
    };
    for (const Case& c : cases) {
        c.entity->handle = 0x1F4;
        c.entity->color = 3;  // a point writes no colour; the others do, before the marker
        std::string form = R2000Of(*c.entity);
        std::string expected = c.start;
        // The colour belongs just before the second marker. The first, AcDbEntity, starts at
        // offset 18 or 19 with these kind names, so searching from 20 passes it. A kind name
        // longer than six letters would need a larger offset.
        if (c.entity != &point) expected.insert(expected.find("100\nAcDb", 20), " 62\n3\n");
        EXPECT_TRUE(form.starts_with(expected)) << form;
    }
    // The fourth corner has the codes 13, 23 and 33 and ends the R12 record; unlike a line, a face
    // has no 48 after its points.
    face.corners[3] = {1.5, 2.5, 3.5};
    EXPECT_TRUE(R12Of(face).ends_with(" 13\n1.50\n 23\n2.50\n 33\n3.50\n"));
}
