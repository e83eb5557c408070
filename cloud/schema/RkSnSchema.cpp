/*
 * Turns the table list of RkSnTables.def into constant column and table arrays, and from those
 * arrays builds the SQL that creates or upgrades a SQLite file. The list is included twice under
 * different macros: first for one column array per table, then for the table array that points at
 * them. createRkSnDatabase runs the statements of rkSnSchemaStatements in a temporary file and
 * renames it over the target. upgradeRkSnDatabase works in the existing file, where it compares
 * the columns found with those described and runs one script for the differences.
 */
#include "cloud/schema/RkSnSchema.h"

#include "cloud/schema/RkSnFields.h"
#include "platform/os/FileReplace.h"
#include "platform/os/TextCodec.h"

#include <sqlite3.h>

#include <array>
#include <cerrno>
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
// A view's columns are described just as a table's are; the two differ only in the second pass,
// which sets isView.
#define RKSN_VIEW(Name) RKSN_TABLE(Name)
// The offset is taken through the alias Rec, which each namespace binds to its own record, so the
// same macro serves every table.
#define RKSN_TEXT(Name, Width) {#Name, RkSnColumnKind::Text, Width, offsetof(Rec, Name)},
#define RKSN_INT(Name) {#Name, RkSnColumnKind::Integer, 4, offsetof(Rec, Name)},
#define RKSN_REAL(Name) {#Name, RkSnColumnKind::Real, 8, offsetof(Rec, Name)},
#define RKSN_TIME(Name) {#Name, RkSnColumnKind::Time, 4, offsetof(Rec, Name)},
#define RKSN_END(Name) \
    };                 \
    }
#include "cloud/schema/RkSnTables.def"

// rkSnTable uses the id as an index into this array, so the entries must stand in the order of
// RkSnTableId; both come from the same list.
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

// A table added to the list without raising kRkSnTableCount stops the build here.
static_assert(std::size(kTables) == kRkSnTableCount, "every table and the view are described");

// The SQL type of a column: texts by their width less the terminating zero.
std::string sqlTypeOf(const RkSnColumn& column) {
    switch (column.kind) {
    case RkSnColumnKind::Text:
        // A field of 51 bytes becomes VARCHAR(50). SQLite does not enforce this length, so the
        // declaration cuts no longer text.
        return "VARCHAR(" + std::to_string(column.width - 1) + ")";
    case RkSnColumnKind::Integer:
        return "INT";
    case RkSnColumnKind::Real:
        return "FLOAT";
    case RkSnColumnKind::Time:
        // SQLite gives this type name numeric affinity, so a time written as date text stays text.
        return "DATETIME";
    }
    // Reached only with a kind outside the enumeration.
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
        // The first described column becomes the key, so ItemID must lead each table;
        // rkSnUpdateOneStatement relies on the same place.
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
        // Only the work-information table is searched: a column that both tables have is read from
        // it, and any name it lacks is taken to be the task's.
        sql += info.findColumn(name) ? "w." : "t.";
        sql += name;
        // The alias gives the view's column its plain name, without the table prefix.
        sql += " AS ";
        sql += name;
    }
    // The left join keeps a work-information row that has no matching task; its task columns are
    // then null.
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

// The id is not range-checked, so it must be one of the enumerators.
const RkSnTable& rkSnTable(RkSnTableId id) {
    return kTables[static_cast<std::size_t>(id)];
}

// Built once, at the first call. The pointers lead into kTables and stay valid as long as the
// program runs.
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

// Case counts here, unlike in findColumn.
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
    // The view goes last, after the tables it names.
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
    // Made empty beside the file the database replaces (the end of its
    // links), with that file's mode, before the schema is written into it.
    std::filesystem::path temporary;
    // Only the file's existence matters here: the descriptor is closed before SQLite opens the
    // file by name, because closing it later would drop the POSIX locks SQLite holds on that file.
    const int fd = platform::createReplacement(target, temporary);
    if (fd < 0) return fail("cannot create a file beside " + path + ": " + std::generic_category().message(errno));
    ::close(fd);
    // Takes the errors of the clean-up removals, so that these neither throw nor hide the first
    // reason.
    std::error_code ignored;

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(temporary.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the message and must be
        // closed. It is null when SQLite had no memory for it, and closing null does nothing.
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
    // Execution stops at the first statement that fails, which leaves the transaction open;
    // closing the connection then rolls it back.
    rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message);
    std::string reason = message ? message : "";
    sqlite3_free(message);
    // Closed before the rename, so that no connection is open on the file when it takes the
    // target's place.
    int closeRc = sqlite3_close(db);
    if (rc != SQLITE_OK || closeRc != SQLITE_OK) {
        std::filesystem::remove(temporary, ignored);
        return fail("cannot write the schema: " + reason);
    }
    // A replaced database keeps its mode and group; a read-only one is kept.
    if (!platform::replaceFile(temporary, target)) {
        // Copied before the removal, which may change errno.
        const std::string reason = std::generic_category().message(errno);
        std::filesystem::remove(temporary, ignored);
        return fail("cannot rename to " + path + ": " + reason);
    }
    return true;
}

namespace {

// The column names of `table` in the open database; empty when it has no such table.
bool existingColumnNames(sqlite3* db, const char* table, std::vector<std::string>& names) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1)", -1, &statement, nullptr) != SQLITE_OK) {
        return false;
    }
    sqlite3_bind_text(statement, 1, table, -1, SQLITE_STATIC);
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const unsigned char* name = sqlite3_column_text(statement, 0);
        names.emplace_back(name ? reinterpret_cast<const char*>(name) : "");
    }
    sqlite3_finalize(statement);
    // Any other end is a read error and must not pass for a missing table, which the upgrade would
    // try to create.
    return rc == SQLITE_DONE;
}

// SQLite ignores ASCII case in column names, so this comparison does too; otherwise a column
// spelled in another case would be added again and refused as a duplicate.
bool hasColumnNamed(const std::vector<std::string>& names, const char* name) {
    for (const std::string& existing : names) {
        if (sqlite3_stricmp(existing.c_str(), name) == 0) return true;
    }
    return false;
}

}  // namespace

// Reads the columns of every table first and only collects statements; the file is changed by the
// single script at the end.
bool upgradeRkSnDatabase(const std::string& path, std::string* error) {
    auto fail = [error](const std::string& reason) {
        if (error) {
            *error = reason;
        }
        return false;
    };
    sqlite3* db = nullptr;
    // Without the create flag a missing file is an error, not a new empty database.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::string reason = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        return fail("cannot open " + path + ": " + reason);
    }
    // IMMEDIATE takes the write lock at the start, so a competing writer makes the script fail
    // before it has changed anything.
    std::string script = "BEGIN IMMEDIATE;";
    for (const RkSnTable& table : kTables) {
        if (table.isView) continue;
        std::vector<std::string> names;
        if (!existingColumnNames(db, table.name, names)) {
            // The message belongs to the connection and must be copied before the close.
            std::string reason = sqlite3_errmsg(db);
            sqlite3_close(db);
            return fail("cannot read " + path + ": " + reason);
        }
        if (names.empty()) {
            script += createTableStatement(table) + ";";
            continue;
        }
        for (std::size_t i = 0; i < table.columnCount; ++i) {
            const RkSnColumn& column = table.columns[i];
            if (hasColumnNamed(names, column.name)) continue;
            // The added column has neither a default nor NOT NULL, so existing rows hold null in
            // it.
            script += std::string("ALTER TABLE ") + table.name + " ADD COLUMN " + column.name + " " +
                      sqlTypeOf(column) + ";";
        }
    }
    // When nothing is missing the script is just "BEGIN IMMEDIATE;COMMIT;" and the rows stay
    // untouched.
    script += "COMMIT;";
    char* message = nullptr;
    const int rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message);
    std::string reason = message ? message : "";
    sqlite3_free(message);
    // A failed statement can leave the transaction open. If BEGIN itself failed there is nothing
    // to roll back, and the error of this call is ignored.
    if (rc != SQLITE_OK) sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK || fail("cannot change " + path + ": " + reason);
}
