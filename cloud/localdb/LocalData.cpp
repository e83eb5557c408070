/*
 * Runs SQL on SQLite connections that are looked up by a text key, and turns the rows into RESLOC
 * results that readers query by column name. GBK statement text is converted to UTF-8 and compiled
 * as a single statement before it is stepped; column names and text values are converted back on
 * the way out. OpenDB has to succeed for a key before other operations can use it, and its open
 * count decides when CloseDB really closes. Two further operations move whole files between the
 * disk and blob columns, without converting their bytes.
 */
#include "cloud/localdb/LocalData.h"

#include "cloud/schema/RkSnFields.h"

#include "platform/os/DecimalText.h"
#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <system_error>

using LocalDB::LocalDBErrorStatus;

namespace {

// Converting a double outside the int32_t range is undefined in C++, so the limits are handled
// before the cast: 3.9 gives 3, 1e12 gives 2147483647, and NaN or infinity gives 0.
int32_t clampToInt32(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

// Finalizes the statement on every return path, which also ends any read the statement still has
// in progress.
struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Compiles the first statement of `utf8` and makes sure nothing but blanks,
// semicolons and comments follows it.
LocalDBErrorStatus prepareSingle(sqlite3* db, const std::string& utf8, Statement& out) {
    out.reset();
    const char* tail = nullptr;
    sqlite3_stmt* statement = nullptr;
    // Blank or comment-only text compiles without an error but yields no statement, so the null
    // check turns it into eStatementFailed.
    if (sqlite3_prepare_v2(db, utf8.c_str(), static_cast<int>(utf8.size()), &statement, &tail) != SQLITE_OK ||
        statement == nullptr) {
        sqlite3_finalize(statement);
        return LocalDB::eStatementFailed;
    }
    const char* end = utf8.c_str() + utf8.size();
    // Compiles the remaining text piece by piece without running it. For "SELECT 1; ;" the rest
    // yields no statement and the text is accepted; for "SELECT 1; SELECT 2" the rest yields a
    // second statement, or an error if it is malformed, and the whole text is refused.
    while (tail && tail < end) {
        sqlite3_stmt* next = nullptr;
        const char* nextTail = nullptr;
        int rc = sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &next, &nextTail);
        bool another = rc != SQLITE_OK || next != nullptr;
        sqlite3_finalize(next);
        if (another) {
            sqlite3_finalize(statement);
            return LocalDB::eMultipleStatements;
        }
        // Without progress the loop would compile the same tail forever.
        if (nextTail == tail) {
            break;
        }
        tail = nextTail;
    }
    out.reset(statement);
    return LocalDB::eOk;
}

// Compiles one GBK statement on an open connection.
LocalDBErrorStatus prepareGbk(sqlite3* db, const std::string& gbk, Statement& out) {
    // connection() gives null for an unknown key; testing it here lets callers pass the lookup
    // result straight in and still get eNotOpen.
    if (!db) {
        return LocalDB::eNotOpen;
    }
    return prepareSingle(db, platform::gbkToUtf8(gbk), out);
}

// Runs a fixed statement without results on an open connection.
LocalDBErrorStatus execFixed(sqlite3* db, const char* sql) {
    if (!db) {
        return LocalDB::eNotOpen;
    }
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? LocalDB::eOk : LocalDB::eStatementFailed;
}

}  // namespace

// ---------------------------------------------------------------- RESLOC

int RESLOC::GetRecordCount() const {
    return m_rowCount;
}

int RESLOC::GetFieldCount() const {
    return static_cast<int>(m_columns.size());
}

// An empty result keeps the index at -1, so later reads find no cell.
int RESLOC::MoveFirst() {
    m_nCurRow = m_rowCount > 0 ? 0 : -1;
    return m_rowCount > 0 ? 1 : 0;
}

// Stops one past the last row: with 2 rows the index goes 0, 1, 2 and then stays at 2. Before
// MoveFirst the index is -1 and does not move, so a loop has to start with MoveFirst.
int RESLOC::MoveNext() {
    if (m_nCurRow >= 0 && m_nCurRow < m_rowCount) {
        ++m_nCurRow;
    }
    return m_nCurRow >= 0 && m_nCurRow < m_rowCount ? 1 : 0;
}

void RESLOC::Clear() {
    setColumns({});
    m_cells.clear();
    m_rowCount = 0;
    m_nCurRow = -1;
}

// Replaces the names and restarts the lookup shortcut. Names are compared in pairs without regard
// to case, so "ID" and "id" count as duplicates and switch the shortcut off. Cells and row count
// are left for the caller to set to match.
void RESLOC::setColumns(std::vector<std::string> columns) {
    m_columns = std::move(columns);
    m_nextColumn = 0;
    m_uniqueColumns = true;
    for (std::size_t i = 0; i < m_columns.size() && m_uniqueColumns; ++i) {
        for (std::size_t j = 0; j < i && m_uniqueColumns; ++j) {
            m_uniqueColumns = !platform::equalsNoCaseGbk(m_columns[i], m_columns[j]);
        }
    }
}

// Returns the position of the first column with that name, ignoring case, or -1. Although const,
// it moves m_nextColumn, so even read-only use of one result from several threads needs a lock.
int RESLOC::columnIndex(const std::string& column) const {
    // Readers mostly ask for the columns in result order, so the column after
    // the last one found is tried first; with unique names that is the column
    // the search would find.
    if (m_uniqueColumns && m_nextColumn < m_columns.size() &&
        platform::equalsNoCaseGbk(m_columns[m_nextColumn], column)) {
        return static_cast<int>(m_nextColumn++);
    }
    // The full search serves out-of-order reads and results with duplicate names, where the
    // leftmost match wins. It also places the shortcut behind the column found, so reading in
    // order from there is quick again.
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (platform::equalsNoCaseGbk(m_columns[i], column)) {
            m_nextColumn = i + 1;
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Single bounds check for the named readers; null means an unknown column or a row outside the
// result. Cells lie row after row, so with 5 columns, row 2 and column 3 is element 2 * 5 + 3 =
// 13.
const RESLOC::Cell* RESLOC::cell(int row, const std::string& column) const {
    int index = columnIndex(column);
    if (index < 0 || row < 0 || row >= m_rowCount) {
        return nullptr;
    }
    return &m_cells[static_cast<std::size_t>(row) * m_columns.size() + static_cast<std::size_t>(index)];
}

std::string RESLOC::operator[](const std::string& column) const {
    const Cell* value = cell(m_nCurRow, column);
    return value && !value->isNull ? value->text : std::string();
}

// Takes the row as an argument and ignores m_nCurRow. Stored numbers are returned directly; text
// is parsed as a decimal number.
double RESLOC::_dabl(int row, const std::string& column) const {
    const Cell* value = cell(row, column);
    if (!value || value->isNull) {
        return 0.0;
    }
    return value->isNumber ? value->number : platform::readDecimalDouble(value->text);
}

OleDateTime RESLOC::_time(int row, const std::string& column) const {
    const Cell* value = cell(row, column);
    if (!value || value->isNull) {
        OleDateTime none;
        none.m_status = OleDateTime::null;
        return none;
    }
    // Only text is parsed as a date-time; a stored integer or real is reported as invalid rather
    // than interpreted.
    if (value->isNumber) {
        OleDateTime wrong;
        wrong.m_status = OleDateTime::invalid;
        return wrong;
    }
    return OleDateTime::fromText(value->text);
}

int32_t RESLOC::FirstValueAsInt() const {
    if (m_rowCount < 1 || m_columns.empty()) {
        return 0;
    }
    // With at least one row and one column, the front cell is row 0, column 0, whatever the
    // current row is.
    const Cell& value = m_cells.front();
    if (value.isNull) {
        return 0;
    }
    return clampToInt32(value.isNumber ? value.number : platform::readDecimalDouble(value.text));
}

// ---------------------------------------------------------------- CLocalData

CLocalData::CLocalData() = default;

// Closes each remaining connection once, however many opens are still counted for it.
CLocalData::~CLocalData() {
    for (auto& entry : m_connections) {
        sqlite3_close_v2(entry.second.db);
    }
}

sqlite3* CLocalData::connection(const std::string& key) const {
    auto found = m_connections.find(key);
    return found == m_connections.end() ? nullptr : found->second.db;
}

// Called before the key is looked up or the text compiled, so statements that then fail are
// observed too. SelectRows reports here as well; the transaction and file operations do not.
void CLocalData::observe(const std::string& sql, const std::string& key) const {
    if (m_observer) {
        m_observer(sql, key);
    }
}

CLocalData::StatementObserver CLocalData::SetStatementObserver(StatementObserver observer) {
    StatementObserver previous = std::move(m_observer);
    m_observer = std::move(observer);
    return previous;
}

LocalDBErrorStatus CLocalData::OpenDB(const std::string& name) {
    auto open = m_connections.find(name);
    // The key is compared as exact text, so two spellings of one path get separate connections and
    // separate counts.
    if (open != m_connections.end()) {
        ++open->second.opens;
        return LocalDB::eOk;
    }
    const std::filesystem::path path = platform::pathFromGbk(name);
    if (name.empty() || !std::filesystem::is_regular_file(path)) {
        return LocalDB::eOpenFailed;
    }
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE, SQLite does not create a file that vanished after the check
    // above. A failed open can still hand back a handle, which is why it is closed below.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return LocalDB::eOpenFailed;
    }
    // Statements that meet a lock held by another connection retry for up to 5000 ms before they
    // fail as busy.
    sqlite3_busy_timeout(db, 5000);
    // Reading the catalogue tells a database from any other file.
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return LocalDB::eOpenFailed;
    }
    // Recorded only after the checks have passed, so a failed open leaves no entry behind.
    m_connections[name] = OpenConnection{db, 1};
    return LocalDB::eOk;
}

LocalDBErrorStatus CLocalData::CloseDB(const std::string& name) {
    auto found = m_connections.find(name);
    if (found == m_connections.end()) {
        return LocalDB::eNotOpen;
    }
    // After two opens the first close only lowers the count from 2 to 1; the second reaches 0 and
    // closes the connection.
    if (--found->second.opens > 0) {
        return LocalDB::eOk;
    }
    sqlite3_close_v2(found->second.db);
    m_connections.erase(found);
    return LocalDB::eOk;
}

LocalDBErrorStatus CLocalData::ExecuteSQL(const std::string& sql, const std::string& key) {
    observe(sql, key);
    Statement statement;
    LocalDBErrorStatus status = prepareGbk(connection(key), sql, statement);
    if (status != LocalDB::eOk) {
        return status;
    }
    int rc;
    // Steps to the end and discards any rows, so a statement that returns rows also runs to
    // completion. The last code tells a normal end from an error.
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    }
    return rc == SQLITE_DONE ? LocalDB::eOk : LocalDB::eStatementFailed;
}

// Sets every field of the cell, because SelectRows passes the same cells again for each row. The
// type is asked first, since SQLite leaves it undefined once a value has been converted.
void CLocalData::readCell(sqlite3_stmt* statement, int column, RESLOC::Cell& cell) {
    cell.isNull = false;
    cell.isNumber = false;
    cell.number = 0.0;
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        cell.isNull = true;
        cell.text.clear();
        break;
    case SQLITE_INTEGER: {
        const sqlite3_int64 value = sqlite3_column_int64(statement, column);
        cell.isNumber = true;
        cell.number = static_cast<double>(value);
        // The text comes from the 64-bit integer and keeps all its digits, whereas the double is
        // exact only up to 2^53. Long ids should therefore be read as text.
        cell.text = std::to_string(value);
        break;
    }
    case SQLITE_FLOAT: {
        cell.isNumber = true;
        cell.number = sqlite3_column_double(statement, column);
        const unsigned char* text = sqlite3_column_text(statement, column);
        cell.text = text ? reinterpret_cast<const char*>(text) : "";
        break;
    }
    case SQLITE_BLOB: {
        const void* bytes = sqlite3_column_blob(statement, column);
        int size = sqlite3_column_bytes(statement, column);
        // Blob bytes are kept without conversion. SQLite returns a null pointer for an empty blob,
        // which becomes an empty text with isNull still false.
        cell.text.assign(static_cast<const char*>(bytes), bytes ? static_cast<std::size_t>(size) : 0);
        break;
    }
    default: {
        const unsigned char* text = sqlite3_column_text(statement, column);
        // The byte count is asked after the text so that it matches the UTF-8 form; using it also
        // keeps text beyond an embedded zero byte.
        int size = sqlite3_column_bytes(statement, column);
        cell.text = platform::utf8ToGbk(
            std::string_view(reinterpret_cast<const char*>(text), text ? static_cast<std::size_t>(size) : 0));
        break;
    }
    }
}

namespace {

// The GBK names of a statement's result columns.
std::vector<std::string> resultColumnNames(sqlite3_stmt* statement) {
    std::vector<std::string> columns;
    const int count = sqlite3_column_count(statement);
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(statement, i);
        columns.push_back(platform::utf8ToGbk(name ? name : ""));
    }
    return columns;
}

}  // namespace

// Collects the rows in local variables and moves them into the result only at the end. An error
// halfway through therefore leaves the result empty instead of partly filled.
LocalDBErrorStatus CLocalData::SelectSQL(const std::string& sql, RESLOC& result, const std::string& key) {
    result.Clear();
    observe(sql, key);
    Statement statement;
    LocalDBErrorStatus status = prepareGbk(connection(key), sql, statement);
    if (status != LocalDB::eOk) {
        return status;
    }
    std::vector<std::string> columns = resultColumnNames(statement.get());
    // A statement without result columns, such as a plain UPDATE, is refused here before it is
    // stepped, so it has no effect.
    if (columns.empty()) {
        return LocalDB::eStatementFailed;
    }
    std::vector<RESLOC::Cell> cells;
    int rows = 0;
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            cells.emplace_back();
            readCell(statement.get(), static_cast<int>(i), cells.back());
        }
        ++rows;
    }
    if (rc != SQLITE_DONE) {
        return LocalDB::eStatementFailed;
    }
    result.setColumns(std::move(columns));
    result.m_cells = std::move(cells);
    result.m_rowCount = rows;
    return LocalDB::eOk;
}

// Steps the same statement twice: once to count the rows for `begin`, once to read them. Only one
// row is held in memory at a time, which suits large results. `begin` is also called for 0 rows,
// but not when counting fails.
LocalDBErrorStatus CLocalData::SelectRows(const std::string& sql, const std::string& key,
                                          const std::function<bool(int32_t rows)>& begin,
                                          const std::function<bool(RESLOC& row)>& each) {
    observe(sql, key);
    sqlite3* db = connection(key);
    Statement statement;
    LocalDBErrorStatus status = prepareGbk(db, sql, statement);
    if (status != LocalDB::eOk) {
        return status;
    }
    RESLOC row;
    row.setColumns(resultColumnNames(statement.get()));
    if (row.m_columns.empty()) {
        return LocalDB::eStatementFailed;
    }
    // The counting pass and the reading pass see the same rows inside one
    // read transaction, unless the caller holds a transaction already.
    const bool ownTransaction = sqlite3_get_autocommit(db) != 0 && execFixed(db, "BEGIN") == LocalDB::eOk;
    int32_t rows = 0;
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        ++rows;
    }
    if (rc == SQLITE_DONE && begin(rows)) {
        sqlite3_reset(statement.get());
        // One row object is reused for all calls of `each`, so a callback must copy whatever it
        // wants to keep.
        row.m_cells.resize(row.m_columns.size());
        row.m_rowCount = 1;
        row.m_nCurRow = 0;
        bool more = true;
        while (more && (rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
            for (std::size_t i = 0; i < row.m_cells.size(); ++i) {
                readCell(statement.get(), static_cast<int>(i), row.m_cells[i]);
            }
            more = each(row);
        }
        // When `each` stops early the last code is still SQLITE_ROW; stopping is a success, so it
        // is changed to SQLITE_DONE. A refusal by `begin` leaves SQLITE_DONE from the counting
        // pass and is a success too.
        if (!more) {
            rc = SQLITE_DONE;
        }
    }
    // An unfinished query keeps its read lock, so the statement is finalized before COMMIT to let
    // the read transaction really end.
    statement.reset();
    if (ownTransaction) {
        execFixed(db, "COMMIT");
    }
    return rc == SQLITE_DONE ? LocalDB::eOk : LocalDB::eStatementFailed;
}

LocalDBErrorStatus CLocalData::BeginTransaction(const std::string& key) {
    return execFixed(connection(key), "BEGIN");
}

LocalDBErrorStatus CLocalData::CommitTransaction(const std::string& key) {
    return execFixed(connection(key), "COMMIT");
}

LocalDBErrorStatus CLocalData::DownloadFileFromDB(const std::string& select, const std::string& localPath,
                                                  const std::string& key) {
    Statement statement;
    LocalDBErrorStatus status = prepareGbk(connection(key), select, statement);
    if (status != LocalDB::eOk) {
        return status;
    }
    // Checked before the first step, so a statement that would change the database is refused
    // without running.
    if (!sqlite3_stmt_readonly(statement.get())) {
        return LocalDB::eStatementFailed;
    }
    int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_ROW) {
        return rc == SQLITE_DONE ? LocalDB::eNoData : LocalDB::eStatementFailed;
    }
    // NULL counts as no content, but an empty blob does not: it goes on with size 0 and is written
    // as an empty file.
    if (sqlite3_column_type(statement.get(), 0) == SQLITE_NULL) {
        return LocalDB::eNoData;
    }
    const void* bytes = sqlite3_column_blob(statement.get(), 0);
    const int size = sqlite3_column_bytes(statement.get(), 0);
    // Points into memory owned by the statement, valid only until the statement is stepped, reset
    // or finalized, so the file is written while the statement is alive.
    std::string_view content(static_cast<const char*>(bytes), bytes ? static_cast<std::size_t>(size) : 0);
    return platform::writeFileReplacing(platform::pathFromGbk(localPath), content) ? LocalDB::eOk
                                                                                  : LocalDB::eFileFailed;
}

LocalDBErrorStatus CLocalData::UpdateFileToDB(const std::string& select, const std::string& column,
                                              const std::string& localPath, const std::string& key) {
    sqlite3* db = connection(key);
    if (!db) {
        return LocalDB::eNotOpen;
    }
    // The column name becomes part of the UPDATE text, where a parameter can't stand for a name,
    // so only plain names may pass.
    if (!rkSnIsPlainName(column)) {
        return LocalDB::eStatementFailed;
    }
    // Read the file first, within the largest value the database accepts.
    const std::filesystem::path path = platform::pathFromGbk(localPath);
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // Passing -1 reads the connection's limit without changing it.
    const auto limit = static_cast<std::uintmax_t>(sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1));
    if (error || size > limit) {
        return LocalDB::eFileFailed;
    }
    std::string content(static_cast<std::size_t>(size), '\0');
    std::ifstream in(path, std::ios::binary);
    if (!in || !in.read(content.data(), static_cast<std::streamsize>(content.size()))) {
        return LocalDB::eFileFailed;
    }

    // The rows to fill are those the query yields, found by their row ids.
    std::string utf8 = platform::gbkToUtf8(select);
    std::size_t start = utf8.find_first_not_of(" \t\r\n");
    if (start == std::string::npos || utf8.size() - start < 6 ||
        !platform::equalsNoCaseGbk(utf8.substr(start, 6), "select")) {
        return LocalDB::eStatementFailed;
    }
    // Puts the row id in front of the caller's columns: "SELECT data FROM t WHERE id=3" becomes
    // "SELECT rowid AS strata_row_id_, data FROM t WHERE id=3".
    utf8.insert(start + 6, " rowid AS strata_row_id_,");
    Statement query;
    LocalDBErrorStatus status = prepareSingle(db, utf8, query);
    if (status != LocalDB::eOk) {
        return status;
    }
    // Column 0 is the added row id, so column 1 is the first one the caller asked for, and its
    // source table is the one to update. An expression there has no source table and is refused.
    const char* table = sqlite3_column_count(query.get()) > 1 ? sqlite3_column_table_name(query.get(), 1) : nullptr;
    if (!sqlite3_stmt_readonly(query.get()) || !table) {
        return LocalDB::eStatementFailed;
    }
    // Copied because SQLite may free the name when the statement is stepped or finalized.
    const std::string tableName = table;
    // All row ids are gathered before the first write, so the updates can't affect which rows the
    // query yields.
    std::vector<sqlite3_int64> rowIds;
    int rc;
    while ((rc = sqlite3_step(query.get())) == SQLITE_ROW) {
        rowIds.push_back(sqlite3_column_int64(query.get(), 0));
    }
    if (rc != SQLITE_DONE) {
        return LocalDB::eStatementFailed;
    }
    if (rowIds.empty()) {
        return LocalDB::eNoData;
    }
    // Doubles quotes inside the table name, as SQL requires in a quoted name: a"b becomes a""b.
    std::string quotedTable;
    for (char c : tableName) {
        quotedTable += c;
        if (c == '"') quotedTable += '"';
    }
    const std::string update = "UPDATE \"" + quotedTable + "\" SET \"" + column + "\"=?1 WHERE rowid=?2";
    sqlite3_stmt* rawUpdate = nullptr;
    if (sqlite3_prepare_v2(db, update.c_str(), -1, &rawUpdate, nullptr) != SQLITE_OK) {
        sqlite3_finalize(rawUpdate);
        return LocalDB::eStatementFailed;
    }
    Statement write(rawUpdate);
    for (sqlite3_int64 rowId : rowIds) {
        // A statement that has been stepped must be reset before new values can be bound.
        sqlite3_reset(write.get());
        // SQLITE_STATIC makes SQLite use the buffer without copying it, so `content` must stay
        // unchanged and outlive `write`; it is declared earlier and so destroyed later. An empty
        // file is stored as an empty blob, not as NULL.
        sqlite3_bind_blob64(write.get(), 1, content.data(), content.size(), SQLITE_STATIC);
        sqlite3_bind_int64(write.get(), 2, rowId);
        if (sqlite3_step(write.get()) != SQLITE_DONE) {
            return LocalDB::eStatementFailed;
        }
    }
    return LocalDB::eOk;
}
