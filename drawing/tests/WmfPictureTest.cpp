/*
 * Checks reading, drawing, replacing and saving of Windows metafile pictures against files built
 * by the tests themselves. Most tests compose records in memory, turn them into bytes, put a
 * placeable header in front where one is wanted, and write the result through the fixture into a
 * test folder. A WmfPicture then opens that file and draws into a recording DrawContext, whose
 * list of records is compared with coordinates worked out by hand. Sizes taken from a header
 * depend on the screen's pixels per inch, so the fixture pins that value for the length of a test.
 */
#include "drawing/model/Dxf.h"
#include "drawing/view/CDxfWnd.h"
#include "drawing/view/WmfPicture.h"
#include "platform/draw/Metafile.h"
#include "platform/draw/Screen.h"
#include "platform/os/tests/FuzzBytes.h"
#include "platform/os/tests/FuzzRounds.h"

#include "DxfTestSupport.h"
#include "TestFiles.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using drawing::CFCoor;
using drawing::WmfPicture;
using platform::draw::DeviceKind;
using platform::draw::DrawContext;
using platform::draw::Metafile;
using platform::draw::MetafileRecord;
using platform::draw::Point;
using platform::draw::Rect;
using platform::draw::rgb;
using viewtest::recordsOf;
namespace pd = platform::draw;

namespace {

// A metafile file of the given records.
std::string wmfBytes(std::vector<MetafileRecord> records) {
    // The records go in as given, with no check, so a test can also compose pictures that make no
    // sense. toBytes() adds what surrounds them in a file.
    Metafile picture;
    picture.records() = std::move(records);
    return picture.toBytes();
}

// Parameters stand in the order a metafile stores them, which is often the reverse of the drawing
// call: a window extent is height, width, and a rectangle is bottom, right, top, left. Polylines
// begin with their point count, followed by x, y pairs.
MetafileRecord wmfRecord(uint16_t function, std::vector<int32_t> params) { return {function, std::move(params)}; }

// A placeable header with the box and units, its checksum right or spoilt.
std::string placeable(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t inch, bool goodChecksum = true) {
    // The key keeps the value the struct gives it. The fields are written one by one as 11 words
    // of 2 bytes, low byte first, which makes the 22 bytes of the header whatever the padding of
    // the struct or the byte order of the machine.
    drawing::PlaceableHeader h;
    h.left = left;
    h.top = top;
    h.right = right;
    h.bottom = bottom;
    h.inch = inch;
    // Flipping the lowest bit is enough to spoil the checksum, since the result then differs from
    // the right one for every box.
    h.checksum = uint16_t(drawing::PlaceableChecksum(h) ^ (goodChecksum ? 0 : 1));
    std::string out;
    auto put = [&](uint16_t v) {
        out.push_back(char(v & 0xFF));
        out.push_back(char(v >> 8));
    };
    put(uint16_t(h.key & 0xFFFF));
    put(uint16_t(h.key >> 16));
    put(0);
    put(uint16_t(h.left));
    put(uint16_t(h.top));
    put(uint16_t(h.right));
    put(uint16_t(h.bottom));
    put(h.inch);
    put(0);
    put(0);
    put(h.checksum);
    return out;
}

// A line from the window's top-left to its bottom-right corner.
std::vector<MetafileRecord> diagonal() {
    // The window is 100 x 100, so after scaling the two points are exactly the corners of the area
    // the picture was fitted into. That lets a test read position and size straight from one
    // polyline.
    return {wmfRecord(pd::META_SETWINDOWEXT, {100, 100}), wmfRecord(pd::META_POLYLINE, {2, 0, 0, 100, 100})};
}

// Gives each test a screen of 96 pixels per inch and a folder of its own. A test may pin another
// resolution in its body, because TearDown releases the pin whatever its value.
class WmfPictureTest : public viewtest::PinnedScreenTest {
protected:
    // The base class sets up first and is torn down last, so the resolution is pinned and released
    // while the base's own set-up is in force.
    void SetUp() override {
        PinnedScreenTest::SetUp();
        pd::pinScreenDpi(96);
    }
    void TearDown() override {
        pd::pinScreenDpi(std::nullopt);
        PinnedScreenTest::TearDown();
    }

    // Writes `bytes` as a file of the test folder; its GBK path.
    std::string file(const std::string& name, const std::string& bytes) {
        // The file is written through the folder's path, while the returned name joins text() and
        // the name without a separator, so text() has to end in one. Writing the same name again
        // replaces the earlier content, which the loops below count on.
        WriteBytes(m_folder.path() / name, bytes);
        return m_folder.text() + name;
    }

    TestFolder m_folder;
};

}  // namespace


// The header is written into the file itself: the old content must follow unchanged, 22 bytes
// further on.
TEST_F(WmfPictureTest, AddPlaceableHeaderPutsTheHeaderInFront) {
    const std::string body = wmfBytes(diagonal());
    const std::string path = file("plain.wmf", body);
    // The fractions are there to be cut off: the box in the expected header holds whole units,
    // 0x00D2 = 210 for the width and 0x0129 = 297 for the height, low byte first.
    float width = 210.7f;
    float height = 297.2f;
    ASSERT_EQ(drawing::AddPlaceableHeader(path.c_str(), width, height), 1);
    const std::string bytes = ReadBytes(m_folder.path() / "plain.wmf");
    ASSERT_EQ(bytes.size(), body.size() + 22);
    // The length is passed explicitly because the header contains zero bytes, at the first of
    // which a plain C string would end.
    const std::string expected("\xD7\xCD\xC6\x9A\x00\x00\x00\x00\x00\x00\xD2\x00\x29\x01\xE8\x03\x00\x00\x00\x00"
                               "\x02\x55",
                               22);
    EXPECT_EQ(bytes.substr(0, 22), expected);
    EXPECT_EQ(bytes.substr(22), body);

    // A missing file must be reported with 0 and must not come into being through the attempt to
    // open it for writing.
    const std::string missing = m_folder.text() + "none.wmf";
    EXPECT_EQ(drawing::AddPlaceableHeader(missing.c_str(), width, height), 0);
    EXPECT_FALSE(std::filesystem::exists(m_folder.path() / "none.wmf"));
}

// The size in pixels is box / units per inch * screen pixels per inch. With units of 0 taken as
// 96, a box 96 wide is one inch, hence 120 pixels here. A picture without a usable box gets 400 x
// 300 whatever the resolution.
TEST_F(WmfPictureTest, LoadTakesTheSizeFromAUsablePlaceableHeader) {
    // Differs from the fixture's 96, so a size computed with a fixed 96 would show up as a wrong
    // result.
    pd::pinScreenDpi(120);
    const std::string records = wmfBytes(diagonal());
    const struct {
        const char* name;
        std::string bytes;
        int result;
        int32_t width;
        int32_t height;
    } cases[] = {
        // 2000 x 1000 thousandths of an inch at 120 pixels per inch.
        {"placeable", placeable(0, 0, 2000, 1000, 1000) + records, 1, 240, 120},
        {"units per inch 0 read as 96", placeable(0, 0, 96, 48, 0) + records, 1, 120, 60},
        {"no placeable header", records, 1, 400, 300},
        {"box without area", placeable(10, 0, 10, 100, 1000) + records, 1, 400, 300},
        {"box turned over", placeable(100, 0, 0, 100, 1000) + records, 1, 400, 300},
        // A spoilt checksum leaves the header among the records, which then
        // are no metafile.
        {"bad checksum", placeable(0, 0, 2000, 1000, 1000, false) + records, 0, 400, 300},
        {"empty file", "", 0, 400, 300},
        {"damaged record", records.substr(0, records.size() - 8) + std::string("\x30\x00\x00\x00\x25\x03", 6), 0, 400,
         300},
    };
    for (const auto& c : cases) {
        // A new picture for each case: the 400 x 300 expected after a refused file must be the
        // default, not a size left by the case before. The file length is expected even when the
        // content is refused.
        WmfPicture picture;
        EXPECT_EQ(picture.Open(file("p.wmf", c.bytes).c_str()), c.result) << c.name;
        EXPECT_EQ(picture.IsLoaded(), c.result == 1) << c.name;
        EXPECT_EQ(picture.m_nWidth, c.width) << c.name;
        EXPECT_EQ(picture.m_nHeight, c.height) << c.name;
        EXPECT_EQ(picture.m_nFileLength, int32_t(c.bytes.size())) << c.name;
    }
    // A picture that never loaded answers Draw with 0 instead of 1.
    WmfPicture picture;
    EXPECT_EQ(picture.Open((m_folder.text() + "missing.wmf").c_str()), 0);
    EXPECT_EQ(picture.Draw(DrawContext::createRecording(DeviceKind::Window, {}).get(), nullptr, Rect{0, 0, 10, 10}), 0);
}

TEST_F(WmfPictureTest, ARecordRunningPastTheFileRefusesThePictureWhole) {
    // A good line, then a record claiming 0x30 words where the file ends
    // after 3: nothing of the file is drawn, the line before it included,
    // and the picture loaded before is gone.
    const std::string good = wmfBytes(diagonal());
    // The 6 bytes cut off are the record that closes a metafile, 3 words long, so the polyline
    // before it stays complete and only the new last record is damaged.
    const std::string damaged = good.substr(0, good.size() - 6) + std::string("\x30\x00\x00\x00\x25\x03", 6);
    WmfPicture picture;
    // The same object is used for both files on purpose. Open gives up the picture it held even
    // when the new file is refused; Replace, tested further down, keeps it.
    ASSERT_EQ(picture.Open(file("good.wmf", good).c_str()), 1);
    EXPECT_EQ(picture.Open(file("damaged.wmf", damaged).c_str()), 0);
    auto dc = DrawContext::createRecording(DeviceKind::Window, {});
    EXPECT_EQ(picture.Draw(dc.get(), nullptr, Rect{0, 0, 400, 300}), 0);
    EXPECT_TRUE(dc->records().empty());
}

TEST_F(WmfPictureTest, DrawFitsThePictureWithItsAspectAndCentresIt) {
    // A picture of 400 x 300 (no header) showing the diagonal of its window.
    WmfPicture picture;
    // The scale is the smaller of the two ratios. For the 800 x 300 target these are 800 / 400 = 2
    // and 300 / 300 = 1, so the picture stays 400 wide and the 400 left over make margins of 200.
    // The tall target leaves 300 over, hence 150 above and below.
    ASSERT_EQ(picture.Open(file("d.wmf", wmfBytes(diagonal())).c_str()), 1);
    // The view acts after the fitting: the line from (200, 0) to (600, 300) becomes (400, 0) to
    // (1200, 600) at scale 2.
    CFCoor zoomed;
    zoomed.scale = 2.0f;
    const struct {
        const char* name;
        Rect target;
        CFCoor* view;
        std::vector<Point> line;
    } cases[] = {
        {"wide target: margins left and right", Rect{0, 0, 800, 300}, nullptr, {{200, 0}, {600, 300}}},
        {"tall target: margins above and below", Rect{0, 0, 400, 600}, nullptr, {{0, 150}, {400, 450}}},
        {"through a view of scale 2", Rect{0, 0, 800, 300}, &zoomed, {{400, 0}, {1200, 600}}},
    };
    for (const auto& c : cases) {
        auto dc = DrawContext::createRecording(DeviceKind::Window, {});
        EXPECT_EQ(picture.Draw(dc.get(), c.view, c.target), 1) << c.name;
        const auto lines = recordsOf(*dc, "polyline");
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0].points, c.line) << c.name;
    }
    // In a target 1 pixel wide the height would be 300 / 400 = 0.75 of a pixel. Nothing is drawn
    // then, yet the call still counts as done and returns 1.
    auto narrow = DrawContext::createRecording(DeviceKind::Window, {});
    EXPECT_EQ(picture.Draw(narrow.get(), nullptr, Rect{0, 0, 1, 300}), 1);
    EXPECT_TRUE(narrow->records().empty());
    // Extents are in drawing coordinates, where y grows upwards, so the lower edge of the target
    // at 480 comes out as yMin = -480.
    EXPECT_EQ(picture.GetExtents(Rect{0, 0, 640, 480}).yMin, -480.0f);
    EXPECT_EQ(picture.GetExtents(Rect{0, 0, 640, 480}).xMax, 640.0f);
}

TEST_F(WmfPictureTest, FirstDrawingHidesTheFirstRectangleAndInvertsBackgroundColoursOnce) {
    // A record holds a colour as two words, the low one first with green above red: (10, 20, 30)
    // is 0x140A and 0x1E. The inverse takes each part from 255, giving (245, 235, 225).
    const pd::ColorRef background = rgb(10, 20, 30);
    const pd::ColorRef inverse = rgb(245, 235, 225);
    // The positions in this list matter: the checks below read record 1, the first rectangle, and
    // record 6, the text colour, by index.
    std::vector<MetafileRecord> records{
        wmfRecord(pd::META_SETWINDOWEXT, {100, 100}),
        wmfRecord(pd::META_RECTANGLE, {90, 90, 0, 0}),
        wmfRecord(pd::META_CREATEPENINDIRECT, {0, 1, 0, 0x140A, 0x1E}),   // the background's colour
        wmfRecord(pd::META_SELECTOBJECT, {0}),
        wmfRecord(pd::META_CREATEBRUSHINDIRECT, {0, 0x140A, 0x1E, 0}),    // the background's colour
        wmfRecord(pd::META_SELECTOBJECT, {1}),
        wmfRecord(pd::META_SETTEXTCOLOR, {0x00FF, 0}),                     // another colour: kept
        wmfRecord(pd::META_RECTANGLE, {60, 60, 10, 10}),
    };
    const std::string path = file("fix.wmf", wmfBytes(records));
    WmfPicture picture;
    ASSERT_EQ(picture.Open(path.c_str()), 1);
    const Rect target{0, 0, 400, 300};  // the picture's own size: x times 4, y times 3

    auto first = DrawContext::createRecording(DeviceKind::Window, {});
    // The background colour comes from the device at the first drawing, so it has to be set before
    // Draw.
    first->setBkColor(background);
    picture.Draw(first.get(), nullptr, target);
    // The first rectangle, moved far out of sight, is not drawn at all.
    auto boxes = recordsOf(*first, "rectangle");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].points, (std::vector<Point>{{40, 30}, {240, 180}}));
    EXPECT_EQ(boxes[0].pen.color, inverse);
    EXPECT_EQ(boxes[0].brush.color, inverse);
    // The changes are made in the loaded records, not merely in what is drawn, which is why they
    // can be read back here and why a second drawing must not repeat them.
    EXPECT_EQ(picture.Records()->records()[1].params, (std::vector<int32_t>{-100000, -100000, -100000, -100000}));
    EXPECT_EQ(pd::metafileColor(picture.Records()->records()[6], 0), rgb(255, 0, 0));

    // A second drawing on another background changes nothing more.
    auto second = DrawContext::createRecording(DeviceKind::Window, {});
    // The inverse is chosen as the new background because pen and brush now have that very colour.
    // If the inversion ran again, they would turn back to (10, 20, 30) and the check below would
    // fail.
    second->setBkColor(inverse);
    picture.Draw(second.get(), nullptr, target);
    boxes = recordsOf(*second, "rectangle");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].pen.color, inverse);

    // Loaded again, the picture starts as its file has it.
    ASSERT_EQ(picture.Open(path.c_str()), 1);
    // Opening reads the records from the file again and arms the first drawing anew, so neither
    // the hidden rectangle nor the flag survives from the earlier use.
    EXPECT_EQ(picture.Records()->records()[1].params, (std::vector<int32_t>{90, 90, 0, 0}));
    EXPECT_EQ(picture.m_bFirstDraw, 1);
}

TEST_F(WmfPictureTest, ADrawingSavedAsMetafileReadsBackWithItsLines) {
    drawing::DXF d;
    d.NewDxf();
    ASSERT_NE(d.AddLine(0, 0, 0, 100, 0, 0, 1, "0", "1", "CONTINUOUS"), nullptr);
    ASSERT_NE(d.AddLine(0, 0, 0, 0, 50, 0, 1, "0", "3", "CONTINUOUS"), nullptr);
    const std::string path = m_folder.text() + "drawing.wmf";
    float width = 441.0f;
    // A height of 0 asks for one that keeps the drawing's proportions: the widened extents are
    // 110.25 x 55.125, so 441 / 110.25 = 4 gives 55.125 * 4 = 220.5, stored back through the
    // pointer.
    float height = 0.0f;
    ASSERT_EQ(drawing::SaveDxfAsMetafile(&d, path.c_str(), &width, &height, 0, 0.0f, 0.0f), 1);
    // Extents (0, 0)-(100, 50) widened to (-5, -2.5)-(105.25, 52.625): scale 4.
    EXPECT_FLOAT_EQ(width, 441.0f);
    EXPECT_FLOAT_EQ(height, 220.5f);
    // Saving needs a view of its own; afterwards the drawing must have its default one back.
    EXPECT_EQ(d.coor, drawing::DefaultCoor());

    WmfPicture picture;
    ASSERT_EQ(picture.Open(path.c_str()), 1);
    auto dc = DrawContext::createRecording(DeviceKind::Window, {});
    // Played at the size it was written: drawing point (x, y) lands on
    // ((x + 5) * 4, (52.625 - y) * 4).
    picture.Records()->play(*dc, Rect{0, 0, 441, 220});
    std::vector<std::vector<Point>> lines;
    // Either kind of record may carry a line, so both are accepted, and anything else that was
    // played is passed over.
    for (const auto& r : dc->records()) {
        if (r.op != "lineTo" && r.op != "polyline") continue;
        lines.push_back(r.points);
        EXPECT_EQ(r.pen.color, rgb(0, 0, 0));  // black into metafiles
    }
    ASSERT_EQ(lines.size(), 2u);
    // One unit of tolerance, since exact positions fall on halves: the corner (0, 0) lands on (20,
    // 210.5), which may come out as 210 or 211.
    auto near = [](Point a, Point b) { return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1; };
    EXPECT_TRUE(near(lines[0].front(), Point{20, 210}) && near(lines[0].back(), Point{420, 210}));
    EXPECT_TRUE(near(lines[1].front(), Point{20, 210}) && near(lines[1].back(), Point{20, 10}));

    // With both sides 0 there is no scale to derive. The call must refuse before it creates the
    // file.
    float zero = 0.0f;
    float none = 0.0f;
    EXPECT_EQ(drawing::SaveDxfAsMetafile(&d, (m_folder.text() + "zero.wmf").c_str(), &zero, &none, 0, 0, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(m_folder.path() / "zero.wmf"));
    EXPECT_EQ(drawing::SaveDxfAsMetafile(nullptr, path.c_str(), &width, &height, 0, 0, 0), 0);
}

// Seeded damaged copies of pictures with and without a placeable header
// (header fields given edge values, bits flipped, bytes put in or taken out,
// the file cut short): a picture that is not read leaves the shown picture as
// it was; one that is read draws, at once and through a zoomed view, with a
// size of at least one pixel each way, and its first drawing's changes are
// made once.
TEST_F(WmfPictureTest, DamagedPicturesReplaceTheShownOneWholeOrNotAtAll) {
    // Has an origin other than zero, a pen, a brush and shapes both with a point count and
    // without, so that damage can hit object indexes, counts and coordinates alike.
    const std::vector<MetafileRecord> records = {
        wmfRecord(pd::META_SETWINDOWORG, {-20, -10}),
        wmfRecord(pd::META_SETWINDOWEXT, {300, 400}),
        wmfRecord(pd::META_CREATEPENINDIRECT, {0, 2, 0, 0x00FF, 0x0000}),
        wmfRecord(pd::META_SELECTOBJECT, {0}),
        wmfRecord(pd::META_CREATEBRUSHINDIRECT, {0, 0x00FF, 0x0000, 0}),
        wmfRecord(pd::META_SELECTOBJECT, {1}),
        wmfRecord(pd::META_RECTANGLE, {200, 300, 10, 20}),
        wmfRecord(pd::META_POLYLINE, {3, 0, 0, 100, 100, 400, 0}),
        wmfRecord(pd::META_ELLIPSE, {250, 350, 50, 60}),
        wmfRecord(pd::META_POLYGON, {3, 5, 5, 90, 5, 50, 80}),
    };
    const std::string plain = wmfBytes(records);
    const std::string sources[] = {plain, placeable(0, 0, 4000, 3000, 1000) + plain,
                                   placeable(-300, -200, 300, 200, 0) + plain};
    // At 96 pixels per inch this picture is 192 x 96. That differs from the default 400 x 300, so
    // a failed Replace that resets the size would be caught.
    const std::string shownPath = file("shown.wmf", placeable(0, 0, 2000, 1000, 1000) + wmfBytes(diagonal()));

    const uint32_t seed = fuzzSeed(3204);
    std::mt19937 random(seed);
    const int rounds = fuzzRounds(120);
    CFCoor zoomed;
    zoomed.scale = 37.5f;
    for (int round = 0; round < rounds; ++round) {
        // Goes into every message. The rounds share one generator, so a failing round is reached
        // again by running from the start with this seed, not by starting at that round.
        const std::string what = "round " + std::to_string(round) + ", seed " + std::to_string(seed);
        std::string bytes = sources[random() % std::size(sources)];
        const int damages = 1 + int(random() % 3);
        // Damage may remove everything. The loop stops at an empty file because the positions
        // below are taken modulo its size.
        for (int d = 0; d < damages && !bytes.empty(); ++d) {
            if (random() % 3 == 0 && bytes.size() >= drawing::kPlaceableHeaderBytes) {
                // A header or record field given an edge value.
                constexpr uint32_t kEdges[] = {0, 1, 0x7FFF, 0x8000, 0xFFFF, 0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFFu};
                // Writes 2 or 4 bytes, matching the word and double word fields of the format, at
                // any offset, so a value may also straddle two fields.
                putLe(bytes, random() % (bytes.size() - 1), kEdges[random() % std::size(kEdges)], 2 + 2 * int(random() % 2));
            } else {
                damageBytesAt(bytes, random() % bytes.size(), random() % 7, random);
            }
        }
        const std::string damagedPath = file("damaged.wmf", bytes);

        WmfPicture picture;
        ASSERT_EQ(picture.Open(shownPath.c_str()), 1) << what;
        // The picture is compared through its bytes, which covers every record at once.
        const std::string shown = picture.Records()->toBytes();
        const int32_t shownWidth = picture.m_nWidth;
        const int32_t shownHeight = picture.m_nHeight;
        if (picture.Replace(damagedPath.c_str()) == 0) {
            ASSERT_TRUE(picture.IsLoaded()) << what;
            EXPECT_EQ(picture.Records()->toBytes(), shown) << what;
            EXPECT_EQ(picture.m_nWidth, shownWidth) << what;
            EXPECT_EQ(picture.m_nHeight, shownHeight) << what;
            continue;
        }
        ASSERT_TRUE(picture.IsLoaded()) << what;
        EXPECT_GE(picture.m_nWidth, 1) << what;
        EXPECT_GE(picture.m_nHeight, 1) << what;
        EXPECT_EQ(picture.m_nFileLength, int32_t(bytes.size())) << what;
        auto dc = DrawContext::createRecording(DeviceKind::Window, {800, 600});
        EXPECT_EQ(picture.Draw(dc.get(), nullptr, Rect{0, 0, 800, 600}), 1) << what;
        // Taken after the first drawing, because that one rewrites records. From here on drawing
        // must leave them alone, also through another view.
        const std::string prepared = picture.Records()->toBytes();
        EXPECT_EQ(picture.Draw(dc.get(), &zoomed, Rect{0, 0, 800, 600}), 1) << what;
        EXPECT_EQ(picture.Records()->toBytes(), prepared) << what;
        if (HasFatalFailure()) return;
    }
}
