/*
 * Checks blending, the loading, measuring and drawing of bitmap files, and the bitmap registry.
 * The fixture writes pictures whose colours encode their pixel positions, so a single pixel read
 * back shows which source pixel landed there. The registry test works on the shared store and
 * empties it at the end, so that nothing it registered reaches another test.
 */
#include "tablekit/grid/BitmapFiles.h"
#include "tablekit/grid/KitBitmaps.h"

#include "KitTestSupport.h"

#include "platform/draw/QtText.h"

#include <QTemporaryDir>

using namespace tablekit;
using namespace platform::draw;

namespace {

class BitmapFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal assertion in SetUp keeps the test body from running without an application or a
        // folder to write to.
        ASSERT_TRUE(platform::ui::ensureApplication());
        ASSERT_TRUE(folder.isValid());
    }
    // Saves a w x h picture (pixel (x, y) = rgb(x * 10, y * 10, 77)) and answers its GBK path.
    std::string SavePicture(const QString& name, int w, int h, const char* format) {
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 10, y * 10, 77));
        }
        const QString path = folder.filePath(name);
        EXPECT_TRUE(image.save(path, format));
        // The functions under test take GBK paths, and one picture has a Chinese name, so the
        // conversion is exercised too.
        return gbkFromQString(path);
    }
    QTemporaryDir folder;
};

}  // namespace

TEST_F(BitmapFilesTest, BlendMixesSourceAndDestinationByThePercentage) {
    // The percentages include one below 0 and one above 100, which must act like 0 (destination
    // only) and 100 (source only).
    struct Case {
        int percent;
        int source;
        int destination;
    } cases[] = {{90, 200, 100}, {90, 0, 255}, {50, 255, 0}, {0, 200, 100}, {-20, 200, 100}, {100, 7, 250}, {150, 7, 250}};
    for (const Case& c : cases) {
        auto src = DrawContext::createMemory();
        auto dest = DrawContext::createMemory();
        src->selectBitmap(Bitmap::create(4, 4));
        dest->selectBitmap(Bitmap::create(6, 6));
        src->fillSolidRect(Rect{0, 0, 4, 4}, rgb(c.source, c.source / 2, 10));
        dest->fillSolidRect(Rect{0, 0, 6, 6}, rgb(c.destination, c.destination / 2, 250));
        EXPECT_TRUE(BlendBlt(dest.get(), 1, 1, 3, 3, src.get(), 0, 0, c.percent));
        const double p = c.percent >= 100 ? 1.0 : std::max(0, c.percent) / 100.0;
        // The mix is cut, not rounded: 90 % of 0 over 255 comes to 25.5 at most and gives 25, and
        // 50 % of 255 over 0 gives 127.
        auto mix = [p](int s, int d) { return int(s * p + d * (1 - p)) & 0xFF; };
        const ColorRef expected =
            rgb(mix(c.source, c.destination), mix(c.source / 2, c.destination / 2), mix(10, 250));
        EXPECT_EQ(dest->getPixel(Point{1, 1}), expected) << c.percent;
        // The 3 x 3 target starting at (1, 1) ends with pixel (3, 3), so (4, 4) must still have
        // the destination's colour.
        EXPECT_EQ(dest->getPixel(Point{3, 3}), expected) << c.percent;
        EXPECT_EQ(dest->getPixel(Point{4, 4}), rgb(c.destination, c.destination / 2, 250)) << c.percent;
    }
    // 90 % of 200 over 100 is 190.
    auto src = DrawContext::createMemory();
    auto dest = DrawContext::createMemory();
    src->selectBitmap(Bitmap::create(1, 1));
    dest->selectBitmap(Bitmap::create(1, 1));
    src->setPixel(Point{0, 0}, rgb(200, 200, 200));
    dest->setPixel(Point{0, 0}, rgb(100, 100, 100));
    BlendBlt(dest.get(), 0, 0, 1, 1, src.get(), 0, 0, 90);
    EXPECT_EQ(dest->getPixel(Point{0, 0}), rgb(190, 190, 190));
    // Blending needs readable pixels on both sides.
    QWidget widget;
    DrawContext window(&widget);
    EXPECT_FALSE(BlendBlt(&window, 0, 0, 1, 1, src.get(), 0, 0, 90));
    EXPECT_FALSE(BlendBlt(nullptr, 0, 0, 1, 1, src.get(), 0, 0, 90));
}

TEST_F(BitmapFilesTest, BmpFilesLoadDrawIntoCellsAndReportTheirSize) {
    const std::string bmp = SavePicture(QStringLiteral("图片.bmp"), 8, 6, "BMP");
    Bitmap loaded;
    EXPECT_EQ(LoadBitmapFile(bmp, &loaded), 1);
    EXPECT_EQ(loaded.size(), (Size{8, 6}));
    int w = -1;
    int h = -1;
    GetBitmapFileSize(bmp, &w, &h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 6);

    // Drawn from its origin to (left + 1, top + 1), cut to the cell, not scaled.
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(qRgb(1, 1, 1));
    {
        DrawContext dc(&image);
        DrawBitmapFile(bmp, &dc, Rect{2, 3, 7, 8});
    }
    EXPECT_EQ(kittest::PixelOf(image, 3, 4), rgb(0, 0, 77));
    // The picture's origin lands on (3, 4), so (7, 7) shows its pixel (4, 3), coloured (40, 30,
    // 77).
    EXPECT_EQ(kittest::PixelOf(image, 7, 7), rgb(40, 30, 77));
    EXPECT_EQ(kittest::PixelOf(image, 8, 7), rgb(1, 1, 1));  // width right - left = 5
    EXPECT_EQ(kittest::PixelOf(image, 7, 8), rgb(1, 1, 1));  // height bottom - top - 1 = 4
    EXPECT_EQ(kittest::PixelOf(image, 2, 3), rgb(1, 1, 1));

    // Files that are missing or not BMP draw nothing and measure (0, 0).
    const std::string png = SavePicture(QStringLiteral("p.png"), 8, 6, "PNG");
    for (const std::string& bad : {png, gbkFromQString(folder.filePath(QStringLiteral("missing.bmp")))}) {
        EXPECT_EQ(LoadBitmapFile(bad, &loaded), 0);
        // loaded still held the 8 x 6 picture, and w and h its size, so these checks also show
        // that a failure resets the outputs instead of leaving old values.
        EXPECT_TRUE(loaded.isNull());
        GetBitmapFileSize(bad, &w, &h);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
        // Painted over again, so that pixels drawn by an earlier step cannot pass for a result of
        // this one.
        image.fill(qRgb(1, 1, 1));
        DrawContext dc(&image);
        DrawBitmapFile(bad, &dc, Rect{2, 3, 7, 8});
        EXPECT_EQ(kittest::PixelOf(image, 3, 4), rgb(1, 1, 1));
    }
}

TEST(KitBitmaps, RegistryByIdAndByNamePerModule) {
    ASSERT_TRUE(platform::ui::ensureApplication());
    // Both hold 0 because just their addresses serve as module handles, and two objects have
    // different addresses.
    const int moduleA = 0;
    const int moduleB = 0;
    Bitmap red = Bitmap::create(2, 2);
    red.setPixel(0, 0, rgb(255, 0, 0));
    RegisterKitBitmap(0x10000 + 300, red);  // resource ids keep their low 16 bits
    RegisterKitBitmap(&moduleA, "IDB_BMP_T", red);
    EXPECT_FALSE(LoadKitBitmap(300).isNull());
    EXPECT_EQ(LoadKitBitmap(300).pixel(0, 0), rgb(255, 0, 0));
    EXPECT_TRUE(LoadKitBitmap(301).isNull());
    EXPECT_TRUE(LoadKitBitmap(0).isNull());
    EXPECT_FALSE(LoadKitBitmap(&moduleA, "idb_bmp_t").isNull());
    EXPECT_TRUE(LoadKitBitmap(&moduleB, "IDB_BMP_T").isNull());
    // Each load is a bitmap of its own.
    Bitmap first = LoadKitBitmap(300);
    // Painting on the first copy must not reach the registered bitmap, so the next load is still
    // red.
    first.setPixel(0, 0, rgb(0, 0, 255));
    EXPECT_EQ(LoadKitBitmap(300).pixel(0, 0), rgb(255, 0, 0));
    RegisterKitBitmap(300, Bitmap());
    EXPECT_TRUE(LoadKitBitmap(300).isNull());
    // The named entry is still registered here, since removing id 300 touched only the ids; this
    // call has to drop it.
    ClearKitBitmaps();
    EXPECT_TRUE(LoadKitBitmap(&moduleA, "IDB_BMP_T").isNull());
}
