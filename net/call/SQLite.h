#pragma once

#include "net/call/LinkrelayExport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace linkrelay {
class SqliteConnection;
class SqliteQuery;
}  // namespace linkrelay

// One cell of a query result: row and column number (from 0), the column's
// name as the statement reports it and the value as text ("" for NULL).
struct tagRstData {
    int32_t nRow = 0;
    int32_t nCol = 0;
    std::string strName;
    std::string strValue;
};

// The whole result of one query as a table of text cells, row by row. It keeps
// the query's statement open until it is destroyed. Getters give a not-found
// value (-100, -100.0, "") for a cell that is not there; nothing throws.
class LINKRELAY_API CRstData {
public:
    // An empty result.
    CRstData();
    // Finalises the statement (errors ignored) and frees the cells.
    virtual ~CRstData();
    CRstData(const CRstData&) = delete;
    CRstData& operator=(const CRstData&) = delete;

    // Takes over `query` and loads all its rows as cells (cells of an earlier
    // query are dropped first); throws the wrapper's error when a row cannot
    // be read, keeping the rows loaded so far.
    void Assign(linkrelay::SqliteQuery&& query);

    // Number of rows loaded.
    int GetRowCount() const;
    // Asks the statement for its column count, stores and gives it; 0 without
    // a statement.
    int GetFieldCount();
    // Cell value read as a decimal integer; -100 when there is no such cell.
    int32_t GetInt(int row, int column) const;
    int32_t GetInt(int row, const char* name) const;
    // As GetInt (the same width).
    int32_t GetLong(int row, int column) const;
    int32_t GetLong(int row, const char* name) const;
    // Cell value read as a decimal number; -100.0 when there is no such cell.
    double GetDouble(int row, int column) const;
    double GetDouble(int row, const char* name) const;
    // Cell value; "" when there is no such cell.
    std::string GetString(int row, int column) const;
    std::string GetString(int row, const char* name) const;
    // The statement's name of column `column`; "" for a bad index or without
    // a statement.
    std::string GetFieldName(int column) const;
    // Finalises the statement; 0, or the SQLite result code.
    int Finalize();

private:
    const tagRstData* findCell(int row, int column) const;
    const tagRstData* findCell(int row, const char* name) const;

    int32_t m_nRowCount = 0;
    int32_t m_nFieldCount = 0;
    std::vector<tagRstData> m_arrData;
    std::unique_ptr<linkrelay::SqliteQuery> m_pQuery;
};

// Access to one SQLite database file. Results are integer codes: 0 success;
// 16 after Close (the database object is gone; make a new CSQLite); 1 for an
// empty statement, and from Open for a missing path or after Close; 1000 when
// no database has been opened; any other value is the SQLite result code.
class LINKRELAY_API CSQLite {
public:
    // Nothing is opened.
    CSQLite();
    // Opens `path` (GBK) as Open does.
    explicit CSQLite(const char* path);
    // Closes the database.
    virtual ~CSQLite();
    CSQLite(const CSQLite&) = delete;
    CSQLite& operator=(const CSQLite&) = delete;

    // Opens or creates the database file `path` (GBK); 0, 1 without a path or
    // after Close, else the SQLite code.
    int Open(const char* path);
    // Closes the database and frees the database object; 0 also when nothing
    // was open; on a close error the object is freed and the code returned.
    int Close();
    // Runs one statement that returns no rows; 16 after Close, 1 for an empty
    // statement, 0 on success, else the code.
    int Execute(const char* sql);
    // As Execute, with `params` bound as texts to the statement's parameters
    // ("?") in order, so values never become part of the SQL text.
    int Execute(const char* sql, const std::vector<std::string>& params);
    // Runs each non-empty statement of `sqls` (may be null) in order, going on
    // after failures; 1 when all succeeded or there were none, else the code
    // of the last failure.
    int ExecuteBatch(const std::vector<std::string>* sqls);
    // Runs a query and loads all its rows into `result`; 16 after Close, 1
    // for an empty statement, 0 on success, else the code. A statement that
    // cannot run leaves `result` as it was.
    int Query(const char* sql, CRstData& result);
    // As Query, with `params` bound as texts in order.
    int Query(const char* sql, const std::vector<std::string>& params, CRstData& result);
    // Row id of the last insert as a 32-bit value; -1 without a database.
    int32_t LastInsertRowId();

private:
    std::unique_ptr<linkrelay::SqliteConnection> m_pDB;
};
