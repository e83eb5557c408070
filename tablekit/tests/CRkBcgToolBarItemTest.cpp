/*
 * Draws toolbar items into a picture in memory and reads the result back as pixels. Draw does more
 * than paint: it rewrites line breaks in the text, works out the displayed text and its size, may
 * widen the rectangle and restarts a scrolled-out text, so tests draw before they read those
 * fields. Tick only advances the blink or scroll counter, and its effect shows at the next Draw.
 * Text is smoothed and therefore compared within a tolerance, while frames, shading and bitmaps
 * are compared exactly. The last test checks cell positions without drawing.
 */
#include "tablekit/widgets/CRkBcgToolBarItem.h"

#include "tablekit/grid/KitBitmaps.h"
#include "tablekit/grid/KitFonts.h"

#include "KitTestSupport.h"

#include "platform/os/TextCodec.h"

#include <set>

using namespace tablekit;
using namespace platform::draw;

namespace {

// A middle grey, so that both darkening and lightening of the ground can be seen.
constexpr ColorRef kItemGround = rgb(120, 120, 120);

class CRkBcgToolBarItemTest : public kittest::KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        LogFont underlined = KitLogFont(-12);
        underlined.underline = 1;
        // The item gets both fonts, plain at index 0 and underlined at index 1. Extent measures
        // with index 0, so expected widths hold for plain text.
        fonts = {Font::create(KitLogFont(-12)), Font::create(underlined)};
        Clear();
    }
    void TearDown() override {
        ClearKitBitmaps();
        KitFixture::TearDown();
    }
    void Clear() { image.fill(qRgbFromColorRef(kItemGround)); }
    // Draws the item on the cleared picture.
    void DrawItem(CRkBcgToolBarItem& item) {
        Clear();
        // The context lives only inside this helper, so painting on the image has ended before a
        // test reads it.
        DrawContext dc(&image);
        item.Draw(&dc, fonts);
    }
    // The colours inside a rectangle of the picture.
    std::set<ColorRef> ColorsIn(const Rect& rect) const {
        std::set<ColorRef> colors;
        // Clipped to the picture, so a rectangle reaching past its edge can be passed.
        for (int y = std::max(0, rect.top); y < std::min(image.height(), rect.bottom); ++y)
            for (int x = std::max(0, rect.left); x < std::min(image.width(), rect.right); ++x)
                colors.insert(kittest::PixelOf(image, x, y));
        return colors;
    }
    // Text is drawn smoothed, so its pixels come near its colour rather than on it.
    static bool Near(ColorRef a, ColorRef b, int tolerance = 40) {
        // Every channel has to be within the tolerance; one that is far off is enough to say no.
        return std::abs(redOf(a) - redOf(b)) <= tolerance && std::abs(greenOf(a) - greenOf(b)) <= tolerance &&
               std::abs(blueOf(a) - blueOf(b)) <= tolerance;
    }
    bool HasNear(const Rect& rect, ColorRef color) const {
        for (ColorRef seen : ColorsIn(rect))
            if (Near(seen, color)) return true;
        return false;
    }
    // The leftmost column where something was drawn on the ground, or -1.
    int LeftmostDrawn() const {
        // Columns are searched from the left, so the first pixel that differs gives the answer.
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (kittest::PixelOf(image, x, y) != kItemGround) return x;
        return -1;
    }
    // Measures on a screen context, independent of the item, to give the expected sizes.
    Size Extent(const std::string& text) const {
        std::unique_ptr<DrawContext> dc = DrawContext::createScreen();
        dc->selectFont(fonts[0]);
        return dc->textExtent(text);
    }
    static CRkBcgToolBarItem TextItem(const Rect& rect, const std::string& text) {
        CRkBcgToolBarItem item;
        item.m_nKind = CRkBcgToolBarItem::kText;
        item.m_rect = rect;
        item.m_strText = text;
        item.m_bFrameHot = 0;
        return item;
    }

    std::vector<Font> fonts;
    // A QImage made from a size has undefined contents; Clear fills it before use.
    QImage image{300, 80, QImage::Format_RGB32};
};

}  // namespace

// The expected values fit a division by 1.4 for dark and a move of 40 percent towards 255 for
// light, fractions dropped: 152 gives 108 and 193. Black therefore stays black when darkened, and
// white stays white when lightened.
TEST_F(CRkBcgToolBarItemTest, ColoursDeriveFromTheBaseChannelByChannel) {
    const struct {
        ColorRef base, dark, light;
    } cases[] = {
        {rgb(8, 152, 248), rgb(5, 108, 177), rgb(106, 193, 250)},
        {rgb(0, 0, 0), rgb(0, 0, 0), rgb(102, 102, 102)},
        {rgb(255, 255, 255), rgb(182, 182, 182), rgb(255, 255, 255)},
    };
    for (const auto& c : cases) {
        CRkBcgToolBarItem item;
        item.SetColor(c.base);
        EXPECT_EQ(item.m_crBase, c.base);
        EXPECT_EQ(item.m_crDark, c.dark) << std::hex << c.base;
        EXPECT_EQ(item.m_crLight, c.light) << std::hex << c.base;
    }
}

TEST_F(CRkBcgToolBarItemTest, LineBreaksBecomeTwoBlanksOnOneLine) {
    CRkBcgToolBarItem item = TextItem(Rect{0, 0, 200, 30}, "a\r\nb\r\nc");
    DrawItem(item);
    // Draw changes the stored text itself, not just the displayed copy. Each of the two line break
    // characters becomes one blank, so the length is unchanged.
    EXPECT_EQ(item.m_strText, "a  b  c");
    EXPECT_EQ(item.m_strDisplay, "a  b  c");
    EXPECT_EQ(item.m_sizeText.cy, Extent("a").cy);  // one line high
}

TEST_F(CRkBcgToolBarItemTest, ATooWideTextIsShortenedWidenedOrKeptByKind) {
    const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Half of what the text needs, so it cannot fit.
    const int width = Extent(text).cx / 2;
    struct Case {
        int kind;
        int growToFit;
        bool shortened;
    } cases[] = {{CRkBcgToolBarItem::kText, 0, true},
                 {CRkBcgToolBarItem::kButton, 0, true},
                 {CRkBcgToolBarItem::kScrollingText, 0, false},
                 {CRkBcgToolBarItem::kText, 1, false}};
    for (const Case& c : cases) {
        CRkBcgToolBarItem item = TextItem(Rect{10, 10, 10 + width, 40}, text);
        item.m_nKind = c.kind;
        item.m_bGrowToFit = c.growToFit;
        DrawItem(item);
        if (c.shortened) {
            const int average = Extent(text).cx / int(text.size());
            // The rectangle's width divided by the average character width gives the places
            // available, and two of them go to the dots. If the 26 letters took 208 pixels, the
            // average would be 8, the rectangle 104 wide, and 13 - 2 = 11 letters would remain.
            EXPECT_EQ(item.m_strDisplay, text.substr(0, width / average - 2) + "..") << c.kind;
            // The stored size is that of the shortened text, not of the original.
            EXPECT_EQ(item.m_sizeText, Extent(item.m_strDisplay));
        } else {
            EXPECT_EQ(item.m_strDisplay, text) << c.kind;
        }
        // Growing moves the rectangle's edge to the full text width; otherwise the rectangle is
        // left alone.
        EXPECT_EQ(item.m_rect.width(), c.growToFit ? Extent(text).cx : width);
    }
}

TEST_F(CRkBcgToolBarItemTest, ShorteningNeverSplitsADoubleByteCharacter) {
    const std::string text = "中文中文中文中文中文";
    // An average per byte, not per character, since size() counts bytes; it is kept at 1 or more
    // so that the widths below cannot become 0.
    const int average = std::max(1, Extent(text).cx / int(text.size()));
    // Widths that leave an odd number of bytes before "..".
    for (int fit = 5; fit <= 11; fit += 2) {
        // Two places are added for the dots. With fit = 5 the rectangle is 7 averages wide, 5
        // bytes remain, and the cut drops to 4 so that the third character is not halved.
        CRkBcgToolBarItem item = TextItem(Rect{0, 0, (fit + 2) * average, 30}, text);
        DrawItem(item);
        const std::string kept = item.m_strDisplay.substr(0, item.m_strDisplay.size() - 2);
        EXPECT_EQ(item.m_strDisplay.substr(kept.size()), "..");
        EXPECT_EQ(kept, platform::cutGbk(text, size_t(fit))) << fit;
        EXPECT_EQ(kept.size() % 2, 0u) << fit;
    }
    // A rectangle narrower than the gaps around an empty text keeps only "..".
    CRkBcgToolBarItem narrow = TextItem(Rect{0, 0, 2, 30}, "");
    // Puts the empty text beside the bitmap's place instead of below it; the 2 pixels of width are
    // then used up by the gaps.
    narrow.m_bBmpAbove = 0;
    DrawItem(narrow);
    EXPECT_EQ(narrow.m_strDisplay, "..");
}

TEST_F(CRkBcgToolBarItemTest, ANormalButtonDrawsItsTextTwiceDarkThenWhiteOnePixelOff) {
    CRkBcgToolBarItem item;
    item.m_rect = Rect{10, 10, 110, 50};
    item.m_strText = "HHH";
    DrawItem(item);
    bool shadowed = false;
    // Looks for a pixel in the text colour whose lower right neighbour has the shadow colour. The
    // loops end one short of the rectangle because of that neighbour.
    for (int y = 10; y < 49 && !shadowed; ++y)
        for (int x = 10; x < 109 && !shadowed; ++x)
            shadowed = Near(kittest::PixelOf(image, x, y), item.m_crButtonText) &&
                       Near(kittest::PixelOf(image, x + 1, y + 1), item.m_crShadow);
    EXPECT_TRUE(shadowed);
    // An inactive button draws in its light and dark colours and no frame.
    item.m_bInactive = 1;
    // Selected as well, which would normally bring a frame; the corner pixel below shows that
    // inactive wins.
    item.m_bSelected = 1;
    item.SetColor(rgb(255, 0, 0));  // light (255, 102, 102), dark (182, 0, 0)
    DrawItem(item);
    EXPECT_TRUE(HasNear(item.m_rect, item.m_crLight));
    EXPECT_TRUE(HasNear(item.m_rect, item.m_crDark));
    EXPECT_EQ(kittest::PixelOf(image, 10, 10), kItemGround);
}

TEST_F(CRkBcgToolBarItemTest, BlinkingShowsTheTextColourForTicksOneToFiveAndTheBlinkColourToEleven) {
    CRkBcgToolBarItem item = TextItem(Rect{0, 0, 120, 40}, "HHHH");
    item.m_nKind = CRkBcgToolBarItem::kBlinkingText;
    for (int tick = 1; tick <= 13; ++tick) {
        item.Tick();
        // The counter runs from 1 to 11 and then starts again at 1, never showing 0: tick 12 gives
        // 1 and tick 13 gives 2.
        const int expectedCounter = tick <= 11 ? tick : tick - 11;
        EXPECT_EQ(item.m_nBlink, expectedCounter);
        DrawItem(item);
        // Counts 1 to 5 use the text colour and 6 to 11 the blink colour, so the second phase is
        // one tick longer.
        const bool blinkHalf = expectedCounter >= 6;
        EXPECT_EQ(HasNear(item.m_rect, item.m_crBlink), blinkHalf) << tick;
        EXPECT_EQ(HasNear(item.m_rect, item.m_crText), !blinkHalf) << tick;
    }
    // Hot: it keeps blinking, drawn in the hot colour.
    item.m_bHot = 1;
    item.m_crHotText = rgb(0, 200, 0);
    item.Tick();
    // The loop ended at 2, so a hot item still counts on; only the colour differs.
    EXPECT_EQ(item.m_nBlink, 3);
    DrawItem(item);
    EXPECT_TRUE(HasNear(item.m_rect, item.m_crHotText));
}

TEST_F(CRkBcgToolBarItemTest, ScrollingMovesTwoPixelsATickAndRestartsFromTheRight) {
    CRkBcgToolBarItem item = TextItem(Rect{0, 0, 100, 30}, "HI");
    item.m_nKind = CRkBcgToolBarItem::kScrollingText;
    DrawItem(item);
    const int home = LeftmostDrawn();
    // Makes sure that something was drawn and that there is room for the 6 pixels of movement to
    // the left.
    ASSERT_GT(home, 10);
    for (int i = 0; i < 3; ++i) item.Tick();
    DrawItem(item);
    EXPECT_EQ(LeftmostDrawn(), home - 6);
    // Hot, it stands still.
    item.m_bHot = 1;
    item.Tick();
    EXPECT_EQ(item.m_nScroll, 3);
    item.m_bHot = 0;
    // Moved past its own width, it starts again one width less 2 pixels to the right.
    item.m_nScroll = item.m_sizeText.cx / 2 + 1;
    DrawItem(item);
    // Draw, not Tick, sets the counter back. At -49 the text would start 98 pixels right of its
    // home, beyond the rectangle's edge.
    EXPECT_EQ(item.m_nScroll, -100 / 2 + 1);
    // Thirty ticks bring the counter to -19, which is 38 pixels right of home and visible again.
    for (int i = 0; i < 30; ++i) item.Tick();
    DrawItem(item);
    EXPECT_EQ(LeftmostDrawn(), home + 100 - 2 - 60);
}

TEST_F(CRkBcgToolBarItemTest, HotAndSelectedButtonsAreShadedInsideTheirFrame) {
    struct Case {
        const char* name;
        int hot, selected, round;
        ColorRef inside;
    } cases[] = {
        {"hot darkens (120 / 1.2 in single precision is just under 100)", 1, 0, 0, rgb(99, 99, 99)},
        {"selected lightens", 0, 1, 0, rgb(141, 141, 141)},
        {"plain", 0, 0, 0, kItemGround},
        {"hot, rounded", 1, 0, 1, rgb(99, 99, 99)},
    };
    for (const Case& c : cases) {
        CRkBcgToolBarItem item;
        item.m_rect = Rect{10, 10, 70, 50};
        item.m_bHot = c.hot;
        item.m_bSelected = c.selected;
        item.m_bRoundFrame = c.round;
        DrawItem(item);
        // A point near the left edge, inside the frame and clear of its corners.
        EXPECT_EQ(kittest::PixelOf(image, 12, 30), c.inside) << c.name;
        if (c.round) {
            EXPECT_EQ(kittest::PixelOf(image, 11, 11), kItemGround) << "outside the rounded corner";
            // Where exactly the rounded outline runs is left open; its colour only has to occur.
            EXPECT_TRUE(ColorsIn(item.m_rect).count(item.m_crFramePen)) << c.name;
        } else if (c.hot || c.selected) {
            EXPECT_EQ(kittest::PixelOf(image, 10, 30), item.m_crFrameTopLeft) << c.name;
            // Column 69 is the last one of the rectangle, whose right edge of 70 is exclusive.
            EXPECT_EQ(kittest::PixelOf(image, 69, 30), item.m_crFrameBottomRight) << c.name;
            // The square frame is one pixel thick, so the shading already begins at the next
            // pixel, even in the corner.
            EXPECT_EQ(kittest::PixelOf(image, 11, 11), c.inside) << c.name;
        } else {
            EXPECT_EQ(kittest::PixelOf(image, 10, 30), kItemGround) << "no frame when normal";
        }
    }
}

TEST_F(CRkBcgToolBarItemTest, TheBitmapIsDrawnMaskedAndAMissingOneDrawsNothing) {
    // Only the address matters: it is the module half of the key under which the bitmap is
    // registered and looked up.
    static const char module = 0;
    Bitmap picture = Bitmap::create(10, 10);
    // Red on the left and grey on the right, so one row shows both a drawn and a transparent
    // pixel.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) picture.setPixel(x, y, x < 5 ? rgb(255, 0, 0) : rgb(192, 192, 192));
    RegisterKitBitmap(&module, "IDB_PIC", picture);
    CRkBcgToolBarItem item = TextItem(Rect{20, 10, 80, 60}, "");
    item.m_hBmpModule = &module;
    item.m_strBmpName = "IDB_PIC";
    DrawItem(item);
    // Above the text: centred, `margin` from the top; grey is the transparent colour.
    EXPECT_EQ(kittest::PixelOf(image, 45, 15), rgb(255, 0, 0));
    EXPECT_EQ(kittest::PixelOf(image, 52, 15), kItemGround);
    // At the left, and not masked.
    item.m_bBmpAbove = 0;
    item.m_bTransparent = 0;
    DrawItem(item);
    // Now the bitmap sits near the left edge at half height, and its grey half is drawn as it is.
    EXPECT_EQ(kittest::PixelOf(image, 25, 35), rgb(255, 0, 0));
    EXPECT_EQ(kittest::PixelOf(image, 32, 35), rgb(192, 192, 192));
    item.m_strBmpName = "IDB_NONE";
    DrawItem(item);
    // The text is empty, so with an unknown bitmap name the ground has to be untouched.
    EXPECT_EQ(ColorsIn(item.m_rect), (std::set<ColorRef>{kItemGround}));
}

TEST_F(CRkBcgToolBarItemTest, HitTestAndFitLeaveOutTheRightAndBottomEdges) {
    CRkBcgToolBarItem item = TextItem(Rect{10, 10, 20, 20}, "W");
    EXPECT_TRUE(item.HitTest(Point{10, 10}));
    EXPECT_TRUE(item.HitTest(Point{19, 19}));
    EXPECT_FALSE(item.HitTest(Point{20, 15}));
    EXPECT_FALSE(item.HitTest(Point{15, 20}));
    std::unique_ptr<DrawContext> dc = DrawContext::createScreen();
    dc->selectFont(fonts[0]);
    // A rectangle exactly as wide as the text still fits; one pixel less does not.
    item.m_rect.right = item.m_rect.left + Extent("W").cx;
    EXPECT_TRUE(item.TextFits(dc.get()));
    item.m_rect.right -= 1;
    EXPECT_FALSE(item.TextFits(dc.get()));
}

TEST(CRkBcgItemGrid, PlacesTheNthCellOfARowOrAColumn) {
    // The default grid has 50 by 50 cells from (20, 5) with a gap of 5, so cell 2 lies 2 * 55 =
    // 110 further on: x = 130 in a row, y = 115 in a column.
    const CRkBcgItemGrid grid;
    EXPECT_EQ(grid.ItemRect(0, false), (Rect{20, 5, 70, 55}));
    EXPECT_EQ(grid.ItemRect(2, false), (Rect{130, 5, 180, 55}));
    EXPECT_EQ(grid.ItemRect(2, true), (Rect{20, 115, 70, 165}));
    // Cells of 60 by 20 with a margin and gap of 1: cell 4 of the column starts at 1 + 4 * 21 =
    // 85.
    const CRkBcgItemGrid column{60, 20, 1, 1, 1};
    EXPECT_EQ(column.ItemRect(4, true), (Rect{1, 85, 61, 105}));
}
