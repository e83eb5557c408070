#pragma once

#include "cloud/localdb/OleDateTime.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The local database component: connections to SQLite database files, each
// named by a text key, and the result sets of their queries. Texts are GBK
// on this side; the database holds UTF-8, converted at this boundary.

namespace LocalDB {

// Status of every CLocalData operation: 0 is success, any other value failure.
enum LocalDBErrorStatus {
    eOk = 0,
    eNotOpen = 1,             // no database is open under the key
    eOpenFailed = 2,          // the file is missing or is not a database
    eStatementFailed = 3,     // the statement did not compile or did not run
    eMultipleStatements = 4,  // the text holds more than one statement; nothing ran
    eFileFailed = 5,          // a file could not be read or written
    eNoData = 6,              // a file query selected no stored content
};

}  // namespace LocalDB

// The rows of one query. The caller constructs it, passes it to
// CLocalData::SelectSQL and destroys it; after a failed query it has no column.
class RESLOC {
public:
    // Index of the current row, -1 before MoveFirst or for an empty result.
    int m_nCurRow = -1;

    // Returns the number of rows.
    int GetRecordCount() const;
    // Returns the number of columns.
    int GetFieldCount() const;
    // Makes the first row current; nonzero when there is one, 0 for an empty result.
    int MoveFirst();
    // Makes the next row current; nonzero while the current row is a row.
    int MoveNext();

    // Returns the value of the column in the current row as GBK text; an empty
    // text for a null value, an unknown column or no current row.
    std::string operator[](const std::string& column) const;
    // Returns the value of the column in row `row` as a double; 0 when the value
    // is null or not a number, the column unknown or the row outside the result.
    double _dabl(int row, const std::string& column) const;
    // Returns the value of the column in row `row` as a date-time; null for a
    // null or empty value and outside the result, invalid for a text that is
    // not a date-time.
    OleDateTime _time(int row, const std::string& column) const;
    // Returns the first column of the first row as a 32-bit integer (0 when the
    // result is empty or the value null or not a number).
    int32_t FirstValueAsInt() const;

    // Empties the result: no column and no row.
    void Clear();

private:
    friend class CLocalData;

    struct Cell {
        bool isNull = true;
        bool isNumber = false;  // stored as an integer or a real
        double number = 0.0;
        std::string text;  // GBK text of the value
    };

    int columnIndex(const std::string& column) const;
    const Cell* cell(int row, const std::string& column) const;
    void setColumns(std::vector<std::string> columns);

    std::vector<std::string> m_columns;
    bool m_uniqueColumns = true;          // no two columns share a name
    mutable std::size_t m_nextColumn = 0;  // the column after the one last looked up
    std::vector<Cell> m_cells;  // row after row
    int m_rowCount = 0;
};

// Connections to local database files by key. Every operation names its
// connection by a text key and returns a LocalDB::LocalDBErrorStatus.
class CLocalData {
public:
    CLocalData();
    ~CLocalData();
    CLocalData(const CLocalData&) = delete;
    CLocalData& operator=(const CLocalData&) = delete;

    // Opens the existing database file whose path (GBK) is `name` under the key
    // `name`; a missing file or one that is not a database fails. Opens are
    // counted per key: opening a key that is already open keeps its connection
    // and adds one to its count.
    LocalDB::LocalDBErrorStatus OpenDB(const std::string& name);
    // Takes one from the key's open count and closes the connection when no
    // open is left, so that each holder closes only its own opening; eNotOpen
    // when nothing is open under the key.
    LocalDB::LocalDBErrorStatus CloseDB(const std::string& name);
    // Runs exactly one statement; a text with a second statement after the
    // first fails with eMultipleStatements and runs nothing.
    LocalDB::LocalDBErrorStatus ExecuteSQL(const std::string& sql, const std::string& key);
    // Runs exactly one query and fills `result` with all its rows; on failure
    // the result is left with no column.
    LocalDB::LocalDBErrorStatus SelectSQL(const std::string& sql, RESLOC& result, const std::string& key);
    // Runs exactly one query and hands its rows over one at a time: first
    // `begin` with the number of rows, then `each` with a one-row result per
    // row, in order, until `each` answers false. Both passes read one snapshot
    // of the database. When `begin` answers false no row is handed over.
    // The rows read as SelectSQL would give them.
    LocalDB::LocalDBErrorStatus SelectRows(const std::string& sql, const std::string& key,
                                           const std::function<bool(int32_t rows)>& begin,
                                           const std::function<bool(RESLOC& row)>& each);
    // Starts a transaction on the connection of the key.
    LocalDB::LocalDBErrorStatus BeginTransaction(const std::string& key);
    // Commits the transaction on the connection of the key.
    LocalDB::LocalDBErrorStatus CommitTransaction(const std::string& key);
    // Runs the query `select` (one statement) and writes the first column of
    // its first row, as stored bytes, to the file `localPath` (GBK path); the
    // file is replaced whole or left as it was. eNoData when there is no row or
    // the value is null.
    LocalDB::LocalDBErrorStatus DownloadFileFromDB(const std::string& select, const std::string& localPath,
                                                   const std::string& key);
    // Stores the content of the file `localPath` (GBK path) as a blob in column
    // `column` of every row that the single-table query `select` yields; the
    // column name must be a plain name. eFileFailed when the file cannot be read,
    // eNoData when the query yields no row.
    LocalDB::LocalDBErrorStatus UpdateFileToDB(const std::string& select, const std::string& column,
                                               const std::string& localPath, const std::string& key);

    // Observer of every statement text (GBK) passed to ExecuteSQL or SelectSQL,
    // with its key, before it runs; empty to stop observing.
    using StatementObserver = std::function<void(const std::string& sql, const std::string& key)>;
    // Installs the statement observer and returns the previous one.
    StatementObserver SetStatementObserver(StatementObserver observer);

private:
    sqlite3* connection(const std::string& key) const;
    // Reads column `column` of the statement's current row into `cell`.
    static void readCell(sqlite3_stmt* statement, int column, RESLOC::Cell& cell);
    void observe(const std::string& sql, const std::string& key) const;

    struct OpenConnection {
        sqlite3* db = nullptr;
        int opens = 0;  // successful OpenDB calls not yet matched by CloseDB
    };

    std::map<std::string, OpenConnection> m_connections;
    StatementObserver m_observer;
};
