#pragma once

// The data behind every item of the classification and geology trees, and
// the link between a tree item and its record. Records belong to the tree or
// pane that made them; a tree item only points at its record, and deleting
// an item never deletes the record.

#include "database/DbObjectId.h"
#include "viewer/panes/ComponentInfo.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QTreeWidgetItem;

struct TreeItemRecord {
    // A GUID text, or "0" for the catch-all class "未定义".
    std::wstring id;
    // The class's type code (also the section of its attribute list).
    std::wstring typeCode;
    std::wstring number;
    // Kept equal to the item's text.
    std::wstring name;
    // 0 shown, non-zero hidden.
    int32_t hidden = 0;
    // Non-zero: the show-all command shows the class with the forced-show image.
    int32_t forcedShow = 0;
    // The entities of the class, ordered by identifier, no duplicates.
    std::set<DbObjectId> entities;
    // The item that shows this record; null once that item is deleted.
    QTreeWidgetItem* item = nullptr;
    // The class's component information document.
    std::wstring componentInfo{kNewNodeInfoText};
};

// The deepest nesting the tree readers follow in a stored tree.
inline constexpr int kMaxTreeFileDepth = 512;

// The records of the classification items a pane relays with ES_CLASS_ITEMS.
using TreeItemRecordList = std::vector<TreeItemRecord*>;

// Records in creation order, owned.
using TreeItemRecords = std::vector<std::unique_ptr<TreeItemRecord>>;

// The record of an item; null for a null item or an item without one.
TreeItemRecord* RecordOfItem(const QTreeWidgetItem* item);
// Makes `record` the item's data (null clears it).
void SetItemRecord(QTreeWidgetItem* item, TreeItemRecord* record);

// The image indexes of an item (-1 when none was given).
int ItemImage(const QTreeWidgetItem* item);
int ItemSelectedImage(const QTreeWidgetItem* item);
// Gives the item its image and selected image indexes.
void SetItemImages(QTreeWidgetItem* item, int image, int selectedImage);
// Draws the item's text bold or normal.
void SetItemBold(QTreeWidgetItem* item, bool bold);
// Expands the item, each of its children and each of their children.
void ExpandThreeLevels(QTreeWidgetItem* item);
