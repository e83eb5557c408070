#include "drawing/DlgPrompt.h"

#include "platform/os/Folders.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/PromptWindow.h"
#include "platform/ui/UiApplication.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace drawing {

namespace {

constexpr std::size_t kAppendBufferBytes = 1000;
constexpr std::size_t kFormatBufferBytes = 3000;
const char kFaceName[] = "宋体";

struct PromptState {
    // Guards the window and the flag below; held by the thread that shows a
    // prompt (re-entered when showing pumps queued prompts of other threads).
    std::recursive_mutex mutex;
    std::unique_ptr<CDlgPrompt> window;
    bool needsCreating = true;
    std::atomic<bool> enabled{true};
};

// The window lives until the process ends and is never destroyed at exit:
// by then the user interface it belongs to is gone.
PromptState& state() {
    static PromptState& prompt = *new PromptState;
    return prompt;
}

bool isTrue(const char* text) { return std::strcmp(text, "TRUE") == 0; }

void showBox(const char* text, unsigned icon) {
    platform::messageBoxGbk(text, PromptCaption(), platform::MB_OK | icon);
}

// Makes sure a prompt window object exists, replacing one whose window died.
void ensurePromptWindow() {
    PromptState& prompt = state();
    if (prompt.window && !prompt.window->IsWindowAlive()) {
        prompt.window.reset();
        prompt.needsCreating = true;
    }
    if (!prompt.window) prompt.needsCreating = true;
    if (!prompt.needsCreating) return;
    prompt.window = std::make_unique<CDlgPrompt>();
    prompt.window->CreatePrompt();  // a failure is retried by the next call
    prompt.needsCreating = false;
}

void showOnTop(CDlgPrompt& window) {
    if (platform::ui::PromptWindow* shown = window.Window()) {
        shown->setVisible(true);
        shown->bringToTop();
    }
}

void setShown(CDlgPrompt& window, bool visible) {
    if (platform::ui::PromptWindow* shown = window.Window()) shown->setVisible(visible);
}

}  // namespace

CDlgPrompt::CDlgPrompt() = default;
CDlgPrompt::~CDlgPrompt() = default;

bool CDlgPrompt::CreatePrompt() {
    m_window = platform::ui::PromptWindow::create(kTextControlId);
    return m_window != nullptr;
}

bool CDlgPrompt::IsWindowAlive() const { return m_window && m_window->isAlive(); }

bool CDlgPrompt::IsWindowVisible() const { return m_window && m_window->isVisible(); }

void CDlgPrompt::AppendText(const char* text) {
    if (text == nullptr || *text == '\0' || !m_window) return;
    std::string line = platform::cutGbk(text, kAppendBufferBytes - 1);
    std::wstring face = platform::gbkToWide(kFaceName);
    bool endsLine = !line.empty() && line.back() == '\n';
    if (endsLine) line.pop_back();
    m_window->appendText(platform::gbkToWide(line), m_textColor, m_textHeight, face);
    if (endsLine || m_lineEnd) {
        m_window->appendText(L"\r\n", m_textColor, m_textHeight, face);
        m_window->scrollLines(1);
    }
}

bool CDlgPrompt::ScrollLines(int n) {
    if (n != 0 && m_window) m_window->scrollLines(n);
    return true;
}

bool CDlgPrompt::ClearText() {
    if (m_window) m_window->clearText();
    return true;
}

namespace {

bool isBoxCode(int code) { return code >= 101 && code <= 400; }

unsigned boxIcon(int code) {
    if (code <= 200) return platform::MB_ICONINFORMATION;
    return code <= 300 ? platform::MB_ICONWARNING : platform::MB_ICONERROR;
}

// How a prompt reaches the window's thread.
enum class Arrival {
    Direct,  // called there: earlier events (other threads' prompts among them) run first, then its box
    Queued,  // handed over by another thread, whose box is shown there
};

// One prompt on the thread of the user interface (or on any thread when the
// process has none).
void promptHere(int code, const char* text, Arrival arrival) {
    PromptState& prompt = state();
    std::lock_guard<std::recursive_mutex> lock(prompt.mutex);
    // Queued prompts are already delivered in turn by the event loop; pumping
    // here would run the later ones first.
    if (arrival == Arrival::Direct) platform::ui::processPendingEvents();
    ensurePromptWindow();
    CDlgPrompt& window = *prompt.window;

    switch (code) {
        case -1111: window.ClearText(); return;
        case -1112: window.ScrollLines(std::atoi(text)); return;
        case -5555: window.m_textHeight = std::atoi(text); return;
        case -6666: window.m_textColor = uint32_t(std::atoi(text)); return;
        case -7777:
            showOnTop(window);
            if (window.Window()) window.Window()->setCaption(platform::gbkToWide(text));
            return;
        case -8889: window.m_lineEnd = isTrue(text) ? 1 : 0; return;
        case -9999: setShown(window, isTrue(text)); return;
        case -8899:
            prompt.window.reset();
            prompt.needsCreating = true;
            return;
        default: break;
    }

    if (code > 100 && code < 1000)
        setShown(window, false);
    else
        showOnTop(window);

    if (!isBoxCode(code))
        window.AppendText(text);
    else if (arrival == Arrival::Direct)
        showBox(text, boxIcon(code));
}

// A prompt from a thread other than the user interface's: its window work
// goes to that thread in turn with the thread's earlier prompts; a message
// box is shown at once (the prompt sink brings it to the user interface)
// and waits for its answer, as it does there.
void promptFromOtherThread(int code, const char* text) {
    std::string copy(text);
    platform::ui::postToApplicationThread([code, copy] { promptHere(code, copy.c_str(), Arrival::Queued); });
    if (isBoxCode(code)) showBox(copy.c_str(), boxIcon(code));
}

}  // namespace

void ShowPrompt(int code, const char* text) {
    if (text == nullptr) text = "";
    PromptState& prompt = state();
    if (code == -8888) {
        prompt.enabled = isTrue(text);
        return;
    }
    if (!prompt.enabled) return;
    if (platform::ui::offApplicationThread()) {
        promptFromOtherThread(code, text);
        return;
    }
    promptHere(code, text, Arrival::Direct);
}

void ShowPromptF(int code, const char* format, ...) {
    if (format == nullptr) format = "";
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int needed = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (needed > 0) {
        text.resize(std::size_t(needed) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(std::size_t(needed));
    }
    va_end(again);
    // The text goes out in a buffer of 3000 bytes, cut at a character boundary.
    text = platform::cutGbk(text, kFormatBufferBytes - 1);
    ShowPrompt(code, text.c_str());
}

bool IsPromptVisible() {
    const PromptState& prompt = state();
    return prompt.window && prompt.window->IsWindowVisible();
}

CDlgPrompt* CurrentPrompt() { return state().window.get(); }

const char* PromptCaption() {
    static const std::string caption = platform::utf8ToGbk(platform::programPath().stem().string());
    return caption.c_str();
}

}  // namespace drawing
