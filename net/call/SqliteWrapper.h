#pragma once

// The thin layer over the SQLite C API under CSQLite and CRstData (not
// exported). Every failure is thrown as SqliteError with the SQLite result
// code (or kNoDatabase when no database is open); CSQLite and CRstData catch
// it and keep only the code.

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace linkrelay {

// The code reported when an operation needs an open database and there is none.
constexpr int kNoDatabase = 1000;

struct SqliteError {
    int code;
    std::string message;
};

// One query's prepared statement, positioned on its current row. Moving it
// moves the statement; the statement is finalised when the object goes.
class SqliteQuery {
public:
    SqliteQuery() = default;
    explicit SqliteQuery(sqlite3_stmt* statement, bool atEnd) : m_statement(statement), m_atEnd(atEnd) {}
    SqliteQuery(SqliteQuery&& other) noexcept;
    SqliteQuery& operator=(SqliteQuery&& other) noexcept;
    SqliteQuery(const SqliteQuery&) = delete;
    SqliteQuery& operator=(const SqliteQuery&) = delete;
    ~SqliteQuery();

    // True when there is no current row.
    bool eof() const;
    // Moves to the next row; throws on a step error.
    void nextRow();
    // Number of columns; throws without a statement.
    int numFields() const;
    // Name of column `column`; throws for a bad index or without a statement.
    std::string fieldName(int column) const;
    // Value of column `column` of the current row as text ("" for NULL).
    std::string fieldValue(int column) const;
    // Finalises the statement; throws with the code of a failed finalise.
    void finalize();

private:
    void checkStatement() const;

    sqlite3_stmt* m_statement = nullptr;
    bool m_atEnd = true;
};

// One database connection.
class SqliteConnection {
public:
    SqliteConnection() = default;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;
    ~SqliteConnection();

    // Opens or creates the database at a UTF-8 path, with a busy time-out of
    // 60 seconds; a database open before is closed first.
    void open(const std::string& utf8Path);
    // Closes the database (statements still open keep it until they end).
    void close();
    // Runs the first statement of `sql`, binding `params` as texts to its
    // parameters 1..n; prepared again while SQLite reports a schema change.
    // Gives the number of changed rows.
    int execDML(const std::string& sql, const std::vector<std::string>& params);
    // Prepares the first statement of `sql` with `params` and steps to its
    // first row.
    SqliteQuery execQuery(const std::string& sql, const std::vector<std::string>& params);
    // Row id of the last insert.
    int64_t lastRowId() const;

private:
    sqlite3_stmt* prepare(const std::string& sql, const std::vector<std::string>& params);
    [[noreturn]] void fail(int code) const;

    sqlite3* m_db = nullptr;
};

}  // namespace linkrelay
