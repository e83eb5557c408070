#pragma once

#include "tablekit/easytable/CEasyTableWnd.h"

#include <cstdint>
#include <string>

class QWidget;

// One monitoring item: what a monitoring point measures. A point stores only
// the code (MON_Type); every text that shows a point's type is looked up here.
struct MonitorItem {
    int32_t category;    // category number, 1-14
    int32_t code;        // category * 100 + place in the category from 1; unique
    const char* name;    // GBK
    const char* unit;    // GBK
    const char* format;  // printf conversion without its "%": "0.2f" or "0.3f"
};

// The 14 categories of monitored objects; a category's number is its position + 1.
inline constexpr int kMonitorCategoryCount = 14;
extern const char* const g_monitorCategoryNames[kMonitorCategoryCount];

// The 63 monitoring items in table order (by category, then place).
inline constexpr int kMonitorItemCount = 63;
extern const MonitorItem g_monitorItems[kMonitorItemCount];

// The name of the item with that code, or "" when no item has it. The
// longest name has 10 characters (11 UTF-16 units with the terminator).
std::string GetMonitorItemNameImpl(int32_t code);

// The item-type page of the chooser: row 1 the category, row 2 the items of
// that category. Changing the category fills the page again; the chosen code
// stays until an item of the new list is chosen.
class CTabMonitorType : public tablekit::CEasyTableWnd {
public:
    ~CTabMonitorType() override;

    int m_nFlags = 1;       // bit 1: both rows shown
    int m_nCategory = 0;    // chosen category as a position 0-13
    int m_nChosenCode = 0;  // chosen item code, 0 for none

    int FillTable() override;
};

// Lets the user choose a monitoring item in a modal form captioned
// "请选择监测点类型", opened on the item `code` (on the first category with no
// item chosen for an unknown code). Answers the chosen code after OK (0 when
// no item was chosen), 0 after Cancel.
int32_t SelectMonitorItem(int32_t code);
