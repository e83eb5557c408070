#pragma once

#include "tablekit/widgets/CRkBcgToolBarItem.h"

#include "platform/ui/WindowTimers.h"

#include <QWidget>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace tablekit {

// Ids of the page bar's buttons and page text.
inline constexpr uintptr_t kPageFirst = 1001;
inline constexpr uintptr_t kPagePrevious = 1002;
inline constexpr uintptr_t kPageNext = 1003;
inline constexpr uintptr_t kPageLast = 1004;
inline constexpr uintptr_t kPageText = 1005;

// A child window showing items (CRkBcgToolBarItem) on a painted background:
// a colour, a tiled body bitmap and up to eight frame bitmaps (the kit's
// registry, by module and name), with an optional two-colour border. It
// tracks the pointer (hot item, hand cursor), keeps one selected item,
// animates blinking and scrolling items on a 100 ms timer (id 0) and tells
// its parent of clicks with 0x6401 (this toolbar, click kind 0 left press,
// 1 left double click, 2 right press; 0 from SetCurSel) and of page-bar
// clicks with 0x6402. The members are public; users set them directly.
class CRkBcgToolBar : public QWidget {
public:
    // Indices of the frame bitmaps in m_strEdges.
    enum Edge { kTop, kBottom, kLeft, kRight, kTopLeft, kTopRight, kBottomLeft, kBottomRight };

    CRkBcgToolBar();
    ~CRkBcgToolBar() override;
    CRkBcgToolBar(const CRkBcgToolBar&) = delete;
    CRkBcgToolBar& operator=(const CRkBcgToolBar&) = delete;

    int m_nBandTop = 0;     // top of the visible band, from the client top
    int m_nBandBottom = 0;  // bottom of the band, from the client bottom
    int m_bDoubleBuffer = 1;
    ModuleHandle m_hSkinModule = nullptr;
    std::string m_strBody;  // tiled over the client area
    int m_bTileAcross = 0;
    int m_bTileDown = 0;
    std::array<std::string, 8> m_strEdges;
    int m_nBorder = 0;  // border line width; 0: none
    platform::draw::ColorRef m_crBorderTopLeft = platform::draw::rgb(0, 0, 0);
    platform::draw::ColorRef m_crBorderBottomRight = platform::draw::rgb(255, 255, 255);
    int m_bFillBack = 1;
    platform::draw::ColorRef m_crBack = platform::draw::rgb(8, 152, 248);
    CRkBcgToolBarItem m_item;  // the template every new item copies
    std::vector<std::unique_ptr<CRkBcgToolBarItem>> m_arItems;
    std::vector<platform::draw::Font> m_arFonts;  // 0 "宋体" -12, 1 the same underlined
    int m_nPageCount = 0;
    int m_nCurPage = 0;  // counted from 1
    CRkBcgToolBar* m_pPageBar = nullptr;  // owned child
    platform::draw::Rect m_rcPageBar;

    // Makes the window a hidden child of `pParent` at `rect` with the id and
    // starts the 100 ms timer. Answers false without a parent.
    bool Create(const platform::draw::Rect& rect, QWidget* pParent, int nID);
    // Stops the timer and takes the window from its parent, hidden; the
    // object and its items stay (a host dialog that ends calls it).
    void DestroyWindow();

    // Appends a font; answers it, or a null font (nothing added) when it
    // cannot be made. Items refer to fonts by their position.
    platform::draw::Font AddFont(const platform::draw::LogFont& lf);
    // Appends a copy of the template item (or of `model`) coloured with the
    // background colour; the first item of the toolbar is selected.
    CRkBcgToolBarItem* AddItem(const platform::draw::Rect& rect, const std::string& text, const std::string& tip);
    CRkBcgToolBarItem* AddItem(const CRkBcgToolBarItem& model);

    // The index of the first selected item, or -1.
    int GetCurSel() const;
    // Selects item `index` and tells the parent (0x6401, kind 0); false (and
    // nothing sent) when it is the selection already or no item's index.
    bool SetCurSel(int index);
    CRkBcgToolBarItem* GetItem(int index) const;
    CRkBcgToolBarItem* GetSelItem() const { return GetItem(GetCurSel()); }
    CRkBcgToolBarItem* FindItemById(uintptr_t id) const;
    void ClearSelection();
    void RemoveAllItems();
    // Removes every item whose fixed flag is clear; fixed ones keep their order.
    void RemoveNonFixedItems();
    void SetSkin(ModuleHandle module, const std::string& bodyName);

    // A text item anchored `xOffset` from the client's top-right corner, 3
    // pixels down, placed at every resize.
    CRkBcgToolBarItem* AddCornerButton(const std::string& text, uintptr_t id, int width, int height, int xOffset);
    // Makes the page bar (150 by 18: "<<", " <", " >", ">>" and "%d/%d");
    // false when there is one.
    bool CreatePageBar();

    // Hooks of the information lists.
    virtual void UpdatePager() {}
    virtual void GoPage(uintptr_t /*id*/) {}
    virtual void OnItemClick(CRkBcgToolBarItem* /*item*/) {}
    // Draws the items of the visible band (and those drawn anyway).
    virtual void PaintItems(platform::draw::DrawContext* pDC);

    // The handlers, called by the Qt events and by tests.
    void OnMouseMove(platform::draw::Point point);
    // The timer tick (any id): animation, and the hot item cleared once the
    // cursor has left the window.
    void OnTimer(uint32_t id);
    // A click of kind 0, 1 or 2 at a client point.
    void OnClick(platform::draw::Point point, int kind);
    void OnSize();
    bool IsTimerRunning(uint32_t id) const { return m_timers.isRunning(id); }
    // Paints the whole toolbar into `pDC` (background, border, items).
    void Paint(platform::draw::DrawContext* pDC);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    platform::draw::Rect ClientRect() const { return platform::draw::Rect{0, 0, width(), height()}; }
    void InvalidateItem(const platform::draw::Rect& rect);
    CRkBcgToolBarItem* NewItem(const CRkBcgToolBarItem& model);

private:
    void DrawBackground(platform::draw::DrawContext* pDC);
    void DrawBorder(platform::draw::DrawContext* pDC);
    void TileSkin(platform::draw::DrawContext* pDC, const std::string& name, const platform::draw::Rect& area,
                  int shiftX, int shiftY);
    void PlaceAnchored(CRkBcgToolBarItem* item);
    void OnPageBarClick(intptr_t kind);

    platform::ui::WindowTimers m_timers;
};

}  // namespace tablekit
