/*
 * Runs reads and writes for whichever table an RkSnTable describes, so no table needs SQL code of
 * its own. A write builds its statement from the description and the record, then goes through
 * execute, which reduces the status to 1 or 0; views are turned away before that. A read settles
 * the table name, checks it, runs the select and lets ReadTableRow copy the current row into the
 * record by column offsets. All of it uses the shared g_localData and g_szLocalDbName, so the
 * connection key must be set before the first call.
 */
#include "cloud/localdb/LocalDbTable.h"

#include "cloud/schema/RkSnFields.h"
#include "cloud/schema/RkSnStatements.h"

namespace LocalDb {

namespace {

// A partial update leaves out a time that local time cannot represent (a negative one).
std::string updateTime(int32_t time) {
    // The sign is tested before the call because FormatSqlTime would turn a negative time into
    // now, and the update would then overwrite the stored time.
    return time < 0 ? std::string() : FormatSqlTime(time);
}

int32_t execute(const std::string& sql) {
    return g_localData.ExecuteSQL(sql, g_szLocalDbName) == LocalDB::eOk ? 1 : 0;
}

}  // namespace

int32_t ReadTableRow(const RkSnTable& table, void* record, RESLOC& result) {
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
            rkSnSetReal(record, column, result._dabl(result.m_nCurRow, column.name));
            break;
        case RkSnColumnKind::Time:
            // Time fields hold 32-bit seconds in the record, so they share the integer setter once
            // GetRowTime has converted the value; an invalid date-time arrives as 0.
            rkSnSetInt(record, column, GetRowTime(result._time(result.m_nCurRow, column.name)));
            break;
        }
    }
    return 1;
}

std::string InsertStatement(const RkSnTable& table, const void* record) {
    // An insert passes FormatSqlTime itself, so a negative time is written as the current time; a
    // partial update passes updateTime and skips such a column.
    return rkSnInsertStatement(table, record, FormatSqlTime);
}

std::string UpdateOneStatement(const RkSnTable& table, const void* record, const std::string& fields) {
    return rkSnUpdateOneStatement(table, record, fields, updateTime);
}

int32_t InsertOneRow(const RkSnTable& table, const void* record) {
    if (table.isView || !record) {
        return 0;
    }
    return execute(InsertStatement(table, record));
}

int32_t InsertMultRows(const RkSnTable& table, const void* records, int32_t count) {
    if (table.isView) {
        return 0;
    }
    g_localData.BeginTransaction(g_szLocalDbName);
    // Stays 0 when the loop never runs, which is the answer for a null array or a count of 0 or
    // less.
    int32_t result = 0;
    const char* bytes = static_cast<const char*>(records);
    for (int32_t i = 0; records && i < count; ++i) {
        // The element type is unknown here, so the address is computed in bytes: with a recordSize
        // of 200, record 3 starts at byte 600. recordSize must therefore equal the size of the
        // caller's array element.
        result = InsertOneRow(table, bytes + static_cast<std::size_t>(i) * table.recordSize);
        if (!result) {
            break;
        }
    }
    // Reached after a failed row too, so the transaction opened above is ended on both ways out of
    // the loop.
    g_localData.CommitTransaction(g_szLocalDbName);
    return result;
}

bool SelectTableRows(const RkSnTable& table, const std::string& condition, const std::string& tableName,
                     RESLOC& result) {
    const std::string from = tableName.empty() ? std::string(table.name) : tableName;
    if (!rkSnIsPlainName(from)) {
        // Empties the caller's result so that rows of an earlier select are not taken for the
        // answer to this one.
        result.Clear();
        return false;
    }
    return g_localData.SelectSQL(rkSnSelectStatement(table, from, condition), result, g_szLocalDbName) == LocalDB::eOk;
}

bool SelectTableRowByRow(const RkSnTable& table, const std::string& condition, const std::string& tableName,
                         const std::function<bool(int32_t)>& begin, const std::function<bool(RESLOC&)>& each) {
    const std::string from = tableName.empty() ? std::string(table.name) : tableName;
    if (!rkSnIsPlainName(from)) {
        return false;
    }
    // The two callbacks go to SelectRows unchanged; this function only adds the name check and the
    // statement text.
    return g_localData.SelectRows(rkSnSelectStatement(table, from, condition), g_szLocalDbName, begin, each) ==
           LocalDB::eOk;
}

int32_t GetTopRow(const RkSnTable& table, const std::string& condition, void* record, const std::string& tableName,
                  int32_t* error) {
    if (error) {
        *error = 0;
    }
    RESLOC result;
    // A failed select and an empty result both return 0; only the error flag tells them apart, 1
    // for the first and 0 for the second.
    if (!SelectTableRows(table, condition, tableName, result)) {
        if (error) {
            *error = 1;
        }
        return 0;
    }
    if (!record || !result.MoveFirst()) {
        return 0;
    }
    return ReadTableRow(table, record, result);
}

int32_t SelectFields(const RkSnTable& table, const std::string& fields, const std::string& condition,
                     RESLOC* result, const std::string& tableName, int32_t* error) {
    if (error) {
        *error = 0;
    }
    const std::string from = tableName.empty() ? std::string(table.name) : tableName;
    // The order matters: the null test protects the dereference, and the name test keeps an
    // unchecked name out of the statement. "where" is always written, so a caller who wants every
    // row must pass a condition that always holds, such as 1=1.
    if (!result || !rkSnIsPlainName(from) ||
        g_localData.SelectSQL("select " + fields + " from " + from + " where " + condition, *result,
                              g_szLocalDbName) != LocalDB::eOk) {
        if (error) {
            *error = 1;
        }
        return 0;
    }
    return result->GetRecordCount();
}

int32_t GetRowByItemID(const RkSnTable& table, const std::string& itemId, void* record,
                       const std::string& tableName, int32_t* error) {
    // The id is quoted as an SQL literal, so a quote inside it stays part of the value: O'1
    // becomes ItemID='O''1'.
    return GetTopRow(table, "ItemID=" + rkSnSqlText(itemId), record, tableName, error);
}

int32_t DelRowByItemID(const RkSnTable& table, const std::string& itemId) {
    if (table.isView) {
        return 0;
    }
    return execute(rkSnDeleteByItemIdStatement(table, itemId));
}

int32_t DelRowsByCnd(const RkSnTable& table, const std::string& condition) {
    if (table.isView) {
        return 0;
    }
    return execute(rkSnDeleteStatement(table, condition));
}

int32_t UpdateOneRow(const RkSnTable& table, const void* record, const std::string& fields) {
    if (table.isView || !record) {
        return 0;
    }
    // A field list that selects no column is not caught beforehand; the statement then has an
    // empty SET list, fails to execute and so gives 0.
    return execute(UpdateOneStatement(table, record, fields));
}

int32_t UpdateRowsByCnd(const RkSnTable& table, const std::string& setClause, const std::string& condition) {
    if (table.isView) {
        return 0;
    }
    return execute(rkSnUpdateStatement(table, setClause, condition));
}

}  // namespace LocalDb
