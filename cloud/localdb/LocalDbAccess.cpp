/*
 * Holds the connection object and the connection key that the local SQL layer shares, with the
 * small operations built directly on them. Each database call here passes g_szLocalDbName along
 * with its text, so SetDbName redirects the calls that come after it. Status codes of the library
 * are turned into 1 or 0 at this level, and times, names and field lists go through the rkSn
 * helpers. CSqlBatch only composes text; running it is up to the caller.
 */
#include "cloud/localdb/LocalDbAccess.h"

#include "cloud/schema/RkSnFields.h"

#include <ctime>

CLocalData g_localData;
std::string g_szLocalDbName = "Stratahub";

namespace LocalDb {

int32_t SetDbName(std::string name) {
    g_szLocalDbName = std::move(name);
    return 1;
}

int32_t ExecuteSQL(std::string sql) {
    return g_localData.ExecuteSQL(sql, g_szLocalDbName) == LocalDB::eOk ? 1 : 0;
}

int32_t GetOneMaxID(std::string table, std::string column) {
    constexpr const char* kLayer = "Sitevault local";
    if (!rkSnIsPlainName(table) || !rkSnIsPlainName(column)) {
        rkSnLogNoNextNumber(kLayer, table, column, "a name is not a plain SQL name");
        return 0;
    }
    RESLOC result;
    const LocalDB::LocalDBErrorStatus code =
        g_localData.SelectSQL("select Max(" + column + ") from " + table, result, g_szLocalDbName);
    // The status is tested first, and the column count guards FirstValueAsInt below, which reads
    // from the result's first column.
    if (code != LocalDB::eOk || result.GetFieldCount() == 0) {
        rkSnLogNoNextNumber(kLayer, table, column,
                            code != LocalDB::eOk ? "the select failed" : "the result has no column");
        return 0;
    }
    // A maximum of 41 gives 42; 2147483647 has no successor in 32 bits and gives 0.
    const int32_t next = rkSnNumberAfter(result.FirstValueAsInt());
    if (next == 0) rkSnLogNoNextNumber(kLayer, table, column, "the column holds no larger number");
    return next;
}

int32_t DownloadFileFromDB(std::string select, std::string localPath) {
    return g_localData.DownloadFileFromDB(select, localPath, g_szLocalDbName) == LocalDB::eOk ? 1 : 0;
}

int32_t UpdateFileToDB(std::string select, std::string column, std::string localPath) {
    return g_localData.UpdateFileToDB(select, column, localPath, g_szLocalDbName) == LocalDB::eOk ? 1 : 0;
}

std::string FormatSqlTime(int32_t time) {
    const std::time_t now = std::time(nullptr);
    const std::string literal = rkSnSqlLocalTime(time < 0 ? now : time);
    // An empty literal would leave a hole in the caller's SQL, so a time that cannot be formed is
    // replaced by now.
    return literal.empty() ? rkSnSqlLocalTime(now) : literal;
}

int32_t GetRowTime(const OleDateTime& value) {
    if (value.m_status != OleDateTime::valid || value.m_dt < 0.1) {
        return 0;
    }
    int year, month, day, hour, minute, second;
    if (!value.toFields(year, month, day, hour, minute, second)) {
        return 0;
    }
    return rkSnLocalTimeToSeconds(year, month, day, hour, minute, second);
}

int32_t IsFieldInList(std::string column, std::string fields) {
    return rkSnIsFieldInList(column, fields) ? 1 : 0;
}

}  // namespace LocalDb

void CSqlBatch::AddSql(std::string sql) {
    m_body += sql;
    m_body += ';';
}

std::string CSqlBatch::GetBatchSql(std::string tail) const {
    std::string batch = " BEGIN TRANSACTION; ";
    batch += m_body;
    batch += " COMMIT; ";
    // The tail comes after COMMIT and so runs outside the transaction: body "a;" and tail "b" give
    // " BEGIN TRANSACTION; a; COMMIT; b; ".
    if (!tail.empty()) {
        batch += tail;
        batch += "; ";
    }
    return batch;
}
