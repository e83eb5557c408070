#pragma once

#include "platform/ui/PlatformUiExport.h"

#include "platform/draw/DrawTypes.h"

#include <QTreeWidget>

#include <cstdint>
#include <string>
#include <vector>

namespace platform::ui {

// Notification codes a report list sends its parent as WM_NOTIFY (the
// record is a NotifyHeader): a left click, a double click, a right click.
inline constexpr int NM_CLICK = -2;
inline constexpr int NM_DBLCLK = -3;
inline constexpr int NM_RCLICK = -5;

// A report-style list control: columns with titles, alignments and widths
// (width 0 hides a column), rows of texts addressed by 0-based index, an
// image from the small image list in column 0, one pointer-sized value of
// the owner per row, per-cell text and background colours, full-row
// selection of several rows. Clicks reach the parent as WM_NOTIFY. Texts
// are wide (UTF-32 in memory, shown through Qt). Application thread only.
class PLATFORM_UI_API ReportList : public QTreeWidget {
public:
    enum class Align { Left, Right, Center };

    explicit ReportList(QWidget* parent = nullptr);

    // Full-row selection of any number of rows (on) or of single cells.
    void setFullRowSelect(bool on);
    // The small images rows may show; an index outside the list shows none.
    void setSmallImages(std::vector<QIcon> images);
    // Appends a column; answers its index.
    int addColumn(const std::wstring& title, Align align, int width);
    int columnTotal() const { return columnCount(); }

    // Appends a row with column 0's text and image; answers its index.
    int addRow(const std::wstring& text, int image = -1);
    int rowTotal() const { return topLevelItemCount(); }
    // The text of a cell; empty outside the list.
    std::wstring cellText(int row, int col) const;
    // Sets it; false outside the list.
    bool setCellText(int row, int col, const std::wstring& text);
    // The image index of a row, -1 for none or outside the list.
    int rowImage(int row) const;
    // The owner's value of a row (0 when none or outside the list), and setting it.
    intptr_t rowData(int row) const;
    bool setRowData(int row, intptr_t data);
    // Colours of one cell; false outside the list.
    bool setCellColors(int row, int col, draw::ColorRef text, draw::ColorRef background);
    draw::ColorRef cellTextColor(int row, int col) const;
    draw::ColorRef cellBkColor(int row, int col) const;
    void deleteAllRows();

    // The selected rows in list order.
    std::vector<int> selectedRows() const;
    // Selects (adding to the selection) or deselects a row; false outside the list.
    bool selectRow(int row, bool select);
    // Scrolls the row into view; false outside the list.
    bool ensureRowVisible(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QTreeWidgetItem* rowItem(int row) const;
    void notifyParent(int code);

    std::vector<QIcon> m_images;
};

}  // namespace platform::ui
