/*
 * Builds and runs the SQL of a table from its description, so one set of functions serves
 * different tables. Writes refuse views, make their text through the shared statement builders and
 * go out by RunStatement. Reads first settle the table name, then select, and ReadTableRow copies
 * the current row into the record by column kind. The error flag separates a failed read from one
 * that found nothing: both return 0, but the failure sets the flag to 1.
 */
#include "cloud/clouddb/CloudDbTable.h"

#include "cloud/localdb/LocalDbAccess.h"
#include "cloud/schema/RkSnFields.h"
#include "cloud/schema/RkSnStatements.h"

namespace CloudDb {

namespace {

// The one-row update sets a time below 1 to the server's current time.
std::string cloudUpdateTime(int32_t seconds) {
    // An insert writes null for 0 seconds; here 0 becomes getdate(), so an update can't clear a
    // time to null this way.
    return seconds < 1 ? std::string("getdate()") : rkSnSqlLocalTime(seconds);
}

// The table a read names: the override when given, else the table itself;
// empty when the override is not a plain SQL name.
std::string readTableName(const RkSnTable& table, const std::string& tableName) {
    if (tableName.empty()) {
        return table.name;
    }
    // The name is joined into the SQL as it stands, so it must be plain. An empty return tells the
    // caller to fail before sending anything.
    return rkSnIsPlainName(tableName) ? tableName : std::string();
}

void setError(int32_t* error, int32_t value) {
    if (error) {
        *error = value;
    }
}

// Reads the first row of a select into `record`.
int32_t readFirstRow(const RkSnTable& table, const std::string& sql, void* record, int32_t* error) {
    CBqsDbRes result;
    if (RunSelect(sql, &result) != 0) {
        setError(error, 1);
        return 0;
    }
    // The select succeeded, so the flag stays 0 for an empty result or a null record.
    if (!record || !result.MoveFirst()) {
        return 0;
    }
    return ReadTableRow(table, record, result);
}

}  // namespace

int32_t ReadTableRow(const RkSnTable& table, void* record, CBqsDbRes& result) {
    // _dabl and _time take a row number, while result[...] reads the current row; both must mean
    // the same row.
    const int row = result.m_nCurRecord;
    for (std::size_t i = 0; i < table.columnCount; ++i) {
        const RkSnColumn& column = table.columns[i];
        switch (column.kind) {
        case RkSnColumnKind::Text:
            rkSnSetText(record, column, result[column.name]);
            break;
        case RkSnColumnKind::Integer:
            rkSnSetInt(record, column, rkSnParseInt(result[column.name]));
            break;
        case RkSnColumnKind::Real:
            rkSnSetReal(record, column, result._dabl(row, column.name));
            break;
        case RkSnColumnKind::Time:
            // Dates that DbTimeToSeconds can't express become 0, which InsertStatement writes back
            // as null.
            rkSnSetInt(record, column, DbTimeToSeconds(result._time(row, column.name)));
            break;
        }
    }
    return 1;
}

std::string InsertStatement(const RkSnTable& table, const void* record) {
    return rkSnInsertStatement(table, record, SecondsToSqlTime);
}

std::string UpdateOneStatement(const RkSnTable& table, const void* record, const std::string& fields) {
    return rkSnUpdateOneStatement(table, record, fields, cloudUpdateTime);
}

int32_t InsertOneRow(const RkSnTable& table, const void* record) {
    if (table.isView || !record) {
        return 0;
    }
    return RunStatement(InsertStatement(table, record));
}

int32_t InsertMultRows(const RkSnTable& table, const void* records, int32_t count) {
    // A null array passes when count is 0 or less, since the loop then never reads it.
    if (table.isView || (!records && count > 0)) {
        return 0;
    }
    CSqlBatch batch;
    const char* bytes = static_cast<const char*>(records);
    for (int32_t i = 0; i < count; ++i) {
        // The record type is known here only by its size, so record 3 starts 3 * recordSize bytes
        // in. The cast keeps the product from being computed in 32 bits.
        batch.AddSql(InsertStatement(table, bytes + static_cast<std::size_t>(i) * table.recordSize));
    }
    return RunStatement(batch.GetBatchSql("Select 1 as ID"));
}

bool SelectTableRows(const RkSnTable& table, const std::string& condition, const std::string& tableName,
                     CBqsDbRes& result) {
    const std::string from = readTableName(table, tableName);
    if (from.empty()) {
        return false;
    }
    return RunSelect(rkSnSelectStatement(table, from, condition), &result) == 0;
}

int32_t GetTopRow(const RkSnTable& table, const std::string& condition, void* record, const std::string& tableName,
                  int32_t* error) {
    setError(error, 0);
    const std::string from = readTableName(table, tableName);
    if (from.empty()) {
        setError(error, 1);
        return 0;
    }
    // The condition follows "where" directly and must not be empty; a caller that wants any row
    // passes one that holds, such as 1=1.
    return readFirstRow(table, "select top(1) " + rkSnColumnList(table) + " from " + from + " where  " + condition,
                        record, error);
}

int32_t SelectFields(const RkSnTable& table, const std::string& fields, const std::string& condition,
                     CBqsDbRes* result, const std::string& tableName, int32_t* error) {
    setError(error, 0);
    const std::string from = readTableName(table, tableName);
    // The tests run left to right: a null result or a refused name stops here before a request is
    // sent.
    if (!result || from.empty() || RunSelect("select " + fields + " from " + from + " where " + condition, result) != 0) {
        setError(error, 1);
        return 0;
    }
    return result->GetRecordCount();
}

int32_t GetRowByItemID(const RkSnTable& table, const std::string& itemId, void* record,
                       const std::string& tableName, int32_t* error) {
    setError(error, 0);
    const std::string from = readTableName(table, tableName);
    if (from.empty()) {
        setError(error, 1);
        return 0;
    }
    return readFirstRow(table, rkSnSelectStatement(table, from, "ItemID=" + rkSnSqlText(itemId)), record, error);
}

int32_t DelRowByItemID(const RkSnTable& table, const std::string& itemId) {
    if (table.isView) {
        return 0;
    }
    // A result of 1 says that the server ran the statement, not that a row matched.
    return RunStatement(rkSnDeleteByItemIdStatement(table, itemId));
}

int32_t DelRowsByCnd(const RkSnTable& table, const std::string& condition) {
    if (table.isView) {
        return 0;
    }
    return RunStatement(rkSnDeleteStatement(table, condition));
}

int32_t UpdateOneRow(const RkSnTable& table, const void* record, const std::string& fields) {
    if (table.isView || !record) {
        return 0;
    }
    return RunStatement(UpdateOneStatement(table, record, fields));
}

int32_t UpdateRowsByCnd(const RkSnTable& table, const std::string& setClause, const std::string& condition) {
    if (table.isView) {
        return 0;
    }
    return RunStatement(rkSnUpdateStatement(table, setClause, condition));
}

}  // namespace CloudDb
