#pragma once

#include "platform/draw/DrawContext.h"

#include <QComboBox>

#include <cstdint>

namespace tablekit {

// Owner-draw actions and states with the values the system passes.
inline constexpr unsigned ODA_DRAWENTIRE = 0x1;
inline constexpr unsigned ODA_SELECT = 0x2;
inline constexpr unsigned ODA_FOCUS = 0x4;
inline constexpr unsigned ODS_SELECTED = 0x1;

// The grid's drop-down list editor. It never writes a cell: keys and list
// events become the kit's messages to its parent (the grid). It commits
// (0x1607) when a plain list loses the focus, when a list with an edit field
// confirms a pick or loses the focus, and reports every close of its list
// (0x1616) and then hides itself. Tab, Enter and Esc reach it before a
// dialog's focus chain and default button.
class CTabCombo : public QComboBox {
public:
    // `editable`: the combo has an edit field (drop-down style) instead of a
    // pure drop list; m_bEditable follows it.
    explicit CTabCombo(QWidget* parent = nullptr, bool editable = false);

    int m_bBitmaps = 0;
    int m_bEditable = 0;

    // What the window's own focus-loss message does (the grid sends one to an
    // editable combo after committing it): a plain list commits, a list with
    // an edit field does nothing.
    void OnKillFocus();
    // Closes the open list: a pick confirmed in it becomes the selection
    // (and, with an edit field, its text and a commit), then the close-up
    // message goes to the grid and the combo hides itself.
    void hidePopup() override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void SendToGrid(uint32_t message, uintptr_t wParam = 0);
    void OnSelEndOk();
    void OnCloseUp();
    bool m_bConfirming = false;  // the open list is being closed by a pick
};

// The combo whose items are pictures: each item's data is a bitmap resource
// id of the kit's registry; items carry no text and are drawn by DrawItem.
class CTabBmpCombo : public CTabCombo {
public:
    explicit CTabBmpCombo(QWidget* parent = nullptr);

    // Adds an item whose data is the bitmap id.
    void AddBitmap(int id);
    // The item height for an item's data: the height of its bitmap (0 without one).
    int MeasureItem(uint32_t itemData) const;
    // Orders two items by their bitmap ids: -1, 0 or 1.
    static int CompareItem(uint32_t first, uint32_t second);
    // Draws one item: a white cell with the bitmap at its top-left corner
    // (copied from the bitmap's point (1, 1)), and a 2-pixel blue frame when
    // selected (white to erase it on a selection-only change).
    void DrawItem(platform::draw::DrawContext& dc, const platform::draw::Rect& item, uint32_t itemData,
                  unsigned state, unsigned action) const;
    // The data of the item at an index, 0 for a bad index.
    uint32_t ItemData(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tablekit
