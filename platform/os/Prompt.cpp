/*
 * Routes message boxes, file dialogs and cancellable waits to one installed sink that decides how
 * they are answered. The free functions fetch it through promptSink(), which holds the mutex only
 * while copying the pointer, so a long dialog does not keep it locked and a replaced sink lives
 * until its call returns. Until another sink is installed, prompts are logged to stderr and
 * answered with the default button or a cancel. ScriptedPromptResponder answers from queues and
 * records the requests, and ScopedPromptSink swaps a sink in for its own lifetime.
 */
#include "platform/os/Prompt.h"

#include "platform/os/MessagePump.h"
#include "platform/os/TextCodec.h"

#include <algorithm>
#include <cstdio>

namespace platform {

namespace {

class LoggingPromptSink : public PromptSink {
public:
    int messageBox(const MessageBoxRequest& request) override {
        int answer = messageBoxDefaultAnswer(request.flags);
        std::fprintf(stderr, "[message box] %s: %s -> %d\n", wideToUtf8(request.caption).c_str(),
                     wideToUtf8(request.text).c_str(), answer);
        return answer;
    }
    std::optional<std::wstring> fileDialog(const FileDialogRequest& request) override {
        std::fprintf(stderr, "[file dialog] %s: cancelled (no window)\n", wideToUtf8(request.title).c_str());
        return std::nullopt;
    }
};

std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<PromptSink>& currentSink() {
    static std::shared_ptr<PromptSink> sink = std::make_shared<LoggingPromptSink>();
    return sink;
}

}  // namespace

// The order matters: messageBoxDefaultAnswer() indexes this list with the default-button bits. The
// list is never empty, which the front() fallback there relies on.
std::vector<int> messageBoxButtons(unsigned flags) {
    switch (flags & MB_TYPEMASK) {
        case MB_OKCANCEL: return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO: return {IDYES, IDNO};
        case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
        case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
        default: return {IDOK};
    }
}

int messageBoxDefaultAnswer(unsigned flags) {
    std::vector<int> buttons = messageBoxButtons(flags);
    // MB_DEFBUTTON2 is 0x100, so the shift gives index 1, which is IDNO for MB_YESNO.
    // MB_DEFBUTTON3 gives 2, past the end of that list, and the answer is IDYES.
    std::size_t index = (flags & MB_DEFMASK) >> 8;
    // A default button past the last one falls back to the first, as Windows does.
    return index < buttons.size() ? buttons[index] : buttons.front();
}

std::shared_ptr<PromptSink> promptSink() {
    std::lock_guard<std::mutex> lock(sinkMutex());
    return currentSink();
}

std::shared_ptr<PromptSink> setPromptSink(std::shared_ptr<PromptSink> sink) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    std::shared_ptr<PromptSink> previous = currentSink();
    // A null `sink` brings in a fresh logging sink, so currentSink() is never null and callers
    // need no check.
    currentSink() = sink ? std::move(sink) : std::make_shared<LoggingPromptSink>();
    return previous;
}

int messageBox(std::wstring_view text, std::wstring_view caption, unsigned flags, void* owner) {
    MessageBoxRequest request{std::wstring(text), std::wstring(caption), flags, owner};
    return promptSink()->messageBox(request);
}

int messageBoxGbk(std::string_view text, std::string_view caption, unsigned flags, void* owner) {
    return messageBox(gbkToWide(text), gbkToWide(caption), flags, owner);
}

std::optional<std::wstring> askFileName(const FileDialogRequest& request) {
    return promptSink()->fileDialog(request);
}

// This base version never reports a cancel: it repeats waitStep until that answers true, pumping
// messages in between, and a missing step counts as finished.
bool PromptSink::waitCancellable(const WaitRequest& request) {
    if (!request.waitStep) return true;
    while (!request.waitStep(50)) pumpMessages();
    return true;
}

bool waitCancellable(const WaitRequest& request) { return promptSink()->waitCancellable(request); }

std::vector<std::wstring> askFileNames(FileDialogRequest request) {
    request.save = false;
    request.pickFolder = false;
    request.multiSelect = true;
    const std::optional<std::wstring> answer = promptSink()->fileDialog(request);
    std::vector<std::wstring> names;
    if (!answer) return names;
    // Names are separated by NUL characters and empty parts are dropped. For "a", NUL, "b" (size
    // 3) the first pass ends at 1 and the second starts at 2, finds no NUL and is capped at 3;
    // start then becomes 4 and the loop ends.
    for (size_t start = 0; start <= answer->size();) {
        const size_t end = std::min(answer->find(L'\0', start), answer->size());
        if (end > start) names.push_back(answer->substr(start, end - start));
        start = end + 1;
    }
    return names;
}

void ScriptedPromptResponder::queueAnswer(int answer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.push_back(answer);
}

void ScriptedPromptResponder::queueFileName(std::optional<std::wstring> fileName) {
    queueFileName(std::move(fileName), 0);
}

void ScriptedPromptResponder::queueFileName(std::optional<std::wstring> fileName, int filterIndex) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Both queues grow and shrink together under the lock, so their front entries belong to the
    // same dialog.
    m_fileNames.push_back(std::move(fileName));
    m_filterIndexes.push_back(filterIndex);
}

int ScriptedPromptResponder::messageBox(const MessageBoxRequest& request) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Recorded before answering, so requests that fall back to the default are kept too.
    m_messageBoxes.push_back(request);
    if (m_answers.empty()) return messageBoxDefaultAnswer(request.flags);
    int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

std::optional<std::wstring> ScriptedPromptResponder::fileDialog(const FileDialogRequest& request) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fileDialogs.push_back(request);
    if (m_fileNames.empty()) return std::nullopt;
    auto fileName = std::move(m_fileNames.front());
    m_fileNames.pop_front();
    const int filterIndex = m_filterIndexes.front();
    m_filterIndexes.pop_front();
    // A cancelled answer or an index of 0 leaves the caller's filter choice untouched.
    if (fileName && filterIndex > 0 && request.filterIndex != nullptr) *request.filterIndex = filterIndex;
    return fileName;
}

std::vector<MessageBoxRequest> ScriptedPromptResponder::messageBoxes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messageBoxes;
}

std::vector<FileDialogRequest> ScriptedPromptResponder::fileDialogs() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fileDialogs;
}

void ScriptedPromptResponder::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.clear();
    m_fileNames.clear();
    m_filterIndexes.clear();
    m_messageBoxes.clear();
    m_fileDialogs.clear();
}

ScopedPromptSink::ScopedPromptSink(std::shared_ptr<PromptSink> sink) : m_previous(setPromptSink(std::move(sink))) {}

// Puts back the sink seen at construction, whatever is installed by now, so nested scopes must end
// in reverse order.
ScopedPromptSink::~ScopedPromptSink() { setPromptSink(m_previous); }

}  // namespace platform
