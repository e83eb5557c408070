/*
 * Turns key presses, focus loss and text changes of an in-place editor into messages for the grid.
 * A key from the editor itself, or from the password field laid over it in masked mode, ends in
 * HandleKey, which reports it to the grid, treats it as a cell move, or hands it to the field
 * through FieldKeyPress. The text and selection functions test m_pMaskedField and act on whichever
 * field is in use. Child widgets are placed from the editor's current size, so the grid sets the
 * geometry before it calls UpdateButton and UpdateNumberPad.
 */
#include "tablekit/grid/CTabEdit.h"

#include "tablekit/grid/CTabEditButton.h"
#include "tablekit/grid/CTabEditInputNum.h"
#include "tablekit/grid/TableKitMessages.h"
#include "tablekit/grid/TypedCharacter.h"

#include "platform/draw/QtText.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/WindowMessage.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QTextCursor>

#include <algorithm>

namespace tablekit {

using platform::ui::sendWindowMessage;

CTabEdit::CTabEdit(QWidget* parent) : QPlainTextEdit(parent) {
    // A borderless edit control that scrolls its text instead of wrapping it.
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With this off, Tab arrives as a key press and HandleKey can turn it into a cell move.
    setTabChangesFocus(false);
    document()->setDocumentMargin(0);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { OnTextChanged(); });
}

CTabEdit::~CTabEdit() {
    // SetMasked(false) takes the focus proxy off before the password field it points to is
    // deleted.
    SetMasked(false);
    delete m_pNumberPad;
    m_pNumberPad = nullptr;
    delete m_pButton;
    m_pButton = nullptr;
}

int CTabEdit::UpdateButton() {
    // The old button goes in either case: a wanted one is built anew for the editor's present
    // width and height.
    delete m_pButton;
    m_pButton = nullptr;
    if (!m_bHasButton) return 1;
    m_pButton = new CTabEditButton(this);
    m_pButton->m_pTarget = nullptr;
    m_pButton->m_bToGrandParent = 1;
    platform::ui::setControlId(m_pButton, 1);
    m_pButton->setGeometry(width() - 15, 0, 15, height());
    m_pButton->show();
    return 1;
}

int CTabEdit::UpdateNumberPad() {
    if (!m_bNumberPad) {
        delete m_pNumberPad;
        m_pNumberPad = nullptr;
        return 1;
    }
    // An existing pad is kept and just moved, because the editor may now lie over another cell.
    if (m_pNumberPad == nullptr) m_pNumberPad = new CTabEditInputNum(this);
    m_pNumberPad->PlaceAboveEditor();
    return 1;
}

void CTabEdit::SetMasked(bool masked) {
    // A call that does not change the mode returns here and leaves the field with its text.
    if (masked == IsMasked()) return;
    if (!masked) {
        setFocusProxy(nullptr);
        delete m_pRevealButton;
        m_pRevealButton = nullptr;
        delete m_pMaskedField;
        m_pMaskedField = nullptr;
        return;
    }
    // The editor's own text is emptied while m_pMaskedField is still null; from the assignment
    // below on, SetWindowText and GetWindowText go to the field.
    setPlainText(QString());
    auto* field = new QLineEdit(this);
    field->setEchoMode(QLineEdit::Password);
    field->setFrame(false);
    field->setContextMenuPolicy(Qt::NoContextMenu);
    field->setDragEnabled(false);
    field->installEventFilter(this);
    connect(field, &QLineEdit::textChanged, this, [this] { OnTextChanged(); });
    auto* reveal = new QToolButton(this);
    reveal->setFocusPolicy(Qt::NoFocus);
    reveal->setText(QString(QChar(0x25CE)));  // an eye-like ring
    connect(reveal, &QToolButton::pressed, field, [field] {
        // Shown without a selection, so that nothing is offered to the system's selection clipboard.
        field->deselect();
        field->setEchoMode(QLineEdit::Normal);
    });
    connect(reveal, &QToolButton::released, field, [field] { field->setEchoMode(QLineEdit::Password); });
    m_pMaskedField = field;
    m_pRevealButton = reveal;
    setFocusProxy(field);
    PlaceMaskedField();
    field->show();
    reveal->show();
}

void CTabEdit::PlaceMaskedField() {
    if (m_pMaskedField == nullptr) return;
    // The reveal button is at most 16 pixels wide: in an editor of 100 x 20 it starts at x = 84
    // and the field gets the 84 pixels before it; with a height of 12 it is 12 wide.
    const int side = std::min(height(), 16);
    m_pRevealButton->setGeometry(width() - side, 0, side, height());
    m_pMaskedField->setGeometry(0, 0, std::max(0, width() - side), height());
}

void CTabEdit::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    PlaceMaskedField();
}

std::string CTabEdit::GetWindowText() const {
    if (m_pMaskedField != nullptr) return platform::draw::gbkFromQString(m_pMaskedField->text());
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return platform::draw::gbkFromQString(text);
}

void CTabEdit::SetWindowText(std::string_view gbk) {
    if (m_pMaskedField != nullptr) {
        m_pMaskedField->setText(platform::draw::qStringFromGbk(gbk));
        return;
    }
    QString text = platform::draw::qStringFromGbk(gbk);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setPlainText(text);
}

void CTabEdit::GetSel(int& start, int& end) const {
    if (m_pMaskedField != nullptr) {
        const int caret = m_pMaskedField->cursorPosition();
        start = m_pMaskedField->hasSelectedText() ? m_pMaskedField->selectionStart() : caret;
        end = m_pMaskedField->hasSelectedText() ? m_pMaskedField->selectionEnd() : caret;
        return;
    }
    const QTextCursor cursor = textCursor();
    start = cursor.selectionStart();
    end = cursor.selectionEnd();
}

void CTabEdit::SetSel(int start, int end) {
    const int length = GetTextLength();
    if (m_pMaskedField != nullptr) {
        // Both ends are clamped to the text, and a negative end means its last position: SetSel(0,
        // -1) on five characters selects 0 to 5.
        const int from = std::clamp(start, 0, length);
        const int to = end < 0 ? length : std::clamp(end, 0, length);
        m_pMaskedField->setSelection(from, to - from);
        return;
    }
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::clamp(start, 0, length));
    cursor.setPosition(end < 0 ? length : std::clamp(end, 0, length), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

int CTabEdit::GetTextLength() const {
    // Counts UTF-16 units and one unit per line break, so the result is not the byte count of
    // GetWindowText: "a", a break and "b" are 3 here but 4 bytes there.
    return int(m_pMaskedField != nullptr ? m_pMaskedField->text().size() : toPlainText().size());
}

void CTabEdit::SendToGrid(uint32_t message, uintptr_t wParam) {
    sendWindowMessage(parentWidget(), message, wParam, 0);
}

bool CTabEdit::event(QEvent* event) {
    if (TakeEditorOwnedKey(event, [this](QKeyEvent* key) { keyPressEvent(key); })) return true;
    return QPlainTextEdit::event(event);
}

// Returning false lets HandleKey go on with the key after the message. When a text of 3 characters
// is fully selected, GetSel gives 0 and 3: Right leaves the cell at once, while Left first goes to
// the field and moves the grid only once the caret stands at 0 with nothing selected.
bool CTabEdit::OnSingleLineKeyDown(QKeyEvent* event, bool* selectAllAfter) {
    int start = 0;
    int end = 0;
    switch (event->key()) {
    case Qt::Key_Up: SendToGrid(msg::MoveUp); return true;
    case Qt::Key_Down:
        SendToGrid(msg::MoveDown);
        *selectAllAfter = true;
        return false;
    case Qt::Key_Left:
        GetSel(start, end);
        if (start == 0 && end == 0) {
            SendToGrid(msg::MoveLeft);
            return true;
        }
        return false;
    case Qt::Key_Right:
        GetSel(start, end);
        if (end == GetTextLength()) SendToGrid(msg::MoveRight);
        return false;
    case Qt::Key_PageUp: SendToGrid(platform::ui::WM_VSCROLL, platform::ui::SB_PAGEUP); return false;
    case Qt::Key_PageDown: SendToGrid(platform::ui::WM_VSCROLL, platform::ui::SB_PAGEDOWN); return false;
    case Qt::Key_Escape: SendToGrid(msg::Typing); return false;
    default: return false;
    }
}

bool CTabEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_pMaskedField || m_pMaskedField == nullptr) return QPlainTextEdit::eventFilter(watched, event);
    switch (event->type()) {
    // ShortcutOverride comes before the key press itself; accepting it makes Qt deliver the key as
    // a KeyPress instead of running a shortcut of the window.
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // A secret is never copied, not even while it is shown.
        // Nor are keys taken while it is shown.
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut) ||
            m_pMaskedField->echoMode() != QLineEdit::Password) {
            event->accept();
            return true;
        }
        if (TakeEditorOwnedKey(event, [this](QKeyEvent* k) { HandleKey(k); })) return true;
        if (event->type() == QEvent::KeyPress) {
            HandleKey(key);
            return true;
        }
        return false;
    }
    // Focus loss and double clicks are reported and still reach the field afterwards, hence false.
    case QEvent::FocusOut: CommitOnFocusLoss(static_cast<QFocusEvent*>(event)); return false;
    case QEvent::MouseButtonDblClick: SendToGrid(msg::EditDoubleClick); return false;
    case QEvent::ContextMenu: return true;
    default: return false;
    }
}

// Calling event() directly skips the event filters; a key sent the usual way would come back
// through eventFilter to HandleKey without end.
void CTabEdit::FieldKeyPress(QKeyEvent* event) {
    if (m_pMaskedField != nullptr) {
        // The field's own handling, past this editor's filter.
        static_cast<QObject*>(m_pMaskedField)->event(event);
    } else {
        QPlainTextEdit::keyPressEvent(event);
    }
}

void CTabEdit::keyPressEvent(QKeyEvent* event) { HandleKey(event); }

void CTabEdit::HandleKey(QKeyEvent* event) {
    event->accept();
    // The key itself first (key-down), then the character it types.
    bool selectAllAfter = false;
    // A consumed key ends here, so the field neither moves its caret nor types anything for it.
    if (!m_bMultiLine && OnSingleLineKeyDown(event, &selectAllAfter)) return;
    const int character = TypedCharacter(event);
    if (character == '\t') {
        // Qt reports Shift+Tab as Key_Backtab, so either sign of Shift selects the move to the
        // left.
        const bool shift = (event->modifiers() & Qt::ShiftModifier) || event->key() == Qt::Key_Backtab;
        SendToGrid(shift ? msg::MoveLeft : msg::MoveRight);
        return;
    }
    if (character == '\r' && !m_bMultiLine) {
        SendToGrid(msg::MoveRight);
        return;
    }
    if (character != 0) SendToGrid(msg::Typing);
    if (event->key() == Qt::Key_Escape) return;  // the edit control does nothing with Esc
    FieldKeyPress(event);
    // The selection comes after the field's own handling of the key, which could move the caret
    // and drop it.
    if (selectAllAfter) SetSel(0, -1);
    // The field may have ignored the key, and an ignored key event goes on to the parent widget;
    // accepting it again stops that for the editor's own keys.
    if (IsEditorOwnedKey(event->key())) event->accept();
}

void CTabEdit::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    CommitOnFocusLoss(event);
}

void CTabEdit::CommitOnFocusLoss(QFocusEvent* event) {
    // A pop-up menu or list opening does not take the focus away.
    if (event->reason() == Qt::PopupFocusReason) return;
    // Commit only when the focus went to another window of the program;
    // when it left the program the editor stays open.
    QWidget* next = QApplication::focusWidget();
    // Focus passing between the editor and its password field is no loss, so both are excluded;
    // null means that no widget of the program has the focus.
    if (next != nullptr && next != this && next != m_pMaskedField) SendToGrid(msg::EditCommit);
}

void CTabEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    SendToGrid(msg::EditDoubleClick);
    QPlainTextEdit::mouseDoubleClickEvent(event);
}

// Skips the grid and tells the grid's parent. Text set by SetWindowText comes through here as well
// as typed text; while the grid has no parent the change is dropped.
void CTabEdit::OnTextChanged() {
    QWidget* grid = parentWidget();
    if (grid != nullptr && grid->parentWidget() != nullptr) {
        sendWindowMessage(grid->parentWidget(), msg::EditChanged, 0, 0);
    }
}

}  // namespace tablekit
