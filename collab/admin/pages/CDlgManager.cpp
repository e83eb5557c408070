/*
 * Lists administrators and lets them be added and deleted, one row standing for one user with one
 * right type. Create initialises the page and its columns, and the first show fills the list
 * through LoadList; later additions and deletions change single rows without a reload. A row keeps
 * its ManagerID as item data of column 0, and deletion reads it from there. Adding runs from the
 * user client's picker through CDlgRightType to one request for each pair of user and type.
 */
#include "collab/admin/pages/CDlgManager.h"

#include "collab/admin/ManagerRights.h"
#include "collab/admin/TeamadminContext.h"
#include "collab/admin/CTeamadminAPI.h"
#include "collab/admin/pages/AdminPageSupport.h"
#include "collab/client/dialogs/TemplateRect.h"
#include "collab/client/userservice/RequestWrappers.h"
#include "collab/common/CTeamadminInfo.h"

#include "platform/draw/QtText.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/ModalRun.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QTreeWidget>

#include <cstdio>
#include <cstring>

namespace {

using teamadmin::PageMessage;

// The list's columns.
enum ManagerColumn { kManagerColUserId, kManagerColName, kManagerColRight };

QString ManagerPageText(const char* gbk) { return platform::draw::qStringFromGbk(gbk); }

}  // namespace

// The fixed layout is given in dialog units: at this scale a check box of 56 by 10 units is 84 by
// 15 pixels.
CDlgRightType::CDlgRightType(QWidget* parent) : platform::ui::Dialog(parent, kTemplateId) {
    // SimSun 9 points: 6 x 12 pixels per four and eight dialog units.
    platform::ui::applyTemplateFrame(*this, ManagerPageText("选择权限类型"), platform::ui::kModalFrameStyle, {113, 127},
                                     {6, 12});
    auto* group = new QGroupBox(ManagerPageText("权限类型"));
    placeControl(group, 0, TemplateRect(*this, 13, 8, 87, 91));
    // The group box shares its area with the check boxes, so it goes to the bottom of the stacking
    // order, where it cannot cover them or take their clicks.
    group->lower();
    addControl<QCheckBox>(kSuperAdmin, TemplateRect(*this, 25, 23, 56, 10), ManagerPageText("超级管理员"));
    addControl<QCheckBox>(kLibrary, TemplateRect(*this, 25, 42, 48, 10), ManagerPageText("图库管理"));
    addControl<QCheckBox>(kPrinting, TemplateRect(*this, 25, 61, 48, 10), ManagerPageText("图纸打印"));
    addControl<QCheckBox>(kCollaboration, TemplateRect(*this, 25, 80, 64, 10), ManagerPageText("协同平台管理"));
    addButton(platform::IDOK, ManagerPageText("确定"), TemplateRect(*this, 15, 106, 35, 14), true);
    addButton(platform::IDCANCEL, ManagerPageText("取消"), TemplateRect(*this, 61, 106, 35, 14));
}

// Moves the flags in either direction: true reads the boxes into the flags, false shows the flags
// in the boxes. The result is true even with no box checked; OnNewManager then has no type to add
// and ends without a message. A further right type needs an entry here as well as in CheckedTypes.
bool CDlgRightType::doDataExchange(bool saveAndValidate) {
    const std::pair<int, int32_t*> boxes[] = {
        {kLibrary, &m_bLibrary}, {kPrinting, &m_bPrinting}, {kSuperAdmin, &m_bSuperAdmin},
        {kCollaboration, &m_bCollaboration}};
    for (const auto& [id, flag] : boxes) {
        if (saveAndValidate)
            *flag = isButtonChecked(id) != 0 ? 1 : 0;
        else
            checkButton(id, *flag != 0 ? 1 : 0);
    }
    return true;
}

// Works from the flags, not the boxes, so it is current only after a saving doDataExchange. With
// super administrator and printing checked it gives {0, 2}.
std::vector<int32_t> CDlgRightType::CheckedTypes() const {
    std::vector<int32_t> types;
    if (m_bSuperAdmin) types.push_back(kRightSuperAdmin);
    if (m_bLibrary) types.push_back(kRightLibrary);
    if (m_bPrinting) types.push_back(kRightPrinting);
    if (m_bCollaboration) types.push_back(kRightCollaboration);
    return types;
}

CDlgManager::CDlgManager() : platform::ui::Dialog(nullptr, kTemplateId) {
    setWindowStyle(0);
    // The base units come before the first TemplateRect, because the conversion to pixels depends
    // on them.
    setBaseUnits(kSimSun10BaseUnits);
    const platform::draw::Rect client = TemplateRect(*this, 0, 0, 418, 321);
    resize(client.width(), client.height());
    CreateControls();
}

CDlgManager::~CDlgManager() = default;

void CDlgManager::CreateControls() {
    m_pList = addControl<QTreeWidget>(kList, TemplateRect(*this, 9, 10, 350, 299));
    addButton(kNewManager, ManagerPageText("新增管理员"), TemplateRect(*this, 369, 42, 42, 16));
    addButton(kDeleteManager, ManagerPageText("删除管理员"), TemplateRect(*this, 369, 68, 42, 16));
}

int CDlgManager::Create() {
    initialize();
    return 1;
}

bool CDlgManager::onInitDialog() {
    platform::ui::Dialog::onInitDialog();
    InitColumns();
    return true;
}

void CDlgManager::InitColumns() {
    // Extended selection is what lets OnDeleteManager receive several rows at once.
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    teamadmin::SetReportColumns(*m_pList, {{"管理员用户ID", 305}, {"管理员名称", 305}, {"管理员权限", 305}});
}

std::string CDlgManager::RightTypeName(int32_t rightType) {
    switch (rightType) {
    case kRightSuperAdmin: return "超级管理员";
    case kRightLibrary: return "图库管理";
    case kRightPrinting: return "打印管理";
    case kRightCollaboration: return "协同平台管理";
    default: return std::to_string(rightType);
    }
}

bool CDlgManager::onCommand(int id, int notifyCode) {
    switch (id) {
    case kNewManager: OnNewManager(); return true;
    case kDeleteManager: OnDeleteManager(); return true;
    default: return platform::ui::Dialog::onCommand(id, notifyCode);
    }
}

void CDlgManager::showEvent(QShowEvent* event) {
    platform::ui::Dialog::showEvent(event);
    // Show events come again whenever the page reappears. LoadList appends without clearing, so a
    // second run would list the administrators twice.
    if (!m_bFirstShow) return;
    m_bFirstShow = false;
    LoadList();
}

int CDlgManager::LoadList() {
    int32_t count = 0;
    // The text is a condition followed by an ordering; 1=1 holds for every row, so it restricts
    // nothing and merely carries the order clause.
    const auto managers = userrequest::GetManagers(count, " 1=1 order by CoManager.SU_UserID");
    if (!managers || count <= 0) return 0;
    for (int32_t i = 0; i < count; ++i) AddRow(managers[i]);
    return 1;
}

void CDlgManager::AddRow(const ManagerInfo& manager) {
    QTreeWidgetItem* row = teamadmin::AppendReportRow(
        *m_pList, {GetInfoText(manager.UserID), GetInfoText(manager.UserName), RightTypeName(manager.RightType)}, 0);
    // The id has no column of its own; OnDeleteManager takes it from this role, so a row made
    // without it could not be deleted by id.
    row->setData(0, Qt::UserRole, manager.ManagerID);
}

void CDlgManager::OnNewManager() {
    std::vector<std::string> userIds;
    CTeamadminAPI* client = teamadmin::UserClient();
    // -100 and -200 (no user client, or one without the picker) choose nobody.
    if (client == nullptr || client->SelUser(this, userIds) <= 0 || userIds.empty()) return;
    CDlgRightType types;
    if (platform::ui::runModal(types) != platform::IDOK) return;
    const std::vector<int32_t> checked = types.CheckedTypes();
    // Every right is tried; a refused one gets no row, and the refusal is
    // told once for the command.
    bool refused = false;
    for (const std::string& userId : userIds) {
        // The call stands left of || on purpose: with the operands exchanged, the first refusal
        // would short-circuit the remaining requests. Two users and two types make four calls,
        // whatever the earlier ones returned.
        for (const int32_t type : checked) refused = AddManagerRight(userId, type) != 1 || refused;
    }
    if (refused) PageMessage(this, "新增管理员失败！");
}

// The row is built from the same record after AddManager has returned 1, so its id and name are
// those the record holds after the call, not the initial -1 and empty name.
int CDlgManager::AddManagerRight(const std::string& userId, int32_t rightType) {
    ManagerInfo manager{};
    manager.ManagerID = -1;
    SetInfoText(manager.UserID, userId);
    manager.RightType = rightType;
    if (userrequest::AddManager(manager) != 1) return 0;
    AddRow(manager);
    return 1;
}

void CDlgManager::OnDeleteManager() {
    // These are row numbers, valid only while the rows before them stay in place; the loop below
    // is ordered accordingly.
    const std::vector<int> rows = teamadmin::SelectedRows(*m_pList);
    if (rows.empty()) return;
    std::string question;
    if (rows.size() > 1) {
        // The text takes 24 bytes in GBK, the count at most ten digits and the terminator one, so
        // 64 bytes are enough.
        char text[64];
        std::snprintf(text, sizeof text, "是否删除选中的%d个管理员？", int(rows.size()));
        question = text;
    } else {
        const std::string name = teamadmin::RowText(*m_pList->topLevelItem(rows[0]), kManagerColName);
        question = teamadmin::FormatTexts("是否删除管理员[%s]？", {name});
    }
    if (PageMessage(this, question, platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES) return;
    const CTeamadminLoginContext& context = teamadmin::LoginContext();
    // Goes from the last row to the first. With rows 1 and 3 selected, taking out 3 first leaves 1
    // pointing at the same administrator; the other way round, the former row 3 would have moved
    // to 2.
    for (auto at = rows.rbegin(); at != rows.rend(); ++at) {
        QTreeWidgetItem* row = m_pList->topLevelItem(*at);
        const std::string userId = platform::cutGbk(teamadmin::RowText(*row, kManagerColUserId), 14);
        // The user's own id is recognised without regard to case. Such a row is kept with a
        // message, and the loop goes on with the remaining rows.
        if (platform::equalsNoCaseGbk(userId, context.m_strCurUserId)) {
            PageMessage(this,
                        teamadmin::FormatTexts("[%s]删除失败！请确认不能删除登录者本身！", {context.m_strCurUserName}));
            continue;
        }
        const int32_t managerId = row->data(0, Qt::UserRole).toInt();
        // A refused deletion leaves both the row and the function rights untouched.
        if (userrequest::DeleteManager(managerId) != 1) continue;
        // A later administrator may be given the same manager id: it must
        // not find this one's function rights.
        teamadmin::ClearManagerRights(managerId);
        // takeTopLevelItem hands ownership of the item to the caller, so it has to be deleted
        // here.
        delete m_pList->takeTopLevelItem(*at);
    }
}

void CDlgManager::resizeEvent(QResizeEvent* event) {
    platform::ui::Dialog::resizeEvent(event);
    OnSize();
}

void CDlgManager::OnSize() {
    // The list pointer is null until CreateControls has run, and the constructor sizes the page
    // before that.
    if (m_pList == nullptr) return;
    const int w = width();
    const int h = height();
    // Replaces the template positions. On a page 500 wide the list spans x 1 to 401 and the
    // buttons 410 to 490, leaving a margin of 10 on the right.
    m_pList->setGeometry(1, 0, w - 100, h);
    if (QWidget* button = item(kNewManager)) button->setGeometry(w - 90, 30, 80, 25);
    if (QWidget* button = item(kDeleteManager)) button->setGeometry(w - 90, 70, 80, 25);
}
