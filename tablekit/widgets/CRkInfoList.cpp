/*
 * Lays cells out in rows and columns under a header row, pages through them, and shows a tree as
 * such rows. CellRect supplies the positions from sizes and a cell template that InitSkin fills,
 * so that call belongs before any cells are added. GoPage moves m_nFirstRow and the body
 * rectangles together, then UpdatePager refreshes the page bar. The tree list walks its nodes into
 * rows, keeps each node's address as the cell id, and on an expander click flips the node and
 * builds the rows again.
 */
#include "tablekit/widgets/CRkInfoList.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace tablekit {

using namespace platform::draw;

namespace {

constexpr ColorRef kSkinFrame = rgb(127, 157, 185);

// The header band's colour at row y of 26: white at the top to light blue.
ColorRef skinBandColor(int y) {
    // Multiplying before dividing keeps the steps even in whole numbers: row 10 gives (239, 245,
    // 251), and row 25 the end colour (214, 228, 245).
    const int t = std::clamp(y, 0, 25);
    return rgb(255 - t * 41 / 25, 255 - t * 27 / 25, 255 - t * 10 / 25);
}

Bitmap skinPiece(int width, int height, const std::function<ColorRef(int x, int y)>& colorAt) {
    Bitmap bitmap = Bitmap::create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) bitmap.setPixel(x, y, colorAt(x, y));
    return bitmap;
}

// The header bitmap: a small table on white (the cells' transparent colour).
ColorRef headerGlyphColor(int x, int y) {
    const bool inside = x >= 2 && x <= 18 && y >= 3 && y <= 16;
    if (!inside) return rgb(255, 255, 255);
    if (x == 2 || x == 18 || y == 3 || y == 16 || y == 7 || y == 11 || x == 8) return kSkinFrame;
    if (y < 7) return rgb(70, 130, 200);
    return rgb(255, 255, 255);
}

// Registers the list's frame and header pictures, at the sizes its skin
// expects, under the kit's module unless the deliverable registered its own.
void registerInfoListSkin() {
    const ModuleHandle module = KitModule();
    const struct {
        const char* name;
        int width;
        int height;
        std::function<ColorRef(int, int)> colorAt;
    } pieces[] = {
        {"IDB_BMP_T", 24, 26, [](int, int y) { return y == 0 ? kSkinFrame : skinBandColor(y); }},
        {"IDB_BMP_B", 24, 1, [](int, int) { return kSkinFrame; }},
        {"IDB_BMP_L", 1, 26, [](int, int) { return kSkinFrame; }},
        {"IDB_BMP_TL", 4, 4, [](int x, int y) { return x == 0 || y == 0 ? kSkinFrame : skinBandColor(y); }},
        {"IDB_BMP_TR", 34, 26, [](int x, int y) { return x == 33 || y == 0 ? kSkinFrame : skinBandColor(y); }},
        {"IDB_BMP_BL", 4, 4, [](int x, int y) { return x == 0 || y == 3 ? kSkinFrame : rgb(255, 255, 255); }},
        {"IDB_BMP_BR", 9, 9, [](int x, int y) { return x == 8 || y == 8 ? kSkinFrame : rgb(255, 255, 255); }},
        {"IDB_BMP_TT", 21, 19, headerGlyphColor},
    };
    for (const auto& piece : pieces) {
        if (LoadKitBitmap(module, piece.name).isNull())
            RegisterKitBitmap(module, piece.name, skinPiece(piece.width, piece.height, piece.colorAt));
    }
}

}  // namespace

CRkInfoList::CRkInfoList() {
    m_nBandTop = 28;
    m_nBandBottom = 20;
}

CRkInfoList::~CRkInfoList() = default;

void CRkInfoList::InitSkin() {
    registerInfoListSkin();
    m_crBack = rgb(255, 255, 255);
    m_hSkinModule = KitModule();
    m_strEdges[kTop] = "IDB_BMP_T";
    m_strEdges[kBottom] = "IDB_BMP_B";
    m_strEdges[kLeft] = "IDB_BMP_L";
    m_strEdges[kRight] = "IDB_BMP_L";
    m_strEdges[kTopLeft] = "IDB_BMP_TL";
    m_strEdges[kTopRight] = "IDB_BMP_TR";
    m_strEdges[kBottomLeft] = "IDB_BMP_BL";
    m_strEdges[kBottomRight] = "IDB_BMP_BR";
    m_item.m_nKind = CRkBcgToolBarItem::kText;
    m_item.m_crTransparent = rgb(255, 255, 255);
    m_item.m_hBmpModule = KitModule();
    m_item.m_bBmpAbove = 0;
    m_item.m_nTextGap = 10;
    AddHeaderBitmap(0, KitModule(), "IDB_BMP_TT", 1);
    m_nRowHeight = 19;
    m_nLeftStart = 5;
    m_nRowGap = 2;
}

// A column past the last one gets zero width at the row's right end. With InitSkin's sizes and a
// top band of 28, row 2 runs from 72 (28 + 2 + 2 * 21) to 91. m_nFirstRow plays no part: the
// result is the place the row has on the first page.
Rect CRkInfoList::CellRect(int row, int col) const {
    const int columns = int(m_nColWidth.size());
    int left = m_nLeftStart;
    for (int c = 0; c < std::min(col, columns); ++c) left += m_nColWidth[size_t(c)];
    const int width = col >= 0 && col < columns ? m_nColWidth[size_t(col)] : 0;
    if (row == -1) return Rect{left, 0, left + width, m_nBandTop};
    const int top = m_nBandTop + m_nRowGap + row * (m_nRowHeight + m_nRowGap);
    return Rect{left, top, left + width, top + m_nRowHeight};
}

CRkBcgToolBarItem* CRkInfoList::AddCell(int row, int col, const std::string& text, const std::string& tip) {
    CRkBcgToolBarItem* cell = AddItem(CellRect(row, col), text, tip);
    cell->m_nMargin = 0;
    cell->m_nDrawMode = 0;
    cell->m_nRow = row;
    cell->m_nCol = col;
    cell->m_bFrameNormal = 0;
    cell->m_bFrameHot = 0;
    return cell;
}

CRkBcgToolBarItem* CRkInfoList::AddBitmapCell(int row, int col, ModuleHandle module, const std::string& bitmapName) {
    CRkBcgToolBarItem* cell = AddCell(row, col, std::string(), std::string());
    cell->m_hBmpModule = module;
    cell->m_strBmpName = bitmapName;
    return cell;
}

CRkBcgToolBarItem* CRkInfoList::AddHeaderItem(int col, int align) {
    auto cell = std::make_unique<CRkBcgToolBarItem>(m_item);
    cell->m_rect = CellRect(-1, col);
    // An inactive cell is drawn in m_crInactiveText, so the normal text colour is copied there to
    // keep the header from looking greyed. Changing m_crText alone afterwards does not show.
    cell->m_bInactive = 1;
    cell->m_crInactiveText = cell->m_crText;
    cell->m_nTextAlign = align;
    cell->m_nDrawMode = 1;
    cell->m_nRow = -1;
    cell->m_nCol = col;
    // Header cells have their own vector, so paging and row counts pass them by. It owns them; the
    // returned pointer stays good while the vector grows, because only the unique_ptr moves.
    m_arHeaderItems.push_back(std::move(cell));
    return m_arHeaderItems.back().get();
}

CRkBcgToolBarItem* CRkInfoList::AddHeaderText(int col, const std::string& text, int align) {
    CRkBcgToolBarItem* cell = AddHeaderItem(col, align);
    cell->m_strText = text;
    return cell;
}

CRkBcgToolBarItem* CRkInfoList::AddHeaderBitmap(int col, ModuleHandle module, const std::string& bitmapName,
                                                int align) {
    CRkBcgToolBarItem* cell = AddHeaderItem(col, align);
    cell->m_hBmpModule = module;
    cell->m_strBmpName = bitmapName;
    return cell;
}

CRkBcgToolBarItem* CRkInfoList::GetCell(int row, int col) const {
    const auto& cells = row >= 0 ? m_arItems : m_arHeaderItems;
    for (const auto& cell : cells)
        if (cell->m_nRow == row && cell->m_nCol == col) return cell.get();
    return nullptr;
}

// A height of 300 with bands of 28 and 20 leaves 252, which at 21 a row holds 12 rows. The result
// is never below 1, so callers can divide by it even in a tiny window.
int CRkInfoList::RowsPerPage() const {
    const int band = (height() - m_nBandBottom) - m_nBandTop;
    return std::max(1, band / std::max(1, m_nRowHeight + m_nRowGap));
}

// Goes by the highest row in use, so gaps count as rows; cells without a row (-10) do not, and an
// empty list gives 0.
int CRkInfoList::RowCount() const {
    int highest = -1;
    for (const auto& cell : m_arItems) highest = std::max(highest, cell->m_nRow);
    return highest + 1;
}

int CRkInfoList::PageCount() const {
    const int perPage = RowsPerPage();
    return (RowCount() + perPage - 1) / perPage;
}

void CRkInfoList::UpdatePager() {
    const int perPage = RowsPerPage();
    m_nPageCount = PageCount();
    m_nCurPage = m_nFirstRow / perPage + 1;
    if (m_pPageBar == nullptr) return;
    const bool atStart = m_nCurPage == 1 && m_nFirstRow == 0;
    // The first row need not be a multiple of the page size: with 25 rows at 12 a page, kPageLast
    // stops at row 13, and the second test finds the end (13 + 12). An empty list is at both ends,
    // so all four buttons turn inactive.
    const bool atEnd = m_nCurPage == m_nPageCount || m_nFirstRow + perPage >= RowCount();
    for (const auto& button : m_pPageBar->m_arItems) {
        button->m_bInactive = 0;
        if (button->m_nID == kPageFirst || button->m_nID == kPagePrevious) button->m_bInactive = atStart;
        if (button->m_nID == kPageNext || button->m_nID == kPageLast) button->m_bInactive = atEnd;
    }
    if (CRkBcgToolBarItem* text = m_pPageBar->FindItemById(kPageText)) {
        char pageText[32];
        std::snprintf(pageText, sizeof pageText, "%d/%d", m_nCurPage, m_nPageCount);
        text->m_strText = pageText;
    }
    m_pPageBar->update();
}

void CRkInfoList::MoveBodyRows(int dy) {
    for (const auto& cell : m_arItems)
        if (!cell->m_bFixed) cell->m_rect = cell->m_rect.offsetBy(0, dy);
}

// Paging shifts the cells' rectangles themselves, so m_nFirstRow must change by the same number of
// rows or the two drift apart. One page of 12 rows with a step of 21 moves the cells by 252
// pixels.
void CRkInfoList::GoPage(uintptr_t id) {
    const int step = m_nRowHeight + m_nRowGap;
    const int perPage = RowsPerPage();
    const int rows = RowCount();
    int rowsUp = 0;  // rows the page moves towards the end
    switch (id) {
    case kPageFirst:
        if (m_nFirstRow == 0) return;
        rowsUp = -m_nFirstRow;
        break;
    case kPagePrevious:
        if (m_nFirstRow == 0) return;
        rowsUp = -std::min(m_nFirstRow, perPage);
        break;
    case kPageNext:
        if (m_nFirstRow + perPage >= rows) return;
        rowsUp = perPage;
        break;
    case kPageLast:
        if (m_nFirstRow + perPage > rows) return;
        rowsUp = rows - perPage - m_nFirstRow;
        break;
    default: return;
    }
    MoveBodyRows(-rowsUp * step);
    m_nFirstRow += rowsUp;
    UpdatePager();
    update();
}

void CRkInfoList::PaintItems(DrawContext* pDC) {
    CRkBcgToolBar::PaintItems(pDC);
    const ColorRef oldBack = pDC->setBkColor(m_crBack);
    for (const auto& cell : m_arHeaderItems) cell->Draw(pDC, m_arFonts);
    pDC->setBkColor(oldBack);
}

// Flows the cells in reading order into the columns, letting a wide text span several. The
// rectangles change even when apply is false; only the row and column numbers wait for it.
void CRkInfoList::ReflowCells(bool apply) {
    const std::unique_ptr<DrawContext> measure = DrawContext::createScreen();
    int flowRow = 0;
    int flowCol = 0;
    // Places the cell from the flow position on, spanning columns until its
    // text fits or the row ends; answers whether it fits.
    const auto place = [&](CRkBcgToolBarItem* cell) {
        const Rect first = CellRect(flowRow, flowCol);
        cell->m_rect = Rect{first.left, first.top, first.right, first.bottom};
        // At least one column is taken. With three columns of 50, a text of 80 from column 0 ends
        // at the right of column 1 and leaves flowCol at 2.
        do {
            cell->m_rect.right = CellRect(flowRow, flowCol).right;
            ++flowCol;
        } while (!cell->TextFits(measure.get()) && flowCol < m_nColCount);
        return cell->TextFits(measure.get());
    };
    const int rows = RowCount();
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < m_nColCount; ++col) {
            CRkBcgToolBarItem* cell = GetCell(row, col);
            if (cell == nullptr) continue;
            if (flowCol == m_nColCount) {
                flowCol = 0;
                ++flowRow;
            }
            // Taken before place moves flowCol. A cell that began at column 0 already had the
            // whole row, so a retry on the next one would gain nothing.
            const bool fromRowStart = flowCol == 0;
            if (!place(cell) && !fromRowStart) {
                flowCol = 0;
                ++flowRow;
                place(cell);
            }
            // Only noted here: GetCell still searches by the old numbers, and renumbering during
            // the loop could make a cell match twice. The column noted is the last one spanned,
            // not the first.
            cell->m_nNewRow = flowRow;
            cell->m_nNewCol = flowCol - 1;
        }
    }
    if (!apply) return;
    for (const auto& cell : m_arItems) {
        if (cell->m_nNewRow == -10 || cell->m_nNewCol == -10) continue;
        cell->m_nRow = cell->m_nNewRow;
        cell->m_nCol = cell->m_nNewCol;
    }
}

// ---- tree list ----

namespace {

void setTreeDepths(CRkInfoTreeNode& node, int depth) {
    node.m_nDepth = depth;
    for (const auto& child : node.m_arChildren) setTreeDepths(*child, depth + 1);
}

bool treeHolds(const CRkInfoTreeNode& node, const CRkInfoTreeNode* wanted) {
    // Compares addresses without following wanted, so it can be asked about a value that points to
    // no node.
    if (&node == wanted) return true;
    return std::any_of(node.m_arChildren.begin(), node.m_arChildren.end(),
                       [wanted](const std::unique_ptr<CRkInfoTreeNode>& child) { return treeHolds(*child, wanted); });
}

}  // namespace

void CRkInfoTreeList::Build() {
    // AddNodeRows indents by depth, so the depths come first. Rebuild does not set them again.
    setTreeDepths(m_root, 0);
    m_root.m_bExpanded = 1;
    AddNodeRows(m_root);
}

CRkInfoTreeNode* CRkInfoTreeList::FindNode(CRkInfoTreeNode* node, uint32_t id) {
    if (node == nullptr) return nullptr;
    if (node->m_nID == id) return node;
    if (node->m_nKind == CRkInfoTreeNode::kLeaf) return nullptr;
    for (const auto& child : node->m_arChildren)
        if (CRkInfoTreeNode* found = FindNode(child.get(), id)) return found;
    return nullptr;
}

// Adds one row for the node and then for its visible descendants, parent before children, with
// m_nNextRow as the counter shared by the whole walk.
void CRkInfoTreeList::AddNodeRows(CRkInfoTreeNode& node) {
    const int row = m_nNextRow;
    // The address serves as the id, so a node must stay where it is while its rows exist.
    const uintptr_t reference = reinterpret_cast<uintptr_t>(&node);
    const bool leaf = node.m_nKind == CRkInfoTreeNode::kLeaf;
    CRkBcgToolBarItem* expander = nullptr;
    if (!leaf) {
        expander = AddBitmapCell(row, 0, m_hSkinModule, node.m_bExpanded ? m_strExpandedBmp : m_strCollapsedBmp);
        // At depth 2 with an indent of 16 the expander moves 32 pixels right and is 16 wide,
        // whatever the column's width.
        expander->m_rect.left += node.m_nDepth * m_nIndent;
        expander->m_rect.right = expander->m_rect.left + m_nIndent;
        expander->m_nID = reference;
    }
    CRkBcgToolBarItem* name = AddCell(row, 1, node.m_strText, std::string());
    name->m_hBmpModule = m_hSkinModule;
    name->m_strBmpName = node.m_strBmpName;
    name->m_nID = reference;
    if (expander != nullptr) name->m_rect.left = expander->m_rect.right + 1;
    if (node.m_crText != kNoColor) name->m_crText = node.m_crText;
    if (node.m_crHotText != kNoColor) name->m_crHotText = node.m_crHotText;
    // Columns 0 and 1 hold expander and name, so value c goes to column c + 2. A missing or empty
    // value gets no cell.
    for (int c = 0; c < m_nColCount; ++c) {
        const std::string value = size_t(c) < node.m_arValues.size() ? node.m_arValues[size_t(c)] : std::string();
        if (value.empty()) continue;
        CRkBcgToolBarItem* cell = AddCell(row, c + 2, value, std::string());
        cell->m_nID = reference;
        cell->m_crText = name->m_crText;
        cell->m_crHotText = name->m_crHotText;
    }
    ++m_nNextRow;
    // Children of a collapsed node get no rows but keep their own m_bExpanded, so the branch
    // reopens as it was.
    if (leaf || !node.m_bExpanded) return;
    for (const auto& child : node.m_arChildren) AddNodeRows(*child);
}

void CRkInfoTreeList::Rebuild() {
    RemoveAllItems();
    m_nNextRow = 0;
    // The rows start again at the top, so the list shows its first page.
    m_nFirstRow = 0;
    AddNodeRows(m_root);
    UpdatePager();
    update();
}

void CRkInfoTreeList::OnItemClick(CRkBcgToolBarItem* item) {
    // Column 0 holds the expanders, so clicks on names, values or header cells change nothing.
    if (item == nullptr || item->m_nRow < 0 || item->m_nCol != 0 || item->m_nID == 0) return;
    auto* node = reinterpret_cast<CRkInfoTreeNode*>(item->m_nID);
    // Only an expander of this list's tree refers to a node.
    if (!treeHolds(m_root, node)) return;
    node->m_bExpanded = node->m_bExpanded ? 0 : 1;
    // This removes the list's cells, so item must not be used afterwards.
    Rebuild();
}

}  // namespace tablekit
