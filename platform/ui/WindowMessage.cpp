/*
 * Carries window messages as Qt events, delivered at once or through the target's event queue, and
 * records them for tests. All messages share one registered event type, by which windowMessageOf
 * tells them from other events. A handler answers on the event itself, and sendWindowMessage reads
 * that result once delivery returns.
 */
#include "platform/ui/WindowMessage.h"

#include <QCoreApplication>

#include <algorithm>

namespace platform::ui {

WindowMessageEvent::WindowMessageEvent(uint32_t message, uintptr_t wParam, intptr_t lParam)
    : QEvent(eventType()), m_message(message), m_wParam(wParam), m_lParam(lParam) {
    // A QEvent starts out accepted; clearing that here lets setResult's accept() mark a message
    // that was handled.
    ignore();
}

QEvent::Type WindowMessageEvent::eventType() {
    // registerEventType gives a new number on each call, so the static keeps one for the process.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

WindowMessageEvent* windowMessageOf(QEvent* event) {
    if (event == nullptr || event->type() != WindowMessageEvent::eventType()) return nullptr;
    return static_cast<WindowMessageEvent*>(event);
}

intptr_t sendWindowMessage(QObject* target, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (target == nullptr) return 0;
    WindowMessageEvent event(message, wParam, lParam);
    QCoreApplication::sendEvent(target, &event);
    return event.result();
}

void postWindowMessage(QObject* target, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (target == nullptr) return;
    // postEvent takes ownership of the event, so it must come from the heap.
    QCoreApplication::postEvent(target, new WindowMessageEvent(message, wParam, lParam));
}

WindowMessageSpy::WindowMessageSpy(QObject* target, bool swallow, intptr_t answer)
    : m_target(target), m_swallow(swallow), m_answer(answer) {
    if (m_target) m_target->installEventFilter(this);
}

WindowMessageSpy::~WindowMessageSpy() = default;  // QObject removes destroyed filters itself

std::vector<uint32_t> WindowMessageSpy::messages() const {
    std::vector<uint32_t> numbers;
    numbers.reserve(m_records.size());
    for (const Record& r : m_records) numbers.push_back(r.message);
    return numbers;
}

int WindowMessageSpy::count(uint32_t message) const {
    return int(std::count_if(m_records.begin(), m_records.end(), [message](const Record& r) { return r.message == message; }));
}

bool WindowMessageSpy::eventFilter(QObject* watched, QEvent* event) {
    if (WindowMessageEvent* msg = windowMessageOf(event); msg != nullptr && watched == m_target) {
        m_records.push_back(Record{msg->message(), msg->wParam(), msg->lParam()});
        if (m_swallow) {
            msg->setResult(m_answer);
            // Returning true ends delivery here: the target does not see the message and the
            // sender gets m_answer.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace platform::ui
