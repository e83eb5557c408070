/*
 * Gives the administration pages their common helpers for icons, messages, the wait cursor, text
 * and report lists. Page texts are GBK and Qt's are Unicode, so the list helpers convert on the
 * way in and RowText converts back. Rows are plain tree items without children, addressed by their
 * top-level position.
 */
#include "collab/admin/pages/AdminPageSupport.h"

#include "platform/draw/QtText.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyle>
#include <QTreeWidget>

namespace teamadmin {

QIcon AdminImage(int index) {
    QStyle* style = QApplication::style();
    if (index != 2) return style->standardIcon(QStyle::SP_FileIcon);
    QIcon icon = style->standardIcon(QStyle::SP_DirClosedIcon);
    const QIcon open = style->standardIcon(QStyle::SP_DirOpenIcon);
    // Pixmaps added for the Selected mode let one icon show the open folder while its row is
    // selected.
    for (const QSize& size : open.availableSizes()) icon.addPixmap(open.pixmap(size), QIcon::Selected);
    return icon;
}

int PageMessage(QWidget* owner, std::string_view text, unsigned flags) {
    return platform::messageBoxGbk(text, "", flags, owner);
}

// Qt stacks override cursors, so nested objects each undo just their own.
WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

std::string FormatTexts(std::string format, const std::vector<std::string>& texts) {
    std::size_t from = 0;
    for (const std::string& text : texts) {
        const std::size_t at = format.find("%s", from);
        if (at == std::string::npos) break;
        format.replace(at, 2, text);
        // Resumes behind the inserted text, so a "%s" inside it is not filled: "%s/%s" with "%s"
        // and "b" gives "%s/b". Surplus texts are dropped, surplus placeholders stay.
        from = at + text.size();
    }
    return format;
}

bool ContainsGbk(std::string_view text, std::string_view part) {
    if (part.empty()) return true;
    for (std::size_t at = 0; at + part.size() <= text.size();) {
        if (text.compare(at, part.size(), part) == 0) return true;
        // Steps by whole characters, so a match cannot begin on a trail byte; a 0x5C ending a
        // two-byte character is not taken for a backslash.
        at += platform::isGbkLeadByte(static_cast<unsigned char>(text[at])) ? 2 : 1;
    }
    return false;
}

void SetReportColumns(QTreeWidget& list, const std::vector<std::pair<std::string, int>>& columns) {
    list.setRootIsDecorated(false);
    list.setItemsExpandable(false);
    list.setUniformRowHeights(true);
    list.setColumnCount(int(columns.size()));
    QStringList titles;
    for (const auto& column : columns) titles << platform::draw::qStringFromGbk(column.first);
    list.setHeaderLabels(titles);
    for (int i = 0; i < int(columns.size()); ++i) {
        list.setColumnWidth(i, columns[i].second);
        list.headerItem()->setTextAlignment(i, Qt::AlignLeft | Qt::AlignVCenter);
    }
}

QTreeWidgetItem* AppendReportRow(QTreeWidget& list, const std::vector<std::string>& texts, int image) {
    // The constructor appends the row and gives the list ownership; the returned pointer is only
    // borrowed.
    auto* row = new QTreeWidgetItem(&list);
    for (int i = 0; i < int(texts.size()); ++i) row->setText(i, platform::draw::qStringFromGbk(texts[i]));
    row->setIcon(0, AdminImage(image));
    return row;
}

std::string RowText(const QTreeWidgetItem& row, int column) {
    return platform::draw::gbkFromQString(row.text(column));
}

void SetRowText(QTreeWidgetItem& row, int column, const std::string& text) {
    row.setText(column, platform::draw::qStringFromGbk(text));
}

std::vector<int> SelectedRows(const QTreeWidget& list) {
    // Positions come out ascending, not in order of selection; removing rows from the last one
    // back keeps the remaining positions valid.
    std::vector<int> rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        if (list.topLevelItem(i)->isSelected()) rows.push_back(i);
    }
    return rows;
}

}  // namespace teamadmin
