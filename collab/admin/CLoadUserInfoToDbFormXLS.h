#pragma once

#include "collab/client/userservice/UserServiceRecords.h"
#include "collab/common/CTeamadminInfo.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

class XlsSheetReader;
class XlsWorkbookWriter;

// Moves users between the collaboration user service and a workbook of the
// older Excel format (.xls). The sheet's first row names its columns; the
// eight columns 用户名, 登录名称, 密码, 专业, 职称, 职位, 部门 and 父部门 may stand
// in any order among others. Every user-service change goes through the
// user-service requests compiled into the library; texts are GBK.
//
// Import: each row becomes a user (the password stored as its digest, 专业,
// 职称 and 职位 joined into the description), placed in its department, which
// is found, created or moved under its parent department on demand. A row
// whose login name exists already is skipped and listed; a row with an
// empty or over-long login name or no user name, or whose department would
// have to move under itself, or for which the service could not tell
// whether its login name exists, or that the service refused to store (the
// user, or its department found, made or moved; a failed look-up of the
// department included), is refused and listed.
//
// Export: the sheet is written afresh, department by department depth
// first, then the users of no department, into a new workbook that replaces
// the file once complete. The file's other sheets keep their cell values
// (texts, numbers, dates and times, and formula cells' stored results as
// values; formulas, formats and charts are not kept); a file that is not a
// workbook that can be read is left as it is and the export fails.
class CLoadUserInfoToDbFormXLS {
public:
    // Why a row of an import was refused.
    enum class RefusalReason {
        EmptyLoginName,    // 登录名称 is empty
        LongLoginName,     // 登录名称 has more than 50 bytes, which the user record cannot hold
        EmptyUserName,     // 用户名 is empty
        DepartmentLoop,    // moving 部门 under 父部门 would put it under itself
        LoginCheckFailed,  // whether 登录名称 exists could not be asked
        NotStored,         // the user service refused the user or its department, or could not look it up
    };

    // One refused row.
    struct RefusedRow {
        uint32_t row = 0;  // the sheet row, counted from 1 (the column names are row 1)
        std::string userName;
        std::string loginName;
        RefusalReason reason = RefusalReason::EmptyLoginName;
    };

    CLoadUserInfoToDbFormXLS();
    virtual ~CLoadUserInfoToDbFormXLS();
    CLoadUserInfoToDbFormXLS(const CLoadUserInfoToDbFormXLS&) = delete;
    CLoadUserInfoToDbFormXLS& operator=(const CLoadUserInfoToDbFormXLS&) = delete;

    // Imports the sheet `sheetName` of the file (an empty path lets the user
    // choose the file): 1 when the sheet was read to its end, whatever became
    // of single rows; 0 when the file or the sheet cannot be read or a column
    // is missing; 2 when the user cancelled the file dialog. Given
    // `clearKeepingUserId`, the user service is emptied for that user
    // (ClearAllUserData) once the sheet is open and its columns are found,
    // before its rows are read: a cancelled dialog or a file or sheet that
    // cannot be read clears nothing, and when the clearing fails no row is
    // read and the import answers 0.
    int Import(const std::filesystem::path& filePath, const std::string& sheetName,
               const std::string* clearKeepingUserId = nullptr);
    // Exports every user into the sheet `sheetName` of the workbook at the
    // path (an empty path lets the user choose it), which replaces the sheet
    // of that name and keeps the others: 1 when written; 0 when the sheet
    // cannot be made, the existing file cannot be read as a workbook, a
    // request for departments or users failed, the users do not fit the
    // sheet, or the file cannot be written (nothing is written then and an
    // existing file is kept); 2 when the user cancelled.
    int Export(const std::filesystem::path& filePath, const std::string& sheetName);
    // Empties the user service but for the user `keptUserId`: its
    // departments, their nesting and memberships, and the users,
    // administrators and machine bindings of every other user. 1 when every
    // statement ran; 0 for an empty id (nothing is sent) or at the first
    // statement that failed.
    int ClearAllUserData(const std::string& keptUserId);

    // The rows of the last import skipped because their login name existed,
    // as their user records, in row order.
    const std::vector<CTeamadminInfo>& GetSkippedUsers() const { return m_skippedUsers; }
    // The rows of the last import that were refused, in row order.
    const std::vector<RefusedRow>& GetRefusedRows() const { return m_refusedRows; }

    // The file chosen in an open (import) or save (export) dialog for .xls
    // files; empty when cancelled.
    std::filesystem::path ChooseFile(bool forOpen) const;

    // Finds the department `name` under `parentName` (empty: at the top
    // level) or creates it there; an existing department of that name
    // elsewhere is moved under the parent. 1 with `depart` filled; 0 when it
    // can neither be found nor created, or when a search for it or its
    // parent, or the check for a loop, failed (nothing is made or moved on a
    // guess); -1 when the move is refused because the parent is the
    // department itself or lies below it.
    int FindOrCreateDepart(const std::string& name, const std::string& parentName, DepartInfo& depart);
    // Adds the user unless a user of that login name exists: 1 added (the
    // record then holds the new id and code), 2 the login name exists, 0 the
    // service refused, -1 the service could not tell whether the login name
    // exists (nothing is added).
    int AddUserIfNew(CTeamadminInfo& user);

private:
    int OpenForRead();
    int ReadUsers(const std::string* clearKeepingUserId);
    // Reads and stores one sheet row given the columns of the eight names.
    void ImportRow(uint32_t row, const std::array<uint16_t, 8>& columns);
    // Makes the workbook: the users sheet, in the place of the sheet of that
    // name when the file exists, and the file's other sheets as they are.
    int CreateSheet();
    // Copies the existing file's sheets but the users sheet into `writer`;
    // false when the file cannot be read as a workbook.
    bool KeepOtherSheets(XlsWorkbookWriter& writer) const;
    int ExportAll();
    int ExportDepartTree(const DepartInfo& parent, std::set<std::string>& path);
    int ExportUsersWithoutDepart();
    void WriteUserRows(const CTeamadminInfo* users, int32_t count, const std::string& departName,
                       const std::string& parentName);
    int WriteRow(const std::array<std::string, 8>& texts);
    // Whether `departId` is `startId` or lies above it in the nesting: 1
    // yes, 0 no, -1 a request for parents failed, so it cannot be told.
    int IsSameOrAbove(const std::string& departId, const std::string& startId);
    // Puts the department under the parent, each statement on its own: 1 or 0.
    int MoveDepart(const std::string& departId, const std::string& parentId);

    std::filesystem::path m_filePath;
    std::string m_strSheetName;
    std::unique_ptr<XlsSheetReader> m_pReader;
    std::unique_ptr<XlsWorkbookWriter> m_pWriter;
    bool m_bRowsLost = false;
    std::vector<CTeamadminInfo> m_skippedUsers;
    std::vector<RefusedRow> m_refusedRows;
};

// The texts joined with ",", without the empty texts at the end and their commas.
std::string JoinFields(const std::vector<std::string>& fields);

// A description split at its first and second comma into 专业 (the part
// before the first comma, or all), 职称 (between the first and the second)
// and 职位 (everything after the second, commas included).
std::array<std::string, 3> SplitDescription(const std::string& description);
