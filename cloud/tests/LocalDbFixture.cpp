/*
 * Gives each database test a fresh SQLite file in its own temporary folder, opened through
 * g_localData and selected as the LocalDb database. An observer collects statements and their keys
 * for the tests, while the raw helpers open separate connections and so leave no trace in that
 * record. TearDown undoes the global state, as g_localData and the database name outlive the test.
 */
#include "LocalDbFixture.h"

#include "cloud/schema/RkSnSchema.h"

#include <sqlite3.h>

#include <cstdlib>
#include <ctime>

namespace {

// The constructor of the static object runs before main, so the zone is set before the first test
// converts a time.
struct PinTimeZone {
    PinTimeZone() {
        setenv("TZ", kTestZone, 1);
        tzset();
    }
} const pinTimeZone;

}  // namespace

std::filesystem::path makeTempFolder() {
    // mkdtemp replaces the six X in place, so pattern holds the real name afterwards. The caller
    // has to remove the folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "cloudlocaldb-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    return std::filesystem::path(pattern);
}

void LocalDbFixture::SetUp() {
    m_folder = makeTempFolder();
    m_dbPath = m_folder / "main.db";
    std::string error;
    ASSERT_TRUE(createRkSnDatabase(m_dbPath.string(), &error)) << error;
    ASSERT_EQ(g_localData.OpenDB(m_dbPath.string()), LocalDB::eOk);
    LocalDb::SetDbName(m_dbPath.string());
    // The observer captures this, so TearDown must clear it before the fixture is destroyed.
    g_localData.SetStatementObserver([this](const std::string& sql, const std::string& key) {
        m_statements.push_back(sql);
        m_keys.push_back(key);
    });
}

void LocalDbFixture::TearDown() {
    g_localData.SetStatementObserver(nullptr);
    g_localData.CloseDB(m_dbPath.string());
    LocalDb::SetDbName("Stratahub");
    // With an error code, a folder that cannot be removed does not throw and fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

void LocalDbFixture::rawExec(const std::string& utf8Sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(m_dbPath.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    int rc = sqlite3_exec(db, utf8Sql.c_str(), nullptr, nullptr, &message);
    // The message belongs to SQLite and is copied before it is freed. The check comes last because
    // a failed ASSERT returns at once and would leave the connection open.
    std::string text = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text << " in " << utf8Sql;
}

std::string LocalDbFixture::rawText(const std::string& utf8Sql) {
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open(m_dbPath.c_str(), &db) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << m_dbPath;
        sqlite3_close(db);
        return value;
    }
    sqlite3_stmt* statement = nullptr;
    // A failed statement, no row and a NULL all give an empty string. The text is copied before
    // finalize, which ends its lifetime.
    if (sqlite3_prepare_v2(db, utf8Sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL) {
        value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

std::vector<std::string> LocalDbFixture::takeStatements() {
    std::vector<std::string> taken;
    taken.swap(m_statements);
    // Keys are dropped along with the statements, so that both lists keep matching by position.
    m_keys.clear();
    return taken;
}
