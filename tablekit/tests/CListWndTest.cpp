/*
 * Drives the choice list through its item texts, row layout, scrolling, highlighting and clicks.
 * Item rectangles exist only once the list has been laid out, so the fixture paints it before a
 * test points at an item. Most tests pin the cursor and call OnTimer by hand, which makes tick
 * counts exact; the last test lets the real timers run. What a click does is read from the editor
 * and from the messages recorded by the grid's spy.
 */
#include "tablekit/grid/CListWnd.h"
#include "tablekit/grid/CTabEdit.h"

#include "KitTestSupport.h"

#include "platform/ui/ControlId.h"

#include <chrono>

using namespace tablekit;
using namespace platform::draw;
using kittest::Messages;

namespace {

// The two arrow items come first in the result, so choice n of the text is found at index n + 2.
std::vector<std::string> TextsOf(const CListWnd& list) {
    std::vector<std::string> texts;
    for (const CListWndItem& item : list.m_arItems) texts.push_back(item.m_strText);
    return texts;
}

// The list starts without a parent and joins the tip in Create; the editor is a child of the grid.
class CListWndTest : public kittest::KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        edit = new CTabEdit(grid);
        edit->setGeometry(10, 10, 100, 20);
        // Hidden at first, so that the click test can tell that the click itself shows the editor.
        edit->hide();
        tip = new QWidget(owner.get());
        tip->setGeometry(50, 60, 200, 100);
        list = new CListWnd;
        list->m_pEdit = edit;
        ShowOwner();
    }
    // Creates the list in the tip and lays it out by painting it.
    void CreateList(const std::string& choices, int width = 180) {
        list->SetItems(choices);
        ASSERT_TRUE(list->Create(Rect{2, 20, 2 + width, 80}, tip, 1));
        list->show();
        // repaint() paints before it returns, so the item rectangles are filled in when the helper
        // ends.
        list->repaint();
    }
    // Rests the cursor on an item (screen coordinates through the pinned cursor).
    void RestOn(const CListWndItem& item) {
        // Item rectangles are in the list's own coordinates; one pixel in from the corner is
        // surely inside the item.
        const QPoint inside(item.m_rc.left + 1, item.m_rc.top + 1);
        // Both steps are needed: the mouse move makes the item hot, while the timer handler looks
        // at the pinned cursor to see whether it is still there.
        platform::ui::pinCursorPos(Point{list->mapToGlobal(inside).x(), list->mapToGlobal(inside).y()});
        kittest::SendMouseMove(list, inside);
    }
    CTabEdit* edit = nullptr;
    QWidget* tip = nullptr;
    CListWnd* list = nullptr;
};

}  // namespace

TEST(CListWndItems, ChoiceTextSplitsAtCommas) {
    ASSERT_TRUE(platform::ui::ensureApplication());
    struct Case {
        std::string text;
        std::vector<std::string> choices;
    } cases[] = {
        {"a,b", {"a", "b"}},
        {"a,", {"a,"}},  // the last byte always stays on the last choice
        {",a", {"", "a"}},
        {"a,,b", {"a", "", "b"}},
        {"", {""}},
        {"甲,乙", {"甲", "乙"}},
        {std::string(1500, 'x') + "," + std::string(2000, 'y'), {std::string(1500, 'x'), std::string(2000, 'y')}},
    };
    for (const Case& c : cases) {
        CListWnd list;
        // The return value counts the arrows too: "a,,b" holds three choices and gives 5, and an
        // empty text still holds one empty choice and gives 3.
        EXPECT_EQ(list.SetItems(c.text), int(c.choices.size()) + 2);
        // The right arrow's text ends in a blank, which is part of the comparison.
        std::vector<std::string> expected{"←", "→ "};
        expected.insert(expected.end(), c.choices.begin(), c.choices.end());
        EXPECT_EQ(TextsOf(list), expected) << c.text.substr(0, 20);
    }
}

TEST(CListWndItems, ItemsFlowIntoRowsLikeWords) {
    ASSERT_TRUE(platform::ui::ensureApplication());
    CListWnd list;
    list.SetItems("aaaa,bbbb,cccc");
    auto screen = DrawContext::createScreen();
    // Wide enough for everything: one row, items 5 pixels apart from x = 1.
    EXPECT_EQ(list.CountRows(1000, screen.get()), 1);
    const CListWndItem& left = list.m_arItems[0];
    const CListWndItem& right = list.m_arItems[1];
    EXPECT_EQ(left.m_rc.left, 1);
    EXPECT_EQ(left.m_rc.top, 1);
    EXPECT_EQ(right.m_rc.left, 1 + left.m_size.cx + 5);
    EXPECT_EQ(list.m_arItems[2].m_rc.left, right.m_rc.left + right.m_size.cx + 5);
    // Only the arrows fit on the first row.
    const int arrows = 1 + left.m_size.cx + 5 + right.m_size.cx;
    // The width ends just past the right arrow, so the arrows share row one and the three choices
    // take a row apiece: 1 + 3 = 4.
    EXPECT_EQ(list.CountRows(arrows + 1, screen.get()), 4);
    EXPECT_EQ(list.m_arItems[2].m_rc.left, 1);
    EXPECT_EQ(list.m_arItems[2].m_rc.top, 1 + list.m_arItems[2].m_size.cy);
    // A window narrower than an item leaves an empty row above it.
    EXPECT_EQ(list.CountRows(3, screen.get()), 6);
    EXPECT_EQ(list.m_arItems[0].m_rc.top, 1 + left.m_size.cy);
}

TEST_F(CListWndTest, CreateMakesAChildWithTwoFastTimers) {
    CreateList("a,b");
    EXPECT_EQ(list->parentWidget(), tip);
    EXPECT_EQ(list->m_pOwner, tip);
    EXPECT_EQ(platform::ui::controlId(list), 1);
    EXPECT_EQ(list->geometry(), QRect(2, 20, 180, 60));
    // Timer 0 serves the left arrow and timer 1 the right one.
    EXPECT_TRUE(list->IsTimerRunning(0));
    EXPECT_TRUE(list->IsTimerRunning(1));
}

// "Every second" means every second tick: with the cursor at rest the list moves on ticks 11, 13
// and so on.
TEST_F(CListWndTest, RestingOnAnArrowScrollsAfterElevenTicksThenEverySecond) {
    CreateList("a,b,c");
    RestOn(list->m_arItems[1]);
    for (int tick = 1; tick <= 10; ++tick) list->OnTimer(1);
    EXPECT_EQ(list->m_nFirst, 0);
    list->OnTimer(1);
    EXPECT_EQ(list->m_nFirst, 1);
    EXPECT_EQ(list->m_bRefill, 1);
    list->OnTimer(1);
    EXPECT_EQ(list->m_nFirst, 1);
    list->OnTimer(1);
    EXPECT_EQ(list->m_nFirst, 2);
    // Ten more ticks would be five steps, but index 2 is the last of the three choices and the
    // position stops there.
    for (int tick = 0; tick < 10; ++tick) list->OnTimer(1);
    EXPECT_EQ(list->m_nFirst, 2);  // the last choice stays shown alone
    // The other timer and the other arrow leave it alone.
    for (int tick = 0; tick < 20; ++tick) list->OnTimer(0);
    EXPECT_EQ(list->m_nFirst, 2);
    // Back with the left arrow, never below the first choice.
    list->repaint();
    RestOn(list->m_arItems[0]);
    EXPECT_EQ(list->m_nLeftTicks, 0);
    // At the same pace 40 ticks make 15 steps, far more than the two needed, so this also proves
    // the stop at 0.
    for (int tick = 0; tick < 40; ++tick) list->OnTimer(0);
    EXPECT_EQ(list->m_nFirst, 0);
}

TEST_F(CListWndTest, MovingOntoAnArrowStartsItsCountAgain) {
    CreateList("a,b,c");
    RestOn(list->m_arItems[1]);
    for (int tick = 0; tick < 10; ++tick) list->OnTimer(1);
    // A second move on the same spot is enough to clear the count; the next tick is then number 1
    // instead of 11 and nothing scrolls.
    RestOn(list->m_arItems[1]);
    EXPECT_EQ(list->m_nRightTicks, 0);
    list->OnTimer(1);
    EXPECT_EQ(list->m_nFirst, 0);
}

TEST_F(CListWndTest, HotItemIsRedAndLosesItsHeatWhenTheCursorLeaves) {
    CreateList("abc,def");
    // Index 3 is "def", after two arrows and "abc". Being a reference, it shows later changes of
    // the hot flag.
    const CListWndItem& choice = list->m_arItems[3];
    RestOn(choice);
    EXPECT_EQ(choice.m_bHot, 1);
    EXPECT_EQ(list->m_arItems[2].m_bHot, 0);
    const QImage image = list->grab().toImage();
    // Reports whether pure red and pure blue occur in a rectangle; smoothed edge pixels match
    // neither.
    auto colours = [&](const Rect& r) {
        bool red = false;
        bool blue = false;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                const ColorRef c = kittest::PixelOf(image, x, y);
                red = red || c == rgb(255, 0, 0);
                blue = blue || c == rgb(0, 0, 255);
            }
        }
        return std::make_pair(red, blue);
    };
    EXPECT_EQ(colours(choice.m_rc), std::make_pair(true, false));
    EXPECT_EQ(colours(list->m_arItems[2].m_rc), std::make_pair(false, true));
    EXPECT_EQ(kittest::PixelOf(image, choice.m_rc.left, choice.m_rc.top), rgb(255, 255, 128));
    platform::ui::pinCursorPos(Point{0, 0});
    // Moving the pinned cursor sends no mouse event, so it is the tick that notices the cursor has
    // gone.
    list->OnTimer(0);
    EXPECT_EQ(choice.m_bHot, 0);
}

TEST_F(CListWndTest, ClickWritesTheChoiceIntoTheEditorAndCommits) {
    CreateList("abc,def");
    edit->SetWindowText("old");
    RestOn(list->m_arItems[3]);
    // Cleared after the mouse move, so that the record holds only what the click sends.
    gridSpy->clear();
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(list->m_arItems[3].m_rc.left + 1, list->m_arItems[3].m_rc.top + 1));
    EXPECT_EQ(edit->GetWindowText(), "def");
    EXPECT_TRUE(edit->isVisible());
    int start = -1;
    int end = -1;
    edit->GetSel(start, end);
    // The whole new text, characters 0 to 3 of "def", is selected.
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 3);
    // The order matters: typing is reported before the commit.
    EXPECT_EQ(Messages(*gridSpy), (std::vector<uint32_t>{msg::Typing, msg::EditCommit}));

    // A click on an arrow commits the unchanged text.
    RestOn(list->m_arItems[0]);
    gridSpy->clear();
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(list->m_arItems[0].m_rc.left + 1, list->m_arItems[0].m_rc.top + 1));
    EXPECT_EQ(edit->GetWindowText(), "def");
    EXPECT_EQ(Messages(*gridSpy), (std::vector<uint32_t>{msg::Typing, msg::EditCommit}));
    // Without an editor a click does nothing.
    list->m_pEdit = nullptr;
    gridSpy->clear();
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(list->m_arItems[3].m_rc.left + 1, list->m_arItems[3].m_rc.top + 1));
    EXPECT_TRUE(gridSpy->records().empty());
}

TEST_F(CListWndTest, ItsOwnTimersScrollWhileTheCursorRests) {
    // The one test that lets real timers run: 5 ms ticks scroll the list.
    CreateList("a,b,c,d");
    RestOn(list->m_arItems[1]);
    // The limit keeps a list that never scrolls from hanging the test; two steps need 13 ticks,
    // about 65 ms.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (list->m_nFirst < 2 && std::chrono::steady_clock::now() < limit) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // One round of event handling may deliver several ticks, so the position can already be past
    // 2.
    EXPECT_GE(list->m_nFirst, 2);
}
