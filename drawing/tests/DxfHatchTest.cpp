// Hatches: pattern files, the building operations, the record forms and the
// reading of hatch records (boundaries, edges, pattern lines, seeds).

#include "DxfTestSupport.h"
#include "TestFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace drawing;

namespace {

// Tests hatches from end to end: filling them from pattern files, building them in a drawing,
// writing them as R12 and R2000 records and reading records back. Text records are put together
// with Lines, go through a DxfReader into ACAD_HATCH::ReadDxf, and the fields filled there are
// compared with literals. Two effects of order run through the expected values: copying a hatch
// reverses its edges and pattern lines, and writing a record moves the hatch's handle on. Failures
// are looked up in the messages collected as Errors() or Notes().
const char kPatterns[] =
    ";; patterns of the tests\n"
    "*SOLID, Solid fill\n"
    "*GRID45, diagonal grid\n"
    ";; a comment inside the pattern\n"
    "45, 0,0, 0,.125\n"
    "135, 0,0, 0,.125,\n"
    "*DASH\n"
    "0, 1,2, 0,.5, .25,-.125, 0\n"
    "\n";

// Writes kPatterns to disk for one test. The folder member must stay declared before path: members
// are initialised in the order of their declaration, and path is built from folder.text().
struct PatternFile {
    TestFolder folder;
    std::string path;
    PatternFile() : path(folder.text() + "test.pat") { WriteBytes(folder.path() / "test.pat", kPatterns); }
};

// Adds a 10 by 10 square from separate x, y and bulge lists. The one bulge, 0.5, belongs to the
// second corner (10,0), so the side from there to (10,10) is an arc and the record has a bulge
// worth checking. The result is null when the drawing refuses the hatch, as it does for an unknown
// layer.
ACAD_HATCH* addSquareHatch(DXF& drawing, const std::string& file, const char* name, double angle = 0,
                           double scale = 1, const char* layer = "0") {
    return drawing.AddHatchD({0, 10, 10, 0}, {0, 0, 10, 10}, {0, 0.5, 0, 0}, file.c_str(), name, angle, scale, false,
                             true, 1, layer, "BYLAYER");
}

// Reduces the boundary to the kind number of each edge, 0 for a line and 1 for an arc, so that one
// comparison checks both the types and their order.
std::vector<int> edgeKinds(const ACAD_HATCH& hatch) {
    std::vector<int> kinds;
    for (const auto& edge : hatch.boundary.edges) kinds.push_back(edge->GetKind());
    return kinds;
}

// The line edges of a hatch's boundary as "x0,y0 x1,y1", in order.
std::vector<std::string> lineEdges(const ACAD_HATCH& hatch) {
    std::vector<std::string> lines;
    for (const auto& edge : hatch.boundary.edges) {
        // Edges of other kinds give null here and are passed over, so the result can be shorter
        // than the edge list.
        const auto* line = dynamic_cast<const HATCH_LINE_EDGEDATA*>(edge.get());
        if (line == nullptr) continue;
        char text[128];
        // %g drops trailing zeros, so 5.0 becomes "5" and the expected strings can stay short.
        std::snprintf(text, sizeof text, "%g,%g %g,%g", line->startX, line->startY, line->endX, line->endY);
        lines.emplace_back(text);
    }
    return lines;
}

}  // namespace

TEST_F(DxfTest, PatternLinesComeFromThePatternFileInDrawingCoordinates) {
    PatternFile pat;
    ACAD_HATCH hatch;
    // The lower-case name has to find "*GRID45". At scale 2 the file's offset (0, .125) becomes
    // (0, .25); turned by the line's own 45 degrees it is (-.25 sin 45, .25 cos 45), about
    // (-0.17678, 0.17678).
    hatch.SetPattern(1, pat.path.c_str(), "grid45", 0, 2, false);
    ASSERT_EQ(hatch.patternLines.size(), 2u);
    EXPECT_EQ(hatch.patternLineCount, 2);
    const HATCH_PATTERN_DATA& first = *hatch.patternLines[0];
    EXPECT_FLOAT_EQ(float(first.angle), 45);
    EXPECT_EQ(first.baseX, 0.0);
    EXPECT_NEAR(first.offsetX, -0.17678, 1e-5);
    EXPECT_NEAR(first.offsetY, 0.17678, 1e-5);
    EXPECT_TRUE(first.dashes.empty());
    // A trailing comma adds a dot.
    EXPECT_EQ(hatch.patternLines[1]->dashes, std::vector<double>{0.0});

    ACAD_HATCH dashed;
    // The pattern angle is added to the line's angle, 0 + 90, and the scale applies to base,
    // offset and dashes alike. The offset (0, .5) becomes (0, 1) and then (-1, 0); the dashes .25,
    // -.125, 0 become .5, -.25, 0.
    dashed.SetPattern(1, pat.path.c_str(), "Dash", 90, 2, true);
    ASSERT_EQ(dashed.patternLines.size(), 1u);
    const HATCH_PATTERN_DATA& line = *dashed.patternLines[0];
    EXPECT_FLOAT_EQ(float(line.angle), 90);
    EXPECT_NEAR(line.baseX, -4, 1e-5);  // (2, 4) turned by 90 degrees
    EXPECT_NEAR(line.baseY, 2, 1e-5);
    EXPECT_NEAR(line.offsetX, -1, 1e-5);
    EXPECT_NEAR(line.offsetY, 0, 1e-5);
    // The parentheses keep the commas inside the braces from being taken as separators of the
    // macro's arguments.
    EXPECT_EQ(line.dashes, (std::vector<double>{0.5, -0.25, 0.0}));
    EXPECT_EQ(line.dashCount, 3);
    EXPECT_EQ(dashed.patternDouble, 1);

    // The pattern fields through the getters of both precisions; a name
    // fills at most 100 bytes with its terminator.
    int type = 0, isDouble = 0, lineCount = 0;
    double angle = 0, scale = 0;
    char name[100];
    dashed.GetPattern(&type, name, &angle, &scale, &isDouble, &lineCount);
    EXPECT_EQ(type, 1);
    EXPECT_STREQ(name, "Dash");
    EXPECT_EQ(angle, 90.0);
    EXPECT_EQ(scale, 2.0);
    EXPECT_EQ(isDouble, 1);
    EXPECT_EQ(lineCount, 1);
    float angleF = 0, scaleF = 0;
    // Null pointers leave out the fields that aren't wanted, and the type of the angle and scale
    // pointers picks the overload.
    dashed.GetPattern(nullptr, nullptr, &angleF, &scaleF, nullptr, nullptr);
    EXPECT_EQ(angleF, 90.0f);
    EXPECT_EQ(scaleF, 2.0f);
    dashed.patternName = std::string(150, 'P');
    // The name buffer has 100 bytes, so of the 150 letters 99 arrive, followed by the terminator.
    dashed.GetPattern(nullptr, name, &angle, &scale, nullptr, nullptr);
    EXPECT_EQ(std::string(name), std::string(99, 'P'));
    EXPECT_TRUE(Errors().empty());
}

// Pattern files of other writers: comment lines with one semicolon (of five
// words and more), comments after the values, CR LF line ends, tabs.
TEST_F(DxfTest, PatternFilesOfOtherWritersGiveTheirLines) {
    TestFolder folder;
    WriteBytes(folder.path() / "other.pat",
               "; pattern file written by another program\r\n"
               "*BRICKS, Brick courses\r\n"
               "; the bed joints of every course come first\r\n"
               "0, 0,0, 0,.25 ; bed joints\r\n"
               "90,\t0,0, .25,.25, .25,-.25\r\n"
               "\r\n"
               "*NEXT\r\n"
               "45, 0,0, 0,.125\r\n");
    ACAD_HATCH hatch;
    // Two lines must come out of BRICKS: the comment between the header and the first values is
    // not counted as a line, and "*NEXT" ends the pattern before its 45 degree line.
    hatch.SetPattern(1, (folder.text() + "other.pat").c_str(), "BRICKS", 0, 1, false);
    ASSERT_EQ(hatch.patternLines.size(), 2u);
    EXPECT_EQ(hatch.patternLineCount, 2);
    const HATCH_PATTERN_DATA& bed = *hatch.patternLines[0];
    EXPECT_FLOAT_EQ(float(bed.angle), 0);
    EXPECT_NEAR(bed.offsetY, 0.25, 1e-6);
    // The text after the semicolon must not be taken for dash values.
    EXPECT_TRUE(bed.dashes.empty());
    const HATCH_PATTERN_DATA& head = *hatch.patternLines[1];
    EXPECT_FLOAT_EQ(float(head.angle), 90);
    EXPECT_NEAR(head.offsetX, -0.25, 1e-6);  // (.25, .25) turned by 90 degrees
    EXPECT_NEAR(head.offsetY, 0.25, 1e-6);
    EXPECT_EQ(head.dashes, (std::vector<double>{0.25, -0.25}));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DxfTest, PatternFilesThatFailAreReported) {
    PatternFile pat;
    ACAD_HATCH hatch;
    // A name that the file doesn't hold is reported as a note, while a file that can't be opened
    // is an error. The single entry expected in Errors() below therefore also shows that this
    // first call added none.
    hatch.SetPattern(1, pat.path.c_str(), "NONE", 0, 1, false);
    EXPECT_TRUE(hatch.patternLines.empty());
    EXPECT_TRUE(Contains(Notes(), "在 " + pat.path + " 中找不到 NONE!"));
    const std::string missing = pat.folder.text() + "missing.pat";
    hatch.SetPattern(1, missing.c_str(), "GRID45", 0, 1, false);
    EXPECT_TRUE(hatch.patternLines.empty());
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "setPartternItem()函数打不开指定的填充文件：\n" + missing + "!\n ");
}

TEST_F(DxfTest, PatternNamesIgnoreTheCaseOfAsciiLettersOnly) {
    // "\x81\x41" and "\x81\x61" are two different double-byte characters
    // whose trail bytes look like "A" and "a".
    TestFolder folder;
    // A comparison that folded case byte by byte would turn the trail byte 0x61 into 0x41 and make
    // both names equal. The letters "Net" before it must still match "NET".
    WriteBytes(folder.path() / "gbk.pat", "*Net\x81\x41\n0, 0,0, 0,1\n");
    const std::string path = folder.text() + "gbk.pat";
    ACAD_HATCH found;
    // The first search differs from the file only in ASCII case and finds the line; the second
    // differs in the trail byte and must find nothing.
    found.SetPattern(1, path.c_str(), "NET\x81\x41", 0, 1, false);
    EXPECT_EQ(found.patternLines.size(), 1u);
    ACAD_HATCH other;
    other.SetPattern(1, path.c_str(), "NET\x81\x61", 0, 1, false);
    EXPECT_TRUE(other.patternLines.empty());
    EXPECT_TRUE(Contains(Notes(), "中找不到 NET\x81\x61!"));
}

TEST_F(DxfTest, AddHatchBuildsAClosedPolylinePath) {
    PatternFile pat;
    DXF drawing;
    drawing.NewDxf();
    // The id set on the drawing is handed to the hatch added next, which is checked below.
    drawing.SetEntityId(42);
    ACAD_HATCH* hatch = addSquareHatch(drawing, pat.path, "GRID45");
    ASSERT_NE(hatch, nullptr);
    EXPECT_EQ(hatch->id, 42u);
    // "BYLAYER" is stored as color 256, whereas a number given as text, like the "5" further down,
    // is stored as that number.
    EXPECT_EQ(hatch->color, 256);
    EXPECT_EQ(hatch->solidFill, 0);
    EXPECT_EQ(hatch->pathCount, 1);
    EXPECT_EQ(hatch->hatchStyle, 1);
    EXPECT_EQ(hatch->elevationPoint.z, 0.0);
    EXPECT_EQ(hatch->boundary.pathType, 2);
    EXPECT_EQ(hatch->boundary.polyline.vertexCount, 4);
    EXPECT_EQ(hatch->boundary.polyline.isClosed, 1);
    EXPECT_EQ(hatch->boundary.polyline.bulge[1], 0.5);
    // The building copy puts the file's pattern lines in reverse order.
    ASSERT_EQ(hatch->patternLines.size(), 2u);
    EXPECT_FLOAT_EQ(float(hatch->patternLines[0]->angle), 135);
    EXPECT_FLOAT_EQ(float(hatch->patternLines[1]->angle), 45);

    ACAD_HATCH* solid = addSquareHatch(drawing, pat.path, "SOLID");
    ASSERT_NE(solid, nullptr);
    // The SOLID entry of the file has a header but no lines, so the hatch has none either, and its
    // solidFill stays 0 in spite of the name.
    EXPECT_TRUE(solid->patternLines.empty());
    EXPECT_EQ(solid->solidFill, 0);
    // A missing pattern file still adds the hatch.
    const std::string missing = pat.folder.text() + "missing.pat";
    EXPECT_NE(addSquareHatch(drawing, missing, "SOLID"), nullptr);
    EXPECT_EQ(Errors().size(), 1u);
    // An unknown layer, unlike a missing pattern file, stops the hatch from being added. Hence
    // three entities below: GRID45, SOLID and the one whose file was missing.
    EXPECT_EQ(addSquareHatch(drawing, pat.path, "SOLID", 0, 1, "NOLAYER"), nullptr);
    EXPECT_EQ(Errors().back(), "Layer Name Error !");
    EXPECT_EQ(drawing.entities.size(), 3u);

    std::vector<float> x{0, 1, 1}, y{0, 0, 1}, bulge{0, 0, 0};
    // The float version takes the same path with three corners. With associative given as false
    // the field is 0.
    ACAD_HATCH* single = drawing.AddHatchF(x, y, bulge, pat.path.c_str(), "DASH", 0, 1, false, false, 0, "0", "5");
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->color, 5);
    EXPECT_EQ(single->associative, 0);
    EXPECT_EQ(single->boundary.polyline.vertexCount, 3);
}

TEST_F(DxfTest, HatchRecordForms) {
    PatternFile pat;
    DXF drawing;
    drawing.NewDxf();
    ACAD_HATCH* hatch = addSquareHatch(drawing, pat.path, "DASH");
    hatch->handle = 0x300;
    hatch->SetExValue1(7);
    // The order of the writing calls matters, because each one uses up handles. The R2000 form
    // takes two, 300 for the record and 301 for its group 330, leaving 0x302; the R12 form then
    // takes 302 alone and leaves 0x303.
    const std::string r2000 = R2000Of(*hatch);
    EXPECT_TRUE(r2000.starts_with(Lines({"  0", "HATCH", "  5", "300", "  330", "301", "100", "AcDbEntity", "  8", "0",
                                         " 62", "256", "100", "AcDbHatch", " 10", "0.000000"})));
    // The extended data ends the record.
    EXPECT_TRUE(r2000.ends_with(Lines({" 98", "0", "1001", "RAVEVO", "1000", "RKEX", "1002", "{", "1071", "7", "1002",
                                       "}"})));
    // Each vertex is written as 10, 20 and 42. The bulge is written even where it is 0, since
    // group 72 announces bulges for the whole path.
    EXPECT_TRUE(Contains(r2000, Lines({" 91", "1", " 92", "2", " 72", "1", " 73", "1", " 93", "4", " 10", "0.000000",
                                       " 20", "0.000000", " 42", "0.000000", " 10", "10.000000"})));
    // At scale 1 and angle 0 the DASH values appear as they stand in the file: base (1, 2), offset
    // (0, .5) and three dashes after their count in group 79.
    EXPECT_TRUE(Contains(r2000, Lines({" 97", "0", " 75", "1", " 76", "1", " 52", "0.000000", " 41", "1.000000", " 77",
                                       "0", " 78", "1", " 53", "0.000000", " 43", "1.000000", " 44", "2.000000", " 45",
                                       "0.000000", " 46", "0.500000", " 79", "3", " 49", "0.250000", " 49",
                                       "-0.125000", " 49", "0.000000", " 98", "0"})));
    EXPECT_EQ(hatch->handle, 0x302u);
    const std::string r12 = R12Of(*hatch);
    EXPECT_TRUE(Contains(r12, Lines({"  5", "302", "100", "AcDbEntity"})));
    // R12 numbers have two decimals where R2000 numbers have six.
    EXPECT_TRUE(Contains(r12, Lines({" 45", "0.00", " 46", "0.50"})));
    EXPECT_TRUE(r12.ends_with(Lines({" 98", "0", "1001", "RAVEVO", "1000", "RKEX", "1002", "{", "1071", "7", "1002",
                                     "}"})));
    EXPECT_EQ(hatch->handle, 0x303u);
    // With the flag at 0 the hatch writes nothing at all, not even an empty record.
    hatch->exportFlag = 0;
    EXPECT_EQ(R12Of(*hatch), "");
}

TEST_F(DxfTest, HatchesInR12FilesOnlyWhenAsked) {
    PatternFile pat;
    DXF drawing;
    drawing.NewDxf();
    addSquareHatch(drawing, pat.path, "SOLID");
    auto block = std::make_unique<ACAD_BLOCK>();
    block->name = "HB";
    auto inBlock = std::make_unique<ACAD_HATCH>();
    // The block gets a hatch of its own, because its entity list owns what it holds and can't
    // share the drawing's object.
    inBlock->CopyFrom(static_cast<ACAD_HATCH&>(*drawing.entities[0]));
    block->entities.push_back(std::move(inBlock));
    drawing.blocks.push_back(std::move(block));
    const std::string path = pat.folder.text() + "h.dxf";
    // With 0 as second argument the drawing's own hatch is left out, but the one inside the block
    // is still written.
    ASSERT_EQ(drawing.SaveDxfR12(path.c_str(), 0), 1);
    std::string text = ReadBytes(path);
    // Equal first and last positions would also result if the word were absent altogether; the
    // next check rules that out, since "not found" is the largest position.
    EXPECT_EQ(text.find("HATCH"), text.rfind("HATCH"));  // the block's only
    EXPECT_LT(text.find("HATCH"), text.find("ENTITIES"));
    ASSERT_EQ(drawing.SaveDxfR2000(path.c_str()), 1);
    text = ReadBytes(path);
    // The R2000 form has no such choice: a hatch must also stand after the start of the entities.
    EXPECT_GT(text.rfind("HATCH"), text.find("ENTITIES"));
}

TEST_F(DxfTest, HatchReadingTakesTheFirstPathAndConsistentCounts) {
    // Two paths: an edge path with a line and an arc edge (and an elliptic
    // arc, which is not read), then a polyline path whose 330 handles are
    // collected as well. Counts in the file overstate what is there.
    const std::string record = Lines({
        "  0", "HATCH", "  5", "A1", "  8", "H", " 62", "3", " 10", "0", " 20", "0", " 30", "0", "  2", "NET",
        " 70", "0", " 71", "1", " 91", "2",
        " 92", "1", " 93", "5",
        " 72", "1", " 10", "0", " 20", "0", " 11", "5", " 21", "0",
        " 72", "2", " 10", "5", " 20", "5", " 40", "5", " 50", "270", " 51", "90", " 73", "1",
        " 72", "3", " 10", "1", " 20", "1", " 11", "2", " 21", "0", " 40", "0.5", " 50", "0", " 51", "360", " 73", "1",
        " 97", "3", "330", "1F", "330", "2E",
        " 92", "2", " 72", "1", " 73", "1", " 93", "3", " 10", "0", " 20", "0", " 42", "0", " 10", "1", " 20", "0",
        " 97", "1", "330", "3D",
        " 75", "1", " 76", "1", " 52", "0", " 41", "1", " 77", "0", " 78", "9",
        " 53", "45", " 43", "0", " 44", "0", " 45", "-1", " 46", "1", " 79", "4", " 49", "1", " 49", "-1",
        " 53", "135", " 43", "0", " 44", "0", " 45", "-1", " 46", "-1", " 79", "0",
        " 98", "1", " 10", "5", " 20", "7",
        "  0", "MTEXT"});
    DxfReader reader(record);
    ACAD_HATCH hatch;
    // Group codes mean different things in different parts of the record: 10 and 20 serve the
    // elevation, edges, vertices and seeds in turn. A reader that lost its place would show up in
    // the elevation, which must stay 0, or in the seed (5, 7).
    ASSERT_EQ(hatch.ReadDxf(reader), 1);
    EXPECT_EQ(hatch.handle, 0xA1u);
    EXPECT_EQ(hatch.layer, "H");
    EXPECT_EQ(hatch.color, 3);
    // The number of paths is kept as the file gives it, 2, although only the first path's geometry
    // is stored.
    EXPECT_EQ(hatch.pathCount, 2);
    EXPECT_EQ(hatch.boundary.pathType, 1);
    EXPECT_EQ(edgeKinds(hatch), (std::vector<int>{0, 1}));
    // Group 93 says 5, three edges follow, and two of them are of kinds that are read. The count
    // stored is that of the stored edges.
    EXPECT_EQ(hatch.boundary.edgeCount, 2);
    auto* arc = dynamic_cast<HATCH_ARC_EDGEDATA*>(hatch.boundary.edges[1].get());
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->radius, 5.0);
    EXPECT_EQ(arc->endAngle, 90.0);
    EXPECT_EQ(arc->counterClockwise, 1);
    // The first path announces three handles but lists two, 1F and 2E; the second adds 3D. The
    // count of 3 is the length of this list.
    EXPECT_EQ(hatch.boundary.sourceHandles, (std::vector<uint32_t>{0x1F, 0x2E, 0x3D}));
    EXPECT_EQ(hatch.boundary.sourceCount, 3);
    ASSERT_EQ(hatch.patternLines.size(), 2u);
    // Group 78 says 9 and two lines follow; likewise group 79 of the first line says 4 and two
    // dashes follow.
    EXPECT_EQ(hatch.patternLineCount, 2);
    EXPECT_EQ(hatch.patternLines[0]->dashes, (std::vector<double>{1, -1}));
    EXPECT_EQ(hatch.patternLines[0]->dashCount, 2);
    EXPECT_EQ(hatch.patternLines[1]->angle, 135.0);
    EXPECT_EQ(hatch.seedX, std::vector<double>{5});
    EXPECT_EQ(hatch.seedY, std::vector<double>{7});
    EXPECT_EQ(hatch.elevationPoint.x, 0.0);
    EXPECT_EQ(hatch.elevationPoint.z, 0.0);  // read over the reset value 1
    // MTEXT ends the record.
    int32_t code = 0;
    std::string_view value;
    // ReadDxf must leave the pair that opens the next record to be read again, otherwise the
    // caller would miss that entity.
    ASSERT_TRUE(reader.ReadPair(code, value));
    EXPECT_EQ(value, "MTEXT");

    // Written back, every count agrees with what follows it.
    hatch.handle = 0x10;
    DxfReader again(R12Of(hatch));
    ACAD_HATCH back;
    ASSERT_EQ(back.ReadDxf(again), 1);
    // Writing above moved the handle of one hatch on, while the other read 0x10 from the text.
    // Both are set back so that the two records can be compared as whole texts.
    back.handle = hatch.handle = 0x10;
    EXPECT_EQ(R12Of(back), R12Of(hatch));
    EXPECT_TRUE(Contains(R12Of(hatch), Lines({" 78", "2", " 53"})));
    EXPECT_TRUE(Contains(R12Of(hatch), Lines({" 92", "1", " 93", "2", " 72", "1"})));
}

TEST_F(DxfTest, EdgesAfterASplineEdgeAreReadWhateverItsFitData) {
    // A spline edge (not read) of a file of AutoCAD 2010 or later ends with
    // its fit data: group 97 with the number of fit points, the points (11,
    // 21) and the tangents at both ends (12, 22, 13, 23). That 97 is not the
    // path's count of source handles: the edges after it are the path's.
    const std::string spline = Lines({" 72", "4", " 94", "3", " 73", "0", " 74", "0", " 95", "8", " 96", "4",
                                      " 40", "0", " 40", "0", " 40", "0", " 40", "0", " 40", "1", " 40", "1",
                                      " 40", "1", " 40", "1", " 10", "5", " 20", "0", " 10", "6", " 20", "2",
                                      " 10", "6", " 20", "3", " 10", "5", " 20", "5"});
    const std::string lineIn = Lines({" 72", "1", " 10", "0", " 20", "0", " 11", "5", " 21", "0"});
    const std::string lineOut = Lines({" 72", "1", " 10", "5", " 20", "5", " 11", "0", " 21", "0"});
    const std::string fitPoints = Lines({" 97", "2", " 11", "5", " 21", "0", " 11", "5", " 21", "5"});
    const std::string tangents = Lines({" 12", "1", " 22", "0", " 13", "0", " 23", "1"});
    struct Case {
        const char* name;
        std::string edges;  // " 93" and what follows it up to the path's end
        std::vector<std::string> lines;
        std::vector<uint32_t> sources;
    };
    // A 97 after the spline can mean two things, and what follows decides. Followed by points or
    // by another edge it belongs to the spline; followed by 330 it counts source handles. With two
    // in a row, as in " 97 0, 97 1, 330 4C", the first is the spline's and the second the path's.
    const Case cases[] = {
        {"fit points and tangents, then a line edge",
         Lines({" 93", "3"}) + lineIn + spline + fitPoints + tangents + lineOut + Lines({" 97", "1", "330", "1F"}),
         {"0,0 5,0", "5,5 0,0"}, {0x1F}},
        {"fit points, then a line edge", Lines({" 93", "3"}) + lineIn + spline + fitPoints + lineOut +
                                             Lines({" 97", "0"}),
         {"0,0 5,0", "5,5 0,0"}, {}},
        {"no fit points, then a line edge",
         Lines({" 93", "3"}) + lineIn + spline + Lines({" 97", "0"}) + lineOut + Lines({" 97", "1", "330", "2E"}),
         {"0,0 5,0", "5,5 0,0"}, {0x2E}},
        {"the last edge, with fit points",
         Lines({" 93", "2"}) + lineIn + spline + fitPoints + Lines({" 97", "1", "330", "3D"}), {"0,0 5,0"}, {0x3D}},
        {"the last edge, no fit points", Lines({" 93", "2"}) + lineIn + spline + Lines({" 97", "0", " 97", "1",
                                                                                             "330", "4C"}),
         {"0,0 5,0"}, {0x4C}},
        {"the last edge, as files before 2010 write it",
         Lines({" 93", "2"}) + lineIn + spline + Lines({" 97", "1", "330", "5B"}), {"0,0 5,0"}, {0x5B}},
        {"the last edge, before 2010 and without source handles",
         Lines({" 93", "2"}) + lineIn + spline + Lines({" 97", "0"}), {"0,0 5,0"}, {}},
    };
    for (const Case& c : cases) {
        // Names the case in the message of a failed check, as all cases run through the same
        // lines.
        SCOPED_TRACE(c.name);
        DxfReader reader(Lines({"  0", "HATCH", "  8", "H", "  2", "SOLID", " 70", "1", " 91", "1", " 92", "1"}) +
                         c.edges + Lines({" 75", "1", " 76", "1", " 98", "0", "  0", "LINE", "  8", "NEXT"}));
        ACAD_HATCH hatch;
        ASSERT_EQ(hatch.ReadDxf(reader), 1);
        EXPECT_EQ(lineEdges(hatch), c.lines);
        // The spline is counted by group 93 but not here: 93 of 3 with one spline gives 2.
        EXPECT_EQ(hatch.boundary.edgeCount, int32_t(c.lines.size()));
        EXPECT_EQ(hatch.boundary.sourceHandles, c.sources);
        // Style and type come after or before the path in the record, and both must survive
        // whatever the spline edge ended with.
        EXPECT_EQ(hatch.hatchStyle, 1);
        EXPECT_EQ(hatch.patternType, 1);
        int32_t code = 0;
        std::string_view value;
        ASSERT_TRUE(reader.ReadPair(code, value));
        EXPECT_EQ(value, "LINE");
    }
}

TEST_F(DxfTest, HatchesOfAnotherWriterWithSplineEdgesKeepTheirLineEdges) {
    // Written by ezdxf 0.18 as R2013: a solid hatch bounded by a line, a
    // spline through three fit points and two more lines; a line; a hatch
    // of a line and a spline edge whose source object is that line; a
    // line on layer AFTER.
    DXF drawing;
    drawing.NewDxf();
    ASSERT_EQ(drawing.ReadDxfFile(dataFile("hatch_spline_edges_r2013.dxf").c_str()), 1);
    // (A hatch taken into the drawing is a copy, which lists its edges in
    // reverse order.)
    auto check = [](DXF& read) {
        ASSERT_EQ(read.entities.size(), 4u);
        std::vector<std::string> first = lineEdges(entityAs<ACAD_HATCH>(read, 0));
        // Each reading turns the order of the edges round once more, so sorting lets one list
        // serve both calls.
        std::sort(first.begin(), first.end());
        EXPECT_EQ(first, (std::vector<std::string>{"0,0 10,0", "0,10 0,0", "10,10 0,10"}));
        const auto& second = entityAs<ACAD_HATCH>(read, 2);
        EXPECT_EQ(lineEdges(second), std::vector<std::string>{"20,10 20,0"});
        EXPECT_EQ(second.boundary.sourceHandles, std::vector<uint32_t>{0x30});
        EXPECT_EQ(entityAs<ACAD_LINE>(read, 1).start.x, 20.0);
        EXPECT_EQ(entityAs<ACAD_LINE>(read, 3).layer, "AFTER");
    };
    check(drawing);
    // Saved, the edges that were read stay, with counts that match them.
    TestFolder folder;
    const std::string path = folder.text() + "saved.dxf";
    ASSERT_EQ(drawing.SaveDxfR2000(path.c_str()), 1);
    // The path had four edges; without the spline three are left, and group 93 has to say so.
    EXPECT_TRUE(Contains(lf(ReadBytes(path)), Lines({" 92", "1", " 93", "3", " 72", "1"})));
    DXF back;
    back.NewDxf();
    ASSERT_EQ(back.ReadDxfFile(path.c_str()), 1);
    check(back);
}

TEST_F(DxfTest, HatchPolylinePathsWithMissingValuesStayConsistent) {
    // The second vertex lacks its bulge and the third its y, and both counts are far larger than
    // what follows them. The text also ends without another record.
    DxfReader reader(Lines({"  0", "HATCH", " 91", "1", " 92", "2", " 72", "1", " 73", "1", " 93", "1000000",
                            " 10", "1", " 20", "2", " 42", "0.5", " 10", "3", " 20", "4", " 10", "9",
                            " 97", "0", " 75", "0", " 98", "1000000000", " 10", "1"}));
    ACAD_HATCH hatch;
    ASSERT_EQ(hatch.ReadDxf(reader), 1);
    const HATCH_POLYLINE_DATA& path = hatch.boundary.polyline;
    // The vertex (3, 4) is kept with bulge 0, but the one with only x = 9 is dropped, so x, y and
    // bulge stay equally long.
    EXPECT_EQ(path.vertexCount, 2);
    EXPECT_EQ(path.x, (std::vector<double>{1, 3}));
    EXPECT_EQ(path.bulge, (std::vector<double>{0.5, 0}));
    EXPECT_EQ(hatch.seedCount, 1);
    // A seed without y is kept, unlike such a vertex, and gets y = 0.
    EXPECT_EQ(hatch.seedY, std::vector<double>{0});
    EXPECT_TRUE(Contains(R12Of(hatch), Lines({" 93", "2", " 10", "1.00", " 20", "2.00", " 42", "0.50"})));
    EXPECT_TRUE(Contains(R12Of(hatch), Lines({" 98", "1", " 10", "1.00", " 20", "0.00"})));
}

TEST_F(DxfTest, HatchCopiesAreDeepAndReversed) {
    ACAD_HATCH source;
    source.boundary.pathType = 1;
    source.boundary.edges.push_back(std::make_unique<HATCH_LINE_EDGEDATA>());
    source.boundary.edges.push_back(std::make_unique<HATCH_ARC_EDGEDATA>());
    source.boundary.edgeCount = 2;
    source.AddPatternLine(10, 0, 0, 1, 1, 0, nullptr);
    source.AddPatternLine(20, 0, 0, 1, 1, 0, nullptr);
    source.layer = "L";
    source.handle = 5;
    DXF owner;
    source.owner = &owner;
    ACAD_HATCH copy;
    const uint32_t ownHandle = copy.handle;
    copy.CopyFrom(source);
    EXPECT_EQ(edgeKinds(copy), (std::vector<int>{1, 0}));
    EXPECT_EQ(copy.patternLines[0]->angle, 20.0);
    EXPECT_EQ(copy.layer, "L");
    // The handle identifies one entity, so the copy keeps its own, and it belongs to no drawing
    // until it is added to one.
    EXPECT_EQ(copy.handle, ownHandle);
    EXPECT_EQ(copy.owner, nullptr);
    // Because of the reversal the copy's first edge is the counterpart of the source's second;
    // they must be separate objects.
    EXPECT_NE(copy.boundary.edges[0].get(), source.boundary.edges[1].get());
}

TEST_F(DxfTest, HatchBoundaryFromFourLines) {
    DXF drawing;
    drawing.NewDxf();
    drawing.AddLine(-1, 0, 0, 11, 0, 0, 1, "0", "1", "BYLAYER");   // bottom
    drawing.AddPoint(5, 5, 0, "0");                                 // not a line
    drawing.AddLine(10, -1, 0, 10, 6, 0, 1, "0", "1", "BYLAYER");  // right
    drawing.AddLine(-1, 5, 0, 11, 5, 0, 1, "0", "1", "BYLAYER");   // top
    drawing.AddLine(0, -1, 0, 0, 6, 0, 1, "0", "1", "BYLAYER");    // left
    // Positions count from 1: 1 is the bottom line, and 2 is the point, which is skipped.
    const int positions[] = {1, 2, 3, 4, 5};
    ACAD_HATCH hatch;
    hatch.SetBoundaryFromLines(2, positions, 5, drawing.entities);
    const HATCH_POLYLINE_DATA& path = hatch.boundary.polyline;
    ASSERT_EQ(path.x.size(), 4u);
    // The lines overshoot each other by 1, so the corners are intersections and not end points:
    // right x = 10 meets top y = 5 in (10, 5). From there the path goes on to (0, 5), (0, 0) and
    // (10, 0).
    EXPECT_EQ(path.x, (std::vector<double>{10, 0, 0, 10}));
    EXPECT_EQ(path.y, (std::vector<double>{5, 5, 0, 0}));
    EXPECT_EQ(path.vertexCount, 4);
    EXPECT_EQ(path.bulge.size(), 4u);
    EXPECT_EQ(path.isClosed, 1);
    EXPECT_EQ(hatch.boundary.pathType, 2);
}
