// The classification pane's editing: its context menus, new classes, moves
// among siblings, and the operations through which the view, the importers
// and the properties pane change the classes.
#include "viewer/panes/CClassView.h"

#include "database/HvRxDocClient.h"
#include "platform/ui/PopupMenu.h"
#include "runtime/HvEdCommandLine.h"
#include "viewer/common/ClassContextMenus.h"
#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/EntityHelpers.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/TextRecords.h"

#include <QContextMenuEvent>

#include <algorithm>
#include <map>

namespace {

using platform::ui::PopupMenu;

}  // namespace

std::unique_ptr<PopupMenu> CClassView::ContextMenu(int menuId, int displayMode) {
    if (menuId == IDR_GEOLOGY_MENU) {
        // No command of the geology menu has a handler: its entries are shown greyed.
        std::unique_ptr<PopupMenu> menu = MakeGeologyMenu();
        for (int i = 0; i < menu->itemCount(); ++i) menu->enableByPosition(i, false);
        return menu;
    }
    if (menuId == IDR_CLASS_PANE_MENU) return MakeClassPaneMenu();
    if (menuId != IDR_CLASS_ITEM_MENU) return nullptr;
    std::unique_ptr<PopupMenu> menu = MakeClassItemMenu();
    if (displayMode == 1) return menu;
    // The move commands, and the separator before them, only serve structure editing.
    menu->removeByPosition(8);
    for (int i = menu->itemCount() - 1; i >= 0; --i) {
        const int id = menu->items()[size_t(i)].commandId;
        if (id == ID_CLASS_MOVE_FIRST || id == ID_CLASS_MOVE_UP || id == ID_CLASS_MOVE_DOWN || id == ID_CLASS_MOVE_LAST)
            menu->removeByPosition(i);
    }
    return menu;
}

void CClassView::contextMenuEvent(QContextMenuEvent* event) {
    ShowContextMenu(event->globalPos(), event->reason() == QContextMenuEvent::Mouse);
    event->accept();
}

void CClassView::ShowContextMenu(QPoint screenPoint, bool fromMouse) {
    QTreeWidget* tree = m_nDisplayMode == 2 ? static_cast<QTreeWidget*>(m_pGeoTree) : m_pClassTree;
    if (!tree->isVisible()) return;
    QTreeWidgetItem* hit = nullptr;
    if (fromMouse) {
        hit = tree->itemAt(tree->viewport()->mapFromGlobal(screenPoint));
        if (hit && tree == m_pClassTree) {
            m_pClassTree->SetCaret(hit);
            TreeCtrlExCore::SetSelected(hit, true);
        } else if (hit) {
            tree->setCurrentItem(hit);
        }
    } else if (QTreeWidgetItem* caret = tree->currentItem()) {
        // From the keyboard the menu opens at the caret item.
        screenPoint = tree->viewport()->mapToGlobal(tree->visualItemRect(caret).bottomLeft());
    }
    tree->setFocus(Qt::OtherFocusReason);
    const int menuId = m_nDisplayMode == 2 ? IDR_GEOLOGY_MENU : hit ? IDR_CLASS_ITEM_MENU : IDR_CLASS_PANE_MENU;
    const std::unique_ptr<PopupMenu> menu = ContextMenu(menuId, m_nDisplayMode);
    if (const int picked = menu->track(this, {screenPoint.x(), screenPoint.y()}, true)) OnCommand(picked);
}

bool CClassView::OnCommand(int commandId) {
    switch (commandId) {
    case ID_NEW_CLASS: NewClass(); return true;
    case ID_CLASS_MOVE_FIRST:
    case ID_CLASS_MOVE_UP:
    case ID_CLASS_MOVE_DOWN:
    case ID_CLASS_MOVE_LAST: MoveCaretClass(commandId); return true;
    case ID_CLASSIFY_EXPORT: ExportClassification(); return true;
    case ID_CLASSIFY_IMPORT: ImportClassification(); return true;
    default:
        if (onViewCommand) onViewCommand(commandId);
        return false;
    }
}

void CClassView::OnTreeKeyDown(int key) {
    // The tree reports the keypad's decimal key as Key_Delete, with Num Lock on or off.
    if (key == Qt::Key_Delete && m_nDisplayMode == 1 && onViewCommand) onViewCommand(ID_VIEW_DELETE);
}

QTreeWidgetItem* CClassView::NewClassItem(const std::wstring& text, QTreeWidgetItem* parent) {
    QTreeWidgetItem* item = m_pClassTree->InsertItem(text, kClassImage, kSelectedClassImage, parent);
    TreeItemRecord* record = NewRecord();
    record->id = NewGuidText();
    record->name = text;
    record->item = item;
    SetItemRecord(item, record);
    return item;
}

QTreeWidgetItem* CClassView::NewClass() {
    QTreeWidgetItem* caret = m_pClassTree->Caret();
    if (!caret) return nullptr;
    QTreeWidgetItem* item = NewClassItem(kNewClassText, caret);
    caret->setExpanded(true);
    // The tree's caret is its selection: the new class becomes the one
    // selected class, and the panes and the view hear of it (it holds no
    // entities), so that a command given next, such as 删除, works on it and
    // not on the class it was made under.
    m_pClassTree->SelectOnly(item);
    m_pClassTree->scrollToItem(item);
    if (m_pClassTree->isVisible() && m_pClassTree->editTriggers() != QAbstractItemView::NoEditTriggers)
        m_pClassTree->editItem(item, 0);
    return item;
}

void CClassView::MoveCaretClass(int commandId) {
    int key = Qt::Key_End;
    if (commandId == ID_CLASS_MOVE_FIRST) key = Qt::Key_Home;
    if (commandId == ID_CLASS_MOVE_UP) key = Qt::Key_Up;
    if (commandId == ID_CLASS_MOVE_DOWN) key = Qt::Key_Down;
    m_pClassTree->MoveCaretAmongSiblings(key);
}

void CClassView::DetachFromItem(QTreeWidgetItem* item, const HvDbObjectIdArray& ids,
                                std::vector<QTreeWidgetItem*>& emptied) {
    if (TreeItemRecord* record = RecordOfItem(item)) {
        for (int32_t i = 0; i < ids.length(); ++i) record->entities.erase(ids[i]);
        if (record->entities.empty()) {
            emptied.push_back(item);
            return;
        }
    }
    for (int i = 0; i < item->childCount(); ++i) DetachFromItem(item->child(i), ids, emptied);
}

void CClassView::DetachEntities(const HvDbObjectIdArray& ids) {
    std::vector<QTreeWidgetItem*> emptied;
    for (QTreeWidgetItem* item = m_pClassTree->GetFirstSelectedItem(); item;
         item = m_pClassTree->GetNextSelectedItem(item)) {
        DetachFromItem(item, ids, emptied);
    }
    // A selected class may lie inside another emptied class: delete each
    // branch once, from its topmost emptied item.
    std::set<QTreeWidgetItem*> listed(emptied.begin(), emptied.end());
    std::vector<QTreeWidgetItem*> doomed;
    for (QTreeWidgetItem* item : emptied) {
        bool inListedBranch = false;
        for (QTreeWidgetItem* at = item->parent(); at && !inListedBranch; at = at->parent())
            inListedBranch = listed.count(at) > 0;
        if (!inListedBranch && std::find(doomed.begin(), doomed.end(), item) == doomed.end()) doomed.push_back(item);
    }
    m_bApplying = 1;
    for (QTreeWidgetItem* item : doomed) m_pClassTree->DeleteItem(item);
    m_bApplying = 0;
}

QTreeWidgetItem* CClassView::AddModelItems(const HvDbObjectIdArray& ids, const std::wstring& modelName,
                                           const std::wstring& rootName) {
    QTreeWidgetItem* root = m_pClassTree->topLevelItem(0);
    if (!root) root = NewClassItem(rootName, nullptr);
    QTreeWidgetItem* model = NewClassItem(modelName, root);
    // Items appear in the order of first occurrence; records are made in name order.
    std::map<std::wstring, std::pair<QTreeWidgetItem*, std::vector<DbObjectId>>> groups;
    for (int32_t i = 0; i < ids.length(); ++i) {
        std::wstring nodeName;
        GetEntityXDataText(ids[i], kNodeNameApplication, nodeName);
        auto& group = groups[nodeName];
        if (!group.first) group.first = m_pClassTree->InsertItem(nodeName, kClassImage, kSelectedClassImage, model);
        group.second.push_back(ids[i]);
    }
    for (auto& [name, group] : groups) {
        TreeItemRecord* record = NewRecord();
        record->id = NewGuidText();
        record->name = name;
        record->item = group.first;
        record->entities.insert(group.second.begin(), group.second.end());
        SetItemRecord(group.first, record);
    }
    return model;
}

void CClassView::AddEntityBeside(const DbObjectId& existing, const DbObjectId& added) {
    // The records of classes merged into others or deleted stay in the list
    // with their entities but without an item; the copy joins the class that
    // shows the entity in the tree, as a selection finds it.
    for (const auto& record : m_records) {
        if (!record->item || !record->entities.count(existing)) continue;
        record->entities.insert(added);
        return;
    }
}

void CClassView::RefreshSelectedLabels() {
    for (QTreeWidgetItem* item = m_pClassTree->GetFirstSelectedItem(); item;
         item = m_pClassTree->GetNextSelectedItem(item)) {
        const TreeItemRecord* record = RecordOfItem(item);
        if (!record) continue;
        const QString name = QString::fromStdWString(record->name);
        if (item->text(0) != name) item->setText(0, name);
    }
}

void CClassView::ShowBranch(QTreeWidgetItem* item, int32_t forcedShow) {
    const TreeItemRecord* record = RecordOfItem(item);
    if (record && record->hidden == 1) return;
    if (forcedShow != 0)
        SetItemImages(item, kForcedShowClassImage, kForcedShowClassImage);
    else
        SetItemImages(item, kClassImage, kSelectedClassImage);
    if (record) {
        for (const DbObjectId& id : record->entities) ShowEntity(id);
    }
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        const TreeItemRecord* childRecord = RecordOfItem(child);
        ShowBranch(child, forcedShow != 0 ? forcedShow : childRecord ? childRecord->forcedShow : 0);
    }
    hvedCommand(L"redrawall");
}

void CClassView::ShowAllItems() {
    {
        // Every class's "redrawall" hands its entities to the scene, and each
        // would first wait for the frame being drawn to end: with hundreds of
        // classes over a large model the window froze for a frame per class
        // (minutes). Drawing is held back over the walk, so the classes'
        // hand-overs follow one another and the last "redrawall" below draws
        // the model once, every entity shown.
        // The hold comes before the tree is read: stopping continuous drawing
        // handles the window messages that waited, and one of them (a new
        // document, an open) may replace the model and rebuild this tree,
        // deleting the items and records read before.
        HvSceneChangeScope drawingHeld;
        QTreeWidgetItem* first = m_pClassTree->topLevelItem(0);
        if (!first) return;
        if (TreeItemRecord* record = RecordOfItem(first)) record->hidden = 0;
        SetItemImages(first, kClassImage, kSelectedClassImage);
        MarkBranch(first, 0);
        const TreeItemRecord* record = RecordOfItem(first);
        ShowBranch(first, record ? record->forcedShow : 0);
    }
    hvedCommand(L"redrawall");
    m_pClassTree->viewport()->update();
}
