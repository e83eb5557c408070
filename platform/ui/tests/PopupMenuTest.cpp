/*
 * Checks what a popup menu shows, which command a pick returns and what the owner window is told.
 * With the fixture's responder installed, track() takes its pick from a queue and leaves a
 * ShownMenu record. The tests without the fixture drive a real QMenu from a timer, because track()
 * returns only after that menu has closed. Items are addressed by position, with separators
 * counted, or by command id, and a result of 0 means that nothing was picked. An owner window may
 * also supply command states, which alter the menu as shown but not the PopupMenu object.
 */
#include "platform/ui/PopupMenu.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/UiApplication.h"
#include "platform/ui/WindowMessage.h"

#include <QAction>
#include <QKeyEvent>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace platform::ui;
using platform::draw::Point;

namespace {

class PopupMenuTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ensureApplication()); }

    // The row menu the table kit builds: positions 0-7, separators at 3 and 6.
    static PopupMenu rowMenu() {
        // Built anew on each call and returned by value, so a test can grey or rename items
        // without affecting another.
        PopupMenu menu;
        menu.appendItem(32789, L"新增第6行");
        menu.appendItem(32793, L"删除第2行");
        menu.appendItem(32790, L"插入一行到第2行前");
        menu.appendSeparator();
        menu.appendItem(32792, L"拷贝第2行到剪贴板");
        menu.appendItem(32791, L"剪贴板粘贴到第2行前");
        menu.appendSeparator();
        menu.appendItem(32804, L"剪贴板粘贴到第2行前(从Excel拷贝)");
        return menu;
    }

    std::shared_ptr<PopupMenuResponder> responder = std::make_shared<PopupMenuResponder>();
    // Built from responder, so it must be declared after it.
    ScopedPopupMenuResponder scoped{responder};
};

}  // namespace

TEST_F(PopupMenuTest, ResponderRecordsTheItemsAndPicksACommand) {
    PopupMenu menu = rowMenu();
    // Separators count as positions: 4 and 5 are the commands 32792 and 32791 that follow the
    // separator at 3.
    EXPECT_TRUE(menu.enableByPosition(4, false));
    EXPECT_TRUE(menu.enableByPosition(5, false));
    EXPECT_TRUE(menu.setTextByPosition(0, L"新增第7行"));
    // The result tells whether the position could be changed. Position 3 is a separator and takes
    // no text, and 8 is one past the last position, 7.
    EXPECT_FALSE(menu.setTextByPosition(3, L"not on a separator"));
    EXPECT_FALSE(menu.enableByPosition(8, false));

    QWidget owner;
    // Has to watch the owner before track() runs, as the command is sent during that call.
    WindowMessageSpy spy(&owner);
    responder->queuePick(32793);
    EXPECT_EQ(menu.track(&owner, Point{200, 150}), 32793);
    ASSERT_EQ(responder->shown().size(), 1u);
    const ShownMenu shown = responder->shown()[0];
    EXPECT_EQ(shown.position, (Point{200, 150}));
    // Five commands, one more after the second separator and the two separators themselves make
    // eight entries.
    ASSERT_EQ(shown.items.size(), 8u);
    EXPECT_EQ(shown.items[0].text, L"新增第7行");
    EXPECT_EQ(shown.items[0].commandId, 32789);
    EXPECT_TRUE(shown.items[3].separator);
    EXPECT_FALSE(shown.items[4].enabled);
    EXPECT_FALSE(shown.items[5].enabled);
    EXPECT_TRUE(shown.items[7].enabled);
    // The owner heard the command as WM_COMMAND with the id in the low word.
    ASSERT_EQ(spy.records().size(), 1u);
    // The id 32793 fits in 16 bits, so the high word is 0 and the whole parameter equals the id.
    EXPECT_EQ(spy.records()[0], (WindowMessageSpy::Record{WM_COMMAND, 32793, 0}));
}

TEST_F(PopupMenuTest, GreyedMissingOrNoPickDismissesTheMenu) {
    PopupMenu menu = rowMenu();
    menu.enableByCommand(32792, false);
    QWidget owner;
    WindowMessageSpy spy(&owner);
    responder->queuePick(32792);  // greyed
    responder->queuePick(1);      // not in the menu
    // Each call uses up one queued pick. A pick that cannot be chosen ends the menu with 0; it
    // does not wait for the next one in the queue.
    EXPECT_EQ(menu.track(&owner, Point{}), 0);
    EXPECT_EQ(menu.track(&owner, Point{}), 0);
    EXPECT_EQ(menu.track(&owner, Point{}), 0);  // nothing queued
    EXPECT_TRUE(spy.records().empty());
    // A pick that only returns its command tells the owner nothing.
    responder->queuePick(32789);
    // The last argument asks for the command as a return value only, so the spy must still have no
    // record.
    EXPECT_EQ(menu.track(&owner, Point{}, true), 32789);
    EXPECT_TRUE(spy.records().empty());
}

TEST_F(PopupMenuTest, ShownAtTheCursorWithSubmenusAndRemovedItems) {
    // The submenu is shared with the parent menu, so states set through the parent reach this
    // object as well.
    auto views = std::make_shared<PopupMenu>();
    views->appendItem(32803, L"俯视");
    views->appendItem(32813, L"仰视");
    PopupMenu menu;
    menu.appendItem(32790, L"居中显示");
    menu.appendSubmenu(L"视图", views);
    ASSERT_NE(menu.submenuAt(1), nullptr);
    // Position 0 is an ordinary command, and the answer for anything but a submenu is null.
    EXPECT_EQ(menu.submenuAt(0), nullptr);
    // The search by command id goes down into submenus: 32813 sits inside the submenu at position
    // 1. No item has the id 4, hence the false below.
    EXPECT_TRUE(menu.enableByCommand(32813, false));
    EXPECT_FALSE(menu.enableByCommand(4, false));

    // Fixes the cursor, so that trackAtCursor has a known position to show the menu at.
    pinCursorPos(Point{50, 60});
    responder->queuePick(32803);
    responder->queuePick(32813);
    EXPECT_EQ(menu.trackAtCursor(nullptr), 32803);
    // 32813 was greyed inside the submenu, so this pick is refused although the submenu itself can
    // be entered.
    EXPECT_EQ(menu.trackAtCursor(nullptr), 0);
    // The pin is not fixture state, so it is released here and does not reach later tests.
    pinCursorPos(std::nullopt);
    const ShownMenu shown = responder->shown()[0];
    EXPECT_EQ(shown.position, (Point{50, 60}));
    ASSERT_EQ(shown.items[1].submenu.size(), 2u);
    EXPECT_EQ(shown.items[1].text, L"视图");
    EXPECT_FALSE(shown.items[1].submenu[1].enabled);

    // A greyed submenu cannot be entered.
    menu.enableByPosition(1, false);
    responder->queuePick(32803);
    EXPECT_EQ(menu.trackAtCursor(nullptr), 0);

    EXPECT_TRUE(menu.removeByPosition(0));
    EXPECT_FALSE(menu.removeByPosition(5));
    // Counts the top level alone: removing position 0 leaves the submenu entry as one item,
    // whatever it contains.
    EXPECT_EQ(menu.itemCount(), 1);
}

TEST(PopupMenu, WithoutResponderTheQtMenuShowsTheItemsAndReturnsThePick) {
    ASSERT_TRUE(ensureApplication());
    PopupMenu menu;
    menu.appendItem(32789, L"新增第1行");
    menu.appendSeparator();
    menu.appendItem(32793, L"删除第1行", false);
    menu.appendItem(32790, L"插入");
    QStringList texts;
    QList<bool> enabled;
    // Once the menu is up, read it and pick the last command as a user would.
    QTimer picker;
    // The timer fires from the event loop that runs while track() waits. Until the popup is active
    // the handler returns and tries again 10 ms later; once it is up, the timer is stopped so the
    // items are read a single time.
    QObject::connect(&picker, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (shown == nullptr) return;
        picker.stop();
        for (QAction* action : shown->actions()) {
            texts << action->text();
            enabled << action->isEnabled();
        }
        // Return on the active item activates it, as a user's key press does.
        shown->setActiveAction(shown->actions().last());
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent delivers at once, so an event on the stack will do; a posted event would have
        // to be on the heap.
        QCoreApplication::sendEvent(shown, &press);
    });
    // Must start before track(), which blocks until the menu closes.
    picker.start(10);
    EXPECT_EQ(menu.track(nullptr, Point{10, 10}), 32790);
    // The separator is an action too, with an empty text and enabled, so four entries are
    // compared.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("新增第1行"), QString(), QStringLiteral("删除第1行"), QStringLiteral("插入")}));
    EXPECT_EQ(enabled, (QList<bool>{true, true, false, true}));
}

namespace {

// A window that routes commands: its update handlers grey one command and
// check another; other commands have no update handler.
class RoutingWindow : public QWidget, public CommandStateSource {
public:
    // Both flags arrive with the item's present state and are changed only where a command needs
    // it. The result tells whether the command has an update handler; on false the item keeps the
    // state the menu gave it.
    bool commandState(int commandId, bool& enabled, bool& checked) override {
        asked.push_back(commandId);
        if (commandId == 32794) {
            enabled = false;
            return true;
        }
        if (commandId == 32803) {
            checked = true;
            return true;
        }
        return false;
    }
    // Keeps the ids in the order they were asked for, so a test can check the walk through the
    // menu.
    std::vector<int> asked;
};

}  // namespace

TEST_F(PopupMenuTest, TheOwnersUpdateHandlersGreyAndCheckItemsBeforeTheMenuShows) {
    auto views = std::make_shared<PopupMenu>();
    views->appendItem(32803, L"俯视");
    views->appendItem(32813, L"仰视", false);
    PopupMenu menu;
    menu.appendItem(32790, L"居中显示");
    menu.appendItem(32794, L"隐藏");
    menu.appendSeparator();
    menu.appendSubmenu(L"视图", views);
    // The source is found from a child of the routing window, as a pane's is.
    RoutingWindow frame;
    // Declared after frame so that it is destroyed first and leaves its parent. In the other order
    // frame would try to delete a child that lives on the stack.
    QWidget pane(&frame);
    responder->queuePick(32794);  // greyed by its update handler
    responder->queuePick(32803);
    EXPECT_EQ(menu.track(&pane, Point{}, true), 0);
    EXPECT_EQ(menu.track(&pane, Point{}, true), 32803);
    // Each of the two track() calls asks for four commands in menu order, going down into the
    // submenu. The separator and the submenu entry have no command and are passed over.
    EXPECT_EQ(frame.asked, (std::vector<int>{32790, 32794, 32803, 32813, 32790, 32794, 32803, 32813}));
    const ShownMenu shown = responder->shown()[0];
    EXPECT_TRUE(shown.items[0].enabled);
    EXPECT_FALSE(shown.items[0].checked);
    EXPECT_FALSE(shown.items[1].enabled);
    // The separator takes position 2, which puts the submenu at 3.
    EXPECT_TRUE(shown.items[3].submenu[0].checked);
    EXPECT_FALSE(shown.items[3].submenu[1].enabled);  // no handler: as the menu made it
    // The menu itself keeps its own states; without a source nothing is asked.
    EXPECT_TRUE(menu.items()[1].enabled);
    EXPECT_FALSE(views->items()[0].checked);
    QWidget alone;
    responder->queuePick(32794);
    // This owner supplies no states, so 32794, greyed under frame, can be picked again.
    EXPECT_EQ(menu.track(&alone, Point{}, true), 32794);
}

TEST(PopupMenu, TheQtMenuShowsTheCheckMark) {
    ASSERT_TRUE(ensureApplication());
    PopupMenu menu;
    menu.appendItem(32962, L"隐藏未选定对象");
    menu.appendItem(32790, L"居中显示");
    EXPECT_TRUE(menu.checkByCommand(32962, true));
    // No item has the command id 1, so nothing is checked and the result is false.
    EXPECT_FALSE(menu.checkByCommand(1, true));
    QList<bool> checked;
    QTimer picker;
    QObject::connect(&picker, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (shown == nullptr) return;
        picker.stop();
        for (QAction* action : shown->actions()) checked << (action->isCheckable() && action->isChecked());
        // Closing without activating an item is a dismissal, so track() below returns 0.
        shown->close();
    });
    picker.start(10);
    EXPECT_EQ(menu.track(nullptr, Point{10, 10}), 0);
    EXPECT_EQ(checked, (QList<bool>{true, false}));
}
