#pragma once

#include "tablekit/widgets/CRkBcgToolBar.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace tablekit {

// A skinned toolbar whose items are the cells of a table: body rows of text
// or bitmap cells (item rows 0, 1, 2 ...) under a header row (row -1), shown
// a page at a time with the toolbar's page bar. The header occupies the top
// 28 pixels (the band's top margin); body rows are drawn only inside the band.
class CRkInfoList : public CRkBcgToolBar {
public:
    CRkInfoList();
    ~CRkInfoList() override;

    int m_nFirstRow = 0;  // the row shown at the top of the page
    int m_nRowHeight = 18;
    int m_nColCount = 0;
    std::array<int, 100> m_nColWidth{};
    int m_nLeftStart = 5;  // x of column 0
    int m_nRowGap = 2;
    std::vector<std::unique_ptr<CRkBcgToolBarItem>> m_arHeaderItems;  // never paged

    // The default look: white, the frame bitmaps "IDB_BMP_*" of the kit's own
    // module (made at their sizes unless registered already), text cells
    // with bitmaps at the left, the header bitmap "IDB_BMP_TT" in column 0.
    void InitSkin();
    // The rectangle of a cell; row -1 is the header row.
    platform::draw::Rect CellRect(int row, int col) const;
    CRkBcgToolBarItem* AddCell(int row, int col, const std::string& text, const std::string& tip);
    CRkBcgToolBarItem* AddBitmapCell(int row, int col, ModuleHandle module, const std::string& bitmapName);
    CRkBcgToolBarItem* AddHeaderText(int col, const std::string& text, int align);
    CRkBcgToolBarItem* AddHeaderBitmap(int col, ModuleHandle module, const std::string& bitmapName, int align);
    // The first cell at (row, col): a body cell for row 0 or above, a header
    // cell for a negative row; null when there is none.
    CRkBcgToolBarItem* GetCell(int row, int col) const;
    int RowsPerPage() const;
    int RowCount() const;
    int PageCount() const;
    // Lays the body cells out again in reading order so that each text fits,
    // spanning columns; with `apply` the cells take their new row and column.
    void ReflowCells(bool apply);

    void UpdatePager() override;
    void GoPage(uintptr_t id) override;
    void PaintItems(platform::draw::DrawContext* pDC) override;

private:
    CRkBcgToolBarItem* AddHeaderItem(int col, int align);
    void MoveBodyRows(int dy);
};

// A node of the tree list; nodes own their children.
struct CRkInfoTreeNode {
    uint32_t m_nID = 0;
    int m_nKind = 0;  // 2: a leaf (no expander, children never shown)
    int m_nDepth = 0;
    int m_bExpanded = 0;
    platform::draw::ColorRef m_crText = kNoColor;     // kNoColor: keep the cell's
    platform::draw::ColorRef m_crHotText = kNoColor;
    std::string m_strBmpName;
    std::string m_strText;
    std::vector<std::string> m_arValues;
    std::vector<std::unique_ptr<CRkInfoTreeNode>> m_arChildren;

    static constexpr int kLeaf = 2;
};

// An information list showing a tree of nodes as indented rows, the root's
// row first: column 0 holds a node's expander (a bitmap by state), column 1
// its name, the columns from 2 its values. A click on an expander opens or
// closes the node and rebuilds the rows from the first page.
class CRkInfoTreeList : public CRkInfoList {
public:
    std::string m_strCollapsedBmp;
    std::string m_strExpandedBmp;
    int m_nIndent = 20;  // per level, and the expander's width
    int m_nNextRow = 0;
    CRkInfoTreeNode m_root;  // the tree; its children are the top-level nodes

    // Sets every depth (the root 0), opens the root and adds the rows of the
    // tree from the next row on; existing cells stay.
    void Build();
    // Depth first: the node itself when its id matches, else its children in
    // order (leaves are not searched below); null when not found.
    static CRkInfoTreeNode* FindNode(CRkInfoTreeNode* node, uint32_t id);

    void OnItemClick(CRkBcgToolBarItem* item) override;

private:
    void AddNodeRows(CRkInfoTreeNode& node);
    void Rebuild();
};

}  // namespace tablekit
