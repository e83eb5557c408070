/*
 * Manages the construction teams of one project: it lists them, proposes values for a new one,
 * checks an edited one and writes it to the database. The base class runs the commands and calls
 * the overrides; m_set holds the loaded teams, against which new numbers and edited values are
 * compared. A record is edited through CTabSG_TeamInfo, whose cells are bound to its fields, and
 * goes through ValidateRecord for the checks. m_strScopeId must hold the project id before the
 * dialog runs.
 */
#include "cloud/dialogs/CDlgSG_TeamMgr.h"

#include "cloud/clouddb/CloudDbTables.h"
#include "cloud/schema/RkSnFields.h"
#include "platform/os/Prompt.h"

#include <cstdio>

namespace {

const RkSn_SG_TeamRec& teamOf(const void* record) { return *static_cast<const RkSn_SG_TeamRec*>(record); }

// The background of the page's read-only id rows.
constexpr platform::draw::ColorRef kTeamIdBackground = platform::draw::rgb(0, 237, 177);

// Joins name and phone so the pair is compared as one value: two teams may share a leader's name
// if the phone numbers differ.
std::string teamLeaderText(const RkSn_SG_TeamRec& rec) {
    return std::string(rec.TM_MgrUserName) + "-" + rec.TM_PhoneNum;
}

}  // namespace

CTabSG_TeamInfo::~CTabSG_TeamInfo() = default;

int CTabSG_TeamInfo::FillTable() {
    StartRecordInfoPage(*this, 100, 250);
    // Without a record the page has been started but gets no rows.
    if (!m_pRec) return 1;
    RkSn_SG_TeamRec& rec = *m_pRec;
    int row = AddRecordInfoRow(*this, "项目ID");
    // The ids are label cells, which the user cannot edit, while the cells further down write into
    // the record.
    AddLabelCell(row, 3, "%s", rec.ProjectId)->SetBkColor(kTeamIdBackground);
    row = AddRecordInfoRow(*this, "施工队ID");
    AddLabelCell(row, 3, "%s", rec.TM_ID)->SetBkColor(kTeamIdBackground);
    row = AddRecordInfoRow(*this, "施工队名称");
    AddTextCell(row, 3, rec.TM_Name);
    row = AddRecordInfoRow(*this, "施工队编码");
    AddComboCell(row, 3, &rec.TM_BH, 0, nullptr, nullptr, nullptr, 0);
    row = AddRecordInfoRow(*this, "负责人姓名");
    AddTextCell(row, 3, rec.TM_MgrUserName);
    row = AddRecordInfoRow(*this, "负责人手机号码");
    AddTextCell(row, 3, rec.TM_PhoneNum);
    row = AddRecordInfoRow(*this, "是否注销");
    AddCheckCell(row, 3, &rec.Disabled);
    row = AddRecordInfoRow(*this, "备注");
    AddTextCell(row, 3, rec.TM_Notes);
    return 1;
}

CDlgSG_TeamMgr::CDlgSG_TeamMgr(QWidget* parent) : CRecordMgrDialogBase(7055, parent) {}

CDlgSG_TeamMgr::~CDlgSG_TeamMgr() = default;

std::vector<CRecordMgrDialogBase::ColumnSpec> CDlgSG_TeamMgr::Columns() const {
    using Align = platform::ui::ReportList::Align;
    // The eight columns follow the order of RowTexts, so a column added here needs its text at the
    // same place there.
    return {{"施工队ID", Align::Left, 0},       {"施工队名称", Align::Left, 200},   {"施工队编号", Align::Right, 120},
            {"负责人姓名", Align::Left, 110},   {"负责人手机号", Align::Left, 110}, {"创建时间", Align::Right, 130},
            {"是否注销", Align::Center, 60},    {"备注", Align::Left, 280}};
}

void CDlgSG_TeamMgr::ReadRecords() {
    m_set.FreeRkSn_SG_Team();
    m_set.ReadRkSn_SG_Team("ProjectId=" + rkSnSqlText(m_strScopeId) + " order by TM_BH", 0);
}

// Rows are identified by TM_ID, but deletion goes by ItemID, which RecordItemId supplies. The two
// are separate ids and cannot be swapped.
std::string CDlgSG_TeamMgr::RecordId(const void* record) const { return teamOf(record).TM_ID; }

std::string CDlgSG_TeamMgr::RecordItemId(const void* record) const { return teamOf(record).ItemID; }

std::vector<std::string> CDlgSG_TeamMgr::FilterFields(const void* record) const {
    const RkSn_SG_TeamRec& rec = teamOf(record);
    return {rec.TM_Name, std::to_string(rec.TM_BH), rec.TM_MgrUserName, rec.TM_PhoneNum};
}

std::vector<std::string> CDlgSG_TeamMgr::RowTexts(const void* record) const {
    const RkSn_SG_TeamRec& rec = teamOf(record);
    return {rec.TM_ID,       rec.TM_Name,   std::to_string(rec.TM_BH), rec.TM_MgrUserName,
            rec.TM_PhoneNum, RecordListTime(rec.CreateDate), rec.Disabled ? "是" : "", rec.TM_Notes};
}

int32_t CDlgSG_TeamMgr::MakeNextTeamNumber() const {
    // With teams 1, 2 and 4 loaded the search starts at 4, finds it taken and returns 5; the gap
    // at 3 is not filled. If all 1000 tries are taken, the number after them is returned
    // unchecked, and ValidateRecord still compares it.
    int32_t number = m_set.m_nRkSn_SG_Team + 1;
    for (int tries = 0; tries < 1000; ++tries) {
        bool taken = false;
        for (int i = 0; i < m_set.m_nRkSn_SG_Team && !taken; ++i) taken = m_set.m_pRkSn_SG_Team[i].TM_BH == number;
        if (!taken) break;
        ++number;
    }
    return number;
}

std::shared_ptr<void> CDlgSG_TeamMgr::MakeNewRecord() {
    auto rec = std::make_shared<RkSn_SG_TeamRec>();
    CopyRecordText(rec->ItemID, m_set.NewItemID());
    CopyRecordText(rec->ProjectId, m_strScopeId);
    // A second call, so the team id differs from the ItemID above. The reselect id takes this one
    // because RecordId returns TM_ID.
    CopyRecordText(rec->TM_ID, m_set.NewItemID());
    m_strReselectId = rec->TM_ID;
    rec->TM_BH = MakeNextTeamNumber();
    // Team number 5 is proposed as "施工队5"; the user may change it, and whether the name is free is
    // checked only in ValidateRecord.
    std::snprintf(rec->TM_Name, sizeof rec->TM_Name, "施工队%d", rec->TM_BH);
    rec->CreateDate = -1;
    rec->Disabled = 0;
    return rec;
}

std::shared_ptr<void> CDlgSG_TeamMgr::CopyRecord(const void* record) const {
    return std::make_shared<RkSn_SG_TeamRec>(teamOf(record));
}

std::unique_ptr<tablekit::CEasyTableWnd> CDlgSG_TeamMgr::MakeInfoPage(void* record) {
    auto page = std::make_unique<CTabSG_TeamInfo>();
    // The page keeps the bare pointer and does not own the record, which must outlive it.
    page->m_pRec = static_cast<RkSn_SG_TeamRec*>(record);
    return page;
}

bool CDlgSG_TeamMgr::ValidateRecord(const void* record) {
    const RkSn_SG_TeamRec& rec = teamOf(record);
    // Only the first missing value is told, in the order of the tests. A number of zero or below
    // counts as missing.
    const char* missing = nullptr;
    if (rec.TM_Name[0] == 0)
        missing = "施工队名不能为空";
    else if (rec.TM_MgrUserName[0] == 0)
        missing = "负责人姓名不能为空";
    else if (rec.TM_PhoneNum[0] == 0)
        missing = "负责人手机号不能为空";
    else if (rec.TM_BH <= 0)
        missing = "施工队编号不能为空";
    if (missing) {
        ShowRecordMgrMessage(missing, platform::MB_OK);
        return false;
    }
    const std::string name = FoldLatinCase(rec.TM_Name);
    const std::string leader = teamLeaderText(rec);
    for (int i = 0; i < m_set.m_nRkSn_SG_Team; ++i) {
        const RkSn_SG_TeamRec& other = m_set.m_pRkSn_SG_Team[i];
        // Skips the stored row of the team being edited, which would otherwise clash with its own
        // name and number. A new team has a fresh TM_ID and is compared with all loaded teams.
        if (std::string(other.TM_ID) == rec.TM_ID) continue;
        std::string message;
        // Names differing only in Latin case count as equal, so "Team a" clashes with "TEAM A".
        // The first clash found ends the check with one message.
        if (FoldLatinCase(other.TM_Name) == name)
            message = std::string("施工队名“") + other.TM_Name + "”已被使用，不能重复";
        else if (other.TM_BH == rec.TM_BH)
            message = "施工队编号“" + std::to_string(other.TM_BH) + "”已被使用，不能重复";
        else if (teamLeaderText(other) == leader)
            message = "负责信息：“" + teamLeaderText(other) + "”已被占用，不能重复";
        if (message.empty()) continue;
        ShowRecordMgrMessage(message, platform::MB_OK);
        return false;
    }
    return true;
}

int CDlgSG_TeamMgr::InsertRecord(void* record) { return CloudDb::InsertOneRkSn_SG_Team(&teamOf(record)); }

int CDlgSG_TeamMgr::UpdateRecord(const void* record) {
    // Lists the columns the page can edit. A field made editable there must be added here too, or
    // its change is not written; ids and creation date are left out on purpose.
    return CloudDb::UpdateOneRkSn_SG_Team(&teamOf(record), "TM_Name,TM_BH,TM_MgrUserName,TM_PhoneNum,Disabled,TM_Notes");
}

int CDlgSG_TeamMgr::DeleteRecord(const std::string& itemId) { return CloudDb::DelRkSn_SG_TeamByItemID(itemId); }

std::string CDlgSG_TeamMgr::DeleteQuestion(int n) const {
    return "是否删除选中的 " + std::to_string(n) + " 个施工队 ?";
}

std::string CDlgSG_TeamMgr::SecondDeleteQuestion(int n) const {
    // The second question suggests marking the team as disabled instead of deleting it when the
    // system already holds data for it.
    return "    再次确认是否删除选中的 " + std::to_string(n) +
           " 个施工队 ?，如果此施工队已在系统中存在数据，建议不采用删除，而是将其注销。\n\n    是否仍然要删除？";
}

int RunSgTeamMgrDialogImpl(void* parent, const std::string& projectId) {
    CDlgSG_TeamMgr dialog(static_cast<QWidget*>(parent));
    dialog.m_strScopeId = projectId;
    dialog.doModal();
    return 1;
}
