/*
 * Implements a report-style list on a tree widget whose top-level items are the rows. The row's
 * image index and the owner's value are kept in column 0's item data, so they go away with the
 * row. Row access goes through rowItem, which answers null outside the list, and the accessors
 * turn that into an empty, zero, -1 or false answer. Mouse presses are handled by Qt first and
 * then reported to the parent widget as WM_NOTIFY.
 */
#include "platform/ui/ReportList.h"

#include "platform/ui/ColorRef.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/WindowMessage.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace platform::ui {

namespace {

// Roles above Qt::UserRole are free for applications, so these two values cannot collide with the
// text, icon or colours Qt keeps in the same item.
constexpr int kRowDataRole = Qt::UserRole + 1;
constexpr int kImageRole = Qt::UserRole + 2;

Qt::Alignment qtAlignmentOf(ReportList::Align align) {
    switch (align) {
    case ReportList::Align::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case ReportList::Align::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    case ReportList::Align::Left: break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

ReportList::ReportList(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setColumnCount(0);
    // Without this Qt would widen the last column to fill the view, and the width given to
    // addColumn would not hold.
    header()->setStretchLastSection(false);
    // The list starts out selecting single cells; setFullRowSelect changes only this behaviour,
    // while the extended mode below stays in both cases.
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void ReportList::setFullRowSelect(bool on) {
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void ReportList::setSmallImages(std::vector<QIcon> images) {
    m_images = std::move(images);
    // Rows already present look their stored index up again in the new list. An index that is out
    // of range clears the icon but stays stored, so a later, longer list can still show it.
    for (int row = 0; row < rowTotal(); ++row) {
        const int image = rowImage(row);
        rowItem(row)->setIcon(0, image >= 0 && image < int(m_images.size()) ? m_images[size_t(image)] : QIcon());
    }
}

int ReportList::addColumn(const std::wstring& title, Align align, int width) {
    const int col = columnCount();
    // The column must exist before its header text, alignment and width can be set.
    setColumnCount(col + 1);
    QTreeWidgetItem* head = headerItem();
    head->setText(col, QString::fromStdWString(title));
    head->setTextAlignment(col, qtAlignmentOf(align));
    setColumnWidth(col, width);
    // A hidden column keeps its index, so cell addresses do not shift.
    setColumnHidden(col, width <= 0);
    return col;
}

int ReportList::addRow(const std::wstring& text, int image) {
    // Constructing the item with the list as parent appends it as the last row and hands its
    // ownership to the list.
    auto* item = new QTreeWidgetItem(this);
    // The alignment is copied from the header once, here, so columns have to be added before the
    // rows that should follow them.
    for (int col = 0; col < columnCount(); ++col)
        item->setTextAlignment(col, Qt::Alignment(headerItem()->textAlignment(col)));
    item->setText(0, QString::fromStdWString(text));
    // The index is stored even when no such image exists yet; rowImage answers it unchanged and
    // setSmallImages uses it later.
    item->setData(0, kImageRole, image);
    if (image >= 0 && image < int(m_images.size())) item->setIcon(0, m_images[size_t(image)]);
    return indexOfTopLevelItem(item);
}

// The one place where row indices are checked; callers test for null instead of repeating the
// range check.
QTreeWidgetItem* ReportList::rowItem(int row) const {
    return row >= 0 && row < topLevelItemCount() ? topLevelItem(row) : nullptr;
}

std::wstring ReportList::cellText(int row, int col) const {
    const QTreeWidgetItem* item = rowItem(row);
    if (!item || col < 0 || col >= columnCount()) return {};
    return item->text(col).toStdWString();
}

bool ReportList::setCellText(int row, int col, const std::wstring& text) {
    QTreeWidgetItem* item = rowItem(row);
    if (!item || col < 0 || col >= columnCount()) return false;
    item->setText(col, QString::fromStdWString(text));
    return true;
}

int ReportList::rowImage(int row) const {
    const QTreeWidgetItem* item = rowItem(row);
    return item ? item->data(0, kImageRole).toInt() : -1;
}

intptr_t ReportList::rowData(int row) const {
    const QTreeWidgetItem* item = rowItem(row);
    // A row whose value was never set holds an invalid variant, which converts to 0.
    return item ? intptr_t(item->data(0, kRowDataRole).toLongLong()) : 0;
}

bool ReportList::setRowData(int row, intptr_t data) {
    QTreeWidgetItem* item = rowItem(row);
    if (!item) return false;
    item->setData(0, kRowDataRole, qlonglong(data));
    return true;
}

bool ReportList::setCellColors(int row, int col, draw::ColorRef text, draw::ColorRef background) {
    QTreeWidgetItem* item = rowItem(row);
    if (!item || col < 0 || col >= columnCount()) return false;
    item->setForeground(col, qColorOf(text));
    item->setBackground(col, qColorOf(background));
    return true;
}

draw::ColorRef ReportList::cellTextColor(int row, int col) const {
    const QTreeWidgetItem* item = rowItem(row);
    if (!item || col < 0 || col >= columnCount()) return 0;
    const QBrush brush = item->foreground(col);
    // No brush means setCellColors was not called for this cell, so the palette colour the view
    // draws with is answered instead.
    return colorRefOf(brush.style() == Qt::NoBrush ? palette().color(QPalette::Text) : brush.color());
}

draw::ColorRef ReportList::cellBkColor(int row, int col) const {
    const QTreeWidgetItem* item = rowItem(row);
    if (!item || col < 0 || col >= columnCount()) return 0;
    const QBrush brush = item->background(col);
    return colorRefOf(brush.style() == Qt::NoBrush ? palette().color(QPalette::Base) : brush.color());
}

// Removes the rows only: the columns, their titles and the small images stay for the next filling.
void ReportList::deleteAllRows() { clear(); }

std::vector<int> ReportList::selectedRows() const {
    std::vector<int> rows;
    // Walking the rows from the top gives list order, whatever order the user selected them in.
    for (int row = 0; row < topLevelItemCount(); ++row)
        if (topLevelItem(row)->isSelected()) rows.push_back(row);
    return rows;
}

bool ReportList::selectRow(int row, bool select) {
    QTreeWidgetItem* item = rowItem(row);
    if (!item) return false;
    item->setSelected(select);
    return true;
}

bool ReportList::ensureRowVisible(int row) {
    QTreeWidgetItem* item = rowItem(row);
    if (!item) return false;
    scrollToItem(item);
    return true;
}

void ReportList::notifyParent(int code) {
    // The record lives on this stack frame, so a receiver must copy what it needs and not keep the
    // pointer.
    NotifyHeader record;
    record.from = this;
    record.idFrom = controlId(this);
    record.code = code;
    sendWindowMessage(parentWidget(), WM_NOTIFY, uintptr_t(record.idFrom), reinterpret_cast<intptr_t>(&record));
}

void ReportList::mousePressEvent(QMouseEvent* event) {
    // Qt's handling runs first so that the selection already includes this click when the parent
    // answers the notification and asks for selectedRows.
    QTreeWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) notifyParent(NM_CLICK);
    if (event->button() == Qt::RightButton) notifyParent(NM_RCLICK);
}

void ReportList::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt delivers the second press of a double click as this separate event, so the parent
    // normally gets NM_CLICK for the first press and then NM_DBLCLK.
    QTreeWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) notifyParent(NM_DBLCLK);
}

}  // namespace platform::ui
