#pragma once

#include "collab/client/userservice/RequestComposites.h"

#include <QTreeWidget>

#include <functional>

// The department tree of the selection dialogs: the root "组织机构" (id
// "XTROOT", not a real department) with the server's departments below it,
// each tree item holding its node.
class DepartTree {
public:
    // Builds the tree into `view` (emptied first); with `checkable` the items
    // carry check boxes. When the root has departments it is selected and
    // the first two levels below it are expanded.
    void Build(QTreeWidget& view, bool checkable);

    // The node an item shows (null for null).
    static const userrequest::DepartTreeNode* NodeOf(const QTreeWidgetItem* item);
    // The department id of an item ("" for null).
    static std::string IdOf(const QTreeWidgetItem* item);
    // Calls `visit` for every item below and including `item`, children
    // before their parent, siblings in order.
    static void VisitChildrenFirst(QTreeWidgetItem* item, const std::function<void(QTreeWidgetItem&)>& visit);

    userrequest::DepartTreeNode& Root() { return m_root; }

private:
    userrequest::DepartTreeNode m_root;
};
