/*
 * Checks two ways of running a toolbar as a modal dialog: PopupList, which builds a frameless menu
 * from strings and answers the picked index, and SelectFromBar, which borrows the caller's toolbar
 * and adds OK and Cancel buttons. Both calls block until their dialog ends, so a test first queues
 * an action with the modal responder and then makes the call; the action inspects and clicks the
 * running dialog from inside it. Pinned screen and cursor values make the expected rectangles
 * exact. After the call the answer is compared with what the responder recorded.
 */
#include "tablekit/widgets/CDlgBarInput.h"

#include "KitTestSupport.h"

#include "platform/draw/QtText.h"
#include "platform/os/Prompt.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/ModalRun.h"

#include <QDialog>
#include <QPushButton>

using namespace tablekit;
using namespace platform::draw;
using platform::ui::ModalResponder;
using platform::ui::ShownDialog;

namespace {

class CDlgBarInputTest : public kittest::KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        // The screen size decides where a popup near an edge lands, so the clamped rectangle
        // expected further down holds only for 800 by 600.
        platform::ui::pinSystemMetric(platform::ui::SM_CXSCREEN, 800);
        platform::ui::pinSystemMetric(platform::ui::SM_CYSCREEN, 600);
        // Popups opened at (100, 100) span 98 to 160 across, so this point lies outside them and a
        // cursor poll tick would end them as Cancel.
        platform::ui::pinCursorPos(Point{300, 300});
    }
    // The hosted toolbar (the kit's classes carry no Qt meta-object, so no findChild).
    static CRkBcgToolBar* BarOf(QDialog& dialog) {
        // Only direct children are looked at. The answer is null when none is a toolbar, and
        // ClickItem does not check for that.
        for (QObject* child : dialog.children())
            if (auto* bar = dynamic_cast<CRkBcgToolBar*>(child)) return bar;
        return nullptr;
    }
    // The cast is unchecked, so it holds only while the running dialog really is a CDlgBarInput.
    static CDlgBarInput& Running(QDialog& dialog) { return static_cast<CDlgBarInput&>(dialog); }
    // Clicks item `index` of the running dialog's toolbar.
    static void ClickItem(QDialog& dialog, int index, Qt::MouseButton button) {
        CRkBcgToolBar* bar = BarOf(dialog);
        // The item's rectangle is in the toolbar's own coordinates, as is QTest's click position,
        // so no mapping is needed. Item 3 of the five-entry menu spans 64 to 84 down, which puts
        // the click at (31, 74).
        const Rect& r = bar->GetItem(index)->m_rect;
        QTest::mouseClick(bar, button, Qt::NoModifier, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }
    std::shared_ptr<ModalResponder> responder = std::make_shared<ModalResponder>();
    // Declared after the responder it uses: members are destroyed in reverse order, so the scope
    // ends while the responder still exists.
    platform::ui::ScopedModalResponder scoped{responder};
    // The longest entry sets the popup's width. Four double-byte characters are 8 bytes, and 6 *
    // (8 + 2) + 2 gives 62 pixels.
    const std::vector<std::string> menu{"打开", "关闭", "复制", "删除项目", "属性"};
};

}  // namespace

TEST_F(CDlgBarInputTest, PopupListOfFiveShortEntriesIsSixtyTwoByAHundredAndSeven) {
    // Queued before PopupList is called, because that call returns only once the popup has ended.
    responder->queueAction([](QDialog& dialog) {
        EXPECT_EQ(dialog.size(), QSize(62, 107));
        EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
        CRkBcgToolBar* bar = BarOf(dialog);
        // A failed ASSERT leaves only this lambda; the test body after PopupList still runs.
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->geometry(), QRect(0, 0, 62, 107));
        EXPECT_EQ(bar->GetItem(0)->m_rect, (Rect{1, 1, 61, 21}));
        // Items are 20 pixels high and start 21 apart, so item 4 begins at 1 + 4 * 21 = 85. Five
        // such steps and 2 more pixels make the height of 107.
        EXPECT_EQ(bar->GetItem(4)->m_rect, (Rect{1, 85, 61, 105}));
        EXPECT_EQ(bar->GetCurSel(), -1);  // nothing selected at first
        EXPECT_TRUE(platform::ui::findControl(&dialog, platform::IDOK)->isHidden());
        EXPECT_TRUE(platform::ui::findControl(&dialog, platform::IDCANCEL)->isHidden());
        EXPECT_TRUE(Running(dialog).IsTimerRunning(CDlgBarInput::kTimerId));
        EXPECT_TRUE(Running(dialog).IsTimerRunning(CDlgBarInput::kCursorPollId));
        ClickItem(dialog, 3, Qt::LeftButton);
    });
    EXPECT_EQ(PopupList(Point{100, 100}, menu, owner.get()), 3);
    const std::vector<ShownDialog> shown = responder->shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].className, "CDlgBarInput");
    EXPECT_EQ(shown[0].rect, (Rect{98, 98, 160, 205}));  // two pixels up and left of the point
    EXPECT_EQ(shown[0].result, platform::IDOK);
}

TEST_F(CDlgBarInputTest, PopupListAnswersTheItemOfEitherButtonAndMinusOneOtherwise) {
    // With rows 21 pixels apart, y = 50 falls into item 2 (43 to 63). The same height at x = 0
    // misses it, because items begin at x = 1, and such a click picks nothing.
    const struct {
        const char* name;
        std::function<void(QDialog&)> act;
        int expected;
    } cases[] = {
        {"right button", [](QDialog& d) { ClickItem(d, 1, Qt::RightButton); }, 1},
        {"double click", [](QDialog& d) { kittest::SendDoubleClick(BarOf(d), QPoint(30, 50)); }, 2},
        {"Escape", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, -1},
        {"Enter", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }, -1},
        {"a click beside the items", [](QDialog& d) { QTest::mouseClick(BarOf(d), Qt::LeftButton, {}, QPoint(0, 50)); },
         -1},
    };
    for (const auto& c : cases) {
        responder->queueAction(c.act);
        EXPECT_EQ(PopupList(Point{100, 100}, menu, nullptr), c.expected) << c.name;
        // Nothing may be left in the queue, or the next case would run this case's action.
        EXPECT_TRUE(responder->takeEntry() == std::nullopt) << c.name;
    }
}

TEST_F(CDlgBarInputTest, PopupListStaysFivePixelsInsideTheScreenAndNeedsEntries) {
    responder->queueAnswer(platform::IDCANCEL);
    EXPECT_EQ(PopupList(Point{790, 590}, menu, nullptr), -1);
    ASSERT_EQ(responder->shown().size(), 1u);
    // The popup is pushed back until it ends 5 pixels before the screen's edges: right 800 - 5 =
    // 795 and left 795 - 62 = 733, bottom 600 - 5 = 595 and top 595 - 107 = 488.
    EXPECT_EQ(responder->shown()[0].rect, (Rect{733, 488, 795, 595}));
    // A long entry widens the list: 6 pixels a byte and 2 more.
    responder->queueAction([](QDialog& d) { EXPECT_EQ(d.width(), 6 * (14 + 2) + 2); });
    // The queued action only measures and leaves the popup running; the run then ends as Cancel,
    // hence -1.
    EXPECT_EQ(PopupList(Point{10, 10}, {"a", "fourteen bytes"}, nullptr), -1);
    // No entries: nothing shows.
    responder->clear();
    EXPECT_EQ(PopupList(Point{10, 10}, {}, nullptr), -1);
    EXPECT_TRUE(responder->shown().empty());
}

TEST_F(CDlgBarInputTest, APopupEndsAsCancelWhileTheCursorIsOutsideIt) {
    responder->queueAction([](QDialog& dialog) {
        CDlgBarInput& popup = Running(dialog);
        const QPoint inside = dialog.frameGeometry().center();
        platform::ui::pinCursorPos(Point{inside.x(), inside.y()});
        // Ticks are delivered by calling OnTimer directly, so the outcome does not depend on real
        // time passing.
        popup.OnTimer(CDlgBarInput::kCursorPollId);
        popup.OnTimer(CDlgBarInput::kTimerId);
        EXPECT_TRUE(dialog.isVisible());
        // The popup is 62 wide, so 100 pixels to the right of its centre is well outside.
        platform::ui::pinCursorPos(Point{inside.x() + 100, inside.y()});
        popup.OnTimer(CDlgBarInput::kTimerId);  // the other timer does nothing of its own
        EXPECT_TRUE(dialog.isVisible());
        popup.OnTimer(CDlgBarInput::kCursorPollId);
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_EQ(PopupList(Point{100, 100}, menu, nullptr), -1);
    EXPECT_EQ(responder->shown().at(0).result, platform::IDCANCEL);
}

TEST_F(CDlgBarInputTest, SelectFromBarPutsOkAndCancelEighteenPixelsEitherSideOfTheCentre) {
    // The toolbar lives on the stack and serves all four cases, so the dialog must hand it back. A
    // Qt parent that kept it would try to delete it.
    CRkBcgToolBar bar;
    for (int n = 0; n < 3; ++n) bar.AddItem(Rect{10 + 60 * n, 5, 60 + 60 * n, 35}, "选项", "");
    const struct {
        int showCancel, showOK;
        const char* caption;
        int answer;
        int expected;
    } cases[] = {
        {1, 1, "选择颜色", platform::IDOK, 0},
        {1, 1, "", platform::IDCANCEL, -1},
        {0, 1, "只有确认", platform::IDOK, 0},
        {0, 0, "没有按钮", platform::IDOK, 0},
    };
    for (const auto& c : cases) {
        responder->queueAction([&c](QDialog& dialog) {
            const int width = 240;
            EXPECT_EQ(dialog.width(), width);
            EXPECT_EQ(dialog.windowTitle(), qStringFromGbk(*c.caption ? c.caption : "请输入"));
            QWidget* ok = platform::ui::findControl(&dialog, platform::IDOK);
            QWidget* cancel = platform::ui::findControl(&dialog, platform::IDCANCEL);
            EXPECT_EQ(ok->isHidden(), !c.showOK);
            EXPECT_EQ(cancel->isHidden(), !c.showCancel);
            EXPECT_EQ(static_cast<QPushButton*>(ok)->text(), qStringFromGbk("确认"));
            // The button row adds the button's height and 10 pixels as soon as one button shows.
            // Cancel's height can be read even when Cancel is hidden.
            const int buttonArea = c.showOK || c.showCancel ? cancel->height() + 10 : 0;
            EXPECT_EQ(dialog.height(), 40 + 20 + buttonArea);
            if (c.showOK && c.showCancel) {
                // QRect::right() is the last pixel inside, so 1 is added to get the edge. With a
                // width of 240, OK ends at 102 and Cancel starts at 138.
                EXPECT_EQ(ok->geometry().right() + 1, width / 2 - 18);
                EXPECT_EQ(cancel->x(), width / 2 + 18);
            } else if (c.showOK) {
                EXPECT_EQ(ok->x(), width / 2 - ok->width() / 2);
            }
            if (c.showOK) {
                EXPECT_EQ(ok->geometry().bottom() + 1, dialog.height() - 5);
            }
            // Ends the run with the case's code without a click, which also works where both
            // buttons are hidden. IDOK answers 0 here although no item was clicked.
            dialog.done(c.answer);
        });
        EXPECT_EQ(SelectFromBar(&bar, 240, 40, c.caption, c.showCancel, c.showOK), c.expected) << c.caption;
        // The toolbar is the caller's again.
        EXPECT_EQ(bar.parentWidget(), nullptr);
        EXPECT_FALSE(bar.IsTimerRunning(0));
    }
    EXPECT_EQ(SelectFromBar(nullptr, 240, 40, "", 1, 1), -1);
}

TEST_F(CDlgBarInputTest, WithoutAToolbarTheDialogShowsItsTemplate) {
    // A null toolbar still gives a usable dialog when it is run directly, whereas SelectFromBar
    // answers -1 for one.
    CDlgBarInput dialog(nullptr, 0);
    responder->queueAction([](QDialog& running) {
        EXPECT_EQ(running.windowTitle(), qStringFromGbk("测试对话框"));
        EXPECT_EQ(running.size(), QSize(200, 200));
        QWidget* ok = platform::ui::findControl(&running, platform::IDOK);
        QWidget* cancel = platform::ui::findControl(&running, platform::IDCANCEL);
        EXPECT_EQ(ok->geometry(), QRect(20, 140, 80, 24));
        EXPECT_EQ(cancel->geometry(), QRect(120, 140, 80, 24));
        EXPECT_EQ(static_cast<QPushButton*>(ok)->text(), qStringFromGbk("确定"));
        EXPECT_FALSE(running.windowFlags().testFlag(Qt::FramelessWindowHint));
        platform::ui::clickItem(running, platform::IDOK);
    });
    EXPECT_EQ(dialog.doModal(), platform::IDOK);
    EXPECT_EQ(dialog.m_nCaptionHeight, 0);
}
