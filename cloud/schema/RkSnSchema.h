#pragma once

#include "cloud/schema/RkSnRecords.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The description of the cloud-data tables as data: for every table and the
// view its name and its columns (name, kind, byte width, offset in the row
// record). The SQL layers, the data sets and the table interface build their
// statements, row readers and conversions from it, so a column is described
// in one place only (RkSnTables.def).

enum class RkSnColumnKind : uint8_t {
    Text,     // zero-terminated GBK text of `width` bytes, the zero included
    Integer,  // signed 32-bit integer
    Real,     // double
    Time,     // signed 32-bit seconds since 1970-01-01 00:00:00 UTC
};

struct RkSnColumn {
    const char* name;     // column name, also the record field's name
    RkSnColumnKind kind;  // how the value is held and written
    uint32_t width;       // bytes the field takes in the record
    uint32_t offset;      // byte offset of the field in the record
};

// Identifies a table or the view; the order is that of RkSnTables.def.
enum class RkSnTableId : uint8_t {
#define RKSN_TABLE(Name) Name,
#define RKSN_VIEW(Name) Name,
#define RKSN_TEXT(Name, Width)
#define RKSN_INT(Name)
#define RKSN_REAL(Name)
#define RKSN_TIME(Name)
#define RKSN_END(Name)
#include "cloud/schema/RkSnTables.def"
};

// Number of described tables and views (27 tables and one view).
inline constexpr std::size_t kRkSnTableCount = 28;

struct RkSnTable {
    RkSnTableId id;              // the table's identifier
    const char* name;            // table or view name, as the SQL uses it
    const RkSnColumn* columns;   // the columns in column order
    std::size_t columnCount;     // number of columns
    std::size_t recordSize;      // sizeof the row record
    bool isView;                 // true for the read-only view

    // Returns the column named `name` (compared without regard to ASCII case), or null.
    const RkSnColumn* findColumn(std::string_view name) const;
};

// Returns the description of the table or view `id`.
const RkSnTable& rkSnTable(RkSnTableId id);

// Returns every described table and view, in the order of RkSnTableId.
const std::vector<const RkSnTable*>& rkSnTables();

// Returns the table or view named `name` (exact spelling), or null.
const RkSnTable* findRkSnTable(std::string_view name);

// The table id of each row record type: RkSnRecordTraits<RkSn_ProjectRec>::id.
template <class Rec>
struct RkSnRecordTraits;
#define RKSN_TABLE(Name)                                       \
    template <>                                                \
    struct RkSnRecordTraits<Name##Rec> {                       \
        static constexpr RkSnTableId id = RkSnTableId::Name;   \
    };
#define RKSN_VIEW(Name) RKSN_TABLE(Name)
#define RKSN_TEXT(Name, Width)
#define RKSN_INT(Name)
#define RKSN_REAL(Name)
#define RKSN_TIME(Name)
#define RKSN_END(Name)
#include "cloud/schema/RkSnTables.def"

// Returns the description that belongs to the record type `Rec`.
template <class Rec>
const RkSnTable& rkSnTableOf() {
    return rkSnTable(RkSnRecordTraits<Rec>::id);
}

// The statements that create the whole schema in an empty SQLite database:
// one CREATE TABLE per table (ItemID is the primary key) and the CREATE VIEW
// of the task-work view, which joins every work-information row with the task
// of the same model whose TSK_ID is the row's InfoID.
std::vector<std::string> rkSnSchemaStatements();

// Creates a new SQLite database file at `path` (UTF-8) holding the empty
// schema. The file is written beside the target and renamed over it, so a
// failure leaves any previous file as it was. On failure returns false and,
// when `error` is given, puts a reason there.
bool createRkSnDatabase(const std::string& path, std::string* error = nullptr);

// Brings the existing SQLite database file `path` (UTF-8) to the described
// tables: creates every missing table and adds every missing column, in one
// transaction, leaving existing rows and columns as they are. On failure
// (the file is missing or no database, a statement fails) nothing is changed,
// returns false and, when `error` is given, puts a reason there.
bool upgradeRkSnDatabase(const std::string& path, std::string* error = nullptr);
