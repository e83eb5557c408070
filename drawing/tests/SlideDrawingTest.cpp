/*
 * Follows slides in both directions: bytes built by SldWriter go through Read or Load and come out
 * as items, and items added by hand go on to bounds, recorded drawing, text or entities. viewOf
 * flattens a slide's items into comparable values, and itemsRead gives each byte string a fresh
 * slide, because loading appends. The scale and origin, set by FitToRect or by hand, decide where
 * ToDevice and Draw put a point.
 */
#include "drawing/construction/CBase_SGT.h"
#include "drawing/model/AcadEntities.h"
#include "drawing/view/SlideDrawing.h"

#include "DxfTestSupport.h"
#include "SlideFiles.h"
#include "TestFiles.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

using drawing::CSlideItem;
using drawing::SlideDrawing;
using platform::draw::DeviceKind;
using platform::draw::DrawContext;
using platform::draw::Point;
using platform::draw::Rect;
using platform::draw::rgb;
using slidetest::SldWriter;
using viewtest::paletteColour;
using viewtest::recordsOf;

namespace {

// An item as the tests compare them: kind, colour, the corners it uses.
struct ItemView {
    int kind;
    int colour;
    std::vector<float> corners;  // x0, y0, x1, y1, ...
    friend bool operator==(const ItemView&, const ItemView&) = default;
    friend std::ostream& operator<<(std::ostream& out, const ItemView& v) {
        out << "{kind " << v.kind << ", colour " << v.colour << ",";
        for (float c : v.corners) out << ' ' << c;
        return out << '}';
    }
};

// The colour is 0 because viewOf reports a colour number for colour items alone; lines and fills
// compare by kind and corners.
ItemView line(float x0, float y0, float x1, float y1) { return {CSlideItem::kLine, 0, {x0, y0, x1, y1}}; }
ItemView colourChange(int n) { return {CSlideItem::kColour, n, {}}; }
ItemView solid(std::vector<float> corners) { return {CSlideItem::kFill, 0, std::move(corners)}; }

std::vector<ItemView> viewOf(const SlideDrawing& slide) {
    std::vector<ItemView> out;
    for (const auto& item : slide.Items()) {
        ItemView v{item->kind, item->kind == CSlideItem::kColour ? item->colour : 0, {}};
        const int corners = item->kind == CSlideItem::kLine ? 2 : item->kind == CSlideItem::kFill ? 4 : 0;
        for (int i = 0; i < corners; ++i) {
            v.corners.push_back(item->x[i]);
            v.corners.push_back(item->y[i]);
        }
        out.push_back(v);
    }
    return out;
}

std::vector<ItemView> itemsRead(const std::string& bytes, int* result = nullptr) {
    SlideDrawing slide;
    const int r = slide.Read(bytes);
    if (result != nullptr) *result = r;
    return viewOf(slide);
}

using SlideDrawingTest = viewtest::PinnedScreenTest;

}  // namespace

TEST_F(SlideDrawingTest, ReadsEveryRecordKind) {
    // Relative records count from the previous vector's from point, not its end: after (100,
    // 50)-(0, 0) the offsets -3, 4, 6, -7 give 100 - 3 = 97, 50 + 4 = 54, 100 + 6 = 106 and 50 - 7
    // = 43. A common endpoint moves that point on to its own end, so chained ones go (0, 0)-(1,
    // 1)-(2, 2).
    const struct {
        const char* name;
        std::string bytes;
        std::vector<ItemView> items;
    } cases[] = {
        {"vector then common endpoint: the second starts at the first's from point",
         SldWriter().vector(10, 20, 30, 40).commonEndpoint(5, -2).end().bytes(),
         {line(10, 20, 30, 40), line(10, 20, 15, 18)}},
        {"offset vector from the last point", SldWriter().vector(100, 50, 0, 0).offsetVector(-3, 4, 6, -7).end().bytes(),
         {line(100, 50, 0, 0), line(97, 54, 106, 43)}},
        {"common endpoints chain", SldWriter().vector(0, 0, 9, 9).commonEndpoint(1, 1).commonEndpoint(1, 1).end().bytes(),
         {line(0, 0, 9, 9), line(0, 0, 1, 1), line(1, 1, 2, 2)}},
        {"colours: 0 becomes 7; 254 and 255 stay colours",
         SldWriter().colour(0).colour(200).colour(254).colour(255).end().bytes(),
         {colourChange(7), colourChange(200), colourChange(254), colourChange(255)}},
        {"undefined words skipped", SldWriter().word(0x8123).word(0xFA00).vector(1, 2, 3, 4).end().bytes(),
         {line(1, 2, 3, 4)}},
        {"nothing after the end record", SldWriter().vector(1, 2, 3, 4).end().vector(5, 6, 7, 8).bytes(),
         {line(1, 2, 3, 4)}},
        {"no end record", SldWriter().vector(1, 2, 3, 4).bytes(), {line(1, 2, 3, 4)}},
        {"a cut record ends the slide", SldWriter().vector(1, 2, 3, 4).word(7).word(8).bytes(), {line(1, 2, 3, 4)}},
        {"old header: records at 34", SldWriter(true).vector(1, 2, 3, 4).end().bytes(), {line(1, 2, 3, 4)}},
    };
    for (const auto& c : cases) {
        // Starting at 0 shows that Read itself reports success, even for a slide without an end
        // record or with its last record cut short.
        int result = 0;
        EXPECT_EQ(itemsRead(c.bytes, &result), c.items) << c.name;
        EXPECT_EQ(result, 1) << c.name;
    }
}

// The new header's test number gives the byte order of every 16-bit value:
// a slide written high byte first reads as the same slide written low byte
// first.
TEST_F(SlideDrawingTest, SlidesOfEitherByteOrderReadAlike) {
    // The writer comes in by value and carries its byte order along. That order applies to whole
    // words; the single bytes that follow the first word of an offset vector or common endpoint
    // are the same in both files.
    const auto records = [](SldWriter w) {
        return w.colour(3)
            .vector(572, 292, 0, 0)
            .offsetVector(-3, 4, 6, -7)
            .commonEndpoint(5, -2)
            .fill(4, -1)
            .fill(300, 10)
            .fill(410, 10)
            .fill(410, 120)
            .fill(300, 120)
            .fill(0, -1)
            .vector(1, 2, 3, 4)
            .end()
            .bytes();
    };
    // The common endpoint starts at the offset vector's from point, 572 - 3 = 569 and 292 + 4 =
    // 296. The records that open and close the fill leave no items.
    const std::vector<ItemView> expected = {colourChange(3),
                                            line(572, 292, 0, 0),
                                            line(569, 296, 578, 285),
                                            line(569, 296, 574, 294),
                                            solid({300, 10, 410, 10, 410, 120, 300, 120}),
                                            line(1, 2, 3, 4)};
    const std::string little = records(SldWriter::ordered(false));
    const std::string big = records(SldWriter::ordered(true));
    // Guards the test itself: equal bytes would make the second read prove nothing.
    ASSERT_NE(little, big);
    int result = 0;
    EXPECT_EQ(itemsRead(little, &result), expected);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(itemsRead(big, &result), expected);
    EXPECT_EQ(result, 1);
}

TEST_F(SlideDrawingTest, FillsTakeThreeOrFourVertices) {
    // The first fill record carries the vertex count and -1, each following one a vertex, and a
    // closing one 0 and -1. An item has four corners, so with three vertices (10, 10) serves
    // twice. With six announced, (5, 5) and (6, 6) are read past, and the vector behind the
    // closing record is still found.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<ItemView> items;
    } cases[] = {
        {"three vertices: the fourth corner repeats the third",
         SldWriter().fill(3, -1).fill(0, 0).fill(10, 0).fill(10, 10).fill(0, -1).end().bytes(),
         {solid({0, 0, 10, 0, 10, 10, 10, 10})}},
        {"six announced: four used, the rest ignored",
         SldWriter().fill(6, -1).fill(0, 0).fill(10, 0).fill(10, 10).fill(0, 10).fill(5, 5).fill(6, 6).fill(0, -1)
             .vector(1, 1, 2, 2).end().bytes(),
         {solid({0, 0, 10, 0, 10, 10, 0, 10}), line(1, 1, 2, 2)}},
        {"two vertices give no fill", SldWriter().fill(2, -1).fill(0, 0).fill(10, 0).fill(0, -1).end().bytes(), {}},
        {"a negative count gives no fill", SldWriter().fill(-3, -1).fill(0, 0).fill(10, 0).fill(9, 9).end().bytes(), {}},
        {"a vertex of another kind ends the fill",
         SldWriter().fill(3, -1).fill(0, 0).word(0xFD01).word(1).word(1).fill(9, 9).end().bytes(), {}},
        {"a fill word with a low byte is passed over", SldWriter().word(0xFD05).vector(1, 2, 3, 4).end().bytes(),
         {line(1, 2, 3, 4)}},
        {"a fill cut short", SldWriter().fill(3, -1).fill(0, 0).word(0xFD00).bytes(), {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(itemsRead(c.bytes), c.items) << c.name;
    }
}

TEST_F(SlideDrawingTest, RefusesWhatIsNoSlide) {
    std::string wrongId = SldWriter().vector(1, 2, 3, 4).bytes();
    // Byte 16 is the zero that ends the 17-byte identification, so that byte has to match too.
    wrongId[16] = 'x';
    // A new header takes 17 + 2 + 4 + 8 = 31 bytes, so 25 end inside it.
    const std::string cutHeader = SldWriter().bytes().substr(0, 25);
    for (const std::string& bytes : {wrongId, cutHeader, std::string("AutoCAD")}) {
        int result = 1;
        EXPECT_TRUE(itemsRead(bytes, &result).empty());
        EXPECT_EQ(result, 0);
    }
    SlideDrawing slide;
    TestFolder folder;
    EXPECT_EQ(slide.Load((folder.text() + "missing.sld").c_str()), 0);
    WriteBytes(folder.path() / "two.sld", SldWriter().vector(1, 2, 3, 4).end().bytes());
    // Loading appends.
    EXPECT_EQ(slide.Load((folder.text() + "two.sld").c_str()), 1);
    EXPECT_EQ(slide.Load((folder.text() + "two.sld").c_str()), 1);
    EXPECT_EQ(slide.Items().size(), 2u);
    slide.Clear();
    EXPECT_TRUE(slide.Items().empty());
}

TEST_F(SlideDrawingTest, BoundsAndFitting) {
    SlideDrawing slide;
    // Without items the bounds are all zero and there is nothing to fit.
    EXPECT_EQ(slide.GetBounds(), (Rect{0, 0, 0, 0}));
    EXPECT_EQ(slide.FitToRect(Rect{0, 0, 400, 300}), 0);
    slide.AddColour(3);
    slide.AddLine(10.7f, 20.0f, 110.2f, 70.0f);
    slide.AddSolid(50, 5, 60, 5, 60, 90.9f, 50, 90);
    // Fractions are cut off: 10.7 becomes 10, 110.2 becomes 110 and 90.9 becomes 90, so the bounds
    // can end just short of the farthest point. The colour item adds no extent.
    EXPECT_EQ(slide.GetBounds(), (Rect{10, 5, 110, 90}));
    // 100 x 85 enlarged by 1.1 into 400 x 300: the height limits.
    ASSERT_EQ(slide.FitToRect(Rect{0, 0, 400, 300}), 1);
    // The width would allow 400 / 110 = 3.64 and the height 300 / 93.5 = 3.21; the smaller scale
    // fits both.
    EXPECT_FLOAT_EQ(slide.scale, 300.0f / 93.5f);
    // The origin is the drawing point at the client's top left corner. Its y is added to the
    // centre, not subtracted, because drawing y grows upwards and device y downwards.
    EXPECT_FLOAT_EQ(slide.originX, 60.0f - 200.0f / slide.scale);
    EXPECT_FLOAT_EQ(slide.originY, 47.5f + 150.0f / slide.scale);
    // The bounds' centre lands on the client centre.
    EXPECT_EQ(slide.ToDevice(60.0f, 47.5f), (Point{200, 150}));
    EXPECT_EQ(slide.FitToRect(Rect{0, 0, 1, 300}), 0);
}

TEST_F(SlideDrawingTest, DrawsInItsColoursBackgroundInvertedAndBlackOnPaperAndMetafiles) {
    SlideDrawing slide;
    slide.AddLine(0, 0, 10, 0);  // colour 7 before any colour item
    slide.AddColour(1);
    slide.AddSolid(0, 0, 10, 0, 10, 10, 0, 10);
    // With these values a point (x, y) lands on (2x, 2(20 - y)): (10, 0) becomes (20, 40) and (10,
    // 10) becomes (20, 20).
    slide.scale = 2.0f;
    slide.originX = 0.0f;
    slide.originY = 20.0f;
    const platform::draw::ColorRef red = paletteColour(1);
    const platform::draw::ColorRef inverseRed = rgb(255 - (red & 0xFF), 255 - ((red >> 8) & 0xFF), 255 - (red >> 16));
    // On a window a fill in the background's own colour is inverted so that it still shows. The
    // metafile case has the same red background and yet expects 0, black, so the black rule wins
    // over the inversion.
    const struct {
        const char* name;
        DeviceKind kind;
        platform::draw::ColorRef background;
        platform::draw::ColorRef lineColour;
        platform::draw::ColorRef fillColour;
    } cases[] = {
        {"screen", DeviceKind::Window, rgb(0, 0, 0), paletteColour(7), red},
        {"screen with the fill's colour as background", DeviceKind::Window, red, paletteColour(7), inverseRed},
        {"metafile", DeviceKind::Metafile, red, 0, 0},
        {"printer", DeviceKind::Printer, rgb(255, 255, 255), 0, 0},
    };
    for (const auto& c : cases) {
        auto dc = DrawContext::createRecording(c.kind, {1000, 1000});
        dc->setBkColor(c.background);
        slide.Draw(dc.get(), Rect{0, 0, 100, 100});
        const auto lines = recordsOf(*dc, "lineTo");
        ASSERT_EQ(lines.size(), 4u) << c.name;  // the line, then three edges of the fill
        EXPECT_EQ(lines[0].points, (std::vector<Point>{{0, 40}, {20, 40}})) << c.name;
        EXPECT_EQ(lines[0].pen, platform::draw::Pen::solid(1, c.lineColour)) << c.name;
        // This edge joins the third corner (10, 10) to the fourth (0, 10); the edge back to the
        // first corner is not among the recorded lines.
        EXPECT_EQ(lines[3].points, (std::vector<Point>{{20, 20}, {0, 20}})) << c.name;
        EXPECT_EQ(lines[3].pen.color, c.fillColour) << c.name;
        const auto fills = recordsOf(*dc, "fillRegion");
        ASSERT_EQ(fills.size(), 1u) << c.name;
        EXPECT_EQ(fills[0].brush, platform::draw::Brush::solid(c.fillColour)) << c.name;
    }
}

TEST_F(SlideDrawingTest, WritesItsItemsAsText) {
    SlideDrawing slide;
    slide.AddLine(1, 2.5f, 3, 4);
    slide.AddColour(200);
    slide.AddSolid(0, 0, 1, 0, 1, 1, 0, 1);
    TestFolder folder;
    ASSERT_EQ(slide.WriteText((folder.text() + "dump.txt").c_str()), 1);
    // Coordinates carry three decimals, and line and solid rows end with a space before the line
    // break, which colour rows lack.
    EXPECT_EQ(ReadBytes(folder.path() / "dump.txt"),
              "line 1.000,2.500 3.000,4.000 \n"
              "color 200\n"
              "solid 0.000,0.000 1.000,0.000 1.000,1.000 0.000,1.000 \n");
    EXPECT_EQ(slide.WriteText((folder.text() + "no/such/folder/dump.txt").c_str()), 0);
}

TEST_F(SlideDrawingTest, CopiesLinesAndFillsIntoADrawing) {
    SlideDrawing slide;
    slide.AddLine(1, 2, 3, 4);
    slide.AddColour(200);
    slide.AddSolid(0, 0, 1, 0, 1, 1, 0, 1);
    std::unique_ptr<drawing::CBase_SGT> copy = drawing::CBase_SGT::NewLike(nullptr);
    ASSERT_NE(copy, nullptr);
    const std::size_t before = copy->entities.size();
    EXPECT_EQ(slide.ToDxf(*copy), 1);
    // Three items give two entities: the colour item makes none but colours what follows. The line
    // comes before it and takes the default 7, the solid takes 200.
    ASSERT_EQ(copy->entities.size(), before + 2);
    const auto* l = dynamic_cast<const drawing::ACAD_LINE*>(copy->entities[before].get());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->color, 7);
    EXPECT_EQ(l->layer, "0");
    const auto* s = dynamic_cast<const drawing::ACAD_SOLID*>(copy->entities[before + 1].get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->color, 200);
}

TEST_F(SlideDrawingTest, BuildsSlidesWithThePen) {
    SlideDrawing slide;
    // One point makes no segment; the return value is the number of lines added, two for three
    // points.
    const float one[] = {5.0f};
    EXPECT_EQ(slide.AddPolyline(1, one, one), 0);
    const float xs[] = {0, 10, 10};
    const float ys[] = {0, 0, 5};
    EXPECT_EQ(slide.AddPolyline(3, xs, ys), 2);
    // LineRel takes the pen from (1, 1) to (3, 1), MovePen shifts it by (0, 3) to (3, 4) without
    // adding an item, and LineTo leaves it at (0, 0), where the wide line starts.
    slide.SetPen(1, 1);
    slide.LineRel(2, 0);
    slide.MovePen(0, 3);
    slide.LineTo(0, 0);
    slide.WideLineTo(0, 10, 2, 4);  // along +y: right is +x at the start
    std::vector<ItemView> items = viewOf(slide);
    ASSERT_EQ(items.size(), 5u);
    const ItemView wide = items.back();
    items.pop_back();
    EXPECT_EQ(items, (std::vector<ItemView>{line(0, 0, 10, 0), line(10, 0, 10, 5), line(1, 1, 3, 1), line(3, 4, 0, 0)}));
    // The widths 2 and 4 are halved about the axis: 1 to each side at y = 0, 2 to each side at y =
    // 10. The order is start right, start left, end right, end left.
    const float corners[] = {1, 0, -1, 0, 2, 10, -2, 10};
    ASSERT_EQ(wide.kind, CSlideItem::kFill);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(wide.corners[std::size_t(i)], corners[i], 1e-5f) << i;
    // The pen follows the middle of the wide line, not one of its corners.
    EXPECT_EQ(slide.m_penX, 0.0f);
    EXPECT_EQ(slide.m_penY, 10.0f);

    SlideDrawing box;
    // The arguments give the centre, then width and height: x runs from 10 - 2 to 10 + 2, y from
    // 20 - 1 to 20 + 1. The sides run round the outline, so opposite ones point in opposite
    // directions.
    box.AddRectangle(10, 20, 4, 2, 0);
    ASSERT_EQ(box.Items().size(), 4u);
    EXPECT_EQ(viewOf(box)[0], line(8, 19, 12, 19));
    EXPECT_EQ(viewOf(box)[2], line(12, 21, 8, 21));
}
