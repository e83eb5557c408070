#include "drawing/tests/ViewTestSupport.h"
#include "drawing/view/CClipDC.h"

#include <QImage>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cmath>

using drawing::CClipDC;
using drawing::POINT;
using drawing::RECT;
using platform::draw::DeviceKind;
using platform::draw::DrawContext;
using platform::draw::Point;
using platform::draw::Rect;
using platform::draw::Region;
using viewtest::recordsOf;

namespace {

class CClipDCTest : public viewtest::PinnedScreenTest {
protected:
    std::unique_ptr<DrawContext> recording(DeviceKind kind, platform::draw::Size size = {}) {
        return DrawContext::createRecording(kind, size);
    }
};

std::vector<std::pair<Point, Point>> clipLinesOf(const DrawContext& dc) {
    std::vector<std::pair<Point, Point>> lines;
    for (const auto& r : recordsOf(dc, "lineTo")) lines.emplace_back(r.points[0], r.points[1]);
    return lines;
}

constexpr platform::draw::ColorRef kClipRed = platform::draw::rgb(255, 0, 0);

}  // namespace

TEST_F(CClipDCTest, LinesAreClippedToTheAreaOfTheirDeviceKind) {
    struct Case {
        DeviceKind kind;
        platform::draw::Size size;
        Point from;
        Point to;
    };
    const Case cases[] = {
        {DeviceKind::Window, {}, {0, 50}, {1920, 50}},
        {DeviceKind::Printer, {4960, 7016}, {0, 50}, {4960, 50}},
        // A bitmap larger than the screen is still cut at the screen size.
        {DeviceKind::Memory, {4000, 3000}, {0, 50}, {1920, 50}},
        {DeviceKind::Metafile, {}, {-100000, 50}, {100000, 50}},
    };
    for (const Case& c : cases) {
        auto dc = recording(c.kind, c.size);
        CClipDC clip(dc.get());
        clip.MoveTo(-100000, 50);
        EXPECT_EQ(clip.LineTo(100000, 50), 1);
        const auto lines = clipLinesOf(*dc);
        ASSERT_EQ(lines.size(), 1u) << int(c.kind);
        EXPECT_EQ(lines[0].first, c.from) << int(c.kind);
        EXPECT_EQ(lines[0].second, c.to) << int(c.kind);
    }
}

TEST_F(CClipDCTest, InvisibleLineDrawsNothingButMovesTheCurrentPoint) {
    auto dc = recording(DeviceKind::Window);
    CClipDC clip(dc.get());
    clip.MoveTo(-50, -20);
    EXPECT_EQ(clip.LineTo(3000, -10), 0);
    EXPECT_TRUE(dc->records().empty());
    EXPECT_EQ(clip.m_ptCur, (POINT{3000, -10}));
    // The next line starts where the invisible one ended.
    EXPECT_EQ(clip.LineTo(3000, 500), 0);
    EXPECT_EQ(clip.LineTo(10, 500), 1);
    EXPECT_EQ(clipLinesOf(*dc).at(0).first, (Point{1920, 500}));
}

TEST_F(CClipDCTest, DiagonalAndDegenerateSegments) {
    struct Case {
        Point from;
        Point to;
        int visible;
        Point a;
        Point b;
    };
    const Case cases[] = {
        // Crosses the left edge: y moves by the slope, truncated.
        {{-100, 0}, {100, 200}, 1, {0, 100}, {100, 200}},
        // Vertical through the whole screen.
        {{10, -5000}, {10, 5000}, 1, {10, 0}, {10, 1080}},
        // A point (zero length) inside is visible, outside not.
        {{5, 5}, {5, 5}, 1, {5, 5}, {5, 5}},
        {{-5, 5}, {-5, 5}, 0, {}, {}},
        // Millimetre detail far away stays away.
        {{1000000, 1000000}, {1000001, 1000002}, 0, {}, {}},
    };
    for (const Case& c : cases) {
        auto dc = recording(DeviceKind::Window);
        CClipDC clip(dc.get());
        clip.MoveTo(c.from.x, c.from.y);
        EXPECT_EQ(clip.LineTo(c.to.x, c.to.y), c.visible);
        if (c.visible == 0) {
            EXPECT_TRUE(dc->records().empty());
            continue;
        }
        const auto lines = clipLinesOf(*dc);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].first, c.a);
        EXPECT_EQ(lines[0].second, c.b);
    }
}

TEST_F(CClipDCTest, PixelsAreTestedInclusively) {
    auto dc = recording(DeviceKind::Window);
    CClipDC clip(dc.get());
    EXPECT_EQ(clip.SetPixel(1920, 1080, kClipRed), kClipRed);
    EXPECT_EQ(clip.SetPixel(1921, 1080, kClipRed), kClipRed);
    EXPECT_EQ(clip.SetPixel(POINT{0, -1}, kClipRed), kClipRed);
    const auto pixels = recordsOf(*dc, "setPixel");
    ASSERT_EQ(pixels.size(), 1u);
    EXPECT_EQ(pixels[0].points[0], (Point{1920, 1080}));

    auto metafile = recording(DeviceKind::Metafile);
    CClipDC unclipped(metafile.get());
    unclipped.SetPixel(-5000, 99999, kClipRed);
    EXPECT_EQ(recordsOf(*metafile, "setPixel").size(), 1u);
}

TEST_F(CClipDCTest, ArcsAreChordsAboutTwoStepBasesLong) {
    struct Case {
        int penStyle;
        int r;
        float sweep;
        std::size_t chords;
    };
    const Case cases[] = {{0, 100, float(M_PI), 157}, {2, 100, float(M_PI), 63}, {0, 3, 0.1f, 5}, {0, 0, 1.0f, 0}};
    for (const Case& c : cases) {
        auto dc = recording(DeviceKind::Window);
        CClipDC clip(dc.get());
        clip.m_nPenStyle = c.penStyle;
        clip.DrawArc(500, 500, c.r, 0.0f, c.sweep, 0);
        // The first chord starts at the start point itself; the last one ends
        // exactly at the end point.
        const std::size_t expected = c.chords == 0 ? 0 : c.chords + 1;
        EXPECT_EQ(clipLinesOf(*dc).size(), expected) << c.penStyle << " " << c.r;
    }
}

TEST_F(CClipDCTest, ArcRunsCounterClockwiseOnTheScreen) {
    auto dc = recording(DeviceKind::Window);
    CClipDC clip(dc.get());
    // Quarter circle from the right-hand point to the top point.
    EXPECT_EQ(clip.Arc(400, 400, 600, 600, 600, 500, 500, 400), 1);
    const auto lines = clipLinesOf(*dc);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().first, (Point{600, 500}));
    EXPECT_EQ(lines.back().second, (Point{500, 400}));
    for (const auto& [a, b] : lines) {
        EXPECT_GE(a.x, 500);
        EXPECT_LE(a.y, 500);
    }
    // A box wholly off the screen draws nothing.
    EXPECT_EQ(clip.Arc(-400, -400, -200, -200, -200, -300, -300, -400), 0);
    RECT box{0, 0, 10, 10};
    EXPECT_EQ(clip.Arc(&box, POINT{10, 5}, POINT{10, 5}), 0);
}

TEST_F(CClipDCTest, StyledArcWithoutSweepDrawsNothing) {
    auto dc = recording(DeviceKind::Window);
    CClipDC clip(dc.get());
    const RECT box{400, 400, 600, 600};
    EXPECT_EQ(clip.StyledArc(&box, POINT{600, 500}, POINT{700, 500}, kClipRed, 0, nullptr, 1, 1), 0);
    EXPECT_TRUE(dc->records().empty());
    EXPECT_EQ(clip.StyledArc(&box, POINT{500, 400}, POINT{600, 500}, kClipRed, 0, nullptr, 1, 1), 1);
    EXPECT_FALSE(clipLinesOf(*dc).empty());
}

TEST_F(CClipDCTest, DegenerateShapesDrawNothingAndEnd) {
    auto dc = recording(DeviceKind::Window);
    CClipDC clip(dc.get());
    const int pattern[] = {3, -3};
    // A zero-size box with both points at its centre.
    const RECT point{500, 500, 500, 500};
    EXPECT_EQ(clip.StyledArc(&point, POINT{500, 500}, POINT{500, 500}, kClipRed, 2, pattern, 4, 4), 0);
    // Zero-length styled lines, thin and wide.
    EXPECT_EQ(clip.StyledLine(POINT{7, 7}, POINT{7, 7}, kClipRed, 2, pattern, 1, 1), 1);
    EXPECT_EQ(clip.StyledLine(POINT{7, 7}, POINT{7, 7}, kClipRed, 0, nullptr, 5, 5), 1);
    // A pattern of dots only has no length: drawn solid instead of looping.
    const int dots[] = {0, 0, 0};
    clip.DrawStyledSegment(10, 10, 20, 10, kClipRed, 3, dots, 1, 1);
    EXPECT_EQ(clipLinesOf(*dc), (std::vector<std::pair<Point, Point>>{{{10, 10}, {20, 10}}}));
    // Nothing at all without a drawing context.
    CClipDC detached;
    EXPECT_EQ(detached.LineTo(5, 5), 0);
    detached.DrawStyledSegment(0, 0, 10, 0, kClipRed, 0, nullptr, 3, 3);
    detached.FillArcBand(0, 0, 10, 0, 1, kClipRed, 3, 3);
    EXPECT_EQ(detached.FillRgn(nullptr, nullptr), 0);
}

TEST_F(CClipDCTest, DashPatternsAndTheShortPatternRule) {
    const int pattern[] = {2, -2};
    struct Case {
        int penStyle;
        std::vector<std::pair<Point, Point>> dashes;
    };
    const Case cases[] = {
        {0, {{{100, 100}, {102, 100}}, {{104, 100}, {106, 100}}, {{108, 100}, {110, 100}}}},
        // With the highlighted look a total of 4 is under 2 x 2.5: solid.
        {2, {{{100, 100}, {110, 100}}}},
    };
    for (const Case& c : cases) {
        auto dc = recording(DeviceKind::Window);
        CClipDC clip(dc.get());
        clip.m_nPenStyle = c.penStyle;
        EXPECT_EQ(clip.StyledLine(POINT{100, 100}, POINT{110, 100}, kClipRed, 2, pattern, 1, 1), 1);
        EXPECT_EQ(clipLinesOf(*dc), c.dashes) << c.penStyle;
        for (const auto& r : recordsOf(*dc, "lineTo")) {
            EXPECT_EQ(r.pen.style, c.penStyle);
            EXPECT_EQ(r.pen.color, kClipRed);
        }
    }
}

TEST_F(CClipDCTest, ClippedStartRestartsThePattern) {
    const int pattern[] = {2, -2};
    auto dc = recording(DeviceKind::Window);
    CClipDC clip(dc.get());
    clip.StyledLine(POINT{-10, 100}, POINT{10, 100}, kClipRed, 2, pattern, 1, 1);
    const auto lines = clipLinesOf(*dc);
    ASSERT_FALSE(lines.empty());
    // The clip area is widened by the line's width (1): the pattern starts
    // at x = -1, not at -10 (which would give a dash from -2 to 0).
    EXPECT_EQ(lines[0], std::make_pair(Point{-1, 100}, Point{1, 100}));
}

TEST_F(CClipDCTest, WidthsDotsAndTheHighlightedLook) {
    const int dotted[] = {4, -2, 0, -2};
    auto dc = recording(DeviceKind::Window);
    CClipDC clip(dc.get());
    // Equal widths of 1 are thin; the dot is one pixel.
    clip.StyledLine(POINT{100, 100}, POINT{109, 100}, kClipRed, 4, dotted, 1, 1);
    EXPECT_EQ(recordsOf(*dc, "setPixel").size(), 1u);
    EXPECT_EQ(recordsOf(*dc, "setPixel")[0].points[0], (Point{106, 100}));
    EXPECT_TRUE(recordsOf(*dc, "fillRegion").empty());

    // A taper from 1 to 5 is wide: filled quadrilaterals, a cross mark for the dot.
    dc->clearRecords();
    clip.StyledLine(POINT{100, 100}, POINT{109, 100}, kClipRed, 4, dotted, 1, 5);
    const auto fills = recordsOf(*dc, "fillRegion");
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].brush, platform::draw::Brush::solid(kClipRed));
    const auto marks = clipLinesOf(*dc);
    ASSERT_EQ(marks.size(), 1u);
    // Width 1 + 6 x 4 / 9 at the dot: from 1.83 below the line to 1.83 above.
    EXPECT_EQ(marks[0], std::make_pair(Point{106, 101}, Point{106, 98}));

    // Highlighted: outlined and cross-hatched, with dotted pens.
    dc->clearRecords();
    clip.m_nPenStyle = platform::draw::PS_DOT;
    clip.StyledLine(POINT{100, 100}, POINT{200, 100}, kClipRed, 0, nullptr, 4, 4);
    ASSERT_EQ(recordsOf(*dc, "fillRegion").size(), 1u);
    EXPECT_EQ(recordsOf(*dc, "fillRegion")[0].brush,
              platform::draw::Brush::hatched(platform::draw::HS_DIAGCROSS, kClipRed));
    EXPECT_EQ(clipLinesOf(*dc).size(), 4u);
    EXPECT_EQ(recordsOf(*dc, "lineTo")[0].pen.style, platform::draw::PS_DOT);
}

TEST_F(CClipDCTest, WideShapesAreOutlinedOnMetafiles) {
    auto dc = recording(DeviceKind::Metafile);
    CClipDC clip(dc.get());
    clip.StyledLine(POINT{100, 100}, POINT{200, 100}, kClipRed, 0, nullptr, 4, 4);
    EXPECT_EQ(recordsOf(*dc, "fillRegion").size(), 1u);
    EXPECT_EQ(clipLinesOf(*dc).size(), 4u);
}

TEST_F(CClipDCTest, RegionFillsAreGuardedOnRasterDevicesOnly) {
    const Point wide[] = {{0, 0}, {30002, 0}, {30002, 10}, {0, 10}};
    const Point narrow[] = {{0, 0}, {300, 0}, {300, 10}, {0, 10}};
    const Point away[] = {{5000, 5000}, {5100, 5000}, {5100, 5100}};
    const Region wideRegion = Region::fromPolygon(wide, platform::draw::WINDING);
    const Region narrowRegion = Region::fromPolygon(narrow, platform::draw::WINDING);
    const Region awayRegion = Region::fromPolygon(away, platform::draw::WINDING);
    const auto brush = platform::draw::Brush::solid(kClipRed);
    struct Case {
        DeviceKind kind;
        const Region* region;
        int filled;
    };
    const Case cases[] = {{DeviceKind::Window, &wideRegion, 0},   {DeviceKind::Metafile, &wideRegion, 1},
                          {DeviceKind::Window, &narrowRegion, 1}, {DeviceKind::Window, &awayRegion, 0},
                          {DeviceKind::Metafile, &awayRegion, 1}, {DeviceKind::Window, nullptr, 0}};
    for (const Case& c : cases) {
        auto dc = recording(c.kind);
        CClipDC clip(dc.get());
        EXPECT_EQ(clip.FillRgn(c.region, &brush), c.filled);
        EXPECT_EQ(recordsOf(*dc, "fillRegion").size(), std::size_t(c.filled));
    }
}

TEST_F(CClipDCTest, DashedArcsOfHugeRadiusStillEnd) {
    // An arc of radius 1e8 device units: a dash of 10 units is 1e-7 of a
    // radian, below the resolution of a float angle near 3.
    const int pattern[] = {10, -10};
    auto dc = recording(DeviceKind::Metafile);
    CClipDC clip(dc.get());
    clip.DrawStyledArc(0.0f, 0.0f, 1e8f, 3.0f, 3.0f + 4e-6f, kClipRed, 2, pattern, 1.0f, 1.0f);
    // Each dash is an arc of at least five chords and a closing line.
    const std::size_t dashes = clipLinesOf(*dc).size() / 6;
    // 4e-6 x 1e8 = 400 units: about 20 dashes of a 20-unit pattern.
    EXPECT_GE(dashes, 15u);
    EXPECT_LE(dashes, 25u);
}

TEST_F(CClipDCTest, DashedArcRestartsItsPatternInEveryVisiblePiece) {
    // A circle about the screen's top-left corner: only a quarter is visible.
    const int pattern[] = {20, -20};
    auto dc = recording(DeviceKind::Window);
    CClipDC clip(dc.get());
    const RECT box{-100, -100, 100, 100};
    clip.StyledArc(&box, POINT{0, 100}, POINT{0, -100}, kClipRed, 2, pattern, 4, 4);
    const auto fills = recordsOf(*dc, "fillRegion");
    ASSERT_FALSE(fills.empty());
    // The first dash begins on the screen's edge.
    EXPECT_LE(std::min(fills[0].points[0].x, fills[0].points[0].y), 2);
}

TEST_F(CClipDCTest, ImagePixelProbe) {
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        DrawContext dc(&image);
        CClipDC clip(&dc);
        const int pattern[] = {10, -10};
        clip.StyledLine(POINT{0, 50}, POINT{200, 50}, kClipRed, 2, pattern, 6, 6);
        clip.m_nPenStyle = platform::draw::PS_DOT;
        clip.StyledLine(POINT{0, 10}, POINT{200, 10}, kClipRed, 0, nullptr, 1, 1);
    }
    const auto at = [&](int x, int y) { return platform::draw::colorRefFromQRgb(image.pixel(x, y)); };
    EXPECT_EQ(at(5, 50), kClipRed);    // in the first dash
    EXPECT_EQ(at(15, 50), platform::draw::rgb(255, 255, 255));  // in the gap
    EXPECT_EQ(at(5, 52), kClipRed);    // the band is about 6 wide
    EXPECT_EQ(at(5, 58), platform::draw::rgb(255, 255, 255));
    // A dotted pen: runs of three pixels.
    EXPECT_EQ(at(1, 10), kClipRed);
    EXPECT_EQ(at(4, 10), platform::draw::rgb(255, 255, 255));
}

TEST_F(CClipDCTest, MemoryBitmapIsCutAtTheScreenSize) {
    auto dc = DrawContext::createMemory();
    const auto bitmap = platform::draw::Bitmap::create(2500, 4);
    ASSERT_FALSE(bitmap.isNull());
    dc->selectBitmap(bitmap);
    dc->selectPen(platform::draw::Pen::solid(1, kClipRed));
    CClipDC clip(dc.get());
    clip.MoveTo(0, 1);
    EXPECT_EQ(clip.LineTo(2400, 1), 1);
    EXPECT_EQ(bitmap.pixel(1919, 1), kClipRed);
    EXPECT_NE(bitmap.pixel(1921, 1), kClipRed);
    EXPECT_NE(bitmap.pixel(2399, 1), kClipRed);
}

TEST_F(CClipDCTest, PdfPrinterUsesThePrintableArea) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath("clip.pdf");
    {
        QPdfWriter writer(file);
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        DrawContext dc(&writer);
        ASSERT_TRUE(dc.isPrinting());
        CClipDC clip(&dc);
        ASSERT_EQ(clip.UpdateClip(0.0f), 1);
        EXPECT_EQ(clip.m_fClip[2], float(dc.deviceCaps(platform::draw::HORZRES)));
        EXPECT_EQ(clip.m_fClip[3], float(dc.deviceCaps(platform::draw::VERTRES)));
        EXPECT_GT(clip.m_fClip[2], 1920.0f);
        clip.MoveTo(-100000, 3000);
        EXPECT_EQ(clip.LineTo(100000, 3000), 1);
    }
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
}

TEST(DeviceRound, RoundsWithTheSystemsFormula) {
    struct Case {
        double v;
        int expected;
    };
    const Case cases[] = {{0.4, 0}, {0.5, 1}, {2.5, 3}, {-0.7, 0}, {-1.2, 0}, {-2.2, -1}, {1e12, 1073741823}};
    for (const Case& c : cases) EXPECT_EQ(drawing::DeviceRound(c.v), c.expected) << c.v;
}
