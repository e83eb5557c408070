#pragma once

#include "net/call/OleDateTime.h"

#include <cstdint>
#include <memory>
#include <string>

class CBqsDbRes;

// The frame of the cloud-database SQL layer: the connection key under which
// the server finds the cloud-data database, the one path by which every
// statement reaches the net-call layer, and the helpers that the per-table
// functions share. Texts are GBK. Nothing here shows a message; failures come
// back as results.

// The connection key of every call into the net-call layer; "Stratahub"
// unless CloudDb::SetDbName replaced it.
extern std::string g_szCloudDbName;

namespace CloudDb {

// Runs the layer's statements on the server. The default executor hands them
// to CBqsDatabase of the net-call layer; tests put one in its place that
// records the texts and answers them. Results are those of CBqsDatabase: 0 on
// success, anything else a failure.
class CloudSqlExecutor {
public:
    virtual ~CloudSqlExecutor() = default;
    // Runs a query and fills `result` with its columns and rows.
    virtual int SelectSQL(const std::string& sql, CBqsDbRes* result, const std::string& key, int useCache) = 0;
    // Runs a statement text (several statements separated by ";" allowed) without result.
    virtual int ExecuteSQL(const std::string& sql, const std::string& key) = 0;
    // Writes the stored file that `select` yields to `localPath`.
    virtual int DownloadFileFromDB(const std::string& select, const std::string& localPath,
                                   const std::string& key) = 0;
    // Uploads the file `localPath` into column `column` of what `select` yields.
    virtual int UpdateFileToDB(const std::string& select, const std::string& column, const std::string& localPath,
                               const std::string& key) = 0;
};

// Puts `executor` in place of the current one (null: the net-call layer
// again) and returns the one it replaces (null for the net-call layer). Not
// to be called while other calls of the layer run.
std::shared_ptr<CloudSqlExecutor> SetSqlExecutor(std::shared_ptr<CloudSqlExecutor> executor);

// Runs `sql` as a query into `result` under the connection key, never from the
// offline cache; 0 on success.
int RunSelect(const std::string& sql, CBqsDbRes* result);

// Runs `sql` as a statement under the connection key; 1 on success, 0 on failure.
int32_t RunStatement(const std::string& sql);

// Makes `name` the connection key of every later call; returns 1.
int32_t SetDbName(std::string name);

// Runs the query `sql`: 0 when it fails; 1 when `flag` is 0; otherwise the
// first row's first value as an integer (0 when the result has no column or
// no row).
int32_t SelectOneInt(std::string sql, int32_t flag);

// Returns 1 when the comma-separated `fields` list names `column` (whole
// name, ASCII case ignored, blanks belonging to the names) or is empty; else 0.
int32_t IsFieldInList(std::string column, std::string fields);

// Returns the largest value of `column` in `table` plus 1, and 1 when the
// maximum is null (an empty table). Returns 0, a number no row gets, with a
// log line, when the select fails or yields no column, when a name is not a
// plain SQL name (then nothing is sent) and when the column holds no number
// below 2^31 - 1 to follow: a caller that gets 0 has no id to insert.
int32_t GetOneMaxID(std::string table, std::string column);

// The row-time rule: the seconds since 1970-01-01 00:00:00 UTC of a date read
// from a result, its calendar fields taken as local time; 0 for a date that
// is not valid, below 0.1 day, before 1900 or outside what 32-bit seconds
// since 1970 hold.
int32_t DbTimeToSeconds(const linkrelay::OleDateTime& value);

// The time-literal rule: "getdate()" below 0, "null" for 0, otherwise the local
// date and time quoted as "'%Y-%m-%d %H:%M:%S'" (empty when local time cannot
// be formed).
std::string SecondsToSqlTime(int32_t seconds);

// Writes the stored file that `select` yields to `localPath`; 1 on success, 0 on failure.
int32_t DownloadFileFromDB(std::string select, std::string localPath);

// Uploads the file `localPath` into column `column` of what `select` yields; 1 on success, 0 on failure.
int32_t UpdateFileToDB(std::string select, std::string column, std::string localPath);

}  // namespace CloudDb
