#pragma once

#include "cloud/localdb/LocalData.h"
#include "cloud/localdb/OleDateTime.h"

#include <cstdint>
#include <string>

// The frame of the local-database SQL layer: the library's connection object
// and connection key, and the helpers that every per-table function uses.

// The library's one connection object; it lives as long as the library.
extern CLocalData g_localData;

// The connection key every call of the layer passes to g_localData; "Stratahub"
// until a database is opened and its name set with LocalDb::SetDbName.
extern std::string g_szLocalDbName;

namespace LocalDb {

// Makes `name` the connection key of every later call; returns 1.
int32_t SetDbName(std::string name);

// Runs one statement on the current connection; 1 on success, 0 on failure
// (also when the text holds more than one statement, none of which then runs).
int32_t ExecuteSQL(std::string sql);

// Returns the largest value of `column` in `table` plus 1, and 1 over an
// empty table (a null maximum). Returns 0, a number no row gets, with a log
// line, when the query fails or yields no column (no such table or column, no
// database open), when a name is not a plain SQL name (then nothing runs) and
// when the column holds no number below 2^31 - 1 to follow.
int32_t GetOneMaxID(std::string table, std::string column);

// Writes the content that `select` yields to the file `localPath`; 1 on success, 0 on failure.
int32_t DownloadFileFromDB(std::string select, std::string localPath);

// Stores the file `localPath` in column `column` of the rows `select` yields; 1 on success, 0 on failure.
int32_t UpdateFileToDB(std::string select, std::string column, std::string localPath);

// Returns the SQL time literal "'%Y-%m-%d %H:%M:%S'" of `time` (seconds since
// 1970-01-01 00:00:00 UTC) in local time; a negative time stands for now.
std::string FormatSqlTime(int32_t time);

// Returns the seconds since 1970-01-01 00:00:00 UTC of a date-time read from a
// row, taken as local time; 0 for a value that is not valid, for one below 0.1
// day and for one before 1970 or after what 32 bits hold.
int32_t GetRowTime(const OleDateTime& value);

// Returns 1 when the comma-separated `fields` list names `column` (whole name,
// ASCII case ignored, blanks belong to the names) or is empty; else 0.
int32_t IsFieldInList(std::string column, std::string fields);

}  // namespace LocalDb

// One multi-statement SQL text with a transaction around it.
class CSqlBatch {
public:
    // Appends `sql` and a ";" to the body.
    void AddSql(std::string sql);
    // Returns " BEGIN TRANSACTION; " + body + " COMMIT; " and, when `tail` is
    // not empty, `tail` + "; "; the body stays as it is.
    std::string GetBatchSql(std::string tail) const;

private:
    std::string m_body;
};
