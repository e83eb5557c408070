#pragma once

#include "platform/ui/PlatformUiExport.h"

#include "platform/draw/DrawTypes.h"
#include "platform/os/Prompt.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QDialog;
class QWidget;

namespace platform::ui {

// What a modal run showed.
enum class ModalKind {
    Dialog,      // a dialog of the system (Dialog or another QDialog)
    MessageBox,  // a message box of the prompt sink
    OpenFile,    // file questions of the prompt sink
    SaveFile,
    Folder,
};

// One modal run as the test responder saw it.
struct ShownDialog {
    ModalKind kind = ModalKind::Dialog;
    std::string className;  // dialogs: the object name the dialog gives itself, else its Qt class
    int templateId = 0;     // dialogs made from a numbered template (Dialog::templateId), else 0
    std::wstring caption;
    draw::Rect rect;        // the window's rectangle on the screen when the responder acted
    // Message boxes.
    std::wstring text;
    unsigned icon = 0;         // MB_ICON* value, 0 for none
    std::vector<int> buttons;  // ID* codes of the buttons, in order
    int defaultButton = 0;     // ID* code of the default button
    // File questions: the request as it was asked.
    FileDialogRequest file;
    // How the run ended: the code the dialog ended with (message boxes and
    // file questions: the ID* code, IDOK or IDCANCEL), and a file question's answer.
    int result = 0;
    std::optional<std::wstring> fileName;
};

// A test responder for every modal run (runModal): while one is installed,
// each dialog, message box or file question that runs modally is recorded
// and, once it shows, answered with the next queued entry:
// - an action is called with the running dialog (it may type, click, read
//   the dialog's controls, end it); a dialog it leaves running is then ended
//   as the empty queue would end it;
// - an answer code ends a dialog with that code, or presses the message
//   box's button of that ID* code (the default button when the box has none);
// - a file name answers a file question (nullopt cancels it); a name an
//   ordinary user could not pick there (an open question's missing file, a
//   missing folder) cancels it too.
// With the queue empty a dialog ends as IDCANCEL, a message box answers its
// default button and a file question is cancelled. An entry of another
// kind (a file name for a dialog or a box, a code for a file question)
// counts as an empty queue, so a misplaced answer shows in the records
// rather than confirming something by accident.
class PLATFORM_UI_API ModalResponder {
public:
    using Action = std::function<void(QDialog& dialog)>;

    void queueAction(Action action);
    void queueAnswer(int code);
    void queueFileName(std::optional<std::wstring> fileName);
    // The runs so far, oldest first (a nested run follows the run it opened in).
    std::vector<ShownDialog> shown() const;
    // Forgets the records and the queue.
    void clear();

    // One queued entry.
    struct Entry {
        enum class Kind { Action, Answer, FileName } kind = Kind::Answer;
        Action action;
        int code = 0;
        std::optional<std::wstring> fileName;
    };
    // Takes the next entry; nullopt when the queue is empty.
    std::optional<Entry> takeEntry();
    // Adds a record and answers its index.
    size_t record(ShownDialog shown);
    // Updates the record at `index` (ignored when it is gone).
    void update(size_t index, const std::function<void(ShownDialog&)>& change);

private:
    mutable std::mutex m_mutex;
    std::deque<Entry> m_entries;
    std::vector<ShownDialog> m_shown;
};

// Installs `responder` (null removes it) and answers the one it replaces.
PLATFORM_UI_API std::shared_ptr<ModalResponder> setModalResponder(std::shared_ptr<ModalResponder> responder);

// The responder in force, or null.
PLATFORM_UI_API std::shared_ptr<ModalResponder> modalResponder();

// Installs a responder for the life of the object and restores the previous one.
class PLATFORM_UI_API ScopedModalResponder {
public:
    explicit ScopedModalResponder(std::shared_ptr<ModalResponder> responder);
    ~ScopedModalResponder();
    ScopedModalResponder(const ScopedModalResponder&) = delete;
    ScopedModalResponder& operator=(const ScopedModalResponder&) = delete;

private:
    std::shared_ptr<ModalResponder> m_previous;
};

// Runs `dialog` modally on the application's thread and answers the code it
// ended with: the one function through which every dialog, message box and
// file question of the system runs. A Dialog is initialised first (once); if
// its initialisation already ended it, the run answers that code without
// showing it. While a responder is installed it answers the run.
PLATFORM_UI_API int runModal(QDialog& dialog);

// Helpers for responder actions, doing what a user does to a control of a
// dialog, found by its id (findControl):
// Clicks the button; false when there is no such button or it is hidden or disabled.
PLATFORM_UI_API bool clickItem(QWidget& dialog, int id);
// Gives the control the focus and types `text` into it key by key; false
// when there is no such control or it is hidden or disabled.
PLATFORM_UI_API bool typeIntoItem(QWidget& dialog, int id, std::wstring_view text);

}  // namespace platform::ui
