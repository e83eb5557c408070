// The axis grid: span lists, node dots and grid lines on a recording
// context, extents and the packed record.

#include "drawing/construction/CAxisGrid.h"
#include "drawing/tests/GouJianTestSupport.h"
#include "drawing/tests/ViewTestSupport.h"
#include "drawing/view/CFCoor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using drawing::CAxisGrid;

namespace {

// The default grid's record: shown, origin 0, the three default span texts.
std::string defaultGridRecord() {
    // The length is 43 bytes: 4 for the shown flag, 12 for the origin, then 3 * (4 + 5) for the
    // texts, each behind its own length. Zero words can stand for the origin because 0.0f has all
    // bits clear. The short-record test cuts this string at fixed offsets, so a change of layout
    // here shifts what those cuts hit.
    std::string r;
    viewtest::putU32(r, 1);
    for (int i = 0; i < 3; ++i) viewtest::putU32(r, 0);
    for (const char* text : {"5.0*4", "5.0*5", "6.0*3"}) {
        viewtest::putU32(r, 5);
        r += text;
    }
    return r;
}

}  // namespace

class CAxisGridTest : public viewtest::PinnedScreenTest {
protected:
    // A view that shows millimetres at 1/100: world (x, y) to device (x / 100 + 100, 900 - y / 100).
    drawing::CFCoor planView() const {
        // The origin is the world point that lands on device (0, 0). Device y runs downwards,
        // hence (90000 - y) * 0.01.
        drawing::CFCoor view;
        view.scale = 0.01f;
        view.origin[0] = -10000.0f;
        view.origin[1] = 90000.0f;
        return view;
    }
};

// Values are in metres, so 5.0 becomes 5000, and entries are separated by spaces or commas. A
// repeat count of zero or less adds nothing and still succeeds, as does an empty text. A malformed
// entry returns 0 but keeps the spans read before it: "1.0 5.0*" leaves 1000 in the list.
TEST_F(CAxisGridTest, SpanListsExpandToMillimetres) {
    const struct {
        const char* text;
        int result;
        std::vector<float> spans;
    } cases[] = {
        {"5.0*4", 1, {5000, 5000, 5000, 5000}},
        {"5.0, 3.0*2", 1, {5000, 3000, 3000}},
        {"6.0*0", 1, {}},
        {"2.5 1*-2,4", 1, {2500, 4000}},
        {"", 1, {}},
        {"*3", 0, {}},
        {"1.0 5.0*", 0, {1000}},
    };
    for (const auto& c : cases) {
        std::vector<float> spans;
        EXPECT_EQ(drawing::ParseSpanList(c.text, spans), c.result) << c.text;
        EXPECT_EQ(spans, c.spans) << c.text;
    }
}

TEST_F(CAxisGridTest, HugeSpanCountsAreRefusedInsteadOfFillingMemory) {
    std::vector<float> spans;
    EXPECT_EQ(drawing::ParseSpanList("1.0*2000000000", spans), 0);
    EXPECT_TRUE(spans.empty());
    EXPECT_EQ(drawing::ParseSpanList("1.0*999 1.0*1", spans), 1);
    // Parsing appends to the vector, and the limit covers what it already holds: 999 + 1 spans
    // fill it to 1000, so a single further span is refused and the size stays put.
    EXPECT_EQ(drawing::ParseSpanList("1.0", spans), 0);
    EXPECT_EQ(spans.size(), drawing::kMaxAxisSpans);
}

TEST_F(CAxisGridTest, TheDefaultGridDrawsItsNodesAndLinesOnThreePlanes) {
    CAxisGrid grid;
    const drawing::CFCoor view = planView();
    auto dc = platform::draw::DrawContext::createRecording(platform::draw::DeviceKind::Image, {1920, 1080});
    EXPECT_EQ(grid.Draw(dc.get(), view), 1);
    const auto dots = viewtest::recordsOf(*dc, "setPixel");
    // 4, 5 and 3 spans give 5, 6 and 4 positions along x, y and z, so 5 * 6 * 4 nodes.
    ASSERT_EQ(dots.size(), 120u);
    EXPECT_EQ(dots.back().points[0], (platform::draw::Point{300, 650})) << "far corner (20000, 25000)";
    EXPECT_EQ(dots.back().color, 0u);
    const auto lines = viewtest::recordsOf(*dc, "lineTo");
    // Each position carries a line on the two planes that contain its axis: (5 + 6) + (5 + 4) + (6
    // + 4) = 30.
    EXPECT_EQ(lines.size(), 2u * (5 + 6 + 4));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].pen.color, platform::draw::rgb(192, 192, 192));
    EXPECT_EQ(dc->pen().color, platform::draw::Pen().color) << "the previous pen is selected back";
}

TEST_F(CAxisGridTest, DotsOnlyInModeOneAndNothingWhenHidden) {
    CAxisGrid grid;
    grid.m_nMode = 1;
    const drawing::CFCoor view = planView();
    auto dc = platform::draw::DrawContext::createRecording(platform::draw::DeviceKind::Image, {1920, 1080});
    grid.Draw(dc.get(), view);
    EXPECT_EQ(viewtest::recordsOf(*dc, "setPixel").size(), 120u);
    EXPECT_TRUE(viewtest::recordsOf(*dc, "lineTo").empty());

    // Without clearing, the dots of the first drawing would still be in the records and hide what
    // the second call does.
    dc->clearRecords();
    grid.m_bShow = 0;
    EXPECT_EQ(grid.Draw(dc.get(), view), 1);
    EXPECT_TRUE(dc->records().empty());
    drawing::CFRect extents;
    grid.GetViewExtents(extents, view);
    EXPECT_EQ(extents.xMax, 20000.0f) << "a hidden grid still has extents";
}

// The x origin moves both ends, 1000 and 1000 + 4 * 5000. In mode 0 the height reaches 3 * 6000 =
// 18000; in mode 1 just the level at height 0 counts.
TEST_F(CAxisGridTest, ExtentsTakeEveryLevelInModeZeroAndTheFirstOtherwise) {
    CAxisGrid grid;
    grid.m_fOrigin[0] = 1000.0f;
    drawing::CFCoor side;  // looking along y: view y is the height
    side.tilt = 0.0f;
    drawing::CFRect extents;
    grid.GetViewExtents(extents, side);
    EXPECT_FLOAT_EQ(extents.xMin, 1000.0f);
    EXPECT_FLOAT_EQ(extents.xMax, 21000.0f);
    EXPECT_FLOAT_EQ(extents.yMax, 18000.0f);
    grid.m_nMode = 1;
    grid.GetViewExtents(extents, side);
    EXPECT_FLOAT_EQ(extents.yMax, 0.0f) << "the 30 nodes of the first level";
}

// The x positions are 0, 5000, 10000 and -10000. Taking the first and last position as the extents
// would miss the maximum at 10000, so the nodes in between have to count.
TEST_F(CAxisGridTest, ExtentsFollowSpansThatTurnBack) {
    CAxisGrid grid;
    grid.m_strXSpans = "5.0*2, -20.0";
    grid.m_strYSpans = "-1.0";
    drawing::CFRect extents;
    grid.GetViewExtents(extents, drawing::CFCoor());
    EXPECT_FLOAT_EQ(extents.xMin, -10000.0f);
    EXPECT_FLOAT_EQ(extents.xMax, 10000.0f);
    EXPECT_NEAR(extents.yMin, -1000.0f, 0.01f);  // the plan view's tilt leaves a trace of the height
    EXPECT_NEAR(extents.yMax, 0.0f, 0.01f);
}

TEST_F(CAxisGridTest, AGridOfMillionsOfNodesDrawsItsLinesWithoutDots) {
    CAxisGrid grid;
    // 1000 spans is the most a list may hold; the node count is then 1001 * 1001 * 11, about 11
    // million, while the lines stay at 4026.
    grid.m_strXSpans = "1.0*1000";
    grid.m_strYSpans = "1.0*1000";
    grid.m_strZSpans = "1.0*10";
    // The grid's plan covers device 10 to 1010 in both directions, inside the 1920 by 1080
    // context, so the missing dots can't be put down to nodes lying off the screen.
    drawing::CFCoor view;  // the whole grid on the screen: 1 pixel a metre
    view.scale = 0.001f;
    view.origin[0] = -10000.0f;
    view.origin[1] = 1010000.0f;
    auto dc = platform::draw::DrawContext::createRecording(platform::draw::DeviceKind::Image, {1920, 1080});
    EXPECT_EQ(grid.Draw(dc.get(), view), 1);
    EXPECT_TRUE(viewtest::recordsOf(*dc, "setPixel").empty());
    EXPECT_EQ(viewtest::recordsOf(*dc, "lineTo").size(), 2u * (1001 + 1001 + 11));
}

TEST_F(CAxisGridTest, TheDefaultRecordIsFortyThreeBytesAndReadsBack) {
    CAxisGrid grid;
    RecordStream stream;
    ASSERT_EQ(grid.Write(stream.file()), 1);
    EXPECT_EQ(stream.bytes(), defaultGridRecord());

    CAxisGrid changed;
    changed.m_bShow = 0;
    // -2.5 has an exact float form, so the value read back can be compared for equality.
    changed.m_fOrigin[2] = -2.5f;
    changed.m_strXSpans = "";
    changed.m_strYSpans = "7.2*3,1";
    RecordStream other;
    ASSERT_EQ(changed.Write(other.file()), 1);
    other.bytes();
    CAxisGrid back;
    ASSERT_EQ(back.Read(other.file()), 1);
    EXPECT_EQ(back.m_bShow, 0);
    EXPECT_EQ(back.m_fOrigin[2], -2.5f);
    EXPECT_EQ(back.m_strXSpans, "");
    EXPECT_EQ(back.m_strYSpans, "7.2*3,1");
    EXPECT_EQ(back.m_strZSpans, "6.0*3");
}

// Read has to take in the whole record before it changes a field. The cuts end inside the origin,
// right after the first text length, and one byte before the end; the last one fails when nearly
// everything has been read.
TEST_F(CAxisGridTest, ShortOrLyingRecordsLeaveTheGridUnchanged) {
    std::string negative = defaultGridRecord().substr(0, 16);
    viewtest::putU32(negative, 0xFFFFFFFFu);
    std::string tooLong = defaultGridRecord().substr(0, 16);
    viewtest::putU32(tooLong, 1000);
    // The 1000 characters really follow, so this record is refused for its stated length and not
    // for running out of bytes.
    tooLong += std::string(1000, '1');
    const std::string whole = defaultGridRecord();
    for (const std::string& bytes : {whole.substr(0, 10), whole.substr(0, 20), whole.substr(0, 42), negative, tooLong}) {
        RecordStream stream;
        stream.load(bytes);
        CAxisGrid grid;
        // These values differ from both the defaults and the record, so a partial assignment would
        // show.
        grid.m_bShow = 7;
        grid.m_strXSpans = "1*1";
        EXPECT_EQ(grid.Read(stream.file()), 0) << bytes.size();
        EXPECT_EQ(grid.m_bShow, 7);
        EXPECT_EQ(grid.m_strXSpans, "1*1");
    }
    CAxisGrid overlong;
    overlong.m_strZSpans = std::string(1000, '1');
    RecordStream refused;
    // The refusal comes before the first byte goes out, so no half record is left in the file.
    EXPECT_EQ(overlong.Write(refused.file()), 0);
    EXPECT_TRUE(refused.bytes().empty());

    // A stream opened for reading rejects every write, which makes Write meet an I/O failure with
    // a grid that is otherwise fit to store.
    FILE* readOnly = std::fopen("/dev/null", "r");
    ASSERT_NE(readOnly, nullptr);
    EXPECT_EQ(CAxisGrid().Write(readOnly), 0);
    std::fclose(readOnly);
}
