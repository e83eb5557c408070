#pragma once

#include "platform/ui/WindowMessage.h"

#include <QLineEdit>

class QAction;

// Message 10025 (WM_USER + 9001): the search box hands its text to its
// parent. wParam 0; lParam the address of the box's text (wide,
// zero-terminated), valid only while the message is handled, so a parent
// that keeps the text copies it.
inline constexpr uint32_t kSearchTextMessage = platform::ui::WM_USER + 9001;

// An edit box with a button at its right end used as a search field:
// pressing the button sends the typed text to the parent window
// synchronously (kSearchTextMessage).
class CRkEditSearchCtrl : public QLineEdit {
public:
    explicit CRkEditSearchCtrl(QWidget* parent = nullptr);

    // The button's action (its picture can be changed with setIcon).
    QAction* browseButton() const { return m_button; }
    // The button's action: sends the text to the parent and returns once the
    // parent has handled it. Nothing without a parent.
    void OnBrowse();

private:
    QAction* m_button = nullptr;
};
