// The header row of the definition-driven table: bitmap strips of the shown
// columns, or shaded header cells with centred lines of text.

#include "tablekit/easytable/CEasyTableWnd.h"

#include "tablekit/grid/KitBitmaps.h"

#include "platform/draw/Font.h"

#include <cstdlib>

namespace tablekit {

using platform::draw::ColorRef;
using platform::draw::DrawContext;
using platform::draw::Pen;
using platform::draw::Point;
using platform::draw::Rect;

namespace {

constexpr ColorRef kHeaderCellTop = platform::draw::rgb(230, 228, 220);
constexpr ColorRef kHeaderCellBottom = platform::draw::rgb(210, 208, 200);
constexpr ColorRef kHeaderColumnLine = 0x808080;

// bottom + (top - bottom) * part / whole per channel, truncated toward zero.
ColorRef MixHeaderShade(int part, int whole) {
    const auto channel = [&](int shift) {
        const int bottom = int((kHeaderCellBottom >> shift) & 0xFF);
        const int top = int((kHeaderCellTop >> shift) & 0xFF);
        return uint32_t(bottom + (top - bottom) * part / whole) << shift;
    };
    return channel(0) | channel(8) | channel(16);
}

// The lines of a header text: every line ends at a line feed, the last one
// at the end of the text (so "" gives one empty line, "a\nb" two lines).
std::vector<std::string> HeaderTextLines(const std::string& text) {
    std::vector<std::string> lines;
    const std::string all = text + "\n";
    size_t start = 0;
    for (size_t end = all.find('\n'); end != std::string::npos; end = all.find('\n', start)) {
        lines.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

void CEasyTableWnd::DrawHeaderBitmap(DrawContext* pDC, int bitmapId) {
    if (bitmapId == 0) return;
    const platform::draw::Bitmap bitmap = LoadKitBitmap(bitmapId);
    if (bitmap.isNull()) return;
    const int scrolled = -m_nXOffset;
    const int height = GetClientRect().height();
    int sum = 0;
    int x = 0;
    for (int col : m_arVisibleCols) {
        if (col < 1 || size_t(col) >= m_arColPos.size()) continue;
        const int left = m_arColPos[size_t(col - 1)];
        const int width = m_arColPos[size_t(col)] - left;
        if (sum + width >= scrolled) {
            const int cut = sum < scrolled ? scrolled - sum : 0;
            pDC->bitBlt(x, 0, width - cut, height, bitmap, left + cut, 0, platform::draw::SRCCOPY);
            x += width - cut;
        }
        sum += width;
    }
}

void CEasyTableWnd::DrawHeaderTexts(DrawContext* pDC) {
    const int columns = m_arVisibleCols.empty() ? ColumnCountOfTable() : int(m_arVisibleCols.size());
    for (int col = 1; col <= columns; ++col) DrawHeaderCell(pDC, col, GetItemText(0, col));
}

void CEasyTableWnd::DrawHeaderCell(DrawContext* pDC, int col, const std::string& text) {
    const std::vector<std::string> lines = HeaderTextLines(text);
    Rect cell;
    GetCellRect(0, col, &cell);
    const int height = cell.height();
    if (height <= 0) return;
    // Shading: the bottom colour below 5/6 of the height, a blend upwards,
    // the top colour above.
    const int shadeTop = height * 5 / 6;
    const int step = shadeTop / 64 >= 2 ? shadeTop / 64 : 1;
    pDC->fillSolidRect(Rect{cell.left, cell.top + shadeTop, cell.right, cell.bottom}, kHeaderCellBottom);
    int band = shadeTop;
    while (band > step) {
        band -= step;
        pDC->fillSolidRect(Rect{cell.left, cell.top + band, cell.right, cell.top + band + step},
                           MixHeaderShade(shadeTop - band, shadeTop));
    }
    const int topBand = cell.top + band - 1;
    pDC->fillSolidRect(Rect{cell.left, topBand, cell.right, topBand + height - shadeTop}, kHeaderCellTop);
    // Column lines at every boundary of the grid.
    const Pen oldPen = pDC->selectPen(Pen::solid(1, kHeaderColumnLine));
    int x = m_nXOffset;
    for (int width : m_arColWidths) {
        x += width;
        pDC->moveTo(Point{x, cell.top});
        pDC->lineTo(Point{x, cell.bottom});
    }
    pDC->selectPen(oldPen);
    // The lines as a block, centred when the font is lower than a share of the cell.
    const int count = int(lines.size());
    int lineHeight = height / count;
    int offset = 0;
    const int fontHeight = std::abs(m_lfCell.height);
    if (lineHeight > fontHeight) {
        lineHeight = fontHeight;
        offset = (height - lineHeight * count) / 2;
    }
    for (int i = 0; i < count; ++i) {
        const Rect lineBand{cell.left, offset + i * lineHeight, cell.right, offset + (i + 1) * lineHeight};
        DrawHeaderLine(pDC, col, lineBand, lines[size_t(i)]);
    }
}

void CEasyTableWnd::DrawHeaderLine(DrawContext* pDC, int, Rect band, const std::string& line) {
    const platform::draw::Font oldFont = pDC->selectFont(platform::draw::Font::create(m_lfCell));
    const ColorRef oldColor = pDC->setTextColor(0);
    const int oldMode = pDC->setBkMode(platform::draw::TRANSPARENT);
    const unsigned oldAlign = pDC->setTextAlign(platform::draw::TA_CENTER | platform::draw::TA_TOP);
    const int fontHeight = std::abs(m_lfCell.height);
    pDC->textOut((band.left + band.right) / 2, (band.top + band.bottom) / 2 - fontHeight / 2 + 1, line);
    pDC->setTextAlign(oldAlign);
    pDC->setBkMode(oldMode);
    pDC->setTextColor(oldColor);
    pDC->selectFont(oldFont);
}

}  // namespace tablekit
