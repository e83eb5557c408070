#pragma once

#include <QPlainTextEdit>

class QAbstractButton;
class QLineEdit;

#include <string>
#include <string_view>

namespace tablekit {

class CTabEditButton;
class CTabEditInputNum;

// The grid's in-place text editor. It never writes a cell: it turns keys
// and focus changes into the kit's messages to its parent (the grid), which
// commits and moves it. In single-line mode Tab, Enter and the arrow keys
// move between cells; in multi-line mode they stay in the editor. Tab,
// Enter and Esc reach the editor before a dialog's focus chain and default
// button. Texts are GBK with CR LF line ends, as the edit control held them.
class CTabEdit : public QPlainTextEdit {
public:
    explicit CTabEdit(QWidget* parent = nullptr);
    // Deletes the number pad, then the button.
    ~CTabEdit() override;

    int m_bMultiLine = 0;
    int m_bHasButton = 0;
    CTabEditButton* m_pButton = nullptr;  // owned
    int m_bNumberPad = 0;
    CTabEditInputNum* m_pNumberPad = nullptr;  // owned

    // Makes the button match m_bHasButton: a new ">" button (id 1, sending to
    // the grid) over the right 15 pixels, or none. Returns 1.
    int UpdateButton();
    // Makes the number pad match m_bNumberPad: shown above the editor's right
    // end, or deleted. Returns 1.
    int UpdateNumberPad();

    // The text (GBK, line breaks as CR LF).
    std::string GetWindowText() const;
    // Replaces the text (GBK; CR LF or LF line breaks); the change is
    // reported to the grid's parent as any change is.
    void SetWindowText(std::string_view gbk);
    // The selection as character positions: start <= end; both equal the
    // caret position when nothing is selected.
    void GetSel(int& start, int& end) const;
    // Selects from start to end (end -1: to the end of the text), the caret
    // at end, and scrolls it into view.
    void SetSel(int start, int end);
    // The length of the text in the units of GetSel.
    int GetTextLength() const;

    // Masked mode, for cells that hold a secret: the text is typed into a
    // password field over the editor that shows it as dots, copies, cuts
    // and drags nothing and offers no menu; a small button at its right
    // edge shows the text only while it is held down. Keys, focus and
    // changes reach the grid as they do from the editor itself, whose own
    // text stays empty. Turning it off forgets the field and its text.
    void SetMasked(bool masked);
    bool IsMasked() const { return m_pMaskedField != nullptr; }
    // The password field while masked, else null.
    QLineEdit* MaskedField() const { return m_pMaskedField; }
    // The button that shows the text while held, while masked; else null.
    QAbstractButton* RevealButton() const { return m_pRevealButton; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void SendToGrid(uint32_t message, uintptr_t wParam = 0);
    // The key table of single-line mode; true when the key was consumed.
    bool OnSingleLineKeyDown(QKeyEvent* event, bool* selectAllAfter);
    void OnTextChanged();
    // The key table, then the key itself for the text field in use.
    void HandleKey(QKeyEvent* event);
    void FieldKeyPress(QKeyEvent* event);
    void CommitOnFocusLoss(QFocusEvent* event);
    void PlaceMaskedField();

    QLineEdit* m_pMaskedField = nullptr;       // owned child while masked
    QAbstractButton* m_pRevealButton = nullptr;  // owned child while masked
};

}  // namespace tablekit
