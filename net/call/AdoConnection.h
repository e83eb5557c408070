#pragma once

// The database under the ADO-shaped layer (not exported): SQLite files,
// opened from connection strings whose "Data Source" names the file. It
// answers the layer's errors as HRESULT-like codes with a description.

#include "net/call/AdoVariant.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace linkrelay {

// Codes of the layer's errors (the values ADO and its providers use).
inline constexpr uint32_t kHrUnspecified = 0x80004005u;        // E_FAIL
inline constexpr uint32_t kHrOutOfMemory = 0x8007000Eu;        // E_OUTOFMEMORY
inline constexpr uint32_t kHrErrorsInCommand = 0x80040E14u;    // the statement failed
inline constexpr uint32_t kHrIntegrityViolation = 0x80040E2Fu; // a constraint refused the change
inline constexpr uint32_t kHrPermissionDenied = 0x80040E09u;   // the database is read-only
inline constexpr uint32_t kHrRowNotFound = 0x80040E38u;        // the row to update is gone
inline constexpr uint32_t kHrItemNotFound = 0x800A0CC1u;       // no field of that name
inline constexpr uint32_t kHrNoCurrentRecord = 0x800A0BCDu;    // at the end of the records
inline constexpr uint32_t kHrObjectClosed = 0x800A0E78u;       // the connection or recordset is closed
inline constexpr uint32_t kHrNotCapable = 0x800A0CB3u;         // the operation is not possible here
inline constexpr uint32_t kHrProviderNotFound = 0x800A0E7Au;   // no such provider
inline constexpr uint32_t kHrInvalidArgument = 0x800A0BB9u;    // e.g. a file that holds no recordset

// An error caught by the layer: its code and the description its source gave.
struct AdoError {
    uint32_t code = 0;
    std::string description;
};

// The name under which the layer's errors report their source.
inline constexpr char kAdoErrorSource[] = "SQLite";

// One field of a result: its name (GBK), ADO type code, the kind its values
// take, defined size and attributes, and the column of its base table it was
// read from (UTF-8; empty for a computed field).
struct AdoField {
    std::string name;
    int16_t type = 0;
    uint16_t kind = vtBstr;
    int32_t definedSize = 0;
    int32_t attributes = 0;
    std::string originColumn;
    std::string originTable;
};

// A whole result, held in memory (a client-side cursor): fields and the
// records' values, and, when all fields come from one table, that table and
// each record's row id. Values are kept compactly, record after record: a
// kind and a number per value, the bytes of all texts in one block.
class AdoTable {
public:
    std::vector<AdoField> fields;
    std::string baseTable;
    std::vector<int64_t> rowIds;

    std::size_t RecordCount() const { return fields.empty() ? 0 : m_cells.size() / fields.size(); }
    // Appends the next value (of the last record, field after field).
    void Append(const AdoValue& value);
    // The value of a field of a record; its bytes stay valid while the table lives.
    AdoValue At(std::size_t record, std::size_t field) const;
    // Replaces a value.
    void Set(std::size_t record, std::size_t field, const AdoValue& value);
    // Drops every record (the fields stay).
    void ClearRecords();

private:
    struct Cell {
        uint16_t vt = vtEmpty;
        uint32_t size = 0;  // of the bytes
        union {
            int64_t integer = 0;
            double real;
            uint64_t offset;  // of the bytes, or the index of a decimal
        };
    };
    Cell CellOf(const AdoValue& value);

    std::vector<Cell> m_cells;
    std::string m_bytes;
    std::vector<AdoDecimal> m_decimals;
};

// One pass over the records of a query: only the current record is held,
// read when Next reaches it. The cursor holds its connection (no other
// thread uses it) until it goes.
class AdoConnection;

class AdoCursor {
public:
    ~AdoCursor();
    AdoCursor(const AdoCursor&) = delete;
    AdoCursor& operator=(const AdoCursor&) = delete;

    // The fields and the current record (no record at the end).
    const AdoTable& Current() const { return m_current; }
    bool AtEnd() const { return m_current.RecordCount() == 0; }
    // Moves to the next record; false, at the end with `error` set, when
    // the records cannot be read further.
    bool Next(AdoError& error);

private:
    friend class AdoConnection;
    AdoCursor(const AdoConnection& owner, std::unique_lock<std::recursive_mutex> lock, sqlite3_stmt* statement)
        : m_owner(owner), m_lock(std::move(lock)), m_statement(statement) {}

    const AdoConnection& m_owner;
    std::unique_lock<std::recursive_mutex> m_lock;
    sqlite3_stmt* m_statement;
    AdoTable m_current;
    std::string m_scratch;
};

class AdoConnection {
public:
    AdoConnection() = default;
    ~AdoConnection();
    AdoConnection(const AdoConnection&) = delete;
    AdoConnection& operator=(const AdoConnection&) = delete;

    // Opens the SQLite file the connection string's "Data Source" names (an
    // existing file; it is never created). A "Provider" other than "SQLite"
    // is not found. False with `error` set.
    bool Open(const std::string& connectionString, AdoError& error);
    void Close();
    bool IsOpen() const;

    // Runs every statement of the text (UTF-8), records discarded.
    bool Execute(const std::string& sql, AdoError& error);
    // Runs the statements of the text up to the first that gives fields and
    // reads its records. With `keyed` the row ids of a one-table query are
    // kept for updates.
    bool Query(const std::string& sql, bool keyed, AdoTable& table, AdoError& error);
    // Runs the statements of the text up to the first that gives fields and
    // opens a cursor over its records; null with `error` set on failure.
    std::unique_ptr<AdoCursor> OpenCursor(const std::string& sql, AdoError& error);
    // Writes `changes` (field index, value) into the record of row id
    // `rowId` of the table's base table.
    bool UpdateRow(const AdoTable& table, int64_t rowId, const std::vector<std::pair<int, AdoVariant>>& changes,
                   AdoError& error);

private:
    friend class AdoCursor;
    AdoError ErrorOf(int sqliteCode) const;
    bool RunToEnd(sqlite3_stmt* statement, AdoError& error);
    // Runs the statements before the first that gives fields and prepares
    // that one (null when none gives fields); `keyed` tries a lone query
    // with its row ids first, and `hidden` tells whether it got them.
    bool PrepareResult(const std::string& sql, bool keyed, sqlite3_stmt*& statement, bool& hidden, AdoError& error);
    sqlite3_stmt* PrepareKeyed(const std::string& sql);
    void DescribeFields(sqlite3_stmt* statement, bool hidden, bool haveRecord, AdoTable& table);

    mutable std::recursive_mutex m_lock;
    sqlite3* m_db = nullptr;
};

}  // namespace linkrelay
