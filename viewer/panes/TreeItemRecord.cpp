/*
 * Keeps the application's data on a tree item in its column 0 under three roles from Qt::UserRole
 * on: the record's address and two image indexes. Setters and getters share these roles and accept
 * a null item. Nothing here frees a record, so its owner must clear the link before the record
 * goes.
 */
#include "viewer/panes/TreeItemRecord.h"

#include <QFont>
#include <QTreeWidgetItem>

namespace {

constexpr int kRecordRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kSelectedImageRole = Qt::UserRole + 2;

int imageIndexOf(const QTreeWidgetItem* item, int role) {
    if (!item) return -1;
    const QVariant value = item->data(0, role);
    // Index 0 is a real image, so an item that was given none answers -1 rather than the 0 toInt
    // would yield.
    return value.isValid() ? value.toInt() : -1;
}

}  // namespace

TreeItemRecord* RecordOfItem(const QTreeWidgetItem* item) {
    if (!item) return nullptr;
    // An item without a record yields an invalid variant, whose quintptr is 0 and so a null
    // pointer.
    return reinterpret_cast<TreeItemRecord*>(item->data(0, kRecordRole).value<quintptr>());
}

void SetItemRecord(QTreeWidgetItem* item, TreeItemRecord* record) {
    if (item) item->setData(0, kRecordRole, QVariant::fromValue(reinterpret_cast<quintptr>(record)));
}

int ItemImage(const QTreeWidgetItem* item) { return imageIndexOf(item, kImageRole); }

int ItemSelectedImage(const QTreeWidgetItem* item) { return imageIndexOf(item, kSelectedImageRole); }

void SetItemImages(QTreeWidgetItem* item, int image, int selectedImage) {
    if (!item) return;
    item->setData(0, kImageRole, image);
    item->setData(0, kSelectedImageRole, selectedImage);
}

void SetItemBold(QTreeWidgetItem* item, bool bold) {
    if (!item) return;
    QFont font = item->font(0);
    font.setBold(bold);
    item->setFont(0, font);
}

void ExpandThreeLevels(QTreeWidgetItem* item) {
    if (!item) return;
    item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        child->setExpanded(true);
        for (int j = 0; j < child->childCount(); ++j) child->child(j)->setExpanded(true);
    }
}
