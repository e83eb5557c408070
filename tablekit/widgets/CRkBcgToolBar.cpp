/*
 * Runs a child window of items: it paints them, tracks which one is hot, keeps the selection and
 * reports clicks to the parent. A press goes through OnClick, which refreshes the hot item with
 * OnMouseMove, moves the selection, calls the OnItemClick hook and then sends ToolbarClick. The
 * page bar is a second toolbar parented to this one, so its ToolbarClick arrives in event(),
 * becomes a GoPage call and leaves as ToolbarPage. The hot and selected flags live in the items
 * themselves, so painting, timer and clicks share them. Create must run before the timer ticks,
 * and resizing places the page bar and the anchored items.
 */
#include "tablekit/widgets/CRkBcgToolBar.h"

#include "tablekit/grid/KitFonts.h"
#include "tablekit/grid/TableKitMessages.h"
#include "tablekit/widgets/CRkMemDC.h"

#include "platform/ui/ControlId.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowMessage.h"

#include <QMouseEvent>
#include <QPointer>

#include <algorithm>
#include <cstdio>

namespace tablekit {

using namespace platform::draw;

namespace {

// Rect's right and bottom edges are exclusive, so the QRect is built from width and height;
// QRect::right() would be one less.
QRect qRectOf(const Rect& rect) { return QRect(rect.left, rect.top, rect.width(), rect.height()); }

Point clientPointOf(const QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    return Point{at.x(), at.y()};
}

// value / 100 * extent, single precision, truncated.
int percentOf(int value, int extent) { return int(float(value) / 100.0f * float(extent)); }

}  // namespace

// Fonts 0 and 1 are made here, so the first one given to AddFont gets position 2.
CRkBcgToolBar::CRkBcgToolBar() : m_timers([this](uint32_t id) { OnTimer(id); }) {
    LogFont underlined = KitLogFont(-12);
    underlined.underline = 1;
    m_arFonts.push_back(Font::create(KitLogFont(-12)));
    m_arFonts.push_back(Font::create(underlined));
    setWindowTitle(QStringLiteral("CRkBcgToolBar"));
    // Without tracking, Qt reports moves only while a button is held, and no item would turn hot
    // on plain hovering.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

CRkBcgToolBar::~CRkBcgToolBar() {
    // The timers stop first so that no tick reaches a toolbar being torn down. Deleting the page
    // bar here also takes it out of Qt's child list, so the base destructor does not delete it
    // again.
    m_timers.killAll();
    delete m_pPageBar;
}

bool CRkBcgToolBar::Create(const Rect& rect, QWidget* pParent, int nID) {
    if (pParent == nullptr) return false;
    setParent(pParent);
    setGeometry(qRectOf(rect));
    platform::ui::setControlId(this, nID);
    // The window stays hidden until the caller shows it, while the timer already runs.
    hide();
    m_timers.set(0, 100);
    return true;
}

void CRkBcgToolBar::DestroyWindow() {
    m_timers.killAll();
    hide();
    // Once it has no parent, the toolbar is no longer deleted with its host; whoever made it must
    // delete it.
    setParent(nullptr);
}

Font CRkBcgToolBar::AddFont(const LogFont& lf) {
    const Font font = Font::create(lf);
    if (!font.isNull()) m_arFonts.push_back(font);
    return font;
}

CRkBcgToolBarItem* CRkBcgToolBar::NewItem(const CRkBcgToolBarItem& model) {
    auto item = std::make_unique<CRkBcgToolBarItem>(model);
    // The item takes the background colour of this moment in place of the model's, so m_crBack
    // should be set before items are added.
    item->SetColor(m_crBack);
    // The test is for an empty list, so the first item added after RemoveAllItems is selected
    // again.
    if (m_arItems.empty()) item->m_bSelected = 1;
    m_arItems.push_back(std::move(item));
    // The pointer stays valid while more items are added, because the vector holds owners and not
    // the items, but it dies when the item is removed.
    return m_arItems.back().get();
}

CRkBcgToolBarItem* CRkBcgToolBar::AddItem(const Rect& rect, const std::string& text, const std::string& tip) {
    CRkBcgToolBarItem model = m_item;
    model.m_rect = rect;
    model.m_strText = text;
    model.m_strTip = tip;
    return NewItem(model);
}

CRkBcgToolBarItem* CRkBcgToolBar::AddItem(const CRkBcgToolBarItem& model) { return NewItem(model); }

int CRkBcgToolBar::GetCurSel() const {
    for (size_t i = 0; i < m_arItems.size(); ++i)
        if (m_arItems[i]->m_bSelected) return int(i);
    return -1;
}

bool CRkBcgToolBar::SetCurSel(int index) {
    // GetItem answers null for a negative or too large index, so such an index changes nothing and
    // sends nothing.
    if (index == GetCurSel() || GetItem(index) == nullptr) return false;
    for (auto& item : m_arItems) item->m_bSelected = 0;
    // The flag is set before the message goes out, so a parent that asks GetCurSel in its handler
    // gets the new index. OnItemClick is not called on this path.
    m_arItems[size_t(index)]->m_bSelected = 1;
    platform::ui::sendWindowMessage(parentWidget(), msg::ToolbarClick, platform::ui::wParamFromObject(this), 0);
    update();
    return true;
}

CRkBcgToolBarItem* CRkBcgToolBar::GetItem(int index) const {
    return index >= 0 && size_t(index) < m_arItems.size() ? m_arItems[size_t(index)].get() : nullptr;
}

// With duplicate ids the earliest item wins; an unknown id gives null.
CRkBcgToolBarItem* CRkBcgToolBar::FindItemById(uintptr_t id) const {
    for (const auto& item : m_arItems)
        if (item->m_nID == id) return item.get();
    return nullptr;
}

// Neither repaints nor tells the parent; a caller that wants the change seen must call update().
void CRkBcgToolBar::ClearSelection() {
    for (auto& item : m_arItems) item->m_bSelected = 0;
}

void CRkBcgToolBar::RemoveAllItems() { m_arItems.clear(); }

// The selected item may be among those removed; GetCurSel then answers -1 until another is
// selected.
void CRkBcgToolBar::RemoveNonFixedItems() {
    std::erase_if(m_arItems, [](const std::unique_ptr<CRkBcgToolBarItem>& item) { return !item->m_bFixed; });
}

void CRkBcgToolBar::SetSkin(ModuleHandle module, const std::string& bodyName) {
    m_hSkinModule = module;
    m_strBody = bodyName;
}

CRkBcgToolBarItem* CRkBcgToolBar::AddCornerButton(const std::string& text, uintptr_t id, int width, int height,
                                                  int xOffset) {
    // The shared template is changed only for this one AddItem and put back afterwards, so later
    // items do not become anchored, fixed and always drawn.
    const CRkBcgToolBarItem saved = m_item;
    m_item.m_nKind = CRkBcgToolBarItem::kText;
    m_item.m_bAnchored = 1;
    m_item.m_ptAnchorOwner = Point{100, 0};
    // Both anchors are the top-right corner (100 percent across, 0 down), which ties the item's
    // right edge to the client's right edge. PlaceAnchored works out the position; until then the
    // item sits at the origin.
    m_item.m_ptAnchorItem = Point{100, 0};
    m_item.m_ptAnchorOffset.y = 3;
    m_item.m_bFrameNormal = 0;
    m_item.m_bFrameHot = 0;
    m_item.m_bFixed = 1;
    m_item.m_bAlwaysDraw = 1;
    CRkBcgToolBarItem* item = AddItem(Rect{0, 0, width, height}, text, std::string());
    item->m_ptAnchorOffset.x = xOffset;
    item->m_nTextGap = 3;
    item->m_nID = id;
    m_item = saved;
    return item;
}

bool CRkBcgToolBar::CreatePageBar() {
    if (m_pPageBar != nullptr) return false;
    auto* bar = new CRkBcgToolBar();
    // This toolbar is the parent, which is what brings the bar's clicks to event(). The rectangle
    // is a placeholder, replaced in OnSize.
    bar->Create(Rect{1, 1, 2, 2}, this, int(kPageFirst));
    bar->m_crBack = m_crBack;
    // Without a fill the parent's background shows between the buttons.
    bar->m_bFillBack = 0;
    bar->m_bDoubleBuffer = 0;
    CRkBcgToolBarItem& model = bar->m_item;
    model.m_nKind = CRkBcgToolBarItem::kText;
    model.m_crText = rgb(0, 144, 255);
    model.m_nHotFont = 0;
    model.m_nDrawMode = 2;
    model.m_bFrameNormal = 1;
    model.m_bFrameHot = 1;
    model.m_bRoundFrame = 1;
    model.m_nCornerWidth = 15;
    model.m_nCornerHeight = 15;
    model.m_crFramePen = rgb(140, 204, 246);
    // Two ints of up to 11 characters, the slash and the end mark need 24 bytes, so 32 is enough.
    char pageText[32];
    std::snprintf(pageText, sizeof pageText, "%d/%d", m_nCurPage, m_nPageCount);
    const struct {
        const char* text;
        uintptr_t id;
    } buttons[] = {{"<<", kPageFirst}, {" <", kPagePrevious}, {" >", kPageNext}, {">>", kPageLast},
                   {pageText, kPageText}};
    const CRkBcgItemGrid grid{30, 18, 0, 0, 0};
    CRkBcgToolBarItem* last = nullptr;
    for (int n = 0; n < 5; ++n) {
        last = bar->AddItem(grid.ItemRect(n, false), buttons[n].text, std::string());
        last->m_nID = buttons[n].id;
    }
    // The page text is the last cell, so its right and bottom edges give the size of the whole
    // bar: five cells of 30 make 150 by 18.
    m_rcPageBar = Rect{0, 0, last->m_rect.right, last->m_rect.bottom};
    // The member is set before UpdatePager so that an override can reach the bar.
    m_pPageBar = bar;
    bar->show();
    UpdatePager();
    return true;
}

void CRkBcgToolBar::InvalidateItem(const Rect& rect) { update(qRectOf(rect)); }

// ---- painting ----

void CRkBcgToolBar::paintEvent(QPaintEvent*) {
    DrawContext dc(this);
    Paint(&dc);
}

// Each step paints over the one before: background, border, then items. The buffered and the
// direct path share the same sequence.
void CRkBcgToolBar::Paint(DrawContext* pDC) {
    const auto paintAll = [this](DrawContext* target) {
        DrawBackground(target);
        DrawBorder(target);
        PaintItems(target);
    };
    if (!m_bDoubleBuffer) {
        paintAll(pDC);
        return;
    }
    const Rect client = ClientRect();
    CRkMemDC buffered(pDC, &client);
    paintAll(buffered);
}

// Tiles `area` with a named bitmap and moves the start by whole bitmaps, so a shift of -1 makes
// the tiles end at a right or bottom edge: at x 200 with a bitmap 16 wide, drawing starts at 184.
// An empty name or a bitmap that cannot be loaded draws nothing.
void CRkBcgToolBar::TileSkin(DrawContext* pDC, const std::string& name, const Rect& area, int shiftX, int shiftY) {
    if (name.empty()) return;
    const Bitmap bitmap = LoadKitBitmap(m_hSkinModule, name);
    if (bitmap.isNull()) return;
    const int bw = bitmap.width();
    const int bh = bitmap.height();
    const int x0 = area.left + shiftX * bw;
    const int y0 = area.top + shiftY * bh;
    // Rounded up, and at least one: 250 pixels with a bitmap 100 wide need 3 columns, while an
    // area of no width still gets one. Edges and corners rely on this.
    const int columns = std::max(1, (area.width() + bw - 1) / bw);
    const int rows = std::max(1, (area.height() + bh - 1) / bh);
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j) pDC->bitBlt(x0 + i * bw, y0 + j * bh, bw, bh, bitmap, 0, 0, SRCCOPY);
}

void CRkBcgToolBar::DrawBackground(DrawContext* pDC) {
    const int w = width();
    const int h = height();
    if (m_bFillBack) pDC->fillRect(ClientRect(), Brush::solid(m_crBack));
    // A direction that is not tiled passes no extent, so the body is drawn once along it.
    TileSkin(pDC, m_strBody, Rect{0, 0, m_bTileAcross ? w : 0, m_bTileDown ? h : 0}, 0, 0);
    TileSkin(pDC, m_strEdges[kTop], Rect{0, 0, w, 0}, 0, 0);
    TileSkin(pDC, m_strEdges[kBottom], Rect{0, h, w, h}, 0, -1);
    TileSkin(pDC, m_strEdges[kLeft], Rect{0, 0, 0, h}, 0, 0);
    TileSkin(pDC, m_strEdges[kRight], Rect{w, 0, w, h}, -1, 0);
    // The corners come last because the edge strips run the full length and would cover them.
    TileSkin(pDC, m_strEdges[kTopLeft], Rect{0, 0, 0, 0}, 0, 0);
    TileSkin(pDC, m_strEdges[kTopRight], Rect{w, 0, w, 0}, -1, 0);
    TileSkin(pDC, m_strEdges[kBottomLeft], Rect{0, h, 0, h}, 0, -1);
    TileSkin(pDC, m_strEdges[kBottomRight], Rect{w, h, w, h}, -1, -1);
}

void CRkBcgToolBar::DrawBorder(DrawContext* pDC) {
    if (m_nBorder <= 0) return;
    const Rect client = ClientRect();
    const Pen oldPen = pDC->selectPen(Pen::solid(m_nBorder, m_crBorderBottomRight));
    // One continuous path: bottom and right with the first pen, then top and left with the second,
    // continuing from the top-right corner. The 1 is taken off because right and bottom are
    // exclusive.
    pDC->moveTo(Point{client.left, client.bottom - 1});
    pDC->lineTo(Point{client.right - 1, client.bottom - 1});
    pDC->lineTo(Point{client.right - 1, client.top});
    pDC->selectPen(Pen::solid(m_nBorder, m_crBorderTopLeft));
    pDC->lineTo(Point{client.left, client.top});
    pDC->lineTo(Point{client.left, client.bottom - 1});
    pDC->selectPen(oldPen);
}

void CRkBcgToolBar::PaintItems(DrawContext* pDC) {
    const ColorRef oldBack = pDC->setBkColor(m_crBack);
    const Rect client = ClientRect();
    pDC->intersectClipRect(client);
    const int bandTop = client.top + m_nBandTop;
    const int bandBottom = client.bottom - m_nBandBottom;
    // Both edges of an item must lie in the band; one cut by it is left out whole. With a height
    // of 200 and margins of 20 and 30 the band is 20 to 170, so an item from 160 to 180 is not
    // drawn.
    const auto inBand = [bandTop, bandBottom](int y) { return y >= bandTop && y <= bandBottom; };
    for (const auto& item : m_arItems) {
        // These exceptions keep items such as the corner buttons visible outside the band.
        if (item->m_bAlwaysDraw || item->m_nKind == CRkBcgToolBarItem::kButton || item->m_nDrawMode == 1 ||
            (inBand(item->m_rect.top) && inBand(item->m_rect.bottom))) {
            item->Draw(pDC, m_arFonts);
        }
    }
    pDC->setBkColor(oldBack);
}

// ---- pointer, timer, clicks ----

void CRkBcgToolBar::OnMouseMove(Point point) {
    // The arrow is set first and turns into the hand only if an active item is hit.
    setCursor(Qt::ArrowCursor);
    CRkBcgToolBarItem* previous = nullptr;
    for (const auto& item : m_arItems)
        if (item->m_bHot) previous = item.get();
    CRkBcgToolBarItem* target = nullptr;
    for (const auto& item : m_arItems) {
        // The first hit in list order wins where items overlap; inactive items let the search go
        // on.
        if (!item->m_bInactive && item->HitTest(point)) {
            target = item.get();
            break;
        }
    }
    if (target == nullptr) {
        for (const auto& item : m_arItems) {
            if (!item->m_bHot) continue;
            item->m_bHot = 0;
            InvalidateItem(item->m_rect);
        }
        return;
    }
    target->m_bHot = 1;
    // Repainting only on a change keeps moves within one item from causing redraws.
    if (target != previous) {
        if (previous != nullptr) {
            previous->m_bHot = 0;
            InvalidateItem(previous->m_rect);
        }
        InvalidateItem(target->m_rect);
    }
    setCursor(Qt::PointingHandCursor);
}

// Moves outside the window do not arrive here, so the tick also compares the screen position of
// the cursor with the window and clears a hot item left behind.
void CRkBcgToolBar::OnTimer(uint32_t /*id*/) {
    for (const auto& item : m_arItems) {
        if (item->m_nKind != CRkBcgToolBarItem::kBlinkingText && item->m_nKind != CRkBcgToolBarItem::kScrollingText)
            continue;
        item->Tick();
        InvalidateItem(item->m_rect);
    }
    const Point cursor = platform::ui::cursorPos();
    const QRect window(mapToGlobal(QPoint(0, 0)), size());
    if (window.contains(QPoint(cursor.x, cursor.y))) return;
    for (const auto& item : m_arItems) {
        if (!item->m_bHot) continue;
        item->m_bHot = 0;
        InvalidateItem(item->m_rect);
    }
}

// Clicking the selected item again still reports to the parent, unlike SetCurSel. A click that
// hits no active item keeps the selection and sends nothing.
void CRkBcgToolBar::OnClick(Point point, int kind) {
    // A press may come without a move before it, so the hot flag is brought up to date for this
    // point first.
    OnMouseMove(point);
    CRkBcgToolBarItem* clicked = nullptr;
    for (const auto& item : m_arItems) {
        if (!item->m_bInactive && item->m_bHot) {
            clicked = item.get();
            break;
        }
    }
    if (clicked == nullptr) return;
    for (const auto& item : m_arItems) {
        if (!item->m_bSelected) continue;
        item->m_bSelected = 0;
        InvalidateItem(item->m_rect);
    }
    clicked->m_bSelected = 1;
    // The item may be gone after the hook (a tree list rebuilds its rows), and
    // the toolbar after the parent's handler.
    const Rect place = clicked->m_rect;
    // A right press (kind 2) selects and is reported but skips the hook. An override may drop
    // items but must leave the toolbar alive, since the next lines still use it.
    if (kind == 0 || kind == 1) OnItemClick(clicked);
    QPointer<CRkBcgToolBar> self(this);
    platform::ui::sendWindowMessage(parentWidget(), msg::ToolbarClick, platform::ui::wParamFromObject(this), kind);
    if (self) InvalidateItem(place);
}

void CRkBcgToolBar::OnSize() {
    const Rect client = ClientRect();
    if (m_pPageBar != nullptr) {
        // The bar keeps 10 pixels from the right and 5 from the bottom: in a client of 400 by 300,
        // a bar of 150 by 18 goes to 240, 277.
        m_pPageBar->setGeometry(client.right - m_rcPageBar.width() - 10, client.bottom - m_rcPageBar.height() - 5,
                                m_rcPageBar.width(), m_rcPageBar.height());
        UpdatePager();
    }
    for (const auto& item : m_arItems) {
        if (!item->m_bAnchored) continue;
        PlaceAnchored(item.get());
        InvalidateItem(item->m_rect);
    }
}

// Shifts the item so that its own anchor point meets the owner's plus the offset. With a client
// 200 wide, an item 30 wide at 0, both anchors at 100 and an offset of -5, the shift is 200 - 5 -
// 30 = 165 and the right edge lands on 195. Running it again at the same size shifts by 0.
void CRkBcgToolBar::PlaceAnchored(CRkBcgToolBarItem* item) {
    const int cw = std::max(1, width());
    const int ch = std::max(1, height());
    const int rw = std::max(1, item->m_rect.width());
    const int rh = std::max(1, item->m_rect.height());
    const Point owner{percentOf(item->m_ptAnchorOwner.x, cw), percentOf(item->m_ptAnchorOwner.y, ch)};
    const Point own{item->m_rect.left + percentOf(item->m_ptAnchorItem.x, rw),
                    item->m_rect.top + percentOf(item->m_ptAnchorItem.y, rh)};
    item->m_rect = item->m_rect.offsetBy(owner.x + item->m_ptAnchorOffset.x - own.x,
                                         owner.y + item->m_ptAnchorOffset.y - own.y);
}

void CRkBcgToolBar::OnPageBarClick(intptr_t kind) {
    if (m_pPageBar != nullptr) {
        const CRkBcgToolBarItem* selected = m_pPageBar->GetSelItem();
        // OnClick has already selected the clicked button, so the selection names it. The page
        // text has id 1005, beyond kPageLast, and turns no page.
        if (selected != nullptr && selected->m_nID >= kPageFirst && selected->m_nID <= kPageLast)
            GoPage(selected->m_nID);
    }
    // Sent after GoPage, so the parent hears of the click once the hook has run; it is sent for
    // the page text too.
    platform::ui::sendWindowMessage(parentWidget(), msg::ToolbarPage, platform::ui::wParamFromObject(this), kind);
}

bool CRkBcgToolBar::event(QEvent* event) {
    if (platform::ui::WindowMessageEvent* message = platform::ui::windowMessageOf(event)) {
        // Handled here and not passed on; the parent is told through ToolbarPage instead.
        if (message->message() == msg::ToolbarClick) {
            OnPageBarClick(message->lParam());
            message->setResult(0);
            return true;
        }
    }
    return QWidget::event(event);
}

void CRkBcgToolBar::mouseMoveEvent(QMouseEvent* event) {
    OnMouseMove(clientPointOf(event));
    QWidget::mouseMoveEvent(event);
}

void CRkBcgToolBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) OnClick(clientPointOf(event), 0);
    if (event->button() == Qt::RightButton) OnClick(clientPointOf(event), 2);
    QWidget::mousePressEvent(event);
}

// Qt delivers an ordinary press first, so a double click reports kind 0 and then kind 1, and
// OnItemClick runs for both.
void CRkBcgToolBar::mouseDoubleClickEvent(QMouseEvent* event) {
    // Not passed on: Qt's default would take it for a second press.
    if (event->button() == Qt::LeftButton) OnClick(clientPointOf(event), 1);
}

void CRkBcgToolBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    OnSize();
}

}  // namespace tablekit
