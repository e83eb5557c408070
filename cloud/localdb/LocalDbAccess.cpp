#include "cloud/localdb/LocalDbAccess.h"

#include "cloud/schema/RkSnFields.h"
#include "platform/os/TextCodec.h"

#include <ctime>
#include <limits>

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
    if (!rkSnIsPlainName(table) || !rkSnIsPlainName(column)) {
        return 1;
    }
    RESLOC result;
    g_localData.SelectSQL("select Max(" + column + ") from " + table, result, g_szLocalDbName);
    if (result.GetFieldCount() == 0) {
        return 1;
    }
    const int64_t next = static_cast<int64_t>(result.FirstValueAsInt()) + 1;
    return next > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                       : static_cast<int32_t>(next);
}

int32_t DownloadFileFromDB(std::string select, std::string localPath) {
    return g_localData.DownloadFileFromDB(select, localPath, g_szLocalDbName) == LocalDB::eOk ? 1 : 0;
}

int32_t UpdateFileToDB(std::string select, std::string column, std::string localPath) {
    return g_localData.UpdateFileToDB(select, column, localPath, g_szLocalDbName) == LocalDB::eOk ? 1 : 0;
}

std::string FormatSqlTime(int32_t time) {
    std::time_t moment = time < 0 ? std::time(nullptr) : static_cast<std::time_t>(time);
    std::tm local{};
    if (!localtime_r(&moment, &local)) {
        std::time_t now = std::time(nullptr);
        localtime_r(&now, &local);
    }
    char buffer[64];
    std::size_t length = std::strftime(buffer, sizeof buffer, "'%Y-%m-%d %H:%M:%S'", &local);
    return std::string(buffer, length);
}

int32_t GetRowTime(const OleDateTime& value) {
    if (value.m_status != OleDateTime::valid || value.m_dt < 0.1) {
        return 0;
    }
    int year, month, day, hour, minute, second;
    if (!value.toFields(year, month, day, hour, minute, second)) {
        return 0;
    }
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    if (seconds < 0 || seconds > std::numeric_limits<int32_t>::max()) {
        return 0;
    }
    return static_cast<int32_t>(seconds);
}

int32_t IsFieldInList(std::string column, std::string fields) {
    if (fields.empty()) {
        return 1;
    }
    if (fields.back() != ',') {
        fields += ',';
    }
    if (fields.front() != ',') {
        fields.insert(fields.begin(), ',');
    }
    const std::string framed = platform::lowerAsciiGbk("," + column + ",");
    return platform::lowerAsciiGbk(fields).find(framed) != std::string::npos ? 1 : 0;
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
    if (!tail.empty()) {
        batch += tail;
        batch += "; ";
    }
    return batch;
}
