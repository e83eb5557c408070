/*
 * Checks when a popup tip asks to be closed, where it opens, how large it becomes, how it paints
 * and when it is deleted. A tip does not close itself: after enough idle ticks it sends CloseTip
 * to the grid, and the grid answers with WM_CLOSE. The tests stand in for the timer by calling
 * OnTimer, and they pin the cursor and an 800 by 600 screen so that results do not depend on the
 * machine. Grid, editor, title and choices are set before Show, which creates the list and works
 * out the size.
 */
#include "tablekit/grid/CListWnd.h"
#include "tablekit/grid/CPopupTip.h"
#include "tablekit/grid/CTabEdit.h"
#include "tablekit/grid/KitBitmaps.h"

#include "KitTestSupport.h"

#include <QPointer>

using namespace tablekit;
using namespace platform::draw;
using platform::ui::SM_CXFULLSCREEN;
using platform::ui::SM_CYFULLSCREEN;

namespace {

// Supplies a grid with a hidden editor and makes tips the way the tests need them.
class CPopupTipTest : public kittest::KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        platform::ui::pinSystemMetric(SM_CXFULLSCREEN, 800);
        platform::ui::pinSystemMetric(SM_CYFULLSCREEN, 600);
        platform::ui::pinCursorPos(Point{5000, 5000});  // far from any tip
        edit = new CTabEdit(grid);
        edit->hide();
        ShowOwner();
    }
    void TearDown() override {
        // The delay is static and so shared by all tips; without this reset a changed value would
        // shift the tick counts of later tests.
        CPopupTip::SetCloseDelay(7);
        ClearKitBitmaps();
        KitFixture::TearDown();
    }
    // A tip of the grid, as the grid makes one.
    CPopupTip* MakeTip(const std::string& title, const std::string& choices = std::string()) {
        // Made without a parent; once shown, the tip is a child of the grid and is destroyed with
        // it.
        auto* tip = new CPopupTip("tipclass");
        tip->m_hGrid = grid;
        tip->m_pEdit = edit;
        tip->SetTitle(title);
        tip->SetChoices(choices);
        return tip;
    }
    CTabEdit* edit = nullptr;
};

}  // namespace

TEST_F(CPopupTipTest, CloseDelayIsAtLeastFiveTicks) {
    EXPECT_EQ(CPopupTip::GetCloseDelay(), 7);
    // A value under the minimum is raised to it, so 3 becomes 5, while 12 is kept as given.
    CPopupTip::SetCloseDelay(3);
    EXPECT_EQ(CPopupTip::GetCloseDelay(), 5);
    CPopupTip::SetCloseDelay(12);
    EXPECT_EQ(CPopupTip::GetCloseDelay(), 12);
}

TEST_F(CPopupTipTest, AsksToBeClosedAtTheSeventhIdleTick) {
    CPopupTip* tip = MakeTip("提示");
    ASSERT_EQ(tip->Show(Point{200, 200}, 1), 1);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->parentWidget(), grid);
    EXPECT_TRUE(tip->IsTimerRunning(1));
    EXPECT_EQ(tip->m_nStyle, 1);
    // Qt stores a window's opacity in steps of 1/255, so 0.9 comes back only approximately.
    EXPECT_NEAR(tip->windowOpacity(), 0.9, 0.01);
    EXPECT_TRUE(owner->isActiveWindow());  // the tip did not take the activation
    // The cursor is pinned far away, so every tick counts as idle; six are one short of the delay
    // of 7.
    for (int tick = 1; tick <= 6; ++tick) tip->OnTimer(1);
    EXPECT_EQ(gridSpy->count(msg::CloseTip), 0);
    tip->OnTimer(1);
    EXPECT_EQ(gridSpy->count(msg::CloseTip), 1);
    // Resting the mouse on the tip starts the count again.
    const QPoint inside = tip->geometry().center();
    // The tip is a window of its own, so its geometry is already in the screen coordinates the
    // pinned cursor uses.
    platform::ui::pinCursorPos(Point{inside.x(), inside.y()});
    EXPECT_TRUE(tip->IsCursorOver());
    tip->OnTimer(1);
    EXPECT_EQ(tip->m_nIdleTicks, 0);
}

TEST_F(CPopupTipTest, TipWithAListStaysOpenWhileTheMouseRestsOnTheList) {
    CPopupTip* tip = MakeTip("选择", "甲,乙,丙");
    ASSERT_EQ(tip->Show(Point{100, 100}, 1), 1);
    ASSERT_NE(tip->m_pList, nullptr);
    EXPECT_EQ(tip->m_pList->m_pEdit, edit);
    EXPECT_TRUE(tip->m_pList->isVisible());
    // A point just inside the list, turned into screen coordinates for the pinned cursor.
    const QPoint onList = tip->m_pList->mapToGlobal(QPoint(3, 3));
    platform::ui::pinCursorPos(Point{onList.x(), onList.y()});
    EXPECT_TRUE(tip->IsCursorOverList());
    // Thirty ticks are more than four times the delay of 7, so a count that ran on would have
    // asked for closing.
    for (int tick = 0; tick < 30; ++tick) tip->OnTimer(1);
    EXPECT_EQ(gridSpy->count(msg::CloseTip), 0);
    // Without a list the question is always no.
    CPopupTip* plain = MakeTip("x");
    // Opened at the same point with the cursor still pinned there; the answer depends on having a
    // list, not on where the cursor is.
    plain->Show(Point{100, 100}, 0);
    EXPECT_FALSE(plain->IsCursorOverList());
}

TEST_F(CPopupTipTest, KeptOnTheScreenByItsOwnWidth) {
    CPopupTip* tip = MakeTip("一个比较长的提示文字", "甲,乙");
    ASSERT_EQ(tip->Show(Point{790, 100}, 1), 1);
    const int listWidth = 10;
    // The 10 pixels that a list adds to the width are left out of the shift from the edge.
    const int tipWidth = tip->width() - listWidth;
    // Moved left by W only: the list area may still reach past the edge.
    EXPECT_EQ(tip->x(), 800 - tipWidth - 6);
    const int listHeight = tip->height() - tip->m_pList->geometry().top();
    EXPECT_EQ(tip->y(), 100);

    CPopupTip* low = MakeTip("提示", "甲,乙");
    ASSERT_EQ(low->Show(Point{100, 590}, 1), 1);
    // Vertically the full height counts, list included: the bottom edge lands on 594.
    EXPECT_EQ(low->y() + low->height(), 600 - 6);
    EXPECT_GT(listHeight, 0);

    CPopupTip* above = MakeTip("提示", "甲,乙");
    // With this flag the given point marks the bottom edge of the tip, so it grows upwards from y
    // = 300.
    above->m_bAbove = 1;
    ASSERT_EQ(above->Show(Point{100, 300}, 1), 1);
    EXPECT_EQ(above->y() + above->height(), 300);
}

TEST_F(CPopupTipTest, SizeFollowsBorderTitleBitmapAndChoices) {
    CPopupTip* rounded = MakeTip("提示");
    CPopupTip* panel = MakeTip("提示");
    rounded->Show(Point{10, 10}, 1);
    panel->Show(Point{10, 10}, 2);
    EXPECT_EQ(panel->width(), rounded->width() + 6);  // border 8 instead of 2
    CPopupTip* odd = MakeTip("提示");
    // Style 9 is out of range and becomes 0, which has the same border width as style 1.
    odd->Show(Point{10, 10}, 9);
    EXPECT_EQ(odd->m_nStyle, 0);
    EXPECT_EQ(odd->width(), rounded->width());

    // The list adds 10 pixels of width and 12 per row plus 2 of height; a
    // title this wide leaves room for the arrows and the choice on one row.
    CPopupTip* wide = MakeTip("一个相当长的提示文字");
    CPopupTip* listed = MakeTip("一个相当长的提示文字", "甲");
    wide->Show(Point{10, 10}, 1);
    listed->Show(Point{10, 10}, 1);
    EXPECT_EQ(listed->width(), wide->width() + 10);
    // One row: 12 for the row plus 2 makes 14.
    EXPECT_EQ(listed->height(), wide->height() + 14);
    // The list begins where the same tip without choices would end, 2 pixels in from the left and
    // 3 narrower than the tip.
    EXPECT_EQ(listed->m_pList->geometry(), QRect(2, wide->height(), listed->width() - 3, 12));

    // A bitmap raises the height and the width to at least its own plus 6.
    RegisterKitBitmap(600, Bitmap::create(60, 30));
    CPopupTip* pictured = MakeTip("提示");
    pictured->m_nBitmap = 600;
    pictured->Show(Point{10, 10}, 1);
    EXPECT_GT(pictured->height(), rounded->height() + 30);
    // The bitmap's 60 plus 6 is wider than the title, and the border adds 2: 68 in all.
    EXPECT_EQ(pictured->width(), 66 + 2);

    // Each title line adds its height less 2.
    CPopupTip* twoLines = MakeTip("提示\n提示");
    twoLines->Show(Point{10, 10}, 1);
    EXPECT_GT(twoLines->height(), rounded->height());
}

TEST_F(CPopupTipTest, PaintsItsFrameStyleAndTitle) {
    // Three different greys, so that each ring of the panel's edge can be told from its
    // neighbours.
    platform::draw::setSysColor(COLOR_BTNHIGHLIGHT, rgb(250, 250, 250));
    platform::draw::setSysColor(COLOR_BTNFACE, rgb(200, 200, 200));
    platform::draw::setSysColor(COLOR_BTNSHADOW, rgb(100, 100, 100));
    CPopupTip* plain = MakeTip("提示");
    CPopupTip* rounded = MakeTip("提示");
    CPopupTip* panel = MakeTip("提示");
    plain->Show(Point{10, 10}, 0);
    rounded->Show(Point{10, 10}, 1);
    panel->Show(Point{10, 10}, 2);
    const QImage p = plain->grab().toImage();
    const QImage r = rounded->grab().toImage();
    const QImage s = panel->grab().toImage();
    const ColorRef yellow = rgb(255, 255, 128);
    EXPECT_EQ(kittest::PixelOf(p, 0, 0), rgb(0, 0, 0));  // outline of the rectangle
    // Probed in the lower left corner, away from the title.
    EXPECT_EQ(kittest::PixelOf(p, 1, p.height() - 2), yellow);
    // The corners of this style are rounded off, so its outline is checked at the middle of two
    // sides.
    EXPECT_EQ(kittest::PixelOf(r, r.width() / 2, 0), rgb(0, 0, 0));
    EXPECT_EQ(kittest::PixelOf(r, 0, r.height() / 2), rgb(0, 0, 0));
    EXPECT_EQ(kittest::PixelOf(r, 2, r.height() / 2), yellow);
    // From here the probes step diagonally inwards: outline, highlight, face, shadow, and then the
    // grey interior.
    EXPECT_EQ(kittest::PixelOf(s, 1, 1), rgb(0, 0, 0));  // the panel's outline, one pixel in
    EXPECT_EQ(kittest::PixelOf(s, 2, 2), rgb(250, 250, 250));
    EXPECT_EQ(kittest::PixelOf(s, 3, 3), rgb(200, 200, 200));
    EXPECT_EQ(kittest::PixelOf(s, 4, 4), rgb(100, 100, 100));
    EXPECT_EQ(kittest::PixelOf(s, 5, s.height() - 6), rgb(192, 192, 192));
    // The title is drawn in black (smoothed edges aside) from x = 5.
    QRect ink;
    for (int y = 1; y < p.height() - 1; ++y) {
        for (int x = 1; x < p.width() - 1; ++x) {
            // The yellow ground has a grey value of 235, so a limit of 100 picks out the text and
            // drops its faint edges.
            if (qGray(p.pixel(x, y)) < 100) ink |= QRect(x, y, 1, 1);
        }
    }
    EXPECT_GE(ink.left(), 5);
    EXPECT_GE(ink.top(), 3);
    EXPECT_GT(ink.width(), 10);
}

TEST_F(CPopupTipTest, ClosesOnWmCloseAndIsDeletedOnlyAfterItsHandlerReturned) {
    // A grid that closes its tip when asked, as the grid does.
    struct ClosingGrid : QObject {
        // QPointer turns null when the object is deleted, which is how the test sees the moment of
        // deletion.
        QPointer<CPopupTip> tip;
        bool aliveAfterClose = false;
        bool eventFilter(QObject*, QEvent* event) override {
            auto* message = platform::ui::windowMessageOf(event);
            // Other messages are let through; returning true below ends the handling of CloseTip
            // here.
            if (message == nullptr || message->message() != msg::CloseTip) return false;
            platform::ui::sendWindowMessage(tip, platform::ui::WM_CLOSE);
            aliveAfterClose = !tip.isNull();
            return true;
        }
    } closer;
    CPopupTip* tip = MakeTip("提示", "甲,乙");
    tip->Show(Point{10, 10}, 1);
    closer.tip = tip;
    grid->installEventFilter(&closer);
    QPointer<CListWnd> list = tip->m_pList;
    for (int tick = 0; tick < 7; ++tick) tip->OnTimer(1);
    EXPECT_TRUE(closer.aliveAfterClose);
    ASSERT_FALSE(closer.tip.isNull());  // still there: its timer handler has just returned
    EXPECT_FALSE(tip->isVisible());
    EXPECT_FALSE(tip->IsTimerRunning(1));
    // Runs the deletions that deleteLater() has queued; until then the closed tip is only hidden
    // and its timer stopped.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closer.tip.isNull());
    EXPECT_TRUE(list.isNull());  // the list dies with its tip
    grid->removeEventFilter(&closer);
}

TEST_F(CPopupTipTest, ClickInItsListClosesItSafely) {
    // The grid closes the tip when the list reports typing (0x1615).
    struct ClosingGrid : QObject {
        QPointer<CPopupTip> tip;
        bool eventFilter(QObject*, QEvent* event) override {
            auto* message = platform::ui::windowMessageOf(event);
            if (message != nullptr && message->message() == msg::Typing && tip) {
                platform::ui::sendWindowMessage(tip, platform::ui::WM_CLOSE);
            }
            return false;
        }
    } closer;
    CPopupTip* tip = MakeTip("提示", "甲,乙");
    tip->Show(Point{10, 10}, 1);
    closer.tip = tip;
    grid->installEventFilter(&closer);
    CListWnd* list = tip->m_pList;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tip));
    list->repaint();  // the first layout places the items
    // Item 2 is the first choice, after the two arrows.
    const QPoint at(list->m_arItems[2].m_rc.left + 1, list->m_arItems[2].m_rc.top + 1);
    kittest::SendMouseMove(list, at);
    QTest::mouseClick(list, Qt::LeftButton, {}, at);
    EXPECT_EQ(edit->GetWindowText(), "甲");
    // The commit follows the close, so its arrival shows that the list lived long enough to finish
    // the click.
    EXPECT_EQ(gridSpy->count(msg::EditCommit), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closer.tip.isNull());
    grid->removeEventFilter(&closer);
}

TEST(CPopupTipAlone, WithoutAGridNothingShows) {
    ASSERT_TRUE(platform::ui::ensureApplication());
    CPopupTip tip;
    tip.SetTitle("x");
    // SetTitle works without a grid and ends the title with a line break.
    EXPECT_EQ(tip.m_strTitle, "x\n");
    EXPECT_EQ(tip.Show(Point{0, 0}, 1), 0);
    EXPECT_FALSE(tip.isVisible());
}
