/*
 * Checks a paged list of cells and a tree shown as such a list, on a geometry where exactly ten
 * rows fill a page. One fixture template creates either widget, so both share the same columns,
 * header band and pager helper. List tests add cells directly and then read rectangles, pager
 * states or pixels. Tree tests first link nodes under the root and then call Build, which turns
 * the open nodes into rows; a click on an expander builds the rows anew.
 */
#include "tablekit/widgets/CRkInfoList.h"

#include "tablekit/grid/KitBitmaps.h"

#include "KitTestSupport.h"

using namespace tablekit;
using namespace platform::draw;

namespace {

// Serves as a marker colour: text drawn in it can be found in a grabbed picture.
constexpr ColorRef kCellRed = rgb(255, 0, 0);

// A list of ten rows a page (rows of 19 and gaps of 2 in a 210-pixel band).
template <class List>
class InfoListFixture : public kittest::KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        // The owner window becomes the parent in Create and deletes the list with its other
        // children.
        list = new List();
        list->InitSkin();
        list->m_nColCount = 2;
        list->m_nColWidth[0] = 60;
        list->m_nColWidth[1] = 100;
        // The height is the 28-pixel header, the 210-pixel body and 20 pixels at the bottom for
        // the page bar. A row with its gap takes 21 pixels, so ten rows fit exactly.
        ASSERT_TRUE(list->Create(Rect{0, 0, 400, 28 + 210 + 20}, owner.get(), 9));
        list->show();
    }
    void TearDown() override {
        ClearKitBitmaps();
        KitFixture::TearDown();
    }
    // Numbering begins at row 0 on every call, so use it once on a list without body rows.
    void AddRows(int rows) {
        for (int row = 0; row < rows; ++row) {
            list->AddCell(row, 0, std::to_string(row), "");
            list->AddCell(row, 1, "text", "");
        }
    }
    // The inactive flags of "<<", " <", " >", ">>" and the page text.
    std::string PagerState() const {
        std::string state;
        // Builds one sign per button, '-' for inactive and '+' for active, then the page text. On
        // the first of three pages the result is "--++ 1/3". The page bar must exist already, and
        // the button ids must be consecutive.
        for (uintptr_t id = kPageFirst; id <= kPageLast; ++id)
            state += list->m_pPageBar->FindItemById(id)->m_bInactive ? '-' : '+';
        return state + " " + list->m_pPageBar->FindItemById(kPageText)->m_strText;
    }
    // Looks at rows from top up to but not including bottom, and only an exact colour match
    // counts, so blended edge pixels of the text are ignored.
    bool RedIn(const QImage& picture, int top, int bottom) const {
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (kittest::PixelOf(picture, x, y) == kCellRed) return true;
        return false;
    }

    List* list = nullptr;
};

class CRkInfoListTest : public InfoListFixture<CRkInfoList> {};

class CRkInfoTreeListTest : public InfoListFixture<CRkInfoTreeList> {
protected:
    static CRkInfoTreeNode* AddNode(CRkInfoTreeNode& parent, uint32_t id, const std::string& text, int kind = 0) {
        auto node = std::make_unique<CRkInfoTreeNode>();
        node->m_nID = id;
        node->m_strText = text;
        node->m_nKind = kind;
        parent.m_arChildren.push_back(std::move(node));
        // The local pointer is empty after the move, so the address is read back from the vector.
        // It stays valid while siblings are added, because a growing vector moves the unique_ptr
        // objects and not the nodes.
        return parent.m_arChildren.back().get();
    }
    // The names of the rows in order.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        // Column 1 holds the node's name and must be filled in every row, since the cell is
        // dereferenced unchecked.
        for (int row = 0; row < list->RowCount(); ++row) names.push_back(list->GetCell(row, 1)->m_strText);
        return names;
    }
    Point ExpanderCentre(int row) const {
        // Works only for rows with an expander: a leaf has no cell in column 0, and GetCell would
        // return null.
        const Rect& r = list->GetCell(row, 0)->m_rect;
        return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
};

}  // namespace

TEST_F(CRkInfoListTest, CellsLieInColumnsBelowTheHeader) {
    EXPECT_EQ(list->m_nBandTop, 28);
    EXPECT_EQ(list->m_nBandBottom, 20);
    // Row -1 is the header. Columns start 5 pixels from the left, so column 0 runs from 5 to 65.
    EXPECT_EQ(list->CellRect(-1, 0), (Rect{5, 0, 65, 28}));
    EXPECT_EQ(list->CellRect(0, 1), (Rect{65, 30, 165, 49}));
    // The body starts 2 pixels below the 28-pixel header, and each row adds 21: 30 + 2 * 21 is 72.
    EXPECT_EQ(list->CellRect(2, 0), (Rect{5, 72, 65, 91}));
    EXPECT_EQ(list->CellRect(0, 150), (Rect{165, 30, 165, 49}));  // past the widths: no width
    CRkBcgToolBarItem* cell = list->AddCell(2, 1, "x", "tip");
    EXPECT_EQ(cell->m_nRow, 2);
    EXPECT_EQ(cell->m_nMargin, 0);
    EXPECT_FALSE(cell->m_bFrameHot);
    EXPECT_EQ(list->GetCell(2, 1), cell);
    EXPECT_EQ(list->GetCell(2, 0), nullptr);
    // The skin's header bitmap is the header cell of column 0.
    CRkBcgToolBarItem* header = list->GetCell(-1, 0);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->m_strBmpName, "IDB_BMP_TT");
    EXPECT_TRUE(header->m_bInactive);
    EXPECT_EQ(header->m_nDrawMode, 1);
    EXPECT_EQ(header->m_nTextAlign, 1);
    CRkBcgToolBarItem* title = list->AddHeaderText(1, "名称", 0);
    // With equal colours a title keeps its normal look even when it is inactive.
    EXPECT_EQ(title->m_crInactiveText, title->m_crText);
    EXPECT_EQ(list->GetCell(-1, 1), title);
    // The count is the highest row index plus one. Only row 2 has a cell here, so rows 0 and 1
    // count although they are empty, and the header does not.
    EXPECT_EQ(list->RowCount(), 3);
}

TEST_F(CRkInfoListTest, TheSkinsPiecesAreMadeAtTheirSizesUnlessTheModuleHasThem) {
    const struct {
        const char* name;
        Size size;
    } pieces[] = {{"IDB_BMP_T", {24, 26}},  {"IDB_BMP_B", {24, 1}},  {"IDB_BMP_L", {1, 26}},
                  {"IDB_BMP_TL", {4, 4}},   {"IDB_BMP_BL", {4, 4}},  {"IDB_BMP_TR", {34, 26}},
                  {"IDB_BMP_BR", {9, 9}},   {"IDB_BMP_TT", {21, 19}}};
    for (const auto& piece : pieces) EXPECT_EQ(LoadKitBitmap(KitModule(), piece.name).size(), piece.size) << piece.name;
    // Registered before InitSkin runs, so the 3 by 3 bitmap must survive instead of being replaced
    // by the generated 24 by 26 one.
    RegisterKitBitmap(KitModule(), "IDB_BMP_T", Bitmap::create(3, 3));
    CRkInfoList other;
    other.InitSkin();
    EXPECT_EQ(LoadKitBitmap(KitModule(), "IDB_BMP_T").size(), (Size{3, 3}));
    EXPECT_EQ(other.m_crBack, rgb(255, 255, 255));
    // The right edge reuses the bitmap of the left edge.
    EXPECT_EQ(other.m_strEdges[CRkBcgToolBar::kRight], "IDB_BMP_L");
}

TEST_F(CRkInfoListTest, TwentyFiveRowsPageByTenWithThePagerFollowing) {
    AddRows(25);
    ASSERT_TRUE(list->CreatePageBar());
    EXPECT_EQ(list->RowsPerPage(), 10);
    EXPECT_EQ(list->PageCount(), 3);
    EXPECT_EQ(PagerState(), "--++ 1/3");
    list->GoPage(kPageLast);
    // The last page is kept full: 25 - 10 gives row 15. The page number is 15 / 10 + 1 in whole
    // numbers, so the text says 2/3 although no row follows and the forward buttons are inactive.
    EXPECT_EQ(list->m_nFirstRow, 15);
    EXPECT_EQ(PagerState(), "++-- 2/3");
    // Row 15 now occupies the place that CellRect gives for row 0.
    EXPECT_EQ(list->GetCell(15, 0)->m_rect.top, list->CellRect(0, 0).top);
    list->GoPage(kPageNext);  // nothing further
    EXPECT_EQ(list->m_nFirstRow, 15);
    list->GoPage(kPagePrevious);
    // Going back subtracts a full page, 15 - 10, and so lands between page starts. Row 5 still
    // counts as page 1, but there are rows on both sides and all four buttons are active.
    EXPECT_EQ(list->m_nFirstRow, 5);
    EXPECT_EQ(PagerState(), "++++ 1/3");
    list->GoPage(kPageNext);
    EXPECT_EQ(list->m_nFirstRow, 15);
    list->GoPage(kPageFirst);
    EXPECT_EQ(list->m_nFirstRow, 0);
    EXPECT_EQ(PagerState(), "--++ 1/3");
    EXPECT_EQ(list->GetCell(0, 1)->m_rect, list->CellRect(0, 1));
}

TEST_F(CRkInfoListTest, AnEmptyListShowsPageOneOfNoneWithEveryButtonInactive) {
    ASSERT_TRUE(list->CreatePageBar());
    EXPECT_EQ(list->RowCount(), 0);
    // The page number starts at 1 even when the page count is 0.
    EXPECT_EQ(PagerState(), "---- 1/0");
}

TEST_F(CRkInfoListTest, ThePageBarPagesTheListAndTellsItsParent) {
    AddRows(25);
    ASSERT_TRUE(list->CreatePageBar());
    // The buttons are 30 wide, so x 75 is the third one and x 15 the first.
    list->m_pPageBar->OnClick(Point{75, 9}, 0);  // " >"
    EXPECT_EQ(list->m_nFirstRow, 10);
    list->m_pPageBar->OnClick(Point{15, 9}, 0);  // "<<"
    EXPECT_EQ(list->m_nFirstRow, 0);
    list->m_pPageBar->OnClick(Point{15, 9}, 0);  // inactive now
    // Three clicks give two messages, because the first button became inactive when the list
    // returned to row 0.
    EXPECT_EQ(ownerSpy->count(msg::ToolbarPage), 2);
    EXPECT_EQ(ownerSpy->records().back().wParam, platform::ui::wParamFromObject(list));
}

TEST_F(CRkInfoListTest, HeaderCellsStayWhileTheBodyPagesAndRowsOutsideTheBandAreNotDrawn) {
    // New cells take their text colour from the template, so it is set before the header text and
    // the rows are added.
    list->m_item.m_crText = kCellRed;
    list->AddHeaderText(1, "HHH", 0);
    AddRows(12);
    QImage picture = list->grab().toImage();
    EXPECT_TRUE(RedIn(picture, 0, 28));     // the header
    EXPECT_TRUE(RedIn(picture, 30, 238));   // rows 0-9
    EXPECT_FALSE(RedIn(picture, 238, 258)); // row 10 would straddle the band's bottom
    const Rect header = list->GetCell(-1, 1)->m_rect;
    // The next button moves a whole page even if the new page is not full: with 12 rows it goes
    // from row 0 to row 10. The two remaining rows end above y 72, and everything below must be
    // empty.
    list->GoPage(kPageNext);
    EXPECT_EQ(list->GetCell(-1, 1)->m_rect, header);
    picture = list->grab().toImage();
    EXPECT_TRUE(RedIn(picture, 0, 28));
    EXPECT_TRUE(RedIn(picture, 30, 72));     // rows 10 and 11
    EXPECT_FALSE(RedIn(picture, 72, 258));
}

TEST_F(CRkInfoListTest, ReflowLetsLongTextsSpanColumnsInReadingOrder) {
    list->m_nColCount = 3;
    // Clears the widths from SetUp, leaving just the three columns of 50 that start at x 5, 55 and
    // 105.
    list->m_nColWidth = {};
    list->m_nColWidth[0] = 50;
    list->m_nColWidth[1] = 50;
    list->m_nColWidth[2] = 50;
    CRkBcgToolBarItem* a = list->AddCell(0, 0, "a", "");
    CRkBcgToolBarItem* wide = list->AddCell(0, 1, "ABCDEFGHIJ", "");  // wider than one column, not two
    CRkBcgToolBarItem* b = list->AddCell(0, 2, "b", "");
    CRkBcgToolBarItem* huge = list->AddCell(1, 0, std::string(60, 'W'), "");
    // Cells flow from left to right. The wide text takes columns 1 and 2, which pushes b to the
    // start of row 1. The huge text no longer fits beside b and starts row 2. Without apply, the
    // rectangles and the new positions are set while the stored row and column stay.
    list->ReflowCells(false);
    EXPECT_EQ(a->m_rect, list->CellRect(0, 0));
    EXPECT_EQ(wide->m_rect, (Rect{55, 30, 155, 49}));
    EXPECT_EQ(wide->m_nNewCol, 2);
    EXPECT_EQ(b->m_rect, list->CellRect(1, 0));
    EXPECT_EQ(b->m_nNewRow, 1);
    EXPECT_EQ(b->m_nCol, 2);  // kept without apply
    // A cell that does not fit where the flow is starts the next row and,
    // fitting nowhere, spans it.
    EXPECT_EQ(huge->m_rect, (Rect{5, 72, 155, 91}));
    list->ReflowCells(true);
    EXPECT_EQ(b->m_nRow, 1);
    EXPECT_EQ(b->m_nCol, 0);
    EXPECT_EQ(huge->m_nRow, 2);
    // A spanning cell is stored under the last column it covers, here 2, and not under the first.
    EXPECT_EQ(huge->m_nCol, 2);
}

TEST_F(CRkInfoTreeListTest, NodesBecomeIndentedRowsAndExpandersOpenAndClose) {
    // No bitmaps are registered under these names; the test compares the names alone.
    list->m_strCollapsedBmp = "plus";
    list->m_strExpandedBmp = "minus";
    list->m_root.m_strText = "全部";
    CRkInfoTreeNode* a = AddNode(list->m_root, 1, "A");
    // Values fill the columns from 2 onwards, so the second value goes to column 3. An empty value
    // makes no cell but still uses up its column.
    AddNode(*a, 11, "A1", CRkInfoTreeNode::kLeaf)->m_arValues = {"", "v2"};
    AddNode(*a, 12, "A2", CRkInfoTreeNode::kLeaf);
    CRkInfoTreeNode* b = AddNode(list->m_root, 2, "B", CRkInfoTreeNode::kLeaf);
    b->m_crText = kCellRed;
    b->m_arValues = {"v1"};
    list->Build();
    // The root is row 0 and is open from the start, while A starts closed and hides its children.
    EXPECT_EQ(Names(), (std::vector<std::string>{"全部", "A", "B"}));
    EXPECT_EQ(a->m_nDepth, 1);
    EXPECT_EQ(list->GetCell(0, 0)->m_strBmpName, "minus");
    EXPECT_EQ(list->GetCell(1, 0)->m_strBmpName, "plus");
    // Each level of depth indents by 20 pixels, and A is at depth 1.
    EXPECT_EQ(list->GetCell(1, 0)->m_rect.left, list->CellRect(1, 0).left + 20);
    EXPECT_EQ(list->GetCell(1, 0)->m_rect.width(), 20);
    EXPECT_EQ(list->GetCell(1, 1)->m_rect.left, list->GetCell(1, 0)->m_rect.right + 1);
    EXPECT_EQ(list->GetCell(2, 0), nullptr);  // a leaf has no expander
    EXPECT_EQ(list->GetCell(2, 1)->m_crText, kCellRed);
    EXPECT_EQ(list->GetCell(2, 2)->m_strText, "v1");
    EXPECT_EQ(list->GetCell(2, 2)->m_crText, kCellRed);

    // The rows are built anew after this click and B moves from row 2 to row 4. Cells are
    // therefore looked up again each time, while node pointers such as a remain usable.
    list->OnClick(ExpanderCentre(1), 0);
    EXPECT_TRUE(a->m_bExpanded);
    EXPECT_EQ(Names(), (std::vector<std::string>{"全部", "A", "A1", "A2", "B"}));
    EXPECT_EQ(list->GetCell(2, 2), nullptr);     // A1's first value is empty
    EXPECT_EQ(list->GetCell(2, 3)->m_strText, "v2");
    // A double click toggles twice and so ends as it was.
    kittest::SendDoubleClick(list, QPoint(ExpanderCentre(1).x, ExpanderCentre(1).y));
    EXPECT_TRUE(a->m_bExpanded);
    EXPECT_EQ(Names().size(), 5u);
    // Names and values are no expanders.
    list->OnClick(Point{list->GetCell(1, 1)->m_rect.left + 30, ExpanderCentre(1).y}, 0);
    EXPECT_TRUE(a->m_bExpanded);
    // Closing the root hides everything below it.
    list->OnClick(ExpanderCentre(0), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"全部"}));
}

TEST_F(CRkInfoTreeListTest, RebuildingTheRowsReturnsToTheFirstPage) {
    ASSERT_TRUE(list->CreatePageBar());
    for (uint32_t i = 0; i < 14; ++i) AddNode(list->m_root, 100 + i, "leaf " + std::to_string(i), CRkInfoTreeNode::kLeaf);
    CRkInfoTreeNode* folder = AddNode(list->m_root, 7, "folder");
    AddNode(*folder, 71, "inside", CRkInfoTreeNode::kLeaf);
    list->Build();
    // The page bar was created while the list was empty, so its texts and buttons are brought up
    // to date by hand before the test pages.
    list->UpdatePager();
    // The root, 14 leaves and the closed folder make 16 rows, which puts the folder in row 15 on
    // the second page.
    EXPECT_EQ(list->RowCount(), 16);
    list->GoPage(kPageNext);
    EXPECT_EQ(PagerState(), "++-- 2/2");
    list->OnClick(ExpanderCentre(15), 0);  // the folder, on the second page
    EXPECT_TRUE(folder->m_bExpanded);
    EXPECT_EQ(list->m_nFirstRow, 0);
    EXPECT_EQ(list->GetCell(0, 1)->m_rect.top, list->CellRect(0, 1).top);
    // Opening the folder adds one row. 17 rows still make two pages, and the pager has to show the
    // first.
    EXPECT_EQ(list->RowCount(), 17);
    EXPECT_EQ(PagerState(), "--++ 1/2");
}

TEST_F(CRkInfoTreeListTest, FindNodeSearchesDepthFirstWithoutEnteringLeaves) {
    CRkInfoTreeNode* a = AddNode(list->m_root, 1, "A");
    CRkInfoTreeNode* a1 = AddNode(*a, 11, "A1");
    CRkInfoTreeNode* leaf = AddNode(list->m_root, 2, "B", CRkInfoTreeNode::kLeaf);
    // The node is really linked into the tree, so the null result for 21 below shows that the
    // search skips the children of a leaf.
    AddNode(*leaf, 21, "under a leaf");
    // Repeats the id of A1. Depth-first order visits everything under A before this later sibling,
    // so the search returns A1.
    CRkInfoTreeNode* twin = AddNode(list->m_root, 11, "second 11");
    EXPECT_EQ(CRkInfoTreeList::FindNode(&list->m_root, 1), a);
    EXPECT_EQ(CRkInfoTreeList::FindNode(&list->m_root, 11), a1);  // the first in depth-first order
    EXPECT_NE(twin, a1);
    EXPECT_EQ(CRkInfoTreeList::FindNode(&list->m_root, 2), leaf);
    EXPECT_EQ(CRkInfoTreeList::FindNode(&list->m_root, 21), nullptr);
    EXPECT_EQ(CRkInfoTreeList::FindNode(&list->m_root, 99), nullptr);
    // A null start node is allowed and finds nothing.
    EXPECT_EQ(CRkInfoTreeList::FindNode(nullptr, 1), nullptr);
}
