#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

// The server side of the end-to-end tests: runs the statements the
// collaboration server would run on a SQLite database in a test folder and
// writes query results in the two recordset forms the server sends.
namespace netcalltest {

// A query result: columns with a kind ('i' integer, 'r' real, 't' text,
// 'b' binary, 'd' date and time as "YYYY-MM-DD HH:MM:SS") and rows of values
// (nullopt for NULL).
struct QueryTable {
    std::vector<std::pair<std::string, char>> columns;
    std::vector<std::vector<std::optional<std::string>>> rows;
};

// The rowset form (UTF-16LE with a byte-order mark), from UTF-8 texts.
std::string RowsetXml(const QueryTable& table);
// The schema form (UTF-8), from UTF-8 texts.
std::string SchemaXml(const QueryTable& table);

class PeerSqlEngine {
public:
    // Opens (creating) the database file; throws when it cannot. The file is
    // written without syncs and its journal kept in memory: it need not
    // survive a crash.
    explicit PeerSqlEngine(const std::string& path);
    ~PeerSqlEngine();
    PeerSqlEngine(const PeerSqlEngine&) = delete;
    PeerSqlEngine& operator=(const PeerSqlEngine&) = delete;

    // Runs a query; false on an SQL error. The server's dialect is taken as
    // PeerSql says. A column's kind comes from its declared type (INT
    // integer, FLOAT, DOUBLE or REAL real, DATE or TIME date, BLOB binary,
    // text otherwise), and for a computed column from its first value.
    bool Query(const std::string& sql, QueryTable& table);
    // Runs statements without result (a batch with its own BEGIN TRANSACTION
    // and COMMIT included); the number of changed rows, or -1 when one fails,
    // in which case an open transaction is rolled back.
    int Execute(const std::string& sql);

    // The connection string the server gives for its databases (message
    // 710): "Provider=SQLite;Data Source=<the database file>" unless set;
    // empty: the server has none to give.
    std::string ConnectionString() const;
    void SetConnectionString(std::string text);

private:
    sqlite3* m_db = nullptr;
    mutable std::mutex m_lock;
    std::string m_connectionString;
};

// The server's dialect as SQLite takes it: three-part names
// ("RkCoMis.dbo.X") become plain table names, and "select top(1) ..." becomes
// "select ... limit 1", and "Set NOCOUNT ON;"/"Set NOCOUNT OFF;" are
// dropped. The engine also knows getdate(), the local date and
// time as "YYYY-MM-DD HH:MM:SS".
std::string PeerSql(const std::string& sql);

}  // namespace netcalltest
