// Metafile pictures played onto images and compared with the same picture
// drawn with QPainter: bitmaps, pattern blits, clipping, regions, palettes
// and what the system's own metafile writer records.

#include "platform/draw/DrawContext.h"
#include "platform/draw/Metafile.h"
#include "platform/draw/Screen.h"

#include "DrawTestSupport.h"
#include "MetafileTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace platform::draw;
using drawtest::appendBytes;
using drawtest::appendDword;
using drawtest::dibOf;
using drawtest::runLengthDib;
using drawtest::matchWithin;
using drawtest::wmfOf;

namespace {

// Changing this side changes the scale of two pixels to a unit, on which the expected rectangles
// below are worked out by hand.
constexpr int kPictureSide = 200;
// Every picture below sets a window of 100 x 100 and is played onto 200 x
// 200: each logical unit is two pixels.
const MetafileRecord kWindow{META_SETWINDOWEXT, {100, 100}};
// Selected before filled shapes so that no outline is drawn. A rectangle without an outline also
// ends one pixel earlier at its right and bottom.
const MetafileRecord kNullPen{META_CREATEPENINDIRECT, {PS_NULL, 0, 0, 0, 0}};

// Four colours with clearly different channels, so that swapped red and blue or a wrong table
// index shows in the comparison.
const QRgb kPictureRed = qRgb(220, 20, 20);
const QRgb kPictureGreen = qRgb(20, 200, 40);
const QRgb kPictureBlue = qRgb(30, 40, 210);
const QRgb kPictureYellow = qRgb(240, 220, 10);

// A picture of four coloured quarters: red, green above; blue, yellow below.
QImage quarters(int width, int height) {
    // At 8 x 4 each quarter is 4 x 2 pixels. For an odd side the right or lower part gets the
    // extra pixel.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2;
            const bool low = y >= height / 2;
            image.setPixel(x, y, low ? (right ? kPictureYellow : kPictureBlue) : (right ? kPictureGreen : kPictureRed));
        }
    }
    return image;
}

// Every pixel of the picture is one of these four colours, so the conversion loses nothing. Four
// entries also fit 4-bit pixels, which lets one picture serve both run-length forms.
QImage indexed(const QImage& picture) {
    return picture.convertToFormat(QImage::Format_Indexed8, {kPictureRed, kPictureGreen, kPictureBlue, kPictureYellow}, Qt::ThresholdDither);
}

// A QRgb has red in its higher byte and a ColorRef in its lowest, so the colour is converted
// before it is split into two words.
MetafileRecord solidBrush(QRgb color) {
    std::vector<int32_t> params{BS_SOLID};
    appendDword(params, colorRefFromQRgb(color));
    params.push_back(0);
    return {META_CREATEBRUSHINDIRECT, params};
}

// A rectangle record from its left, top, right and bottom.
MetafileRecord rectangle(int left, int top, int right, int bottom) { return {META_RECTANGLE, {bottom, right, top, left}}; }

// A block copy record of its kind, the picture bytes last.
MetafileRecord dibStretchBlt(int x, int y, int w, int h, int xSrc, int ySrc, int wSrc, int hSrc, const std::string& dib) {
    // The operation comes first, then the call's numbers from last to first, then the bitmap.
    // Passing them in call order would exchange source and target.
    std::vector<int32_t> params;
    appendDword(params, SRCCOPY);
    for (int v : {hSrc, wSrc, ySrc, xSrc, h, w, y, x}) params.push_back(v);
    appendBytes(params, dib);
    return {META_DIBSTRETCHBLT, params};
}

// Differs from the blit above by one word, the 0 after the operation, which says that the colour
// table holds colours and not palette indexes.
MetafileRecord stretchDib(int x, int y, int w, int h, int xSrc, int ySrc, int wSrc, int hSrc, const std::string& dib) {
    std::vector<int32_t> params;
    appendDword(params, SRCCOPY);
    for (int v : {0, hSrc, wSrc, ySrc, xSrc, h, w, y, x}) params.push_back(v);
    appendBytes(params, dib);
    return {META_STRETCHDIB, params};
}

// There is no source size in this record: the width and height serve for both sides, so the copy
// is not stretched by itself, though the window's scale still applies.
MetafileRecord dibBitBlt(int x, int y, int w, int h, int xSrc, int ySrc, const std::string& dib) {
    std::vector<int32_t> params;
    appendDword(params, SRCCOPY);
    for (int v : {ySrc, xSrc, h, w, y, x}) params.push_back(v);
    appendBytes(params, dib);
    return {META_DIBBITBLT, params};
}

// Parses the bytes and plays them on white. A picture that does not parse is reported and leaves
// the image blank. EXPECT is used because gtest's stopping assertions cannot stand in a function
// that returns a value.
QImage played(const std::string& bytes, const Rect& target = Rect{0, 0, kPictureSide, kPictureSide}) {
    QImage image = drawtest::whiteImage(kPictureSide, kPictureSide);
    const std::optional<Metafile> picture = Metafile::parse(bytes);
    EXPECT_TRUE(picture.has_value());
    if (picture) {
        DrawContext dc(&image);
        picture->play(dc, target);
    }
    return image;
}

// Gives the reference image: the same size and white ground as played, painted straight with
// QPainter in device pixels.
QImage drawn(const std::function<void(QPainter&)>& paint) {
    QImage image = drawtest::whiteImage(kPictureSide, kPictureSide);
    QPainter painter(&image);
    paint(painter);
    return image;
}

using MetafilePicture = drawtest::PinnedScreenTest;

}  // namespace

// Each record is played alone and compared with the original picture drawn by Qt, so a mistake in
// decoding rows, tables or run lengths appears as a difference. Targets are the record's numbers
// doubled: 10, 10, 80, 40 becomes 20, 20, 160, 80. The top-down copy takes columns 2 to 5 and rows
// 1 and 2, which touch all four quarters.
TEST_F(MetafilePicture, BitmapsDrawTheirPixelsScaledIntoPlace) {
    const QImage picture = quarters(8, 4);
    const struct {
        const char* name;
        MetafileRecord record;
        QRect target;  // device pixels
        QRect source;  // picture pixels
        QImage expected;
    } cases[] = {
        {"24-bit stretched blit", dibStretchBlt(10, 10, 80, 40, 0, 0, 8, 4, dibOf(picture, 24)), {20, 20, 160, 80},
         picture.rect(), picture},
        // A bottom-up picture counts a stretched source from its last row: rows
        // 2 and 3 from the bottom are the top half.
        {"8-bit stretched, part of it", stretchDib(5, 50, 40, 20, 0, 2, 8, 2, dibOf(indexed(picture), 8)),
         {10, 100, 80, 40}, QRect(0, 0, 8, 2), picture},
        {"24-bit rows top-down, unstretched copy", dibBitBlt(50, 60, 4, 2, 2, 1, dibOf(picture, 24, true)),
         {100, 120, 8, 4}, QRect(2, 1, 4, 2), picture},
        {"8-bit run lengths", stretchDib(60, 0, 40, 20, 0, 0, 8, 4, runLengthDib(indexed(picture), 8)),
         {120, 0, 80, 40}, picture.rect(), picture},
        {"4-bit run lengths", stretchDib(60, 60, 40, 20, 0, 0, 8, 4, runLengthDib(indexed(picture), 4)),
         {120, 120, 80, 40}, picture.rect(), picture},
    };
    for (const auto& c : cases) {
        const QImage image = played(wmfOf({kWindow, c.record}));
        const QImage expected = drawn([&](QPainter& p) { p.drawImage(c.target, c.expected, c.source); });
        EXPECT_TRUE(matchWithin(image, expected, 2)) << c.name;
    }
}

TEST_F(MetafilePicture, OneBitPicturesTakeTheirTableOrTheTextAndBackgroundColours) {
    // Blocks of 4 x 4 pixels alternate between index 0 and 1. Sixteen one-bit pixels make exactly
    // two bytes per row.
    QImage mono(16, 8, QImage::Format_Mono);
    mono.setColorTable({kPictureBlue, kPictureYellow});
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) mono.setPixel(x, y, (x / 4 + y / 4) % 2);
    }
    // The device-dependent form: type, width, height, bytes per row, planes, bits, rows.
    std::vector<int32_t> bitBlt;
    appendDword(bitBlt, SRCCOPY);
    // Source y and x, height 8, width 16, then y 10 and x 60, which places the copy to the right
    // of the first picture.
    for (int v : {0, 0, 8, 16, 10, 60}) bitBlt.push_back(v);
    std::string bitmap16;
    // Type 0, width 16, height 8 and 2 bytes per row as 16-bit words, then one byte each for
    // planes and bits: a head of 10 bytes before the 16 bytes of rows.
    drawtest::putLe(bitmap16, 0, 2);
    drawtest::putLe(bitmap16, 16, 2);
    drawtest::putLe(bitmap16, 8, 2);
    drawtest::putLe(bitmap16, 2, 2);
    bitmap16 += '\x01';
    bitmap16 += '\x01';
    // Rows go top first here, unlike a bottom-up DIB. Just two bytes of each line are taken, since
    // QImage pads its lines to four.
    for (int y = 0; y < 8; ++y) bitmap16 += std::string(reinterpret_cast<const char*>(mono.constScanLine(y)), 2);
    appendBytes(bitBlt, bitmap16);
    std::vector<int32_t> textColor;
    appendDword(textColor, colorRefFromQRgb(kPictureRed));
    std::vector<int32_t> bkColor;
    appendDword(bkColor, colorRefFromQRgb(kPictureGreen));

    // The first picture carries its own table and keeps blue and yellow. The second has no table,
    // so the text and background colours must be set before its record.
    const QImage image = played(wmfOf({kWindow, stretchDib(10, 10, 16, 8, 0, 0, 16, 8, dibOf(mono, 1)),
                                       {META_SETTEXTCOLOR, textColor}, {META_SETBKCOLOR, bkColor},
                                       {META_BITBLT, bitBlt}}));
    QImage device = mono;
    device.setColorTable({kPictureRed, kPictureGreen});  // 0 in the text colour, 1 in the background
    const QImage expected = drawn([&](QPainter& p) {
        p.drawImage(QRect(20, 20, 32, 16), mono);
        p.drawImage(QRect(120, 20, 32, 16), device);
    });
    EXPECT_TRUE(matchWithin(image, expected, 2));
}

TEST_F(MetafilePicture, ClipRectanglesLimitDrawingUntilTheStateIsRestored) {
    // Clip parameters run bottom, right, top, left. Pen and brush are selected before the save, so
    // restoring drops the clip and leaves both selected.
    const QImage image = played(wmfOf({
        kWindow,
        kNullPen,
        {META_SELECTOBJECT, {0}},
        solidBrush(kPictureRed),
        {META_SELECTOBJECT, {1}},
        {META_SAVEDC, {}},
        {META_INTERSECTCLIPRECT, {90, 90, 10, 10}},
        {META_EXCLUDECLIPRECT, {60, 60, 40, 40}},
        rectangle(0, 0, 100, 100),
        {META_RESTOREDC, {-1}},
        rectangle(0, 0, 8, 8),  // no clip any more
    }));
    // Units 10 to 90 become pixels 20 to 180, and the hole from 40 to 60 becomes 80 to 120. The
    // small square covers 0 to 16 less the one pixel lost without an outline, so 15; it lies
    // wholly outside the old clip and would be missing if the clip had stayed.
    QRegion red = QRegion(20, 20, 160, 160).subtracted(QRegion(80, 80, 40, 40));
    red += QRect(0, 0, 15, 15);
    const QImage expected = drawn([&](QPainter& p) {
        for (const QRect& r : red) p.fillRect(r, kPictureRed);
    });
    EXPECT_TRUE(matchWithin(image, expected, 2));
}

TEST_F(MetafilePicture, RegionsFillClipAndFrame) {
    // Two scans: y 10-30 with x 10-30 and 50-70; y 30-50 with x 10-70.
    const MetafileRecord region{META_CREATEREGION,
                                {0, 6, 2, 0, 0, 2, 8, 10, 10, 70, 50,  // head and bounding box
                                 4, 10, 30, 10, 30, 50, 70, 4,         // first scan
                                 2, 30, 50, 10, 70, 2}};               // second scan
    // The numbers in the fill, clip and select records are the slots given in order of creation,
    // so the order of the creating records matters. The region is used twice, first as a shape to
    // fill and then as the clip for the green rectangle.
    const QImage image = played(wmfOf({
        kWindow,
        region,                       // object 0
        solidBrush(kPictureBlue),            // object 1
        {META_FILLREGION, {0, 1}},
        {META_SELECTCLIPREGION, {0}},
        kNullPen,                     // object 2
        {META_SELECTOBJECT, {2}},
        solidBrush(kPictureGreen),           // object 3
        {META_SELECTOBJECT, {3}},
        rectangle(0, 40, 100, 100),   // only y 40-50 of it lies in the region
    }));
    // The first scan gives two blocks with a white gap between them. The second gives one bar from
    // y 60 to 100, whose lower half, from 80, is painted over in green. Green outside the bar
    // would mean the clip was not applied.
    const QImage expected = drawn([&](QPainter& p) {
        p.fillRect(QRect(20, 20, 40, 40), kPictureBlue);
        p.fillRect(QRect(100, 20, 40, 40), kPictureBlue);
        p.fillRect(QRect(20, 60, 120, 20), kPictureBlue);
        p.fillRect(QRect(20, 80, 120, 20), kPictureGreen);
    });
    EXPECT_TRUE(matchWithin(image, expected, 2));
}

TEST_F(MetafilePicture, PatternBrushesAndPaletteColoursFill) {
    QImage checker(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) checker.setPixel(x, y, (x / 4 + y / 4) % 2 ? kPictureYellow : kPictureBlue);
    }
    std::vector<int32_t> patternBrush{6, 0};  // a device-independent pattern with its own colours
    appendBytes(patternBrush, dibOf(checker, 24));
    std::vector<int32_t> patBlt;
    appendDword(patBlt, PATCOPY);
    // Height 40, width 40, y 10 and x 10 in units, so 80 x 80 pixels from (20,20).
    for (int v : {40, 40, 10, 10}) patBlt.push_back(v);
    // A palette of two entries (red, green, blue, flags) and a brush of its entry 1.
    const MetafileRecord palette{META_CREATEPALETTE, {0x0300, 2, 0x0000 | 0, 0, qRed(kPictureGreen) | qGreen(kPictureGreen) << 8,
                                                      qBlue(kPictureGreen)}};
    std::vector<int32_t> paletteBrush{BS_SOLID};
    // The high byte 1 marks the value as a palette reference and the low word names entry 1. Read
    // as a plain colour it would be almost black, so a green result shows that the palette was
    // looked up.
    appendDword(paletteBrush, 0x01000001);
    paletteBrush.push_back(0);

    // The palette takes a slot like any other object, which is why the pen after it is 2 and the
    // brush 3. It is selected before the brush that refers to it is made.
    const QImage image = played(wmfOf({
        kWindow,
        {META_DIBCREATEPATTERNBRUSH, patternBrush},  // object 0
        {META_SELECTOBJECT, {0}},
        {META_PATBLT, patBlt},
        palette,                                      // object 1
        {META_SELECTPALETTE, {1}},
        kNullPen,                                     // object 2
        {META_SELECTOBJECT, {2}},
        {META_CREATEBRUSHINDIRECT, paletteBrush},     // object 3
        {META_SELECTOBJECT, {3}},
        rectangle(60, 60, 90, 90),
    }));
    const QImage expected = drawn([&](QPainter& p) {
        p.fillRect(QRect(20, 20, 80, 80), QBrush(checker));  // patterns repeat unscaled from the device's origin
        // Units 60 to 90 are pixels 120 to 180; without an outline the last column and row are
        // left out, which gives 59.
        p.fillRect(QRect(120, 120, 59, 59), kPictureGreen);
    });
    EXPECT_TRUE(matchWithin(image, expected, 2));
}

// Joins the two halves of the metafile code: calls on a recording context become bytes, and those
// bytes go through the same parser and player as the hand-made pictures. The window set first
// gives the writer's coordinates the scale of two pixels to a unit.
TEST_F(MetafilePicture, WhatTheMetafileWriterRecordedPlaysBackScaled) {
    auto writer = DrawContext::createMetafile();
    writer->setMetafileWindow(Point{0, 0}, Size{100, 100});
    writer->fillRect(Rect{10, 10, 50, 30}, Brush::solid(colorRefFromQRgb(kPictureBlue)));
    writer->selectPen(Pen::none());
    writer->selectBrush(Brush::solid(colorRefFromQRgb(kPictureGreen)));
    writer->polygon(std::vector<Point>{{60, 10}, {90, 10}, {90, 40}});
    writer->selectPen(Pen::solid(1, colorRefFromQRgb(kPictureRed)));
    writer->moveTo(Point{10, 80});
    writer->lineTo(Point{90, 80});
    const QImage image = played(writer->metafileData());
    const QImage expected = drawn([&](QPainter& p) {
        p.fillRect(QRect(20, 20, 80, 40), kPictureBlue);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(kPictureGreen));
        p.drawPolygon(QPolygon({QPoint(120, 20), QPoint(180, 20), QPoint(180, 80)}));
        // The line from 10 to 90 at y 80 is expected as one row of pixels at y 160, from x 20 up
        // to but not including 180.
        p.fillRect(QRect(20, 160, 160, 1), kPictureRed);
    });
    EXPECT_TRUE(matchWithin(image, expected, 2));
}

TEST_F(MetafilePicture, ViewportRecordsMoveAndScaleWhatFollows) {
    // A recording context keeps each drawing call with its device coordinates, so the mapping can
    // be checked exactly instead of through pixels.
    auto dc = DrawContext::createRecording(DeviceKind::Window, {});
    const std::optional<Metafile> picture = Metafile::parse(wmfOf({
        kWindow,
        {META_SETVIEWPORTEXT, {1000, 1000}},  // the reference: the window fills the target
        rectangle(0, 0, 10, 10),
        {META_OFFSETVIEWPORTORG, {0, 500}},    // half the viewport to the right
        rectangle(0, 0, 10, 10),
        {META_SCALEVIEWPORTEXT, {1, 1, 2, 1}},  // x halved
        rectangle(0, 0, 10, 10),
    }));
    ASSERT_TRUE(picture);
    picture->play(*dc, Rect{0, 0, kPictureSide, kPictureSide});
    std::vector<std::vector<Point>> boxes;
    for (const DrawRecord& r : dc->records()) {
        // Playing may record other operations too, so the rectangles alone are picked out, in the
        // order they were played.
        if (r.op == "rectangle") boxes.push_back(r.points);
    }
    // The viewport of 1000 stands for 200 pixels, so 10 units are 20 pixels and the offset of 500
    // is 100 pixels. Halving x leaves 10 units at 10 pixels wide, from 100 to 110, while the
    // height stays 20.
    EXPECT_EQ(boxes, (std::vector<std::vector<Point>>{{{0, 0}, {20, 20}}, {{100, 0}, {120, 20}}, {{100, 0}, {110, 20}}}));
}

TEST_F(MetafilePicture, DamagedBitmapsDrawNothingAndPlayingGoesOn) {
    const std::string good = dibOf(quarters(8, 4), 24);
    // The whole bitmap has four rows of 24 bytes; ten bytes less leaves its last row incomplete.
    std::string shortRows = good.substr(0, good.size() - 10);
    // A header claiming 100 000 x 100 000 pixels over the same few bytes.
    std::string huge = good;
    // Bytes 4 and 8 of the header hold width and height, and A0 86 01 00 is 100 000 with the low
    // byte first. The length 4 is given because the text would otherwise end at its zero byte. At
    // 24 bits such a picture would need some 30 000 000 000 bytes.
    huge.replace(4, 4, std::string("\xA0\x86\x01\x00", 4));
    huge.replace(8, 4, std::string("\xA0\x86\x01\x00", 4));
    std::string badDepth = good;
    // Byte 14 holds the bits per pixel, and 7 is not a depth a DIB can have.
    badDepth[14] = 7;
    std::string badTable = dibOf(indexed(quarters(8, 4)), 8);
    badTable.replace(32, 4, std::string("\x00\x00\x01\x00", 4));  // 65 536 colours for 8 bits: cut to 256, past the bytes
    // Cut to 60 bytes, the last one keeps its header of 40 and room for five colours, where 256
    // would take 1024 bytes.
    for (const std::string& dib : {shortRows, huge, badDepth, badTable.substr(0, 60)}) {
        // The bad bitmap comes first and the red rectangle last, so the rectangle shows that
        // playing went on past the damage.
        const QImage image = played(wmfOf({
            kWindow,
            dibStretchBlt(0, 0, 50, 50, 0, 0, 8, 4, dib),
            kNullPen,
            {META_SELECTOBJECT, {0}},
            solidBrush(kPictureRed),
            {META_SELECTOBJECT, {1}},
            rectangle(60, 60, 90, 90),
        }));
        // The bitmap's target, pixels 0 to 100, stays white in the expected image, so a partly
        // drawn bitmap counts as a failure too.
        const QImage expected = drawn([&](QPainter& p) { p.fillRect(QRect(120, 120, 59, 59), kPictureRed); });
        EXPECT_TRUE(matchWithin(image, expected, 2));
    }
}
