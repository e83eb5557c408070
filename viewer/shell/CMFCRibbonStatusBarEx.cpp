/*
 * Shows status text and a progress bar that is rebuilt on each resize and, in marquee mode,
 * stepped by a timer. Changes are repainted at once rather than left to the event loop.
 */
#include "viewer/shell/CMFCRibbonStatusBarEx.h"

#include <QProgressBar>

CMFCRibbonStatusBarEx::CMFCRibbonStatusBarEx(QWidget* parent)
    : platform::ui::StatusBar(parent), m_timers([this](uint32_t id) { OnTimer(id); }) {
    setResizeHandler([this] { OnSize(); });
}

void CMFCRibbonStatusBarEx::ShowStatusText(const std::wstring& text) {
    if (!setFirstPaneText(text)) return;
    repaintNow();
}

void CMFCRibbonStatusBarEx::ShowProgress(bool show, bool marquee) {
    // Records the request, even when the bar turns out too narrow for an element.
    m_progressShown = show;
    if (show) {
        const int width = freeWidth();
        if (width < kMinimumProgressWidth) return;
        QProgressBar* bar = addProgress(kProgressId, width, kProgressHeight);
        if (marquee) {
            // The framework's infinite mode: a bar that steps on its own.
            bar->setRange(0, 100);
            bar->setValue(0);
            m_timers.set(kMarqueeTimerId, kMarqueePeriodMs);
        }
    } else {
        // The timer stops before its bar goes.
        m_timers.kill(kMarqueeTimerId);
        removeProgress();
    }
    repaintNow();
}

void CMFCRibbonStatusBarEx::SetProgressRange(int n) {
    // With n at 0, Qt shows a busy indicator instead of a share.
    if (QProgressBar* bar = progress()) bar->setRange(0, n);
}

void CMFCRibbonStatusBarEx::OnSize() {
    if (!progress()) return;
    removeProgress();
    repaintNow();
    // A running marquee timer keeps running and steps the new bar.
    ShowProgress(m_progressShown, false);
}

void CMFCRibbonStatusBarEx::OnTimer(uint32_t id) {
    if (id != kMarqueeTimerId) return;
    QProgressBar* bar = progress();
    if (!bar) return;
    const int next = bar->value() + 1;
    // Wraps past the end: in a range of 0 to 100, 100 is followed by 0.
    bar->setValue(next > bar->maximum() ? bar->minimum() : next);
    bar->repaint();
}
