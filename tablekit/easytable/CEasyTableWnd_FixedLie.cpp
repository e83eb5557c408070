/*
 * Draws a table whose leading columns stay put during sideways scrolling. The cell rectangles of
 * those columns are shifted against the scroll, and once the table is scrolled they are painted a
 * second time over the columns that slid beneath them. The frame comes last, so it lies on top of
 * both passes.
 */
#include "tablekit/easytable/CEasyTableWnd_FixedLie.h"

#include "platform/draw/Region.h"
#include "platform/draw/SystemColors.h"

namespace tablekit {

using platform::draw::Brush;
using platform::draw::DrawContext;
using platform::draw::Pen;
using platform::draw::Point;
using platform::draw::Rect;
using platform::draw::Region;

namespace {
constexpr platform::draw::ColorRef kFixedDark = 0x505050;
constexpr platform::draw::ColorRef kFixedGrey = 0x808080;
}  // namespace

void CEasyTableWnd_FixedLie::GetCellRect(int row, int col, Rect* rect) {
    CEasyTableWnd::GetCellRect(row, col, rect);
    // With m_nHPos 3 and a scroll step of 10 the shift is 30, so a fixed column the grid placed at
    // -30 returns to 0. Column 0 and columns past m_nFixedCols keep the grid's rectangle.
    if (col >= 1 && col <= m_nFixedCols) {
        const int shift = m_nHPos * GetHScrollStep();
        rect->left += shift;
        rect->right += shift;
    }
}

void CEasyTableWnd_FixedLie::DrawTable(DrawContext* pDC) {
    const Pen before = pDC->selectPen(Pen::solid(1, kFixedDark));
    DrawGridLines(pDC);
    DrawCells(pDC);
    DrawOverlay(pDC);
    // Without a scroll offset nothing lies under the fixed columns, so the second pass is skipped.
    if (m_nHPos * GetHScrollStep() >= 1) DrawFixedColumns(pDC);
    DrawFixedFrame(pDC);
    pDC->selectPen(before);
}

// Draws the fixed columns again over what scrolled underneath them.
void CEasyTableWnd_FixedLie::DrawFixedColumns(DrawContext* pDC) {
    const Rect client = GetClientRect();
    const Pen outer = pDC->selectPen(Pen::solid(1, kFixedGrey));
    for (int col = 1; col <= m_nFixedCols && col <= ColumnTotal(); ++col) {
        Rect first;
        GetCellRect(1, col, &first);
        pDC->rectangle(Rect{first.left, client.top, first.right, client.bottom});
        if (m_arHalfCols.empty()) {
            // Lines run on to the client bottom, below the last row too: header 22 and row height
            // 20 give 22, 42, 62. The minimum step of 1 keeps the loop finite when the row height
            // is 0.
            for (int y = m_nHeaderHeight; y <= client.bottom; y += std::max(1, m_nRowHeight)) {
                pDC->moveTo(Point{first.left, y});
                pDC->lineTo(Point{first.right, y});
            }
        }
        for (int row = 1; row <= m_nRows; ++row) {
            Rect cell;
            GetCellRect(row, col, &cell);
            pDC->rectangle(cell);
            DrawCell(pDC, row, col, GetItemText(row, col));
        }
        if (col == m_nFixedCols) {
            // selectPen returns the pen it replaces, so `thin` holds the 1-pixel pen, put back
            // after the line.
            const Pen thin = pDC->selectPen(Pen::solid(2, kFixedGrey));
            pDC->moveTo(Point{first.right, client.top});
            pDC->lineTo(Point{first.right, client.bottom});
            pDC->selectPen(thin);
        }
        // The column rectangle above starts at client.top and so crosses the header band; the
        // header text has to be drawn after it.
        if (m_bHeaderTexts) DrawHeaderCell(pDC, col, GetItemText(0, col));
    }
    pDC->selectPen(outer);
}

// The rounded frame: the corners outside a rounded rectangle filled with the
// light 3-D colour, dark top and left edges, light bottom and right edges.
void CEasyTableWnd_FixedLie::DrawFixedFrame(DrawContext* pDC) {
    Rect c = GetClientRect();
    c.right -= 1;
    c.bottom -= 1;
    const Region outer = Region::fromRect(Rect{c.left, c.top - 10, c.right + 10, c.bottom + 10});
    const Region inner = Region::fromRoundRect(Rect{c.left - 5, c.top + 3, c.right - 3, c.bottom - 2}, 5, 5);
    // XOR keeps what lies in exactly one region, which leaves the inner rounded area unpainted.
    pDC->fillRegion(Region::combine(outer, inner, platform::draw::RGN_XOR),
                    Brush::solid(platform::draw::sysColor(platform::draw::COLOR_3DLIGHT)));
    DrawOuterFrame(pDC, c);
}

}  // namespace tablekit
