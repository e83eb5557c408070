#pragma once

#include "platform/ui/PlatformUiExport.h"

#include <QEvent>
#include <QObject>

#include <cstdint>
#include <vector>

namespace platform::ui {

// Window message numbers the system's code sends and dispatches on.
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_NOTIFY = 0x004E;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_HSCROLL = 0x0114;
inline constexpr uint32_t WM_VSCROLL = 0x0115;
inline constexpr uint32_t WM_USER = 0x0400;

// Scroll codes of WM_HSCROLL and WM_VSCROLL (low word of wParam).
inline constexpr uint32_t SB_LINEUP = 0;
inline constexpr uint32_t SB_LINELEFT = 0;
inline constexpr uint32_t SB_LINEDOWN = 1;
inline constexpr uint32_t SB_LINERIGHT = 1;
inline constexpr uint32_t SB_PAGEUP = 2;
inline constexpr uint32_t SB_PAGELEFT = 2;
inline constexpr uint32_t SB_PAGEDOWN = 3;
inline constexpr uint32_t SB_PAGERIGHT = 3;
inline constexpr uint32_t SB_THUMBPOSITION = 4;
inline constexpr uint32_t SB_THUMBTRACK = 5;
inline constexpr uint32_t SB_TOP = 6;
inline constexpr uint32_t SB_LEFT = 6;
inline constexpr uint32_t SB_BOTTOM = 7;
inline constexpr uint32_t SB_RIGHT = 7;
inline constexpr uint32_t SB_ENDSCROLL = 8;

// The record every WM_NOTIFY's lParam points at (first in a control's own
// notification record): the sending control's id and the notification code.
struct NotifyHeader {
    QObject* from = nullptr;
    int idFrom = 0;
    int code = 0;
};

// The two 16-bit halves of a message parameter.
constexpr uintptr_t makeWParam(uint16_t low, uint16_t high) { return uintptr_t(low) | (uintptr_t(high) << 16); }
constexpr uint16_t loWord(uintptr_t value) { return uint16_t(value & 0xFFFF); }
constexpr uint16_t hiWord(uintptr_t value) { return uint16_t((value >> 16) & 0xFFFF); }

// A window message as an event: the message number, its two parameters and
// the result the handler answers. Windows of the system receive it in
// QObject::event (or customEvent) and answer through setResult.
class PLATFORM_UI_API WindowMessageEvent : public QEvent {
public:
    WindowMessageEvent(uint32_t message, uintptr_t wParam, intptr_t lParam);

    // The event type that every window message carries.
    static QEvent::Type eventType();

    uint32_t message() const { return m_message; }
    uintptr_t wParam() const { return m_wParam; }
    intptr_t lParam() const { return m_lParam; }
    intptr_t result() const { return m_result; }
    // Sets the answer and marks the message handled.
    void setResult(intptr_t result) {
        m_result = result;
        accept();
    }

private:
    uint32_t m_message;
    uintptr_t m_wParam;
    intptr_t m_lParam;
    intptr_t m_result = 0;
};

// The message carried by `event`, or null when it carries none.
PLATFORM_UI_API WindowMessageEvent* windowMessageOf(QEvent* event);

// Sends a message to `target` and waits for its handler, as SendMessage
// does: the event filters of the target see it first, then the target's
// event handler. Answers the handler's result; 0 for a null target or when
// nothing handled it. Call on the target's thread.
PLATFORM_UI_API intptr_t sendWindowMessage(QObject* target, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);

// Queues a message for `target`, as PostMessage does, and returns at once:
// the target's thread handles it when its event loop next runs. Callable
// from any thread; a message for a target destroyed before then is
// dropped; nothing for a null target.
PLATFORM_UI_API void postWindowMessage(QObject* target, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);

// The parameter form of an object pointer (messages that pass a window).
inline intptr_t lParamFromObject(const QObject* object) { return reinterpret_cast<intptr_t>(object); }
inline uintptr_t wParamFromObject(const QObject* object) { return reinterpret_cast<uintptr_t>(object); }

// A test spy: records every window message that reaches `target`, in
// order, and optionally swallows them (answering `answer`) so the target
// never sees them. Removes itself when destroyed.
class PLATFORM_UI_API WindowMessageSpy : public QObject {
public:
    struct Record {
        uint32_t message = 0;
        uintptr_t wParam = 0;
        intptr_t lParam = 0;
        friend bool operator==(const Record&, const Record&) = default;
    };

    explicit WindowMessageSpy(QObject* target, bool swallow = false, intptr_t answer = 0);
    ~WindowMessageSpy() override;

    const std::vector<Record>& records() const { return m_records; }
    // The message numbers received, in order.
    std::vector<uint32_t> messages() const;
    // How many times `message` was received.
    int count(uint32_t message) const;
    void clear() { m_records.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QObject* m_target;
    bool m_swallow;
    intptr_t m_answer;
    std::vector<Record> m_records;
};

}  // namespace platform::ui
