#include "cloud/schema/RkSnSchema.h"

#include "cloud/schema/RkSnFields.h"
#include "platform/os/TextCodec.h"

#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

// One column array per table, each with its record type at hand for offsetof.
#define RKSN_TABLE(Name)                       \
    namespace columns_##Name {                 \
    using Rec = Name##Rec;                     \
    const RkSnColumn list[] = {
#define RKSN_VIEW(Name) RKSN_TABLE(Name)
#define RKSN_TEXT(Name, Width) {#Name, RkSnColumnKind::Text, Width, offsetof(Rec, Name)},
#define RKSN_INT(Name) {#Name, RkSnColumnKind::Integer, 4, offsetof(Rec, Name)},
#define RKSN_REAL(Name) {#Name, RkSnColumnKind::Real, 8, offsetof(Rec, Name)},
#define RKSN_TIME(Name) {#Name, RkSnColumnKind::Time, 4, offsetof(Rec, Name)},
#define RKSN_END(Name) \
    };                 \
    }
#include "cloud/schema/RkSnTables.def"

const RkSnTable kTables[] = {
#define RKSN_TABLE(Name) \
    {RkSnTableId::Name, #Name, columns_##Name::list, std::size(columns_##Name::list), sizeof(Name##Rec), false},
#define RKSN_VIEW(Name) \
    {RkSnTableId::Name, #Name, columns_##Name::list, std::size(columns_##Name::list), sizeof(Name##Rec), true},
#define RKSN_TEXT(Name, Width)
#define RKSN_INT(Name)
#define RKSN_REAL(Name)
#define RKSN_TIME(Name)
#define RKSN_END(Name)
#include "cloud/schema/RkSnTables.def"
};

static_assert(std::size(kTables) == kRkSnTableCount, "every table and the view are described");

// The SQL type of a column: texts by their width less the terminating zero.
std::string sqlTypeOf(const RkSnColumn& column) {
    switch (column.kind) {
    case RkSnColumnKind::Text:
        return "VARCHAR(" + std::to_string(column.width - 1) + ")";
    case RkSnColumnKind::Integer:
        return "INT";
    case RkSnColumnKind::Real:
        return "FLOAT";
    case RkSnColumnKind::Time:
        return "DATETIME";
    }
    return "TEXT";
}

std::string createTableStatement(const RkSnTable& table) {
    std::string sql = "CREATE TABLE ";
    sql += table.name;
    sql += " (";
    for (std::size_t i = 0; i < table.columnCount; ++i) {
        const RkSnColumn& column = table.columns[i];
        if (i > 0) {
            sql += ", ";
        }
        sql += column.name;
        sql += ' ';
        sql += sqlTypeOf(column);
        if (i == 0) {
            sql += " NOT NULL PRIMARY KEY";
        }
    }
    sql += ")";
    return sql;
}

// The view shows a work-information row with the columns of its task: every
// view column that the work-information table has comes from there, the others
// from the task table.
std::string createTaskWorkViewStatement() {
    const RkSnTable& view = rkSnTable(RkSnTableId::View_RkSn_SG_TaskWorkInfo);
    const RkSnTable& info = rkSnTable(RkSnTableId::RkSn_SG_TaskWorkInfo);
    std::string sql = "CREATE VIEW ";
    sql += view.name;
    sql += " AS SELECT ";
    for (std::size_t i = 0; i < view.columnCount; ++i) {
        const char* name = view.columns[i].name;
        if (i > 0) {
            sql += ", ";
        }
        sql += info.findColumn(name) ? "w." : "t.";
        sql += name;
        sql += " AS ";
        sql += name;
    }
    sql += " FROM RkSn_SG_TaskWorkInfo w LEFT JOIN RkSn_SG_Task t"
           " ON t.TSK_ID = w.InfoID AND t.ModelID = w.ModelID";
    return sql;
}

}  // namespace

const RkSnColumn* RkSnTable::findColumn(std::string_view wanted) const {
    for (std::size_t i = 0; i < columnCount; ++i) {
        if (platform::equalsNoCaseGbk(columns[i].name, wanted)) {
            return &columns[i];
        }
    }
    return nullptr;
}

const RkSnTable& rkSnTable(RkSnTableId id) {
    return kTables[static_cast<std::size_t>(id)];
}

const std::vector<const RkSnTable*>& rkSnTables() {
    static const std::vector<const RkSnTable*> all = [] {
        std::vector<const RkSnTable*> list;
        for (const RkSnTable& table : kTables) {
            list.push_back(&table);
        }
        return list;
    }();
    return all;
}

const RkSnTable* findRkSnTable(std::string_view name) {
    for (const RkSnTable& table : kTables) {
        if (name == table.name) {
            return &table;
        }
    }
    return nullptr;
}

std::vector<std::string> rkSnSchemaStatements() {
    std::vector<std::string> statements;
    for (const RkSnTable& table : kTables) {
        if (!table.isView) {
            statements.push_back(createTableStatement(table));
        }
    }
    statements.push_back(createTaskWorkViewStatement());
    return statements;
}

bool createRkSnDatabase(const std::string& path, std::string* error) {
    auto fail = [error](const std::string& reason) {
        if (error) {
            *error = reason;
        }
        return false;
    };
    const std::filesystem::path target(path);
    const std::filesystem::path temporary =
        target.parent_path() / (target.filename().string() + ".tmp" + std::to_string(::getpid()));
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(temporary.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        std::filesystem::remove(temporary, ignored);
        return fail("cannot create " + temporary.string() + ": " + reason);
    }
    std::string script = "BEGIN;";
    for (const std::string& statement : rkSnSchemaStatements()) {
        script += statement;
        script += ';';
    }
    script += "COMMIT;";
    char* message = nullptr;
    rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message);
    std::string reason = message ? message : "";
    sqlite3_free(message);
    int closeRc = sqlite3_close(db);
    if (rc != SQLITE_OK || closeRc != SQLITE_OK) {
        std::filesystem::remove(temporary, ignored);
        return fail("cannot write the schema: " + reason);
    }
    std::error_code renameError;
    std::filesystem::rename(temporary, target, renameError);
    if (renameError) {
        std::filesystem::remove(temporary, ignored);
        return fail("cannot rename to " + path + ": " + renameError.message());
    }
    return true;
}
