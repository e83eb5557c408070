/*
 * Holds the fixed monitoring categories and items, looks items up by code, and lets the user
 * choose one on a page with two combo boxes. Items name their category from 1, while the page
 * keeps a zero-based index into the category names, so the code converts by one in both
 * directions. The page is set to the current item before the dialog runs, and the chosen code is
 * read from it afterwards.
 */
#include "cloud/dialogs/MonitorItemTable.h"

#include "cloud/dialogs/CRecordMgrDialog.h"
#include "tablekit/easytable/CEasyInput.h"

#include <vector>

// The order matters: the name at index i belongs to the items of category i + 1, so a name
// inserted in the middle would shift all later ones. Each slot needs a name, because FillTable
// makes a string from every pointer.
const char* const g_monitorCategoryNames[kMonitorCategoryCount] = {
    "支护结构", "周围建筑物", "周围构筑物", "地下管线", "支撑体系", "立柱",     "锚杆或锚索",
    "土钉",     "道路",       "周边地表",   "坡顶与坑底", "土体位移", "地下水", "水土压力",
};

// The names are whole texts, not made from the category names: category 7
// is "锚杆或锚索" while its items begin "锚杆、锚索的".
const MonitorItem g_monitorItems[kMonitorItemCount] = {
    {1, 101, "支护结构的水平变形", "mm", "0.2f"},
    {1, 102, "支护结构的竖向变形", "mm", "0.2f"},
    {1, 103, "支护结构的应力", "kPa", "0.2f"},
    {1, 104, "支护结构的轴力", "kN", "0.3f"},
    {1, 105, "支护结构的弯矩", "kN-m", "0.3f"},
    {1, 106, "支护结构的扭矩", "kN-m", "0.3f"},
    {2, 201, "周围建筑物的水平变形", "mm", "0.2f"},
    {2, 202, "周围建筑物的竖向变形", "mm", "0.2f"},
    {2, 203, "周围建筑物的倾斜", "弧度", "0.2f"},
    {2, 204, "周围建筑物的水平裂缝", "mm", "0.2f"},
    {2, 205, "周围建筑物的竖向裂缝", "mm", "0.2f"},
    {2, 206, "周围建筑物的斜向裂缝", "mm", "0.2f"},
    {3, 301, "周围构筑物的水平变形", "mm", "0.2f"},
    {3, 302, "周围构筑物的竖向变形", "mm", "0.2f"},
    {3, 303, "周围构筑物的倾斜", "弧度", "0.2f"},
    {3, 304, "周围构筑物的水平裂缝", "mm", "0.2f"},
    {3, 305, "周围构筑物的竖向裂缝", "mm", "0.2f"},
    {3, 306, "周围构筑物的斜向裂缝", "mm", "0.2f"},
    {4, 401, "地下管线的水平变形", "mm", "0.2f"},
    {4, 402, "地下管线的竖向变形", "mm", "0.2f"},
    {4, 403, "地下管线的扭转变形", "弧度", "0.2f"},
    {5, 501, "支撑体系的水平变形", "mm", "0.2f"},
    {5, 502, "支撑体系的竖向变形", "mm", "0.2f"},
    {5, 503, "支撑体系的应力", "kPa", "0.2f"},
    {5, 504, "支撑体系的轴力", "kN", "0.3f"},
    {5, 505, "支撑体系的弯矩", "kN-m", "0.3f"},
    {5, 506, "支撑体系的扭矩", "kN-m", "0.3f"},
    {6, 601, "立柱的水平变形", "mm", "0.2f"},
    {6, 602, "立柱的竖向变形", "mm", "0.2f"},
    {6, 603, "立柱的应力", "kPa", "0.2f"},
    {6, 604, "立柱的轴力", "kN", "0.3f"},
    {6, 605, "立柱的弯矩", "kN-m", "0.3f"},
    {6, 606, "立柱的扭矩", "kN-m", "0.3f"},
    {7, 701, "锚杆、锚索的水平位移", "mm", "0.2f"},
    {7, 702, "锚杆、锚索的竖向位移", "mm", "0.2f"},
    {7, 703, "锚杆、锚索的应力", "kPa", "0.2f"},
    {7, 704, "锚杆、锚索的轴力", "kN", "0.3f"},
    {8, 801, "土钉的水平位移", "mm", "0.2f"},
    {8, 802, "土钉的竖向位移", "mm", "0.2f"},
    {8, 803, "土钉的轴力", "kN", "0.3f"},
    {9, 901, "道路的水平位移", "mm", "0.2f"},
    {9, 902, "道路的竖向位移", "mm", "0.2f"},
    {9, 903, "道路的裂缝宽度", "mm", "0.2f"},
    {10, 1001, "周边地表的水平变形", "mm", "0.2f"},
    {10, 1002, "周边地表的竖向变形", "mm", "0.2f"},
    {10, 1003, "地面的裂缝宽度", "mm", "0.2f"},
    {11, 1101, "坡顶的水平位移", "mm", "0.2f"},
    {11, 1102, "坡顶的竖向位移", "mm", "0.2f"},
    {11, 1103, "坡底的水平位移", "mm", "0.2f"},
    {11, 1104, "坡底的竖向位移", "mm", "0.2f"},
    {11, 1105, "基坑底的竖向隆起", "mm", "0.2f"},
    {12, 1201, "土体分层的水平位移", "mm", "0.2f"},
    {12, 1202, "土体分层的竖向位移", "mm", "0.2f"},
    {12, 1203, "深层地层的水平位移", "mm", "0.2f"},
    {12, 1204, "深层地层的竖向位移", "mm", "0.2f"},
    {13, 1301, "地下水位的变位", "mm", "0.2f"},
    {13, 1302, "地下水X向流速", "cm/s", "0.2f"},
    {13, 1303, "地下水Y向流速", "cm/s", "0.2f"},
    {13, 1304, "地下水Z向流速", "cm/s", "0.2f"},
    {13, 1305, "地下水水头压力", "m", "0.2f"},
    {14, 1401, "土压力", "kPa", "0.2f"},
    {14, 1402, "水压力", "kPa", "0.3f"},
    {14, 1403, "土体抗力", "kPa", "0.2f"},
};

namespace {

// Points into the constant table, so the result stays valid and nobody frees it; null for a code
// that no item has.
const MonitorItem* findMonitorItem(int32_t code) {
    for (const MonitorItem& item : g_monitorItems)
        if (item.code == code) return &item;
    return nullptr;
}

}  // namespace

std::string GetMonitorItemNameImpl(int32_t code) {
    const MonitorItem* item = findMonitorItem(code);
    return item ? item->name : std::string();
}

CTabMonitorType::~CTabMonitorType() = default;

// Builds the rows from the category held at this moment, so the item list fits another category
// only after the page is filled again. Without bit 1 in m_nFlags the page has its columns but no
// rows.
int CTabMonitorType::FillTable() {
    StartRecordInfoPage(*this, 100, 250);
    // Must follow StartRecordInfoPage, which sets both heights to 20.
    m_nHeaderHeight = 30;
    m_nRowHeight = 30;
    if (m_nFlags & 1) {
        const std::vector<std::string> categories(std::begin(g_monitorCategoryNames), std::end(g_monitorCategoryNames));
        int row = AddRecordInfoRow(*this, "监测目标");
        AddComboCell(row, 3, &m_nCategory, int(categories.size()), categories.data(), nullptr, nullptr, 0)
            ->AddRule(4, 0, 0, 0);
        std::vector<std::string> names;
        std::vector<std::string> codes;
        for (const MonitorItem& item : g_monitorItems) {
            // The page counts from 0 and the items from 1: index 7 selects category 8, which gives
            // the three items 801, 802 and 803.
            if (item.category != m_nCategory + 1) continue;
            names.push_back(item.name);
            codes.push_back(std::to_string(item.code));
        }
        row = AddRecordInfoRow(*this, "监测项");
        // The codes go in beside the names, so m_nChosenCode stands for an item code such as 802
        // and not for a position in the list.
        AddComboCell(row, 3, &m_nChosenCode, int(names.size()), names.data(), nullptr, codes.data(), 0);
    }
    return 1;
}

// Code 703 opens the page at category index 6 with that item chosen; an unknown code leaves the
// page's initial values. Cancelling answers 0 and not the code passed in, so the caller must keep
// its old value then. No item has code 0, so the two outcomes cannot be confused.
int32_t SelectMonitorItem(int32_t code) {
    CTabMonitorType page;
    if (const MonitorItem* item = findMonitorItem(code)) {
        page.m_nCategory = item->category - 1;
        page.m_nChosenCode = code;
    }
    if (!tablekit::CEasyInput::ShowDialog(&page, "请选择监测点类型", 1, 1, 5)) return 0;
    return page.m_nChosenCode;
}
