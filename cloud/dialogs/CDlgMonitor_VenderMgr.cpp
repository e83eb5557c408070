/*
 * Manages the monitoring data sources of a project: listing, creating, editing and deleting them,
 * picking one, and viewing the points of one. The class fills in the steps of the shared record
 * manager dialog, and CTabMonitor_VenderInfo is the page on which a single record is edited. A new
 * record gets default id, name and number in memory; ValidateRecord checks a record, while
 * InsertRecord and UpdateRecord write to the database. Names and numbers must be unique within the
 * project's loaded list, ids across all projects. The project id has to be set before the dialog
 * runs, since the first reads depend on it.
 */
#include "cloud/dialogs/CDlgMonitor_VenderMgr.h"

#include "cloud/clouddb/CloudDbTables.h"
#include "cloud/dialogs/CDlgMonitor_ProjectMgr.h"
#include "cloud/schema/RkSnFields.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/SystemMetrics.h"

#include <cstdio>

namespace {

const RkSn_Monitor_VenderRec& venderOf(const void* record) {
    return *static_cast<const RkSn_Monitor_VenderRec*>(record);
}

// The background of the page's id rows.
constexpr platform::draw::ColorRef kVenderIdBackground = platform::draw::rgb(0, 237, 177);

// The condition names no project, so the lookups that use it cover the data sources of all
// projects.
std::string venderIdCondition(const std::string& venderId) { return "MonitorVenderID=" + rkSnSqlText(venderId); }

std::string venderNumberText(int32_t n) {
    char text[16];
    // Pads to at least three digits: 7 gives "007" and 1000 gives "1000". The buffer holds any
    // 32-bit number.
    std::snprintf(text, sizeof text, "%03d", n);
    return text;
}

}  // namespace

CTabMonitor_VenderInfo::~CTabMonitor_VenderInfo() = default;

int CTabMonitor_VenderInfo::FillTable() {
    StartRecordInfoPage(*this, 100, 350);
    // Without a record the page is set up but gets no rows.
    if (!m_pRec) return 1;
    RkSn_Monitor_VenderRec& rec = *m_pRec;
    int row = AddRecordInfoRow(*this, "项目ID");
    AddLabelCell(row, 3, "%s", rec.ProjectId)->SetBkColor(kVenderIdBackground);
    row = AddRecordInfoRow(*this, "数据源ID");
    tablekit::CEasyCell* id = AddTextCell(row, 3, rec.MonitorVenderID);
    id->SetState(tablekit::ETCS_GRAY);
    id->SetBkColor(kVenderIdBackground);
    row = AddRecordInfoRow(*this, "数据源名称");
    AddTextCell(row, 3, rec.VenderName);
    row = AddRecordInfoRow(*this, "数据源编号");
    AddTextCell(row, 3, rec.VenderBH);
    // The position in this array is the stored VenderDataType, 0 or 1. RowTexts names the same
    // codes for the list, so a new kind has to be added in both places.
    static const std::string kinds[] = {"通用", "智博联"};
    row = AddRecordInfoRow(*this, "数据源类型");
    AddComboCell(row, 3, &rec.VenderDataType, 2, kinds, nullptr, nullptr, 0);
    row = AddRecordInfoRow(*this, "监测商URL");
    AddTextCell(row, 3, rec.VenderURL);
    row = AddRecordInfoRow(*this, "备注");
    AddTextCell(row, 3, rec.Notes);
    return 1;
}

CDlgMonitor_VenderMgr::CDlgMonitor_VenderMgr(QWidget* parent) : CRecordMgrDialogBase(7056, parent) {}

CDlgMonitor_VenderMgr::~CDlgMonitor_VenderMgr() = default;

bool CDlgMonitor_VenderMgr::onInitDialog() {
    RkSn_ProjectRec project;
    // The project number becomes the prefix of new ids in MakeDefaultVenderID. If the project has
    // no row it stays empty, and ids then look like "-001".
    m_strProjectBH.clear();
    if (CloudDb::GetTopRkSn_ProjectByCnd("ProjectId=" + rkSnSqlText(m_strScopeId), &project))
        m_strProjectBH = project.ProjectBH;
    return CRecordMgrDialogBase::onInitDialog();
}

std::vector<CRecordMgrDialogBase::ColumnSpec> CDlgMonitor_VenderMgr::Columns() const {
    using Align = platform::ui::ReportList::Align;
    // The six columns match the texts of RowTexts by position.
    return {{"数据源ID", Align::Left, 120},   {"数据源名称", Align::Left, 200}, {"数据源编号", Align::Left, 80},
            {"数据类型", Align::Center, 60},  {"监测商URL", Align::Right, 280}, {"备注", Align::Left, 280}};
}

void CDlgMonitor_VenderMgr::ReadRecords() {
    m_set.FreeRkSn_Monitor_Vender();
    m_set.ReadRkSn_Monitor_Vender("ProjectId=" + rkSnSqlText(m_strScopeId) + " order by VenderBH", 0);
}

std::string CDlgMonitor_VenderMgr::RecordId(const void* record) const { return venderOf(record).MonitorVenderID; }

std::string CDlgMonitor_VenderMgr::RecordItemId(const void* record) const { return venderOf(record).ItemID; }

std::vector<std::string> CDlgMonitor_VenderMgr::FilterFields(const void* record) const {
    const RkSn_Monitor_VenderRec& rec = venderOf(record);
    return {rec.MonitorVenderID, rec.VenderName, rec.VenderBH};
}

std::vector<std::string> CDlgMonitor_VenderMgr::RowTexts(const void* record) const {
    const RkSn_Monitor_VenderRec& rec = venderOf(record);
    // Any code other than 0 is shown as the second kind.
    return {rec.MonitorVenderID, rec.VenderName, rec.VenderBH,
            rec.VenderDataType ? "智博联" : "通用", rec.VenderURL, rec.Notes};
}

std::string CDlgMonitor_VenderMgr::MakeDefaultVenderID() {
    // Counting starts after the number of loaded rows, which usually skips the ids in use: with 4
    // sources and project number "P1" the first candidate is "P1-005", then "P1-006".
    const int32_t loaded = m_set.m_nRkSn_Monitor_Vender;
    for (int32_t k = 1; k <= 1000; ++k) {
        const std::string candidate = m_strProjectBH + "-" + venderNumberText(loaded + k);
        RkSn_Monitor_VenderRec found;
        // A candidate is asked for in the database, not in the loaded list, because another
        // project may already use it. After 1000 taken candidates a generated item id is used
        // instead.
        if (!CloudDb::GetTopRkSn_Monitor_VenderByCnd(venderIdCondition(candidate), &found)) return candidate;
    }
    return m_set.NewItemID();
}

int32_t CDlgMonitor_VenderMgr::MakeDefaultVenderNumber() const {
    // Starts at the row count plus one and moves up past numbers in use: with "001" and "003"
    // loaded, 3 is taken and the answer is 4. The loaded list is enough here, since a number need
    // be unique only within the project.
    int32_t n = m_set.m_nRkSn_Monitor_Vender + 1;
    for (int steps = 0; steps < 1000; ++steps) {
        const std::string text = venderNumberText(n);
        bool taken = false;
        for (int i = 0; i < m_set.m_nRkSn_Monitor_Vender && !taken; ++i)
            taken = text == m_set.m_pRkSn_Monitor_Vender[i].VenderBH;
        if (!taken) break;
        ++n;
    }
    return n;
}

std::shared_ptr<void> CDlgMonitor_VenderMgr::MakeNewRecord() {
    auto rec = std::make_shared<RkSn_Monitor_VenderRec>();
    CopyRecordText(rec->ItemID, m_set.NewItemID());
    CopyRecordText(rec->ProjectId, m_strScopeId);
    CopyRecordText(rec->MonitorVenderID, MakeDefaultVenderID());
    // This is the same key that RecordId returns for a row, so it can identify the new record in
    // the list.
    m_strReselectId = rec->MonitorVenderID;
    // The number is found separately from the id, so the two can end differently when the id's
    // candidates are taken elsewhere.
    const int32_t n = MakeDefaultVenderNumber();
    std::snprintf(rec->VenderName, sizeof rec->VenderName, "监测数据源%d", n);
    CopyRecordText(rec->VenderBH, venderNumberText(n));
    rec->VenderDataType = 0;
    return rec;
}

std::shared_ptr<void> CDlgMonitor_VenderMgr::CopyRecord(const void* record) const {
    // Returns an independent copy, so edits to it leave the loaded row as it was.
    return std::make_shared<RkSn_Monitor_VenderRec>(venderOf(record));
}

std::unique_ptr<tablekit::CEasyTableWnd> CDlgMonitor_VenderMgr::MakeInfoPage(void* record) {
    auto page = std::make_unique<CTabMonitor_VenderInfo>();
    // The page borrows the record and does not own it; the record must live as long as the page
    // uses it.
    page->m_pRec = static_cast<RkSn_Monitor_VenderRec*>(record);
    return page;
}

// Checks in three stages: required texts, clashes within the loaded list, then the id across all
// projects. The first failure is shown and ends the check, so the user sees one message at a time.
bool CDlgMonitor_VenderMgr::ValidateRecord(const void* record) {
    const RkSn_Monitor_VenderRec& rec = venderOf(record);
    const char* missing = nullptr;
    if (rec.MonitorVenderID[0] == 0)
        missing = "数据源ID不能为空";
    else if (rec.VenderName[0] == 0)
        missing = "数据源名不能为空";
    else if (rec.VenderBH[0] == 0)
        missing = "数据源编号不能为空";
    if (missing) {
        ShowRecordMgrMessage(missing, platform::MB_OK);
        return false;
    }
    // Folding makes the comparison ignore the case of Latin letters, so "AB-001" and "ab-001"
    // count as the same.
    const std::string id = FoldLatinCase(rec.MonitorVenderID);
    const std::string name = FoldLatinCase(rec.VenderName);
    const std::string number = FoldLatinCase(rec.VenderBH);
    for (int i = 0; i < m_set.m_nRkSn_Monitor_Vender; ++i) {
        const RkSn_Monitor_VenderRec& other = m_set.m_pRkSn_Monitor_Vender[i];
        // The record's own row is recognised by ItemID and skipped; otherwise an edited record
        // would clash with its own stored values.
        if (std::string(other.ItemID) == rec.ItemID) continue;
        std::string message;
        if (FoldLatinCase(other.MonitorVenderID) == id)
            message = std::string("数据源ID“") + other.MonitorVenderID + "”已被使用，不能重复";
        else if (FoldLatinCase(other.VenderName) == name)
            message = std::string("数据源名“") + other.VenderName + "”已被使用，不能重复";
        else if (FoldLatinCase(other.VenderBH) == number)
            message = std::string("数据源编号“") + other.VenderBH + "”已被使用，不能重复";
        if (message.empty()) continue;
        ShowRecordMgrMessage(message, platform::MB_OK);
        return false;
    }
    // The database is asked last, once the checks that need no query have passed.
    return CheckVenderIdUnique(rec);
}

bool CDlgMonitor_VenderMgr::CheckVenderIdUnique(const RkSn_Monitor_VenderRec& rec) {
    // A separate set takes the result, so the project's rows in m_set, which the list shows, stay
    // as they are.
    CCloudTableSet everywhere;
    everywhere.ReadRkSn_Monitor_Vender(venderIdCondition(rec.MonitorVenderID), 0);
    const std::string id = FoldLatinCase(rec.MonitorVenderID);
    for (int i = 0; i < everywhere.m_nRkSn_Monitor_Vender; ++i) {
        const RkSn_Monitor_VenderRec& other = everywhere.m_pRkSn_Monitor_Vender[i];
        // The record's own row does not count as a clash, and the ids are compared again after
        // folding rather than relying on the query alone.
        if (std::string(other.ItemID) == rec.ItemID || FoldLatinCase(other.MonitorVenderID) != id) continue;
        ShowRecordMgrMessage(std::string("数据源ID“") + other.MonitorVenderID + "”已被使用，不能重复", platform::MB_OK);
        return false;
    }
    return true;
}

int CDlgMonitor_VenderMgr::InsertRecord(void* record) {
    return CloudDb::InsertOneRkSn_Monitor_Vender(&venderOf(record));
}

int CDlgMonitor_VenderMgr::UpdateRecord(const void* record) {
    // The list names the fields to be written. ItemID and ProjectId are not among them, so an edit
    // cannot move a source to another project; a new editable field of the page has to be added
    // here to be saved.
    return CloudDb::UpdateOneRkSn_Monitor_Vender(&venderOf(record),
                                                 "MonitorVenderID,VenderName,VenderBH,VenderDataType,VenderURL,Notes");
}

int CDlgMonitor_VenderMgr::DeleteRecord(const std::string& itemId) {
    // Deletion goes by ItemID, the key RecordItemId returns, not by the data source id that the
    // user sees.
    return CloudDb::DelRkSn_Monitor_VenderByItemID(itemId);
}

std::string CDlgMonitor_VenderMgr::DeleteQuestion(int n) const {
    return "是否删除选中的 " + std::to_string(n) + " 个数据源 ?";
}

std::string CDlgMonitor_VenderMgr::SecondDeleteQuestion(int n) const {
    return "    再次确认是否删除选中的 " + std::to_string(n) + " 个数据源 ?";
}

bool CDlgMonitor_VenderMgr::OnExtraCommand(int id) {
    // False tells the caller that the command was not handled here.
    if (id != kViewMonitorPoints) return false;
    OnViewMonitorPoints();
    return true;
}

void CDlgMonitor_VenderMgr::OnViewMonitorPoints() {
    const std::vector<int> selected = List()->selectedRows();
    // Exactly one row must be selected; none, several or a row without a record lead to the
    // message.
    const void* record = selected.size() == 1 ? RowRecord(selected[0]) : nullptr;
    if (!record) {
        ShowRecordMgrMessage("请选择一个数据源查看 !", platform::MB_OK);
        return;
    }
    RkSn_Monitor_ProjectRec point;
    // The picking dialog serves purely as a viewer here: its answer is ignored and `point` is
    // dropped.
    SelectProjectMonitorPoint(this, m_strScopeId, venderOf(record).MonitorVenderID, point);
}

bool CDlgMonitor_VenderMgr::onNotify(int id, int code, intptr_t lParam) {
    if (id == m_nListId && code == platform::ui::NM_RCLICK) {
        // In picking mode the right click is consumed without a menu, because the menu offers
        // commands that change the sources.
        if (!m_bPickMode) ShowListMenu();
        return true;
    }
    return CRecordMgrDialogBase::onNotify(id, code, lParam);
}

void CDlgMonitor_VenderMgr::ShowListMenu() {
    const size_t selected = List()->selectedRows().size();
    platform::ui::PopupMenu menu;
    menu.appendItem(recordmgr::kNew, L"新建数据源");
    // Deleting works on one or more rows, while changing and viewing need exactly one; with two
    // rows selected only the delete entry of these three is enabled.
    menu.appendItem(recordmgr::kDelete, L"删除数据源", selected > 0);
    menu.appendSeparator();
    menu.appendItem(recordmgr::kModify, L"修改数据源", selected == 1);
    menu.appendSeparator();
    menu.appendItem(kViewMonitorPoints, L"查看上传的监测点信息", selected == 1);
    menu.appendSeparator();
    menu.appendItem(recordmgr::kRefresh, L"刷新");
    const platform::draw::Point cursor = platform::ui::cursorPos();
    menu.track(this, {cursor.x + 10, cursor.y + 10});
}

int RunVenderMgrDialogImpl(void* parent, const std::string& projectId) {
    // The cast does no check, so `parent` must be null or a pointer that was a QWidget pointer
    // when it became void.
    CDlgMonitor_VenderMgr dialog(static_cast<QWidget*>(parent));
    dialog.m_strScopeId = projectId;
    dialog.doModal();
    return 1;
}

int SelectMonitorVender(QWidget* parent, const std::string& projectId, RkSn_Monitor_VenderRec& picked) {
    CDlgMonitor_VenderMgr dialog(parent);
    dialog.m_strScopeId = projectId;
    dialog.m_bPickMode = 1;
    // The picked record is copied out while the dialog still exists; without OK the caller's
    // record is left alone.
    if (dialog.doModal() != platform::IDOK) return 0;
    picked = dialog.m_pickedRec;
    return 1;
}
