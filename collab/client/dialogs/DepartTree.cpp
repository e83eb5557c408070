/*
 * Shows the department hierarchy in a Qt tree widget and leads from an item back to its
 * department. Build fills the nodes under m_root and makes one item for each node reported; the
 * item keeps the node's address, which NodeOf and IdOf read back. The items are therefore usable
 * only while this DepartTree lives and until its next Build.
 */
#include "collab/client/dialogs/DepartTree.h"

#include "collab/client/userservice/UserServiceRecords.h"

#include "platform/draw/QtText.h"

#include <map>

namespace {

constexpr char kTreeRootName[] = "组织机构";

QTreeWidgetItem* NewDepartItem(const userrequest::DepartTreeNode& node, bool checkable) {
    auto* item = new QTreeWidgetItem({platform::draw::qStringFromGbk(GetInfoText(node.depart.UserGrpName))});
    item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
    if (checkable) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    return item;
}

}  // namespace

void DepartTree::Build(QTreeWidget& view, bool checkable) {
    // The view is emptied first, so that no item is left pointing at the nodes dropped next.
    view.clear();
    m_root.children.clear();
    m_root.depart = DepartInfo{};
    SetInfoText(m_root.depart.UserGrpID, userrequest::kRootDepartId);
    SetInfoText(m_root.depart.UserGrpName, kTreeRootName);
    QTreeWidgetItem* rootItem = NewDepartItem(m_root, checkable);
    view.insertTopLevelItem(0, rootItem);

    std::map<const userrequest::DepartTreeNode*, QTreeWidgetItem*> items{{&m_root, rootItem}};
    userrequest::FillDepartTree(m_root, [&items, checkable](userrequest::DepartTreeNode& parent,
                                                            userrequest::DepartTreeNode& node) {
        QTreeWidgetItem* item = NewDepartItem(node, checkable);
        // Relies on a parent being reported before its children: for an unknown parent operator[]
        // would insert and return a null item.
        items[&parent]->addChild(item);
        items[&node] = item;
    });
    // Without departments the root item stays in the view, neither selected nor expanded here.
    if (m_root.children.empty()) return;
    view.setCurrentItem(rootItem);
    rootItem->setExpanded(true);
    for (int i = 0; i < rootItem->childCount(); ++i) rootItem->child(i)->setExpanded(true);
}

const userrequest::DepartTreeNode* DepartTree::NodeOf(const QTreeWidgetItem* item) {
    if (!item) return nullptr;
    return reinterpret_cast<const userrequest::DepartTreeNode*>(item->data(0, Qt::UserRole).value<quintptr>());
}

std::string DepartTree::IdOf(const QTreeWidgetItem* item) {
    const userrequest::DepartTreeNode* node = NodeOf(item);
    return node ? GetInfoText(node->depart.UserGrpID) : std::string();
}

void DepartTree::VisitChildrenFirst(QTreeWidgetItem* item, const std::function<void(QTreeWidgetItem&)>& visit) {
    if (!item) return;
    for (int i = 0; i < item->childCount(); ++i) VisitChildrenFirst(item->child(i), visit);
    visit(*item);
}
