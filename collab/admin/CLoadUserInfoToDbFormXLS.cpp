#include "collab/admin/CLoadUserInfoToDbFormXLS.h"

#include "collab/admin/xls/XlsSheetReader.h"
#include "collab/admin/xls/XlsWorkbookWriter.h"
#include "collab/client/userservice/CUserServiceContext.h"
#include "collab/client/userservice/LoginState.h"
#include "collab/client/userservice/RequestComposites.h"
#include "collab/client/userservice/RequestWrappers.h"
#include "collab/client/userservice/SqlText.h"
#include "collab/common/CMD5.h"
#include "platform/os/Folders.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"

#include <cstdio>
#include <exception>
#include <system_error>

namespace {

using userservice::SqlQuote;

// The columns of the users sheet, in the order the export creates them.
enum SheetColumn { kUserName, kLoginName, kPassword, kSpeciality, kTitle, kPosition, kDepart, kParentDepart };
constexpr const char* kSheetColumns[8] = {"用户名", "登录名称", "密码", "专业", "职称", "职位", "部门", "父部门"};

// Bytes a text field of the records holds.
constexpr std::size_t kLoginNameBytes = sizeof(CTeamadminInfo::LoginName) - 1;
constexpr std::size_t kDepartNameBytes = sizeof(DepartInfo::UserGrpName) - 1;

// A department of that name that is nobody's sub-department.
constexpr char kTopLevelTest[] =
    " AND UG_UserGrpID IN(SELECT DISTINCT CoDepart.UG_UserGrpID FROM CoDepart LEFT OUTER JOIN CoDepartRelation ON "
    "CoDepart.UG_UserGrpID = CoDepartRelation.UG_SubGrpID WHERE (CoDepartRelation.UG_SubGrpID IS NULL))";

std::string TrimSheetSpaces(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string NameTest(const std::string& name) { return " UG_UserGrpName = " + SqlQuote(name); }

// What a search for a department found.
enum class Search { found, none, failed };

// The first department matching the condition. A search that failed is told
// apart from one that found none: read as "none", it would make a
// department a second time.
Search FirstDepart(const std::string& condition, DepartInfo& depart) {
    int32_t count = 0;
    bool failed = false;
    const std::unique_ptr<DepartInfo[]> departs = userrequest::GetDepartsByCondition(count, condition, &failed);
    if (failed) return Search::failed;
    if (!departs || count < 1) return Search::none;
    depart = departs[0];
    return Search::found;
}

int CreateDepart(const std::string& name, const std::string& parentId, DepartInfo& depart) {
    depart = DepartInfo{};
    SetInfoText(depart.UserGrpName, name);
    return userrequest::AddDepart(parentId, depart) == 1 ? 1 : 0;
}

// Runs one fixed statement on the user-service database: true when it ran.
bool ExecuteUserStatement(const std::string& sql) {
    try {
        return CUserServiceContext(userservice::CurrentUserType()).Execute(sql) == 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Teamadmin: a user-service statement failed: %s\n", e.what());
        return false;
    }
}

// Wipes a password text when the row is done with, whichever way it ends.
struct ScopedSecretWipe {
    std::string& secret;
    ~ScopedSecretWipe() { userservice::WipeSecret(secret); }
};

std::u16string SheetText(const std::string& gbk) { return platform::wideToUtf16(platform::gbkToWide(gbk)); }

}  // namespace

std::string JoinFields(const std::vector<std::string>& fields) {
    std::size_t used = fields.size();
    while (used > 0 && fields[used - 1].empty()) --used;
    std::string joined;
    for (std::size_t i = 0; i < used; ++i) {
        if (i > 0) joined += ",";
        joined += fields[i];
    }
    return joined;
}

std::array<std::string, 3> SplitDescription(const std::string& description) {
    const std::size_t first = description.find(',');
    if (first == std::string::npos) return {description, "", ""};
    const std::size_t second = description.find(',', first + 1);
    if (second == std::string::npos) return {description.substr(0, first), description.substr(first + 1), ""};
    return {description.substr(0, first), description.substr(first + 1, second - first - 1),
            description.substr(second + 1)};
}

CLoadUserInfoToDbFormXLS::CLoadUserInfoToDbFormXLS() = default;

CLoadUserInfoToDbFormXLS::~CLoadUserInfoToDbFormXLS() = default;

std::filesystem::path CLoadUserInfoToDbFormXLS::ChooseFile(bool forOpen) const {
    platform::FileDialogRequest request;
    request.save = !forOpen;
    request.filter = L"Excel files(*.xls)|*.xls|";
    request.defaultExtension = L"xls";
    const std::optional<std::wstring> chosen = platform::askFileName(request);
    if (!chosen || chosen->empty()) return {};
    return platform::pathFromText(platform::wideToUtf8(*chosen));
}

int CLoadUserInfoToDbFormXLS::Import(const std::filesystem::path& filePath, const std::string& sheetName,
                                     const std::string* clearKeepingUserId) {
    m_skippedUsers.clear();
    m_refusedRows.clear();
    m_pReader.reset();
    m_filePath = filePath.empty() ? ChooseFile(true) : filePath;
    if (m_filePath.empty()) return 2;
    m_strSheetName = sheetName;
    if (!OpenForRead()) return 0;
    return ReadUsers(clearKeepingUserId);
}

int CLoadUserInfoToDbFormXLS::OpenForRead() {
    std::string error;
    m_pReader = XlsSheetReader::Open(m_filePath, platform::gbkToUtf8(m_strSheetName), &error);
    if (!m_pReader) std::fprintf(stderr, "Teamadmin: %s\n", error.c_str());
    return m_pReader ? 1 : 0;
}

int CLoadUserInfoToDbFormXLS::ReadUsers(const std::string* clearKeepingUserId) {
    if (!m_pReader) return 0;
    std::array<uint16_t, 8> columns{};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        bool found = false;
        for (uint16_t c = 0; c < m_pReader->ColumnCount() && !found; ++c) {
            if (platform::utf8ToGbk(m_pReader->CellText(0, c)) == kSheetColumns[i]) {
                columns[i] = c;
                found = true;
            }
        }
        if (!found) {
            m_pReader.reset();
            return 0;
        }
    }
    // Only a sheet that will be read replaces the users there are. When the
    // users there are cannot be cleared, the sheet is not read into them:
    // the import fails rather than mixing the old users with the new.
    if (clearKeepingUserId && ClearAllUserData(*clearKeepingUserId) != 1) {
        std::fprintf(stderr, "Teamadmin: the users were not cleared; nothing was imported\n");
        m_pReader.reset();
        return 0;
    }
    for (uint32_t row = 1; row < m_pReader->RowCount(); ++row) ImportRow(row, columns);
    m_pReader.reset();
    return 1;
}

void CLoadUserInfoToDbFormXLS::ImportRow(uint32_t row, const std::array<uint16_t, 8>& columns) {
    std::array<std::string, 8> cells;
    bool blank = true;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        std::string utf8 = m_pReader->CellText(row, columns[i]);
        cells[i] = TrimSheetSpaces(platform::utf8ToGbk(utf8));
        userservice::WipeSecret(utf8);
        blank = blank && cells[i].empty();
    }
    if (blank) return;
    std::string& password = cells[kPassword];
    const ScopedSecretWipe wipePassword{password};
    const auto refuse = [&](RefusalReason reason) {
        m_refusedRows.push_back({row + 1, cells[kUserName], cells[kLoginName], reason});
    };
    if (cells[kLoginName].empty()) return refuse(RefusalReason::EmptyLoginName);
    if (cells[kLoginName].size() > kLoginNameBytes) return refuse(RefusalReason::LongLoginName);
    if (cells[kUserName].empty()) return refuse(RefusalReason::EmptyUserName);

    DepartInfo depart{};
    if (!cells[kDepart].empty()) {
        const int found = FindOrCreateDepart(cells[kDepart], cells[kParentDepart], depart);
        if (found == -1) return refuse(RefusalReason::DepartmentLoop);
        if (found != 1) return refuse(RefusalReason::NotStored);
    }

    CTeamadminInfo user{};
    SetInfoText(user.UserName, cells[kUserName]);
    SetInfoText(user.LoginName, cells[kLoginName]);
    // An empty cell leaves the password empty: no digest of an empty text.
    if (!password.empty()) SetInfoText(user.UserPwd, GetMD5String(password.c_str()));
    SetInfoText(user.UserDescrip, JoinFields({cells[kSpeciality], cells[kTitle], cells[kPosition]}));

    const int added = AddUserIfNew(user);
    userservice::WipeBytes(user.UserPwd, sizeof user.UserPwd);
    if (added == -1) return refuse(RefusalReason::LoginCheckFailed);
    if (added == 0) return refuse(RefusalReason::NotStored);
    if (added == 2) {
        m_skippedUsers.push_back(user);
    } else if (added == 1 && !cells[kDepart].empty()) {
        userrequest::AddDepartUser(GetInfoText(depart.UserGrpID), GetInfoText(user.UserID));
    }
}

int CLoadUserInfoToDbFormXLS::AddUserIfNew(CTeamadminInfo& user) {
    int32_t count = 0;
    bool failed = false;
    const std::unique_ptr<CTeamadminInfo[]> existing =
        userrequest::GetUsersByCondition(count, " SU_LoginName = " + SqlQuote(GetInfoText(user.LoginName)), &failed);
    // A check that failed cannot tell a new login name from one that
    // exists: the user is not added twice on a guess.
    if (failed) return -1;
    if (existing && count > 0) return 2;
    return userrequest::AddUser(user) == 1 ? 1 : 0;
}

int CLoadUserInfoToDbFormXLS::FindOrCreateDepart(const std::string& name, const std::string& parentName,
                                                 DepartInfo& depart) {
    // Names are cut once, as the record stores them, so that a later row
    // with the same long name finds the department again.
    const std::string departName = platform::cutGbk(name, kDepartNameBytes);
    const std::string parentDepartName = platform::cutGbk(parentName, kDepartNameBytes);
    // A search that failed stores nothing: the row cannot be placed.
    if (parentDepartName.empty()) {
        const Search top = FirstDepart(NameTest(departName) + kTopLevelTest, depart);
        if (top != Search::none) return top == Search::found ? 1 : 0;
        return CreateDepart(departName, userrequest::kRootDepartId, depart);
    }

    DepartInfo parent{};
    const Search parentSearch = FirstDepart(NameTest(parentDepartName), parent);
    if (parentSearch == Search::failed) return 0;
    if (parentSearch == Search::none && FindOrCreateDepart(parentDepartName, "", parent) != 1) return 0;
    const std::string parentId = GetInfoText(parent.UserGrpID);
    const std::string underParent = NameTest(departName) +
                                    " AND UG_UserGrpID IN(SELECT Distinct(UG_SubGrpID) FROM x_CoDepartRelation Where "
                                    "UG_ParentGrpID = " + SqlQuote(parentId) + ")";
    const Search under = FirstDepart(underParent, depart);
    if (under != Search::none) return under == Search::found ? 1 : 0;
    const Search elsewhere = FirstDepart(NameTest(departName), depart);
    if (elsewhere == Search::failed) return 0;
    if (elsewhere == Search::none) return CreateDepart(departName, parentId, depart);

    // The department stands elsewhere: it moves under the parent, unless the
    // parent is the department itself or lies below it, or that cannot be told.
    const std::string departId = GetInfoText(depart.UserGrpID);
    const int above = IsSameOrAbove(departId, parentId);
    if (above != 0) return above == 1 ? -1 : 0;
    return MoveDepart(departId, parentId);
}

int CLoadUserInfoToDbFormXLS::IsSameOrAbove(const std::string& departId, const std::string& startId) {
    std::set<std::string> seen{startId};
    std::vector<std::string> pending{startId};
    while (!pending.empty()) {
        const std::string id = pending.back();
        pending.pop_back();
        if (id == departId) return 1;
        int32_t count = 0;
        bool failed = false;
        const std::unique_ptr<DepartInfo[]> parents = userrequest::GetDepartsByCondition(
            count, " UG_UserGrpID IN(SELECT UG_ParentGrpID FROM x_CoDepartRelation WHERE UG_SubGrpID = " +
                       SqlQuote(id) + ")",
            &failed);
        // Parents that could not be read may lead to the department.
        if (failed) return -1;
        for (int32_t i = 0; parents && i < count; ++i) {
            const std::string parentId = GetInfoText(parents[i].UserGrpID);
            if (seen.insert(parentId).second) pending.push_back(parentId);
        }
    }
    return 0;
}

int CLoadUserInfoToDbFormXLS::MoveDepart(const std::string& departId, const std::string& parentId) {
    // The link under the new parent is made before the old links go: a refused
    // insert leaves the department where it stood (deleting first would leave
    // it at the top level, its old place lost), and a refused delete leaves it
    // under both parents until the import is run again.
    const std::string depart = SqlQuote(departId);
    const std::string parent = SqlQuote(parentId);
    const bool moved =
        ExecuteUserStatement("INSERT INTO CoDepartRelation (UG_ParentGrpID, UG_SubGrpID) VALUES (" + parent + ", " +
                             depart + ")") &&
        ExecuteUserStatement("DELETE FROM CoDepartRelation WHERE UG_SubGrpID = " + depart +
                             " AND UG_ParentGrpID <> " + parent);
    return moved ? 1 : 0;
}

int CLoadUserInfoToDbFormXLS::ClearAllUserData(const std::string& keptUserId) {
    if (keptUserId.empty()) return 0;
    const std::string kept = SqlQuote(keptUserId);
    const std::string statements[] = {
        "DELETE FROM CoDepart",
        "DELETE FROM CoDepartRelation",
        "DELETE FROM CoDepartUser",
        "DELETE FROM CoUser WHERE SU_UserID <> " + kept,
        "DELETE FROM CoManager WHERE SU_UserID <> " + kept,
        // The service numbers a new administrator one above the largest
        // number left, so a removed administrator's rights would pass to
        // whoever is next given its number: they go with it.
        "DELETE FROM CoRight WHERE RoleType = 2 AND RoleID NOT IN (SELECT CAST(ManagerID AS VARCHAR(14)) FROM "
        "CoManager)",
        "DELETE FROM CoUserMac WHERE SU_UserID <> " + kept,
    };
    for (const std::string& sql : statements)
        if (!ExecuteUserStatement(sql)) return 0;
    return 1;
}

int CLoadUserInfoToDbFormXLS::Export(const std::filesystem::path& filePath, const std::string& sheetName) {
    m_pWriter.reset();
    m_filePath = filePath.empty() ? ChooseFile(false) : filePath;
    if (m_filePath.empty()) return 2;
    m_strSheetName = sheetName;
    if (!CreateSheet()) return 0;
    if (!ExportAll()) {
        std::fprintf(stderr, "Teamadmin: the export wrote nothing: a request for departments or users failed\n");
        return 0;
    }
    if (m_bRowsLost) return 0;
    std::string error;
    if (m_pWriter->Save(m_filePath, &error)) return 1;
    std::fprintf(stderr, "Teamadmin: %s\n", error.c_str());
    return 0;
}

int CLoadUserInfoToDbFormXLS::CreateSheet() {
    m_pWriter.reset();
    m_bRowsLost = false;
    const std::u16string sheet = SheetText(m_strSheetName);
    std::error_code ec;
    const std::filesystem::path folder = m_filePath.parent_path();
    if (!XlsWorkbookWriter::IsValidSheetName(sheet) || (!folder.empty() && !std::filesystem::is_directory(folder, ec)))
        return 0;
    auto writer = std::make_unique<XlsWorkbookWriter>(sheet);
    if (std::filesystem::exists(m_filePath, ec) && !KeepOtherSheets(*writer)) return 0;
    m_pWriter = std::move(writer);
    std::array<std::string, 8> names;
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = kSheetColumns[i];
    return WriteRow(names);
}

bool CLoadUserInfoToDbFormXLS::KeepOtherSheets(XlsWorkbookWriter& writer) const {
    std::string error;
    const std::optional<std::vector<std::string>> names = XlsSheetReader::SheetNames(m_filePath, &error);
    if (!names || names->size() > XlsWorkbookWriter::kMaxSheets) {
        std::fprintf(stderr, "Teamadmin: the export keeps the file as it is: %s\n", error.c_str());
        return false;
    }
    const std::string replaced = platform::gbkToUtf8(m_strSheetName);
    bool beforeRows = true;
    for (std::size_t i = 0; i < names->size(); ++i) {
        if (beforeRows && SameSheetName((*names)[i], replaced)) {
            beforeRows = false;
            continue;
        }
        const std::unique_ptr<XlsSheetReader> reader = XlsSheetReader::OpenIndex(m_filePath, static_cast<uint16_t>(i), &error);
        if (!reader) {
            std::fprintf(stderr, "Teamadmin: the export keeps the file as it is: %s\n", error.c_str());
            return false;
        }
        const std::size_t sheet = writer.AddSheet(platform::wideToUtf16(platform::utf8ToWide((*names)[i])), beforeRows);
        for (uint32_t row = 0; row < reader->RowCount(); ++row) {
            for (uint16_t column = 0; column < reader->ColumnCount(); ++column) {
                if (!writer.SetCell(sheet, row, column, reader->Cell(row, column))) return false;
            }
        }
    }
    return true;
}

int CLoadUserInfoToDbFormXLS::ExportAll() {
    if (!m_pWriter) return 0;
    DepartInfo root{};
    SetInfoText(root.UserGrpID, userrequest::kRootDepartId);
    std::set<std::string> path;
    return ExportDepartTree(root, path) == 1 && ExportUsersWithoutDepart() == 1 ? 1 : 0;
}

// A request that failed ends the export with 0: its answer cannot be told
// from "none", and a sheet without those rows is not the users' sheet.
int CLoadUserInfoToDbFormXLS::ExportDepartTree(const DepartInfo& parent, std::set<std::string>& path) {
    const std::string parentId = GetInfoText(parent.UserGrpID);
    int32_t count = 0;
    bool failed = false;
    const std::unique_ptr<DepartInfo[]> departs = userrequest::GetSubDeparts(count, parentId, &failed);
    if (failed) return 0;
    if (!departs) return 1;
    path.insert(parentId);
    const std::string parentName = parentId == userrequest::kRootDepartId ? "" : GetInfoText(parent.UserGrpName);
    int result = 1;
    for (int32_t i = 0; i < count && result == 1; ++i) {
        const DepartInfo& depart = departs[i];
        // A department met again below itself (a loop in the nesting) is left out.
        if (path.count(GetInfoText(depart.UserGrpID))) continue;
        int32_t userCount = 0;
        const std::unique_ptr<CTeamadminInfo[]> users =
            userrequest::GetDepartUsers(GetInfoText(depart.UserGrpID), userCount, &failed);
        if (failed) {
            result = 0;
            break;
        }
        WriteUserRows(users.get(), users ? userCount : 0, GetInfoText(depart.UserGrpName), parentName);
        result = ExportDepartTree(depart, path);
    }
    path.erase(parentId);
    return result;
}

int CLoadUserInfoToDbFormXLS::ExportUsersWithoutDepart() {
    int32_t count = 0;
    bool failed = false;
    const std::unique_ptr<CTeamadminInfo[]> users =
        userrequest::GetUsersByCondition(count, " SU_UserID NOT IN(Select SU_UserID From CoDepartUser)", &failed);
    if (failed) return 0;
    WriteUserRows(users.get(), users ? count : 0, "", "");
    return 1;
}

void CLoadUserInfoToDbFormXLS::WriteUserRows(const CTeamadminInfo* users, int32_t count, const std::string& departName,
                                             const std::string& parentName) {
    for (int32_t i = 0; i < count; ++i) {
        const CTeamadminInfo& user = users[i];
        const std::array<std::string, 3> parts = SplitDescription(GetInfoText(user.UserDescrip));
        WriteRow({GetInfoText(user.UserName), GetInfoText(user.LoginName), GetInfoText(user.UserPwd), parts[0],
                  parts[1], parts[2], departName, parentName});
    }
}

int CLoadUserInfoToDbFormXLS::WriteRow(const std::array<std::string, 8>& texts) {
    std::vector<std::u16string> cells;
    for (const std::string& text : texts) cells.push_back(SheetText(text));
    if (m_pWriter && m_pWriter->AppendRow(cells)) return 1;
    m_bRowsLost = true;
    return 0;
}
