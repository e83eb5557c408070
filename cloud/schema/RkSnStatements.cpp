/*
 * Puts together the SQL text for reading, deleting, inserting and updating rows, driven by a
 * table's column array. Record values pass through sqlValueOf, which picks the literal writer by
 * column kind and leaves times to the caller's writer. Nothing is executed here, and conditions,
 * SET clauses and source names are pasted in as given.
 */
#include "cloud/schema/RkSnStatements.h"

#include "cloud/schema/RkSnFields.h"

namespace {

std::string sqlValueOf(const RkSnColumn& column, const void* record, RkSnTimeWriter time) {
    switch (column.kind) {
    case RkSnColumnKind::Text:
        return rkSnSqlText(rkSnGetText(record, column));
    case RkSnColumnKind::Integer:
        return rkSnSqlInteger(rkSnGetInt(record, column));
    case RkSnColumnKind::Real:
        return rkSnSqlReal(rkSnGetReal(record, column));
    case RkSnColumnKind::Time:
        return time(rkSnGetInt(record, column));
    }
    // Reached only with a kind outside the enumeration.
    return std::string();
}

}  // namespace

std::string rkSnColumnList(const RkSnTable& table) {
    std::string list;
    for (std::size_t i = 0; i < table.columnCount; ++i) {
        if (i > 0) {
            list += ',';
        }
        list += table.columns[i].name;
    }
    return list;
}

std::string rkSnSelectStatement(const RkSnTable& table, std::string_view from, std::string_view condition) {
    return "select " + rkSnColumnList(table) + " from " + std::string(from) + " where " + std::string(condition);
}

// An empty condition leaves a bare "where", which is a syntax error and does not delete every row.
std::string rkSnDeleteStatement(const RkSnTable& table, std::string_view condition) {
    return std::string("delete from ") + table.name + " where " + std::string(condition);
}

std::string rkSnDeleteByItemIdStatement(const RkSnTable& table, std::string_view itemId) {
    return std::string("delete from ") + table.name + " where ItemID=" + rkSnSqlText(itemId);
}

std::string rkSnUpdateStatement(const RkSnTable& table, std::string_view setClause, std::string_view condition) {
    return std::string("update ") + table.name + " set " + std::string(setClause) + " where " + std::string(condition);
}

std::string rkSnInsertStatement(const RkSnTable& table, const void* record, RkSnTimeWriter time) {
    std::string values;
    for (std::size_t i = 0; i < table.columnCount; ++i) {
        if (i > 0) {
            values += ',';
        }
        // Values follow the same column order as rkSnColumnList, so each lines up with its name.
        // An empty value is not skipped here as it is in the update, so `time` must return a
        // literal for every time.
        values += sqlValueOf(table.columns[i], record, time);
    }
    return std::string("INSERT INTO ") + table.name + " (" + rkSnColumnList(table) + ") VALUES (" + values + ")";
}

std::string rkSnUpdateOneStatement(const RkSnTable& table, const void* record, std::string_view fields,
                                   RkSnTimeWriter time) {
    std::string pieces;
    // Starts at 1 because column 0 is the key, which goes into the WHERE clause and is never set.
    for (std::size_t i = 1; i < table.columnCount; ++i) {
        const RkSnColumn& column = table.columns[i];
        if (!rkSnIsFieldInList(column.name, fields)) {
            continue;
        }
        const std::string value = sqlValueOf(column, record, time);
        // Skipping the whole piece keeps the stored value; "column=" with nothing after it would
        // be invalid SQL.
        if (value.empty()) {
            continue;
        }
        pieces += column.name;
        pieces += '=';
        pieces += value;
        pieces += ',';
    }
    // Each piece ends with a comma, so "A=1,B=2," becomes "A=1,B=2"; the test guards pop_back,
    // which must not run on an empty string.
    if (!pieces.empty()) {
        pieces.pop_back();
    }
    return std::string("update ") + table.name + " set " + pieces +
           " where ItemID=" + rkSnSqlText(rkSnGetText(record, table.columns[0]));
}
