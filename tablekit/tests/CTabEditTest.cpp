/*
 * Checks the text editor of a grid cell: which keys it keeps, which it turns into messages for the
 * grid, and how it behaves on focus loss, inside a dialog and with its button. Two receivers
 * matter: keys, commits and button presses go to the grid, while text changes go to the grid's
 * parent, so the fixture's gridSpy and ownerSpy are read separately. Tests that compare messages
 * set up text and selection first and clear the spy last, so that only the action under test is
 * counted.
 */
#include "tablekit/grid/CTabEdit.h"
#include "tablekit/grid/CTabEditButton.h"

#include "KitTestSupport.h"

#include "platform/ui/ControlId.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

using namespace tablekit;
using platform::ui::WM_VSCROLL;
using platform::ui::SB_PAGEDOWN;
using platform::ui::SB_PAGEUP;

namespace {

// Pairs the message with its wParam, because PageUp and PageDown share WM_VSCROLL and differ in
// wParam alone.
struct Sent {
    uint32_t message;
    uintptr_t wParam;
    friend bool operator==(const Sent&, const Sent&) = default;
};

// Lets a failed comparison print readable messages. It has to sit in the same namespace as Sent
// for the test library to find it.
std::ostream& operator<<(std::ostream& out, const Sent& sent) {
    return out << std::hex << "0x" << sent.message << "(" << sent.wParam << ")";
}

// Copies the records out, so the result stays valid when the spy is cleared for the next case.
std::vector<Sent> SentOf(const platform::ui::WindowMessageSpy& spy) {
    std::vector<Sent> sent;
    for (const auto& record : spy.records()) sent.push_back(Sent{record.message, record.wParam});
    return sent;
}

class CTabEditTest : public kittest::KitFixture {
protected:
    void SetUp() override {
        // Has to come first: the editor is built on the grid that the base class provides.
        KitFixture::SetUp();
        edit = new CTabEdit(grid);
        edit->setGeometry(20, 20, 100, 20);
    }
    CTabEdit* edit = nullptr;
};

}  // namespace

TEST_F(CTabEditTest, KeysBecomeGridMessagesByTheTable) {
    // Left and Right differ on a selection. Left leaves the cell only with an empty selection at
    // 0, so 0 to 2 sends nothing. Right looks at the selection's end, so 0 to 3 on "abc" leaves
    // just as a caret at 3 does. Delete changes the text but sends no typing message, unlike
    // Backspace.
    struct Case {
        const char* what;
        // With 1, the arrow and page keys tried here stay with the text and Enter adds a line
        // break, while Tab still leaves the cell.
        int multiLine;
        int selStart, selEnd;  // on the text "abc"
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<Sent> sent;
        std::string textAfter;
    } cases[] = {
        {"Tab", 0, 1, 1, Qt::Key_Tab, Qt::NoModifier, {{msg::MoveRight, 0}}, "abc"},
        {"Shift+Tab", 0, 1, 1, Qt::Key_Backtab, Qt::ShiftModifier, {{msg::MoveLeft, 0}}, "abc"},
        {"Enter", 0, 1, 1, Qt::Key_Return, Qt::NoModifier, {{msg::MoveRight, 0}}, "abc"},
        {"Left at 0", 0, 0, 0, Qt::Key_Left, Qt::NoModifier, {{msg::MoveLeft, 0}}, "abc"},
        {"Left on a selection from 0", 0, 0, 2, Qt::Key_Left, Qt::NoModifier, {}, "abc"},
        {"Left inside", 0, 2, 2, Qt::Key_Left, Qt::NoModifier, {}, "abc"},
        {"Right at the end", 0, 3, 3, Qt::Key_Right, Qt::NoModifier, {{msg::MoveRight, 0}}, "abc"},
        {"Right on a selection to the end", 0, 0, 3, Qt::Key_Right, Qt::NoModifier, {{msg::MoveRight, 0}}, "abc"},
        {"Right inside", 0, 1, 1, Qt::Key_Right, Qt::NoModifier, {}, "abc"},
        {"Up", 0, 1, 1, Qt::Key_Up, Qt::NoModifier, {{msg::MoveUp, 0}}, "abc"},
        {"Down", 0, 1, 1, Qt::Key_Down, Qt::NoModifier, {{msg::MoveDown, 0}}, "abc"},
        {"PageUp", 0, 1, 1, Qt::Key_PageUp, Qt::NoModifier, {{WM_VSCROLL, SB_PAGEUP}}, "abc"},
        {"PageDown", 0, 1, 1, Qt::Key_PageDown, Qt::NoModifier, {{WM_VSCROLL, SB_PAGEDOWN}}, "abc"},
        // Esc as a key and as a character.
        {"Esc", 0, 1, 1, Qt::Key_Escape, Qt::NoModifier, {{msg::Typing, 0}, {msg::Typing, 0}}, "abc"},
        {"typing", 0, 3, 3, Qt::Key_X, Qt::NoModifier, {{msg::Typing, 0}}, "abcx"},
        {"Backspace", 0, 3, 3, Qt::Key_Backspace, Qt::NoModifier, {{msg::Typing, 0}}, "ab"},
        {"Delete types no character", 0, 0, 0, Qt::Key_Delete, Qt::NoModifier, {}, "bc"},
        {"multi-line Enter", 1, 3, 3, Qt::Key_Return, Qt::NoModifier, {{msg::Typing, 0}}, "abc\r\n"},
        {"multi-line Tab", 1, 1, 1, Qt::Key_Tab, Qt::NoModifier, {{msg::MoveRight, 0}}, "abc"},
        {"multi-line Up", 1, 1, 1, Qt::Key_Up, Qt::NoModifier, {}, "abc"},
        {"multi-line Right at the end", 1, 3, 3, Qt::Key_Right, Qt::NoModifier, {}, "abc"},
        {"multi-line Left at 0", 1, 0, 0, Qt::Key_Left, Qt::NoModifier, {}, "abc"},
        {"multi-line PageDown", 1, 1, 1, Qt::Key_PageDown, Qt::NoModifier, {}, "abc"},
        {"multi-line Esc", 1, 1, 1, Qt::Key_Escape, Qt::NoModifier, {{msg::Typing, 0}}, "abc"},
    };
    for (const Case& c : cases) {
        // One editor serves all cases, so mode, text and selection are set anew each time. The
        // selection follows the text because its positions refer to it.
        edit->m_bMultiLine = c.multiLine;
        edit->SetWindowText("abc");
        edit->SetSel(c.selStart, c.selEnd);
        gridSpy->clear();
        QTest::keyClick(edit, c.key, c.modifiers);
        EXPECT_EQ(SentOf(*gridSpy), c.sent) << c.what;
        EXPECT_EQ(edit->GetWindowText(), c.textAfter) << c.what;
    }
}

TEST_F(CTabEditTest, DownSelectsTheWholeTextAfterItsMessage) {
    edit->SetWindowText("abc");
    // Starts with a bare caret in the middle, so a selection from 0 to 3 can come from the Down
    // key alone.
    edit->SetSel(1, 1);
    QTest::keyClick(edit, Qt::Key_Down);
    int start = -1;
    int end = -1;
    edit->GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 3);
}

TEST_F(CTabEditTest, TextChangesGoToTheGridsParentAsEditChanged) {
    edit->SetWindowText("12");
    QTest::keyClick(edit, Qt::Key_5);
    // One from SetWindowText and one from the typed 5: a change made by the program is reported
    // like a typed one.
    EXPECT_EQ(ownerSpy->count(msg::EditChanged), 2);
    EXPECT_EQ(gridSpy->count(msg::EditChanged), 0);
    // A grid without a parent has nobody to tell.
    QWidget lonelyGrid;
    CTabEdit lonely(&lonelyGrid);
    platform::ui::WindowMessageSpy lonelySpy(&lonelyGrid);
    lonely.SetWindowText("x");
    // Watches the grid itself, to show that the message does not fall back to it when there is no
    // parent.
    EXPECT_EQ(lonelySpy.count(msg::EditChanged), 0);
}

TEST_F(CTabEditTest, FocusLossCommitsOnlyWhenAnotherWindowTakesTheFocus) {
    auto* other = new QLineEdit(owner.get());
    other->setGeometry(10, 250, 100, 20);
    ShowOwner();

    edit->setFocus();
    // Without the focus there would be nothing to lose, and the steps below would prove nothing.
    ASSERT_TRUE(edit->hasFocus());
    other->setFocus();
    EXPECT_EQ(gridSpy->count(msg::EditCommit), 1);

    // Focus that goes nowhere (out of the program) leaves the editor open.
    gridSpy->clear();
    edit->setFocus();
    // No other widget receives the focus here, which is what separates this step from the one
    // above.
    edit->clearFocus();
    EXPECT_EQ(gridSpy->count(msg::EditCommit), 0);

    // A pop-up menu opening does not take the focus away.
    edit->setFocus();
    gridSpy->clear();
    QMenu menu(owner.get());
    menu.addAction(QStringLiteral("item"));
    // Armed before exec(), which blocks until the menu closes.
    QTimer::singleShot(50, &menu, &QMenu::close);
    menu.exec(owner->mapToGlobal(QPoint(50, 50)));
    EXPECT_EQ(gridSpy->count(msg::EditCommit), 0);
}

TEST_F(CTabEditTest, TabEnterAndEscStayWithTheEditorInsideADialog) {
    QDialog dialog;
    auto* dialogGrid = new QWidget(&dialog);
    dialogGrid->setGeometry(0, 0, 200, 100);
    auto* dialogEdit = new CTabEdit(dialogGrid);
    dialogEdit->setGeometry(5, 5, 100, 20);
    // Gives Tab somewhere to go: if the dialog handled the key, the focus would move here.
    auto* next = new QLineEdit(&dialog);
    next->setGeometry(0, 120, 100, 20);
    auto* okButton = new QPushButton(QStringLiteral("OK"), &dialog);
    okButton->setGeometry(0, 150, 60, 20);
    // A default button is what Enter would press if the key got past the editor.
    okButton->setDefault(true);
    int clicked = 0;
    QObject::connect(okButton, &QPushButton::clicked, [&] { ++clicked; });
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialogEdit->setFocus();
    // Created after the focus is set, so it sees the keys alone.
    platform::ui::WindowMessageSpy spy(dialogGrid);
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) QTest::keyClick(dialogEdit, key);
    QTest::keyClick(dialogEdit, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(dialog.isVisible());
    // A rejected dialog also has result 0, so it is the visibility check above that would catch
    // Esc closing it; this one catches an accept.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(clicked, 0);
    EXPECT_TRUE(dialogEdit->hasFocus());
    // Tab, Return and Enter make three moves to the right and Shift+Tab the one to the left. The
    // single Esc counts twice as typing, as in the key table.
    EXPECT_EQ(spy.count(msg::MoveRight), 3);
    EXPECT_EQ(spy.count(msg::MoveLeft), 1);
    EXPECT_EQ(spy.count(msg::Typing), 2);
}

TEST_F(CTabEditTest, DoubleClickTellsTheGrid) {
    // Mouse events for the text area arrive at the viewport, not at the editor widget around it.
    QTest::mouseDClick(edit->viewport(), Qt::LeftButton);
    EXPECT_EQ(gridSpy->count(msg::EditDoubleClick), 1);
}

TEST_F(CTabEditTest, ButtonCoversTheRightEndAndReportsItsPressToTheGrid) {
    ShowOwner();
    edit->setFocus();
    edit->m_bHasButton = 1;
    EXPECT_EQ(edit->UpdateButton(), 1);
    CTabEditButton* first = edit->m_pButton;
    ASSERT_NE(first, nullptr);
    // The button is 15 wide at the right end of the 100 x 20 editor: 100 - 15 = 85.
    EXPECT_EQ(first->geometry(), QRect(85, 0, 15, 20));
    EXPECT_EQ(first->text(), QStringLiteral(">"));
    EXPECT_EQ(platform::ui::controlId(first), 1);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->m_bToGrandParent, 1);
    // The button's parent is the editor, so its grandparent is the grid.
    EXPECT_EQ(first->Receiver(), grid);

    QTest::mousePress(first, Qt::LeftButton);
    QTest::mouseRelease(first, Qt::LeftButton);
    // One message after press and release together: the release adds none. The right button adds
    // none either, so the count below stays at 1.
    EXPECT_EQ(gridSpy->count(msg::CellButton), 1);
    EXPECT_TRUE(edit->hasFocus());
    QTest::mousePress(first, Qt::RightButton);
    EXPECT_EQ(gridSpy->count(msg::CellButton), 1);

    // A new edit start builds a new button; a clear flag removes it.
    edit->UpdateButton();
    // Read from the editor again and not from `first`, which is not to be used once the button has
    // been rebuilt.
    EXPECT_NE(edit->m_pButton, nullptr);
    edit->m_bHasButton = 0;
    edit->UpdateButton();
    EXPECT_EQ(edit->m_pButton, nullptr);
}

// A set m_pTarget wins over the parent; without one, the flag picks the grandparent (1) or the
// parent (0). The counts are read after all three presses, so one each also shows that no press
// reached two receivers.
TEST(CTabEditButton, PressGoesToTheTargetTheParentOrTheGrandparent) {
    ASSERT_TRUE(platform::ui::ensureApplication());
    QWidget grandparent;
    // Declared after its own parent, so it is destroyed first; otherwise the grandparent would try
    // to delete an object on the stack.
    QWidget parent(&grandparent);
    QWidget target;
    platform::ui::WindowMessageSpy grandSpy(&grandparent);
    platform::ui::WindowMessageSpy parentSpy(&parent);
    platform::ui::WindowMessageSpy targetSpy(&target);
    CTabEditButton button(&parent);
    EXPECT_EQ(button.m_bToGrandParent, 1);  // a new button sends to its grandparent
    QTest::mousePress(&button, Qt::LeftButton);
    button.m_bToGrandParent = 0;
    QTest::mousePress(&button, Qt::LeftButton);
    button.m_pTarget = &target;
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_EQ(grandSpy.count(msg::CellButton), 1);
    EXPECT_EQ(parentSpy.count(msg::CellButton), 1);
    EXPECT_EQ(targetSpy.count(msg::CellButton), 1);
    // Three presses and no release, yet the button does not stay down.
    EXPECT_FALSE(button.isDown());
}

TEST_F(CTabEditTest, TextKeepsGbkAndWindowsLineEnds) {
    edit->SetWindowText("第一\r\n第二");
    // The control holds a bare \n between lines; GetWindowText gives back \r\n.
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("第一\n第二"));
    EXPECT_EQ(edit->GetWindowText(), "第一\r\n第二");
    // An end of -1 selects up to the end of the text.
    edit->SetSel(0, -1);
    int start = 0;
    int end = 0;
    edit->GetSel(start, end);
    // GetSel and GetTextLength have to count in the same units, line break and Chinese characters
    // included, or the end of the text could not be recognised.
    EXPECT_EQ(end, edit->GetTextLength());
    // A long text is compared whole: Right at its end still leaves the cell.
    edit->SetWindowText(std::string(400, 'x'));
    edit->SetSel(400, 400);
    gridSpy->clear();
    QTest::keyClick(edit, Qt::Key_Right);
    EXPECT_EQ(gridSpy->count(msg::MoveRight), 1);
}
