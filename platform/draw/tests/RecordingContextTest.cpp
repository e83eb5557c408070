/*
 * Tests drawing contexts in two ways. Contexts made by createRecording keep a log of drawing
 * calls, which is compared with the expected device coordinates, pens, brushes, fonts and clips.
 * Contexts built on a QImage paint into it, and the tests then examine the pixels. Regions made
 * from polygons are checked directly, without a context.
 */
#include "platform/draw/DrawContext.h"
#include "platform/draw/Screen.h"

#include "DrawTestSupport.h"

#include <QPointF>
#include <QTransform>

#include <gtest/gtest.h>

using namespace platform::draw;
using drawtest::pixelAt;
using drawtest::whiteImage;

namespace {

// Strong red with no green or blue, so ink is easy to tell from the white image.
constexpr ColorRef kInk = rgb(200, 0, 0);

using RecordingContextTest = drawtest::PinnedScreenTest;

}  // namespace

// The printer, memory and metafile kinds report the size they are given. The screen kind ignores
// it: {5, 5} is passed and 1920 x 1080 is expected.
TEST_F(RecordingContextTest, KindsAndDeviceSizes) {
    struct Case {
        DeviceKind kind;
        Size size;
        int horz;
        int vert;
        bool printing;
        bool metafile;
    };
    const Case cases[] = {
        {DeviceKind::Printer, {4960, 7016}, 4960, 7016, true, false},
        {DeviceKind::Memory, {4000, 300}, 4000, 300, false, false},
        {DeviceKind::Metafile, {800, 600}, 800, 600, false, true},
        {DeviceKind::Screen, {5, 5}, 1920, 1080, false, false},
    };
    for (const Case& c : cases) {
        auto dc = DrawContext::createRecording(c.kind, c.size);
        EXPECT_EQ(dc->kind(), c.kind);
        EXPECT_EQ(dc->deviceCaps(HORZRES), c.horz);
        EXPECT_EQ(dc->deviceCaps(VERTRES), c.vert);
        EXPECT_EQ(dc->isPrinting(), c.printing);
        EXPECT_EQ(dc->isMetafile(), c.metafile);
    }
}

TEST_F(RecordingContextTest, PrimitivesAreLoggedInDeviceUnitsWithPenBrushFontAndClip) {
    auto dc = DrawContext::createRecording(DeviceKind::Window, {});
    // From here on, device coordinates are the logical ones plus (10, 20): the line from (1, 2) to
    // (3, 4) is logged as (11, 22) to (13, 24), and the clip is shifted the same way.
    dc->setViewportOrg(Point{10, 20});
    dc->selectPen(Pen{PS_DOT, 1, kInk});
    dc->selectBrush(Brush::hatched(HS_DIAGCROSS, kInk));
    LogFont face = defaultLogFont();
    face.height = -30;
    dc->selectFont(Font::create(face));
    dc->intersectClipRect(Rect{0, 0, 100, 50});
    dc->moveTo(Point{1, 2});
    dc->lineTo(Point{3, 4});
    dc->setPixel(Point{5, 6}, kInk);
    dc->fillRegion(Region::fromRect(Rect{0, 0, 4, 4}), Brush::solid(kInk));
    dc->textOut(7, 8, std::string_view("ab"));

    const auto& records = dc->records();
    // Five drawing calls leave four records: moveTo only sets the start of the next line, and
    // selections show up as fields of the records that follow.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].op, "lineTo");
    EXPECT_EQ(records[0].points, (std::vector<Point>{{11, 22}, {13, 24}}));
    EXPECT_EQ(records[0].pen, (Pen{PS_DOT, 1, kInk}));
    EXPECT_EQ(records[0].brush, Brush::hatched(HS_DIAGCROSS, kInk));
    EXPECT_EQ(records[0].font.height, -30);
    EXPECT_EQ(records[0].clip, (Rect{10, 20, 110, 70}));
    EXPECT_EQ(records[1].op, "setPixel");
    EXPECT_EQ(records[1].points[0], (Point{15, 26}));
    EXPECT_EQ(records[1].color, kInk);
    // A fill logs the brush it was given.
    EXPECT_EQ(records[2].op, "fillRegion");
    EXPECT_EQ(records[2].brush, Brush::solid(kInk));
    EXPECT_EQ(records[3].op, "textOut");
    EXPECT_EQ(records[3].text, "ab");
    // setPixel returns the colour it set.
    EXPECT_EQ(dc->setPixel(Point{0, 0}, kInk), kInk);
    dc->clearRecords();
    EXPECT_TRUE(dc->records().empty());
    // Contexts that draw do not log.
    QImage image = whiteImage(4, 4);
    DrawContext drawing(&image);
    drawing.lineTo(Point{3, 3});
    EXPECT_TRUE(drawing.records().empty());
}

TEST_F(RecordingContextTest, DottedPensDrawRunsOfThreePixels) {
    QImage image = whiteImage(20, 5);
    {
        // The context lives in its own block so that it is destroyed, and its painting finished,
        // before the image is read.
        DrawContext dc(&image);
        dc.selectPen(Pen{PS_DOT, 1, kInk});
        dc.moveTo(Point{0, 2});
        dc.lineTo(Point{20, 2});
    }
    // Three pixels on and three off repeat every 6 pixels; three repeats fill 18, and the last two
    // pixels begin a new run. The comparison wants the exact ink colour, so a blended pixel would
    // count as a gap.
    const std::string expected = "xxx...xxx...xxx...xx";
    std::string seen;
    for (int x = 0; x < 20; ++x) seen += pixelAt(image, x, 2) == kInk ? 'x' : '.';
    EXPECT_EQ(seen, expected);
}

TEST_F(RecordingContextTest, HatchedBrushesLeaveGaps) {
    QImage image = whiteImage(16, 16);
    {
        DrawContext dc(&image);
        dc.fillRect(Rect{0, 0, 16, 16}, Brush::hatched(HS_DIAGCROSS, kInk));
    }
    int ink = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) ink += pixelAt(image, x, y) == kInk ? 1 : 0;
    }
    // Loose limits on purpose: the count must exceed 16 of the 256 pixels, the length of a single
    // diagonal, and stay under half, which a solid fill would not. The exact pattern is left open.
    EXPECT_GT(ink, 16);
    EXPECT_LT(ink, 16 * 16 / 2);
}

TEST_F(RecordingContextTest, PolygonRegionsByFillRule) {
    // A pentagram: its centre is inside by the winding rule, outside by the
    // alternate rule.
    const Point star[] = {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
    // The outline runs twice round the centre. The winding rule counts 2, not zero, so it is
    // inside; the alternate rule sees an even number, so it is outside. The tip at (50, 10) is
    // enclosed once and is inside under both.
    const Region winding = Region::fromPolygon(star, WINDING);
    const Region alternate = Region::fromPolygon(star, ALTERNATE);
    EXPECT_TRUE(winding.contains(Point{50, 50}));
    EXPECT_FALSE(alternate.contains(Point{50, 50}));
    EXPECT_TRUE(alternate.contains(Point{50, 10}));
    // Two points have no area, so the region is empty.
    const Point line[] = {{0, 0}, {10, 10}};
    EXPECT_TRUE(Region::fromPolygon(line, WINDING).isEmpty());
    // Collinear points enclose nothing.
    const Point flat[] = {{0, 0}, {5, 0}, {10, 0}};
    EXPECT_TRUE(Region::fromPolygon(flat, WINDING).isEmpty());

    EXPECT_TRUE(winding.intersects(Rect{45, 45, 55, 55}));
    EXPECT_FALSE(winding.intersects(Rect{200, 200, 300, 300}));
    EXPECT_FALSE(winding.intersects(Rect{45, 45, 45, 55}));  // no pixel
}

TEST_F(RecordingContextTest, WorldTextIsDrawnUnderItsTransform) {
    const QString family = resolveFontFamily("宋体");
    QImage image = whiteImage(200, 200);
    {
        DrawContext dc(&image);
        QTransform world;
        world.translate(100, 100);
        // Qt's y axis points down, so -90 turns counter-clockwise on screen. A local point (x, y)
        // lands on (100 + y, 100 - x): the text runs upwards, and its position (0, -20) falls on
        // (80, 100).
        world.rotate(-90);
        dc.drawWorldText(world, QPointF(0, -20), family, 20.0, kInk, QStringLiteral("WWW"));
        // The same text with no family name. Its ink, if any, is gathered with the first text's
        // and has to stay within the same limits.
        dc.drawWorldText(world, QPointF(0, 0), QString(), 20.0, kInk, QStringLiteral("WWW"));
    }
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Glyph edges blend into the white, so a pixel counts as ink once it is a little more
            // than half red; white fails through its green of 255. The rectangle starts out null
            // and grows by one pixel at a time.
            if (qRed(image.pixel(x, y)) > 150 && qGreen(image.pixel(x, y)) < 120) ink |= QRect(x, y, 1, 1);
        }
    }
    ASSERT_FALSE(ink.isEmpty());
    // Turned a quarter counter-clockwise: reads upwards from (100, 100), to its left.
    EXPECT_GT(ink.height(), ink.width());
    // QRect's bottom and right are the last row and column inside it, so these compare real pixel
    // positions; the right side is allowed one pixel of slack.
    EXPECT_LE(ink.bottom(), 100);
    EXPECT_LE(ink.right(), 101);
}
