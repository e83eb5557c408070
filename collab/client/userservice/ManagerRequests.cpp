// The requests on managers, machine bindings, product versions and rights.
// U stands for the request's user read table.

#include "collab/client/userservice/SqlText.h"
#include "collab/client/userservice/UserServiceHandlers.h"
#include "collab/client/userservice/UserServiceKeys.h"
#include "collab/common/CMsgContent.h"
#include "collab/common/strings/GbkText.h"
#include "platform/os/DecimalText.h"
#include "platform/os/TextCodec.h"

using userservice::SqlQuote;

namespace {

// A machine address of a single space: no address given.
bool NoAddressGiven(const std::string& address) { return address == " "; }

// The six columns that identify a right's row.
std::string RightRowCondition(const RightInfo& right) {
    // SaveRight uses this one text for its look-up and for its update, so both meet the same rows.
    // RoleID is the only text column among the six and goes in as a quoted literal; the others are
    // written from integers.
    return "RightID1 = " + std::to_string(right.RightID1) + " and RightID2 = " + std::to_string(right.RightID2) +
           " and RightID3 = " + std::to_string(right.RightID3) + " and RoleType = " + std::to_string(right.RoleType) +
           " and RoleID = " + SqlQuote(GetInfoText(right.RoleID)) +
           " and RightType = " + std::to_string(right.RightType);
}

// Splits a caller's condition at a trailing "order by" outside its string
// literals (the selection dialogs ask for "RightType=3 order by ..."), so
// that only the condition itself is put in parentheses.
void SplitManagerOrder(const std::string& condition, std::string& where, std::string& order) {
    // The position found in the lowered copy is used to cut the original text, so the lowering
    // must keep each byte at its place.
    const std::string lower = platform::lowerAsciiGbk(condition);
    where = condition;
    order.clear();
    // A doubled quote inside a literal flips this twice and so leaves it inside. A GBK trail byte
    // is at least 0x40 and is therefore never taken for a quote (0x27) or a space (0x20).
    bool inLiteral = false;
    std::size_t found = std::string::npos;
    for (std::size_t i = 0; i < lower.size(); ++i) {
        if (lower[i] == '\'') inLiteral = !inLiteral;
        // The loop runs on after a match, so the last "order by" outside a literal wins. It counts
        // only at the start or after a space. In "RightType=3 order by X" it is found at 12, which
        // gives the condition "RightType=3 " and the order " order by X".
        if (!inLiteral && lower.compare(i, 8, "order by") == 0 && (i == 0 || lower[i - 1] == ' ')) found = i;
    }
    if (found == std::string::npos) return;
    where = condition.substr(0, found);
    order = " " + condition.substr(found);
}

}  // namespace

ServiceReply GetManagersByCnd(const CUserServiceContext& context, CMsgContent& request) {
    const std::string condition = ReadRequestText(request);
    // The condition enters the statement as it was sent, not as a quoted value, so this check has
    // to come before any SQL is built from it.
    if (!userservice::IsPlainCondition(condition)) return "0";
    const std::string& u = context.m_strUserTable;
    std::string where;
    std::string order;
    SplitManagerOrder(condition, where, order);
    // An empty request, or one that holds nothing but an "order by", would leave empty parentheses
    // in the statement, which is not valid SQL.
    if (gbktext::trim(where).empty()) where = "1 = 1";
    // The parentheses keep an OR in the caller's condition from getting round the join on
    // SU_UserID. The order must stay outside them.
    return ListReply<ManagerInfo>(context,
                                  "SELECT CoManager.*, " + u + ".SU_UserName FROM CoManager, " + u +
                                      " WHERE CoManager.SU_UserID = " + u + ".SU_UserID AND (" + where + ")" + order,
                                  FillMangerInfo);
}

ServiceReply NewOneManager(const CUserServiceContext& context, CMsgContent& request) {
    ManagerInfo manager{};
    if (!ReadRequestRecord(request, &manager, sizeof manager)) return "-2";
    // The key is drawn before the insert because the new row and the returned record both carry
    // it. Without a key nothing is written.
    const std::optional<int32_t> key = NextTableKey(context, ServiceKeyTable::manager);
    if (!key) return "-2";
    const std::string userId = GetInfoText(manager.UserID);
    const std::string insert = "INSERT INTO CoManager (ManagerID, SU_UserID, RightType) VALUES (" +
                               std::to_string(*key) + ", " + SqlQuote(userId) + ", " +
                               std::to_string(manager.RightType) + ")";
    if (context.Execute(insert) != 0) return "-2";
    // A failed name look-up leaves the name empty; the manager is stored.
    std::string name;
    CBqsDbRes res;
    if (context.Select("SELECT SU_UserName FROM " + context.m_strUserTable + " WHERE SU_UserID = " + SqlQuote(userId),
                       res) == 0 &&
        res.GetRecordCount() > 0) {
        res.MoveFirst();
        name = gbktext::trim(res["SU_UserName"]);
    }
    // The reply is the caller's own record with the new key and the user's name filled in, so the
    // sender can show the entry without asking again.
    manager.ManagerID = *key;
    SetInfoText(manager.UserName, name);
    return ServiceReply("1").Record(manager);
}

ServiceReply DelOneManager(const CUserServiceContext& context, CMsgContent& request) {
    // The id passes through an integer, so whatever text was sent, only a number reaches the
    // statement.
    const int32_t key = platform::readDecimalInt(ReadRequestText(request));
    return WriteReply(context, "delete FROM CoManager where ManagerID = " + std::to_string(key), "0");
}

ServiceReply IsUserManager(const CUserServiceContext& context, CMsgContent& request) {
    const std::string userId = ReadRequestText(request);
    // The fields must be read in the order they were written: first the user id, then the right
    // type.
    const int32_t rightType = platform::readDecimalInt(ReadRequestText(request));
    return ExistsReply(context, "SELECT ManagerID FROM CoManager WHERE SU_UserID = " + SqlQuote(userId) +
                                    " AND RightType = " + std::to_string(rightType));
}

ServiceReply SetUserMac(const CUserServiceContext& context, CMsgContent& request) {
    const std::string userId = ReadRequestText(request);
    const int32_t lockState = platform::readDecimalInt(ReadRequestText(request));
    const std::string address = ReadRequestText(request);
    CBqsDbRes existing;
    // A failed look-up must end the request here. Taken for "no row", it would lead to an insert
    // for a user who may already have one.
    if (context.Select("SELECT UI_ID FROM CoUserMac WHERE SU_UserID = " + SqlQuote(userId), existing) != 0)
        return "0";
    std::string sql;
    if (existing.GetRecordCount() < 1) {
        const std::optional<int32_t> key = NextTableKey(context, ServiceKeyTable::userMac);
        if (!key) return "0";
        // Without an address the insert leaves UI_MAC out instead of storing the single space that
        // stands for an empty field.
        sql = NoAddressGiven(address)
                  ? "INSERT INTO CoUserMac (UI_ID, SU_UserID, UI_LockState) VALUES (" + std::to_string(*key) + ", " +
                        SqlQuote(userId) + ", " + std::to_string(lockState) + ")"
                  : "INSERT INTO CoUserMac (UI_ID, SU_UserID, UI_LockState, UI_MAC) VALUES (" + std::to_string(*key) +
                        ", " + SqlQuote(userId) + ", " + std::to_string(lockState) + ", " + SqlQuote(address) + ")";
    } else {
        // The lock state is written in either case, but the stored address is replaced only when
        // one was given. Sending a space therefore locks or unlocks a user and keeps the address;
        // ClearUserMac is the way to empty it.
        sql = "UPDATE CoUserMac SET UI_LockState = " + std::to_string(lockState) +
              (NoAddressGiven(address) ? std::string() : ", UI_MAC = " + SqlQuote(address)) +
              " WHERE SU_UserID = " + SqlQuote(userId);
    }
    return WriteReply(context, sql, "0");
}

ServiceReply ClearUserMac(const CUserServiceContext& context, CMsgContent& request) {
    const std::string userId = ReadRequestText(request);
    // Only the address is emptied; the row and its lock state stay, so a later SetUserMac finds
    // the row and updates it.
    return WriteReply(context, "UPDATE CoUserMac SET UI_MAC = '' WHERE SU_UserID = " + SqlQuote(userId), "0");
}

ServiceReply GetUserMac(const CUserServiceContext& context, CMsgContent& request) {
    const std::string userId = ReadRequestText(request);
    CBqsDbRes res;
    // A failed query and a user without a row get the same answer, "0".
    if (context.Select("SELECT UI_MAC, UI_LockState FROM CoUserMac WHERE SU_UserID = " + SqlQuote(userId), res) != 0 ||
        res.GetRecordCount() < 1)
        return "0";
    res.MoveFirst();
    // Any lock state other than 0 is reported as 1, so a stored 2 reads as "1".
    const int32_t lockState = platform::readDecimalInt(res["UI_LockState"]) != 0 ? 1 : 0;
    return ServiceReply("1").Text(std::to_string(lockState)).Text(gbktext::trim(res["UI_MAC"]));
}

ServiceReply GetVersionInfo(const CUserServiceContext& context, CMsgContent& request) {
    const std::string productId = ReadRequestText(request);
    CBqsDbRes res;
    if (context.Select("SELECT * FROM CoVersion WHERE ProductID = " + SqlQuote(productId), res) != 0 ||
        res.GetRecordCount() < 1)
        return "0";
    res.MoveFirst();
    // The reader takes the texts by position, so version, install path and notes must keep this
    // order.
    return ServiceReply("1").Text(res["Version"]).Text(res["InstallPath"]).Text(res["Notes"]);
}

int SaveRight(const CUserServiceContext& context, const RightInfo& right) {
    const std::string condition = RightRowCondition(right);
    CBqsDbRes res;
    // A failed look-up must not pass for a missing row, or the right could be inserted a second
    // time.
    if (context.Select("SELECT * FROM CoRight WHERE " + condition, res) != 0) return 0;
    std::string sql;
    if (res.GetRecordCount() < 1) {
        sql = "INSERT INTO CoRight (RightID1, RightID2, RightID3, RoleType, RoleID, RightType, RightValue, "
              "RightValueEx) VALUES (" + std::to_string(right.RightID1) + ", " + std::to_string(right.RightID2) +
              ", " + std::to_string(right.RightID3) + ", " + std::to_string(right.RoleType) + ", " +
              SqlQuote(GetInfoText(right.RoleID)) + ", " + std::to_string(right.RightType) + ", " +
              std::to_string(right.RightValue) + ", " + std::to_string(right.RightValueEx) + ")";
    } else {
        // Only the two value columns change. The six columns that identify the row are in the
        // condition and so keep their values.
        sql = "UPDATE CoRight SET RightValue = " + std::to_string(right.RightValue) +
              ", RightValueEx = " + std::to_string(right.RightValueEx) + " WHERE " + condition;
    }
    return context.Execute(sql) == 0 ? 1 : 0;
}

ServiceReply SetOneRight(const CUserServiceContext& context, CMsgContent& request) {
    RightInfo right{};
    // The record must arrive with exactly the size of RightInfo's layout on this side; when it
    // cannot be read, nothing is stored.
    if (!ReadRequestRecord(request, &right, sizeof right)) return "0";
    return SaveRight(context, right) >= 1 ? "1" : "0";
}

ServiceReply GetRightsByCnd(const CUserServiceContext& context, CMsgContent& request) {
    const std::string condition = ReadRequestText(request);
    if (!userservice::IsPlainCondition(condition)) return "0";
    // The condition follows WHERE without parentheses, so a trailing "order by" stays valid here
    // and needs no splitting as in GetManagersByCnd.
    return ListReply<RightInfo>(context, "SELECT * FROM CoRight WHERE " + condition, FillRightInfo);
}
