/*
 * Sends the cloud layer's SQL to whichever executor is installed, falling back to the net-call
 * layer when none is. Each request goes through executor() with the current g_szCloudDbName as its
 * key. An executor answers 0 for success; RunSelect passes that on, while RunStatement and the
 * file functions turn it into 1. The installed executor and the key are shared by all callers, so
 * a change affects every later request.
 */
#include "cloud/clouddb/CloudDbAccess.h"

#include "cloud/schema/RkSnFields.h"
#include "net/call/BqsDatabase.h"
#include "net/call/BqsDbRes.h"

std::string g_szCloudDbName = "Stratahub";

namespace CloudDb {

namespace {

// The server's database through the net-call layer.
class NetCallExecutor : public CloudSqlExecutor {
public:
    int SelectSQL(const std::string& sql, CBqsDbRes* result, const std::string& key, int useCache) override {
        return CBqsDatabase::SelectSQL(&sql, result, key.c_str(), useCache);
    }
    int ExecuteSQL(const std::string& sql, const std::string& key) override {
        return CBqsDatabase::ExecuteSQL(&sql, key.c_str());
    }
    int DownloadFileFromDB(const std::string& select, const std::string& localPath, const std::string& key) override {
        return CBqsDatabase::DownloadFileFromDB(select.c_str(), localPath.c_str(), key.c_str());
    }
    int UpdateFileToDB(const std::string& select, const std::string& column, const std::string& localPath,
                       const std::string& key) override {
        return CBqsDatabase::UpdateFileToDB(select.c_str(), column.c_str(), localPath.c_str(), key.c_str());
    }
};

// A function-local static exists from the first call on, so an executor can be installed even
// while other static objects are being built.
std::shared_ptr<CloudSqlExecutor>& installedExecutor() {
    static std::shared_ptr<CloudSqlExecutor> executor;
    return executor;
}

CloudSqlExecutor& executor() {
    static NetCallExecutor netCall;
    CloudSqlExecutor* installed = installedExecutor().get();
    // The result is a plain reference that shares no ownership: replacing the executor during a
    // call could destroy it under that call.
    return installed ? *installed : netCall;
}

}  // namespace

std::shared_ptr<CloudSqlExecutor> SetSqlExecutor(std::shared_ptr<CloudSqlExecutor> replacement) {
    std::shared_ptr<CloudSqlExecutor> previous = std::move(installedExecutor());
    installedExecutor() = std::move(replacement);
    return previous;
}

int RunSelect(const std::string& sql, CBqsDbRes* result) {
    return executor().SelectSQL(sql, result, g_szCloudDbName, 0);
}

int32_t RunStatement(const std::string& sql) {
    return executor().ExecuteSQL(sql, g_szCloudDbName) == 0 ? 1 : 0;
}

int32_t SetDbName(std::string name) {
    g_szCloudDbName = std::move(name);
    return 1;
}

int32_t SelectOneInt(std::string sql, int32_t flag) {
    CBqsDbRes result;
    if (RunSelect(sql, &result) != 0) {
        return 0;
    }
    // With flag 0 the caller learns just that the query ran. With any other flag a result of 0 can
    // mean a failure as well as a value of 0.
    if (flag == 0) {
        return 1;
    }
    return result.GetFieldCount() == 0 ? 0 : result._int(0, 0);
}

int32_t IsFieldInList(std::string column, std::string fields) {
    return rkSnIsFieldInList(column, fields) ? 1 : 0;
}

int32_t GetOneMaxID(std::string table, std::string column) {
    constexpr const char* kLayer = "Sitevault cloud";
    // The names are joined into the SQL text, so anything but a plain name is turned away before
    // the text is built.
    if (!rkSnIsPlainName(table) || !rkSnIsPlainName(column)) {
        rkSnLogNoNextNumber(kLayer, table, column, "a name is not a plain SQL name");
        return 0;
    }
    CBqsDbRes result;
    const int code = RunSelect("select Max(" + column + ") from " + table, &result);
    if (code != 0 || result.GetFieldCount() == 0) {
        rkSnLogNoNextNumber(kLayer, table, column, code != 0 ? "the select failed" : "the result has no column");
        return 0;
    }
    // A maximum of 41 gives 42.
    const int32_t next = rkSnNumberAfter(result._int(0, 0));
    if (next == 0) rkSnLogNoNextNumber(kLayer, table, column, "the column holds no larger number");
    return next;
}

int32_t DbTimeToSeconds(const linkrelay::OleDateTime& value) {
    // OLE dates count days from 1899-12-30, so 1.5 is noon on 1899-12-31: it passes the 0.1 limit
    // and is stopped by the year test below.
    if (value.status() != linkrelay::OleDateTime::valid || value.value() < 0.1) {
        return 0;
    }
    int year, month, day, hour, minute, second;
    if (!value.parts(year, month, day, hour, minute, second) || year < 1900) {
        return 0;
    }
    return rkSnLocalTimeToSeconds(year, month, day, hour, minute, second);
}

std::string SecondsToSqlTime(int32_t seconds) {
    // The literal brings its own quotes, and getdate() and null must have none, so callers put the
    // result into the SQL as it is.
    if (seconds < 0) {
        return "getdate()";
    }
    if (seconds == 0) {
        return "null";
    }
    return rkSnSqlLocalTime(seconds);
}

int32_t DownloadFileFromDB(std::string select, std::string localPath) {
    return executor().DownloadFileFromDB(select, localPath, g_szCloudDbName) == 0 ? 1 : 0;
}

int32_t UpdateFileToDB(std::string select, std::string column, std::string localPath) {
    return executor().UpdateFileToDB(select, column, localPath, g_szCloudDbName) == 0 ? 1 : 0;
}

}  // namespace CloudDb
