/*
 * Provides the drop-down editors of a grid cell, one for text and one that shows bitmaps, and
 * reports what the user does as messages to the parent widget. Keys that move between cells go to
 * the grid, while the others reach QComboBox. A pick in the open list is first noted by
 * eventFilter in m_bConfirming and then applied by hidePopup, which also reports the closing and
 * hides the combo. The bitmap combo stores a bitmap id as each item's user data and draws both the
 * list rows and the closed field through DrawItem.
 */
#include "tablekit/grid/CTabCombo.h"

#include "tablekit/grid/KitBitmaps.h"
#include "tablekit/grid/TableKitMessages.h"
#include "tablekit/grid/TypedCharacter.h"

#include "platform/ui/WindowMessage.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include <algorithm>
#include <utility>

namespace tablekit {

using namespace platform::draw;
using platform::ui::sendWindowMessage;

namespace {

// Draws the items of a bitmap combo's list through the combo's DrawItem.
class BmpComboItemDelegate : public QStyledItemDelegate {
public:
    // Created without a parent; the combo's constructor gives it one once the view has taken it.
    explicit BmpComboItemDelegate(const CTabBmpCombo* combo) : QStyledItemDelegate(nullptr), m_combo(combo) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        DrawContext dc(*painter);
        const QRect r = option.rect;
        const unsigned state = (option.state & QStyle::State_Selected) ? ODS_SELECTED : 0;
        m_combo->DrawItem(dc, Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()},
                          index.data(Qt::UserRole).toUInt(), state, ODA_DRAWENTIRE);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // An item whose bitmap cannot be loaded measures 0, so the row is kept at least one pixel
        // high.
        return QSize(option.rect.width(), std::max(1, m_combo->MeasureItem(index.data(Qt::UserRole).toUInt())));
    }

private:
    const CTabBmpCombo* m_combo;
};

}  // namespace

CTabCombo::CTabCombo(QWidget* parent, bool editable) : QComboBox(parent), m_bEditable(editable ? 1 : 0) {
    setEditable(editable);
    // Text typed into an editable combo is not added to its choices when Enter is pressed.
    setInsertPolicy(QComboBox::NoInsert);
    // The list's own filters are installed when the view is made; ours come
    // later and therefore see a pick before the list reacts to it.
    view()->installEventFilter(this);
    // Mouse events arrive at the viewport and key events at the view itself, so both need the
    // filter.
    view()->viewport()->installEventFilter(this);
    connect(this, &QComboBox::activated, this, [this](int) { SendToGrid(msg::ComboSelChange); });
}

void CTabCombo::SendToGrid(uint32_t message, uintptr_t wParam) {
    // The parent widget is taken to be the grid, so the combo must be created as its direct child.
    sendWindowMessage(parentWidget(), message, wParam, 0);
}

bool CTabCombo::event(QEvent* event) {
    // A key taken here is handled by keyPressEvent and goes no further through QComboBox::event.
    if (TakeEditorOwnedKey(event, [this](QKeyEvent* key) { keyPressEvent(key); })) return true;
    return QComboBox::event(event);
}

bool CTabCombo::eventFilter(QObject* watched, QEvent* event) {
    // Note a pick in the open list: a left-button release on an item, or Enter.
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A release beside the items leaves the flag alone, so it does not count as a pick.
        if (mouse->button() == Qt::LeftButton && view()->indexAt(mouse->position().toPoint()).isValid()) {
            m_bConfirming = true;
        }
    } else if (watched == view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) m_bConfirming = view()->currentIndex().isValid();
    }
    // The event is only observed; passing it on lets the list select and close as usual.
    return QComboBox::eventFilter(watched, event);
}

void CTabCombo::keyPressEvent(QKeyEvent* event) {
    // Accepted up front so that the keys answered by an early return below do not travel on to the
    // parent widget.
    event->accept();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Up:
        // Plain Up and Down fall through to QComboBox and change the choice; with Shift they move
        // to another grid row.
        if (shift) return SendToGrid(msg::MoveUp);
        break;
    case Qt::Key_Down:
        if (shift) return SendToGrid(msg::MoveDown);
        break;
    case Qt::Key_Left: return SendToGrid(msg::MoveLeft);
    case Qt::Key_Right: return SendToGrid(msg::MoveRight);
    case Qt::Key_PageUp: return SendToGrid(platform::ui::WM_VSCROLL, platform::ui::SB_PAGEUP);
    case Qt::Key_PageDown: return SendToGrid(platform::ui::WM_VSCROLL, platform::ui::SB_PAGEDOWN);
    case Qt::Key_Escape:
        SendToGrid(msg::Typing);
        return;  // the list does nothing more with Esc, and the dialog never sees it
    default: break;
    }
    const int character = TypedCharacter(event);
    if (character == '\t') {
        // Qt reports Shift+Tab as Key_Backtab, so either sign of it means moving back.
        const bool back = shift || event->key() == Qt::Key_Backtab;
        return SendToGrid(back ? msg::MoveLeft : msg::MoveRight);
    }
    if (character == '\r') return SendToGrid(msg::MoveRight);
    QComboBox::keyPressEvent(event);
}

void CTabCombo::OnKillFocus() {
    // An editable combo sends its commit directly from focusOutEvent, so each kind sends one
    // commit per focus loss.
    if (!isEditable()) SendToGrid(msg::ComboCommit);
}

void CTabCombo::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // Its own list opening does not take the focus away, and neither does
    // hiding the combo (the focus moving on from a hidden window is Qt's).
    if (event->reason() == Qt::PopupFocusReason || view()->isVisible() || !isVisible()) return;
    if (isEditable()) {
        SendToGrid(msg::ComboCommit);  // the edit field's focus loss, reported by the combo
    } else {
        OnKillFocus();
    }
}

void CTabCombo::mouseReleaseEvent(QMouseEvent* event) {
    if (isEditable() && isVisible() && event->position().toPoint().x() == -1) SendToGrid(msg::ComboCommit);
    QComboBox::mouseReleaseEvent(event);
}

void CTabCombo::mouseDoubleClickEvent(QMouseEvent* event) {
    SendToGrid(msg::ComboDoubleClick);
    QComboBox::mouseDoubleClickEvent(event);
}

void CTabCombo::hidePopup() {
    // The visibility and the current row must be read before the base call, which closes the list.
    // The flag is cleared at the same time, so a pick cannot carry over to a later opening that is
    // cancelled.
    const bool wasOpen = view()->isVisible();
    const bool confirmed = std::exchange(m_bConfirming, false);
    const int picked = view()->currentIndex().row();
    QComboBox::hidePopup();
    // Qt may call hidePopup when the list is already closed; returning here keeps the grid from
    // getting a second ComboCloseUp.
    if (!wasOpen) return;
    if (confirmed && picked >= 0) {
        // The row becomes current before the grid hears anything, and OnSelEndOk depends on it for
        // its text. An editable combo thus sends ComboCommit first and ComboCloseUp second; a
        // cancelled list sends just ComboCloseUp.
        setCurrentIndex(picked);
        if (isEditable()) OnSelEndOk();
    }
    OnCloseUp();
}

void CTabCombo::OnSelEndOk() {
    // The picked text is in the edit field before the commit goes out.
    setEditText(itemText(currentIndex()));
    SendToGrid(msg::ComboCommit);
}

void CTabCombo::OnCloseUp() {
    // The grid handles the message while the combo is still visible. The focus loss caused by
    // hiding it is then ignored by focusOutEvent, so it adds no commit.
    SendToGrid(msg::ComboCloseUp);
    hide();
}

// ---- bitmap combo ----

CTabBmpCombo::CTabBmpCombo(QWidget* parent) : CTabCombo(parent, false) {
    m_bBitmaps = 1;
    view()->setItemDelegate(new BmpComboItemDelegate(this));
    // A Qt view does not own the delegate it is given; making the view its parent has it deleted
    // together with the view.
    view()->itemDelegate()->setParent(view());
}

void CTabBmpCombo::AddBitmap(int id) {
    // The text stays empty and the id goes into Qt::UserRole, where the delegate and ItemData read
    // it.
    addItem(QString(), QVariant(uint32_t(id)));
}

uint32_t CTabBmpCombo::ItemData(int index) const {
    // With nothing chosen the index is -1 and the answer 0, for which DrawItem paints no picture.
    if (index < 0 || index >= count()) return 0;
    return itemData(index, Qt::UserRole).toUInt();
}

int CTabBmpCombo::MeasureItem(uint32_t itemData) const {
    const Bitmap bitmap = LoadKitBitmap(int(itemData));
    return bitmap.isNull() ? 0 : bitmap.height();
}

int CTabBmpCombo::CompareItem(uint32_t first, uint32_t second) {
    // The ids are compared, not subtracted, because an unsigned difference would wrap around: 1 -
    // 2 is not negative.
    if (first < second) return -1;
    return first > second ? 1 : 0;
}

void CTabBmpCombo::DrawItem(DrawContext& dc, const Rect& item, uint32_t itemData, unsigned state,
                            unsigned action) const {
    dc.setBkColor(rgb(192, 192, 192));
    // The id is read as signed, so 0 and values from 0x80000000 up draw nothing, not even the
    // white background.
    if (int32_t(itemData) <= 0) return;
    if (action & ODA_DRAWENTIRE) {
        dc.fillRect(item, WHITE_BRUSH);
        const Bitmap bitmap = LoadKitBitmap(int(itemData));
        if (!bitmap.isNull()) dc.bitBlt(item.left, item.top, bitmap.width(), bitmap.height(), bitmap, 1, 1, SRCCOPY);
    }
    const bool selected = state & ODS_SELECTED;
    ColorRef frame = 0;
    // A selected item gets a blue frame. One that has just lost the selection gets a white frame
    // that covers the blue, and an unselected item drawn whole needs none on its fresh white
    // background.
    if (selected && (action & (ODA_DRAWENTIRE | ODA_SELECT))) {
        frame = rgb(0, 0, 255);
    } else if (!selected && (action & ODA_SELECT)) {
        frame = rgb(255, 255, 255);
    } else {
        return;
    }
    // The old pen is put back at the end, since the context belongs to the caller and is used
    // further.
    const Pen old = dc.selectPen(Pen::solid(2, frame));
    dc.moveTo(Point{item.left, item.bottom - 1});
    dc.lineTo(Point{item.left, item.top});
    dc.lineTo(Point{item.right, item.top});
    dc.moveTo(Point{item.left + 1, item.bottom - 1});
    dc.lineTo(Point{item.right, item.bottom - 1});
    dc.lineTo(Point{item.right, item.top});
    dc.selectPen(old);
}

void CTabBmpCombo::paintEvent(QPaintEvent*) {
    // The frame and arrow of the style, then the chosen picture in the field.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    DrawContext dc(painter);
    // The clip keeps a picture larger than the field from covering the frame and the arrow.
    dc.intersectClipRect(Rect{field.left(), field.top(), field.left() + field.width(), field.top() + field.height()});
    // Keyboard focus is passed as the selected state, so the closed combo shows the blue frame
    // while it has the focus.
    DrawItem(dc, Rect{field.left(), field.top(), field.left() + field.width(), field.top() + field.height()},
             ItemData(currentIndex()), hasFocus() ? ODS_SELECTED : 0, ODA_DRAWENTIRE);
}

}  // namespace tablekit
