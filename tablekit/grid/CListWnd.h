#pragma once

#include "platform/draw/DrawContext.h"
#include "platform/ui/WindowTimers.h"

#include <QWidget>

#include <string>
#include <vector>

namespace tablekit {

class CTabEdit;

// One entry of the choice list: its text, its size in the list's font and
// where it was last laid out (client coordinates).
struct CListWndItem {
    platform::draw::Rect m_rc;
    std::string m_strText;  // GBK
    platform::draw::Size m_size;
    int m_bHot = 0;

    // Sets m_size from the text's extent in `font`.
    void Measure(platform::draw::DrawContext* pDC, const platform::draw::Font& font);
    // Places the item with its top-left corner at `point`.
    void SetPos(platform::draw::Point point);
    // Draws the text into m_rc: red when hot, else blue, on the tip's yellow.
    void Draw(platform::draw::DrawContext* pDC, const platform::draw::Font& font) const;
};

// The tip's list of short choices, laid out like words in a paragraph. Item
// 0 is the left arrow "←", item 1 the right arrow "→ "; resting the mouse on
// an arrow scrolls the choices. A click on a choice writes it into the
// grid's text editor, and any click then tells the grid to close the tip
// (0x1615) and commit the editor (0x1602).
class CListWnd : public QWidget {
public:
    CListWnd();
    ~CListWnd() override;

    QWidget* m_pOwner = nullptr;
    platform::draw::ColorRef m_clrBack = platform::draw::rgb(255, 255, 255);
    platform::draw::Font m_pFont;  // "宋体", height -12, GB2312
    std::vector<CListWndItem> m_arItems;
    int m_nFirst = 0;  // the first choice shown (0 = the first choice)
    CTabEdit* m_pEdit = nullptr;  // not owned
    int m_nLeftTicks = 0;
    int m_nRightTicks = 0;
    int m_bRefill = 0;

    // Replaces the items: the two arrows, then the comma-separated choices
    // of `text` (GBK, any length); empty pieces count, and a text ending in a
    // comma keeps that comma on its last choice. Answers the item count.
    int SetItems(const std::string& text);
    // Lays the shown items out for a window `width` pixels wide and answers
    // the number of rows (at least 1).
    int CountRows(int width, platform::draw::DrawContext* pDC);
    // Makes the list a child of `pParent` at `rect` (parent's client
    // coordinates) with the control id, hidden, and starts its two 5 ms timers.
    bool Create(const platform::draw::Rect& rect, QWidget* pParent, int id);
    // The timer tick (ids 0 and 1): scrolling while the cursor rests on an arrow.
    void OnTimer(uint32_t id);
    // True while timer `id` runs.
    bool IsTimerRunning(uint32_t id) const { return m_timers.isRunning(id); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Indices of the items shown: the arrows and the choices from m_nFirst on.
    std::vector<size_t> ShownItems() const;
    bool ClearHot();
    platform::draw::Point CursorInClient() const;
    platform::ui::WindowTimers m_timers;
};

}  // namespace tablekit
