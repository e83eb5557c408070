#pragma once

// The drawing library's one message function and its prompt window.
// ShowPrompt sends a text by code: 0-100 (and every code outside the box
// ranges and the control codes) appends a line to the prompt window, 101-200,
// 201-300 and 301-400 show information, warning and error boxes, and the
// negative control codes steer the window. Texts are GBK. User-interface
// thread only; the module state has no lock.

#include <cstdint>
#include <memory>

namespace platform::ui {
class PromptWindow;
}

namespace drawing {

// The one prompt window of a process: a modeless, resizable, always-on-top
// window whose single rich text control (id 32728) collects the lines.
class CDlgPrompt {
public:
    static constexpr int kTemplateId = 32727;
    static constexpr int kTextControlId = 32728;

    CDlgPrompt();
    ~CDlgPrompt();
    CDlgPrompt(const CDlgPrompt&) = delete;
    CDlgPrompt& operator=(const CDlgPrompt&) = delete;

    // Creates the window (hidden); false when it cannot be made, as when the
    // process has no user interface.
    bool CreatePrompt();
    // Appends one message (cut to 999 bytes) in the current colour and
    // height, adding a line end as the line-end flag says; "" does nothing.
    void AppendText(const char* text);
    // Scrolls the text by n lines when n is not 0; always true.
    bool ScrollLines(int n);
    // Removes all text; always true.
    bool ClearText();
    // True when the window exists (was created and not destroyed).
    bool IsWindowAlive() const;
    // True when the window exists and is shown.
    bool IsWindowVisible() const;
    // The window, for showing, hiding and inspection; null before creation.
    platform::ui::PromptWindow* Window() const { return m_window.get(); }

    uint32_t m_textColor = 0;    // 0x00BBGGRR of appended text
    int32_t m_textHeight = 180;  // twips of appended text
    int32_t m_lineEnd = 1;       // add a line end after a text without one

private:
    std::unique_ptr<platform::ui::PromptWindow> m_window;
};

// Reports `text` (GBK, null taken as "") by `code`; see the header comment.
void ShowPrompt(int code, const char* text);

// ShowPrompt with a printf-formatted text of at most 2999 bytes (cut at a
// character boundary). Pass outside data through "%s", never as the format.
void ShowPromptF(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));

// True when the prompt window exists and is visible.
bool IsPromptVisible();

// The process's prompt window object, or null when there is none.
CDlgPrompt* CurrentPrompt();

// The caption of the library's message boxes: the application's title (GBK).
const char* PromptCaption();

}  // namespace drawing
