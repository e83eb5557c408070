/*
 * Exercises the image preview by calling its mouse handlers directly and comparing draw size,
 * origin, markers and rendered pixels. Images are generated in a temporary folder, and the widget
 * has a fixed size of 200 x 200, so that the expected numbers can be worked out by hand. Loading
 * sets the layout and clears the markers; zooming and panning then move the origin and the markers
 * together. Markers are therefore set after the load in each test that needs both.
 */
#include "TextureLibraryFixture.h"

#include "modules/plugins/CRkPhotoCtr.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"
#include "platform/ui/UiApplication.h"

#include <QImage>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Makes the Qt application before the fixture's widgets are made, so that a
// test runs as well alone as after others.
struct ApplicationFirst {
    ApplicationFirst() { platform::ui::ensureApplication(); }
};

// The application is made by a base class because bases are built before members. SetUp would be
// too late, as mPreview already exists by then.
class PhotoPreviewTest : public ::testing::Test, private ApplicationFirst {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::ui::hasApplication());
        mPreview.resize(200, 200);
    }
    // A test image of the size, written once into the test folder.
    std::wstring image(int width, int height) {
        const fs::path file = mFolder / ("image" + std::to_string(width) + "x" + std::to_string(height) + ".png");
        if (!fs::exists(file)) {
            // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a
            // value.
            EXPECT_TRUE(writeTestTextureImage(file, width, height));
        }
        return platform::utf8ToWide(file.string());
    }

    TestFolder mFolder;
    CRkPhotoCtr mPreview;
};

TEST_F(PhotoPreviewTest, ImagesAreLaidOutByTheDisplayMode) {
    struct Case {
        int width, height, mode;
        int drawWidth, drawHeight;
        double x, y;
    };
    // Fit scales to the tighter side and centres: 400 x 200 halves to 200 x 100, leaving (200 -
    // 100) / 2 = 50 above. Small images grow too: 50 x 30 times 4 is 200 x 120, at y 40. Own size
    // starts at (0, 0) and is not centred.
    const Case cases[] = {
        {400, 200, CRkPhotoCtr::kFit, 200, 100, 0, 50},
        {200, 400, CRkPhotoCtr::kFit, 100, 200, 50, 0},
        {50, 30, CRkPhotoCtr::kFit, 200, 120, 0, 40},
        {400, 200, CRkPhotoCtr::kStretch, 200, 200, 0, 0},
        {400, 200, CRkPhotoCtr::kOwnSize, 400, 200, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(mPreview.LoadImage(image(c.width, c.height), c.mode));
        EXPECT_EQ(mPreview.drawWidth(), c.drawWidth) << c.width << "x" << c.height << " mode " << c.mode;
        EXPECT_EQ(mPreview.drawHeight(), c.drawHeight) << c.width << "x" << c.height << " mode " << c.mode;
        EXPECT_EQ(mPreview.origin(), QPointF(c.x, c.y)) << c.width << "x" << c.height << " mode " << c.mode;
    }
}

TEST_F(PhotoPreviewTest, MissingFilesLeaveThePreviewAndUnreadableOnesEmptyIt) {
    ASSERT_TRUE(mPreview.LoadImage(image(400, 200), CRkPhotoCtr::kFit));
    mPreview.markers().push_back({20, 60});
    // An empty or missing path answers false and keeps the image, its layout and the marker.
    EXPECT_FALSE(mPreview.LoadImage(L"", CRkPhotoCtr::kFit));
    EXPECT_FALSE(mPreview.LoadImage(platform::utf8ToWide((mFolder / "none.png").string()), CRkPhotoCtr::kFit));
    ASSERT_NE(mPreview.image(), nullptr);
    EXPECT_EQ(mPreview.drawHeight(), 100);
    EXPECT_EQ(mPreview.markers().size(), 1u);

    writeTestFile(mFolder / "broken.png", "not an image");
    // The file exists, so the answer is true although no image results. Callers that need an image
    // must check image() as well.
    EXPECT_TRUE(mPreview.LoadImage(platform::utf8ToWide((mFolder / "broken.png").string()), CRkPhotoCtr::kFit));
    EXPECT_EQ(mPreview.image(), nullptr);
    EXPECT_EQ(mPreview.drawWidth(), 0);
    EXPECT_TRUE(mPreview.markers().empty());
}

TEST_F(PhotoPreviewTest, TheWheelZoomsAboutTheCursorUnlessTheImageWouldGetTooSmall) {
    struct Case {
        const char* what;
        bool forward, shift;
        QPoint cursor;
        int drawWidth, drawHeight;
        QPointF origin;
    };
    // A 200 x 16 image fits as 200 x 16 at (0, 92).
    const Case cases[] = {
        {"back without Shift: 8 pixels would be too small", false, false, {100, 100}, 200, 16, {0, 92}},
        {"back with Shift", false, true, {100, 100}, 180, 14, {10, 92.8}},
        {"forward with Shift", true, true, {100, 100}, 220, 17, {-10, 91.2}},
        {"forward", true, false, {0, 92}, 400, 32, {0, 92}},
        {"cursor outside", true, false, {250, 100}, 200, 16, {0, 92}},
    };
    for (const Case& c : cases) {
        // Loading again returns to the fitted layout, so the cases do not build on each other.
        ASSERT_TRUE(mPreview.LoadImage(image(200, 16), CRkPhotoCtr::kFit));
        mPreview.markers() = {{100, 92}, {0, 0}};
        mPreview.OnMouseWheel(c.forward, c.shift, c.cursor);
        EXPECT_EQ(mPreview.drawWidth(), c.drawWidth) << c.what;
        EXPECT_EQ(mPreview.drawHeight(), c.drawHeight) << c.what;
        EXPECT_NEAR(mPreview.origin().x(), c.origin.x(), 1e-9) << c.what;
        EXPECT_NEAR(mPreview.origin().y(), c.origin.y(), 1e-9) << c.what;
        // The markers move with the origin.
        const double factor = c.drawWidth / 200.0;
        // Where the size is unchanged the factor is 1 and the formula gives the marker's old
        // place. The marker at (0, 0) lies off the image and moves all the same.
        EXPECT_NEAR(mPreview.markers()[1].x(), (0 - c.cursor.x()) * factor + c.cursor.x(), 1e-9) << c.what;
        EXPECT_NEAR(mPreview.markers()[1].y(), (0 - c.cursor.y()) * factor + c.cursor.y(), 1e-9) << c.what;
    }
}

TEST_F(PhotoPreviewTest, AMiddleDragPansTheImageAndItsMarkers) {
    ASSERT_TRUE(mPreview.LoadImage(image(400, 200), CRkPhotoCtr::kFit));
    mPreview.markers() = {{20, 60}, {100, 100}};
    mPreview.OnMButtonDown({10, 10});
    // The drag covers (20, 5), which is added to the origin (0, 50) and to both markers on
    // release.
    mPreview.OnMButtonUp({30, 15});
    EXPECT_EQ(mPreview.origin(), QPointF(20, 55));
    EXPECT_EQ(mPreview.markers()[0], QPointF(40, 65));
    EXPECT_EQ(mPreview.markers()[1], QPointF(120, 105));

    // Loading an image starts without markers.
    ASSERT_TRUE(mPreview.LoadImage(image(400, 200), CRkPhotoCtr::kFit));
    EXPECT_TRUE(mPreview.markers().empty());
}

TEST_F(PhotoPreviewTest, MarkersAreNumberedCrossesAlternatingRedAndBlueAndTheSelectionIsRed) {
    mPreview.markers() = {{30, 30}, {100, 30}, {170, 30}};
    mPreview.setSelecting(true);
    // Dragged from the lower right to the upper left. The selection is put in order: left 40, top
    // 100, width 150 - 40 = 110, height 180 - 100 = 80. The point passed on the way, (20, 120),
    // leaves no trace.
    mPreview.OnLButtonDown({150, 180});
    mPreview.OnMouseMove({20, 120});
    EXPECT_TRUE(mPreview.isSelecting());
    mPreview.OnLButtonUp({40, 100});
    EXPECT_FALSE(mPreview.isSelecting());
    EXPECT_EQ(mPreview.selection(), QRect(40, 100, 110, 80));
    // Out of selection mode the left button changes nothing.
    mPreview.OnLButtonDown({0, 0});
    mPreview.OnLButtonUp({5, 5});
    EXPECT_EQ(mPreview.selection(), QRect(40, 100, 110, 80));

    const QImage shown = mPreview.renderImage();
    const QRgb red = qRgba(255, 0, 0, 255);
    const QRgb blue = qRgba(0, 0, 255, 255);
    // Arms of the crosses, left of and above each centre.
    EXPECT_EQ(shown.pixel(22, 30), red);
    EXPECT_EQ(shown.pixel(30, 22), red);
    EXPECT_EQ(shown.pixel(92, 30), blue);
    EXPECT_EQ(shown.pixel(170, 22), red);
    // The numbers are black text right of and below the centre.
    auto hasDarkText = [&](int left, int top) {
        // Starts 2 pixels away from the centre to miss the arms of the cross. The limit of 100
        // accepts smoothed text but neither red nor blue, which have one channel at 255.
        for (int y = top + 2; y < top + 14; ++y)
            for (int x = left + 2; x < left + 10; ++x)
                if (qAlpha(shown.pixel(x, y)) > 0 && qRed(shown.pixel(x, y)) < 100 && qBlue(shown.pixel(x, y)) < 100)
                    return true;
        return false;
    };
    EXPECT_TRUE(hasDarkText(30, 30));
    EXPECT_TRUE(hasDarkText(100, 30));
    // The selection's edges; inside and elsewhere the preview stays transparent.
    EXPECT_EQ(shown.pixel(40, 140), red);
    // The right edge is drawn at 40 + 110 = 150, one more than QRect::right() would give.
    EXPECT_EQ(shown.pixel(150, 140), red);
    EXPECT_EQ(shown.pixel(95, 100), red);
    EXPECT_EQ(qAlpha(shown.pixel(95, 140)), 0);
    EXPECT_EQ(qAlpha(shown.pixel(5, 195)), 0);
}

TEST_F(PhotoPreviewTest, TheImageIsDrawnAtItsOriginInItsDrawSize) {
    ASSERT_TRUE(mPreview.LoadImage(image(400, 200), CRkPhotoCtr::kFit));
    const QImage shown = mPreview.renderImage();
    EXPECT_EQ(shown.pixel(100, 100), qRgba(10, 200, 30, 255));
    // The fitted image covers y 50 to 150, so this point is just inside its corner, while y 48 and
    // 152 fall just outside.
    EXPECT_EQ(shown.pixel(1, 51), qRgba(10, 200, 30, 255));
    EXPECT_EQ(qAlpha(shown.pixel(100, 48)), 0);
    EXPECT_EQ(qAlpha(shown.pixel(100, 152)), 0);
}

}  // namespace
