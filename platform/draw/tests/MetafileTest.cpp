/*
 * Tests reading, playing and writing metafiles. For reading, wmfFile assembles the file bytes word
 * by word, the fixture's play parses them and replays the picture onto a recording context, and
 * the tests compare the logged records in device units. For writing, a metafile context is drawn
 * on, metafileData returns its bytes, and those are parsed or played again. Record parameters are
 * listed in file order, which puts the last argument first: y before x, and bottom, right, top,
 * left for a box.
 */
#include "platform/draw/DrawContext.h"
#include "platform/draw/Metafile.h"
#include "platform/draw/Screen.h"

#include "DrawTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform::draw;

namespace {

// Little-endian words and double words, as a metafile file holds them.
void wmfWord(std::string& out, uint32_t v) {
    // The low byte goes first and bits above 16 are dropped, so a caller with a wider value has to
    // split it as wmfDword does.
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}

void wmfDword(std::string& out, uint32_t v) {
    wmfWord(out, v & 0xFFFF);
    wmfWord(out, v >> 16);
}

// A metafile file written word by word: the 18-byte header, then each
// record as (function, parameter words), then the end record unless left out.
std::string wmfFile(const std::vector<std::pair<uint16_t, std::vector<uint16_t>>>& records, bool withEnd = true) {
    // The records are built first because the header, which precedes them in the file, holds the
    // total size.
    std::string body;
    for (const auto& [function, params] : records) {
        // A record's size is in words and counts its own head, two words of size and one of
        // function: a lineTo with two parameters has size 5.
        wmfDword(body, uint32_t(3 + params.size()));
        wmfWord(body, function);
        for (uint16_t p : params) wmfWord(body, p);
    }
    // The end record is a bare head: size 3, function 0.
    if (withEnd) {
        wmfDword(body, 3);
        wmfWord(body, 0);
    }
    std::string out;
    wmfWord(out, 1);
    wmfWord(out, 9);
    wmfWord(out, 0x0300);
    // The size covers header and records in words. One lineTo (5 words) and the end record (3
    // words) make 16 bytes, so (18 + 16) / 2 = 17.
    wmfDword(out, uint32_t((18 + body.size()) / 2));
    // The object count and the largest record size are fixed numbers here, not computed from the
    // records passed in.
    wmfWord(out, 4);
    wmfDword(out, 16);
    wmfWord(out, 0);
    return out + body;
}

std::vector<DrawRecord> recordsOf(const DrawContext& dc, const std::string& op) {
    std::vector<DrawRecord> out;
    // Matches are copied in the order they were logged, so the result does not depend on the
    // context staying alive.
    for (const DrawRecord& r : dc.records()) {
        if (r.op == op) out.push_back(r);
    }
    return out;
}

// One fixture serves two suites: the aliases below let the reading tests run as MetafileRecords
// and the writing tests as MetafileContext.
class MetafileFixture : public drawtest::PinnedScreenTest {
protected:

    // Plays `bytes` onto a recording screen context into `target`.
    std::unique_ptr<DrawContext> play(const std::string& bytes, const Rect& target,
                                      std::optional<Rect> frame = std::nullopt) {
        // A function that returns a value cannot use ASSERT, so a failed parse is reported here
        // and the caller receives a context on which nothing was played.
        const std::optional<Metafile> picture = Metafile::parse(bytes);
        EXPECT_TRUE(picture.has_value());
        auto dc = DrawContext::createRecording(DeviceKind::Window, {});
        if (picture) picture->play(*dc, target, frame);
        return dc;
    }
};

}  // namespace

using MetafileContext = MetafileFixture;
using MetafileRecords = MetafileFixture;

TEST_F(MetafileRecords, RefusesDamagedFiles) {
    const std::string good = wmfFile({{META_LINETO, {10, 20}}});
    std::string badType = good;
    // Byte 0 is the low byte of the type word, which wmfFile writes as 1; byte 2 below is the low
    // byte of the header size, written as 9.
    badType[0] = 3;
    std::string badHeaderSize = good;
    badHeaderSize[2] = 8;
    // The end record is left out so that the malformed record appended next directly follows the
    // header.
    std::string shortRecord = wmfFile({}, false);
    wmfDword(shortRecord, 2);  // a record of 2 words cannot hold its own head
    wmfWord(shortRecord, META_LINETO);
    std::string pastEnd = wmfFile({}, false);
    // The record claims 40 words but holds 4: two of size, the function and one parameter.
    wmfDword(pastEnd, 40);
    wmfWord(pastEnd, META_POLYLINE);
    wmfWord(pastEnd, 3);
    const struct {
        const char* name;
        std::string bytes;
        bool valid;
    } cases[] = {
        {"good", good, true},
        {"no end record, records fill the file", wmfFile({{META_LINETO, {1, 2}}}, false), true},
        {"shorter than the header", good.substr(0, 17), false},
        {"unknown type", badType, false},
        {"wrong header size", badHeaderSize, false},
        {"record under 3 words", shortRecord, false},
        {"record past the end", pastEnd, false},
        {"odd bytes after the last record", wmfFile({{META_LINETO, {1, 2}}}, false) + "x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Metafile::parse(c.bytes).has_value(), c.valid) << c.name;
    }
    const std::optional<Metafile> parsed = Metafile::parse(good);
    ASSERT_TRUE(parsed);
    // The file also holds an end record, yet only the lineTo is listed, and its parameters keep
    // the file order of y, then x.
    ASSERT_EQ(parsed->records().size(), 1u);
    EXPECT_EQ(parsed->records()[0].params, (std::vector<int32_t>{10, 20}));
}

TEST_F(MetafileRecords, WindowIsMappedOntoTheTarget) {
    // Window (100, 50) wide 200 x 100 onto a target of 400 x 50 at (10, 20):
    // x doubles, y halves.
    const std::string bytes = wmfFile({
        {META_SETMAPMODE, {MM_ANISOTROPIC}},
        {META_SETWINDOWORG, {50, 100}},
        {META_SETWINDOWEXT, {100, 200}},
        {META_MOVETO, {50, 100}},
        {META_LINETO, {150, 300}},
        {META_RECTANGLE, {110, 160, 60, 120}},
        {META_SETPIXEL, {0x00FF, 0x0000, 100, 200}},
    });
    // A point maps to x = 10 + (x - 100) * 2 and y = 20 + (y - 50) / 2. The rectangle's words 110,
    // 160, 60, 120 are bottom, right, top, left, so its corner (120, 60) lands on (50, 25) and
    // (160, 110) on (130, 50). The pixel at (200, 100) lands on (210, 45); its colour comes first,
    // as two words with the low word leading and red in the lowest byte.
    auto dc = play(bytes, Rect{10, 20, 410, 70});
    const auto lines = recordsOf(*dc, "lineTo");
    ASSERT_EQ(lines.size(), 1u);
    // The log has no separate entry to look for from moveTo: the line's record carries both its
    // start and its end.
    EXPECT_EQ(lines[0].points, (std::vector<Point>{{10, 20}, {410, 70}}));
    const auto boxes = recordsOf(*dc, "rectangle");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].points, (std::vector<Point>{{50, 25}, {130, 50}}));
    const auto pixels = recordsOf(*dc, "setPixel");
    ASSERT_EQ(pixels.size(), 1u);
    EXPECT_EQ(pixels[0].points[0], (Point{210, 45}));
    EXPECT_EQ(pixels[0].color, rgb(255, 0, 0));
}

// In the first case the two scales would be 200 / 100 = 2 and 200 / 50 = 4; the smaller one is
// used for both axes, so the picture is 100 high and the spare 100 is split into 50 above and 50
// below. In the second case the height word is -100 stored in 16 bits and must be read back as
// signed: y = 0 maps to (0 - 100) / -100 * 200 = 200, the bottom edge.
TEST_F(MetafileRecords, IsotropicWindowsKeepTheirAspectAndUpwardWindowsTurnOver) {
    const struct {
        const char* name;
        std::vector<std::pair<uint16_t, std::vector<uint16_t>>> records;
        std::vector<Point> line;
    } cases[] = {
        // 100 x 50 at one scale (2) in 200 x 200: centred with bands above and below.
        {"isotropic",
         {{META_SETMAPMODE, {MM_ISOTROPIC}}, {META_SETWINDOWEXT, {50, 100}}, {META_MOVETO, {0, 0}},
          {META_LINETO, {50, 100}}},
         {{0, 50}, {200, 150}}},
        // y running up from 100 to 0: (0, 100) is the top-left corner.
        {"negative y extent",
         {{META_SETWINDOWORG, {100, 0}}, {META_SETWINDOWEXT, {uint16_t(-100), 100}}, {META_MOVETO, {100, 0}},
          {META_LINETO, {0, 100}}},
         {{0, 0}, {200, 200}}},
    };
    for (const auto& c : cases) {
        auto dc = play(wmfFile(c.records), Rect{0, 0, 200, 200});
        const auto lines = recordsOf(*dc, "lineTo");
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0].points, c.line) << c.name;
    }
}

// With no window records, play maps the frame if the caller gives one, otherwise the bounds of
// what is drawn. The bounds here are 40 x 20, so onto 80 x 40 the scale is 2 and the first point
// moves to the corner. The frame also gives scale 2 but starts at (0, 0), so (10, 10) becomes (20,
// 20).
TEST_F(MetafileRecords, WithoutAWindowTheFrameOrTheBoundsAreMapped) {
    const std::string bytes = wmfFile({{META_MOVETO, {10, 10}}, {META_LINETO, {30, 50}}});
    // Bounds (10, 10)-(50, 30) onto 80 x 40.
    auto byBounds = play(bytes, Rect{0, 0, 80, 40});
    EXPECT_EQ(recordsOf(*byBounds, "lineTo")[0].points, (std::vector<Point>{{0, 0}, {80, 40}}));
    // A frame (0, 0)-(100, 100) onto 200 x 200.
    auto byFrame = play(bytes, Rect{0, 0, 200, 200}, Rect{0, 0, 100, 100});
    EXPECT_EQ(recordsOf(*byFrame, "lineTo")[0].points, (std::vector<Point>{{20, 20}, {100, 60}}));
}

// Create records do not name a place; select and delete records refer to objects by number, so the
// reader must hand out places exactly as the writer assumed. Had the second pen gone to place 2,
// selecting 0 would find nothing and the rectangle would not be blue.
TEST_F(MetafileRecords, ObjectsTakeTheLowestFreePlace) {
    const std::string bytes = wmfFile({
        {META_SETWINDOWEXT, {100, 100}},
        {META_CREATEPENINDIRECT, {0, 1, 0, 0x00FF, 0}},       // place 0: red pen
        {META_CREATEBRUSHINDIRECT, {0, 0xFF00, 0x0000, 0}},   // place 1: green brush
        {META_DELETEOBJECT, {0}},
        {META_CREATEPENINDIRECT, {0, 4, 0, 0x0000, 0x00FF}},  // place 0 again: blue pen of width 4
        {META_SELECTOBJECT, {0}},
        {META_SELECTOBJECT, {1}},
        {META_SELECTOBJECT, {7}},                              // no such object: ignored
        {META_RECTANGLE, {20, 20, 10, 10}},
    });
    auto dc = play(bytes, Rect{0, 0, 200, 200});
    const auto boxes = recordsOf(*dc, "rectangle");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].pen.color, rgb(0, 0, 255));
    // The window is 100 wide and the target 200, so the pen width 4 becomes 8.
    EXPECT_EQ(boxes[0].pen.width, 8);  // scaled with the picture
    EXPECT_EQ(boxes[0].brush, Brush::solid(rgb(0, 255, 0)));
    // What the records selected does not stay on the context.
    EXPECT_EQ(dc->pen(), Pen{});
}

// A count is checked against the words its record really holds before anything is drawn. The
// polypolygon announces 3 and 40 points where four words, two points, follow the counts; the text
// announces 200 bytes where one word holds 2. The valid polyline comes last, so the single logged
// record also shows that playing goes on after a bad one.
TEST_F(MetafileRecords, CountsThatOverrunTheRecordDrawNothing) {
    const std::string bytes = wmfFile({
        {META_SETWINDOWEXT, {100, 100}},
        {META_POLYLINE, {5, 0, 0, 10, 10}},            // 5 points announced, 2 held
        {META_POLYPOLYGON, {2, 3, 40, 0, 0, 10, 0}},   // counts past the data
        {META_TEXTOUT, {200, 0x4241}},                 // 200 bytes announced
        {META_POLYLINE, {2, 0, 0, 10, 10}},
    });
    auto dc = play(bytes, Rect{0, 0, 100, 100});
    ASSERT_EQ(dc->records().size(), 1u);
    EXPECT_EQ(dc->records()[0].op, "polyline");
}

// The arc's words are end y, end x, start y, start x, then bottom, right, top, left of the
// circle's box. The arc is logged as a polyline, so its direction can be read from the order of
// the points.
TEST_F(MetafileRecords, ArcsRunCounterClockwiseFromStartToEnd) {
    // Quarter arc of the circle (0, 0)-(100, 100) from the right (100, 50)
    // up to the top (50, 0).
    const std::string bytes = wmfFile({
        {META_SETWINDOWEXT, {100, 100}},
        {META_ARC, {0, 50, 50, 100, 100, 100, 0, 0}},
    });
    auto dc = play(bytes, Rect{0, 0, 100, 100});
    const auto arcs = recordsOf(*dc, "polyline");
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0].points.front(), (Point{100, 50}));
    EXPECT_EQ(arcs[0].points.back(), (Point{50, 0}));
    // The short way stays in the upper right quarter; an arc run the other way would pass through
    // the other three and break one of these limits.
    for (const Point& p : arcs[0].points) {
        EXPECT_GE(p.x, 50);
        EXPECT_LE(p.y, 50);
    }
}

// Drawing on a metafile context yields a file whose header, record order and parameters are
// checked byte by byte or after parsing.
TEST_F(MetafileContext, WritesTheHeaderAndRecordsOfWhatIsDrawn) {
    auto dc = DrawContext::createMetafile();
    EXPECT_TRUE(dc->isMetafile());
    dc->setMetafileWindow(Point{0, 0}, Size{300, 200});
    dc->setBkColor(0);
    dc->selectPen(Pen::solid(1, rgb(255, 0, 0)));
    dc->moveTo(Point{10, 10});
    dc->lineTo(Point{50, 10});
    dc->lineTo(Point{50, 60});  // continues: no second move
    dc->selectBrush(Brush::solid(rgb(0, 0, 255)));
    dc->rectangle(Rect{5, 5, 25, 15});
    const std::string bytes = dc->metafileData();

    ASSERT_GE(bytes.size(), 18u);
    EXPECT_EQ(bytes.substr(0, 6), std::string("\x01\x00\x09\x00\x00\x03", 6));
    // The size is a double word at byte 6. Its three low bytes are enough for a file this small.
    const uint32_t sizeInWords = uint8_t(bytes[6]) | uint8_t(bytes[7]) << 8 | uint8_t(bytes[8]) << 16;
    EXPECT_EQ(sizeInWords * 2, bytes.size());
    EXPECT_EQ(uint8_t(bytes[10]), 2);  // a pen and a brush alive at once
    // The file must close with the end record: size 3 as a double word, then function 0.
    EXPECT_EQ(bytes.substr(bytes.size() - 6), std::string("\x03\x00\x00\x00\x00\x00", 6));

    const std::optional<Metafile> parsed = Metafile::parse(bytes);
    ASSERT_TRUE(parsed);
    std::vector<uint16_t> functions;
    for (const MetafileRecord& r : parsed->records()) functions.push_back(r.function);
    // Records need not follow the order of the calls: setBkColor is called before the pen is
    // selected, but its record is expected after the rectangle, together with a background mode
    // that the test never sets. Objects are created and selected just ahead of the drawing that
    // uses them.
    const std::vector<uint16_t> expected{META_SETMAPMODE,        META_SETWINDOWORG,        META_SETWINDOWEXT,
                                         META_CREATEPENINDIRECT, META_SELECTOBJECT,        META_MOVETO,
                                         META_LINETO,            META_LINETO,              META_CREATEBRUSHINDIRECT,
                                         META_SELECTOBJECT,      META_RECTANGLE,           META_SETBKCOLOR,
                                         META_SETBKMODE};
    EXPECT_EQ(functions, expected);
    EXPECT_EQ(parsed->records()[2].params, (std::vector<int32_t>{200, 300}));
    // The colour of a pen record starts at parameter 3, after the style and the two width words.
    EXPECT_EQ(metafileColor(parsed->records()[3], 3), rgb(255, 0, 0));
    EXPECT_EQ(parsed->records()[10].params, (std::vector<int32_t>{15, 25, 5, 5}));
}

// A 100 x 50 window is played onto 200 x 100, so lengths double: pen width 3 becomes 6 and font
// height -10 becomes -20. The escapement is an angle and the hatch a pattern number, so both come
// back unchanged.
TEST_F(MetafileContext, PlaysBackAsDrawnAtAnyScale) {
    auto writer = DrawContext::createMetafile();
    writer->setMetafileWindow(Point{0, 0}, Size{100, 50});
    writer->selectPen(Pen::solid(3, rgb(0, 128, 0)));
    writer->selectBrush(Brush::hatched(HS_DIAGCROSS, rgb(1, 2, 3)));
    writer->polygon(std::vector<Point>{{0, 0}, {40, 0}, {20, 30}});
    writer->ellipse(Rect{10, 10, 30, 20});
    LogFont face = defaultLogFont();
    face.height = -10;
    face.escapement = 900;
    writer->selectFont(Font::create(face));
    writer->setTextColor(rgb(9, 8, 7));
    writer->setTextAlign(TA_BASELINE | TA_CENTER);
    writer->setBkMode(TRANSPARENT);
    // The length is passed explicitly: two bytes for each Chinese character, one for the space and
    // one for the letter.
    writer->textOut(50, 25, std::string("\xD6\xD0\xCE\xC4 A", 6));  // "中文 A" in GBK
    writer->fillRegion(Region::fromPolygon(std::vector<Point>{{60, 0}, {90, 0}, {90, 40}}, WINDING),
                       Brush::solid(rgb(5, 5, 5)));
    const std::string bytes = writer->metafileData();

    auto dc = play(bytes, Rect{0, 0, 200, 100});
    const auto polygons = recordsOf(*dc, "polygon");
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_EQ(polygons[0].points, (std::vector<Point>{{0, 0}, {80, 0}, {40, 60}}));
    EXPECT_EQ(polygons[0].pen, Pen::solid(6, rgb(0, 128, 0)));
    EXPECT_EQ(polygons[0].brush, Brush::hatched(HS_DIAGCROSS, rgb(1, 2, 3)));
    const auto ellipses = recordsOf(*dc, "ellipse");
    ASSERT_EQ(ellipses.size(), 1u);
    EXPECT_EQ(ellipses[0].points, (std::vector<Point>{{20, 20}, {60, 40}}));
    const auto texts = recordsOf(*dc, "textOut");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "中文 A");
    EXPECT_EQ(texts[0].points[0], (Point{100, 50}));
    EXPECT_EQ(texts[0].color, rgb(9, 8, 7));
    EXPECT_EQ(texts[0].font.height, -20);
    EXPECT_EQ(texts[0].font.escapement, 900);
    EXPECT_EQ(texts[0].font.faceName, defaultLogFont().faceName);
    // The region went in as its polygon, filled by its own rule.
    const auto fills = recordsOf(*dc, "fillRegion");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].brush, Brush::solid(rgb(5, 5, 5)));
    // The expected box is taken from a region built from the doubled points, so the test does not
    // fix how a slanted edge is rounded to pixels.
    const Rect box = Region::fromPolygon(std::vector<Point>{{120, 0}, {180, 0}, {180, 80}}, WINDING).box();
    EXPECT_EQ(fills[0].points, (std::vector<Point>{{box.left, box.top}, {box.right, box.bottom}}));
}

// A recording context of the metafile kind is not a metafile writer: setting the window logs
// nothing and metafileData stays empty, while the line is still logged like on other recording
// contexts.
TEST_F(MetafileContext, OtherContextsHaveNoMetafile) {
    auto dc = DrawContext::createRecording(DeviceKind::Metafile, {100, 100});
    dc->setMetafileWindow(Point{0, 0}, Size{10, 10});
    dc->lineTo(Point{5, 5});
    EXPECT_EQ(dc->metafileData(), "");
    EXPECT_EQ(dc->records().size(), 1u);
}
