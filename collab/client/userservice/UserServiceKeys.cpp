/*
 * Makes new identifiers, integer keys and codes by reading the largest stored value from the
 * database and adding one in C++. The four makers share one query helper that keeps two cases
 * apart: a failed query gives no value, while a result without rows gives an empty text that
 * counts as 0, so numbering starts at 1. The functions here read the tables but write nothing;
 * storing the new value is left to the caller.
 */
#include "collab/client/userservice/UserServiceKeys.h"

#include "collab/client/userservice/CUserServiceContext.h"
#include "collab/common/strings/GbkText.h"
#include "net/call/BqsDbRes.h"
#include "platform/os/DecimalText.h"

#include <cstdint>
#include <cstdio>

namespace {

// The largest serial that fits six digits. One more would make the identifier 15 characters long,
// and the id fields of the records hold 14.
constexpr int32_t kLargestSerial = 999999;

// The first row's value of `column`, when the query ran and gave a row;
// nullopt when it failed. A result without fields or rows gives "".
std::optional<std::string> QueryFirstValue(const CUserServiceContext& context, const std::string& sql,
                                           const char* column) {
    CBqsDbRes res;
    if (context.Select(sql, res) != 0) return std::nullopt;
    if (res.GetFieldCount() < 1 || res.GetRecordCount() < 1) return std::string();
    res.MoveFirst();
    return res[column];
}

// The last `count` characters of "000" followed by `serial` in decimal.
std::string LastDigits(int64_t serial, std::size_t count) {
    // Three zeros plus at least one digit give four characters or more, so the subtraction below
    // cannot go under zero for the counts 3 and 4 used here. Serial 18 with count 4 becomes
    // "00018" and then "0018"; 10000 becomes "00010000" and then "0000".
    const std::string text = "000" + std::to_string(serial);
    return text.substr(text.size() - count);
}

}  // namespace

std::optional<std::string> NewDatedId(const CUserServiceContext& context, const std::string& prefix) {
    const platform::LocalTime now = userservice::ServiceNow();
    char day[32];
    // The queries below cut at character 9, so the prefix must be two characters long: two plus
    // six date digits make the eight that are compared. The year stays at two digits for 2000 to
    // 2099.
    std::snprintf(day, sizeof day, "%s%02d%02d%02d", prefix.c_str(), now.year - 2000, now.month, now.day);
    // MAX compares texts here, which agrees with numeric order because the serials are padded to
    // six digits. A prefix other than "SU" is looked up among the departments.
    const std::string sql =
        prefix == "SU"
            ? "SELECT MAX(SUBSTRING(SU_UserID, 9, 6)) AS MaxID FROM x_CoUser WHERE (SUBSTRING(SU_UserID, 1, 8) = '" +
                  std::string(day) + "')"
            : "SELECT MAX(SUBSTRING(UG_UserGrpID, 9, 6)) AS MaxID FROM x_CoDepart WHERE "
              "(SUBSTRING(UG_UserGrpID, 1, 8) = '" + std::string(day) + "')";
    const std::optional<std::string> largest = QueryFirstValue(context, sql, "MaxID");
    if (!largest) return std::nullopt;
    const int32_t serial = platform::readDecimalInt(*largest);
    // Tested before the addition: 999998 still yields 999999, but 999999 yields nothing. A
    // negative value would put a minus sign into the identifier.
    if (serial < 0 || serial >= kLargestSerial) return std::nullopt;
    char id[48];
    std::snprintf(id, sizeof id, "%s%06d", day, serial + 1);
    return std::string(id);
}

std::optional<int32_t> NextTableKey(const CUserServiceContext& context, ServiceKeyTable table) {
    const char* sql = table == ServiceKeyTable::departUser ? "SELECT MAX(RelID) AS MaxID FROM CoDepartUser"
                      : table == ServiceKeyTable::manager  ? "SELECT MAX(ManagerID) AS MaxID FROM CoManager"
                                                           : "SELECT MAX(UI_ID) AS MaxID FROM CoUserMac";
    const std::optional<std::string> largest = QueryFirstValue(context, sql, "MaxID");
    if (!largest) return std::nullopt;
    const int32_t key = platform::readDecimalInt(*largest);
    // Adding one to the largest 32-bit value would be signed overflow, which is undefined in C++.
    if (key == INT32_MAX) return std::nullopt;
    return key + 1;
}

std::string MakeUserCode(const CUserServiceContext& context) {
    const std::optional<std::string> largest =
        QueryFirstValue(context, "Select MAX(SU_UserCode) AS MaxCode from CoUser", "MaxCode");
    if (!largest) return std::string();
    // A code of four characters or fewer counts as serial 0, which also keeps substr(4) from
    // throwing on a shorter text. The addition is done in 64 bits so that a huge stored number
    // cannot overflow.
    const std::string code = gbktext::trim(*largest);
    // The first four characters are the year of the largest code.
    const int64_t serial = int64_t{platform::readDecimalInt(code.size() > 4 ? code.substr(4) : std::string())} + 1;
    return std::to_string(userservice::ServiceNow().year) + LastDigits(serial, 4);
}

std::string MakeDepartCode(const CUserServiceContext& context) {
    const std::optional<std::string> largest =
        QueryFirstValue(context, "Select MAX(UG_UserGrpCode) AS MaxCode from CoDepart", "MaxCode");
    if (!largest) return std::string();
    // The whole code is the number here, with no year in front. It is widened to 64 bits before
    // the addition, as for user codes.
    return LastDigits(int64_t{platform::readDecimalInt(gbktext::trim(*largest))} + 1, 3);
}
