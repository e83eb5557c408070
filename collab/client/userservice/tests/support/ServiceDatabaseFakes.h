#pragma once

#include "collab/client/userservice/ServiceDatabase.h"
#include "net/call/tests/support/PeerSqlEngine.h"

#include <memory>
#include <string>
#include <vector>

// Databases that the tests of the user service and the update lookup put in
// place of the net-call layer.
namespace userservicetest {

// One statement as the database received it.
struct RecordedSql {
    bool query = false;  // SelectSQL, else ExecuteSQL
    std::string sql;
    std::string dbName;
};

// Rows a recording database answers with: text columns (GBK) and their values.
struct CannedRows {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
};

// Records every statement and answers by script: the first rule whose
// fragment occurs in the statement decides (queries: its rows or its failure
// code; statements: its result); a throwing rule throws std::runtime_error.
// Without a rule a query succeeds with an empty result (no fields) and a
// statement succeeds.
class RecordingServiceDatabase : public userservice::ServiceDatabase {
public:
    void AnswerRows(const std::string& fragment, CannedRows rows);
    void FailWhen(const std::string& fragment, int result = 1);
    void ThrowWhen(const std::string& fragment);

    int SelectSQL(const std::string& sql, CBqsDbRes& res, const std::string& dbName) override;
    int ExecuteSQL(const std::string& sql, const std::string& dbName) override;

    // The texts of the statements received, in order.
    std::vector<std::string> Sql() const;
    std::vector<RecordedSql> calls;

private:
    struct Rule {
        std::string fragment;
        int result = 0;
        bool throws = false;
        CannedRows rows;
    };
    const Rule* RuleFor(const std::string& sql) const;
    std::vector<Rule> m_rules;
};

// Runs the statements on a SQLite database as the server would (its texts
// UTF-8, the service's GBK), with the user tables and their read views
// created, and records their texts.
class SqliteServiceDatabase : public userservice::ServiceDatabase {
public:
    // Opens (creating) the database at `path` and creates the user tables.
    explicit SqliteServiceDatabase(const std::string& path);

    int SelectSQL(const std::string& sql, CBqsDbRes& res, const std::string& dbName) override;
    int ExecuteSQL(const std::string& sql, const std::string& dbName) override;

    // Runs GBK statements directly (test set-up); false on an SQL error.
    bool Run(const std::string& gbkSql);
    // The rows of a GBK query with every value as GBK text ("NULL" for NULL).
    std::vector<std::vector<std::string>> Rows(const std::string& gbkSql);

    netcalltest::PeerSqlEngine& Engine() { return m_engine; }
    std::vector<std::string> sql;

private:
    netcalltest::PeerSqlEngine m_engine;
};

// Fills `res` from a peer query result: integer, real and text fields (texts
// converted from UTF-8 to GBK; NULL as 0 or an empty text).
void FillResult(const netcalltest::QueryTable& table, CBqsDbRes& res);

}  // namespace userservicetest
