#pragma once

#include "platform/ui/PlatformUiExport.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::ui {

// What a Qt message box showed, as the responder saw it on screen.
struct ShownMessageBox {
    std::wstring text;
    std::wstring caption;
    unsigned icon = 0;         // MB_ICON* value, 0 for none
    std::vector<int> buttons;  // ID* codes of the buttons, in order
    int defaultButton = 0;     // ID* code of the default button
    int answer = 0;            // ID* code of the button the responder pressed
};

// A test responder for the real message boxes of MessageBoxSink: while one
// is installed, every box that opens is recorded and closed by pressing the
// button of the next queued answer (the default button when none is queued
// or the box has no such button).
class PLATFORM_UI_API MessageBoxResponder {
public:
    // Queues the ID* code that the next box is answered with.
    void queueAnswer(int answer);
    // The boxes answered so far, oldest first.
    std::vector<ShownMessageBox> shown() const;
    // Forgets the recorded boxes and queued answers.
    void clear();

    // Takes the next queued answer, or `fallback` when none is left.
    int takeAnswer(int fallback);
    // Adds one record.
    void record(ShownMessageBox box);

private:
    mutable std::mutex m_mutex;
    std::deque<int> m_answers;
    std::vector<ShownMessageBox> m_shown;
};

// Installs `responder` (null removes it) and answers the one it replaces.
PLATFORM_UI_API std::shared_ptr<MessageBoxResponder> setMessageBoxResponder(
    std::shared_ptr<MessageBoxResponder> responder);

// The responder in force, or null.
PLATFORM_UI_API std::shared_ptr<MessageBoxResponder> messageBoxResponder();

// Installs a responder for the life of the object and restores the previous one.
class PLATFORM_UI_API ScopedMessageBoxResponder {
public:
    explicit ScopedMessageBoxResponder(std::shared_ptr<MessageBoxResponder> responder);
    ~ScopedMessageBoxResponder();
    ScopedMessageBoxResponder(const ScopedMessageBoxResponder&) = delete;
    ScopedMessageBoxResponder& operator=(const ScopedMessageBoxResponder&) = delete;

private:
    std::shared_ptr<MessageBoxResponder> m_previous;
};

}  // namespace platform::ui
