#pragma once

#include "platform/ui/StatusBar.h"
#include "platform/ui/WindowTimers.h"

#include <cstdint>
#include <string>

// The viewer's status bar: a text pane (60161) and, while progress is
// shown, a progress element (60162, height 22) in the width the pane leaves
// free; a marquee progress steps every 10 ms on timer 60160 and wraps.
// User-interface thread only.
class CMFCRibbonStatusBarEx : public platform::ui::StatusBar {
public:
    static constexpr int kTextPaneId = 60161;
    static constexpr int kProgressId = 60162;
    static constexpr uint32_t kMarqueeTimerId = 60160;
    static constexpr int kMarqueePeriodMs = 10;
    static constexpr int kProgressHeight = 22;
    // Below this free width no progress element is added.
    static constexpr int kMinimumProgressWidth = 20;

    explicit CMFCRibbonStatusBarEx(QWidget* parent = nullptr);

    // Shows the text in the first element and repaints at once; nothing
    // without an element.
    void ShowStatusText(const std::wstring& text);
    // Shows (with a marquee, when asked) or removes the progress element.
    void ShowProgress(bool show, bool marquee);
    // Sets the progress element's range to 0..n when it exists.
    void SetProgressRange(int n);
    // The progress-shown flag.
    bool IsProgressShown() const { return m_progressShown; }
    // The timers of the bar (for tests: which run).
    platform::ui::WindowTimers& timers() { return m_timers; }
    // One tick of a timer.
    void OnTimer(uint32_t id);

private:
    // After a resize: the progress element again, at the new free width.
    void OnSize();

    bool m_progressShown = false;
    platform::ui::WindowTimers m_timers;
};
