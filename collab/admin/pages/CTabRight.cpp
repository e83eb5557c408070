/*
 * Fills the rights table from the function catalogue and sets one subsystem's granted flags in
 * bulk. FillTable hands every check cell the address of a flag inside the catalogue's records, so
 * table and catalogue share that state, and the records must stay in place while the cells exist.
 * SetAllGranted writes the same flags directly and then only needs a redraw.
 */
#include "collab/admin/pages/CTabRight.h"

#include "collab/admin/FuncCatalog.h"
#include "tablekit/grid/TableKitMessages.h"

#include <string>

namespace {

constexpr platform::draw::ColorRef kRightsWhite = 0xFFFFFF;
constexpr platform::draw::ColorRef kRightsSubRowMark = 0xFFFF80;  // RGB 128, 255, 255

const std::string kRightsCheckSymbols[2] = {" ", "√"};

}  // namespace

int CTabRight::FillTable() {
    ResetItems();
    int positions[] = {0, 50, 120, 60, 300, -1};
    AccumulateWidths(positions);
    const std::string titles[] = {"功能号", "功能名称", "授权", "功能说明"};
    SetColumns(7, 0, positions, titles);
    m_nHeaderHeight = 20;
    AddRule(5, int(tablekit::msg::RuleCellChanged), 0, 0);
    AddRule(5, int(tablekit::msg::RuleAfterEdit), 0, 0);

    int row = 0;
    if (m_pCatalog != nullptr) {
        for (FuncRegRecord& function : m_pCatalog->Records()) {
            if (function.m_nSubsystemId != m_nSubsystemId) continue;
            ++row;
            AddLabelCell(row, 1, " %d.%d", int(m_nSubsystemId), int(function.m_nFuncNo));
            AddLabelCell(row, 2, "%s", function.m_strName.c_str())->SetBkColor(kRightsWhite);
            AddCheckCell(row, 3, &function.m_bGranted, kRightsCheckSymbols)->AddRule(4, 0, 0, 0);
            AddLabelCell(row, 4, "%s", function.m_strDescrip.c_str())->SetBkColor(kRightsWhite);
            // The cap keeps a larger stored count from indexing past kMaxFuncSubItems.
            for (int32_t i = 0; i < function.m_nSubCount && i < kMaxFuncSubItems; ++i) {
                FuncRegSubItem& sub = function.m_subItems[std::size_t(i)];
                ++row;
                AddLabelCell(row, 1, " ")->SetBkColor(kRightsSubRowMark);
                // Cleared before the cell is bound, and in the catalogue itself: granting the
                // function again later does not bring the old sub-function grants back.
                if (function.m_bGranted == 0) sub.m_bGranted = 0;
                AddLabelCell(row, 2, "  (%d)─%s", int(sub.m_nSubNo), sub.m_strName.c_str())->SetBkColor(kRightsWhite);
                AddCheckCell(row, 3, &sub.m_bGranted, kRightsCheckSymbols);
                AddLabelCell(row, 4, "  %s", sub.m_strDescrip.c_str())->SetBkColor(kRightsWhite);
            }
        }
    }
    // Counts both kinds of row: two functions with 3 and 0 sub-functions give 5; without a
    // catalogue it is 0.
    m_nRowCount = row;
    return 1;
}

void CTabRight::SetAllGranted(int32_t flag) {
    if (m_pCatalog != nullptr) {
        for (FuncRegRecord& function : m_pCatalog->Records()) {
            if (function.m_nSubsystemId == m_nSubsystemId) function.SetGranted(flag);
        }
    }
    RedrawAllCells();
}
