/*
 * Holds the process-wide message box responder, and the queued answers and shown boxes inside each
 * one. messageBoxResponder hands out the current responder, on which takeAnswer and record are
 * then called. The global pointer has its own mutex, apart from the one in each responder, so
 * queueing an answer does not wait for a swap.
 */
#include "platform/ui/MessageBoxResponder.h"

namespace platform::ui {

namespace {

std::mutex& responderMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<MessageBoxResponder>& currentResponder() {
    static std::shared_ptr<MessageBoxResponder> responder;
    return responder;
}

}  // namespace

void MessageBoxResponder::queueAnswer(int answer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.push_back(answer);
}

// Returns a copy, so the caller can walk it while further boxes are recorded.
std::vector<ShownMessageBox> MessageBoxResponder::shown() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shown;
}

void MessageBoxResponder::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.clear();
    m_shown.clear();
}

// Answers leave in the order they were queued: with two queued, the third call gives the fallback.
int MessageBoxResponder::takeAnswer(int fallback) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_answers.empty()) return fallback;
    int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

void MessageBoxResponder::record(ShownMessageBox box) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shown.push_back(std::move(box));
}

std::shared_ptr<MessageBoxResponder> setMessageBoxResponder(std::shared_ptr<MessageBoxResponder> responder) {
    std::lock_guard<std::mutex> lock(responderMutex());
    std::shared_ptr<MessageBoxResponder> previous = std::move(currentResponder());
    currentResponder() = std::move(responder);
    return previous;
}

std::shared_ptr<MessageBoxResponder> messageBoxResponder() {
    std::lock_guard<std::mutex> lock(responderMutex());
    return currentResponder();
}

ScopedMessageBoxResponder::ScopedMessageBoxResponder(std::shared_ptr<MessageBoxResponder> responder)
    : m_previous(setMessageBoxResponder(std::move(responder))) {}

// Nested scopes must end in reverse order, or an older responder is put back over one still in
// scope.
ScopedMessageBoxResponder::~ScopedMessageBoxResponder() { setMessageBoxResponder(std::move(m_previous)); }

}  // namespace platform::ui
