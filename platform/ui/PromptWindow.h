#pragma once

#include "platform/ui/PlatformUiExport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

// A modeless, resizable, always-on-top window holding one read-only rich
// text control that fills it: the host of a process's prompt lines. Its
// interface carries no Qt types, so libraries below the user interface can
// own one. All calls belong on the application's thread; elsewhere they do
// nothing (and the window counts as not alive there).
class PLATFORM_UI_API PromptWindow {
public:
    // One run of text with the character format it was appended with.
    struct Run {
        std::wstring text;
        uint32_t color = 0;       // 0x00BBGGRR
        int heightTwips = 0;      // character height in twips (1/20 point)
        std::wstring faceName;
    };

    // Makes the window, hidden, with the given id on its text control; null
    // when no Qt widget application exists (the window cannot be made).
    static std::unique_ptr<PromptWindow> create(int textControlId);
    // Destroys the window if it still exists.
    ~PromptWindow();
    PromptWindow(const PromptWindow&) = delete;
    PromptWindow& operator=(const PromptWindow&) = delete;

    // True while the window exists (it has not been destroyed).
    bool isAlive() const;
    // True when the window exists and is shown.
    bool isVisible() const;
    // Shows the window, or hides it.
    void setVisible(bool visible);
    // Raises the window above others without moving or resizing it.
    void bringToTop();
    // Sets the window's caption.
    void setCaption(std::wstring_view caption);
    // The window's caption.
    std::wstring caption() const;
    // The id given to the text control.
    int textControlId() const;

    // Inserts `text` at the end of the control with exactly this format
    // (every other effect cleared); a "\n" in the text starts a new line.
    void appendText(std::wstring_view text, uint32_t color, int heightTwips, std::wstring_view faceName);
    // Scrolls the text by n lines (negative: up).
    void scrollLines(int n);
    // Removes all text.
    void clearText();
    // The whole text, lines separated by "\n".
    std::wstring plainText() const;
    // The text as runs of equal format, in order; line ends appear as "\n".
    std::vector<Run> runs() const;
    // The number of the first line shown at the top of the control (0-based).
    int firstVisibleLine() const;

    // Does what the user's close box does: hides the window, keeping its text.
    void closeByUser();
    // Destroys the window itself while this object lives on (as when a
    // window is destroyed by other means); isAlive answers false afterwards.
    void destroyWindow();

private:
    PromptWindow();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace platform::ui
