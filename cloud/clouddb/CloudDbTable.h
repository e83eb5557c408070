#pragma once

#include "cloud/clouddb/CloudDbAccess.h"
#include "cloud/schema/RkSnLoad.h"
#include "cloud/schema/RkSnSchema.h"
#include "net/call/BqsDbRes.h"

#include <cstdint>
#include <string>

// The per-table operations of the cloud-database layer, written once over the
// table description; the named functions of CloudDbTables.h call these.
// `record` arguments point at a row record of `table`'s type. Conditions, SET
// clauses and select lists are SQL texts of the caller's making and go into
// the statements unchanged; a table name given to a reading function replaces
// the table's own name and must be a plain SQL name, or the read fails (error
// flag 1) without sending anything. Error flags may be null.

namespace CloudDb {

// Fills `record` from the current row of `result`, every column by its name
// and kind; a text longer than its field is cut to the field. Returns 1.
int32_t ReadTableRow(const RkSnTable& table, void* record, CBqsDbRes& result);

// Returns the INSERT of one record, times by the time-literal rule.
std::string InsertStatement(const RkSnTable& table, const void* record);

// Returns the one-row update of the columns `fields` selects; a time below 1
// is set to the server's current time.
std::string UpdateOneStatement(const RkSnTable& table, const void* record, const std::string& fields);

// Inserts one record; 1 on success, 0 on failure.
int32_t InsertOneRow(const RkSnTable& table, const void* record);

// Inserts `count` records of an array as one text: " BEGIN TRANSACTION; ",
// each INSERT with ";", " COMMIT; ", "Select 1 as ID; ". A count of 0 or less
// still sends the frame. 1 when the server accepts the text, else 0.
int32_t InsertMultRows(const RkSnTable& table, const void* records, int32_t count);

// Runs "select <columns> from <tableName or the table> where <condition>"
// into `result`; true on success.
bool SelectTableRows(const RkSnTable& table, const std::string& condition, const std::string& tableName,
                     CBqsDbRes& result);

// Reads the first row of "select top(1) <columns> from <table> where  <condition>"
// into `record`. Sets `*error` to 1 for a failed select, else 0. Returns 1
// when a row was read, else 0 with the record untouched.
int32_t GetTopRow(const RkSnTable& table, const std::string& condition, void* record, const std::string& tableName,
                  int32_t* error);

// Runs "select <fields> from <table> where <condition>" into the caller's
// `result`. Sets `*error` as GetTopRow does. Returns the number of rows, 0 on failure.
int32_t SelectFields(const RkSnTable& table, const std::string& fields, const std::string& condition,
                     CBqsDbRes* result, const std::string& tableName, int32_t* error);

// Reads the row whose ItemID is `itemId` into `record`, as GetTopRow does.
int32_t GetRowByItemID(const RkSnTable& table, const std::string& itemId, void* record,
                       const std::string& tableName, int32_t* error);

// Deletes the rows whose ItemID is `itemId`; 1 on success, 0 on failure.
int32_t DelRowByItemID(const RkSnTable& table, const std::string& itemId);

// Runs "delete from <table> where <condition>"; 1 on success, 0 on failure.
int32_t DelRowsByCnd(const RkSnTable& table, const std::string& condition);

// Runs the one-row update; 1 on success, 0 on failure (also when the field
// list selects no column: the server refuses the empty SET list).
int32_t UpdateOneRow(const RkSnTable& table, const void* record, const std::string& fields);

// Runs "update <table> set <setClause> where <condition>"; 1 on success, 0 on failure.
int32_t UpdateRowsByCnd(const RkSnTable& table, const std::string& setClause, const std::string& condition);

// Loads the rows where `condition` holds into a new array (see rkSnLoadRows).
template <class Rec>
Rec* LoadRowsByCnd(const std::string& condition, int32_t* count, const std::string& tableName, int32_t* error) {
    const RkSnTable& table = rkSnTableOf<Rec>();
    auto select = [&](auto&& begin, auto&& each) {
        CBqsDbRes result;
        if (!SelectTableRows(table, condition, tableName, result)) {
            return false;
        }
        const int32_t rows = result.GetRecordCount();
        if (begin(rows)) {
            result.MoveFirst();
            for (int32_t i = 0; i < rows && each(result); ++i) {
                result.MoveNext();
            }
        }
        return true;
    };
    return rkSnLoadRows<Rec>(select, [&](Rec* record, CBqsDbRes& row) { ReadTableRow(table, record, row); }, count,
                             error);
}

}  // namespace CloudDb
