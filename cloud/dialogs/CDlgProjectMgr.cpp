/*
 * Lets the system administrator list, add, edit and delete the projects of the cloud database, and
 * leads on to the dialogs for one project's users, models, teams and data sources. The shared base
 * dialog works with untyped record pointers, which the overrides here turn back into
 * RkSn_ProjectRec. ReadRecords fills m_set, and the list, the defaults of a new project and the
 * duplicate check all work from that loaded set. CTabProjectInfo edits a record in place;
 * ValidateRecord judges it, and InsertRecord or UpdateRecord stores it through CloudDb.
 * ShowProjectInfoImpl shows the same page without the list dialog.
 */
#include "cloud/dialogs/CDlgProjectMgr.h"

#include "cloud/clouddb/CloudDbTables.h"
#include "cloud/schema/RkSnFields.h"
#include "cloud/session/ManagementDialogs.h"
#include "cloud/session/Session.h"
#include "platform/os/Prompt.h"
#include "platform/ui/SystemMetrics.h"
#include "tablekit/easytable/CEasyInput.h"
#include "tablekit/widgets/CDlgBarInput.h"

#include <cstdio>

namespace {

// The cast is unchecked: the pointer must be non-null and point to an RkSn_ProjectRec, as those
// from RecordAt, MakeNewRecord and CopyRecord do.
const RkSn_ProjectRec& projectOf(const void* record) { return *static_cast<const RkSn_ProjectRec*>(record); }

}  // namespace

CTabProjectInfo::~CTabProjectInfo() = default;

// The cells are bound to the fields of *m_pRec, so the record must outlive the page.
int CTabProjectInfo::FillTable() {
    StartRecordInfoPage(*this, 150, 150);
    // The page is started before this test, so a page without a record is still set up, just
    // without rows.
    if (!m_pRec) return 1;
    RkSn_ProjectRec& rec = *m_pRec;
    int row = AddRecordInfoRow(*this, "项目ID");
    // Grayed because the id is the project's identity: users are read by it, and ValidateRecord
    // recognises the edited project by it.
    AddTextCell(row, 3, rec.ProjectId)->SetState(tablekit::ETCS_GRAY);
    row = AddRecordInfoRow(*this, "项目名称");
    AddTextCell(row, 3, rec.ProjectName);
    row = AddRecordInfoRow(*this, "项目编号");
    AddTextCell(row, 3, rec.ProjectBH);
    row = AddRecordInfoRow(*this, "项目地址");
    AddTextCell(row, 3, rec.ProjectAddress);
    row = AddRecordInfoRow(*this, "项目服务器IP地址");
    AddTextCell(row, 3, rec.ServerIP);
    row = AddRecordInfoRow(*this, "项目服务器端口号");
    // The port is bound as a number; the choice count of 0 means that no list of values is
    // offered.
    AddComboCell(row, 3, &rec.ServerPort, 0, nullptr, nullptr, nullptr, 0);
    row = AddRecordInfoRow(*this, "WebAPI端口号");
    AddComboCell(row, 3, &rec.WebApiPort, 0, nullptr, nullptr, nullptr, 0);
    row = AddRecordInfoRow(*this, "备注");
    AddTextCell(row, 3, rec.Notes);
    return 1;
}

CDlgProjectMgr::CDlgProjectMgr(QWidget* parent) : CRecordMgrDialogBase(7054, parent) {}

CDlgProjectMgr::~CDlgProjectMgr() = default;

std::vector<CRecordMgrDialogBase::ColumnSpec> CDlgProjectMgr::Columns() const {
    using Align = platform::ui::ReportList::Align;
    // The order must match RowTexts, which returns its nine texts by position.
    return {{"项目ID", Align::Left, 0},          {"项目名称", Align::Left, 120}, {"项目编号", Align::Left, 70},
            {"项目地址", Align::Left, 150},      {"创建时间", Align::Right, 130}, {"服务器IP", Align::Left, 120},
            {"端口号", Align::Left, 60},         {"WebAPI端口号", Align::Left, 100}, {"备注", Align::Left, 180}};
}

void CDlgProjectMgr::ReadRecords() {
    // The previous set is released before the new one is read, so record pointers taken before a
    // refresh must not be used after it.
    m_set.FreeRkSn_Project();
    // The reader takes a condition, so the always-true 1=1 is there to carry the order clause.
    m_set.ReadRkSn_Project("1=1 order by CreateDate desc", 0);
}

std::string CDlgProjectMgr::RecordId(const void* record) const { return projectOf(record).ProjectId; }

std::string CDlgProjectMgr::RecordItemId(const void* record) const { return projectOf(record).ItemID; }

std::vector<std::string> CDlgProjectMgr::FilterFields(const void* record) const {
    return {projectOf(record).ProjectName, projectOf(record).ProjectBH};
}

std::vector<std::string> CDlgProjectMgr::RowTexts(const void* record) const {
    const RkSn_ProjectRec& rec = projectOf(record);
    return {rec.ProjectId,  rec.ProjectName, rec.ProjectBH, rec.ProjectAddress, RecordListTime(rec.CreateDate),
            rec.ServerIP,   std::to_string(rec.ServerPort), std::to_string(rec.WebApiPort), rec.Notes};
}

// Name and number are suggestions from the loaded count: with 4 projects loaded in 2025 they are
// "新建项目5" and "20250005". After deletions such a number may already be in use, which
// ValidateRecord detects.
std::shared_ptr<void> CDlgProjectMgr::MakeNewRecord() {
    auto rec = std::make_shared<RkSn_ProjectRec>();
    CopyRecordText(rec->ItemID, m_set.NewItemID());
    // A second, separate id: ItemID addresses the database row when deleting, ProjectId ties users
    // and other data to the project.
    CopyRecordText(rec->ProjectId, m_set.NewItemID());
    m_strReselectId = rec->ProjectId;
    const int n = m_set.m_nRkSn_Project + 1;
    std::snprintf(rec->ProjectName, sizeof rec->ProjectName, "新建项目%d", n);
    std::snprintf(rec->ProjectBH, sizeof rec->ProjectBH, "%d%04d", RecordMgrClock()().year, n);
    rec->CreateDate = -1;
    CopyRecordText(rec->ServerIP, g_strServerName);
    rec->ServerPort = g_nServerPort;
    rec->WebApiPort = 0;
    return rec;
}

// The copy is a separate object, so edits on a page bound to it leave the loaded record as it was.
std::shared_ptr<void> CDlgProjectMgr::CopyRecord(const void* record) const {
    return std::make_shared<RkSn_ProjectRec>(projectOf(record));
}

std::unique_ptr<tablekit::CEasyTableWnd> CDlgProjectMgr::MakeInfoPage(void* record) {
    auto page = std::make_unique<CTabProjectInfo>();
    // The page borrows the record and does not free it.
    page->m_pRec = static_cast<RkSn_ProjectRec*>(record);
    return page;
}

bool CDlgProjectMgr::ValidateRecord(const void* record) {
    const RkSn_ProjectRec& rec = projectOf(record);
    if (rec.ProjectName[0] == 0) {
        ShowRecordMgrMessage("项目名不能为空", platform::MB_OK);
        return false;
    }
    if (rec.ProjectBH[0] == 0) {
        ShowRecordMgrMessage("项目编号不能为空", platform::MB_OK);
        return false;
    }
    // Both sides are folded, so names or numbers differing only in Latin letter case count as
    // duplicates: "A01" clashes with "a01".
    const std::string name = FoldLatinCase(rec.ProjectName);
    const std::string number = FoldLatinCase(rec.ProjectBH);
    for (int i = 0; i < m_set.m_nRkSn_Project; ++i) {
        const RkSn_ProjectRec& other = m_set.m_pRkSn_Project[i];
        // The project's own loaded row is passed over; otherwise saving an edit that keeps the
        // name would be refused as a duplicate.
        if (std::string(other.ProjectId) == rec.ProjectId) continue;
        std::string message;
        if (FoldLatinCase(other.ProjectName) == name)
            message = std::string("项目名“") + other.ProjectName + "”已被使用，不能重复";
        else if (FoldLatinCase(other.ProjectBH) == number)
            message = std::string("项目编号“") + other.ProjectBH + "”已被使用，不能重复";
        if (message.empty()) continue;
        ShowRecordMgrMessage(message, platform::MB_OK);
        return false;
    }
    return true;
}

int CDlgProjectMgr::InsertRecord(void* record) { return CloudDb::InsertOneRkSn_Project(&projectOf(record)); }

int CDlgProjectMgr::UpdateRecord(const void* record) {
    // Only the listed fields are written; ItemID, ProjectId and CreateDate keep their stored
    // values.
    return CloudDb::UpdateOneRkSn_Project(&projectOf(record),
                                          "ProjectName,ProjectBH,ProjectAddress,ServerIP,ServerPort,WebApiPort,Notes");
}

int CDlgProjectMgr::DeleteRecord(const std::string& itemId) { return CloudDb::DelRkSn_ProjectByItemID(itemId); }

std::string CDlgProjectMgr::DeleteQuestion(int n) const {
    char text[128];
    std::snprintf(text, sizeof text, "是否删除选中的 %d 个项目 ?", n);
    return text;
}

std::string CDlgProjectMgr::SecondDeleteQuestion(int n) const {
    char text[512];
    std::snprintf(text, sizeof text,
                  "    再次确认是否删除选中的 %d 个项目 ?，如果此项目已在系统中存在数据，建议不采用删除，而是将其暂停或结束。"
                  "\n\n    是否仍然要删除？",
                  n);
    return text;
}

bool CDlgProjectMgr::OnExtraCommand(int id) {
    // False tells the caller that the command was not handled here.
    if (id != kManage) return false;
    OnManage();
    return true;
}

void CDlgProjectMgr::OnManage() {
    const std::vector<int> selected = m_pList->selectedRows();
    const void* record = selected.size() == 1 ? RowRecord(selected[0]) : nullptr;
    if (!record) {
        ShowRecordMgrMessage("请选择一个项目修改 !", platform::MB_OK);
        return;
    }
    // Copied out of the record, so the id stays valid whatever happens to the loaded set while the
    // menu and the dialogs are open.
    const std::string projectId = projectOf(record).ProjectId;
    QWidget* owner = this;
    const std::vector<std::string> entries = {"管理用户", "管理模型", "管理施工队",
                                              "  —————————  ", "管理监测数据源"};
    // The cases are positions in entries. The separator line takes position 3, so the data sources
    // are case 4; choosing the separator does nothing. Inserting an entry means renumbering the
    // cases.
    switch (tablekit::PopupList(platform::ui::cursorPos(), entries, this)) {
    case 0: RunProjectUserMgrDialog(owner, projectId); break;
    case 1: RunModelMgrDialog(owner, projectId); break;
    case 2: RunSgTeamMgrDialog(owner, projectId); break;
    case 4: RunVenderMgrDialog(owner, projectId); break;
    default: break;
    }
}

int RunProjectMgrDialogImpl(void* parent) {
    // Set before the dialog runs, because the user dialog opened from OnManage reads this flag to
    // decide on roles and on deleting administrators.
    g_bSystemAdmin = 1;
    CDlgProjectMgr dialog(static_cast<QWidget*>(parent));
    dialog.doModal();
    return 1;
}

int ShowProjectInfoImpl(void* parent, const std::string& projectId) {
    (void)parent;
    if (projectId.empty()) return 0;
    // Declared before the page, which points into it, so it is destroyed after the page.
    RkSn_ProjectRec rec;
    // A zero byte would end the statement at the server: no project has such an id.
    if (projectId.find('\0') == std::string::npos)
        CloudDb::GetTopRkSn_ProjectByCnd("ProjectId=" + rkSnSqlText(projectId), &rec);
    CTabProjectInfo page;
    page.m_pRec = &rec;
    page.SetEditMode(2);
    tablekit::CEasyInput::ShowDialog(&page, "项目信息", 1, 1, 0);
    return 1;
}
