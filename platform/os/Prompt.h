#pragma once

#include "platform/os/PlatformOsExport.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Message-box flags and answers with the values of the Windows message box,
// because the system's code passes and compares these numbers.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_CANCELTRYCONTINUE = 0x6;
inline constexpr unsigned MB_TYPEMASK = 0xF;
inline constexpr unsigned MB_ICONHAND = 0x10;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONSTOP = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONASTERISK = 0x40;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_ICONMASK = 0xF0;
inline constexpr unsigned MB_DEFBUTTON1 = 0x000;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_DEFBUTTON4 = 0x300;
inline constexpr unsigned MB_DEFMASK = 0xF00;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;

// The buttons a message box with `flags` shows, in order.
PLATFORM_OS_API std::vector<int> messageBoxButtons(unsigned flags);

// The answer of a message box whose user just confirms the default button.
PLATFORM_OS_API int messageBoxDefaultAnswer(unsigned flags);

struct MessageBoxRequest {
    std::wstring text;
    std::wstring caption;
    unsigned flags = MB_OK;
    void* owner = nullptr;  // the owning window of the UI layer, or null
};

struct FileDialogRequest {
    bool save = false;
    std::wstring title;
    std::wstring filter;            // "Name (*.ext)|*.ext|...|" as the system writes it
    std::wstring defaultExtension;  // without the dot
    std::wstring folder;            // initial folder
    std::wstring fileName;          // initial file name
    void* owner = nullptr;
    bool pickFolder = false;        // ask for an existing folder instead of a file
    // An open question for one or more existing files: the answer holds
    // their paths separated by L'\0'.
    bool multiSelect = false;
    // When given: in, the filter shown first (1-based, 0 as 1); out, the
    // filter the user picked the file under.
    int* filterIndex = nullptr;
};

// A long wait of the caller for work outside it (a child program), which
// the user may cancel.
struct WaitRequest {
    std::wstring text;     // what is being waited for
    std::wstring caption;
    void* owner = nullptr;
    // Waits at most `timeoutMs` for the work; true once it has ended. The
    // sink calls it again and again until it answers true or the user
    // cancels: on the thread that asked, or on the user interface's thread
    // when the wait is shown there for another thread.
    std::function<bool(uint32_t timeoutMs)> waitStep;
};

// Where message boxes, file questions and long waits go. Libraries below the
// UI ask through this sink; the UI layer installs its dialogs, tests a responder.
class PLATFORM_OS_API PromptSink {
public:
    virtual ~PromptSink() = default;
    // Shows the message box and answers an ID* code.
    virtual int messageBox(const MessageBoxRequest& request) = 0;
    // Asks for a file name (or a folder); nullopt when cancelled.
    virtual std::optional<std::wstring> fileDialog(const FileDialogRequest& request) = 0;
    // Waits for the work of `request` while the user may cancel it: true
    // when the work ended, false when the user cancelled first (the work
    // then still runs; the caller ends it). By default the wait goes on to
    // the end, handling the thread's waiting messages between steps.
    virtual bool waitCancellable(const WaitRequest& request);
};

// The sink in force; never null. By default it logs each message box to
// standard error and answers its default button, and cancels file questions.
PLATFORM_OS_API std::shared_ptr<PromptSink> promptSink();

// Installs `sink` (null restores the default) and answers the one it replaces.
PLATFORM_OS_API std::shared_ptr<PromptSink> setPromptSink(std::shared_ptr<PromptSink> sink);

// Asks the sink in force.
PLATFORM_OS_API int messageBox(std::wstring_view text, std::wstring_view caption, unsigned flags = MB_OK,
                               void* owner = nullptr);
// GBK texts of the cloud and collaboration wing.
PLATFORM_OS_API int messageBoxGbk(std::string_view text, std::string_view caption, unsigned flags = MB_OK,
                                  void* owner = nullptr);
PLATFORM_OS_API std::optional<std::wstring> askFileName(const FileDialogRequest& request);
// Waits through the sink in force (see PromptSink::waitCancellable).
PLATFORM_OS_API bool waitCancellable(const WaitRequest& request);
// Asks an open question for several files (the request's multiSelect is
// set) and answers the chosen paths; none when cancelled.
PLATFORM_OS_API std::vector<std::wstring> askFileNames(FileDialogRequest request);

// A sink for tests: answers scripted replies in order (the default answer
// when none is left) and records every request.
class PLATFORM_OS_API ScriptedPromptResponder : public PromptSink {
public:
    void queueAnswer(int answer);
    void queueFileName(std::optional<std::wstring> fileName);
    // Queues a file name picked under the 1-based filter `filterIndex`.
    void queueFileName(std::optional<std::wstring> fileName, int filterIndex);

    int messageBox(const MessageBoxRequest& request) override;
    std::optional<std::wstring> fileDialog(const FileDialogRequest& request) override;

    std::vector<MessageBoxRequest> messageBoxes() const;
    std::vector<FileDialogRequest> fileDialogs() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::deque<int> m_answers;
    std::deque<std::optional<std::wstring>> m_fileNames;
    std::deque<int> m_filterIndexes;  // one per queued file name; 0 leaves the request's
    std::vector<MessageBoxRequest> m_messageBoxes;
    std::vector<FileDialogRequest> m_fileDialogs;
};

// Installs a sink for the life of the object and restores the previous one.
class PLATFORM_OS_API ScopedPromptSink {
public:
    explicit ScopedPromptSink(std::shared_ptr<PromptSink> sink);
    ~ScopedPromptSink();
    ScopedPromptSink(const ScopedPromptSink&) = delete;
    ScopedPromptSink& operator=(const ScopedPromptSink&) = delete;

private:
    std::shared_ptr<PromptSink> m_previous;
};

}  // namespace platform
