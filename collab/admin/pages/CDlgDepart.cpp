/*
 * Shows the department tree beside the members of the selected department and lets users of type 0
 * change both. m_root owns the nodes while each tree item carries a bare pointer to its node, so
 * items must go before the nodes they point at. Selecting an item leads through OnSelChanged to
 * LoadMembers, and the commands on a department work on the tree's current item. Department
 * changes are sent as requests first and reach nodes and items after they succeed; member changes
 * end in a fresh LoadMembers.
 */
#include "collab/admin/pages/CDlgDepart.h"

#include "collab/admin/CTeamadminAPI.h"
#include "collab/admin/TeamadminContext.h"
#include "collab/admin/pages/AdminPageSupport.h"
#include "collab/client/userservice/RequestWrappers.h"
#include "tablekit/easytable/CEasyCell.h"
#include "tablekit/easytable/CEasyInput.h"

#include "platform/draw/QtText.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/SystemMetrics.h"

#include <QLabel>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace {

using teamadmin::PageMessage;
using userrequest::DepartTreeNode;

// The widths of the department record's texts, in bytes.
constexpr std::size_t kDepartRecordNameBytes = 49;
constexpr std::size_t kDepartCodeBytes = 24;

// Reads at most `size` bytes, so a field filled to its end without a null is taken whole and not
// read past.
std::string DepartText(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

// Takes the width from the array type, so a caller cannot pass a wrong one.
template <std::size_t N>
std::string DepartText(const char (&field)[N]) {
    return DepartText(field, N);
}

}  // namespace

// Made without a parent or a window style, because CDlgCoUser::AddPage later puts the page under
// the tab control.
CDlgDepart::CDlgDepart() : platform::ui::Dialog(nullptr, kTemplateId) {
    setWindowStyle(0);
    CreateControls();
}

CDlgDepart::~CDlgDepart() {
    // The items point at the nodes: they go first, and the tree tells this
    // page nothing more.
    QObject::disconnect(m_pTree, nullptr, this, nullptr);
    m_pTree->clear();
}

void CDlgDepart::CreateControls() {
    auto text = [](const char* gbk) { return platform::draw::qStringFromGbk(gbk); };
    // The rectangles here give left, top, right and bottom: 410, 30, 490, 55 is a button of 80 by
    // 25, the size OnSize keeps. They suit the starting size of 500 by 330.
    m_pTree = addControl<QTreeWidget>(kTree, platform::draw::Rect{1, 0, 201, 300});
    m_pTree->setHeaderHidden(true);
    m_pTree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_pList = addControl<QTreeWidget>(kList, platform::draw::Rect{205, 0, 405, 300});
    addButton(kAddMembers, text("新选用户"), platform::draw::Rect{410, 30, 490, 55});
    addButton(kRemoveMembers, text("排除用户"), platform::draw::Rect{410, 70, 490, 95});
    addButton(kRefresh, text("刷新显示"), platform::draw::Rect{410, 110, 490, 135});
    m_pStatus = addControl<QLabel>(kStatus, platform::draw::Rect{2, 306, 498, 326});
    m_pStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    resize(500, 330);
}

int CDlgDepart::Create() {
    initialize();
    return 1;
}

bool CDlgDepart::onInitDialog() {
    platform::ui::Dialog::onInitDialog();
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    teamadmin::SetReportColumns(*m_pList, {{"用户ID", 100}, {"用户名称", 100}, {"登录名称", 100}, {"用户描述", 200}});
    // Selection drives the page: Refresh, OnNewDepart and the context menu just set the current
    // item, and this signal brings the status text, the buttons and the members into line.
    QObject::connect(m_pTree, &QTreeWidget::currentItemChanged, this,
                     [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnSelChanged(current); });
    QObject::connect(m_pTree, &QTreeWidget::customContextMenuRequested, this,
                     [this](const QPoint& position) { OnTreeContextMenu(position); });
    if (!CanEdit()) {
        enableItem(kAddMembers, false);
        enableItem(kRemoveMembers, false);
    }
    return true;
}

// The one test of the right to edit here: it decides over the two member buttons and the context
// menu.
bool CDlgDepart::CanEdit() const { return teamadmin::LoginContext().m_nUserType == 0; }

bool CDlgDepart::onCommand(int id, int notifyCode) {
    switch (id) {
    case kNewDepart: OnNewDepart(); return true;
    case kDeleteDepart: OnDeleteDepart(); return true;
    case kDepartProperties: OnDepartProperties(); return true;
    case kMoveDepart: return true;
    case kAddMembers: OnAddMembers(); return true;
    case kRemoveMembers: OnRemoveMembers(); return true;
    case kRefresh: Refresh(); return true;
    default: return platform::ui::Dialog::onCommand(id, notifyCode);
    }
}

void CDlgDepart::showEvent(QShowEvent* event) {
    platform::ui::Dialog::showEvent(event);
    if (!m_bNotFilled) return;
    // Cleared before Refresh, so a show event arriving meanwhile starts no second fill. Filling at
    // the first show spares the requests until the tab is opened.
    m_bNotFilled = false;
    Refresh();
}

void CDlgDepart::resizeEvent(QResizeEvent* event) {
    platform::ui::Dialog::resizeEvent(event);
    OnSize();
}

void CDlgDepart::OnSize() {
    if (m_pTree == nullptr) return;
    const int w = width();
    const int h = height();
    // The right 100 pixels are kept for the buttons and the rest is halved: at a width of 500
    // `half` is 200, the tree spans 1 to 199, the list 201 to 399, and the buttons start at 410.
    const int half = (w - 100) / 2;
    m_pTree->setGeometry(1, 0, half - 2, h - 25);
    m_pList->setGeometry(half + 1, 0, half - 2, h - 25);
    const int ys[] = {30, 70, 110};
    const int ids[] = {kAddMembers, kRemoveMembers, kRefresh};
    for (int i = 0; i < 3; ++i) item(ids[i])->setGeometry(w - 90, ys[i], 80, 25);
    m_pStatus->setGeometry(2, h - 24, w - 4, 20);
}

// Answers null for a null item and for an item without a stored pointer. The result is good as
// long as the node lives, so it must not be kept across a Refresh, which frees the nodes below the
// root.
DepartTreeNode* CDlgDepart::NodeOf(const QTreeWidgetItem* item) {
    return item ? reinterpret_cast<DepartTreeNode*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

// Without a parent the item becomes a top-level one. The item stores the node's address, so `node`
// must already be in its final place: m_root, or a node held by unique_ptr, whose address stays
// put when the children vector grows.
QTreeWidgetItem* CDlgDepart::InsertDepartItem(QTreeWidgetItem* parent, DepartTreeNode& node) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_pTree);
    item->setText(0, platform::draw::qStringFromGbk(DepartText(node.depart.UserGrpName)));
    item->setIcon(0, teamadmin::AdminImage(2));
    item->setData(0, Qt::UserRole, quintptr(&node));
    return item;
}

void CDlgDepart::Refresh() {
    // The items go before the nodes, so a selection signal sent during the clearing meets no
    // pointer to a freed node.
    m_pTree->clear();
    m_root.children.clear();
    m_root.depart = DepartInfo{};
    SetInfoText(m_root.depart.UserGrpName, kRootName);
    SetInfoText(m_root.depart.UserGrpID, kRootId);
    QTreeWidgetItem* rootItem = InsertDepartItem(nullptr, m_root);
    // Maps each reported node to its item, so that later nodes find their parent's. items.at
    // throws for an unknown parent, so the code relies on FillDepartTree reporting a parent before
    // its children.
    std::unordered_map<const DepartTreeNode*, QTreeWidgetItem*> items{{&m_root, rootItem}};
    userrequest::FillDepartTree(m_root, [&](DepartTreeNode& parent, DepartTreeNode& node) {
        items[&node] = InsertDepartItem(items.at(&parent), node);
    });
    // Without departments the root is not selected here, so LoadMembers does not run and the
    // member list has to be emptied directly.
    if (m_root.children.empty()) {
        m_pList->clear();
        return;
    }
    // Triggers OnSelChanged, which fills the member list for the root.
    m_pTree->setCurrentItem(rootItem);
    rootItem->setExpanded(true);
}

void CDlgDepart::OnSelChanged(QTreeWidgetItem* item) {
    const DepartTreeNode* node = NodeOf(item);
    if (node == nullptr) return;
    const bool isRoot = DepartText(node->depart.UserGrpID) == kRootId;
    // The root is no department with members of its own, so both buttons are greyed there whatever
    // the user type. On a real department, a user without the right to edit keeps the greyed state
    // set in onInitDialog.
    if (isRoot) {
        enableItem(kAddMembers, false);
        enableItem(kRemoveMembers, false);
    } else if (CanEdit()) {
        enableItem(kAddMembers, true);
        enableItem(kRemoveMembers, true);
    }
    m_pStatus->setText(platform::draw::qStringFromGbk("部门ID=" + DepartText(node->depart.UserGrpID) + ", 部门代码=" +
                                                      DepartText(node->depart.UserGrpCode) + ", 说明=" +
                                                      DepartText(node->depart.UserGrpDescrip)));
    LoadMembers();
}

// Reads the tree's current item, which is already the new one when currentItemChanged arrives.
void CDlgDepart::LoadMembers() {
    m_pList->clear();
    const DepartTreeNode* node = NodeOf(m_pTree->currentItem());
    if (node == nullptr) return;
    std::string departId = DepartText(node->depart.UserGrpID);
    // The root is not asked for by its own id: the request carries kAllUsersId in its place.
    if (departId == kRootId) departId = kAllUsersId;
    int32_t count = 0;
    const auto users = userrequest::GetDepartUsers(departId, count);
    // `users` is part of the condition, so a null answer leaves the list empty whatever `count`
    // holds.
    for (int32_t i = 0; users && i < count; ++i) {
        teamadmin::AppendReportRow(*m_pList,
                                   {GetInfoText(users[i].UserID), GetInfoText(users[i].UserName),
                                    GetInfoText(users[i].LoginName), GetInfoText(users[i].UserDescrip)},
                                   0);
    }
}

void CDlgDepart::OnTreeContextMenu(const QPoint& position) {
    if (!CanEdit()) return;
    QTreeWidgetItem* item = m_pTree->itemAt(position);
    if (item == nullptr) return;
    // Made current before the menu opens, because the command handlers act on the tree's current
    // item and not on the clicked one.
    m_pTree->setCurrentItem(item);
    const DepartTreeNode* node = NodeOf(item);
    const bool isRoot = DepartText(node->depart.UserGrpID) == kRootId;
    // The "组织机构" drop-down as the page shows it: its move item is never offered.
    platform::ui::PopupMenu menu;
    menu.appendItem(kNewDepart, platform::gbkToWide("新建部门"));
    menu.appendItem(kDeleteDepart,
                    platform::gbkToWide("删除部门 “" + DepartText(node->depart.UserGrpName) + "”"), !isRoot);
    menu.appendItem(kDepartProperties, platform::gbkToWide("修改属性"), !isRoot);
    const platform::draw::Point cursor = platform::ui::cursorPos();
    menu.track(this, platform::draw::Point{cursor.x + 10, cursor.y + 10});
}

// Works on local copies and writes `depart` after a confirmed form with a name, so an answer of 0
// means that `depart` is untouched. The callers rely on this when they show the form again after a
// refused request: it then starts from the last confirmed texts.
int CDlgDepart::EditDepart(DepartInfo& depart) {
    std::string name = DepartText(depart.UserGrpName);
    std::string code = DepartText(depart.UserGrpCode);
    std::string descrip = DepartText(depart.UserGrpDescrip);
    for (;;) {
        tablekit::CEasyInput form(120, 180);
        form.AddTextRow("部门名", &name)->SetTipText("注意:\n    部门名最长不超过50个字符");
        form.AddTextRow("部门代码", &code)->SetTipText("注意:\n    部门代码代表一部门的唯一标识符");
        form.AddTextRow("部门描述", &descrip)->SetTipText("注意:\n    部门描述最长不超过50个字符");
        if (form.ShowDialog("请输入", 1, 1, 0) != 1) return 0;
        // The cut comes before the empty test, so a form shown again after an empty name already
        // holds the shortened texts.
        name = platform::cutGbk(name, kDepartRecordNameBytes);
        descrip = platform::cutGbk(descrip, kDepartRecordNameBytes);
        code = platform::cutGbk(code, kDepartCodeBytes);
        if (name.empty()) {
            PageMessage(this, "部门名不能为空!");
            continue;
        }
        SetInfoText(depart.UserGrpName, name);
        SetInfoText(depart.UserGrpDescrip, descrip);
        SetInfoText(depart.UserGrpCode, code);
        return 1;
    }
}

void CDlgDepart::OnNewDepart() {
    QTreeWidgetItem* parentItem = m_pTree->currentItem();
    DepartTreeNode* parent = NodeOf(parentItem);
    if (parent == nullptr) return;
    DepartInfo depart{};
    SetInfoText(depart.UserGrpName, "新建部门");
    auto node = std::make_unique<DepartTreeNode>();
    // A refused add is told and the form shows again with what was typed,
    // until the department is added or the form is left.
    for (;;) {
        if (EditDepart(depart) != 1) return;
        // Copied anew for each try, so `depart` stays the form's own text whatever AddDepart does
        // with the record it is given.
        node->depart = depart;
        if (userrequest::AddDepart(DepartText(parent->depart.UserGrpID), node->depart) == 1) break;
        PageMessage(this, "新建部门失败!");
    }
    // The reference is taken before the move, which leaves `node` null. The department itself
    // stays at its heap address, so the new item can point at it.
    DepartTreeNode& added = *node;
    parent->children.push_back(std::move(node));
    QTreeWidgetItem* item = InsertDepartItem(parentItem, added);
    parentItem->setExpanded(true);
    m_pTree->setCurrentItem(item);
}

void CDlgDepart::OnDeleteDepart() {
    QTreeWidgetItem* item = m_pTree->currentItem();
    const DepartTreeNode* node = NodeOf(item);
    if (node == nullptr) return;
    const std::string question = "是否真要删除部门: " + DepartText(node->depart.UserGrpName) + " 和其所有子部门? ";
    if (PageMessage(this, question, platform::MB_YESNOCANCEL) != platform::IDYES) return;
    QTreeWidgetItem* parentItem = item->parent();
    // The root item has no parent, so the null test below keeps the root from being deleted.
    DepartTreeNode* parent = NodeOf(parentItem);
    if (parent == nullptr) return;
    auto found = std::find_if(parent->children.begin(), parent->children.end(),
                              [node](const std::unique_ptr<DepartTreeNode>& child) { return child.get() == node; });
    if (found == parent->children.end()) return;
    // The request comes first, so a refusal leaves the tree and the nodes as they were.
    if (userrequest::DeleteDepartTree(**found) != 1) return;
    // The item goes before its node: deleting it can move the selection and run OnSelChanged,
    // which must find living nodes. Erasing the child then frees its whole subtree, as each node
    // owns its children.
    delete item;
    parent->children.erase(found);
}

void CDlgDepart::OnDepartProperties() {
    QTreeWidgetItem* item = m_pTree->currentItem();
    DepartTreeNode* node = NodeOf(item);
    if (node == nullptr) return;
    // The node takes the typed values only once they are stored: a refused
    // change is told and the form shows again with what was typed, and a
    // form left after it leaves the node as stored.
    DepartInfo edited = node->depart;
    for (;;) {
        if (EditDepart(edited) != 1) return;
        if (userrequest::ModifyDepart(edited) == 1) break;
        PageMessage(this, "修改属性失败!");
    }
    node->depart = edited;
    // The item holds its own copy of the name, so a rename has to be written there as well.
    item->setText(0, platform::draw::qStringFromGbk(DepartText(node->depart.UserGrpName)));
}

void CDlgDepart::OnAddMembers() {
    const DepartTreeNode* node = NodeOf(m_pTree->currentItem());
    if (node == nullptr) return;
    std::vector<std::string> listed;
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i) listed.push_back(teamadmin::RowText(*m_pList->topLevelItem(i), 0));
    // Starts as the present members, so the ids that come back can be compared with `listed`.
    // Without a client it stays equal to `listed` and nothing is added.
    std::vector<std::string> chosen = listed;
    CTeamadminAPI* client = teamadmin::UserClient();
    const int result = client ? client->SelUser(this, chosen) : CTeamadminAPI::kNotLoaded;
    if (result == 0) return;
    const std::string departId = DepartText(node->depart.UserGrpID);
    // Sends additions alone: with a and b listed and a and c chosen, c is added and b stays a
    // member, since leaving is up to OnRemoveMembers.
    for (const std::string& userId : chosen) {
        if (std::find(listed.begin(), listed.end(), userId) == listed.end())
            userrequest::AddDepartUser(departId, userId);
    }
    LoadMembers();
}

void CDlgDepart::OnRemoveMembers() {
    const std::vector<int> rows = teamadmin::SelectedRows(*m_pList);
    if (rows.empty()) {
        PageMessage(this, "请先选择要排除的用户 !");
        return;
    }
    char question[64];
    std::snprintf(question, sizeof question, "是否真要排%d个用户? ", int(rows.size()));
    if (PageMessage(this, question, platform::MB_YESNOCANCEL) != platform::IDYES) return;
    const DepartTreeNode* node = NodeOf(m_pTree->currentItem());
    if (node == nullptr) return;
    const std::string departId = DepartText(node->depart.UserGrpID);
    // Column 0 holds the user id. The row numbers stay good during the loop because the list is
    // refilled after it, and that LoadMembers shows which memberships the requests have left.
    for (const int row : rows) userrequest::RemoveDepartUser(departId, teamadmin::RowText(*m_pList->topLevelItem(row), 0));
    LoadMembers();
}
