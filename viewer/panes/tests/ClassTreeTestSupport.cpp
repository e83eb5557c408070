/*
 * Builds class trees for tests through the tree core and reads them back as plain texts and
 * numbers that are easy to compare. Adding links item and record both ways and keeps the record in
 * the builder, so the builder must live as long as the records are used. Lookups go by text from
 * the top of the tree down, so names should be unique within a test.
 */
#include "ClassTreeTestSupport.h"

#include <QTreeWidgetItemIterator>

std::string TextOf(const QTreeWidgetItem* item) { return item ? item->text(0).toStdString() : std::string("(none)"); }

QTreeWidgetItem* ClassTreeBuilder::add(const std::string& name, const std::string& parent,
                                       std::initializer_list<int32_t> ids) {
    QTreeWidgetItem* item =
        m_core.InsertItem(QString::fromStdString(name).toStdWString(), 0, 3, parent.empty() ? nullptr : this->item(parent));
    records.push_back(std::make_unique<TreeItemRecord>());
    TreeItemRecord* record = records.back().get();
    record->name = QString::fromStdString(name).toStdWString();
    record->item = item;
    for (int32_t id : ids) record->entities.insert(DbObjectId(id));
    SetItemRecord(item, record);
    // Opens the parent, not the new item, which has no children yet; it is opened in turn once
    // something is added below it.
    if (QTreeWidgetItem* above = item->parent()) above->setExpanded(true);
    return item;
}

QTreeWidgetItem* ClassTreeBuilder::item(const std::string& name) const {
    // Walks the items in display order, so of two items with the same text the upper one is found.
    for (QTreeWidgetItemIterator it(&m_tree); *it; ++it) {
        if (TextOf(*it) == name) return *it;
    }
    return nullptr;
}

std::vector<std::string> ClassTreeBuilder::selected() const {
    std::vector<std::string> names;
    for (QTreeWidgetItemIterator it(&m_tree); *it; ++it) {
        if ((*it)->isSelected()) names.push_back(TextOf(*it));
    }
    return names;
}

std::vector<std::string> ClassTreeBuilder::children(const std::string& parent) const {
    std::vector<std::string> names;
    if (parent.empty()) {
        for (int i = 0; i < m_tree.topLevelItemCount(); ++i) names.push_back(TextOf(m_tree.topLevelItem(i)));
    } else if (QTreeWidgetItem* above = item(parent)) {
        for (int i = 0; i < above->childCount(); ++i) names.push_back(TextOf(above->child(i)));
    }
    return names;
}

std::vector<int32_t> ClassTreeBuilder::entities(const std::string& name) const {
    std::vector<int32_t> ids;
    if (const TreeItemRecord* rec = record(name)) {
        // The set gives the ids in ascending order, whatever order add was given.
        for (const DbObjectId& id : rec->entities) ids.push_back(id.asIntId());
    }
    return ids;
}
