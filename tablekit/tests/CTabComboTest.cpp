/*
 * Checks the combo boxes that edit a grid cell: keys, focus changes, list closings and mouse
 * actions must reach the grid as messages, in a fixed order. Most tests follow one path: build a
 * combo on the fixture's grid, clear the spy, act, then compare the whole message list, so an
 * extra or swapped message fails as well as one that is absent. Where the combo's state at the
 * moment of a message matters, a watch on the grid reads it during delivery. The last test needs
 * no grid: it checks the bitmap combo's item data, measuring, comparing and drawing into an image.
 */
#include "tablekit/grid/CTabCombo.h"
#include "tablekit/grid/KitBitmaps.h"

#include "KitTestSupport.h"

#include <QAbstractItemView>
#include <QLineEdit>

using namespace tablekit;
using namespace platform::draw;
using kittest::Messages;
using platform::ui::SB_PAGEDOWN;
using platform::ui::SB_PAGEUP;
using platform::ui::WM_VSCROLL;

namespace {

class CTabComboTest : public kittest::KitFixture {
protected:
    CTabCombo* MakeCombo(bool editable) {
        auto* combo = new CTabCombo(grid, editable);
        combo->addItems({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
        combo->setGeometry(20, 20, 120, 22);
        // Starts on the middle of three items, so both Up and Down have somewhere to go.
        combo->setCurrentIndex(1);
        return combo;
    }
    // Opens the list, moves its selection to `row` and confirms it as a
    // click on the item would.
    static void PickInList(CTabCombo* combo, int row) {
        // The assertion below returns from this helper alone; the calling test runs on after a
        // failure.
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        ASSERT_TRUE(list->isVisible());
        // visualRect() answers in viewport coordinates, so the mouse events go to the viewport and
        // not to the view itself.
        const QRect item = list->visualRect(list->model()->index(row, 0));
        QTest::mouseMove(list->viewport(), item.center());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    }
};

}  // namespace

TEST_F(CTabComboTest, KeysBecomeGridMessagesByTheTableInBothCombos) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<uint32_t> sent;
        int selectionAfter;  // from selection 1
    } cases[] = {
        {Qt::Key_Up, Qt::ShiftModifier, {msg::MoveUp}, 1},
        {Qt::Key_Down, Qt::ShiftModifier, {msg::MoveDown}, 1},
        {Qt::Key_Up, Qt::NoModifier, {msg::ComboSelChange}, 0},  // plain Up changes the selection
        {Qt::Key_Down, Qt::NoModifier, {msg::ComboSelChange}, 2},
        {Qt::Key_Left, Qt::NoModifier, {msg::MoveLeft}, 1},
        {Qt::Key_Right, Qt::NoModifier, {msg::MoveRight}, 1},
        {Qt::Key_PageUp, Qt::NoModifier, {WM_VSCROLL}, 1},
        {Qt::Key_PageDown, Qt::NoModifier, {WM_VSCROLL}, 1},
        {Qt::Key_Escape, Qt::NoModifier, {msg::Typing}, 1},
        {Qt::Key_Tab, Qt::NoModifier, {msg::MoveRight}, 1},
        {Qt::Key_Backtab, Qt::ShiftModifier, {msg::MoveLeft}, 1},
        {Qt::Key_Return, Qt::NoModifier, {msg::MoveRight}, 1},
    };
    CTabCombo* plain = MakeCombo(false);
    auto* pictures = new CTabBmpCombo(grid);
    // Three items again, because the Down case has to reach index 2.
    for (int id : {11, 12, 13}) pictures->AddBitmap(id);
    for (CTabCombo* combo : {plain, static_cast<CTabCombo*>(pictures)}) {
        for (const Case& c : cases) {
            // Undoes the move a previous Up or Down case made. It comes before the clear, so
            // whatever the reset sends is not counted.
            combo->setCurrentIndex(1);
            gridSpy->clear();
            QTest::keyClick(combo, c.key, c.modifiers);
            EXPECT_EQ(Messages(*gridSpy), c.sent) << c.key << " bitmaps " << combo->m_bBitmaps;
            EXPECT_EQ(combo->currentIndex(), c.selectionAfter) << c.key << " bitmaps " << combo->m_bBitmaps;
        }
        // Both page keys send WM_VSCROLL, so the table cannot tell them apart; the direction is in
        // wParam.
        gridSpy->clear();
        QTest::keyClick(combo, Qt::Key_PageUp);
        QTest::keyClick(combo, Qt::Key_PageDown);
        // Stops the test here if the count is off, since the next lines index both records.
        ASSERT_EQ(gridSpy->records().size(), 2u);
        EXPECT_EQ(gridSpy->records()[0].wParam, SB_PAGEUP);
        EXPECT_EQ(gridSpy->records()[1].wParam, SB_PAGEDOWN);
    }
}

TEST_F(CTabComboTest, PlainListCommitsOnFocusLossAndOnEveryCloseOfItsList) {
    CTabCombo* combo = MakeCombo(false);
    auto* other = new QLineEdit(owner.get());
    other->setGeometry(10, 250, 100, 20);
    ShowOwner();
    combo->setFocus();
    other->setFocus();
    // The spy was not cleared in this test, so filling the combo, showing it and giving it the
    // focus must not have sent anything either.
    EXPECT_EQ(Messages(*gridSpy), (std::vector<uint32_t>{msg::ComboCommit}));

    // A pick in the list: the list closes (0x1616, the combo hides itself),
    // the selection is already the picked one, then the selection change.
    combo->show();
    combo->setFocus();
    gridSpy->clear();
    uint32_t closedWith = 0;
    // -1 is no row, so a later 2 proves that the watch ran and saw the picked item.
    int selectionAtClose = -1;
    // The spy records order but not state, so the selection is read here while the close-up
    // message is being delivered.
    auto watch = std::make_unique<kittest::MessageWatch>(grid, [&](const platform::ui::WindowMessageEvent& message) {
        if (message.message() != msg::ComboCloseUp) return;
        closedWith = message.message();
        selectionAtClose = combo->currentIndex();
    });
    PickInList(combo, 2);
    EXPECT_EQ(closedWith, msg::ComboCloseUp);
    EXPECT_EQ(selectionAtClose, 2);
    EXPECT_EQ(Messages(*gridSpy), (std::vector<uint32_t>{msg::ComboCloseUp, msg::ComboSelChange}));
    EXPECT_FALSE(combo->isVisible());
    watch.reset();

    // Closing the list without a pick is a close-up too; the selection stays.
    combo->show();
    combo->setFocus();
    gridSpy->clear();
    combo->showPopup();
    combo->hidePopup();
    EXPECT_EQ(Messages(*gridSpy), (std::vector<uint32_t>{msg::ComboCloseUp}));
    // Still 2 from the pick above, not the 1 that MakeCombo set.
    EXPECT_EQ(combo->currentIndex(), 2);
    // Closing a list that is not open says nothing.
    gridSpy->clear();
    combo->hidePopup();
    EXPECT_TRUE(gridSpy->records().empty());
    // The grid's focus-loss message makes a plain list commit.
    combo->OnKillFocus();
    EXPECT_EQ(Messages(*gridSpy), (std::vector<uint32_t>{msg::ComboCommit}));
}

TEST_F(CTabComboTest, ListWithAnEditFieldCommitsOnConfirmedPickFocusLossAndReleaseAtMinusOne) {
    CTabCombo* combo = MakeCombo(true);
    EXPECT_EQ(combo->m_bEditable, 1);
    auto* other = new QLineEdit(owner.get());
    other->setGeometry(10, 250, 100, 20);
    ShowOwner();

    // A confirmed pick: the item's text goes into the field, then the commit,
    // then the close-up.
    combo->setFocus();
    // Differs from every item, so the text seen at the commit can come from the pick alone.
    combo->setEditText(QStringLiteral("typed"));
    gridSpy->clear();
    QString textAtCommit;
    auto watch = std::make_unique<kittest::MessageWatch>(grid, [&](const platform::ui::WindowMessageEvent& message) {
        if (message.message() == msg::ComboCommit) textAtCommit = combo->currentText();
    });
    PickInList(combo, 0);
    watch.reset();
    EXPECT_EQ(textAtCommit, QStringLiteral("甲"));
    // A plain list sends the same close-up and selection change for a pick, but without the commit
    // in front.
    EXPECT_EQ(Messages(*gridSpy), (std::vector<uint32_t>{msg::ComboCommit, msg::ComboCloseUp, msg::ComboSelChange}));

    // The edit field's focus loss commits.
    combo->show();
    combo->setFocus();
    gridSpy->clear();
    other->setFocus();
    EXPECT_EQ(Messages(*gridSpy), (std::vector<uint32_t>{msg::ComboCommit}));
    // The window's own focus-loss message does not.
    gridSpy->clear();
    // Here the edit field reports the loss, as the step above showed. A commit from this handler
    // too would add a second one.
    combo->OnKillFocus();
    EXPECT_TRUE(gridSpy->records().empty());
    // A left-button release at x = -1 while shown commits; elsewhere not.
    QTest::mouseRelease(combo, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(gridSpy->records().empty());
    QTest::mouseRelease(combo, Qt::LeftButton, {}, QPoint(-1, 5));
    // The release inside left the spy empty, so this single commit belongs to the release at x =
    // -1.
    EXPECT_EQ(Messages(*gridSpy), (std::vector<uint32_t>{msg::ComboCommit}));
}

TEST_F(CTabComboTest, DoubleClickTellsTheGrid) {
    CTabCombo* combo = MakeCombo(false);
    QTest::mouseDClick(combo, Qt::LeftButton);
    // Counts one message instead of comparing the list, so other messages caused by the clicks do
    // not matter.
    EXPECT_EQ(gridSpy->count(msg::ComboDoubleClick), 1);
}

namespace {

// A bitmap of w x h whose pixel (x, y) is rgb(x * 10, y * 10, 77).
Bitmap Gradient(int w, int h) {
    // Each colour names its source pixel: (5, 4) becomes rgb(50, 40, 77). Keep both sides at 26 or
    // less, because x = 26 would need 260 in a channel that ends at 255.
    Bitmap bitmap = Bitmap::create(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) bitmap.setPixel(x, y, rgb(x * 10, y * 10, 77));
    }
    return bitmap;
}

}  // namespace

TEST(CTabBmpCombo, ItemsCarryBitmapIdsAndDrawThemselves) {
    // There is no fixture here, and Qt needs an application object before a widget can be built.
    ASSERT_TRUE(platform::ui::ensureApplication());
    RegisterKitBitmap(501, Gradient(8, 6));
    CTabBmpCombo combo;
    EXPECT_EQ(combo.m_bBitmaps, 1);
    combo.AddBitmap(501);
    combo.AddBitmap(777);  // not registered
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.ItemData(0), 501u);
    // An unregistered id is stored all the same; it shows up as height 0 when measured and as a
    // white cell when drawn.
    EXPECT_EQ(combo.ItemData(1), 777u);
    // An index past the end gives 0 and does not fail.
    EXPECT_EQ(combo.ItemData(5), 0u);
    EXPECT_EQ(combo.itemText(0), QString());
    EXPECT_EQ(combo.MeasureItem(501), 6);
    EXPECT_EQ(combo.MeasureItem(777), 0);
    EXPECT_EQ(CTabBmpCombo::CompareItem(3, 5), -1);
    EXPECT_EQ(CTabBmpCombo::CompareItem(5, 5), 0);
    // The ids compare as unsigned numbers: 0xFFFFFFFF is above 5, whereas read as a signed -1 it
    // would be below.
    EXPECT_EQ(CTabBmpCombo::CompareItem(0xFFFFFFFF, 5), 1);

    // Drawing the entire item fills the cell and the frame, while a selection change redraws just
    // the frame and leaves the cell grey. The frame is blue when selected and white when not. Data
    // 0 and 0x80000000 leave both pixels untouched.
    struct Case {
        uint32_t data;
        unsigned state;
        unsigned action;
        ColorRef cell;   // pixel (6, 5): white, the bitmap or untouched grey
        ColorRef frame;  // pixel (2, 7): the left frame line
    } cases[] = {
        {501, 0, ODA_DRAWENTIRE, rgb(50, 40, 77), rgb(255, 255, 255)},
        {501, ODS_SELECTED, ODA_DRAWENTIRE, rgb(50, 40, 77), rgb(0, 0, 255)},
        {501, ODS_SELECTED, ODA_SELECT, rgb(50, 50, 50), rgb(0, 0, 255)},
        {501, 0, ODA_SELECT, rgb(50, 50, 50), rgb(255, 255, 255)},
        {777, 0, ODA_DRAWENTIRE, rgb(255, 255, 255), rgb(255, 255, 255)},
        {0, ODS_SELECTED, ODA_DRAWENTIRE, rgb(50, 50, 50), rgb(50, 50, 50)},
        {0x80000000u, ODS_SELECTED, ODA_DRAWENTIRE, rgb(50, 50, 50), rgb(50, 50, 50)},
    };
    for (const Case& c : cases) {
        // A fresh image for each case, since untouched grey is itself one of the expected results.
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(qRgb(50, 50, 50));
        {
            DrawContext dc(&image);
            // Pixel (6, 5) is 4 right and 3 down from the item's corner (2, 2). With the copy
            // starting at (1, 1), it shows bitmap pixel (5, 4), hence rgb(50, 40, 77).
            combo.DrawItem(dc, Rect{2, 2, 20, 12}, c.data, c.state, c.action);
            // Holds for the rows that draw nothing as well.
            EXPECT_EQ(dc.bkColor(), rgb(192, 192, 192));
        }
        // The bitmap is copied from its point (1, 1) to the item's corner.
        EXPECT_EQ(kittest::PixelOf(image, 6, 5), c.cell) << c.data << "/" << c.state << "/" << c.action;
        EXPECT_EQ(kittest::PixelOf(image, 2, 7), c.frame) << c.data << "/" << c.state << "/" << c.action;
    }
    // The registered bitmaps outlive the combo, so they are cleared for the tests that follow.
    ClearKitBitmaps();
}
