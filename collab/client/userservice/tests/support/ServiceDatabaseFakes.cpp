/*
 * Serves the SQL of the code under test in two ways: from a script of substring rules, or by
 * running it on a SQLite engine. Both databases note a statement before anything can go wrong with
 * it, so a refused or throwing call is still on record. Query results reach the caller through a
 * CBqsDbRes, with the fields declared first and the values then appended row by row in field
 * order. The SQLite side converts GBK to UTF-8 on the way in and back on the way out, while
 * scripted rows pass unconverted.
 */
#include "ServiceDatabaseFakes.h"

#include "net/call/BqsDbRes.h"
#include "net/call/tests/support/PeerUserTables.h"
#include "platform/os/DecimalText.h"
#include "platform/os/TextCodec.h"

#include <stdexcept>

namespace userservicetest {

namespace {

// ADO type codes of the fields a result set is given.
constexpr uint8_t kAdInteger = 3;
constexpr uint8_t kAdDouble = 5;
constexpr uint8_t kAdVarWChar = 202;

}  // namespace

// Rules are tried in the order they were added, so a broad fragment added early hides a narrower
// one added later. An empty fragment matches every statement.
void RecordingServiceDatabase::AnswerRows(const std::string& fragment, CannedRows rows) {
    m_rules.push_back({fragment, 0, false, std::move(rows)});
}

// A result of 0 gives a rule that succeeds without fields, which can shield a statement from a
// broader rule added after it.
void RecordingServiceDatabase::FailWhen(const std::string& fragment, int result) {
    m_rules.push_back({fragment, result, false, {}});
}

void RecordingServiceDatabase::ThrowWhen(const std::string& fragment) { m_rules.push_back({fragment, 0, true, {}}); }

// The answer points into m_rules, so it holds only until the next rule is added. The match is
// case-sensitive.
const RecordingServiceDatabase::Rule* RecordingServiceDatabase::RuleFor(const std::string& sql) const {
    for (const Rule& rule : m_rules)
        if (sql.find(rule.fragment) != std::string::npos) return &rule;
    return nullptr;
}

int RecordingServiceDatabase::SelectSQL(const std::string& sql, CBqsDbRes& res, const std::string& dbName) {
    calls.push_back({true, sql, dbName});
    const Rule* rule = RuleFor(sql);
    if (!rule) return 0;
    if (rule->throws) throw std::runtime_error("scripted failure of the database");
    // A failure code returns before any field is added, so the result set stays as the caller
    // passed it.
    if (rule->result != 0) return rule->result;
    std::vector<int> fields;
    for (const std::string& column : rule->rows.columns)
        fields.push_back(res.AddField(column, 255, static_cast<int32_t>(column.size()), kAdVarWChar));
    // A row shorter than the column list is padded with empty texts and surplus values are
    // dropped: with three columns, a row of two values gets "" as its third. This keeps later rows
    // aligned with their fields.
    for (const auto& row : rule->rows.rows)
        for (std::size_t c = 0; c < fields.size(); ++c) res.AppendText(fields[c], c < row.size() ? row[c] : "");
    return 0;
}

int RecordingServiceDatabase::ExecuteSQL(const std::string& sql, const std::string& dbName) {
    calls.push_back({false, sql, dbName});
    const Rule* rule = RuleFor(sql);
    if (!rule) return 0;
    if (rule->throws) throw std::runtime_error("scripted failure of the database");
    // A rule made by AnswerRows carries result 0, so a matching statement succeeds here and its
    // rows are ignored.
    return rule->result;
}

std::vector<std::string> RecordingServiceDatabase::Sql() const {
    std::vector<std::string> texts;
    for (const RecordedSql& call : calls) texts.push_back(call.sql);
    return texts;
}

void FillResult(const netcalltest::QueryTable& table, CBqsDbRes& res) {
    std::vector<int> fields;
    for (const auto& [name, kind] : table.columns) {
        // This choice and the switch below must agree on the kinds, so that a field declared as
        // integer is also filled with AppendInt.
        const uint8_t type = kind == 'i' ? kAdInteger : kind == 'r' ? kAdDouble : kAdVarWChar;
        fields.push_back(res.AddField(name, 255, static_cast<int32_t>(name.size()), type));
    }
    for (const auto& row : table.rows) {
        for (std::size_t c = 0; c < fields.size(); ++c) {
            // A NULL and a value missing at the end of a row both become an empty string here,
            // which the number readers then receive as well.
            const std::string value = c < row.size() && row[c] ? *row[c] : std::string();
            switch (table.columns[c].second) {
                case 'i': res.AppendInt(fields[c], platform::readDecimalInt(value)); break;
                case 'r': res.AppendDouble(fields[c], platform::readDecimalDouble(value)); break;
                default: res.AppendText(fields[c], platform::utf8ToGbk(value));
            }
        }
    }
}

SqliteServiceDatabase::SqliteServiceDatabase(const std::string& path) : m_engine(path) {
    if (!netcalltest::CreateUserTables(m_engine)) throw std::runtime_error("cannot create the user tables");
}

int SqliteServiceDatabase::SelectSQL(const std::string& text, CBqsDbRes& res, const std::string&) {
    // The text is kept in GBK as received, so tests compare it with what the service sent and not
    // with the converted form.
    sql.push_back(text);
    netcalltest::QueryTable table;
    if (!m_engine.Query(platform::gbkToUtf8(text), table)) return 1;
    FillResult(table, res);
    return 0;
}

int SqliteServiceDatabase::ExecuteSQL(const std::string& text, const std::string&) {
    sql.push_back(text);
    // A negative count from the engine means an SQL error; zero affected rows is still a success.
    return m_engine.Execute(platform::gbkToUtf8(text)) >= 0 ? 0 : 1;
}

// Statements run here or through Rows are not added to `sql`, so test set-up does not mix with the
// service's own statements.
bool SqliteServiceDatabase::Run(const std::string& gbkSql) { return m_engine.Execute(platform::gbkToUtf8(gbkSql)) >= 0; }

std::vector<std::vector<std::string>> SqliteServiceDatabase::Rows(const std::string& gbkSql) {
    netcalltest::QueryTable table;
    if (!m_engine.Query(platform::gbkToUtf8(gbkSql), table)) throw std::runtime_error("bad test query: " + gbkSql);
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : table.rows) {
        rows.emplace_back();
        for (const auto& value : row) rows.back().push_back(value ? platform::utf8ToGbk(*value) : "NULL");
    }
    return rows;
}

}  // namespace userservicetest
