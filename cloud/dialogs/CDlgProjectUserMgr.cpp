/*
 * Manages the users of one project: listing, adding, editing, deleting and setting passwords. The
 * base dialog drives the overrides, and m_strScopeId must hold the project id before the dialog
 * runs, since both reading and creating users depend on it. ReadRecords fills m_set, from which
 * the default user code and the duplicate checks work, while new user ids are worked out from the
 * server because they are numbered across projects. Passwords take their own path:
 * AskPasswordDigest turns the typed text into a digest, which InsertRecord or OnSetPassword
 * stores. The global g_bSystemAdmin decides who may change roles and delete administrators.
 */
#include "cloud/dialogs/CDlgProjectUserMgr.h"

#include "cloud/clouddb/CloudDbAccess.h"
#include "cloud/clouddb/CloudDbTables.h"
#include "cloud/dialogs/CDlgPwd.h"
#include "cloud/schema/RkSnFields.h"
#include "cloud/session/Session.h"
#include "collab/common/CMD5.h"
#include "net/call/BqsDbRes.h"
#include "platform/os/Prompt.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The cast is unchecked: the pointer must be non-null and point to an RkSn_ProjectUserRec.
const RkSn_ProjectUserRec& userOf(const void* record) { return *static_cast<const RkSn_ProjectUserRec*>(record); }

// The background of the page's read-only id rows.
constexpr platform::draw::ColorRef kUserIdBackground = platform::draw::rgb(0, 237, 177);

// The value 1 corresponds to the second entry of the role list in FillTable and to the role
// MakeNewRecord gives under the system administrator.
bool userIsAdministrator(const RkSn_ProjectUserRec& rec) { return rec.UserRole == 1; }

}  // namespace

CTabProjectUserInfo::~CTabProjectUserInfo() = default;

// The editable cells are bound to the fields of *m_pRec, so the record must outlive the page.
int CTabProjectUserInfo::FillTable() {
    StartRecordInfoPage(*this, 100, 250);
    if (!m_pRec) return 1;
    RkSn_ProjectUserRec& rec = *m_pRec;
    int row = AddRecordInfoRow(*this, "项目ID");
    // Both ids are label cells rather than text cells, so they are shown but cannot be typed over.
    AddLabelCell(row, 3, "%s", rec.ProjectId)->SetBkColor(kUserIdBackground);
    row = AddRecordInfoRow(*this, "用户ID");
    AddLabelCell(row, 3, "%s", rec.UserID)->SetBkColor(kUserIdBackground);
    row = AddRecordInfoRow(*this, "用户姓名");
    AddTextCell(row, 3, rec.UserName);
    row = AddRecordInfoRow(*this, "用户登录名称");
    AddTextCell(row, 3, rec.UserLoginName);
    row = AddRecordInfoRow(*this, "用户编码");
    AddTextCell(row, 3, rec.UserCode);
    row = AddRecordInfoRow(*this, "用户手机号码");
    AddTextCell(row, 3, rec.UserPhone);
    row = AddRecordInfoRow(*this, "用户类别");
    // The position is the stored role, 0 for an ordinary user and 1 for an administrator, so the
    // order must not change. Being static, the texts outlive this call.
    static const std::string roles[] = {"普通用户", "管理员"};
    tablekit::CEasyCell* role = AddComboCell(row, 3, &rec.UserRole, 2, roles, nullptr, nullptr, 0);
    if (g_bSystemAdmin != 1) role->SetState(tablekit::ETCS_GRAY);
    row = AddRecordInfoRow(*this, "是否注销");
    tablekit::CEasyCell* disabled = AddCheckCell(row, 3, &rec.Disabled);
    // Depends on the role the record has while the table is being filled; an ordinary user's mark
    // stays editable for everyone who reaches this page.
    if (userIsAdministrator(rec) && g_bSystemAdmin == 0) disabled->SetState(tablekit::ETCS_GRAY);
    row = AddRecordInfoRow(*this, "备注");
    AddTextCell(row, 3, rec.Notes);
    return 1;
}

CDlgProjectUserMgr::CDlgProjectUserMgr(QWidget* parent) : CRecordMgrDialogBase(7053, parent) {}

CDlgProjectUserMgr::~CDlgProjectUserMgr() = default;

std::vector<CRecordMgrDialogBase::ColumnSpec> CDlgProjectUserMgr::Columns() const {
    using Align = platform::ui::ReportList::Align;
    // The order must match RowTexts, which returns its nine texts by position.
    return {{"用户ID", Align::Left, 0},     {"用户姓名", Align::Left, 120}, {"登录名", Align::Left, 120},
            {"用户编码", Align::Left, 60},  {"手机号", Align::Left, 120},   {"创建时间", Align::Right, 150},
            {"用户类型", Align::Left, 60},  {"注销", Align::Center, 60},    {"备注", Align::Left, 180}};
}

void CDlgProjectUserMgr::ReadRecords() {
    // The previous set is released first, so record pointers taken before a refresh must not be
    // used after it.
    m_set.FreeRkSn_ProjectUser();
    // The project id passes through rkSnSqlText to become a quoted SQL text value.
    m_set.ReadRkSn_ProjectUser("ProjectId=" + rkSnSqlText(m_strScopeId) + " order by UserCode", 0);
}

std::string CDlgProjectUserMgr::RecordId(const void* record) const { return userOf(record).UserID; }

std::string CDlgProjectUserMgr::RecordItemId(const void* record) const { return userOf(record).ItemID; }

std::vector<std::string> CDlgProjectUserMgr::FilterFields(const void* record) const {
    const RkSn_ProjectUserRec& rec = userOf(record);
    return {rec.UserName, rec.UserLoginName, rec.UserCode};
}

std::vector<std::string> CDlgProjectUserMgr::RowTexts(const void* record) const {
    const RkSn_ProjectUserRec& rec = userOf(record);
    return {rec.UserID,
            rec.UserName,
            rec.UserLoginName,
            rec.UserCode,
            rec.UserPhone,
            RecordListTime(rec.CreateDate, "%Y-%m-%d %H:%M:%S"),
            userIsAdministrator(rec) ? "管理员" : "普通",
            rec.Disabled ? "是" : "",
            rec.Notes};
}

namespace {

// The largest number that fits the six serial digits of a user id; it also sets the size of the
// table in firstFreeUserSerial.
constexpr long kLastUserSerial = 999999;

// The serial of a user id's last six characters when they are six digits; 0 otherwise.
long userSerialOf(const std::string& serialText) {
    // Exactly six digits keep the result between 0 and 999999, so it can index the table of taken
    // serials directly: "000123" gives 123, "12a456" gives 0. Slot 0 is harmless, as the search
    // for a free serial starts at 1.
    if (serialText.size() != 6) return 0;
    long serial = 0;
    for (char c : serialText) {
        if (c < '0' || c > '9') return 0;
        serial = serial * 10 + (c - '0');
    }
    return serial;
}

// The lowest serial of the day `prefix` that no user id on the server has;
// 0 when every serial is taken or the server cannot say which are.
long firstFreeUserSerial(const std::string& prefix) {
    CBqsDbRes result;
    // SUBSTRING counts from 1: characters 1 to 8 are the day prefix, 9 to 14 the serial.
    const int code = CloudDb::RunSelect("select SUBSTRING(UserID,9,6) as Serial from RkSn_ProjectUser where "
                                        "SUBSTRING(UserID,1,8)=" + rkSnSqlText(prefix),
                                        &result);
    // A failed query must not look like an empty day, or serial 1 would be handed out although it
    // may be in use.
    if (code != 0 || result.GetFieldCount() == 0) return 0;
    // One more than the last serial, so that the serial itself is the index.
    std::vector<bool> taken(kLastUserSerial + 1, false);
    for (int row = 0; row < result.GetRecordCount(); ++row) taken[userSerialOf(result._str(row, 0))] = true;
    for (long serial = 1; serial <= kLastUserSerial; ++serial)
        if (!taken[serial]) return serial;
    return 0;
}

}  // namespace

// If the largest id of 7 March 2025 is PU250307000041, the prefix is "PU250307", the query yields
// 000041 and the result is PU250307000042.
std::string CDlgProjectUserMgr::MakeNewUserID() {
    const platform::LocalTime now = RecordMgrClock()();
    char prefix[16];
    // The prefix must be exactly eight characters, since the queries cut the id at that position;
    // the remainder by 100 keeps the year to two digits.
    std::snprintf(prefix, sizeof prefix, "PU%02d%02d%02d", (now.year - 2000) % 100, now.month, now.day);
    CBqsDbRes result;
    // The maximum is taken over text, which agrees with numeric order because the serials are
    // padded to six digits.
    const int code = CloudDb::RunSelect("select max(SUBSTRING(UserID,9,6)) as MaxID from RkSn_ProjectUser where "
                                        "SUBSTRING(UserID,1,8)=" + rkSnSqlText(prefix),
                                        &result);
    // This start value stands when the query fails or returns no row. Text without a leading
    // number also leads to 1, because strtol then yields 0.
    long serial = 1;
    if (code == 0 && result.GetFieldCount() > 0 && result.GetRecordCount() > 0)
        serial = std::strtol(result._str(0, "MaxID").c_str(), nullptr, 10) + 1;
    // Past the last serial of the day the numbers do not start again at 1,
    // which would repeat an id: a gap left by a deleted user is taken.
    if (serial > kLastUserSerial) serial = firstFreeUserSerial(prefix);
    else if (serial < 1) serial = 1;
    // Zero can come only from firstFreeUserSerial, as the other paths yield at least 1.
    if (serial == 0) return std::string();
    char id[32];
    std::snprintf(id, sizeof id, "%s%06ld", prefix, serial);
    return id;
}

std::string CDlgProjectUserMgr::MakeDefaultUserCode() const {
    // The loop ends after at most one try more than there are loaded users, since each user can
    // block just one number. With codes 001, 002 and 004 loaded it starts at 004, finds it taken
    // and returns 005; the gap at 003 is not filled. Past 999 the code grows to four digits.
    for (int number = m_set.m_nRkSn_ProjectUser + 1;; ++number) {
        char code[16];
        std::snprintf(code, sizeof code, "%03d", number);
        bool taken = false;
        for (int i = 0; i < m_set.m_nRkSn_ProjectUser && !taken; ++i)
            taken = FoldLatinCase(m_set.m_pRkSn_ProjectUser[i].UserCode) == code;
        if (!taken) return code;
    }
}

std::shared_ptr<void> CDlgProjectUserMgr::MakeNewRecord() {
    // The id is obtained before the record is created, so a day without free serials leaves
    // nothing half made.
    const std::string userId = MakeNewUserID();
    if (userId.empty()) {
        ShowRecordMgrMessage("今天的新用户编号已经用完，不能再新建用户 !", platform::MB_OK);
        return nullptr;
    }
    auto rec = std::make_shared<RkSn_ProjectUserRec>();
    CopyRecordText(rec->ItemID, m_set.NewItemID());
    CopyRecordText(rec->ProjectId, m_strScopeId);
    CopyRecordText(rec->UserID, userId);
    m_strReselectId = rec->UserID;
    CopyRecordText(rec->UserCode, MakeDefaultUserCode());
    rec->CreateDate = -1;
    rec->Disabled = 0;
    // The system administrator creates project administrators by default. Anyone else creates
    // ordinary users and cannot change that, because the role cell is grayed for them.
    rec->UserRole = g_bSystemAdmin == 1 ? 1 : 0;
    return rec;
}

std::shared_ptr<void> CDlgProjectUserMgr::CopyRecord(const void* record) const {
    // A separate object, so edits on a page bound to it do not reach the loaded record.
    return std::make_shared<RkSn_ProjectUserRec>(userOf(record));
}

std::unique_ptr<tablekit::CEasyTableWnd> CDlgProjectUserMgr::MakeInfoPage(void* record) {
    auto page = std::make_unique<CTabProjectUserInfo>();
    // The page borrows the record and does not free it.
    page->m_pRec = static_cast<RkSn_ProjectUserRec*>(record);
    return page;
}

bool CDlgProjectUserMgr::ValidateRecord(const void* record) {
    const RkSn_ProjectUserRec& rec = userOf(record);
    // The first missing field in this order is the one reported; phone number and notes may stay
    // empty.
    const char* missing = nullptr;
    if (rec.UserName[0] == 0)
        missing = "用户名不能为空";
    else if (rec.UserLoginName[0] == 0)
        missing = "用户登录名不能为空";
    else if (rec.UserCode[0] == 0)
        missing = "用户编码不能为空";
    if (missing) {
        ShowRecordMgrMessage(missing, platform::MB_OK);
        return false;
    }
    for (int i = 0; i < m_set.m_nRkSn_ProjectUser; ++i) {
        const RkSn_ProjectUserRec& other = m_set.m_pRkSn_ProjectUser[i];
        // The user's own loaded row is passed over, so an edit may keep its name, login name and
        // code.
        if (std::string(other.UserID) == rec.UserID) continue;
        std::string message;
        // Names are compared without regard to Latin letter case, and just against the loaded
        // users, which are those of this project.
        if (FoldLatinCase(other.UserName) == FoldLatinCase(rec.UserName))
            message = std::string("用户名“") + other.UserName + "”已被使用，不能重复";
        else if (FoldLatinCase(other.UserLoginName) == FoldLatinCase(rec.UserLoginName))
            message = std::string("用户登录名“") + other.UserLoginName + "”已被使用，不能重复";
        else if (FoldLatinCase(other.UserCode) == FoldLatinCase(rec.UserCode))
            message = std::string("用户编码“") + other.UserCode + "”已被使用，不能重复";
        if (message.empty()) continue;
        ShowRecordMgrMessage(message, platform::MB_OK);
        return false;
    }
    return true;
}

bool CDlgProjectUserMgr::AskPasswordDigest(const std::string& userName, char (&digest)[51]) {
    sitevault::CDlgPwd dialog(this);
    dialog.m_strUserName = userName;
    if (dialog.doModal() != platform::IDOK) {
        // Cancelling wipes too, since something may have been typed before; digest is left
        // untouched.
        dialog.WipePasswords();
        return false;
    }
    // The digest has to be taken before the wipe below clears the typed text.
    CopyRecordText(digest, GetMD5String(dialog.m_strPwd.c_str()));
    dialog.WipePasswords();
    return true;
}

int CDlgProjectUserMgr::InsertRecord(void* record) {
    // The password is asked once; the record keeps its digest, so an insert
    // tried again after a refusal does not ask again.
    RkSn_ProjectUserRec& rec = *static_cast<RkSn_ProjectUserRec*>(record);
    // An empty UserPassword means the password has not been asked yet. Cancelling returns -1,
    // which keeps it apart from 0, a refused insert, and 1, a stored user.
    if (rec.UserPassword[0] == 0 && !AskPasswordDigest(rec.UserName, rec.UserPassword)) return -1;
    return CloudDb::InsertOneRkSn_ProjectUser(&rec) ? 1 : 0;
}

int CDlgProjectUserMgr::UpdateRecord(const void* record) {
    // UserPassword is not in the list, so editing a user cannot change the password; OnSetPassword
    // writes that field by itself.
    return CloudDb::UpdateOneRkSn_ProjectUser(&userOf(record),
                                              "UserName,UserLoginName,UserCode,UserPhone,UserRole,Disabled,Notes");
}

int CDlgProjectUserMgr::DeleteRecord(const std::string& itemId) {
    return CloudDb::DelRkSn_ProjectUserByItemID(itemId);
}

// Administrators are dropped one by one, each with a message, and the remaining rows go on in
// their order: of rows 0, 2 and 5 with an administrator in row 2, rows 0 and 5 are returned.
std::vector<int> CDlgProjectUserMgr::DeletableRows(const std::vector<int>& rows) {
    std::vector<int> deletable;
    for (int row : rows) {
        const void* record = RowRecord(row);
        if (record && userIsAdministrator(userOf(record)) && g_bSystemAdmin == 0) {
            ShowRecordMgrMessage("不能删除项目管理员", platform::MB_OK);
            continue;
        }
        deletable.push_back(row);
    }
    return deletable;
}

std::string CDlgProjectUserMgr::DeleteQuestion(int n) const {
    return "是否删除选中的 " + std::to_string(n) + " 个用户 ?";
}

std::string CDlgProjectUserMgr::SecondDeleteQuestion(int n) const {
    return "    再次确认是否删除选中的 " + std::to_string(n) +
           " 个用户 ?，如果此用户已在系统中提交过信息，建议不采用删除，而是将其注销。\n\n    是否仍然要删除？";
}

bool CDlgProjectUserMgr::OnExtraCommand(int id) {
    if (id != kSetPassword) return false;
    OnSetPassword();
    return true;
}

void CDlgProjectUserMgr::OnSetPassword() {
    const std::vector<int> selected = m_pList->selectedRows();
    // RowRecord may also yield null, which ends in the same message as selecting no row or
    // several.
    auto* rec = selected.size() == 1 ? static_cast<RkSn_ProjectUserRec*>(RowRecord(selected[0])) : nullptr;
    if (!rec) {
        ShowRecordMgrMessage("请选择一个用户修改 !", platform::MB_OK);
        return;
    }
    // The digest goes straight into the selected record, from which the update below writes this
    // one field.
    if (!AskPasswordDigest(rec->UserName, rec->UserPassword)) return;
    const int stored = CloudDb::UpdateOneRkSn_ProjectUser(rec, "UserPassword");
    ShowRecordMgrMessage(stored == 1 ? "修改密码成功!" : "修改密码失败!", platform::MB_OK);
}

int RunProjectUserMgrDialogImpl(void* parent, const std::string& projectId) {
    CDlgProjectUserMgr dialog(static_cast<QWidget*>(parent));
    // Must be set before doModal, as ReadRecords filters by it and MakeNewRecord copies it into
    // new users.
    dialog.m_strScopeId = projectId;
    dialog.doModal();
    return 1;
}
