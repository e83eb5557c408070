// The server side of the update check: package selection, the update log,
// the server's model number and the file server.

#include "collab/client/update/CUpdatePackagesInfo.h"
#include "collab/client/update/HostAddresses.h"
#include "collab/client/userservice/ServiceDatabase.h"
#include "collab/client/userservice/SqlText.h"
#include "collab/common/strings/CStrFunLib.h"
#include "net/call/BqsDbRes.h"
#include "platform/os/DecimalText.h"
#include "platform/os/TextCodec.h"

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <optional>

using userservice::SqlQuote;

namespace {

constexpr const char* kPlatformDb = "PLATDB";
constexpr const char* kPackageTable = "[RkCoMis].[dbo].[Cod_Sys_UpdatePackageInfo]";

// Answers the database's result code, which the callers here take as success when it is 0.
int Select(const std::string& sql, CBqsDbRes& res) {
    return userservice::GetServiceDatabase()->SelectSQL(sql, res, kPlatformDb);
}

// The pieces between the characters of `delimiters`, trimmed, empty ones left out.
std::vector<std::string> Tokens(const std::string& text, const char* delimiters) {
    std::vector<std::string> pieces;
    CStrFunLib::SplitTrimmed(text, pieces, delimiters);
    std::erase(pieces, std::string());
    return pieces;
}

// The pieces between single `separator` characters, empty ones left out, untrimmed.
std::vector<std::string> Fields(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    CStrFunLib::ExtractFields(text.c_str(), pieces, separator, false);
    return pieces;
}

// A number of a package row taken as a 32-bit integer, cut toward zero; no
// number and one beyond the range give INT32_MIN, the integer the Windows
// conversion gives them (converting such a value is undefined in C++, and a
// server row may hold anything).
int32_t TruncatedInt(float value) {
    // The condition is negated so that NaN, which fails every comparison, is caught too. The upper
    // bound is strict because 2147483648 is exact as a float while INT32_MAX is not. 1.9 gives 1,
    // and 1e10 gives INT32_MIN.
    if (!(value >= -2147483648.0f && value < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The file server row, read once per process.
struct FileServerRow {
    std::string server;
    std::string user;
    std::string password;
    int32_t port = 0;
    int32_t type = 0;
};

struct FileServerCache {
    std::mutex mutex;
    bool read = false;
    // Empty with `read` set means that the query failed or gave no row; the server is then not
    // asked again until ResetFileServer.
    std::optional<FileServerRow> row;
};

FileServerCache& FileServer() {
    static FileServerCache cache;
    return cache;
}

std::optional<FileServerRow> ReadFileServer() {
    // The model number chooses the table. QueryServerModel also answers 0 when its own query
    // fails, which leads to the second table.
    const char* sql = CUpdatePackagesInfo::QueryServerModel() != 0 ? "SELECT * FROM P_Cod_SYS_FileSever"
                                                                    : "SELECT * FROM Cod_SYS_FileSever";
    CBqsDbRes res;
    if (Select(sql, res) != 0 || res.GetRecordCount() < 1) return std::nullopt;
    res.MoveFirst();
    return FileServerRow{res["CFS_ServerName"], res["CFS_UserName"], res["CFS_UserPwd"],
                         platform::readDecimalInt(res["CFS_ServerPort"]), platform::readDecimalInt(res["AUS_Type"])};
}

}  // namespace

int CUpdatePackagesInfo::FindNewPackages(const std::string& currentVersion) {
    const std::string productType = std::to_string(m_nPackageProductType);
    // Asks for the packages of this product type that come after the current version. If that
    // version has sequence 5, rows above 5 are returned; if it is not in the table, COALESCE gives
    // -1 and every row above -1 qualifies. Both selection passes rely on the ascending order.
    const std::string sql = std::string("SELECT * FROM ") + kPackageTable + " WHERE ProductType = " + productType +
                            " AND Sequence > COALESCE((SELECT MAX(Sequence) FROM " + kPackageTable +
                            " WHERE ProductType = " + productType + " AND Version LIKE " + SqlQuote(currentVersion) +
                            "), -1) ORDER BY Sequence";
    CBqsDbRes rows;
    if (Select(sql, rows) == 0 && rows.GetRecordCount() > 0) {
        // The full package is chosen first because its sequence is the starting point for the
        // patches. This pass also clears the list that CollectPatches appends to.
        const float sequence = SelectFullPackage(rows, currentVersion);
        CollectPatches(rows, currentVersion, sequence);
        if (m_arPackages.empty()) return 0;
        WriteDownloadList();
        return 1;
    }
    // Nothing newer was found, so a query without the product type tells a table that has packages
    // (0) from an empty or unreadable one (-1).
    CBqsDbRes all;
    return Select(std::string("SELECT * FROM ") + kPackageTable, all) == 0 && all.GetRecordCount() > 0 ? 0 : -1;
}

UpdatePackageEntry CUpdatePackagesInfo::EntryOfRow(const CBqsDbRes& rows, int32_t type) {
    UpdatePackageEntry entry;
    entry.Type = type;
    entry.IsMustUpdate = platform::readDecimalInt(rows["IsMustUpdate"]);
    entry.Version = rows["Version"];
    entry.PackageName = rows["PackageName"];
    entry.UpdateInstruction = rows["UpdateInstruction"];
    return entry;
}

float CUpdatePackagesInfo::SelectFullPackage(CBqsDbRes& rows, const std::string& currentVersion) {
    // -1 stands for no package chosen yet, and IsPackageApplicable then compares versions instead
    // of sequences.
    float sequence = -1;
    if (!rows.MoveFirst()) return sequence;
    m_arPackages.clear();
    std::optional<UpdatePackageEntry> candidate;
    do {
        // In a do-while loop, continue goes to the MoveNext condition, so a skipped row still
        // advances the cursor.
        if (TruncatedInt(ParseSequence(rows["Type"])) != 1) continue;
        if (!IsPackageApplicable(rows, currentVersion, sequence)) continue;
        // Each applicable row replaces the one before, so the last wins. With full packages at 3,
        // 5 and 8, and 8 denied to this host, the entry at 5 is kept and 5 is returned.
        candidate = EntryOfRow(rows, 1);
        sequence = ParseSequence(rows["Sequence"]);
    } while (rows.MoveNext());
    if (candidate && !candidate->Version.empty()) m_arPackages.push_back(*candidate);
    return sequence;
}

// Appends patches in row order, raising the sequence with each one taken. Starting from a full
// package at 5, patches at 4, 6 and 7 give 6 and 7. Without a full package the first patch has to
// be newer by version, and those after it are compared by sequence.
void CUpdatePackagesInfo::CollectPatches(CBqsDbRes& rows, const std::string& currentVersion, float sequence) {
    if (!rows.MoveFirst()) return;
    do {
        if (TruncatedInt(ParseSequence(rows["Type"])) != 0) continue;
        if (!IsPackageApplicable(rows, currentVersion, sequence)) continue;
        m_arPackages.push_back(EntryOfRow(rows, 0));
        sequence = ParseSequence(rows["Sequence"]);
    } while (rows.MoveNext());
}

int CUpdatePackagesInfo::IsPackageApplicable(const CBqsDbRes& rows, const std::string& currentVersion,
                                             float sequence) const {
    // The update program downloads the package under its name into its folder.
    if (!IsBareFileName(rows["PackageName"])) {
        std::fprintf(stderr, "Update: package name refused: %s\n", platform::gbkToUtf8(rows["PackageName"]).c_str());
        return 0;
    }
    if (!IsHostAllowed(rows["AllowIPS"], rows["DisAllowIPS"])) return 0;
    // The tolerance tests for the -1 marker. With a real sequence, only a lower row is turned
    // down: against 5, a row at 4.5 gives 0 and rows at 5 or 6 give 1. The version text is not
    // looked at in this case.
    if (std::fabs(sequence - -1.0f) > 0.000001f) return sequence > ParseSequence(rows["Sequence"]) ? 0 : 1;
    return IsVersionNewer(currentVersion, rows["Version"]);
}

int CUpdatePackagesInfo::IsVersionNewer(const std::string& first, const std::string& second) {
    // The first three characters ("Ver") are not part of the number.
    const std::vector<std::string> a = Tokens(first.size() > 3 ? first.substr(3) : std::string(), ".");
    // The length test keeps substr from throwing on texts shorter than three characters. Such a
    // text has no parts, so any version with at least one part is newer than it.
    const std::vector<std::string> b = Tokens(second.size() > 3 ? second.substr(3) : std::string(), ".");
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        // Parts are compared as numbers, not as text, so "Ver1.10" is newer than "Ver1.9".
        const int32_t x = platform::readDecimalInt(a[i]);
        const int32_t y = platform::readDecimalInt(b[i]);
        if (x != y) return y > x ? 1 : 0;
    }
    // All shared parts are equal, so the longer version is newer: "Ver1.2.1" against "Ver1.2"
    // gives 1, and equal versions give 0.
    return b.size() > a.size() ? 1 : 0;
}

int CUpdatePackagesInfo::CompareDottedVersion(const std::string& a, const std::string& b) {
    const std::vector<std::string> x = Fields(a, '.');
    const std::vector<std::string> y = Fields(b, '.');
    if (x.size() != y.size()) return -1;
    for (std::size_t i = 0; i < x.size(); ++i) {
        // Equal texts and wildcards need no number. Parts that differ only in writing, such as
        // "01" and "1", pass both tests below and count as equal.
        if (x[i] == "*" || y[i] == "*" || x[i] == y[i]) continue;
        const int32_t p = platform::readDecimalInt(x[i]);
        const int32_t q = platform::readDecimalInt(y[i]);
        // The first part that differs decides, and later parts are not read.
        if (p > q) return 2;
        if (p < q) return 1;
    }
    return 0;
}

int CUpdatePackagesInfo::IsSameVersion(const std::string& a, const std::string& b) {
    return CompareDottedVersion(a, b) == 0 ? 1 : 0;
}

int CUpdatePackagesInfo::MatchIpEntry(const std::string& address, const std::string& entry) {
    if (entry == address) return 1;
    const std::vector<std::string> parts = Fields(entry, '-');
    if (parts.size() == 1) return IsSameVersion(address, parts[0]);
    if (parts.size() != 2) return 0;
    const int low = CompareDottedVersion(address, parts[0]);
    const int high = CompareDottedVersion(address, parts[1]);
    return (low == 0 || low == 2) && (high == 0 || high == 1) ? 1 : 0;
}

int CUpdatePackagesInfo::MatchIpList(const std::string& address, const std::string& list) {
    for (const std::string& entry : Fields(list, ','))
        if (MatchIpEntry(address, entry)) return 1;
    return 0;
}

int CUpdatePackagesInfo::IsHostAllowed(const std::string& allowList, const std::string& denyList) {
    if (allowList.empty() && denyList.empty()) return 1;
    const bool byAllowList = !allowList.empty();
    const std::string& list = byAllowList ? allowList : denyList;
    std::string hostName;
    std::string addresses;
    GetHostAddresses(hostName, addresses, false);
    bool matched = false;
    // One matching address is enough for a machine with several.
    for (const std::string& address : Tokens(addresses, ",")) {
        if (MatchIpList(address, list)) {
            matched = true;
            break;
        }
    }
    // A match allows under the allow list and refuses under the deny list. A machine with no
    // listed address is therefore refused by an allow list and let through by a deny list.
    return matched == byAllowList ? 1 : 0;
}

void CUpdatePackagesInfo::GetHostAddresses(std::string& hostName, std::string& addresses, bool firstOnly) {
    char name[128] = {};
    // One byte less than the buffer is offered, so the zeroed last byte ends the text even when
    // the host name is cut.
    hostName = gethostname(name, sizeof name - 1) == 0 ? name : "";
    const std::vector<std::string> list = updatelookup::ListHostAddresses();
    addresses = firstOnly ? (list.empty() ? std::string() : list.front()) : JoinTexts(list, ",");
}

float CUpdatePackagesInfo::ParseSequence(const std::string& text) {
    // Beyond a float's range the number is the infinity of its sign, as the
    // conversion gives it where it is defined.
    const double value = platform::readDecimalDouble(text);
    // A text such as "1e39" becomes infinity here, which TruncatedInt then turns into INT32_MIN.
    if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    // A float holds whole numbers exactly up to 16777216; beyond that, neighbouring sequences can
    // become equal.
    return static_cast<float>(value);
}

// Does not rewind: the caller places the cursor, and after a match it stays on the row found.
int32_t CUpdatePackagesInfo::SequenceOfVersion(const std::string& version, CBqsDbRes& rows) {
    // The loop reads a row before it tests for the next, so an empty result has to leave here.
    if (rows.GetRecordCount() < 1) return -1;
    do {
        if (platform::equalsNoCaseGbk(rows["Version"], version))
            return TruncatedInt(ParseSequence(rows["Sequence"]));
    } while (rows.MoveNext());
    return -1;
}

void CUpdatePackagesInfo::FlushUpdateLog() {
    std::string hostName;
    std::string address;
    GetHostAddresses(hostName, address, true);
    const std::string productType = std::to_string(m_nPackageProductType);
    // The update program may put its records at the top level or inside PackagesInfo.
    pugi::xml_node update = m_xmlDoc.child("Update");
    if (!update) update = m_xmlDoc.child("PackagesInfo").child("Update");
    for (pugi::xml_node record = update.child("OnePackageInfo"); record;) {
        // The successor is fetched first, since removing the record would invalidate the handle
        // needed to reach it.
        const pugi::xml_node next = record.next_sibling("OnePackageInfo");
        // Texts go through SqlQuote and numbers are parsed and written anew, so a record reaches
        // the statement only as quoted literals and integers.
        const std::string sql =
            "EXEC RkCoMIS.dbo.sp_Insert_AutoUpdateLog " + SqlQuote(address) + ", " +
            SqlQuote(record.attribute("Version").value()) + ", " +
            std::to_string(platform::readDecimalInt(record.attribute("UpdateState").value())) + ", " +
            SqlQuote(record.attribute("UpdateTime").value()) + ", 0, '', " +
            std::to_string(platform::readDecimalInt(record.attribute("Type").value())) + ", " + productType + ", 1";
        // A record leaves the document only when the server accepted it; the others stay and are
        // sent again at the next flush.
        if (userservice::GetServiceDatabase()->ExecuteSQL(sql, kPlatformDb) == 0) update.remove_child(record);
        record = next;
    }
    // Saving after the loop makes the removals last; if the save fails, the old file still holds
    // the records already sent.
    SaveDocument();
}

int32_t CUpdatePackagesInfo::QueryServerModel() {
    CBqsDbRes res;
    // A failed query and a result without rows both give 0, so callers cannot tell them from a
    // model number of 0.
    if (Select("SELECT   CI_DataBaseVer, CI_DataBaseDate, CI_XTVer, CI_XTDate, CI_PlotVer, CI_PlotDate, CI_XTModel "
               "FROM   CoD_sys_BaseInfo",
               res) != 0 ||
        !res.MoveFirst())
        return 0;
    return platform::readDecimalInt(res["CI_XTModel"]);
}

void CUpdatePackagesInfo::GetFileServer(const std::string& userName, const std::string& password,
                                        std::string& outServer, std::string& outUser, std::string& outPassword,
                                        int32_t& outPort, int32_t& outType) {
    FileServerCache& cache = FileServer();
    // The lock is held during the server read too, so simultaneous first callers wait for one
    // query instead of each sending their own.
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (!cache.read) {
        cache.row = ReadFileServer();
        cache.read = true;
    }
    if (!cache.row) return;
    outServer = cache.row->server;
    outUser = cache.row->user;
    outPassword = cache.row->password;
    outPort = cache.row->port;
    outType = cache.row->type;
    // The replacement is made in the outputs, not in the cache, so each call gets the credentials
    // it passed in. With another type the marker is returned as it stands.
    if (outType == 3 && platform::equalsNoCaseGbk(outUser, "{XT_USER}")) {
        outUser = userName;
        outPassword = password;
    }
}

void CUpdatePackagesInfo::ResetFileServer() {
    FileServerCache& cache = FileServer();
    std::lock_guard<std::mutex> lock(cache.mutex);
    // The flag and the row change under one lock, so the next GetFileServer reads the server
    // again.
    cache.read = false;
    cache.row.reset();
}
