/*
 * Checks the built library from outside, through its exported names and raw record bytes instead
 * of its headers' types. The fixture loads the library from the program folder, and function()
 * turns a name into a typed pointer. One test builds the expected names from the same table lists
 * that describe the schema and looks up each of them. The other takes a new database through the
 * needed order: choose the database type, open, insert, load, fetch by index, close. A separate
 * SQLite connection reads a stored row, so that insert and load cannot hide a shared mistake.
 */
#include "LocalDbFixture.h"

#include "cloud/schema/RkSnSchema.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The library as another program sees it: loaded by file name, its functions
// found by name, its records filled byte by byte at the offsets the viewer's
// publishing writes.
class SitevaultExports : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        m_library = platform::DynamicLibrary::openFromFolder(
            platform::programFolder(), std::string("Sitevault") + platform::kModuleSuffix, &error);
        ASSERT_NE(m_library, nullptr) << error;
    }

    // gtest's ASSERT macros work only in functions returning void, so a missing name is reported
    // by EXPECT and comes back as null. The caller's type must match the exported function
    // exactly, as nothing checks it.
    template <class Fn>
    Fn function(const char* name) {
        Fn found = m_library->function<Fn>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    std::unique_ptr<platform::DynamicLibrary> m_library;
};

// The names of the table functions, made from the table descriptions.
std::vector<std::string> tableFunctionNames() {
    std::vector<std::string> names;
    auto add = [&names](std::initializer_list<std::string> more) { names.insert(names.end(), more); };
// #T turns the table name into text that joins its neighbours: RkSn_Model_GouJian gives
// "_LoadRkSn_Model_GouJianByCnd" and "_GetRkSn_Model_GouJianByIdx".
#define RKSN_SET_TABLE(T, Scope, KeyKind, Key, Label) add({"_Load" #T "ByCnd", "_Get" #T "ByIdx"});
#define RKSN_SET_VIEW(T, Scope, KeyKind, Key, Label) RKSN_SET_TABLE(T, Scope, KeyKind, Key, Label)
#include "cloud/tableset/TableSetTables.def"
#define RKSN_TABLE(T) \
    add({"_GetTop" #T "ByCnd", "_InsertMult" #T, "_InsertOne" #T, "_Del" #T "ByCnd", "_UpdateOne" #T, "_Update" #T "ByCnd"});
// Views are read-only here, so they add one name where a table adds six.
#define RKSN_VIEW(T) add({"_GetTop" #T "ByCnd"});
// The column entries of the list expand to nothing; only the table and view entries add names.
#define RKSN_TEXT(Name, Width)
#define RKSN_INT(Name)
#define RKSN_REAL(Name)
#define RKSN_TIME(Name)
#define RKSN_END(T)
#include "cloud/schema/RkSnTables.def"
    add({"_GetOneMaxID", "_DownloadFileFromDB", "_UpdateFileToDB"});
    return names;
}

TEST_F(SitevaultExports, EveryTableFunctionIsFoundByName) {
    const std::vector<std::string> names = tableFunctionNames();
    // Guards against a list that shrinks unnoticed. A new table raises the number by 6, and by 2
    // more if it is in the table set too; a view adds 1, or 3 with the table set.
    EXPECT_EQ(names.size(), 220u);
    for (const std::string& name : names) {
        EXPECT_NE(m_library->symbol(name.c_str()), nullptr) << name;
    }
    for (const char* session :
         {"_SetWorkPath", "_SetCurDbType", "_OpenLocalDB", "_CloseLocalDB", "_SetConinfo", "_GetServerInfo",
          "_UserLogOut", "_OpenModel", "_UpLoadOneTaskDoc", "_DownloadOneTaskDoc", "_DeleteOneTaskDoc",
          "_DownloadTaskWorkAttach", "_UpLoadOneTaskModelFile", "_InputMonitorPara", "_GetMonitorTypeName",
          "_ShowMonitorCurve", "_GetRkPartDllLinker"}) {
        EXPECT_NE(m_library->symbol(session), nullptr) << session;
    }
    // Names that must stay hidden: load and get for a table outside the set, the writing functions
    // of a view, and internals such as the type variable and the cache.
    for (const char* absent :
         {"_LoadRkSn_DbVersionByCnd", "_GetRkSn_DbVersionByIdx", "_InsertOneView_RkSn_SG_TaskWorkInfo",
          "_InsertMultView_RkSn_SG_TaskWorkInfo", "_DelView_RkSn_SG_TaskWorkInfoByCnd",
          "_UpdateOneView_RkSn_SG_TaskWorkInfo", "_UpdateView_RkSn_SG_TaskWorkInfoByCnd", "g_nCurDbType",
          "g_tableApiCache", "RkSn_ProjectRecToW"}) {
        EXPECT_EQ(m_library->symbol(absent), nullptr) << absent;
    }
}

// The offset counts bytes, the length UTF-16 units of two bytes each. No terminator is written, so
// the record must be zeroed beforehand.
void putText(unsigned char* record, std::size_t offset, std::u16string_view text) {
    std::memcpy(record + offset, text.data(), text.size() * sizeof(char16_t));
}

// Copying bytes avoids a cast of the raw buffer to another type. Callers name the type, because it
// decides how many bytes are written.
template <class Value>
void putValue(unsigned char* record, std::size_t offset, Value value) {
    std::memcpy(record + offset, &value, sizeof value);
}

// Gives the first column of the first row, or an empty text if opening or the query fails. The
// text is copied before sqlite3_finalize, which ends the life of SQLite's pointer. The column must
// not be NULL, as std::string cannot be built from a null pointer.
std::string rawRow(const std::filesystem::path& database, const char* sql) {
    sqlite3* db = nullptr;
    std::string row;
    if (sqlite3_open(database.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
            row = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return row;
}

TEST_F(SitevaultExports, AFreshLibraryTakesTheViewersComponentRows) {
    // What a freshly loaded library answers before anybody set anything.
    auto getServerInfo = function<int32_t (*)(char*, int32_t*, char*)>("_GetServerInfo");
    // The "x" and the -1 make sure that the empty texts and the 0 below were really written by the
    // library.
    char server[256] = "x";
    char projectId[51] = "x";
    int32_t port = -1;
    ASSERT_EQ(getServerInfo(server, &port, projectId), 1);
    EXPECT_STREQ(server, "");
    EXPECT_EQ(port, 0);
    EXPECT_STREQ(projectId, "1");

    const std::filesystem::path folder = makeTempFolder();
    const std::filesystem::path database = folder / "main.db";
    ASSERT_TRUE(createRkSnDatabase(database.string()));
    const std::u16string path = platform::wideToUtf16(platform::utf8ToWide(database.string()));
    ASSERT_EQ(function<int32_t (*)(int32_t)>("_SetCurDbType")(1), 1);
    ASSERT_EQ(function<int32_t (*)(const char16_t*)>("_OpenLocalDB")(path.c_str()), 1);

    // The last value starts at 856 and ends at 860; the size is rounded up to 864, a multiple of
    // the 8 bytes of a double.
    constexpr std::size_t kRowSize = 864;
    std::vector<unsigned char> rows(2 * kRowSize, 0);
    for (int i = 0; i < 2; ++i) {
        unsigned char* row = rows.data() + i * kRowSize;
        putText(row, 0, i == 0 ? u"G1" : u"G2");
        putText(row, 204, u"构件一");
        putText(row, 306, u"C1");
        // The single quote must reach the database as data and not end an SQL text.
        putText(row, 408, u"墙'体");
        putValue<int32_t>(row, 512, 12);
        putText(row, 516, u"BH-1");
        putText(row, 582, u"01BH-1");
        putValue<double>(row, 840, 3.0);
        // The second row gets 0x00FF00, which is the 65280 in the text expected for G2.
        putValue<int32_t>(row, 848, i == 0 ? 255 : 0x00FF00);
        putValue<int32_t>(row, 852, 65535);
        putValue<int32_t>(row, 856, 32768);
    }
    auto insertMult = function<int32_t (*)(const void*, int32_t)>("_InsertMultRkSn_Model_GouJian");
    ASSERT_EQ(insertMult(rows.data(), 2), 1);
    EXPECT_EQ(rawRow(database, "SELECT GouJianID||'|'||GJName||'|'||EntTypeCode||'|'||GouJianBH||'|'||ConsUniCode||'|'||"
                               "SortXH||'|'||GjColor||'|'||GjReflex||'|'||GjTransparency FROM RkSn_Model_GouJian "
                               "WHERE ItemID='G2'"),
              platform::wideToUtf8(L"构件一|墙'体|12|BH-1|01BH-1|3.0|65280|65535|32768"));

    auto load = function<int32_t (*)(const char16_t*, int32_t*, const char16_t*, int32_t*)>(
        "_LoadRkSn_Model_GouJianByCnd");
    auto get = function<int32_t (*)(int32_t, void*)>("_GetRkSn_Model_GouJianByIdx");
    int32_t count = 0;
    // The order clause puts G1 at index 0 and G2 at index 1, matching the rows in memory; without
    // it SQL promises no order.
    ASSERT_EQ(load(u"1=1 order by ItemID", &count, nullptr, nullptr), 2);
    for (int i = 0; i < 2; ++i) {
        std::vector<unsigned char> back(kRowSize, 0);
        ASSERT_EQ(get(i, back.data()), 1);
        // Compares all 864 bytes, gaps and unset fields included, which works because both buffers
        // start zeroed.
        EXPECT_EQ(std::memcmp(back.data(), rows.data() + i * kRowSize, kRowSize), 0) << i;
    }
    EXPECT_EQ(function<int32_t (*)(const char16_t*)>("_CloseLocalDB")(path.c_str()), 1);
    function<int32_t (*)(int32_t)>("_SetCurDbType")(0);
    std::error_code ignored;
    // With an error_code, remove_all reports a failure there instead of throwing, so a leftover
    // folder does not fail the test.
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace
