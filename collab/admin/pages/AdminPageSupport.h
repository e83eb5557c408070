#pragma once

#include <QIcon>

#include <string>
#include <string_view>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// What the administration pages share: their pictures, their message boxes,
// the wait cursor, GBK text tests and the rows of their report lists.
namespace teamadmin {

// The pictures of the pages' image strip: 0 a user; 2 a department, whose
// picture changes to the open folder (image 3) while it is selected.
QIcon AdminImage(int index);

// A message box of a page (GBK text): answers the ID* code.
int PageMessage(QWidget* owner, std::string_view text, unsigned flags = 0);

// Shows the wait cursor for its life.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// `format` with its "%s" markers replaced by `texts`, in order (markers
// beyond the texts stay); no other marker is read.
std::string FormatTexts(std::string format, const std::vector<std::string>& texts);

// True when `text` holds `part` as a run of whole GBK characters (an empty
// part is in every text); case counts.
bool ContainsGbk(std::string_view text, std::string_view part);

// Report lists (a QTreeWidget without tree decoration): the columns with
// their titles and pixel widths, all left-aligned.
void SetReportColumns(QTreeWidget& list, const std::vector<std::pair<std::string, int>>& columns);
// Appends a row of GBK texts with picture `image` in its first column.
QTreeWidgetItem* AppendReportRow(QTreeWidget& list, const std::vector<std::string>& texts, int image);
// The GBK text of a row's column.
std::string RowText(const QTreeWidgetItem& row, int column);
void SetRowText(QTreeWidgetItem& row, int column, const std::string& text);
// The indexes of the selected rows, in list order.
std::vector<int> SelectedRows(const QTreeWidget& list);

}  // namespace teamadmin
