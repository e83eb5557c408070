/*
 * Checks the value objects of the drawing layer by asking them questions: regions, fonts, bitmaps,
 * system colours and GBK text. Each test builds its own objects and compares the answers with
 * fixed values. The font and bitmap tests call ensureApplication first, because Qt's font classes
 * need an application object to exist. The colour test changes values that are held outside any
 * object, so it resets them before it ends.
 */
#include "platform/draw/Bitmap.h"
#include "platform/draw/Font.h"
#include "platform/draw/QtText.h"
#include "platform/draw/Region.h"
#include "platform/draw/Screen.h"
#include "platform/draw/SystemColors.h"

#include "DrawTestSupport.h"

#include <QFontInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::draw;

TEST(Region, RectangleRegionsLeaveOutTheirRightAndBottomEdges) {
    Region r = Region::fromRect(Rect{2, 3, 5, 7});
    // The rectangle covers x 2 to 4 and y 3 to 6, so (4,6) is the last point inside, and x = 5 or
    // y = 7 is already outside.
    EXPECT_TRUE(r.contains(Point{2, 3}));
    EXPECT_TRUE(r.contains(Point{4, 6}));
    EXPECT_FALSE(r.contains(Point{5, 6}));
    EXPECT_FALSE(r.contains(Point{4, 7}));
    EXPECT_EQ(r.box(), (Rect{2, 3, 5, 7}));
    // Left equals right here, so no column is covered and the region is empty in spite of its
    // height of 4.
    EXPECT_TRUE(Region::fromRect(Rect{5, 5, 5, 9}).isEmpty());
    EXPECT_EQ(r.offsetBy(1, -1).box(), (Rect{3, 2, 6, 6}));
}

TEST(Region, RoundedShapesAreSymmetricAndCutTheirCorners) {
    const Rect rect{0, 0, 20, 12};
    Region round = Region::fromRoundRect(rect, 8, 6);
    EXPECT_EQ(round.box(), rect);
    EXPECT_FALSE(round.contains(Point{0, 0}));
    EXPECT_FALSE(round.contains(Point{19, 11}));
    EXPECT_TRUE(round.contains(Point{10, 0}));
    EXPECT_TRUE(round.contains(Point{0, 6}));
    // Columns 0 to 19 mirror as 19 - x and rows 0 to 11 as 11 - y. A curve computed as if the
    // right or bottom edge belonged to the shape would fail here by one pixel.
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 20; ++x) {
            EXPECT_EQ(round.contains(Point{x, y}), round.contains(Point{19 - x, y})) << x << "," << y;
            EXPECT_EQ(round.contains(Point{x, y}), round.contains(Point{x, 11 - y})) << x << "," << y;
        }
    }
    // A corner ellipse of size 0 is a plain rectangle; one larger than the
    // rectangle is clamped to it (an ellipse).
    EXPECT_EQ(Region::fromRoundRect(rect, 0, 5), Region::fromRect(rect));
    EXPECT_EQ(Region::fromRoundRect(rect, 100, 100), Region::fromEllipse(rect));
    Region disc = Region::fromEllipse(Rect{0, 0, 11, 11});
    EXPECT_TRUE(disc.contains(Point{5, 0}));
    EXPECT_TRUE(disc.contains(Point{5, 5}));
    // The centre of pixel (1,1) lies 4 left of and 4 above the disc's centre at 5.5: 16 + 16 = 32
    // is more than the squared radius 30.25.
    EXPECT_FALSE(disc.contains(Point{1, 1}));
}

TEST(Region, CombinationModes) {
    const Region a = Region::fromRect(Rect{0, 0, 4, 4});
    const Region b = Region::fromRect(Rect{2, 0, 6, 4});
    struct Case {
        int mode;
        bool at0, at2, at5;
    } cases[] = {
        {RGN_AND, false, true, false}, {RGN_OR, true, true, true}, {RGN_XOR, true, false, true},
        {RGN_DIFF, true, false, false}, {RGN_COPY, true, true, false},
    };
    // Of the three probes x = 0 lies in a alone, x = 2 in both and x = 5 in b alone, so together
    // they tell the modes apart. RGN_COPY takes a and ignores b.
    for (const Case& c : cases) {
        Region r = Region::combine(a, b, c.mode);
        EXPECT_EQ(r.contains(Point{0, 1}), c.at0) << c.mode;
        EXPECT_EQ(r.contains(Point{2, 1}), c.at2) << c.mode;
        EXPECT_EQ(r.contains(Point{5, 1}), c.at5) << c.mode;
    }
}

TEST(Font, AbsentWindowsFacesDrawWithTheInstalledCjkFont) {
    drawtest::ensureApplication();
    const std::string simSun = "\xCB\xCE\xCC\xE5";  // "宋体" in GBK
    EXPECT_FALSE(isFontFamilyInstalled(simSun));
    if (!isFontFamilyInstalled("WenQuanYi Micro Hei")) GTEST_SKIP() << "the CJK font is not installed";
    EXPECT_EQ(resolveFontFamily(simSun), QStringLiteral("WenQuanYi Micro Hei"));
    EXPECT_EQ(resolveFontFamily("Tahoma"), QStringLiteral("WenQuanYi Micro Hei"));
    // The lookup ignores case and answers with the installed spelling, not the one asked for.
    EXPECT_EQ(resolveFontFamily("wenquanyi micro hei"), QStringLiteral("WenQuanYi Micro Hei"));
    Font font = Font::create(defaultLogFont());
    EXPECT_EQ(QFontInfo(font.qfont()).family(), QStringLiteral("WenQuanYi Micro Hei"));
    EXPECT_EQ(font.qfont().pixelSize(), 12);
    // The description keeps the face that was asked for; the substitute shows up in the Qt font
    // alone.
    EXPECT_EQ(font.logFont().faceName, simSun);
}

TEST(Font, DescriptionFieldsReachTheQtFont) {
    drawtest::ensureApplication();
    LogFont lf = defaultLogFont();
    lf.weight = FW_BOLD;
    lf.italic = 1;
    lf.underline = 1;
    lf.strikeOut = 1;
    lf.quality = NONANTIALIASED_QUALITY;
    const QFont f = Font::create(lf).qfont();
    EXPECT_EQ(f.weight(), QFont::Bold);
    EXPECT_TRUE(f.italic());
    EXPECT_TRUE(f.underline());
    EXPECT_TRUE(f.strikeOut());
    // The style strategy is a set of flags, so the one bit is masked out before comparing.
    EXPECT_EQ(f.styleStrategy() & QFont::NoAntialias, QFont::NoAntialias);
    lf = defaultLogFont();
    // Height 0 and weight 0 mean "use the default": 12 pixels and normal weight.
    lf.height = 0;
    EXPECT_EQ(Font::create(lf).qfont().pixelSize(), 12);
    lf.weight = 0;
    EXPECT_EQ(Font::create(lf).qfont().weight(), QFont::Normal);
    // A null font still answers a usable description, so callers can read it without testing
    // isNull first.
    Font null;
    EXPECT_TRUE(null.isNull());
    EXPECT_EQ(null.logFont().height, -12);
}

TEST(Bitmap, CreationLoadingAndPixels) {
    drawtest::ensureApplication();
    EXPECT_TRUE(Bitmap::create(0, 4).isNull());
    EXPECT_TRUE(Bitmap::create(4, -1).isNull());
    // The sides multiply to 2^40 pixels, which would wrap to 0 in 32 bits; the size must be
    // refused and not wrapped.
    EXPECT_TRUE(Bitmap::create(1 << 20, 1 << 20).isNull());
    Bitmap b = Bitmap::create(3, 2);
    EXPECT_EQ(b.size(), (Size{3, 2}));
    EXPECT_EQ(b.pixel(2, 1), rgb(0, 0, 0));
    EXPECT_TRUE(b.setPixel(2, 1, rgb(1, 2, 3)));
    // Width 3 ends at column 2. Writing past it answers false, and reading there answers
    // CLR_INVALID.
    EXPECT_FALSE(b.setPixel(3, 1, rgb(1, 2, 3)));
    EXPECT_EQ(b.pixel(3, 1), CLR_INVALID);
    Bitmap shared = b;
    EXPECT_EQ(shared.pixel(2, 1), rgb(1, 2, 3));
    EXPECT_EQ(shared, b);

    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("p.bmp")).toStdString();
    // An assertion that stops the test, since the loads below depend on this file.
    ASSERT_TRUE(b.image()->save(QString::fromStdString(path), "BMP"));
    Bitmap loaded = Bitmap::loadFile(path);
    ASSERT_FALSE(loaded.isNull());
    EXPECT_EQ(loaded.size(), (Size{3, 2}));
    EXPECT_EQ(loaded.pixel(2, 1), rgb(1, 2, 3));
    EXPECT_TRUE(Bitmap::loadFile(folder.filePath(QStringLiteral("missing.bmp")).toStdString()).isNull());
    // A format given is the only one read.
    const std::string png = folder.filePath(QStringLiteral("p.png")).toStdString();
    ASSERT_TRUE(b.image()->save(QString::fromStdString(png), "PNG"));
    EXPECT_FALSE(Bitmap::loadFile(png).isNull());
    EXPECT_FALSE(Bitmap::loadFile(png, "png").isNull());
    EXPECT_TRUE(Bitmap::loadFile(png, "bmp").isNull());
    EXPECT_FALSE(Bitmap::loadFile(path, "bmp").isNull());
}

TEST(SystemColors, StandardValuesCanBePinnedAndReset) {
    EXPECT_EQ(sysColor(COLOR_BTNFACE), rgb(240, 240, 240));
    EXPECT_EQ(sysColor(COLOR_BTNSHADOW), rgb(160, 160, 160));
    EXPECT_EQ(sysColor(COLOR_BTNHIGHLIGHT), rgb(255, 255, 255));
    // An unknown index answers 0, the same value as black, so the result alone does not reveal a
    // bad index.
    EXPECT_EQ(sysColor(99), 0u);
    // COLOR_3DFACE and COLOR_BTNFACE are two names of one index, so the value set through one is
    // read through the other.
    EXPECT_TRUE(setSysColor(COLOR_3DFACE, rgb(1, 2, 3)));
    EXPECT_EQ(sysColor(COLOR_BTNFACE), rgb(1, 2, 3));
    EXPECT_FALSE(setSysColor(-1, 0));
    // Without the reset the pinned colour would stay for later tests in the same process.
    resetSysColors();
    EXPECT_EQ(sysColor(COLOR_BTNFACE), rgb(240, 240, 240));
}

TEST(QtText, GbkRoundTripsThroughQString) {
    const std::string gbk = "a\xCB\xCE\xCC\xE5";  // "a宋体"
    EXPECT_EQ(qStringFromGbk(gbk), QString::fromUtf8("a宋体"));
    EXPECT_EQ(gbkFromQString(QString::fromUtf8("a宋体")), gbk);
    // The emoji has no GBK form. It is two UTF-16 units in the QString, yet it must give one
    // question mark.
    EXPECT_EQ(gbkFromQString(QString::fromUtf8("😀")), "?");
}
