/*
 * Exercises the text drawer at three levels: the font sizes and widths it computes, the text
 * records it leaves in a recording context, and the red pixels it paints on an image. The tests
 * reach one shared drawer through its static holder and depend on one global runtime, so a test
 * that changes either must put it back. Faces are passed by name, and that name decides the size,
 * the width estimate and whether anything is drawn.
 */
#include "drawing/tests/ViewTestSupport.h"
#include "drawing/view/GdipTextDrawer.h"

#include "platform/draw/Font.h"

#include <QImage>

#include <cmath>

using drawing::GdipTextDrawer;
using drawing::POINT;
using platform::draw::DeviceKind;
using platform::draw::DrawContext;
using viewtest::recordsOf;

namespace {

class GdipTextDrawerTest : public viewtest::PinnedScreenTest {
protected:
    GdipTextDrawer& drawer() { return *GdipTextDrawer::Instance(GdipTextDrawer::Holder); }
};

constexpr platform::draw::ColorRef kTextRed = platform::draw::rgb(255, 0, 0);

}  // namespace

// The pointer returned must also be the one stored in Holder, so code that reads the holder
// directly and code that calls Instance work with the same drawer.
TEST_F(GdipTextDrawerTest, InstanceIsMadeOnceAndKept) {
    GdipTextDrawer* first = GdipTextDrawer::Instance(GdipTextDrawer::Holder);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GdipTextDrawer::Instance(GdipTextDrawer::Holder), first);
    EXPECT_EQ(GdipTextDrawer::Holder, first);
}

// The face name selects a width class. "ABC" at height 10 is 21.315 wide in 宋体 and 20.6226 in a
// face whose name contains "GB". A null face is measured like 宋体, and empty text has width 0.
TEST_F(GdipTextDrawerTest, WidthEstimatesPerFaceClass) {
    struct Case {
        const char* text;
        float height;
        float widthFactor;
        const char* face;
        double width;
    };
    const Case cases[] = {
        {"ABC", 10, 1, "宋体", 21.315},
        {"ABC", 10, 1, "楷体_GB2312", 20.6226},
        {"中文", 10, 0.8f, "黑体", 23.0608},
        // "GB" wins over "黑体".
        {"ABC", 10, 1, "黑体GB", 20.6226},
        {"", 10, 1, "宋体", 0.0},
        {"ABC", 10, 1, nullptr, 21.315},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(drawer().EstimateTextWidth(c.height, c.widthFactor, c.face, c.text), c.width, 1e-4)
            << (c.face ? c.face : "(null)");
    }
    EXPECT_EQ(drawer().EstimateTextWidth(10, 1, "宋体", nullptr), 0.0);
    // At height 10 the sizes are 14.0 and 13.4, so the factor on the height is 1.4 for 宋体 and 1.34
    // for the GB2312 face.
    EXPECT_DOUBLE_EQ(drawer().FontSize(10, "宋体"), 14.0);
    EXPECT_NEAR(drawer().FontSize(10, "仿宋_GB2312"), 13.4, 1e-12);
}

TEST_F(GdipTextDrawerTest, DrawRecordsEmSizeOriginTransformAndColour) {
    auto dc = DrawContext::createRecording(DeviceKind::Window, {});
    drawer().DrawText(dc.get(), POINT{100, 200}, 30.0, 10.0, 0.5, "宋体", kTextRed, "AB");
    const auto texts = recordsOf(*dc, "worldText");
    ASSERT_EQ(texts.size(), 1u);
    const auto& t = texts[0];
    // The em size is the 14.0 that FontSize gives for height 10 in 宋体; the width factor 0.5 does
    // not shrink it but goes into the transform instead.
    EXPECT_DOUBLE_EQ(t.emSize, 14.0);
    EXPECT_NEAR(t.originX, -2.2667, 1e-4);
    EXPECT_NEAR(t.originY, -11.86, 1e-4);
    EXPECT_EQ(t.color, kTextRed);
    EXPECT_EQ(t.text, "AB");
    // A point (x, y) of the text maps to insertion + rotate(-30) of (0.5 x, y).
    const double a = -30.0 * M_PI / 180.0;
    // Entries 0 and 1 are the image of the text's x axis, 2 and 3 that of its y axis, 4 and 5 the
    // insertion point. The angle is negated because y grows downwards: for 30 degrees the x axis
    // becomes (0.433, -0.25), so text point (10, 0) lands at (104.33, 197.5), up and to the right.
    EXPECT_NEAR(t.transform[0], 0.5 * std::cos(a), 1e-9);
    EXPECT_NEAR(t.transform[1], 0.5 * std::sin(a), 1e-9);
    EXPECT_NEAR(t.transform[2], -std::sin(a), 1e-9);
    EXPECT_NEAR(t.transform[3], std::cos(a), 1e-9);
    EXPECT_DOUBLE_EQ(t.transform[4], 100.0);
    EXPECT_DOUBLE_EQ(t.transform[5], 200.0);
}

TEST_F(GdipTextDrawerTest, FacesThatAreNotInstalledDrawNothing) {
    auto dc = DrawContext::createRecording(DeviceKind::Window, {});
    // A null face draws nothing here, although the width estimate accepts one.
    drawer().DrawText(dc.get(), POINT{10, 10}, 0.0, 10.0, 1.0, "txt", kTextRed, "AB");
    drawer().DrawText(dc.get(), POINT{10, 10}, 0.0, 10.0, 1.0, "NoSuchFaceAnywhere", kTextRed, "AB");
    drawer().DrawText(dc.get(), POINT{10, 10}, 0.0, 10.0, 1.0, nullptr, kTextRed, "AB");
    drawer().DrawText(dc.get(), POINT{10, 10}, 0.0, 10.0, 1.0, "黑体", kTextRed, nullptr);
    // Checked before the valid faces are drawn, since records accumulate in the same context.
    EXPECT_TRUE(dc->records().empty());
    // The four Windows faces are drawn with the installed CJK font.
    for (const char* face : {"宋体", "黑体", "楷体_GB2312", "仿宋_GB2312"}) {
        drawer().DrawText(dc.get(), POINT{10, 10}, 0.0, 10.0, 1.0, face, kTextRed, "AB");
    }
    const auto texts = recordsOf(*dc, "worldText");
    ASSERT_EQ(texts.size(), 4u);
    for (const auto& t : texts) EXPECT_EQ(t.family, platform::draw::resolveFontFamily("宋体").toStdString());
}

TEST_F(GdipTextDrawerTest, PixelsAreDrawnAboveTheInsertionPointAndTurnWithTheAngle) {
    struct Case {
        double angle;
        bool upright;  // the ink is wider than tall
    };
    for (const Case c : {Case{0.0, true}, Case{90.0, false}}) {
        QImage image(300, 300, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The inner scope destroys the context before the pixels are read, so painting on the
            // image has ended by then.
            DrawContext dc(&image);
            drawer().DrawText(&dc, POINT{150, 150}, c.angle, 30.0, 1.0, "黑体", kTextRed, "中文中文");
        }
        QRect ink;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // Red blended onto white keeps red at 255 and lowers green, so green below 100
                // needs about 61 percent coverage; fainter edge pixels do not count as ink.
                // Uniting with the initially null rectangle simply yields the first pixel found.
                if (qRed(p) > 200 && qGreen(p) < 100) ink |= QRect(x, y, 1, 1);
            }
        }
        ASSERT_FALSE(ink.isEmpty()) << c.angle;
        EXPECT_EQ(ink.width() > ink.height(), c.upright) << c.angle;
        if (c.upright) {
            // Reading rightwards from the insertion point, above its baseline.
            EXPECT_GE(ink.left(), 145);
            // The insertion point is at 150; the bounds leave a few pixels of slack for side
            // bearings and for strokes below the baseline.
            EXPECT_LE(ink.bottom(), 160);
            EXPECT_GE(ink.bottom(), 135);
        } else {
            // Reading upwards: the ink lies above the insertion point, left of it.
            EXPECT_LE(ink.bottom(), 155);
            EXPECT_LE(ink.right(), 160);
        }
    }
}

TEST_F(GdipTextDrawerTest, NothingIsDrawnWhileTheRuntimeIsStopped) {
    auto dc = DrawContext::createRecording(DeviceKind::Window, {});
    drawing::g_gdiplusRuntime.Shutdown();
    drawer().DrawText(dc.get(), POINT{10, 10}, 0.0, 10.0, 1.0, "宋体", kTextRed, "AB");
    // The runtime is global, so it is started again before the result is checked; later tests need
    // it running.
    EXPECT_TRUE(drawing::g_gdiplusRuntime.Startup());
    EXPECT_TRUE(dc->records().empty());
}
