/*
 * Shows a wrapped list of choices behind two scroll arrows and passes a clicked choice to a text
 * editor. SetItems fills m_arItems, CountRows gives the shown items their rectangles, and
 * painting, hit tests and the timers then work from those rectangles. Mouse moves mark one item
 * hot, and a press acts on that mark instead of testing the position again. Scrolling changes
 * m_nFirst, which ShownItems turns into the set of visible items. The arrows must stay at indices
 * 0 and 1, because layout, scrolling and clicks rely on it.
 */
#include "tablekit/grid/CListWnd.h"

#include "tablekit/grid/CTabEdit.h"
#include "tablekit/grid/KitFonts.h"
#include "tablekit/grid/TableKitMessages.h"

#include "platform/ui/ControlId.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowMessage.h"

#include <QMouseEvent>

#include <algorithm>

namespace tablekit {

using namespace platform::draw;

void CListWndItem::Measure(DrawContext* pDC, const Font& font) {
    const Font old = pDC->selectFont(font);
    m_size = pDC->textExtent(m_strText);
    pDC->selectFont(old);
}

void CListWndItem::SetPos(Point point) { m_rc = Rect{point.x, point.y, point.x + m_size.cx, point.y + m_size.cy}; }

void CListWndItem::Draw(DrawContext* pDC, const Font& font) const {
    const Font oldFont = pDC->selectFont(font);
    const ColorRef oldColor = pDC->setTextColor(m_bHot ? rgb(255, 0, 0) : rgb(0, 0, 255));
    pDC->setBkColor(rgb(255, 255, 128));
    // Draw is const, so drawText works on a copy and the stored layout rectangle stays as it is.
    Rect target = m_rc;
    pDC->drawText(m_strText, target, 0);
    pDC->setTextColor(oldColor);
    pDC->selectFont(oldFont);
}

CListWnd::CListWnd() : m_pFont(Font::create(KitLogFont())), m_timers([this](uint32_t id) { OnTimer(id); }) {
    setMouseTracking(true);
    setWindowTitle(QStringLiteral("CListWnd"));
}

CListWnd::~CListWnd() = default;

int CListWnd::SetItems(const std::string& text) {
    m_arItems.clear();
    m_arItems.push_back(CListWndItem{{}, "←", {}, 0});
    m_arItems.push_back(CListWndItem{{}, "→ ", {}, 0});
    std::string piece;
    for (size_t i = 0; i < text.size(); ++i) {
        // The text "a,b," gives the choices "a" and "b,", so the answer is 4 with the arrows.
        // Empty text still adds one empty choice and answers 3.
        const bool last = i + 1 == text.size();
        // A comma ends a piece, except the text's last byte, which always
        // belongs to the last piece. A comma is never part of a GBK character.
        if (text[i] == ',' && !last) {
            m_arItems.push_back(CListWndItem{{}, piece, {}, 0});
            piece.clear();
        } else {
            piece.push_back(text[i]);
        }
    }
    m_arItems.push_back(CListWndItem{{}, piece, {}, 0});
    return int(m_arItems.size());
}

std::vector<size_t> CListWnd::ShownItems() const {
    std::vector<size_t> shown;
    for (size_t i = 0; i < m_arItems.size(); ++i) {
        // With m_nFirst at 2 the shown indices are 0, 1, 4, 5 and so on; a negative m_nFirst
        // counts as 0.
        if (i < 2 || i >= size_t(2 + std::max(0, m_nFirst))) shown.push_back(i);
    }
    return shown;
}

int CListWnd::CountRows(int width, DrawContext* pDC) {
    int x = 1;
    int y = 1;
    int rows = 1;
    for (size_t index : ShownItems()) {
        CListWndItem& item = m_arItems[index];
        item.Measure(pDC, m_pFont);
        // In a window 100 wide, a first item of 60 moves x to 66. An item of 40 no longer fits in
        // the remaining 34 and starts a new row.
        if (width - x < item.m_size.cx) {
            x = 1;
            y += item.m_size.cy;
            ++rows;
        }
        item.SetPos(Point{x, y});
        x += item.m_size.cx + 5;
    }
    return rows;
}

bool CListWnd::Create(const Rect& rect, QWidget* pParent, int id) {
    m_pOwner = pParent;
    setParent(pParent);
    setGeometry(rect.left, rect.top, rect.width(), rect.height());
    platform::ui::setControlId(this, id);
    hide();
    return m_timers.set(0, 5) && m_timers.set(1, 5);
}

Point CListWnd::CursorInClient() const {
    const Point screen = platform::ui::cursorPos();
    const QPoint client = mapFromGlobal(QPoint(screen.x, screen.y));
    return Point{client.x(), client.y()};
}

bool CListWnd::ClearHot() {
    bool changed = false;
    for (CListWndItem& item : m_arItems) {
        // The old mark has to be read before it is cleared, so that the caller learns whether a
        // repaint is needed.
        changed = changed || item.m_bHot;
        item.m_bHot = 0;
    }
    return changed;
}

void CListWnd::OnTimer(uint32_t id) {
    if (m_arItems.size() < 2) return;
    const Point cursor = CursorInClient();
    if (id == 0 && m_arItems[0].m_rc.contains(cursor)) {
        // From zero, the 11th tick scrolls, after about 55 ms. Going back to 9 makes every second
        // tick scroll from then on, about every 10 ms.
        if (++m_nLeftTicks > 10) {
            m_nFirst = std::max(0, m_nFirst - 1);
            m_nLeftTicks = 9;
            m_bRefill = 1;
            update();
        }
    } else if (id == 1 && m_arItems[1].m_rc.contains(cursor)) {
        if (++m_nRightTicks > 10) {
            // The limit keeps the last choice in view: 7 items are 2 arrows and 5 choices, so
            // m_nFirst stops at 4. With arrows alone the result is 0.
            m_nFirst = std::max(0, std::min(m_nFirst + 1, int(m_arItems.size()) - 3));
            m_nRightTicks = 9;
            m_bRefill = 1;
            update();
        }
    }
    if (!Rect{0, 0, width(), height()}.contains(cursor)) ClearHot();
}

void CListWnd::paintEvent(QPaintEvent*) {
    DrawContext dc(this);
    dc.setBkColor(m_clrBack);
    dc.intersectClipRect(Rect{0, 0, width(), height()});
    if (m_bRefill) {
        dc.fillSolidRect(Rect{0, 0, width() - 1, height()}, rgb(255, 255, 128));
        m_bRefill = 0;
    }
    // Layout is redone at each paint, so hit tests on shown items use the positions last drawn.
    CountRows(width(), &dc);
    for (size_t index : ShownItems()) m_arItems[index].Draw(&dc, m_pFont);
}

void CListWnd::mouseMoveEvent(QMouseEvent* event) {
    if (ClearHot()) update();
    const QPoint at = event->position().toPoint();
    // Scrolled-off choices keep the rectangles of an earlier layout, so testing all of m_arItems
    // here could hit an item that is not on screen.
    for (size_t index : ShownItems()) {
        CListWndItem& item = m_arItems[index];
        if (!item.m_rc.contains(Point{at.x(), at.y()})) continue;
        if (index < 2) {
            // Moving the mouse on an arrow restarts the wait, so scrolling begins only when the
            // pointer rests.
            m_nLeftTicks = 0;
            m_nRightTicks = 0;
        }
        item.m_bHot = 1;
        update();
        break;
    }
    QWidget::mouseMoveEvent(event);
}

void CListWnd::mousePressEvent(QMouseEvent* event) {
    if (m_pEdit == nullptr || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Starting at 2 leaves the arrows out: a press on one writes nothing to the editor, yet both
    // messages below are still sent.
    for (size_t i = 2; i < m_arItems.size(); ++i) {
        if (!m_arItems[i].m_bHot) continue;
        m_pEdit->show();
        // The choice must be in the editor before EditCommit goes out, since that message commits
        // the editor's text.
        m_pEdit->SetWindowText(m_arItems[i].m_strText);
        m_pEdit->SetSel(0, -1);
        break;
    }
    // The grid closes its tip (this list with it, once this handler has
    // returned) and commits the editor's text.
    QWidget* grid = m_pEdit->parentWidget();
    platform::ui::sendWindowMessage(grid, msg::Typing, 0, 0);
    platform::ui::sendWindowMessage(grid, msg::EditCommit, 0, 0);
}

}  // namespace tablekit
