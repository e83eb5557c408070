#pragma once

#include "tablekit/grid/KitBitmaps.h"

#include "platform/draw/DrawContext.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tablekit {

// The no-colour value: every bit set.
inline constexpr platform::draw::ColorRef kNoColor = 0xFFFFFFFF;

// One cell of the skinned toolbar and of the information lists: a rectangle
// in the owner's client area with an optional bitmap (from the kit's bitmap
// registry by module and name), a text, an optional second text, colours,
// frame settings and state flags. It has no window; it draws itself into
// the context the owner passes, with the owner's font list. The members are
// public; owners set them directly and copy items freely. Texts are GBK.
class CRkBcgToolBarItem {
public:
    // Kinds of item.
    static constexpr int kButton = 0;
    static constexpr int kText = 1;
    static constexpr int kBlinkingText = 2;
    static constexpr int kScrollingText = 3;

    platform::draw::Rect m_rect;
    std::string m_strDisplay;  // the text as last laid out (possibly shortened with "..")
    int m_nBlink = 0;
    int m_nScroll = 0;
    platform::draw::Size m_sizeText;
    platform::draw::Size m_sizeText2;
    int m_nNewRow = -10;  // cell reflow of the information lists; -10: none
    int m_nNewCol = -10;
    int m_nDrawMode = 0;  // 1: drawn even outside the owner's visible band
    int m_nRow = -10;     // row in an information list; -1: header row
    int m_nCol = -10;
    int m_bFixed = 0;       // not moved by paging, kept by RemoveNonFixedItems
    int m_bAlwaysDraw = 0;  // drawn whatever the visible band
    int m_bGrowToFit = 0;   // a text that does not fit widens the rectangle
    int m_bHot = 0;
    int m_bSelected = 0;
    uintptr_t m_nID = 0;  // the owner's id (page-bar buttons 1001-1005; tree rows: their node)
    int m_nKind = kButton;
    std::string m_strText;
    std::string m_strText2;  // drawn after the text in the text kinds
    std::string m_strTip;    // kept; the toolbar shows no tips
    int m_bInactive = 0;     // a label or disabled item: not hot, not clickable
    platform::draw::ColorRef m_crBase = 0;
    ModuleHandle m_hBmpModule = nullptr;
    std::string m_strBmpName;
    int m_bTransparent = 1;
    platform::draw::ColorRef m_crTransparent = platform::draw::rgb(192, 192, 192);
    int m_bBmpAbove = 1;  // 1: bitmap centred at the top, text at the bottom; 0: bitmap at the left
    int m_nMargin = 5;
    int m_nTextGap = 3;
    int m_nTextAlign = 0;  // bitmap at the left: 0 after the bitmap, 1 centred, 2 right
    int m_bFrameNormal = 0;
    int m_bFrameHot = 1;
    int m_bRoundFrame = 0;
    platform::draw::ColorRef m_crFrameTopLeft = platform::draw::rgb(172, 168, 153);
    platform::draw::ColorRef m_crFrameBottomRight = platform::draw::rgb(255, 255, 255);
    int m_nFramePenWidth = 1;
    int m_nCornerWidth = 20;
    int m_nCornerHeight = 20;
    platform::draw::ColorRef m_crFramePen = platform::draw::rgb(0, 255, 255);
    int m_nFont = 0;
    int m_nHotFont = 1;  // font 1 of the owner is the underlined font
    platform::draw::ColorRef m_crText = platform::draw::rgb(0, 0, 255);
    platform::draw::ColorRef m_crHotText = platform::draw::rgb(255, 0, 0);
    platform::draw::ColorRef m_crText2 = platform::draw::rgb(128, 128, 128);
    platform::draw::ColorRef m_crInactiveText = platform::draw::rgb(192, 192, 192);
    int m_nBlinkPeriod = 10;
    platform::draw::ColorRef m_crBlink = platform::draw::rgb(255, 0, 0);
    platform::draw::ColorRef m_crShadow = platform::draw::rgb(255, 255, 255);
    platform::draw::ColorRef m_crButtonText = platform::draw::rgb(48, 48, 48);
    platform::draw::ColorRef m_crLight = platform::draw::rgb(192, 192, 192);
    platform::draw::ColorRef m_crDark = platform::draw::rgb(192, 192, 192);
    int m_bAnchored = 0;  // the owner places the item again on every resize
    platform::draw::Point m_ptAnchorOwner;   // per cent of the owner's client width and height
    platform::draw::Point m_ptAnchorItem;    // per cent of the item's width and height
    platform::draw::Point m_ptAnchorOffset;  // pixels

    // Stores the base colour and derives dark = c / 1.4 and light =
    // c + (255 - c) * 0.4 per channel (single precision, truncated).
    void SetColor(platform::draw::ColorRef base);
    // One animation step: blinking items count 1 to period + 1 round, hot
    // or not; scrolling items move on unless hot.
    void Tick();
    // True when the point lies in the rectangle (right and bottom excluded).
    bool HitTest(platform::draw::Point point) const;
    // True when the full text, in the context's current font, is no wider than the rectangle.
    bool TextFits(platform::draw::DrawContext* pDC) const;
    // Lays the text out in `font`: CR LF becomes two spaces, sizes are
    // measured, and a text too wide for the rectangle widens it (grow to
    // fit) or is shortened to a prefix and ".." (never inside a character;
    // scrolling texts keep their length).
    void LayoutText(platform::draw::DrawContext* pDC, const platform::draw::Font& font);
    // Draws the item with the owner's fonts.
    void Draw(platform::draw::DrawContext* pDC, const std::vector<platform::draw::Font>& fonts);

private:
    // Draws the bitmap, if it loads; answers where the text may start.
    int DrawBitmap(platform::draw::DrawContext* pDC);
    // Where the laid-out text goes, from where it may start.
    platform::draw::Point TextOrigin(int textStart) const;
    void Shade(platform::draw::DrawContext* pDC) const;
    void DrawFrame(platform::draw::DrawContext* pDC) const;
    void DrawButton(platform::draw::DrawContext* pDC, const std::vector<platform::draw::Font>& fonts);
    void DrawTextKind(platform::draw::DrawContext* pDC, const std::vector<platform::draw::Font>& fonts);
};

// Places items in a row or a column: the n-th cell's rectangle.
struct CRkBcgItemGrid {
    int m_nCellWidth = 50;
    int m_nCellHeight = 50;
    int m_nLeftMargin = 20;
    int m_nTopMargin = 5;
    int m_nGap = 5;

    platform::draw::Rect ItemRect(int n, bool vertical) const;
};

}  // namespace tablekit
