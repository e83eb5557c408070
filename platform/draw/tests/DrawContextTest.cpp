/*
 * Checks a drawing context by painting on small images and comparing single pixels with the
 * expected colours. Most tests hand their drawing to a fixture helper that makes a white image,
 * opens a context on it, and returns the picture; others keep the context open because they
 * question it between drawings. Rectangles are given as left, top, right, bottom with the last two
 * outside the shape, which decides nearly all the expected numbers. Screen pins and system colours
 * are shared by the whole process, so the tests that change them put them back.
 */
#include "platform/draw/DrawContext.h"
#include "platform/draw/Screen.h"
#include "platform/draw/SystemColors.h"

#include "DrawTestSupport.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace platform::draw;
using drawtest::inkBox;
using drawtest::pixelAt;
using drawtest::whiteImage;

namespace {

// White is the colour of a fresh test image, so a white pixel usually stands for one that nothing
// was drawn on.
constexpr ColorRef kWhite = rgb(255, 255, 255);
constexpr ColorRef kBlack = rgb(0, 0, 0);
constexpr ColorRef kRed = rgb(255, 0, 0);
constexpr ColorRef kBlue = rgb(0, 0, 255);
constexpr ColorRef kGreen = rgb(0, 255, 0);

class DrawContextTest : public ::testing::Test {
protected:
    // Widgets, fonts and pixmaps need a running Qt application, so one is ensured before the body
    // of each test.
    void SetUp() override { drawtest::ensureApplication(); }

    // Draws on a fresh white image and answers it.
    QImage drawn(int width, int height, const std::function<void(DrawContext&)>& draw) {
        QImage image = whiteImage(width, height);
        {
            // The context is destroyed at the end of this block, before the image is handed back,
            // so callers look at the picture after drawing has ended.
            DrawContext dc(&image);
            draw(dc);
        }
        return image;
    }

    // The pixels of one row (or column) as '#' for `ink` and '.' otherwise.
    static std::string rowOf(const QImage& image, int y, ColorRef ink) {
        // The character at index x stands for the pixel in column x. A '.' means "not this ink"
        // rather than white, so one row may be checked once per colour.
        std::string row;
        for (int x = 0; x < image.width(); ++x) row += pixelAt(image, x, y) == ink ? '#' : '.';
        return row;
    }
    static std::string columnOf(const QImage& image, int x, ColorRef ink) {
        std::string column;
        for (int y = 0; y < image.height(); ++y) column += pixelAt(image, x, y) == ink ? '#' : '.';
        return column;
    }
};

}  // namespace

TEST_F(DrawContextTest, FillsLeaveOutTheRightAndBottomEdges) {
    // The rectangle spans columns 2 to 5 and rows 1 to 4, four by four pixels. Pixel (5,4) is
    // therefore the last one filled, and its neighbours at column 6 and row 5 stay white.
    QImage image = drawn(10, 8, [](DrawContext& dc) { dc.fillRect(Rect{2, 1, 6, 5}, Brush::solid(kRed)); });
    EXPECT_EQ(rowOf(image, 1, kRed), "..####....");
    EXPECT_EQ(columnOf(image, 2, kRed), ".####...");
    EXPECT_EQ(pixelAt(image, 5, 4), kRed);
    EXPECT_EQ(pixelAt(image, 6, 4), kWhite);
    EXPECT_EQ(pixelAt(image, 5, 5), kWhite);
}

TEST_F(DrawContextTest, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
    QImage image = drawn(10, 8, [](DrawContext& dc) {
        dc.selectPen(Pen::solid(1, kBlue));
        dc.selectBrush(Brush::solid(kRed));
        // The outline runs on columns 1 and 6 and rows 1 and 5, just inside the excluded right 7
        // and bottom 6. That leaves columns 2 to 5 and rows 2 to 4 to the brush.
        dc.rectangle(Rect{1, 1, 7, 6});
    });
    EXPECT_EQ(rowOf(image, 1, kBlue), ".######...");
    EXPECT_EQ(rowOf(image, 5, kBlue), ".######...");
    EXPECT_EQ(rowOf(image, 3, kBlue), ".#....#...");
    EXPECT_EQ(rowOf(image, 3, kRed), "..####....");
    EXPECT_EQ(rowOf(image, 6, kBlue), "..........");

    // A null pen leaves the right and bottom edges out once more.
    QImage nullPen = drawn(10, 8, [](DrawContext& dc) {
        dc.selectPen(NULL_PEN);
        dc.selectBrush(Brush::solid(kRed));
        dc.rectangle(Rect{1, 1, 7, 6});
    });
    // Here the fill reaches columns 1 to 5 and rows 1 to 4: it takes over the left and top edges
    // where the pen was, but column 6 and row 5 stay empty.
    EXPECT_EQ(rowOf(nullPen, 1, kRed), ".#####....");
    EXPECT_EQ(columnOf(nullPen, 1, kRed), ".####...");
}

TEST_F(DrawContextTest, LinesLeaveOutTheirEndPointInEveryDirection) {
    // Each case lists the pixels that must be lit and the end point that must not be. Running the
    // same line both ways shows that the omitted pixel follows the drawing direction and is not
    // tied to the right or bottom.
    struct Case {
        Point from, to;
        std::vector<Point> lit;
        Point unlit;
    } cases[] = {
        {{1, 1}, {5, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}, {5, 1}},
        {{5, 1}, {1, 1}, {{5, 1}, {4, 1}, {3, 1}, {2, 1}}, {1, 1}},
        {{2, 0}, {2, 4}, {{2, 0}, {2, 1}, {2, 2}, {2, 3}}, {2, 4}},
        {{2, 4}, {2, 0}, {{2, 4}, {2, 3}, {2, 2}, {2, 1}}, {2, 0}},
        {{0, 0}, {4, 4}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {4, 4}},
        {{6, 6}, {2, 2}, {{6, 6}, {5, 5}, {4, 4}, {3, 3}}, {2, 2}},
        {{0, 5}, {3, 2}, {{0, 5}, {1, 4}, {2, 3}}, {3, 2}},
    };
    for (const Case& c : cases) {
        QImage image = drawn(8, 8, [&](DrawContext& dc) {
            dc.moveTo(c.from);
            dc.lineTo(c.to);
            // The position moves to the end point although that pixel is not drawn, so a following
            // line would start there and light it.
            EXPECT_EQ(dc.currentPosition(), c.to);
        });
        // No pen is selected, so these expectations also fix the default pen as black and one
        // pixel wide.
        for (const Point& p : c.lit) EXPECT_EQ(pixelAt(image, p.x, p.y), kBlack) << p.x << "," << p.y;
        EXPECT_EQ(pixelAt(image, c.unlit.x, c.unlit.y), kWhite) << "end " << c.unlit.x << "," << c.unlit.y;
    }
}

TEST_F(DrawContextTest, PolylineJoinsSegmentsAndANullPenDrawsNothing) {
    const Point corner[] = {{1, 1}, {5, 1}, {5, 4}};
    QImage image = drawn(8, 6, [&](DrawContext& dc) { dc.polyline(corner); });
    // Pixel (5,1) is left out as the end of the first segment but lit as the start of the second,
    // so the corner has no gap.
    EXPECT_EQ(rowOf(image, 1, kBlack), ".#####..");
    EXPECT_EQ(columnOf(image, 5, kBlack), ".###..");  // (5,4) is the last end: left out
    QImage none = drawn(8, 6, [&](DrawContext& dc) {
        dc.selectPen(NULL_PEN);
        dc.polyline(corner);
    });
    // inkBox gets the background colour to ignore; an empty box means that no pixel differs from
    // white.
    EXPECT_TRUE(inkBox(none, qRgb(255, 255, 255)).isEmpty());
}

TEST_F(DrawContextTest, ThreeDimensionalFrameGivesTheSharedCornersToTheBottomRightColour) {
    ColorRef bk = 0;
    QImage image = drawn(9, 8, [&](DrawContext& dc) {
        // The frame is one pixel wide. The first colour gets row 1 from column 1 to 5 and column 1
        // from row 1 to 4; the second gets all of row 5 and column 6, with both shared corners.
        dc.draw3dRect(Rect{1, 1, 7, 6}, kRed, kBlue);
        // Read inside the callback because the context is gone once drawn() returns. The call
        // leaves the bottom-right colour behind as the background colour, so code that draws
        // opaque text afterwards must set its own.
        bk = dc.bkColor();
    });
    EXPECT_EQ(rowOf(image, 1, kRed), ".#####...");
    EXPECT_EQ(pixelAt(image, 6, 1), kBlue);  // top-right corner
    EXPECT_EQ(columnOf(image, 1, kRed), ".####...");
    EXPECT_EQ(pixelAt(image, 1, 5), kBlue);  // bottom-left corner
    EXPECT_EQ(rowOf(image, 5, kBlue), ".######..");
    EXPECT_EQ(columnOf(image, 6, kBlue), ".#####..");
    EXPECT_EQ(pixelAt(image, 3, 3), kWhite);
    EXPECT_EQ(bk, kBlue);
}

TEST_F(DrawContextTest, RoundRectangleFillsTheRoundedShapeOnly) {
    QImage image = drawn(24, 14, [](DrawContext& dc) {
        dc.selectPen(Pen::solid(1, kBlue));
        dc.selectBrush(Brush::solid(kRed));
        // The shape is 20 by 10 pixels and the corner ellipse is as high as the shape, so the two
        // left corners meet at the middle of the edge. This is why the side pixels are probed at
        // row 7. The odd ellipse width of 5 makes uneven rounding show up as a lopsided shape.
        dc.roundRect(Rect{2, 2, 22, 12}, Size{5, 10});
    });
    EXPECT_EQ(pixelAt(image, 12, 7), kRed);   // inside
    EXPECT_EQ(pixelAt(image, 12, 2), kBlue);  // top edge
    EXPECT_EQ(pixelAt(image, 12, 11), kBlue); // bottom edge
    EXPECT_EQ(pixelAt(image, 2, 7), kBlue);   // left edge at the middle
    EXPECT_EQ(pixelAt(image, 21, 7), kBlue);  // right edge at the middle
    EXPECT_EQ(pixelAt(image, 2, 2), kWhite);  // rounded corners stay untouched
    EXPECT_EQ(pixelAt(image, 21, 11), kWhite);
    EXPECT_EQ(pixelAt(image, 22, 7), kWhite);
    // The shape is symmetric.
    for (int y = 2; y < 12; ++y) {
        // Columns 2 to 21 mirror around 11.5, so x pairs with 23 - x: column 2 with 21, column 11
        // with 12.
        for (int x = 2; x < 22; ++x) EXPECT_EQ(pixelAt(image, x, y), pixelAt(image, 23 - x, y)) << x << "," << y;
    }
}

TEST_F(DrawContextTest, PolygonFillsInsideAndOutlinesTheClosedPath) {
    // The slanted side follows x + y = 10. Pixel (3,3) has the sum 6 and lies inside, while (8,8)
    // has 16 and lies outside.
    const Point triangle[] = {{1, 1}, {9, 1}, {1, 9}};
    QImage image = drawn(12, 12, [&](DrawContext& dc) {
        dc.selectPen(Pen::solid(1, kBlue));
        dc.selectBrush(Brush::solid(kRed));
        dc.polygon(triangle);
    });
    EXPECT_EQ(pixelAt(image, 3, 3), kRed);
    EXPECT_EQ(pixelAt(image, 1, 1), kBlue);
    EXPECT_EQ(pixelAt(image, 5, 1), kBlue);
    // This pixel lies on the side from (1,9) back to (1,1), which the point list does not spell
    // out; the call has to close the path itself.
    EXPECT_EQ(pixelAt(image, 1, 5), kBlue);
    EXPECT_EQ(pixelAt(image, 8, 8), kWhite);
}

TEST_F(DrawContextTest, MaskedCopyLeavesTheTransparentColourUntouched) {
    Bitmap source = Bitmap::create(4, 2);
    // The key colour alternates with real colours in both rows, shifted by one, so copied and
    // skipped pixels sit next to each other.
    const ColorRef key = rgb(192, 192, 192);
    const ColorRef row0[] = {kRed, key, kBlue, key};
    const ColorRef row1[] = {key, kGreen, key, kBlack};
    for (int x = 0; x < 4; ++x) {
        source.setPixel(x, 0, row0[x]);
        source.setPixel(x, 1, row1[x]);
    }
    QImage image = whiteImage(8, 4);
    // Source pixel (1,0) holds the key and lands here. An unusual colour in the destination shows
    // that the pixel is really skipped, where white could also come from painting the background.
    image.setPixel(3, 1, qRgb(1, 2, 3));
    {
        DrawContext dc(&image);
        EXPECT_TRUE(dc.transparentBlt(2, 1, 4, 2, source, 0, 0, 4, 2, key));
    }
    EXPECT_EQ(pixelAt(image, 2, 1), kRed);
    EXPECT_EQ(pixelAt(image, 3, 1), rgb(1, 2, 3));
    EXPECT_EQ(pixelAt(image, 4, 1), kBlue);
    EXPECT_EQ(pixelAt(image, 5, 1), kWhite);
    EXPECT_EQ(pixelAt(image, 2, 2), kWhite);
    EXPECT_EQ(pixelAt(image, 3, 2), kGreen);
    EXPECT_EQ(pixelAt(image, 5, 2), kBlack);
    // Column 6 is the first one past the copy, which covers columns 2 to 5.
    EXPECT_EQ(pixelAt(image, 6, 1), kWhite);
}

TEST_F(DrawContextTest, BlockCopiesCombineSourceAndDestinationByTheirOperation) {
    struct Case {
        // 0x0F is 00001111 and 0x3C is 00111100, so every pairing of a source bit with a
        // destination bit occurs. The five operations therefore give five different results: AND
        // gives 00001100, OR 00111111 and XOR 00110011. Equal channels keep the channel order out
        // of it.
        uint32_t rop;
        ColorRef expected;  // destination 0x0F0F0F, source 0x3C3C3C
    } cases[] = {
        {SRCCOPY, rgb(0x3C, 0x3C, 0x3C)},
        {SRCAND, rgb(0x0C, 0x0C, 0x0C)},
        {SRCPAINT, rgb(0x3F, 0x3F, 0x3F)},
        {SRCINVERT, rgb(0x33, 0x33, 0x33)},
        {NOTSRCCOPY, rgb(0xC3, 0xC3, 0xC3)},
    };
    auto memory = DrawContext::createMemory();
    memory->selectBitmap(Bitmap::create(3, 3));
    memory->fillSolidRect(Rect{0, 0, 3, 3}, rgb(0x3C, 0x3C, 0x3C));
    for (const Case& c : cases) {
        // A new destination for each case, since the combining operations read what is already
        // there; the source context is reused because the copies do not change it.
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(qRgb(0x0F, 0x0F, 0x0F));
        {
            DrawContext dc(&image);
            EXPECT_TRUE(dc.bitBlt(1, 1, 2, 2, *memory, 0, 0, c.rop)) << std::hex << c.rop;
        }
        EXPECT_EQ(pixelAt(image, 1, 1), c.expected) << std::hex << c.rop;
        EXPECT_EQ(pixelAt(image, 2, 2), c.expected) << std::hex << c.rop;
        // The copy covers columns and rows 1 and 2, so this pixel must keep the destination
        // colour.
        EXPECT_EQ(pixelAt(image, 3, 3), rgb(0x0F, 0x0F, 0x0F));
    }
    QImage image = whiteImage(4, 4);
    DrawContext dc(&image);
    EXPECT_FALSE(dc.bitBlt(0, 0, 2, 2, *memory, 0, 0, 0x00AA0029));  // an operation that is not offered
    // A null bitmap makes the copy report failure.
    EXPECT_FALSE(dc.bitBlt(0, 0, 2, 2, Bitmap(), 0, 0));
}

TEST_F(DrawContextTest, UnscaledCopyTakesOnlyWhatLiesInsideTheSource) {
    Bitmap source = Bitmap::create(2, 2);
    source.setPixel(1, 1, kRed);
    // The copy asks for three by three pixels starting at source (1,1), the last pixel of a two by
    // two bitmap. One pixel exists and goes to (2,2); the other eight have no source.
    QImage image = drawn(6, 6, [&](DrawContext& dc) { EXPECT_TRUE(dc.bitBlt(2, 2, 3, 3, source, 1, 1)); });
    EXPECT_EQ(pixelAt(image, 2, 2), kRed);
    EXPECT_EQ(pixelAt(image, 3, 2), kWhite);  // beyond the source: left as it was
    EXPECT_EQ(pixelAt(image, 2, 3), kWhite);
    EXPECT_EQ(pixelAt(image, 4, 4), kWhite);
}

TEST_F(DrawContextTest, StretchCopyScalesByWholePixels) {
    Bitmap source = Bitmap::create(2, 1);
    source.setPixel(0, 0, kRed);
    source.setPixel(1, 0, kBlue);
    auto memory = DrawContext::createMemory();
    memory->selectBitmap(source);
    // Each source pixel becomes a block of two by two: red on columns 0 and 1, blue on 2 and 3.
    // The exact colour matches below would fail if the scaling blended neighbours.
    QImage image = drawn(6, 2, [&](DrawContext& dc) { EXPECT_TRUE(dc.stretchBlt(0, 0, 4, 2, *memory, 0, 0, 2, 1)); });
    EXPECT_EQ(rowOf(image, 0, kRed), "##....");
    EXPECT_EQ(rowOf(image, 1, kBlue), "..##..");
}

TEST_F(DrawContextTest, ClippingLimitsDrawingAndPixelReads) {
    QImage image = whiteImage(12, 12);
    DrawContext dc(&image);
    EXPECT_EQ(dc.intersectClipRect(Rect{2, 2, 8, 8}), SIMPLEREGION);
    // Cutting columns and rows 4 to 5 out of the middle leaves a ring, which one rectangle cannot
    // describe, so the answer changes from simple to complex.
    EXPECT_EQ(dc.excludeClipRect(Rect{4, 4, 6, 6}), COMPLEXREGION);
    dc.fillRect(Rect{0, 0, 12, 12}, Brush::solid(kRed));
    EXPECT_EQ(pixelAt(image, 1, 5), kWhite);
    EXPECT_EQ(pixelAt(image, 2, 2), kRed);
    EXPECT_EQ(pixelAt(image, 7, 7), kRed);
    EXPECT_EQ(pixelAt(image, 8, 7), kWhite);
    EXPECT_EQ(pixelAt(image, 4, 4), kWhite);
    // The pixel exists and is white in the image, but it lies in the hole; reads outside the clip
    // answer CLR_INVALID instead of a colour.
    EXPECT_EQ(dc.getPixel(Point{4, 4}), CLR_INVALID);
    EXPECT_EQ(dc.getPixel(Point{2, 2}), kRed);
    // The clip box is the bounding rectangle, so the hole does not show in it.
    EXPECT_EQ(dc.clipBox(), (Rect{2, 2, 8, 8}));
    EXPECT_EQ(dc.setPixel(Point{0, 0}, kBlue), CLR_INVALID);

    EXPECT_EQ(dc.selectClipRegion(Region::fromEllipse(Rect{0, 0, 12, 12})), COMPLEXREGION);
    dc.fillRect(Rect{0, 0, 12, 12}, Brush::solid(kGreen));
    EXPECT_EQ(pixelAt(image, 0, 0), kWhite);
    EXPECT_EQ(pixelAt(image, 6, 6), kGreen);
    // An empty region is a clip that lets nothing through. It is not the same as having no clip,
    // which takes removeClip().
    EXPECT_EQ(dc.selectClipRegion(Region()), NULLREGION);
    dc.removeClip();
    dc.fillRect(Rect{0, 0, 1, 1}, Brush::solid(kBlue));
    EXPECT_EQ(pixelAt(image, 0, 0), kBlue);
    EXPECT_EQ(dc.clipBox(), (Rect{0, 0, 12, 12}));
}

TEST_F(DrawContextTest, WindowAndViewportOriginsMoveLogicalCoordinates) {
    QImage image = whiteImage(10, 10);
    DrawContext dc(&image);
    dc.setWindowOrg(Point{10, 10});
    dc.fillRect(Rect{10, 10, 12, 12}, Brush::solid(kRed));
    EXPECT_EQ(pixelAt(image, 0, 0), kRed);
    EXPECT_EQ(pixelAt(image, 1, 1), kRed);
    EXPECT_EQ(pixelAt(image, 2, 2), kWhite);
    // Device = logical - window origin + viewport origin. Here that is 10 - 10 + 0 = 0; with the
    // viewport at 5 below, x becomes 5 and y stays 0.
    EXPECT_EQ(dc.logicalToDevice(Point{10, 10}), (Point{0, 0}));
    dc.setViewportOrg(Point{5, 0});
    EXPECT_EQ(dc.logicalToDevice(Point{10, 10}), (Point{5, 0}));
    EXPECT_EQ(dc.deviceToLogical(Point{5, 0}), (Point{10, 10}));
    // Logical (10,13) maps to x = 10 - 10 + 5 = 5 and y = 13 - 10 + 0 = 3, the image pixel checked
    // next.
    EXPECT_EQ(dc.setPixel(Point{10, 13}, kBlue), kBlue);
    EXPECT_EQ(pixelAt(image, 5, 3), kBlue);
    EXPECT_EQ(dc.getPixel(Point{10, 13}), kBlue);
    // Clip rectangles are given in logical units and kept in device units.
    dc.intersectClipRect(Rect{10, 10, 12, 12});
    EXPECT_EQ(dc.clipBox(), (Rect{10, 10, 12, 12}));
    dc.setWindowOrg(Point{0, 0});
    // The clip was stored as device columns 5 to 6 and rows 0 to 1. With the window origin at
    // zero, the left edge reads back as 5 - 5 = 0, so the box moves in logical units while the
    // clipped pixels stay put.
    EXPECT_EQ(dc.clipBox(), (Rect{0, 0, 2, 2}));
}

TEST_F(DrawContextTest, TextExtentsOfGbkAndWideTextsAgree) {
    QImage image = whiteImage(4, 4);
    DrawContext dc(&image);
    dc.selectFont(Font::create(defaultLogFont()));
    // The two bytes are one GBK character. Measuring them as two separate characters would make
    // the extent differ from that of the wide text.
    const Size good = dc.textExtent(std::string_view("\xBA\xC3"));  // "好"
    EXPECT_EQ(good, dc.textExtent(std::wstring_view(L"好")));
    const TextMetrics tm = dc.textMetrics();
    EXPECT_EQ(good.cy, tm.height);
    EXPECT_EQ(tm.height, tm.ascent + tm.descent);
    EXPECT_EQ(tm.height - tm.internalLeading, 12);  // a negative height is the character height
    EXPECT_GT(good.cx, 0);
    const Size ab = dc.textExtent(std::string_view("ab"));
    // Widths add up character by character, so no kerning may be applied between the two letters.
    EXPECT_EQ(ab.cx, dc.textExtent(std::string_view("a")).cx + dc.textExtent(std::string_view("b")).cx);
    EXPECT_EQ(dc.textExtent(std::string_view("")).cx, 0);

    // A positive height is the cell height.
    LogFont cell = defaultLogFont();
    cell.height = 20;
    dc.selectFont(Font::create(cell));
    // A tolerance of one pixel is allowed, because the font found for a cell height need not match
    // it exactly.
    EXPECT_NEAR(dc.textMetrics().height, 20, 1);
}

TEST_F(DrawContextTest, TextOutPlacesTheTextByItsAlignment) {
    struct Case {
        unsigned align;
        int expectedLeft;  // relative to x: 0, -w/2 or -w
        int expectedTop;   // relative to y: 0, -h or -ascent
    };
    QImage probe = whiteImage(1, 1);
    // A one by one image is enough for measuring, since extents come from the font. No font is
    // selected here or in the drawings below, so both sides use the same default one.
    DrawContext measure(&probe);
    const Size size = measure.textExtent(std::string_view("Wg"));
    const int ascent = measure.textMetrics().ascent;
    const Case cases[] = {
        {TA_LEFT | TA_TOP, 0, 0},
        {TA_CENTER | TA_TOP, -size.cx / 2, 0},
        {TA_RIGHT | TA_BOTTOM, -size.cx, -size.cy},
        {TA_LEFT | TA_BASELINE, 0, -ascent},
    };
    for (const Case& c : cases) {
        QImage image = drawn(80, 60, [&](DrawContext& dc) {
            dc.setTextAlign(c.align);
            dc.setBkColor(kRed);
            dc.textOut(40, 30, std::string_view("Wg"));
        });
        // The opaque background box shows where the text cell went.
        const QRect box = inkBox(image, qRgb(255, 255, 255));
        // The red box is the whole text cell, so its left edge, top edge and size can be compared
        // exactly, whatever the glyphs look like.
        EXPECT_EQ(box.left(), 40 + c.expectedLeft) << c.align;
        EXPECT_EQ(box.top(), 30 + c.expectedTop) << c.align;
        EXPECT_EQ(box.width(), size.cx) << c.align;
        EXPECT_EQ(box.height(), size.cy) << c.align;
    }
    // Transparent mode leaves the background as it was; text draws in the text colour.
    QImage image = drawn(80, 60, [](DrawContext& dc) {
        dc.setBkMode(TRANSPARENT);
        dc.setTextColor(kBlue);
        dc.textOut(10, 10, std::string_view("W"));
    });
    EXPECT_EQ(pixelAt(image, 10, 10), kWhite);
    EXPECT_FALSE(inkBox(image, qRgb(255, 255, 255)).isEmpty());

    // With TA_UPDATECP the text starts at the current position and moves it on.
    QImage blank = whiteImage(80, 20);
    DrawContext dc(&blank);
    dc.setTextAlign(TA_UPDATECP);
    dc.moveTo(Point{5, 2});
    // The coordinates (0,0) are ignored in this mode. The text starts at (5,2), and the position
    // moves right by the text's width while y stays 2.
    dc.textOut(0, 0, std::string_view("Wg"));
    EXPECT_EQ(dc.currentPosition(), (Point{5 + size.cx, 2}));
}

TEST_F(DrawContextTest, DrawTextFormatsLinesAlignmentClippingAndMarks) {
    QImage probe = whiteImage(1, 1);
    DrawContext measure(&probe);
    const int lineHeight = measure.textMetrics().height;
    const int wideWidth = measure.textExtent(std::string_view("WWWW")).cx;

    // DT_CALCRECT measures every line; line ends are CR LF, CR or LF.
    Rect calc{10, 10, 11, 11};
    // The text holds three lines, and "WWWW" is the widest. The left and top of the rectangle stay
    // as given; the right and bottom are rewritten to fit, and the return value is the height of
    // all lines.
    EXPECT_EQ(measure.drawText(std::string_view("ab\r\nWWWW\nc"), calc, DT_CALCRECT), 3 * lineHeight);
    EXPECT_EQ(calc, (Rect{10, 10, 10 + wideWidth, 10 + 3 * lineHeight}));
    Rect single{0, 0, 1, 1};
    // With DT_SINGLELINE the line feed does not start a new line, so the height is that of one
    // line.
    measure.drawText(std::string_view("ab\nWWWW"), single, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(single.height(), lineHeight);
    // Marks: "&&" is one "&", "&W" a marked W; DT_NOPREFIX keeps them.
    Rect marked{0, 0, 1, 1};
    Rect plain{0, 0, 1, 1};
    Rect kept{0, 0, 1, 1};
    // The text reads as "a", "&&" for one "&", "&W" for a marked W, then "W": four visible
    // characters, the same as the plain text "a&WW". With DT_NOPREFIX all six characters count.
    measure.drawText(std::string_view("a&&&WW"), marked, DT_CALCRECT);
    measure.drawText(std::string_view("a&WW"), plain, DT_CALCRECT | DT_NOPREFIX);
    measure.drawText(std::string_view("a&&&WW"), kept, DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(marked.width(), plain.width());
    EXPECT_GT(kept.width(), marked.width());
    // The marked character is underlined, on its own line.
    const int ascent = measure.textMetrics().ascent;
    QImage underlined = drawn(60, 40, [&](DrawContext& dc) {
        dc.setBkMode(TRANSPARENT);
        dc.setTextColor(kBlue);
        Rect area{0, 0, 60, 40};
        dc.drawText(std::string_view("a\r\n&b"), area, DT_LEFT);
    });
    // The mark is drawn just below the baseline, here in the second line and so one line height
    // further down. The same spot in the first line must be white, because its "a" carries no
    // mark.
    EXPECT_EQ(pixelAt(underlined, 1, lineHeight + ascent + 1), kBlue);
    EXPECT_EQ(pixelAt(underlined, 1, ascent + 1), kWhite);

    // A single line centred both ways; the answer is the text's bottom.
    Rect box{0, 0, 100, 40};
    int answer = 0;
    QImage centred = drawn(100, 40, [&](DrawContext& dc) {
        dc.setBkColor(kRed);
        answer = dc.drawText(std::string_view("WWWW"), box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    });
    QRect ink = inkBox(centred, qRgb(255, 255, 255));
    EXPECT_EQ(ink.left(), (100 - wideWidth) / 2);
    EXPECT_EQ(ink.top(), (40 - lineHeight) / 2);
    EXPECT_EQ(answer, (40 - lineHeight) / 2 + lineHeight);
    // Without DT_SINGLELINE vertical centring does nothing: the text stays at the top.
    QImage top = drawn(100, 40, [&](DrawContext& dc) {
        dc.setBkColor(kRed);
        dc.drawText(std::string_view("WWWW"), box, DT_CENTER | DT_VCENTER);
    });
    EXPECT_EQ(inkBox(top, qRgb(255, 255, 255)).top(), 0);
    // Right alignment and clipping to the rectangle, or not with DT_NOCLIP.
    Rect narrow{60, 5, 70, 5 + lineHeight};
    QImage clipped = drawn(100, 40, [&](DrawContext& dc) {
        dc.setBkColor(kRed);
        dc.drawText(std::string_view("WWWW"), narrow, DT_LEFT);
    });
    // The rectangle is 10 pixels wide and the text is wider, so the background fills columns 60 to
    // 69 and is cut off there.
    EXPECT_EQ(inkBox(clipped, qRgb(255, 255, 255)), QRect(60, 5, 10, lineHeight));
    QImage unclipped = drawn(100, 40, [&](DrawContext& dc) {
        dc.setBkColor(kRed);
        dc.drawText(std::string_view("WWWW"), narrow, DT_RIGHT | DT_NOCLIP);
    });
    // The text's right end stays at the rectangle's right edge, 70. Without clipping the surplus
    // spills out on the left, so the box starts at 70 minus the text width.
    EXPECT_EQ(inkBox(unclipped, qRgb(255, 255, 255)), QRect(70 - wideWidth, 5, wideWidth, lineHeight));
}

TEST_F(DrawContextTest, MemoryContextDrawsIntoTheSelectedBitmap) {
    auto memory = DrawContext::createMemory();
    EXPECT_EQ(memory->kind(), DeviceKind::Memory);
    // A new memory context already holds a bitmap of one pixel, so it can be used before a bitmap
    // is selected.
    EXPECT_EQ(memory->bitmap().size(), (Size{1, 1}));
    Bitmap first = Bitmap::create(4, 4);
    // Selecting answers the bitmap that was in place before, which lets a caller put it back
    // later.
    Bitmap initial = memory->selectBitmap(first);
    EXPECT_EQ(initial.size(), (Size{1, 1}));
    EXPECT_EQ(first.pixel(2, 2), kBlack);  // new bitmaps are black
    memory->fillSolidRect(Rect{1, 1, 3, 3}, kRed);
    // The handle and the context share the same pixels, so the drawing shows up in the bitmap
    // without copying anything back.
    EXPECT_EQ(first.pixel(2, 2), kRed);
    EXPECT_EQ(memory->getPixel(Point{2, 2}), kRed);
    // A bitmap that another context draws into cannot be selected.
    auto other = DrawContext::createMemory();
    // The refusal is reported as a null bitmap, and the context keeps the bitmap it had, as the
    // next line checks.
    EXPECT_TRUE(other->selectBitmap(first).isNull());
    EXPECT_EQ(other->bitmap().size(), (Size{1, 1}));
    Bitmap second = Bitmap::create(2, 2);
    // Taking the second bitmap releases the first, and only after that can the other context
    // select it.
    EXPECT_EQ(memory->selectBitmap(second), first);
    EXPECT_FALSE(other->selectBitmap(first).isNull());
    // Only memory contexts take bitmaps.
    QImage image = whiteImage(2, 2);
    DrawContext onImage(&image);
    EXPECT_TRUE(onImage.selectBitmap(second).isNull());
}

TEST_F(DrawContextTest, ScreenContextMeasuresAndAnswersTheScreen) {
    // Pinning comes before the context is created, so the expected numbers do not depend on the
    // machine's screen.
    pinScreenSize(Size{1024, 768});
    pinScreenDpi(120);
    auto screen = DrawContext::createScreen();
    EXPECT_EQ(screen->kind(), DeviceKind::Screen);
    EXPECT_EQ(screen->deviceCaps(HORZRES), 1024);
    EXPECT_EQ(screen->deviceCaps(VERTRES), 768);
    EXPECT_EQ(screen->deviceCaps(LOGPIXELSX), 120);
    EXPECT_GT(screen->textExtent(std::string_view("W")).cx, 0);
    screen->fillRect(Rect{0, 0, 100, 100}, Brush::solid(kRed));  // harmless
    // The pins outlive the test unless they are cleared, and would change the sizes that later
    // tests see.
    pinScreenSize(std::nullopt);
    pinScreenDpi(std::nullopt);
    EXPECT_GT(screenSize().cx, 0);
}

TEST_F(DrawContextTest, BorrowedPainterKeepsItsTransformAndGetsItsStateBack) {
    QImage image = whiteImage(10, 10);
    QPainter painter(&image);
    painter.translate(3, 2);
    painter.setPen(QPen(Qt::green));
    {
        DrawContext dc(painter);
        EXPECT_EQ(dc.kind(), DeviceKind::Image);
        dc.setWindowOrg(Point{1, 0});
        // Logical (1,0) becomes (0,0) through the window origin, and the painter's own shift by
        // (3,2) then puts it at image pixel (3,2). The context adds its origin to the borrowed
        // transform instead of replacing it.
        dc.fillRect(Rect{1, 0, 2, 1}, Brush::solid(kRed));
        EXPECT_EQ(dc.getPixel(Point{1, 0}), kRed);
    }
    // Checked after the context is gone but before the painter ends: the caller still owns a
    // working painter with its shift and green pen intact.
    EXPECT_EQ(painter.transform(), QTransform::fromTranslate(3, 2));
    EXPECT_EQ(painter.pen().color(), QColor(Qt::green));
    painter.end();
    EXPECT_EQ(pixelAt(image, 3, 2), kRed);
}

namespace {

// A widget that paints itself through a drawing context.
class PaintedWidget : public QWidget {
public:
    void paintEvent(QPaintEvent*) override {
        DrawContext dc(this);
        kind = dc.kind();
        // The face is filled first, since filling after the frame would cover it.
        dc.fillSolidRect(Rect{0, 0, width(), height()}, sysColor(COLOR_BTNFACE));
        dc.draw3dRect(Rect{0, 0, width(), height()}, rgb(255, 255, 255), rgb(128, 128, 128));
    }
    // Starts with a value other than the expected one, so the check for Window fails if the paint
    // event has not run.
    DeviceKind kind = DeviceKind::Image;
};

}  // namespace

TEST_F(DrawContextTest, WidgetPaintsThroughAContextInItsPaintEvent) {
    setSysColor(COLOR_BTNFACE, rgb(10, 20, 30));
    PaintedWidget widget;
    widget.resize(20, 10);
    // grab() renders the widget into a pixmap and runs paintEvent() before it returns, without a
    // window being shown. The pinned colour therefore has to be set before this call and may be
    // reset straight after it.
    const QImage grabbed = widget.grab().toImage();
    resetSysColors();
    EXPECT_EQ(widget.kind, DeviceKind::Window);
    EXPECT_EQ(pixelAt(grabbed, 5, 5), rgb(10, 20, 30));
    EXPECT_EQ(pixelAt(grabbed, 0, 0), kWhite);
    EXPECT_EQ(pixelAt(grabbed, 19, 9), rgb(128, 128, 128));
    // Outside a paint event nothing is drawn, yet text still measures.
    DrawContext outside(&widget);
    outside.fillRect(Rect{0, 0, 5, 5}, Brush::solid(kRed));
    // There is no painter outside the paint event, so callers must check for null before using it
    // directly.
    EXPECT_EQ(outside.painter(), nullptr);
    EXPECT_GT(outside.textExtent(std::string_view("W")).cx, 0);
}

TEST_F(DrawContextTest, PrinterContextWritesPdfPages) {
    QTemporaryDir folder;
    // Stops the test here on failure, since everything below needs a place to write the file.
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("pages.pdf"));
    {
        // The context is declared after the writer and so is destroyed first; then the writer goes
        // and finishes the file. Both must be gone before the file is read below.
        QPdfWriter writer(file);
        writer.setResolution(600);
        DrawContext dc(&writer);
        EXPECT_EQ(dc.kind(), DeviceKind::Printer);
        EXPECT_TRUE(dc.isPrinting());
        EXPECT_EQ(dc.deviceCaps(LOGPIXELSX), 600);
        // A4 is 210 mm wide, about 4960 dots at 600 per inch. The bound of 4000 leaves room for
        // the page margins.
        EXPECT_GT(dc.deviceCaps(HORZRES), 4000);  // an A4 page at 600 dpi
        dc.selectPen(Pen::solid(1, kBlack));
        dc.rectangle(Rect{100, 100, 1000, 800});
        dc.moveTo(Point{100, 100});
        dc.lineTo(Point{1000, 800});
        dc.textOut(200, 200, std::wstring_view(L"第一页"));
        EXPECT_TRUE(dc.newPage());
        dc.ellipse(Rect{100, 100, 600, 600});
        EXPECT_EQ(dc.getPixel(Point{300, 300}), CLR_INVALID);  // a printer's pixels cannot be read
        // SRCAND has to combine with pixels already on the page, which cannot be read back, so it
        // is refused. SRCCOPY needs the source alone and works.
        EXPECT_FALSE(dc.bitBlt(0, 0, 10, 10, Bitmap::create(10, 10), 0, 0, SRCAND));
        EXPECT_TRUE(dc.bitBlt(0, 0, 10, 10, Bitmap::create(10, 10), 0, 0, SRCCOPY));
    }
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The character after "Page" is part of the search so that the "/Type /Pages" entry of the
    // page tree is not counted. The expected two are the page the document starts with and the one
    // added by newPage().
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page "), 2);
    auto image = DrawContext::createMemory();
    // A memory context has no pages to turn and reports failure.
    EXPECT_FALSE(image->newPage());
}
