/*
 * Keeps one toolbar or list cell: derives its colours, advances its animation, and paints its
 * bitmap, text and frame. Draw sends kButton to DrawButton and every other kind to DrawTextKind;
 * both draw the bitmap, lay the text out, find its origin and finish with the frame where one
 * applies. LayoutText leaves its results in m_sizeText, m_sizeText2 and m_strDisplay, so it has to
 * run before TextOrigin. Tick only moves counters, which the next Draw turns into a colour or an
 * offset.
 */
#include "tablekit/widgets/CRkBcgToolBarItem.h"

#include "platform/draw/Region.h"
#include "platform/os/TextCodec.h"

#include <algorithm>

namespace tablekit {

using namespace platform::draw;

namespace {

// The owner's font at an index; the context's default font for an index it does not have.
Font itemFontAt(const std::vector<Font>& fonts, int index) {
    return index >= 0 && size_t(index) < fonts.size() ? fonts[size_t(index)] : Font();
}

// Each channel through `change` (single precision, truncated).
template <class Change>
ColorRef mapChannels(ColorRef color, Change change) {
    return rgb(int(change(float(redOf(color)))), int(change(float(greenOf(color)))), int(change(float(blueOf(color)))));
}

// A lone CR or LF stays as it is. Two bytes replace two bytes, so the text keeps its length and
// the search can resume right behind the blanks.
void replaceLineBreaksWithBlanks(std::string& text) {
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) text.replace(at, 2, "  ");
}

}  // namespace

void CRkBcgToolBarItem::SetColor(ColorRef base) {
    m_crBase = base;
    // A channel of 200 gives 142 here (142.86 truncated) and 222 for the light colour (200 + 55 *
    // 0.4).
    m_crDark = mapChannels(base, [](float c) { return c / 1.4f; });
    m_crLight = mapChannels(base, [](float c) { return c + (255.0f - c) * 0.4f; });
}

void CRkBcgToolBarItem::Tick() {
    if (m_bHot && m_nKind != kBlinkingText) return;
    if (m_nKind == kBlinkingText) {
        // The test comes before the increment, so with a period of 10 the count reaches 11 and the
        // next step takes it through 0 to 1. DrawTextKind shows m_crBlink for counts above 5, six
        // steps out of eleven.
        if (m_nBlink > m_nBlinkPeriod) m_nBlink = 0;
        ++m_nBlink;
    } else if (m_nKind == kScrollingText) {
        ++m_nScroll;
    }
}

bool CRkBcgToolBarItem::HitTest(Point point) const { return m_rect.contains(point); }

bool CRkBcgToolBarItem::TextFits(DrawContext* pDC) const { return pDC->textExtent(m_strText).cx <= m_rect.width(); }

void CRkBcgToolBarItem::LayoutText(DrawContext* pDC, const Font& font) {
    const Font oldFont = pDC->selectFont(font);
    replaceLineBreaksWithBlanks(m_strText);
    m_sizeText = pDC->textExtent(m_strText);
    m_strDisplay = m_strText;
    m_sizeText2 = m_strText2.empty() ? Size{} : pDC->textExtent(m_strText2);
    const int extra = m_bBmpAbove ? 0 : m_nMargin + m_nTextGap + m_sizeText2.cx;
    const int needed = m_sizeText.cx + m_sizeText2.cx + extra;
    if (needed > m_rect.width()) {
        if (m_bGrowToFit) {
            m_rect.right += needed - m_rect.width();
        } else if (m_nKind != kScrollingText) {
            const int count = std::max<int>(1, int(m_strText.size() + m_strText2.size()));
            // A text narrower than one pixel a byte counts one, so the division stays defined.
            const int average = std::max(1, (m_sizeText.cx + m_sizeText2.cx) / count);
            // Without a second text, a 50 pixel rectangle with margin 5 and gap 3 leaves 42; 20
            // bytes measuring 100 pixels average 5, so 8 bytes fit. Two of them go to the dots and
            // at most 6 are kept.
            const int fitting = (m_rect.width() - extra) / average;
            // Compared as a signed number first, because a negative count would turn into a huge
            // size_t. With room for two bytes or fewer only the dots remain.
            const size_t kept = fitting - 2 > 0 ? platform::gbkCutLength(m_strText, size_t(fitting - 2)) : 0;
            m_strDisplay = m_strText.substr(0, kept) + "..";
            m_sizeText = pDC->textExtent(m_strDisplay);
        }
    }
    pDC->selectFont(oldFont);
}

// With left 10, margin 5 and a 16 pixel bitmap at the left, the text may start at 31; without a
// picture, at 15. TextOrigin ignores the answer when the bitmap sits above.
int CRkBcgToolBarItem::DrawBitmap(DrawContext* pDC) {
    const int noBitmapStart = m_rect.left + m_nMargin;
    if (m_hBmpModule == nullptr || m_strBmpName.empty()) return noBitmapStart;
    // Loaded for this one drawing, as the resource was.
    const Bitmap bitmap = LoadKitBitmap(m_hBmpModule, m_strBmpName);
    if (bitmap.isNull()) return noBitmapStart;
    const int w = bitmap.width();
    const int h = bitmap.height();
    const int x = m_bBmpAbove ? m_rect.left + (m_rect.width() - w) / 2 : m_rect.left + m_nMargin;
    const int y = m_bBmpAbove ? m_rect.top + m_nMargin : m_rect.top + (m_rect.height() - h) / 2;
    if (m_bTransparent) {
        pDC->transparentBlt(x, y, w, h, bitmap, 0, 0, w, h, m_crTransparent);
    } else {
        pDC->bitBlt(x, y, w, h, bitmap, 0, 0, SRCCOPY);
    }
    return x + w;
}

Point CRkBcgToolBarItem::TextOrigin(int textStart) const {
    const int w = m_sizeText.cx;
    const int h = m_sizeText.cy;
    if (m_bBmpAbove) return Point{m_rect.left + (m_rect.width() - w) / 2, m_rect.bottom - h - m_nTextGap};
    const int y = m_rect.top + (m_rect.height() - h) / 2;
    switch (m_nTextAlign) {
    case 1: return Point{textStart + (m_rect.width() - w) / 2, y};
    case 2: return Point{textStart + m_rect.width() - w, y};
    default: return Point{textStart + m_nTextGap, y};
    }
}

// Reads back what is already on the surface, so background, bitmap and text are tinted together,
// and a second pass without repainting would tint them further. Hot darkens (100 becomes 83);
// selected alone lightens (100 becomes 124).
void CRkBcgToolBarItem::Shade(DrawContext* pDC) const {
    const bool darken = m_bHot != 0;
    for (int y = m_rect.top + 1; y < m_rect.bottom - 1; ++y) {
        for (int x = m_rect.left + 1; x < m_rect.right - 1; ++x) {
            const ColorRef pixel = pDC->getPixel(Point{x, y});
            if (pixel == CLR_INVALID) continue;
            pDC->setPixel(Point{x, y}, darken ? mapChannels(pixel, [](float c) { return c / 1.2f; })
                                              : mapChannels(pixel, [](float c) { return c + (255.0f - c) * 0.16f; }));
        }
    }
}

void CRkBcgToolBarItem::DrawFrame(DrawContext* pDC) const {
    const bool marked = m_bHot || m_bSelected;
    if (!(marked ? m_bFrameHot : m_bFrameNormal)) return;
    const bool shaded = marked && m_nKind == kButton;
    if (!m_bRoundFrame) {
        if (shaded) Shade(pDC);
        pDC->draw3dRect(m_rect, m_crFrameTopLeft, m_crFrameBottomRight);
        return;
    }
    if (shaded) {
        // The rectangle is in logical units while the clip region is taken in device units, so the
        // shape is shifted by the difference: if logical left 20 maps to device 50, it moves by
        // 30.
        const Point origin = pDC->logicalToDevice(Point{m_rect.left, m_rect.top});
        const Region shape = Region::fromRoundRect(m_rect, m_nCornerWidth, m_nCornerHeight)
                                 .offsetBy(origin.x - m_rect.left, origin.y - m_rect.top);
        pDC->selectClipRegion(shape);
        Shade(pDC);
        pDC->removeClip();
    }
    const Pen oldPen = pDC->selectPen(Pen::solid(m_nFramePenWidth, m_crFramePen));
    // The empty brush keeps roundRect from filling over the bitmap and text already drawn.
    const Brush oldBrush = pDC->selectBrush(NULL_BRUSH);
    pDC->roundRect(m_rect, Size{m_nCornerWidth, m_nCornerHeight});
    pDC->selectBrush(oldBrush);
    pDC->selectPen(oldPen);
}

void CRkBcgToolBarItem::DrawButton(DrawContext* pDC, const std::vector<Font>& fonts) {
    const int textStart = DrawBitmap(pDC);
    const Font font = itemFontAt(fonts, m_nFont);
    LayoutText(pDC, font);
    const Point origin = TextOrigin(textStart);
    const Font oldFont = pDC->selectFont(font);
    const int oldMode = pDC->setBkMode(TRANSPARENT);
    const ColorRef oldColor = pDC->textColor();
    // The full text, clipped to the width of what the layout could show.
    const Rect place{origin.x, origin.y, origin.x + m_sizeText.cx, origin.y + m_sizeText.cy};
    const ColorRef first = m_bInactive ? m_crLight : m_crButtonText;
    const ColorRef second = m_bInactive ? m_crDark : m_crShadow;
    Rect target = place;
    pDC->setTextColor(first);
    pDC->drawText(m_strText, target, DT_CENTER);
    // The second colour goes on top of the first, one pixel right and down. The default m_crLight
    // and m_crDark are equal, so an inactive button then gets a single pass.
    if (second != first) {
        target = place.offsetBy(1, 1);
        pDC->setTextColor(second);
        pDC->drawText(m_strText, target, DT_CENTER);
    }
    pDC->setTextColor(oldColor);
    pDC->setBkMode(oldMode);
    pDC->selectFont(oldFont);
    if (!m_bInactive) DrawFrame(pDC);
}

void CRkBcgToolBarItem::DrawTextKind(DrawContext* pDC, const std::vector<Font>& fonts) {
    const int textStart = DrawBitmap(pDC);
    const Font font = itemFontAt(fonts, m_nFont);
    LayoutText(pDC, font);
    Point origin = TextOrigin(textStart);
    if (m_nKind == kScrollingText) {
        const int shift = m_nScroll * 2;
        origin.x -= shift;
        // Moved past its own width: start again from the right.
        if (shift > m_sizeText.cx) m_nScroll = -m_rect.width() / 2 + 1;
    }
    // Hot wins over inactive, and inactive over blinking. Sizes and origin stay those measured
    // with m_nFont, so the hot font does not move the text.
    Font drawFont = font;
    ColorRef color = m_crText;
    if (m_bHot) {
        drawFont = itemFontAt(fonts, m_nHotFont);
        color = m_crHotText;
    } else if (m_bInactive) {
        color = m_crInactiveText;
    } else if (m_nKind == kBlinkingText && m_nBlink > m_nBlinkPeriod / 2) {
        color = m_crBlink;
    }
    const Font oldFont = pDC->selectFont(drawFont);
    const int oldMode = pDC->setBkMode(TRANSPARENT);
    const ColorRef oldColor = pDC->setTextColor(color);
    pDC->intersectClipRect(m_rect);
    Rect target{origin.x, origin.y, origin.x + m_sizeText.cx, origin.y + m_sizeText.cy};
    pDC->drawText(m_strDisplay, target, DT_CENTER);
    if (!m_strText2.empty()) {
        pDC->selectFont(font);
        pDC->setTextColor(m_crText2);
        Rect second{target.right, target.top, target.right + m_sizeText2.cx, target.top + m_sizeText2.cy};
        pDC->drawText(m_strText2, second, DT_CENTER);
    }
    pDC->removeClip();
    pDC->setTextColor(oldColor);
    pDC->setBkMode(oldMode);
    pDC->selectFont(oldFont);
    DrawFrame(pDC);
}

void CRkBcgToolBarItem::Draw(DrawContext* pDC, const std::vector<Font>& fonts) {
    if (m_nKind == kButton) {
        DrawButton(pDC, fonts);
    } else {
        DrawTextKind(pDC, fonts);
    }
}

// With the default sizes, cell 2 of a row has left 130 (2 * 55 + 20), top 5, right 180 and bottom
// 55; in a column it has left 20 and top 115.
Rect CRkBcgItemGrid::ItemRect(int n, bool vertical) const {
    const int left = vertical ? m_nLeftMargin : n * (m_nCellWidth + m_nGap) + m_nLeftMargin;
    const int top = vertical ? n * (m_nCellHeight + m_nGap) + m_nTopMargin : m_nTopMargin;
    return Rect{left, top, left + m_nCellWidth, top + m_nCellHeight};
}

}  // namespace tablekit
