// The requests on users, departments, the department tree and memberships.
// U, D, R and DU in the comments stand for the request's user, department,
// department-relation and department-user read tables.

#include "collab/client/userservice/SqlText.h"
#include "collab/client/userservice/UserServiceHandlers.h"
#include "collab/client/userservice/UserServiceKeys.h"
#include "collab/common/CMsgContent.h"
#include "collab/common/strings/GbkText.h"
#include "platform/os/DecimalText.h"
#include "platform/os/TextCodec.h"

using userservice::SqlQuote;

namespace {

// `text` with the ASCII letters a-z in capitals; the bytes of double-byte
// characters are left alone.
std::string UpperAsciiOnly(const std::string& text) {
    std::string upper = text;
    for (std::size_t i = 0; i < upper.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(upper[i]);
        // A GBK trail byte can have the same value as a letter a-z, so the byte after a lead byte
        // is skipped; changing it would turn the character into another one.
        if (platform::isGbkLeadByte(c) && i + 1 < upper.size()) {
            ++i;
        } else if (c >= 'a' && c <= 'z') {
            upper[i] = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

// The sub-departments of `departId` (already in capitals): the top-level
// departments for the root, else the departments related to it as parent.
std::string SubDepartsSql(const CUserServiceContext& context, const std::string& departId) {
    const std::string& d = context.m_strDepartTable;
    const std::string& r = context.m_strDepartRelationTable;
    // A top-level department is one that no relation row names as its child. The outer join keeps
    // every department and fills the relation side with NULL where there is no such row, and the
    // WHERE picks exactly those. NewOneCoDepart relies on this when it writes no relation row for
    // the root.
    if (departId == "XTROOT") {
        return "SELECT DISTINCT " + d + ".* FROM " + d + " LEFT OUTER JOIN " + r + " ON " + d +
               ".UG_UserGrpID = " + r + ".UG_SubGrpID WHERE (" + r + ".UG_SubGrpID IS NULL)";
    }
    // The inner join leaves out relation rows whose sub-department has no row in D.
    return "SELECT DISTINCT " + r + ".UG_ParentGrpID, " + d + ".* FROM " + r + " INNER JOIN " + d + " ON " + r +
           ".UG_SubGrpID = " + d + ".UG_UserGrpID WHERE (" + r + ".UG_ParentGrpID = " + SqlQuote(departId) + ")";
}

}  // namespace

// Each call takes the next field of the message, so a handler must read its fields in the order
// the client wrote them, one statement per field.
std::string ReadRequestText(CMsgContent& request) {
    std::string text;
    request.ReadStringTo(text);
    return text;
}

// Fills a record from the next byte field. On false the handlers answer their failure code before
// they build any SQL, so a half-read record is never stored.
bool ReadRequestRecord(CMsgContent& request, void* record, std::size_t size) {
    return request.ReadBytes(record, static_cast<uint32_t>(size)) == 0;
}

// A query that fails and one that finds nothing both answer "0"; the caller cannot tell them
// apart.
ServiceReply ExistsReply(const CUserServiceContext& context, const std::string& sql) {
    CBqsDbRes res;
    return context.Select(sql, res) == 0 && res.GetRecordCount() > 0 ? "1" : "0";
}

// The failure text is the handler's own code, for instance "0" for a delete and "-2" for a new
// membership. "1" means that the statement ran; the number of rows it touched is not looked at.
ServiceReply WriteReply(const CUserServiceContext& context, const std::string& sql, const char* failure) {
    return context.Execute(sql) == 0 ? "1" : failure;
}

ServiceReply GetDepartUsers(const CUserServiceContext& context, CMsgContent& request) {
    const std::string departId = ReadRequestText(request);
    const std::string& u = context.m_strUserTable;
    const std::string& du = context.m_strDepartUserTable;
    std::string sql;
    // XTROOT0 and XTROOT are reserved names, compared exactly as sent; any other text is taken as
    // a department id.
    if (departId == "XTROOT0") {
        sql = "Select * from " + u + " order by SU_UserName";
    } else if (departId == "XTROOT") {
        // The inner join also keeps NULL user ids out of the list. A single NULL in it would make
        // NOT IN true for no row, and the answer would come out empty.
        const std::string members = "(SELECT DISTINCT " + du + ".SU_UserID FROM " + du + " INNER JOIN " + u + " ON " +
                                    du + ".SU_UserID = " + u + ".SU_UserID)";
        sql = "Select * from " + u + " WHERE (SU_UserID NOT IN " + members + ") order by SU_UserName";
    } else {
        // The WHERE on the DU column discards the rows that the outer join fills with NULL, so
        // only real members remain. Each user comes once for the department, because DISTINCT
        // merges repeated memberships.
        sql = "SELECT DISTINCT " + u + ".*, " + du + ".UG_UserGrpID FROM " + u + " LEFT OUTER JOIN " + du + " ON " +
              u + ".SU_UserID = " + du + ".SU_UserID WHERE (" + du + ".UG_UserGrpID = " +
              SqlQuote(departId) + ") ORDER BY " + u + ".SU_UserName";
    }
    return ListReply<CTeamadminInfo>(context, sql, FillUserInfo);
}

ServiceReply GetUsersByCnd(const CUserServiceContext& context, CMsgContent& request) {
    const std::string condition = ReadRequestText(request);
    // The condition is placed behind WHERE without quoting, so this check must come before the SQL
    // is built; a refused condition answers "0" and no query runs. For example, SU_UserName =
    // 'a;b' passes because its semicolon is inside a literal, while 1=1;x is refused.
    if (!userservice::IsPlainCondition(condition)) return "0";
    return ListReply<CTeamadminInfo>(context, "SELECT * FROM " + context.m_strUserTable + " WHERE " + condition,
                                     FillUserInfo);
}

ServiceReply GetSubDeparts(const CUserServiceContext& context, CMsgContent& request) {
    // Capitals let "xtroot" match the root name in SubDepartsSql; an ordinary id is looked up in
    // capitals as well.
    const std::string departId = UpperAsciiOnly(ReadRequestText(request));
    return ListReply<DepartInfo>(context, SubDepartsSql(context, departId), FillDepartInfo);
}

ServiceReply GetDepartsByCnd(const CUserServiceContext& context, CMsgContent& request) {
    const std::string condition = ReadRequestText(request);
    if (!userservice::IsPlainCondition(condition)) return "0";
    return ListReply<DepartInfo>(context, "SELECT * FROM " + context.m_strDepartTable + " WHERE " + condition,
                                 FillDepartInfo);
}

ServiceReply IsUserInDepart(const CUserServiceContext& context, CMsgContent& request) {
    // The user id comes first here, while AddDepartUser and DelDepartUser read the department
    // first. Both are plain texts, so a swapped order raises no error and simply finds no row.
    const std::string userId = ReadRequestText(request);
    const std::string departId = ReadRequestText(request);
    const std::string& u = context.m_strUserTable;
    const std::string& du = context.m_strDepartUserTable;
    // The join also requires the user's own row: a membership whose user is missing from U answers
    // "0".
    return ExistsReply(context, "SELECT " + u + ".*, " + du + ".UG_UserGrpID FROM " + u + " INNER JOIN " + du +
                                    " ON " + u + ".SU_UserID = " + du + ".SU_UserID WHERE (" + du +
                                    ".UG_UserGrpID = " + SqlQuote(departId) + ") AND (" + u +
                                    ".SU_UserID = " + SqlQuote(userId) + ")");
}

ServiceReply GetSubDepartIds(const CUserServiceContext& context, CMsgContent& request) {
    const std::string departId = UpperAsciiOnly(ReadRequestText(request));
    // Runs the same query as GetSubDeparts and keeps one column. Both forms of that query select
    // all columns of D, so UG_UserGrpID is there for the root too. The lambda supplies the column
    // name, which the fill callback has no parameter for.
    return ListReply<RkCoChar15>(context, SubDepartsSql(context, departId),
                                 [](const CUserServiceContext& c, const CBqsDbRes& res, RkCoChar15& entry) {
                                     return FillIdEntry(c, res, "UG_UserGrpID", entry);
                                 });
}

ServiceReply GetUserDepartIds(const CUserServiceContext& context, CMsgContent& request) {
    const std::string userId = ReadRequestText(request);
    // Reads DU alone: the ids come from the membership rows, and the department table is not
    // consulted.
    return ListReply<RkCoChar15>(context,
                                 "SELECT UG_UserGrpID FROM " + context.m_strDepartUserTable +
                                     " WHERE (SU_UserID = " + SqlQuote(userId) + ")",
                                 [](const CUserServiceContext& c, const CBqsDbRes& res, RkCoChar15& entry) {
                                     return FillIdEntry(c, res, "UG_UserGrpID", entry);
                                 });
}

ServiceReply GetUserCount(const CUserServiceContext& context, CMsgContent&) {
    CBqsDbRes res;
    // The count is the size of the full result, so the cost grows with the table. SU_IsDel is not
    // tested, so users flagged as deleted count too. A failed query and an empty table both answer
    // "0".
    if (context.Select("Select * from " + context.m_strUserTable, res) != 0 || res.GetRecordCount() < 1) return "0";
    return ServiceReply().Text(std::to_string(res.GetRecordCount()));
}

ServiceReply NewOneCoUser(const CUserServiceContext& context, CMsgContent& request) {
    CTeamadminInfo user{};
    if (!ReadRequestRecord(request, &user, sizeof user)) return "-2";
    // Code and id are both made here; whatever the client put into those two fields of the record
    // is ignored and later overwritten.
    const std::string code = MakeUserCode(context);
    const std::optional<std::string> id = NewDatedId(context, "SU");
    if (!id) return "-2";
    // Writes name the Co tables directly, whereas the read handlers take their table names from
    // the context. A change to one side does not carry over to the other.
    const std::string sql =
        "INSERT INTO CoUser (SU_UserID, SU_UserName, SU_LoginName, SU_UserCode, SU_UserPwd, SU_UserDescrip, "
        "SU_IsDel) VALUES (" + SqlQuote(*id) + ", " + SqlQuote(GetInfoText(user.UserName)) + ", " +
        SqlQuote(GetInfoText(user.LoginName)) + ", " + SqlQuote(code) + ", " + SqlQuote(GetInfoText(user.UserPwd)) +
        ", " + SqlQuote(GetInfoText(user.UserDescrip)) + ", " + std::to_string(user.IsDel) + ")";
    if (context.Execute(sql) != 0) return "-2";
    // The record gets its id and code only after the insert has succeeded, and travels back so
    // that the client learns both.
    SetInfoText(user.UserID, *id);
    SetInfoText(user.UserCode, code);
    return ServiceReply("1").Record(user);
}

ServiceReply ModifyOneCoUser(const CUserServiceContext& context, CMsgContent& request) {
    CTeamadminInfo user{};
    if (!ReadRequestRecord(request, &user, sizeof user)) return "-2";
    // The mask is a text field behind the record, so it can only be read after the record.
    const int32_t mask = platform::readDecimalInt(ReadRequestText(request));
    const std::pair<int32_t, std::string> items[] = {
        {2, "SU_UserCode = " + SqlQuote(GetInfoText(user.UserCode))},
        {4, "SU_UserName = " + SqlQuote(GetInfoText(user.UserName))},
        {8, "SU_LoginName = " + SqlQuote(GetInfoText(user.LoginName))},
        {16, "SU_UserPwd = " + SqlQuote(GetInfoText(user.UserPwd))},
        {32, "SU_UserDescrip = " + SqlQuote(GetInfoText(user.UserDescrip))},
        {64, "SU_IsDel = " + std::to_string(user.IsDel)},
    };
    std::string assignments;
    // Bits combine freely: mask 12 is 4 + 8 and gives SU_UserName = '...',SU_LoginName = '...'.
    // The comma goes in front of each item but the first, and bits without an entry in the table
    // are ignored.
    for (const auto& [bit, item] : items) {
        if (!(mask & bit)) continue;
        if (!assignments.empty()) assignments += ",";
        assignments += item;
    }
    // A mask without a known bit, such as 0 or 1, would leave the SET list empty and the statement
    // invalid, so it is refused before anything runs.
    if (assignments.empty()) return "-2";
    const std::string sql =
        "UPDATE CoUser SET " + assignments + " WHERE SU_UserID = " + SqlQuote(GetInfoText(user.UserID));
    if (context.Execute(sql) != 0) return "-2";
    // This is the record as the client sent it, not read back: fields outside the mask may differ
    // from the stored row.
    return ServiceReply("1").Record(user);
}

ServiceReply DelOneCoUser(const CUserServiceContext& context, CMsgContent& request) {
    const std::string userId = SqlQuote(ReadRequestText(request));
    // The user's row, memberships and manager entries go in one batch with one result, so "0" does
    // not tell which of the three statements failed.
    return WriteReply(context,
                      "DELETE FROM CoUser WHERE SU_UserID = " + userId + ";DELETE FROM CoDepartUser WHERE SU_UserID = " +
                          userId + ";DELETE FROM CoManager WHERE SU_UserID = " + userId,
                      "0");
}

ServiceReply SetUserDelFlag(const CUserServiceContext& context, CMsgContent& request) {
    const std::string userId = ReadRequestText(request);
    const int32_t flag = platform::readDecimalInt(ReadRequestText(request));
    // Only the flag changes; memberships and manager entries stay, unlike in DelOneCoUser. The
    // number is stored as given and is not limited to 0 and 1.
    return WriteReply(context,
                      "UPDATE CoUser SET SU_IsDel = " + std::to_string(flag) + " WHERE SU_UserID = " + SqlQuote(userId),
                      "0");
}

ServiceReply NewOneCoDepart(const CUserServiceContext& context, CMsgContent& request) {
    const std::string parentId = ReadRequestText(request);
    DepartInfo depart{};
    if (!ReadRequestRecord(request, &depart, sizeof depart)) return "-20";
    // After trimming, a blank code counts as missing and is replaced by a generated one. A code
    // the client did supply is stored in its trimmed form and is not compared here with existing
    // codes.
    std::string code = gbktext::trim(GetInfoText(depart.UserGrpCode));
    if (code.empty()) code = MakeDepartCode(context);
    const std::optional<std::string> id = NewDatedId(context, "UG");
    if (!id) return "-20";
    const std::string insertDepart =
        "INSERT INTO CoDepart (UG_UserGrpID, UG_UserGrpName, UG_UserGrpCode, UG_UserGrpDescrip, UG_IsDel) VALUES (" +
        SqlQuote(*id) + ", " + SqlQuote(GetInfoText(depart.UserGrpName)) + ", " + SqlQuote(code) + ", " +
        SqlQuote(GetInfoText(depart.UserGrpDescrip)) + ", " + std::to_string(depart.IsDel) + ")";
    // "-20" covers every failure up to this point, when no department has been stored; "-21" below
    // means that the parent link failed.
    if (context.Execute(insertDepart) != 0) return "-20";
    // The root has no row of its own to link to: the missing relation row is what makes
    // SubDepartsSql list the department at the top level.
    if (parentId != "XTROOT") {
        const std::string insertRelation = "INSERT INTO CoDepartRelation (UG_ParentGrpID, UG_SubGrpID) VALUES (" +
                                           SqlQuote(parentId) + ", " + SqlQuote(*id) + ")";
        // The department without its parent link would stand at the top
        // level although the add is answered as failed, and a second try
        // would store it twice: the row just inserted goes again.
        if (context.Execute(insertRelation) != 0) {
            // The result of this delete is not examined; the answer is "-21" either way.
            context.Execute("DELETE FROM CoDepart WHERE UG_UserGrpID = " + SqlQuote(*id));
            return "-21";
        }
    }
    SetInfoText(depart.UserGrpID, *id);
    // The code may differ from the one sent, being trimmed or generated, so it is copied back
    // along with the new id.
    SetInfoText(depart.UserGrpCode, code);
    return ServiceReply("1").Record(depart);
}

ServiceReply ModifyOneCoDepart(const CUserServiceContext& context, CMsgContent& request) {
    DepartInfo depart{};
    if (!ReadRequestRecord(request, &depart, sizeof depart)) return "-2";
    // There is no mask as in ModifyOneCoUser: all four columns are overwritten, so the client must
    // send the complete record, and a field left empty empties the stored one. The parent link is
    // not touched.
    const std::string sql = "UPDATE CoDepart SET UG_UserGrpName = " + SqlQuote(GetInfoText(depart.UserGrpName)) +
                            ",UG_UserGrpCode = " + SqlQuote(GetInfoText(depart.UserGrpCode)) +
                            ",UG_UserGrpDescrip = " + SqlQuote(GetInfoText(depart.UserGrpDescrip)) +
                            ",UG_IsDel = " + std::to_string(depart.IsDel) +
                            " WHERE UG_UserGrpID = " + SqlQuote(GetInfoText(depart.UserGrpID));
    if (context.Execute(sql) != 0) return "-2";
    return ServiceReply("1").Record(depart);
}

ServiceReply DelOneCoDepart(const CUserServiceContext& context, CMsgContent& request) {
    const std::string departId = SqlQuote(ReadRequestText(request));
    // All three run whatever the one before gave; the reply tells whether all
    // three succeeded.
    const bool departGone = context.Execute("DELETE FROM CoDepart WHERE UG_UserGrpID = " + departId) == 0;
    // Removes the links down to the sub-departments, not the sub-departments themselves; one that
    // has no other parent is then listed at the top level by SubDepartsSql.
    const bool subsGone = context.Execute("DELETE FROM CoDepartRelation WHERE UG_ParentGrpID = " + departId) == 0;
    // Removes the department's own link up to its parent, where it stands as the child.
    const bool parentGone = context.Execute("DELETE FROM CoDepartRelation WHERE UG_SubGrpID = " + departId) == 0;
    return departGone && subsGone && parentGone ? "1" : "0";
}

ServiceReply AddDepartUser(const CUserServiceContext& context, CMsgContent& request) {
    const std::string departId = ReadRequestText(request);
    const std::string userId = ReadRequestText(request);
    // The row needs a numeric RelID of its own, fetched before the insert. Without a key nothing
    // is written, and the answer is the same "-2" as for a failed insert.
    const std::optional<int32_t> key = NextTableKey(context, ServiceKeyTable::departUser);
    if (!key) return "-2";
    return WriteReply(context,
                      "INSERT INTO CoDepartUser (RelID, UG_UserGrpID, SU_UserID) VALUES (" + std::to_string(*key) +
                          ", " + SqlQuote(departId) + ", " + SqlQuote(userId) + ")",
                      "-2");
}

ServiceReply DelDepartUser(const CUserServiceContext& context, CMsgContent& request) {
    const std::string departId = ReadRequestText(request);
    const std::string userId = ReadRequestText(request);
    // Both ids are in the condition, so only this membership goes, along with any repeated rows
    // for the same pair; the user, the department and the user's other memberships stay.
    return WriteReply(context,
                      "DELETE FROM CoDepartUser WHERE UG_UserGrpID = " + SqlQuote(departId) +
                          " AND SU_UserID = " + SqlQuote(userId),
                      "0");
}
