#pragma once

#include "platform/ui/PlatformUiExport.h"
#include "platform/ui/WindowMessage.h"

#include <QWidget>

class QToolButton;

namespace platform::ui {

class Dialog;

// Notification code of a spin control about to move (WM_NOTIFY).
inline constexpr int UDN_DELTAPOS = -722;

// The record of UDN_DELTAPOS: the position and the proposed change.
struct NmUpDown {
    NotifyHeader header;
    int pos = 0;
    int delta = 0;
};

// A spin control (up-down arrows) with the default range, whose upper limit
// lies at the bottom: the upper arrow proposes the change -1, the lower +1.
// Each click sends WM_NOTIFY with UDN_DELTAPOS to the parent window; the
// control keeps no value of its own beside it.
class PLATFORM_UI_API SpinButton : public QWidget {
public:
    explicit SpinButton(QWidget* parent = nullptr);

    // Sends the notification of a click with `delta` (-1 upper, +1 lower arrow).
    void notifyDelta(int delta);
    QToolButton* upArrow() const { return m_up; }
    QToolButton* downArrow() const { return m_down; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* m_up;
    QToolButton* m_down;
};

// Moves a number between `value` and the edit box `id` of the dialog, as the
// framework's data exchange does: into the box as the shortest text of 15
// significant digits; out of it (`save`) when the whole text (spaces around
// it allowed) is a decimal number. Text that is not a number is refused
// with the message "请输入一个数字。", the box takes the focus, `value`
// stays and the answer is false. False too when there is no such box.
PLATFORM_UI_API bool exchangeNumber(Dialog& dialog, bool save, int id, double& value);

// For tests and responder actions: clicks the upper (delta -1) or lower
// (delta +1) arrow of the spin control `id`; false when there is none or it
// is hidden or disabled.
PLATFORM_UI_API bool clickSpin(QWidget& dialog, int id, int delta);

}  // namespace platform::ui
