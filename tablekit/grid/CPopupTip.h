#pragma once

#include "platform/draw/DrawContext.h"
#include "platform/ui/WindowTimers.h"

#include <QWidget>

#include <string>

namespace tablekit {

class CListWnd;
class CTabEdit;

// The tip the grid opens at a cell: title lines (with the markup of
// DrawScriptText), an optional bitmap and an optional choice list. It opens
// without taking the focus, slightly translucent (90 %), and asks the grid
// to close it (0x1618) once the mouse has stayed off it and its list for the
// close delay. It closes on the window message WM_CLOSE and deletes itself
// once that message's handler has returned.
class CPopupTip : public QWidget {
public:
    // `className` names the window class the grid registered; kept as given.
    explicit CPopupTip(const std::string& className = std::string());
    ~CPopupTip() override;

    int m_nStyle = 0;    // 0 rectangle, 1 rounded rectangle, 2 three-dimensional panel
    int m_bAbove = 0;    // 1: the tip's bottom edge sits at the point given to Show
    int m_nIdleTicks = 0;
    platform::draw::Font m_pFont;  // "宋体", height -12, GB2312
    std::string m_strTitle;        // GBK, lines end with "\n"
    std::string m_strChoices;      // GBK, comma-separated; empty: no list
    std::string m_strClass;
    int m_nBitmap = 0;             // bitmap resource id shown at the top left; 0: none
    CListWnd* m_pList = nullptr;   // owned (a child window)
    CTabEdit* m_pEdit = nullptr;   // not owned; given to the list
    QWidget* m_hGrid = nullptr;    // the grid: the tip's parent and receiver of 0x1618

    // Stores the title with "\n" appended.
    void SetTitle(const std::string& text);
    void SetChoices(const std::string& text);
    // Measures the content, keeps the tip on the screen and shows it at the
    // screen point with the frame style (0-2; other values count as 0);
    // creates the list when there are choices and starts the 1 s timer.
    // Returns 1 when shown, 0 when the tip has no grid to belong to.
    int Show(platform::draw::Point point, int style);

    static int GetCloseDelay();
    // Sets the ticks without the mouse before the tip asks to be closed; at least 5.
    static void SetCloseDelay(int ticks);

    // True when the cursor lies in the tip's window rectangle.
    bool IsCursorOver() const;
    // True when the tip has a list and the cursor lies in the list's window rectangle.
    bool IsCursorOverList() const;
    // The timer tick (id 1, every second).
    void OnTimer(uint32_t id);
    // True while timer `id` runs.
    bool IsTimerRunning(uint32_t id) const { return m_timers.isRunning(id); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    platform::ui::WindowTimers m_timers;
};

}  // namespace tablekit
