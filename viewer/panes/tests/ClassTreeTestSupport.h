#pragma once

// Trees of named items with records for the tests of the classification
// trees: items are found by their text, records hold small integer ids.

#include "viewer/panes/CTreeCtrlEx.h"
#include "viewer/panes/TreeItemRecord.h"

#include <QTreeWidget>

#include <initializer_list>
#include <string>
#include <vector>

class ClassTreeBuilder {
public:
    ClassTreeBuilder(TreeCtrlExCore& core, QTreeWidget& tree) : m_core(core), m_tree(tree) {}

    // Adds an expanded item `name` under `parent` (empty: top level) whose
    // record holds the entities of `ids`.
    QTreeWidgetItem* add(const std::string& name, const std::string& parent = "",
                         std::initializer_list<int32_t> ids = {});
    // The item with the text, or null.
    QTreeWidgetItem* item(const std::string& name) const;
    TreeItemRecord* record(const std::string& name) const { return RecordOfItem(item(name)); }
    // The texts of the selected items in display order (every item, collapsed ones too).
    std::vector<std::string> selected() const;
    // The texts of the children of `parent` (empty: the top level), in order.
    std::vector<std::string> children(const std::string& parent = "") const;
    // The ids of the item's entity set, in order.
    std::vector<int32_t> entities(const std::string& name) const;

    TreeItemRecords records;

private:
    TreeCtrlExCore& m_core;
    QTreeWidget& m_tree;
};

std::string TextOf(const QTreeWidgetItem* item);
