/*
 * Exercises a Qt toolbar widget through simulated mouse events, direct handler calls and rendered
 * pictures. Each test starts from a shown toolbar holding three items inside an owner window.
 * Clicks change the selection and post notifications to the owner, whose spy records are what the
 * click and page tests compare. Hover and animation depend on timer ticks and on a pinned cursor
 * position, so a test places the cursor before it ticks. Painting is checked by reading single
 * pixels from a grabbed picture.
 */
#include "tablekit/widgets/CRkBcgToolBar.h"

#include "tablekit/grid/KitBitmaps.h"

#include "KitTestSupport.h"

#include "platform/ui/ControlId.h"

using namespace tablekit;
using namespace platform::draw;
using platform::ui::WindowMessageSpy;

namespace {

// A toolbar that notes the page hooks the base calls.
class PagingToolBar : public CRkBcgToolBar {
public:
    std::vector<uintptr_t> pages;
    int pagerUpdates = 0;
    // Records without calling the base, so the page bar tests see which ids arrive here and how
    // often the pager is refreshed, with no paging carried out.
    void GoPage(uintptr_t id) override { pages.push_back(id); }
    void UpdatePager() override { ++pagerUpdates; }
};

class CRkBcgToolBarTest : public kittest::KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        // Nothing here deletes the toolbar: Create makes it a child widget of the owner, and a Qt
        // parent deletes its children.
        bar = new PagingToolBar();
        ASSERT_TRUE(bar->Create(Rect{10, 10, 310, 60}, owner.get(), 5));
        for (int n = 0; n < 3; ++n) bar->AddItem(grid.ItemRect(n, false), "item", "tip");
        bar->show();
        ShowOwner();  // resizes reach shown windows at once
        // Parks the cursor far outside the toolbar, because a tick clears the hot item when the
        // cursor is not over the window. A test that needs an item to stay hot across a tick must
        // move the pin first.
        platform::ui::pinCursorPos(Point{5000, 5000});
    }
    void TearDown() override {
        // Registered bitmaps are kept outside the fixture, so they are dropped here and cannot
        // reach the next test.
        ClearKitBitmaps();
        KitFixture::TearDown();
    }
    // Gives the midpoint in the toolbar's own coordinates: item 1 spans x 80 to 140, so its centre
    // is at x 110. The index must exist, since GetItem returns null outside the range and the
    // result is dereferenced.
    Point CentreOf(int index) const {
        const Rect& r = bar->GetItem(index)->m_rect;
        return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    static QPoint AsQPoint(Point p) { return QPoint(p.x, p.y); }
    // The 0x6401 notifications the owner received: their click kinds.
    std::vector<intptr_t> ClickKinds() const {
        std::vector<intptr_t> kinds;
        for (const auto& record : ownerSpy->records()) {
            if (record.message != msg::ToolbarClick) continue;
            // Every click notification must name this toolbar as its sender, so a message from
            // another widget such as the page bar fails the test instead of being counted.
            EXPECT_EQ(record.wParam, platform::ui::wParamFromObject(bar));
            kinds.push_back(record.lParam);
        }
        return kinds;
    }
    QImage Picture() { return bar->grab().toImage(); }

    const CRkBcgItemGrid grid{60, 30, 10, 10, 10};  // items at x 10, 80, 150
    PagingToolBar* bar = nullptr;
};

}  // namespace

TEST_F(CRkBcgToolBarTest, CreateMakesAHiddenChildWithItsTimer) {
    PagingToolBar fresh;
    // A null parent is refused, and the same object can still be created properly afterwards.
    EXPECT_FALSE(fresh.Create(Rect{0, 0, 10, 10}, nullptr, 1));
    ASSERT_TRUE(fresh.Create(Rect{1, 2, 51, 22}, owner.get(), 77));
    EXPECT_FALSE(fresh.isVisible());
    EXPECT_EQ(fresh.parentWidget(), owner.get());
    // Rect holds edges while QRect takes a width and a height: 51 - 1 gives 50 and 22 - 2 gives
    // 20.
    EXPECT_EQ(fresh.geometry(), QRect(1, 2, 50, 20));
    EXPECT_EQ(platform::ui::controlId(&fresh), 77);
    EXPECT_TRUE(fresh.IsTimerRunning(0));
    EXPECT_EQ(fresh.m_arFonts.size(), 2u);
    EXPECT_EQ(fresh.m_arFonts[1].logFont().underline, 1);
    fresh.DestroyWindow();
    EXPECT_EQ(fresh.parentWidget(), nullptr);
    EXPECT_FALSE(fresh.IsTimerRunning(0));
}

TEST_F(CRkBcgToolBarTest, TheFirstItemIsSelectedUntilAnotherIsClickedOrTheSelectionCleared) {
    EXPECT_EQ(bar->GetCurSel(), 0);
    EXPECT_EQ(bar->GetSelItem(), bar->GetItem(0));
    EXPECT_EQ(bar->GetItem(0)->m_crBase, bar->m_crBack);
    EXPECT_EQ(bar->GetItem(3), nullptr);
    EXPECT_EQ(bar->GetItem(-1), nullptr);
    bar->ClearSelection();
    EXPECT_EQ(bar->GetCurSel(), -1);
    // Neither the automatic selection of the first item nor clearing the selection is reported to
    // the owner.
    EXPECT_TRUE(ownerSpy->records().empty());
}

TEST_F(CRkBcgToolBarTest, SetCurSelSendsOnlyForANewValidIndex) {
    EXPECT_FALSE(bar->SetCurSel(0));  // the selection already
    EXPECT_FALSE(bar->SetCurSel(3));
    EXPECT_FALSE(bar->SetCurSel(-1));
    EXPECT_TRUE(ClickKinds().empty());
    EXPECT_TRUE(bar->SetCurSel(2));
    EXPECT_EQ(bar->GetCurSel(), 2);
    EXPECT_FALSE(bar->GetItem(0)->m_bSelected);
    // The one successful change is reported with kind 0, the same kind a left click has.
    EXPECT_EQ(ClickKinds(), (std::vector<intptr_t>{0}));
}

TEST_F(CRkBcgToolBarTest, ClicksSelectAndTellTheParentTheirKind) {
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, AsQPoint(CentreOf(1)));
    EXPECT_EQ(bar->GetCurSel(), 1);
    QTest::mouseClick(bar, Qt::RightButton, Qt::NoModifier, AsQPoint(CentreOf(2)));
    EXPECT_EQ(bar->GetCurSel(), 2);
    EXPECT_EQ(ClickKinds(), (std::vector<intptr_t>{0, 2}));
    // Drops the two earlier clicks so that the next comparison sees only what the double click
    // sends.
    ownerSpy->clear();
    // A double click tells twice: the press, then the double click.
    kittest::SendDoubleClick(bar, AsQPoint(CentreOf(0)));
    EXPECT_EQ(ClickKinds(), (std::vector<intptr_t>{0, 1}));
    EXPECT_EQ(bar->GetCurSel(), 0);
}

TEST_F(CRkBcgToolBarTest, GapsAndInactiveItemsAreSilent) {
    // The item stays in place but refuses both click kinds and hovering, so the selection remains
    // at item 0.
    bar->GetItem(1)->m_bInactive = 1;
    bar->OnClick(Point{75, 20}, 0);  // between items 0 and 1
    bar->OnClick(CentreOf(1), 0);
    bar->OnClick(CentreOf(1), 2);
    EXPECT_TRUE(ClickKinds().empty());
    EXPECT_EQ(bar->GetCurSel(), 0);
    bar->OnMouseMove(CentreOf(1));
    EXPECT_FALSE(bar->GetItem(1)->m_bHot);
}

TEST_F(CRkBcgToolBarTest, TheHotItemFollowsThePointerAndIsClearedOnceItLeavesTheWindow) {
    bar->OnMouseMove(CentreOf(0));
    EXPECT_TRUE(bar->GetItem(0)->m_bHot);
    EXPECT_EQ(bar->cursor().shape(), Qt::PointingHandCursor);
    bar->OnMouseMove(CentreOf(2));
    EXPECT_FALSE(bar->GetItem(0)->m_bHot);
    EXPECT_TRUE(bar->GetItem(2)->m_bHot);
    // Still over the window: the tick keeps it.
    const QPoint over = bar->mapToGlobal(AsQPoint(CentreOf(2)));
    platform::ui::pinCursorPos(Point{over.x(), over.y()});
    bar->OnTimer(0);
    EXPECT_TRUE(bar->GetItem(2)->m_bHot);
    // Gone without another mouse message: the next tick clears it.
    platform::ui::pinCursorPos(Point{over.x(), over.y() + 200});
    bar->OnTimer(0);
    EXPECT_FALSE(bar->GetItem(2)->m_bHot);
    bar->OnMouseMove(Point{75, 20});
    EXPECT_EQ(bar->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(CRkBcgToolBarTest, TheTimerAnimatesBlinkingAndScrollingItems) {
    bar->GetItem(0)->m_nKind = CRkBcgToolBarItem::kBlinkingText;
    bar->GetItem(1)->m_nKind = CRkBcgToolBarItem::kScrollingText;
    bar->GetItem(2)->m_nKind = CRkBcgToolBarItem::kScrollingText;
    bar->GetItem(2)->m_bHot = 1;
    const QPoint over = bar->mapToGlobal(AsQPoint(CentreOf(2)));
    // The cursor has to be over the window here. Otherwise the first tick would clear the hot flag
    // set by hand, and item 2 would begin to scroll.
    platform::ui::pinCursorPos(Point{over.x(), over.y()});
    bar->OnTimer(0);
    bar->OnTimer(0);
    // Each tick advances the counter of an animated item by one, so two ticks give 2.
    EXPECT_EQ(bar->GetItem(0)->m_nBlink, 2);
    EXPECT_EQ(bar->GetItem(1)->m_nScroll, 2);
    EXPECT_EQ(bar->GetItem(2)->m_nScroll, 0);  // a hot scrolling item stands still
}

TEST_F(CRkBcgToolBarTest, WithoutSkinTheToolbarIsAPlainRectangleAndTheBorderIsTwoColoured) {
    // Without items only the background and the border are left to be painted, so the probes
    // cannot hit an item.
    bar->RemoveAllItems();
    QImage picture = Picture();
    for (const QPoint at : {QPoint(0, 0), QPoint(299, 49), QPoint(150, 25)})
        EXPECT_EQ(kittest::PixelOf(picture, at.x(), at.y()), rgb(8, 152, 248));
    bar->m_nBorder = 1;
    picture = Picture();
    // With the border on, the top and left lines are black and the bottom and right lines are
    // white, while the inside keeps the fill colour.
    EXPECT_EQ(kittest::PixelOf(picture, 150, 0), rgb(0, 0, 0));
    EXPECT_EQ(kittest::PixelOf(picture, 0, 25), rgb(0, 0, 0));
    EXPECT_EQ(kittest::PixelOf(picture, 150, 49), rgb(255, 255, 255));
    EXPECT_EQ(kittest::PixelOf(picture, 299, 25), rgb(255, 255, 255));
    EXPECT_EQ(kittest::PixelOf(picture, 150, 25), rgb(8, 152, 248));
}

TEST_F(CRkBcgToolBarTest, SkinPiecesAreTiledAlongTheirEdgesAndCorners) {
    // The address is the module key under which the pieces are registered and which SetSkin
    // receives, so both must use the same variable.
    static const char skin = 0;
    const auto solid = [](int w, int h, ColorRef color) {
        Bitmap bitmap = Bitmap::create(w, h);
        bitmap.image()->fill(qRgbFromColorRef(color));
        return bitmap;
    };
    RegisterKitBitmap(&skin, "body", solid(7, 7, rgb(10, 10, 10)));
    RegisterKitBitmap(&skin, "top", solid(8, 4, rgb(200, 0, 0)));
    RegisterKitBitmap(&skin, "bottom", solid(8, 3, rgb(0, 200, 0)));
    RegisterKitBitmap(&skin, "topright", solid(6, 6, rgb(0, 0, 200)));
    bar->RemoveAllItems();
    bar->SetSkin(&skin, "body");
    bar->m_strEdges[CRkBcgToolBar::kTop] = "top";
    bar->m_strEdges[CRkBcgToolBar::kBottom] = "bottom";
    bar->m_strEdges[CRkBcgToolBar::kTopRight] = "topright";
    // No bitmap is registered under this name. The other pieces must still be painted around the
    // absent one.
    bar->m_strEdges[CRkBcgToolBar::kLeft] = "missing";
    // The picture is 300 by 50. The bottom piece is 3 high and so covers rows 47 to 49; the corner
    // piece is 6 wide and covers columns 294 to 299. The probes sit on both sides of those limits.
    QImage picture = Picture();
    EXPECT_EQ(kittest::PixelOf(picture, 6, 6), rgb(10, 10, 10));       // one body tile, not repeated
    EXPECT_EQ(kittest::PixelOf(picture, 7, 6), rgb(8, 152, 248));
    EXPECT_EQ(kittest::PixelOf(picture, 6, 7), rgb(8, 152, 248));
    EXPECT_EQ(kittest::PixelOf(picture, 150, 3), rgb(200, 0, 0));      // top, tiled across
    EXPECT_EQ(kittest::PixelOf(picture, 150, 4), rgb(8, 152, 248));
    EXPECT_EQ(kittest::PixelOf(picture, 150, 47), rgb(0, 200, 0));     // bottom, shifted up by its height
    EXPECT_EQ(kittest::PixelOf(picture, 150, 46), rgb(8, 152, 248));
    EXPECT_EQ(kittest::PixelOf(picture, 294, 5), rgb(0, 0, 200));      // top-right corner, shifted left
    EXPECT_EQ(kittest::PixelOf(picture, 293, 5), rgb(8, 152, 248));
    // With both flags set the 7 by 7 body tile repeats in both directions and reaches the middle
    // of the toolbar.
    bar->m_bTileAcross = 1;
    bar->m_bTileDown = 1;
    picture = Picture();
    EXPECT_EQ(kittest::PixelOf(picture, 150, 25), rgb(10, 10, 10));
}

TEST_F(CRkBcgToolBarTest, ItemsOutsideTheVisibleBandAreDrawnOnlyWhenTheyMustBe) {
    bar->RemoveAllItems();
    bar->m_nBandTop = 20;
    // Items take their settings from the template m_item when they are added, so these lines must
    // come before the AddItem calls. All four items then start as framed text.
    bar->m_item.m_nKind = CRkBcgToolBarItem::kText;
    bar->m_item.m_bFrameNormal = 1;
    bar->m_item.m_bFrameHot = 1;
    const Rect straddling{10, 10, 50, 40};  // top above the band
    // The left edges fall at 10, 70, 130 and 190, which are the probed columns. Row 30 lies inside
    // both the band and the items, so a missing frame means the whole item was skipped, not just
    // clipped.
    for (int n = 0; n < 4; ++n) bar->AddItem(straddling.offsetBy(60 * n, 0), "", "");
    bar->GetItem(1)->m_nKind = CRkBcgToolBarItem::kButton;
    bar->GetItem(2)->m_nDrawMode = 1;
    bar->GetItem(3)->m_bAlwaysDraw = 1;
    const QImage picture = Picture();
    const ColorRef frame = bar->m_item.m_crFrameTopLeft;
    EXPECT_NE(kittest::PixelOf(picture, 10, 30), frame);  // a text item straddling the band
    EXPECT_EQ(kittest::PixelOf(picture, 70, 30), frame);
    EXPECT_EQ(kittest::PixelOf(picture, 130, 30), frame);
    EXPECT_EQ(kittest::PixelOf(picture, 190, 30), frame);
}

TEST_F(CRkBcgToolBarTest, ThePageBarIsAHundredAndFiftyByEighteenAtTheBottomRight) {
    ASSERT_TRUE(bar->CreatePageBar());
    // A second call is refused and leaves the existing page bar in use.
    EXPECT_FALSE(bar->CreatePageBar());
    CRkBcgToolBar* pages = bar->m_pPageBar;
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(bar->m_rcPageBar, (Rect{0, 0, 150, 18}));
    EXPECT_EQ(bar->pagerUpdates, 1);
    const std::vector<std::string> texts = {"<<", " <", " >", ">>", "0/0"};
    ASSERT_EQ(pages->m_arItems.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(pages->GetItem(int(i))->m_strText, texts[i]);
        EXPECT_EQ(pages->GetItem(int(i))->m_nID, kPageFirst + i);
        // Five cells of 30 pixels fill the width of 150, the last one running from 120 to 150.
        EXPECT_EQ(pages->GetItem(int(i))->m_rect, (Rect{int(30 * i), 0, int(30 * i + 30), 18}));
        EXPECT_TRUE(pages->GetItem(int(i))->m_bRoundFrame);
    }
    EXPECT_EQ(pages->GetCurSel(), 0);
    EXPECT_FALSE(pages->m_bFillBack);
    bar->resize(400, 120);
    // The page bar keeps 10 pixels from the right edge and 5 from the bottom: 400 - 150 - 10 is
    // 240 and 120 - 18 - 5 is 97. The resize also refreshes the pager, which makes the second
    // update.
    EXPECT_EQ(pages->geometry(), QRect(400 - 150 - 10, 120 - 18 - 5, 150, 18));
    EXPECT_EQ(bar->pagerUpdates, 2);
}

TEST_F(CRkBcgToolBarTest, APageButtonMovesThePageAndTellsTheParent) {
    ASSERT_TRUE(bar->CreatePageBar());
    CRkBcgToolBar* pages = bar->m_pPageBar;
    // Cells are 30 wide, so x 45 hits the second one and x 135 the fifth.
    pages->OnClick(Point{45, 9}, 0);  // " <"
    pages->OnClick(Point{135, 9}, 2);  // the page text
    // The page text causes no paging, yet both clicks are reported below, with the outer toolbar
    // as sender and not the page bar.
    EXPECT_EQ(bar->pages, (std::vector<uintptr_t>{kPagePrevious}));
    std::vector<intptr_t> pageKinds;
    for (const auto& record : ownerSpy->records()) {
        if (record.message != msg::ToolbarPage) continue;
        EXPECT_EQ(record.wParam, platform::ui::wParamFromObject(bar));
        pageKinds.push_back(record.lParam);
    }
    EXPECT_EQ(pageKinds, (std::vector<intptr_t>{0, 2}));
    EXPECT_TRUE(ClickKinds().empty());
}

TEST_F(CRkBcgToolBarTest, ACornerButtonTakesItsPlaceAtEveryResize) {
    const int before = bar->m_item.m_nKind;
    CRkBcgToolBarItem* corner = bar->AddCornerButton("关闭", 7, 40, 16, -5);
    EXPECT_EQ(bar->m_item.m_nKind, before);  // the template is restored
    EXPECT_EQ(corner->m_nKind, CRkBcgToolBarItem::kText);
    EXPECT_TRUE(corner->m_bFixed);
    EXPECT_EQ(corner->m_nID, 7u);
    EXPECT_EQ(bar->FindItemById(7), corner);
    // The button waits at the origin with its size only; the first resize moves it into the
    // corner.
    EXPECT_EQ(corner->m_rect, (Rect{0, 0, 40, 16}));
    bar->resize(300, 100);
    // The offset of -5 counts from the right edge: 300 - 5 gives 295, and 40 less gives 255. The
    // top is at 3.
    EXPECT_EQ(corner->m_rect, (Rect{255, 3, 295, 19}));
    bar->resize(200, 100);
    EXPECT_EQ(corner->m_rect, (Rect{155, 3, 195, 19}));
    // The three items from SetUp go, while the fixed corner button stays and moves up to index 0.
    bar->RemoveNonFixedItems();
    ASSERT_EQ(bar->m_arItems.size(), 1u);
    EXPECT_EQ(bar->GetItem(0), corner);
}

TEST_F(CRkBcgToolBarTest, AnAnchoredItemLandsOnItsOwnersPoint) {
    CRkBcgToolBarItem* centred = bar->AddItem(Rect{0, 0, 21, 11}, "", "");
    centred->m_bAnchored = 1;
    // The anchor values act as percentages of the owner's size and of the item's size.
    centred->m_ptAnchorOwner = Point{50, 50};
    centred->m_ptAnchorItem = Point{50, 50};
    // The odd sizes show that halves are cut off: 101 gives 50 and 51 gives 25, while 21 gives 10
    // and 11 gives 5. The left edge is therefore 50 - 10 and the top 25 - 5.
    bar->resize(101, 51);
    // Owner point (50, 25); item point at 10, 5 of the item.
    EXPECT_EQ(centred->m_rect, (Rect{40, 20, 61, 31}));
}
