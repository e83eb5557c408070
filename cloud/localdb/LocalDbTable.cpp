#include "cloud/localdb/LocalDbTable.h"

#include "cloud/schema/RkSnFields.h"

namespace LocalDb {

namespace {

// The value of a column in its INSERT form.
std::string insertValue(const RkSnColumn& column, const void* record) {
    switch (column.kind) {
    case RkSnColumnKind::Text:
        return rkSnSqlText(rkSnGetText(record, column));
    case RkSnColumnKind::Integer:
        return rkSnSqlInteger(rkSnGetInt(record, column));
    case RkSnColumnKind::Real:
        return rkSnSqlReal(rkSnGetReal(record, column));
    case RkSnColumnKind::Time:
        return FormatSqlTime(rkSnGetInt(record, column));
    }
    return std::string();
}

// The assignment of a column in a partial update, with its trailing ",";
// empty for a time that local time cannot represent (a negative one).
std::string assignment(const RkSnColumn& column, const void* record) {
    if (column.kind == RkSnColumnKind::Time && rkSnGetInt(record, column) < 0) {
        return std::string();
    }
    std::string piece = column.name;
    piece += '=';
    piece += insertValue(column, record);
    piece += ',';
    return piece;
}

int32_t execute(const std::string& sql) {
    return g_localData.ExecuteSQL(sql, g_szLocalDbName) == LocalDB::eOk ? 1 : 0;
}

}  // namespace

std::string ColumnList(const RkSnTable& table) {
    std::string list;
    for (std::size_t i = 0; i < table.columnCount; ++i) {
        if (i > 0) {
            list += ',';
        }
        list += table.columns[i].name;
    }
    return list;
}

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
            rkSnSetInt(record, column, GetRowTime(result._time(result.m_nCurRow, column.name)));
            break;
        }
    }
    return 1;
}

std::string InsertStatement(const RkSnTable& table, const void* record) {
    std::string values;
    for (std::size_t i = 0; i < table.columnCount; ++i) {
        if (i > 0) {
            values += ',';
        }
        values += insertValue(table.columns[i], record);
    }
    return std::string("INSERT INTO ") + table.name + " (" + ColumnList(table) + ") VALUES (" + values + ")";
}

std::string UpdateOneStatement(const RkSnTable& table, const void* record, const std::string& fields) {
    std::string assignments;
    for (std::size_t i = 1; i < table.columnCount; ++i) {
        const RkSnColumn& column = table.columns[i];
        if (IsFieldInList(column.name, fields)) {
            assignments += assignment(column, record);
        }
    }
    if (!assignments.empty()) {
        assignments.pop_back();
    }
    return std::string("update ") + table.name + " set " + assignments +
           " where ItemID=" + rkSnSqlText(rkSnGetText(record, table.columns[0]));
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
    int32_t result = 0;
    const char* bytes = static_cast<const char*>(records);
    for (int32_t i = 0; records && i < count; ++i) {
        result = InsertOneRow(table, bytes + static_cast<std::size_t>(i) * table.recordSize);
        if (!result) {
            break;
        }
    }
    g_localData.CommitTransaction(g_szLocalDbName);
    return result;
}

bool SelectTableRows(const RkSnTable& table, const std::string& condition, const std::string& tableName,
                     RESLOC& result) {
    const std::string from = tableName.empty() ? std::string(table.name) : tableName;
    if (!rkSnIsPlainName(from)) {
        result.Clear();
        return false;
    }
    const std::string sql = "select " + ColumnList(table) + " from " + from + " where " + condition;
    return g_localData.SelectSQL(sql, result, g_szLocalDbName) == LocalDB::eOk;
}

int32_t GetTopRow(const RkSnTable& table, const std::string& condition, void* record, const std::string& tableName,
                  int32_t* error) {
    if (error) {
        *error = 0;
    }
    RESLOC result;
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
    return GetTopRow(table, "ItemID=" + rkSnSqlText(itemId), record, tableName, error);
}

int32_t DelRowByItemID(const RkSnTable& table, const std::string& itemId) {
    if (table.isView) {
        return 0;
    }
    return execute(std::string("delete from ") + table.name + " where ItemID=" + rkSnSqlText(itemId));
}

int32_t DelRowsByCnd(const RkSnTable& table, const std::string& condition) {
    if (table.isView) {
        return 0;
    }
    return execute(std::string("delete from ") + table.name + " where " + condition);
}

int32_t UpdateOneRow(const RkSnTable& table, const void* record, const std::string& fields) {
    if (table.isView || !record) {
        return 0;
    }
    return execute(UpdateOneStatement(table, record, fields));
}

int32_t UpdateRowsByCnd(const RkSnTable& table, const std::string& setClause, const std::string& condition) {
    if (table.isView) {
        return 0;
    }
    return execute(std::string("update ") + table.name + " set " + setClause + " where " + condition);
}

}  // namespace LocalDb
