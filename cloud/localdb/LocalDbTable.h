#pragma once

#include "cloud/localdb/LocalDbAccess.h"
#include "cloud/schema/RkSnLoad.h"
#include "cloud/schema/RkSnSchema.h"

#include <cstdint>
#include <functional>
#include <string>

// The per-table operations of the local-database layer, written once over the
// table description. `record` arguments point at a row record of `table`'s
// type. Conditions, SET clauses, field and select lists are SQL texts of the
// caller's making and go into the statements unchanged; table names given to
// the reading functions must be plain SQL names, or the read fails without
// running anything. The named functions of LocalDbTables.h call these.

namespace LocalDb {

// Fills `record` from the current row of `result`, every column by its name; returns 1.
int32_t ReadTableRow(const RkSnTable& table, void* record, RESLOC& result);

// Returns the INSERT statement of one record.
std::string InsertStatement(const RkSnTable& table, const void* record);

// Returns the partial UPDATE statement of one record and a field list (the
// SET list is empty when the list selects no column).
std::string UpdateOneStatement(const RkSnTable& table, const void* record, const std::string& fields);

// Inserts one record; 1 on success, 0 on failure.
int32_t InsertOneRow(const RkSnTable& table, const void* record);

// Inserts `count` records of an array inside one transaction, stopping at the
// first that fails; the rows before it stay. 1 when all were inserted, 0 when
// one failed or `count` is 0 or less.
int32_t InsertMultRows(const RkSnTable& table, const void* records, int32_t count);

// Runs the table's select of all columns from `tableName` (the table's own
// name when empty) where `condition` holds into `result`; true on success.
bool SelectTableRows(const RkSnTable& table, const std::string& condition, const std::string& tableName,
                     RESLOC& result);

// Reads the first row of the select into `record`. Sets `*error` (when given)
// to 1 for a failed select, else 0. Returns 1 when a row was read, else 0 with
// the record untouched.
int32_t GetTopRow(const RkSnTable& table, const std::string& condition, void* record, const std::string& tableName,
                  int32_t* error);

// Runs "select <fields> from <table> where <condition>" into the caller's
// `result`. Sets `*error` as GetTopRow does. Returns the number of rows, 0 on failure.
int32_t SelectFields(const RkSnTable& table, const std::string& fields, const std::string& condition,
                     RESLOC* result, const std::string& tableName, int32_t* error);

// Reads the row whose ItemID is `itemId` into `record`, as GetTopRow does.
int32_t GetRowByItemID(const RkSnTable& table, const std::string& itemId, void* record,
                       const std::string& tableName, int32_t* error);

// Deletes the rows whose ItemID is `itemId`; 1 on success, 0 on failure.
int32_t DelRowByItemID(const RkSnTable& table, const std::string& itemId);

// Deletes the rows where `condition` holds; 1 on success, 0 on failure.
int32_t DelRowsByCnd(const RkSnTable& table, const std::string& condition);

// Sets the columns that `fields` selects (all but ItemID when empty) of the
// row with the record's ItemID; a negative time column is left out. 1 on
// success, 0 on failure (also when nothing is selected).
int32_t UpdateOneRow(const RkSnTable& table, const void* record, const std::string& fields);

// Runs "update <table> set <setClause> where <condition>"; 1 on success, 0 on failure.
int32_t UpdateRowsByCnd(const RkSnTable& table, const std::string& setClause, const std::string& condition);

// Runs the table's select as SelectTableRows does, handing the rows one at a
// time to CLocalData::SelectRows's `begin` and `each`; true on success.
bool SelectTableRowByRow(const RkSnTable& table, const std::string& condition, const std::string& tableName,
                         const std::function<bool(int32_t)>& begin, const std::function<bool(RESLOC&)>& each);

// Loads the rows where `condition` holds into a new array (array new; the
// caller releases it with array delete). Sets `*count` to the number of rows
// and `*error` (when given) to 0, or leaves the count 0 and the error flag 1
// when the select fails. No array for no row or a failure. The rows travel
// one at a time, so a large result is never held twice.
template <class Rec>
Rec* LoadRowsByCnd(const std::string& condition, int32_t* count, const std::string& tableName, int32_t* error) {
    const RkSnTable& table = rkSnTableOf<Rec>();
    auto select = [&](auto&& begin, auto&& each) {
        return SelectTableRowByRow(table, condition, tableName, begin, [&](RESLOC& row) { return each(row); });
    };
    return rkSnLoadRows<Rec>(select, [&](Rec* record, RESLOC& row) { ReadTableRow(table, record, row); }, count,
                             error);
}

}  // namespace LocalDb
