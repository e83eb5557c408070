/*
 * Runs SQL on one SQLite connection and turns failing result codes into a thrown SqliteError. Both
 * execDML and execQuery start in prepare, which insists on an open database and binds the texts.
 * execDML finalises its statement at once, while execQuery hands it, already stepped once, to a
 * SqliteQuery that owns it from then on. Callers test eof before reading a value, because that
 * first step may already have found the end.
 */
#include "net/call/SqliteWrapper.h"

#include <sqlite3.h>

#include <utility>

namespace linkrelay {

namespace {

constexpr int kBusyTimeoutMs = 60000;
// Attempts at a statement while SQLite reports that the schema changed.
constexpr int kSchemaRetries = 5;

// std::string cannot be built from a null pointer, so a missing message becomes an empty one.
[[noreturn]] void throwError(int code, const char* message) {
    throw SqliteError{code, message ? message : ""};
}

}  // namespace

// The source is left without a statement and at its end, so its destructor has nothing to
// finalise.
SqliteQuery::SqliteQuery(SqliteQuery&& other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr)), m_atEnd(std::exchange(other.m_atEnd, true)) {}

SqliteQuery& SqliteQuery::operator=(SqliteQuery&& other) noexcept {
    if (this != &other) {
        // The statement held so far must go before its pointer is overwritten, or it would leak.
        // Without the self check above, this would destroy the statement being moved.
        sqlite3_finalize(m_statement);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_atEnd = std::exchange(other.m_atEnd, true);
    }
    return *this;
}

SqliteQuery::~SqliteQuery() { sqlite3_finalize(m_statement); }

void SqliteQuery::checkStatement() const {
    if (!m_statement) throwError(kNoDatabase, "Null Virtual Machine pointer");
}

bool SqliteQuery::eof() const { return !m_statement || m_atEnd; }

void SqliteQuery::nextRow() {
    checkStatement();
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) return;
    // Set before any throw, so a query whose step failed also reports eof and a loop over the rows
    // ends.
    m_atEnd = true;
    if (rc != SQLITE_DONE) {
        // Resetting returns the failed step's code again and keeps the statement, whose connection
        // is still needed for the message.
        const int code = sqlite3_reset(m_statement);
        throwError(code != SQLITE_OK ? code : rc, sqlite3_errmsg(sqlite3_db_handle(m_statement)));
    }
}

int SqliteQuery::numFields() const {
    checkStatement();
    return sqlite3_column_count(m_statement);
}

std::string SqliteQuery::fieldName(int column) const {
    checkStatement();
    if (column < 0 || column >= sqlite3_column_count(m_statement)) throwError(kNoDatabase, "Invalid field index requested");
    const char* name = sqlite3_column_name(m_statement, column);
    return name ? name : "";
}

std::string SqliteQuery::fieldValue(int column) const {
    checkStatement();
    if (m_atEnd || column < 0 || column >= sqlite3_column_count(m_statement))
        throwError(kNoDatabase, "Invalid field index requested");
    // The text is asked for before the size, because that call may convert the value to UTF-8 and
    // the size must count the converted bytes. Building the string by length keeps NUL bytes
    // inside the value.
    const unsigned char* text = sqlite3_column_text(m_statement, column);
    const int bytes = sqlite3_column_bytes(m_statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes)) : std::string();
}

void SqliteQuery::finalize() {
    if (!m_statement) return;
    // Returns the code of the last failed step, if there was one. The members are cleared before
    // the throw, so the destructor cannot finalise the statement a second time.
    const int rc = sqlite3_finalize(m_statement);
    m_statement = nullptr;
    m_atEnd = true;
    if (rc != SQLITE_OK) throwError(rc, "finalize failed");
}

SqliteConnection::~SqliteConnection() { sqlite3_close_v2(m_db); }

void SqliteConnection::fail(int code) const { throwError(code, m_db ? sqlite3_errmsg(m_db) : ""); }

void SqliteConnection::open(const std::string& utf8Path) {
    close();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(utf8Path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually gives a handle even for a failed open. The message belongs to that
        // handle, so it is copied before the handle is closed.
        std::string message = db ? sqlite3_errmsg(db) : "";
        sqlite3_close_v2(db);
        throwError(rc, message.c_str());
    }
    m_db = db;
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
}

void SqliteConnection::close() {
    if (!m_db) return;
    const int rc = sqlite3_close_v2(m_db);
    m_db = nullptr;
    if (rc != SQLITE_OK) throwError(rc, "close failed");
}

sqlite3_stmt* SqliteConnection::prepare(const std::string& sql, const std::vector<std::string>& params) {
    if (!m_db) throwError(kNoDatabase, "Database not open");
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
    if (rc != SQLITE_OK) fail(rc);
    // Text holding only blanks or comments prepares without an error but gives no statement.
    if (!statement) throwError(SQLITE_MISUSE, "empty statement");
    for (std::size_t i = 0; i < params.size(); ++i) {
        // SQLite numbers parameters from 1, so params[0] goes to parameter 1. SQLITE_TRANSIENT
        // makes SQLite copy the bytes, so the statement can outlive `params`.
        const int bound = sqlite3_bind_text(statement, static_cast<int>(i + 1), params[i].data(),
                                            static_cast<int>(params[i].size()), SQLITE_TRANSIENT);
        if (bound != SQLITE_OK) {
            sqlite3_finalize(statement);
            fail(bound);
        }
    }
    return statement;
}

int SqliteConnection::execDML(const std::string& sql, const std::vector<std::string>& params) {
    for (int attempt = 0;; ++attempt) {
        sqlite3_stmt* statement = prepare(sql, params);
        const int rc = sqlite3_step(statement);
        const int finalized = sqlite3_finalize(statement);
        if (rc == SQLITE_DONE || rc == SQLITE_ROW) return sqlite3_changes(m_db);
        const int code = finalized != SQLITE_OK ? finalized : rc;
        // Only a schema change is tried again. Attempts count from 0, so with a limit of 5 the
        // failure at attempt 4 is thrown.
        if (code != SQLITE_SCHEMA || attempt + 1 >= kSchemaRetries) fail(code);
    }
}

SqliteQuery SqliteConnection::execQuery(const std::string& sql, const std::vector<std::string>& params) {
    for (int attempt = 0;; ++attempt) {
        sqlite3_stmt* statement = prepare(sql, params);
        const int rc = sqlite3_step(statement);
        // The result of the first step travels with the statement: a row leaves the query standing
        // on it, and an empty result starts at eof.
        if (rc == SQLITE_ROW || rc == SQLITE_DONE) return SqliteQuery(statement, rc == SQLITE_DONE);
        const int finalized = sqlite3_finalize(statement);
        const int code = finalized != SQLITE_OK ? finalized : rc;
        if (code != SQLITE_SCHEMA || attempt + 1 >= kSchemaRetries) fail(code);
    }
}

int64_t SqliteConnection::lastRowId() const {
    if (!m_db) throwError(kNoDatabase, "Database not open");
    return sqlite3_last_insert_rowid(m_db);
}

}  // namespace linkrelay
