/*
 * Lists administrators by subsystem with the functions granted to them, and adds, changes and
 * deletes them. RefreshList fetches the rights and the administrators into two member arrays, and
 * the rows refer to the second by index, so rows and arrays are replaced together. A subsystem
 * number is the administrator's RightType plus 1, a shift that recurs throughout. Grants pass
 * through m_catalog: LoadRightsToCatalog fills it before an administrator is edited, and
 * SaveRights writes it back once CDlgRight is confirmed. After a change the list is fetched again,
 * and added or edited administrators are reselected by id.
 */
#include "collab/admin/pages/CDlgManagerDll.h"

#include "collab/admin/CTeamadminAPI.h"
#include "collab/admin/ManagerRights.h"
#include "collab/admin/TeamadminContext.h"
#include "collab/admin/pages/AdminPageSupport.h"
#include "collab/admin/pages/CDlgRight.h"
#include "collab/client/dialogs/TemplateRect.h"
#include "collab/client/userservice/RequestWrappers.h"
#include "collab/common/CTeamadminInfo.h"

#include "platform/draw/QtText.h"
#include "platform/os/DecimalText.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/ModalRun.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include <cstdio>

namespace {

using teamadmin::PageMessage;

// The order must match both the column table in onInitDialog and the list of cells in AddRow.
enum ManagerDllColumn { kDllColId, kDllColNumber, kDllColUserId, kDllColUserName, kDllColRight, kDllColFunctions };

// Told when administrators would be added without a subsystem.
constexpr char kNoSubsystemChosen[] = "请先选择子系统 !";

QString ManagerDllText(const char* gbk) { return platform::draw::qStringFromGbk(gbk); }

// Without a user client the name stays empty, and the message that uses it is still shown.
std::string ManagerUserName(const std::string& userId) {
    std::string name;
    if (CTeamadminAPI* client = teamadmin::UserClient()) client->GetUserOrRolesName(userId, 0, name);
    return name;
}

}  // namespace

CDlgManagerDll::CDlgManagerDll() : tablekit::CRkBcgDialog(kTemplateId, nullptr) {
    setWindowStyle(0);
    setBaseUnits(kSimSun10BaseUnits);
    const platform::draw::Rect client = TemplateRect(*this, 0, 0, 418, 321);
    resize(client.width(), client.height());
    CreateControls();
}

CDlgManagerDll::~CDlgManagerDll() = default;

// The filter controls in the top row keep the positions given here; OnSize moves just the list and
// the three administrator buttons.
void CDlgManagerDll::CreateControls() {
    m_pList = addControl<QTreeWidget>(kList, TemplateRect(*this, 9, 30, 350, 279));
    addButton(kNewManager, ManagerDllText("新增管理员"), TemplateRect(*this, 369, 42, 42, 16));
    addButton(kDeleteManager, ManagerDllText("删除管理员"), TemplateRect(*this, 369, 68, 42, 16));
    addButton(kModifyManager, ManagerDllText("修改管理员"), TemplateRect(*this, 369, 94, 42, 16));
    placeControl(new QLabel(ManagerDllText("子系统")), 0, TemplateRect(*this, 5, 5, 27, 11));
    m_pSubsystem = addControl<QComboBox>(kSubsystem, TemplateRect(*this, 33, 3, 79, 14));
    placeControl(new QLabel(ManagerDllText("用户名")), 0, TemplateRect(*this, 119, 5, 27, 11));
    addControl<QLineEdit>(kUserName, TemplateRect(*this, 150, 2, 74, 14));
    addButton(kPickUser, ">>", TemplateRect(*this, 228, 1, 20, 15));
    addButton(kRefresh, ManagerDllText("刷新"), TemplateRect(*this, 251, 1, 20, 15));
}

int CDlgManagerDll::Create() {
    initialize();
    return 1;
}

bool CDlgManagerDll::onInitDialog() {
    AddBitmapButton(kNewManager, 0, 0, "");
    AddBitmapButton(kDeleteManager, 0, 0, "");
    AddBitmapButton(kModifyManager, 0, 0, "");
    AddBitmapButton(kRefresh, 0, 0, "刷新过滤显示");
    AddBitmapButton(kPickUser, 0, 0, "选择要过滤显示的用户");
    tablekit::CRkBcgDialog::onInitDialog();

    // The registry has to be loaded before the combo box is filled from it, and both files before
    // the first RefreshList, which takes subsystem and function names from them.
    const std::filesystem::path& folder = teamadmin::Folders().m_programFolder;
    m_sysReg.Load(folder / "RkSysReg.ini");
    m_catalog.Load(folder / "RkFuncReg.dat");

    // Entry 0 stands for all subsystems, so the entry index of a subsystem equals its position in
    // the registry, counted from 1. PassesFilter and OnNewManager use the index directly; another
    // entry in front or a sorted box would break them.
    m_pSubsystem->addItem(ManagerDllText(" 所有系统"));
    for (int32_t id = 1; id <= m_sysReg.Count(); ++id)
        m_pSubsystem->addItem(platform::draw::qStringFromGbk(" " + m_sysReg.Entry(id).m_strName));
    m_pSubsystem->setCurrentIndex(0);

    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    teamadmin::SetReportColumns(*m_pList, {{"ID", 0},
                                           {"序号", 60},
                                           {"用户ID", 115},
                                           {"用户名", 105},
                                           {"管理权限", 105},
                                           {"功能授权", 405}});
    // The id is present as text but hidden; the code finds the record through the row's item data
    // instead.
    m_pList->setColumnHidden(kDllColId, true);
    QObject::connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] { OnModifyManager(); });
    return true;
}

bool CDlgManagerDll::onCommand(int id, int notifyCode) {
    switch (id) {
    case kNewManager: OnNewManager(); return true;
    case kDeleteManager: OnDeleteManager(); return true;
    case kModifyManager: OnModifyManager(); return true;
    case kPickUser: OnPickUser(); return true;
    case kRefresh: RefreshList(); return true;
    // Other notifications of the combo box are consumed without a reload. Typing in the user name
    // field reloads nothing either: the refresh button, or a new subsystem, applies the typed
    // text.
    case kSubsystem:
        if (notifyCode == platform::ui::CBN_SELCHANGE) RefreshList();
        return true;
    default: return tablekit::CRkBcgDialog::onCommand(id, notifyCode);
    }
}

void CDlgManagerDll::showEvent(QShowEvent* event) {
    tablekit::CRkBcgDialog::showEvent(event);
    // Loading waits for the first show; showing the page again keeps the rows and the selection as
    // they were.
    if (!m_bFirstShow) return;
    m_bFirstShow = false;
    RefreshList();
}

// Drops the rows before the arrays they index, then loads the rights ahead of the administrators,
// because AddRow already looks up granted functions. Missing results leave null arrays with count
// 0, which FindRight and RecordOfRow accept. Pointers obtained from RecordOfRow or FindRight are
// invalid after this call.
int CDlgManagerDll::RefreshList() {
    m_pList->clear();
    m_pManagers.reset();
    m_nManagerCount = 0;
    m_pRights.reset();
    m_nRightCount = 0;
    // RoleType 2 is the value SaveRights writes, so this fetches the rights stored for
    // administrators.
    m_pRights = userrequest::GetRights(m_nRightCount, "RoleType=2 and RightType=0");
    if (!m_pRights) m_nRightCount = 0;
    m_pManagers = userrequest::GetManagers(m_nManagerCount, " 1=1  order by CoManager.SU_UserID,CoManager.RightType");
    if (!m_pManagers || m_nManagerCount <= 0) {
        m_pManagers.reset();
        m_nManagerCount = 0;
        return 0;
    }
    for (int32_t i = 0; i < m_nManagerCount; ++i) {
        if (PassesFilter(m_pManagers[i])) AddRow(m_pManagers[i]);
    }
    return 1;
}

// The subsystem test is skipped for entry 0 and for -1, no selection. Entry 3 passes
// administrators of RightType 2 if the third subsystem has id 3. The name filter accepts the text
// anywhere in the user name, ignoring the case of ASCII letters, and an empty filter accepts
// everyone.
bool CDlgManagerDll::PassesFilter(const ManagerInfo& manager) const {
    const int entry = m_pSubsystem->currentIndex();
    if (entry >= 1 && manager.RightType + 1 != m_sysReg.Entry(entry).m_nId) return false;
    const std::string filter = platform::draw::gbkFromQString(itemText(kUserName));
    if (filter.empty()) return true;
    return teamadmin::ContainsGbk(platform::lowerAsciiGbk(GetInfoText(manager.UserName)),
                                  platform::lowerAsciiGbk(filter));
}

void CDlgManagerDll::AddRow(const ManagerInfo& manager) {
    // Counts displayed rows, so the numbers run from 1 without gaps under a filter and differ from
    // the record index.
    const int number = m_pList->topLevelItemCount() + 1;
    QTreeWidgetItem* row = teamadmin::AppendReportRow(
        *m_pList,
        {std::to_string(manager.ManagerID), std::to_string(number), GetInfoText(manager.UserID),
         GetInfoText(manager.UserName), m_sysReg.NameOf(manager.RightType), GrantedFunctionNames(manager)},
        0);
    // The index comes from pointer subtraction, so the argument must be an element of m_pManagers;
    // a copy of a record would give a meaningless index. If the filter drops records 0 and 1, the
    // first row is number 1 but holds index 2.
    row->setData(0, Qt::UserRole, int(&manager - m_pManagers.get()));
}

const ManagerInfo* CDlgManagerDll::RecordOfRow(int row) const {
    const int index = m_pList->topLevelItem(row)->data(0, Qt::UserRole).toInt();
    return index >= 0 && index < m_nManagerCount ? &m_pManagers[index] : nullptr;
}

// Searches the rights of the last RefreshList by three keys. For ManagerID 12 with RightType 2 and
// function 5 it wants RoleID "12", RightID1 3 and RightID2 5. Function number 0 selects the record
// whose value is the mask of the functions themselves; 1 to 32 select the mask of one function's
// subfunctions. The first match is returned, null if there is none.
const RightInfo* CDlgManagerDll::FindRight(const ManagerInfo& manager, int32_t funcNo) const {
    for (int32_t i = 0; m_pRights && i < m_nRightCount; ++i) {
        const RightInfo& right = m_pRights[i];
        if (platform::readDecimalInt(GetInfoText(right.RoleID)) == manager.ManagerID &&
            right.RightID1 == manager.RightType + 1 && right.RightID2 == funcNo)
            return &right;
    }
    return nullptr;
}

std::string CDlgManagerDll::GrantedFunctionNames(const ManagerInfo& manager) const {
    const RightInfo* right = FindRight(manager, 0);
    // An administrator without a stored mask gets an empty cell.
    return right ? m_catalog.NamesByMask(manager.RightType + 1, uint32_t(right->RightValue)) : std::string();
}

// Writes the grants now held in m_catalog: one record with RightID2 0 for the functions, then one
// for each function that has subfunctions. A single record is reused, with only RightID2 and
// RightValue changing between the calls.
void CDlgManagerDll::SaveRights(int32_t managerId, int32_t subsystemId) {
    RightInfo right{};
    right.RightID1 = subsystemId;
    right.RightID2 = 0;
    right.RoleType = 2;
    SetInfoText(right.RoleID, std::to_string(managerId));
    // The mask is unsigned but the field is signed. A mask with the highest bit set is stored as a
    // negative number, and the casts to uint32_t on reading restore the same bits.
    right.RightValue = int32_t(m_catalog.GrantedMask(subsystemId));
    userrequest::SaveRight(right);
    for (int32_t f = 1; f <= 32; ++f) {
        const FuncRegRecord* function = m_catalog.Find(subsystemId, f);
        // Numbers unknown to the catalog and functions without subfunctions get no record. An
        // empty mask is still written, so that withdrawn grants replace the stored ones.
        if (function == nullptr || function->m_nSubCount < 1) continue;
        right.RightID2 = f;
        right.RightValue = int32_t(function->SubMask());
        userrequest::SaveRight(right);
    }
}

void CDlgManagerDll::LoadRightsToCatalog(const ManagerInfo& manager) {
    // The catalog is shared by successive edits, so the grants left from the previous one are
    // cleared first; otherwise this administrator would appear to have them too.
    m_catalog.SetAllGranted(0);
    const int32_t s = manager.RightType + 1;
    if (const RightInfo* right = FindRight(manager, 0)) m_catalog.GrantByMask(s, uint32_t(right->RightValue));
    for (int32_t f = 1; f <= 32; ++f) {
        FuncRegRecord* function = m_catalog.Find(s, f);
        const RightInfo* right = function ? FindRight(manager, f) : nullptr;
        if (right) function->GrantSubByMask(uint32_t(right->RightValue));
    }
}

// Adds to the present selection instead of replacing it, so calls for several ids leave all the
// rows found selected. An administrator hidden by the filter has no row, and then nothing happens.
void CDlgManagerDll::SelectManagerRow(int32_t managerId, bool scroll) {
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
        const ManagerInfo* manager = RecordOfRow(i);
        if (manager == nullptr || manager->ManagerID != managerId) continue;
        QTreeWidgetItem* row = m_pList->topLevelItem(i);
        row->setSelected(true);
        if (scroll) m_pList->scrollToItem(row);
        return;
    }
}

void CDlgManagerDll::OnNewManager() {
    CDlgRight dialog(m_sysReg, m_catalog);
    dialog.m_nMode = 0;
    dialog.m_nSubsystemId = m_pSubsystem->currentIndex();
    if (platform::ui::runModal(dialog) != platform::IDOK) return;
    // The subsystem is read back from the dialog, where it started as the entry chosen on the
    // page. Confirming with 0, all subsystems, leads to the message below.
    const int32_t s = dialog.m_nSubsystemId;
    // Administrators of no subsystem would be stored with the right type -1
    // and rights of subsystem 0: add nothing and say why.
    if (s < 1 || s > m_sysReg.Count()) {
        PageMessage(this, kNoSubsystemChosen);
        return;
    }
    // Every chosen user is tried; a refused add gets no row, and the refusal
    // is told once for the command, over the list as stored.
    std::vector<int32_t> added;
    bool refused = false;
    for (const std::string& userId : dialog.m_arUserIds) {
        // Asked before adding, so that a user is not given the same subsystem twice. A user who
        // has it already is reported by name and skipped; the others go on.
        if (userrequest::HasManagerRight(userId, s - 1) == 1) {
            PageMessage(this, teamadmin::FormatTexts("用户“%s”已经有“%s”管理权限 !",
                                               {ManagerUserName(userId), m_sysReg.NameOf(s - 1)}));
            continue;
        }
        ManagerInfo manager{};
        manager.ManagerID = -1;
        SetInfoText(manager.UserID, userId);
        manager.RightType = s - 1;
        if (userrequest::AddManager(manager) != 1) {
            refused = true;
            continue;
        }
        // SaveRights needs the id that the record holds after AddManager, so the rights can only
        // follow a successful add. Users added together receive the same grants, since the catalog
        // does not change within the loop.
        added.push_back(manager.ManagerID);
        SaveRights(manager.ManagerID, s);
    }
    if (!added.empty()) {
        // Reloading once after the loop brings in the new records and rights. The selection has to
        // come afterwards, because RefreshList deletes the rows.
        RefreshList();
        for (const int32_t id : added) SelectManagerRow(id, true);
    }
    if (refused) PageMessage(this, "新增管理员失败！");
}

void CDlgManagerDll::OnDeleteManager() {
    const std::vector<int> rows = teamadmin::SelectedRows(*m_pList);
    if (rows.empty()) return;
    std::string question;
    if (rows.size() > 1) {
        char text[64];
        std::snprintf(text, sizeof text, "是否删除选中的%d个管理员？", int(rows.size()));
        question = text;
    } else if (const ManagerInfo* manager = RecordOfRow(rows[0])) {
        question = teamadmin::FormatTexts("是否删除 [%s] 管理员 [%s]？",
                                    {m_sysReg.NameOf(manager->RightType), GetInfoText(manager->UserName)});
    }
    if (PageMessage(this, question, platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES) return;
    const CTeamadminLoginContext& context = teamadmin::LoginContext();
    bool deleted = false;
    // No row is removed inside this loop, so row numbers and record pointers stay valid until the
    // reload after it.
    for (auto at = rows.rbegin(); at != rows.rend(); ++at) {
        const ManagerInfo* manager = RecordOfRow(*at);
        if (manager == nullptr) continue;
        // A second question is asked when the row is the current user's own with RightType 0. The
        // user's rows for other subsystems are deleted on the first answer alone, and declining
        // spares just this row.
        const bool ownSystemRow =
            manager->RightType == 0 && platform::equalsNoCaseGbk(GetInfoText(manager->UserID), context.m_strCurUserId);
        if (ownSystemRow &&
            PageMessage(this, teamadmin::FormatTexts("系统管理员“%s”是当前用户，真要删除吗 ？", {context.m_strCurUserName}),
                        platform::MB_YESNO) != platform::IDYES)
            continue;
        if (userrequest::DeleteManager(manager->ManagerID) != 1) continue;
        // A later administrator may be given the same manager id.
        teamadmin::ClearManagerRights(manager->ManagerID);
        deleted = true;
    }
    // The reload waits until the loop has finished, since it releases the array that the manager
    // pointers point into. With nothing deleted, the list and its selection stay.
    if (deleted) RefreshList();
}

void CDlgManagerDll::OnModifyManager() {
    const std::vector<int> rows = teamadmin::SelectedRows(*m_pList);
    // Exactly one row must be selected; none, several, or a row without a record lead to the same
    // message. A double click arrives here too.
    const ManagerInfo* selected = rows.size() == 1 ? RecordOfRow(rows[0]) : nullptr;
    if (selected == nullptr) {
        PageMessage(this, "请选择一个管理员修改 !");
        return;
    }
    const ManagerInfo manager = *selected;  // the records are reloaded below
    CDlgRight dialog(m_sysReg, m_catalog);
    dialog.m_nMode = 1;
    dialog.m_nSubsystemId = manager.RightType + 1;
    dialog.m_arUserIds = {GetInfoText(manager.UserID)};
    // Must come before the dialog runs, so that it opens with this administrator's stored grants
    // in the catalog.
    LoadRightsToCatalog(manager);
    if (platform::ui::runModal(dialog) != platform::IDOK) return;
    // Saved under the subsystem of the copied record, whatever the dialog's m_nSubsystemId holds
    // by now: editing changes grants, not the administrator's subsystem.
    SaveRights(manager.ManagerID, manager.RightType + 1);
    RefreshList();
    SelectManagerRow(manager.ManagerID, true);
}

void CDlgManagerDll::OnPickUser() {
    CTeamadminAPI* client = teamadmin::UserClient();
    std::string userId;
    if (client == nullptr || client->SelOneUser(this, userId, nullptr) != 1) return;
    std::string name;
    client->GetUserOrRolesName(userId, 0, name);
    // The filter compares names, so the chosen id is turned into a name first. Other users whose
    // names contain this text remain listed as well.
    setItemText(kUserName, platform::draw::qStringFromGbk(name));
    RefreshList();
}

void CDlgManagerDll::resizeEvent(QResizeEvent* event) {
    tablekit::CRkBcgDialog::resizeEvent(event);
    OnSize();
}

void CDlgManagerDll::OnSize() {
    if (m_pList == nullptr) return;
    // Scales the distances by the screen resolution, with 96 dpi as 1. At 144 dpi d is 1.5: the
    // list starts at y 45, and the buttons are 120 by 37 pixels at y 45, 105 and 165, with their
    // left edge 135 pixels from the right border.
    const double d = logicalDpiX() / 96.0;
    const int w = width();
    const int h = height();
    m_pList->setGeometry(int(1 * d), int(30 * d), w - int(100 * d), h - int(30 * d) - int(3 * d));
    const int ys[] = {int(30 * d), int(70 * d), int(110 * d)};
    const int ids[] = {kNewManager, kDeleteManager, kModifyManager};
    for (int i = 0; i < 3; ++i) {
        if (QWidget* button = item(ids[i])) button->setGeometry(w - int(90 * d), ys[i], int(80 * d), int(25 * d));
    }
}
