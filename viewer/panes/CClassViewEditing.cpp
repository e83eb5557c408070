// The classification pane's editing: its context menus, new classes, moves
// among siblings, and the operations through which the view, the importers
// and the properties pane change the classes.
#include "viewer/panes/CClassView.h"

#include "platform/ui/PopupMenu.h"
#include "runtime/HvEdCommandLine.h"
#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/EntityHelpers.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/TextRecords.h"

#include <QContextMenuEvent>

#include <algorithm>
#include <map>

namespace {

using platform::ui::PopupMenu;

// The "视图" and "查看" submenus shared by menus 129 and 346.
void appendViewSubmenus(PopupMenu& menu) {
    auto views = std::make_shared<PopupMenu>();
    views->appendItem(32803, L"俯视");
    views->appendItem(32813, L"仰视");
    views->appendItem(32801, L"左视");
    views->appendItem(32814, L"右视");
    views->appendItem(32815, L"前视");
    views->appendItem(32816, L"后视");
    views->appendSeparator();
    views->appendItem(32817, L"西南等轴测");
    views->appendItem(32818, L"东南等轴测");
    views->appendItem(32819, L"东北等轴测");
    views->appendItem(32820, L"西北等轴测");
    menu.appendSubmenu(L"视图", views);
    auto looks = std::make_shared<PopupMenu>();
    looks->appendItem(32837, L"漫游");
    looks->appendItem(32833, L"环视");
    looks->appendItem(32823, L"缩放");
    looks->appendItem(32824, L"缩放框");
    looks->appendItem(32822, L"平移");
    looks->appendItem(32828, L"动态观察");
    menu.appendSubmenu(L"查看", looks);
}

std::unique_ptr<PopupMenu> classItemMenu(int displayMode) {
    auto menu = std::make_unique<PopupMenu>();
    menu->appendItem(32790, L"居中显示");
    menu->appendItem(32794, L"隐藏");
    menu->appendItem(32962, L"隐藏未选定对象");
    menu->appendSeparator();
    menu->appendItem(40170, L"属性");
    menu->appendSeparator();
    appendViewSubmenus(*menu);
    // The move commands (and the separator before them) only serve structure editing.
    if (displayMode != 1) return menu;
    menu->appendSeparator();
    menu->appendItem(ID_CLASS_MOVE_FIRST, L"置顶");
    menu->appendItem(ID_CLASS_MOVE_UP, L"上移");
    menu->appendItem(ID_CLASS_MOVE_DOWN, L"下移");
    menu->appendItem(ID_CLASS_MOVE_LAST, L"置底");
    return menu;
}

// The geology topics have no commands in this program: every entry is greyed.
std::unique_ptr<PopupMenu> geologyMenu() {
    auto menu = std::make_unique<PopupMenu>();
    for (const wchar_t* topic : {L"地质展示", L"地表展示", L"剖切", L"挖洞挖坑", L"剖切专题成果输出"}) {
        menu->appendSubmenu(topic, std::make_shared<PopupMenu>());
        menu->enableByPosition(menu->itemCount() - 1, false);
    }
    menu->appendItem(33085, L"设置", false);
    return menu;
}

}  // namespace

std::unique_ptr<PopupMenu> CClassView::ContextMenu(int menuId, int displayMode) {
    if (menuId == IDR_GEOLOGY_MENU) return geologyMenu();
    if (menuId == IDR_CLASS_ITEM_MENU) return classItemMenu(displayMode);
    if (menuId != IDR_CLASS_PANE_MENU) return nullptr;
    auto menu = std::make_unique<PopupMenu>();
    appendViewSubmenus(*menu);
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
    // The keypad's decimal key arrives as Key_Delete while Num Lock is off.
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
    m_pClassTree->SetCaret(item);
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
    for (const auto& record : m_records) {
        if (!record->entities.count(existing)) continue;
        if (record->item) record->entities.insert(added);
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
    QTreeWidgetItem* first = m_pClassTree->topLevelItem(0);
    if (!first) return;
    if (TreeItemRecord* record = RecordOfItem(first)) record->hidden = 0;
    SetItemImages(first, kClassImage, kSelectedClassImage);
    MarkBranch(first, 0);
    const TreeItemRecord* record = RecordOfItem(first);
    ShowBranch(first, record ? record->forcedShow : 0);
    hvedCommand(L"redrawall");
    m_pClassTree->viewport()->update();
}
