/*
 * Checks the description of the cloud tables, the SQLite databases made from it, and the helpers
 * that read and write single fields. The description gives each column a kind, an offset and a
 * width; the tests hold it against the C++ records on one side and against the columns of the
 * template database on the other, so a column has to be changed in all three together. Further
 * tests cover replacing a database file, cutting texts to their field, and the form values take in
 * SQL.
 */
#include "LocalDbFixture.h"

#include "cloud/schema/RkSnFields.h"
#include "cloud/schema/RkSnSchema.h"
#include "platform/os/Folders.h"
#include "platform/os/tests/FileModeChecks.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <set>

namespace {

// Finds a column by name and fails the test if there is none. EXPECT is used because ASSERT cannot
// stand in a function that returns a value; the static empty column then gives the returned
// reference something that outlives the call.
const RkSnColumn& columnOf(RkSnTableId id, const char* name) {
    const RkSnColumn* column = rkSnTable(id).findColumn(name);
    EXPECT_NE(column, nullptr) << name;
    static const RkSnColumn none{"", RkSnColumnKind::Text, 0, 0};
    return column ? *column : none;
}

// Lists a table's or view's columns in their declared order. A statement that cannot be prepared,
// or an unknown name, gives an empty list, which the caller's comparison then reports.
std::vector<std::string> columnsInDatabase(sqlite3* db, const std::string& table) {
    std::vector<std::string> names;
    sqlite3_stmt* statement = nullptr;
    std::string sql = "PRAGMA table_info(" + table + ")";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // Column 1 of the result is the name. It is copied at once, since SQLite's pointer
            // holds only until the next step or finalize.
            names.push_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
        }
    }
    sqlite3_finalize(statement);
    return names;
}

TEST(RkSnSchema, DescribesTwentySevenTablesAndOneReadOnlyView) {
    std::set<std::string> names;
    int views = 0;
    for (const RkSnTable* table : rkSnTables()) {
        names.insert(table->name);
        views += table->isView ? 1 : 0;
        // The look-up must return the very same description object, which also fails when two
        // tables share a name.
        EXPECT_EQ(findRkSnTable(table->name), table);
        ASSERT_GT(table->columnCount, 0u);
        EXPECT_STREQ(table->columns[0].name, "ItemID") << table->name;
        // 51 bytes are 50 bytes of text and the terminating zero.
        EXPECT_EQ(table->columns[0].width, 51u) << table->name;
        // The fields follow one another in the record, in column order.
        for (std::size_t i = 1; i < table->columnCount; ++i) {
            // Gaps are allowed for alignment: a 51-byte text at offset 0 ends at 51, and a
            // four-byte integer after it starts at 52. An overlap or a wrong order fails.
            const RkSnColumn& before = table->columns[i - 1];
            EXPECT_GE(table->columns[i].offset, before.offset + before.width) << table->name << "." << table->columns[i].name;
        }
        const RkSnColumn& last = table->columns[table->columnCount - 1];
        EXPECT_LE(last.offset + last.width, table->recordSize) << table->name;
    }
    // The set drops repeated names, so this fails on a duplicate as well as on a wrong number. The
    // view is counted with the tables.
    EXPECT_EQ(names.size(), kRkSnTableCount);
    EXPECT_EQ(views, 1);
    EXPECT_TRUE(rkSnTable(RkSnTableId::View_RkSn_SG_TaskWorkInfo).isView);
    EXPECT_EQ(findRkSnTable("RkSn_PropEx_Define"), nullptr);  // the table is spelt "Porp"
    EXPECT_NE(findRkSnTable("RkSn_PorpEx_Define"), nullptr);
}

TEST(RkSnSchema, WidthsAndKindsDifferByColumnNotByTable) {
    struct Case {
        RkSnTableId table;
        const char* column;
        RkSnColumnKind kind;
        uint32_t width;
    };
    // The same column name can differ between tables: ModUserName is 33 bytes wide in one and 51
    // in another. TM_BH is an integer while TSK_BH is a text. A width or kind must therefore be
    // looked up by table and column together. Text widths include the terminating zero.
    const Case cases[] = {
        {RkSnTableId::RkSn_Model, "ModUserName", RkSnColumnKind::Text, 33},
        {RkSnTableId::RkSn_Model_SubModel, "ModUserName", RkSnColumnKind::Text, 51},
        {RkSnTableId::RkSn_Model_Files, "FileName", RkSnColumnKind::Text, 256},
        {RkSnTableId::RkSn_Model_Files, "FileLen", RkSnColumnKind::Integer, 4},
        {RkSnTableId::RkSn_PorpEx_Define, "PropDefine", RkSnColumnKind::Text, 1024},
        {RkSnTableId::RkSn_Monitor, "MON_ActionDefine", RkSnColumnKind::Text, 1024},
        {RkSnTableId::RkSn_Monitor_Camera, "MON_DetailURL", RkSnColumnKind::Text, 513},
        {RkSnTableId::RkSn_Monitor_Time, "TimeName", RkSnColumnKind::Text, 65},
        {RkSnTableId::RkSn_Monitor_Time, "TimeValue", RkSnColumnKind::Time, 4},
        {RkSnTableId::RkSn_SG_Team, "TM_BH", RkSnColumnKind::Integer, 4},
        {RkSnTableId::RkSn_SG_Team, "TM_Notes", RkSnColumnKind::Text, 51},
        {RkSnTableId::RkSn_SG_Task, "TSK_BH", RkSnColumnKind::Text, 51},
        {RkSnTableId::RkSn_SG_TaskDoc, "TSKD_FileExt", RkSnColumnKind::Text, 11},
        {RkSnTableId::RkSn_SG_TaskDoc, "SortXH", RkSnColumnKind::Real, 8},
        {RkSnTableId::RkSn_SG_TaskWorkInfo, "TWI_Info", RkSnColumnKind::Text, 1025},
        {RkSnTableId::View_RkSn_SG_TaskWorkInfo, "TSK_ProgRatio", RkSnColumnKind::Real, 8},
    };
    for (const Case& c : cases) {
        const RkSnColumn& column = columnOf(c.table, c.column);
        EXPECT_EQ(column.kind, c.kind) << c.column;
        EXPECT_EQ(column.width, c.width) << c.column;
    }
    // RkSn_Model_EntType has its type code before ModelID.
    const RkSnTable& entType = rkSnTable(RkSnTableId::RkSn_Model_EntType);
    EXPECT_STREQ(entType.columns[1].name, "EntTypeCode");
    EXPECT_STREQ(entType.columns[2].name, "ModelID");
    // The record offsets are those of the record's own fields.
    EXPECT_EQ(columnOf(RkSnTableId::RkSn_Model_GouJian, "GjColor").offset, offsetof(RkSn_Model_GouJianRec, GjColor));
    // The size includes any padding at the end of the struct. Buffers for whole records are
    // allocated by recordSize, so it must not be smaller than the struct.
    EXPECT_EQ(rkSnTableOf<RkSn_SG_TaskRec>().recordSize, sizeof(RkSn_SG_TaskRec));
}

TEST(RkSnSchema, NewRecordIsAllZeroBytes) {
    // Plain new[] does not clear memory, so the zeros must come from the record type itself. Three
    // records are made so that the check also covers elements after the first.
    RkSn_SG_TaskRec* records = new RkSn_SG_TaskRec[3];
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(records);
    for (std::size_t i = 0; i < sizeof(RkSn_SG_TaskRec) * 3; ++i) {
        ASSERT_EQ(bytes[i], 0) << i;
    }
    delete[] records;
}

TEST(RkSnSchema, BuildMakesTheTemplateDatabaseWithEveryTableAndTheView) {
    // The test program sits in the build's program folder, beside Template/.
    const std::filesystem::path file = platform::programFolder() / "Template" / "RkStratahub.db";
    ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
    sqlite3* db = nullptr;
    // Opened read-only, a missing file is an error instead of being created empty, and the test
    // cannot alter the template.
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    for (const RkSnTable* table : rkSnTables()) {
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < table->columnCount; ++i) {
            expected.push_back(table->columns[i].name);
        }
        // The vectors are compared in order, so a column that is present but out of place fails
        // too.
        EXPECT_EQ(columnsInDatabase(db, table->name), expected) << table->name;
    }
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT type FROM sqlite_master WHERE name='View_RkSn_SG_TaskWorkInfo'", -1,
                                 &statement, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "view");
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

TEST(RkSnSchema, CreatingADatabaseReplacesTheTargetOrLeavesItAlone) {
    const std::filesystem::path folder = makeTempFolder();
    const std::filesystem::path target = folder / "t.db";
    ASSERT_TRUE(createRkSnDatabase(target.string()));
    ASSERT_TRUE(createRkSnDatabase(target.string()));  // over an existing file
    std::string error;
    // A missing parent folder is an error with a text, and the call must not create that folder.
    EXPECT_FALSE(createRkSnDatabase((folder / "missing" / "t.db").string(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
    // The one entry is t.db from the two successful calls.
    EXPECT_EQ(files, 1u);  // no temporary file left behind
    std::filesystem::remove_all(folder);
}

// A database made over one the user keeps takes its mode and group; one the
// user made read-only is kept, with the reason in the error.
TEST(RkSnSchema, ADatabaseMadeOverAnotherKeepsItsModeAndGroup) {
    const std::filesystem::path folder = makeTempFolder();
    const std::filesystem::path target = folder / "t.db";
    ASSERT_TRUE(createRkSnDatabase(target.string()));
    // There may be no second group to give the file; the modes are then still checked and only the
    // group check is left out.
    const std::optional<gid_t> group = otherGivableGroup();
    // A file newly made under the common umask 022 gets 0644, which is none of these, so a
    // matching mode must have been taken over from the old file.
    for (const mode_t mode : {0600, 0640, 0664}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        ASSERT_TRUE(setFileModeAndGroup(target, mode, group));
        ASSERT_TRUE(createRkSnDatabase(target.string()));
        EXPECT_EQ(fileModeOf(target), mode);
        if (group) {
            EXPECT_EQ(fileGroupOf(target), *group);
        }
    }
    // Renaming a new file over this one needs write permission only on the folder, so the file's
    // own mode would not stop it. The refusal has to come from a check of the file before it is
    // replaced.
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    const auto before = std::filesystem::last_write_time(target);
    std::string error;
    EXPECT_FALSE(createRkSnDatabase(target.string(), &error));
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    // An unchanged write time, together with the mode, shows that the old file was left in place
    // and not made anew.
    EXPECT_EQ(std::filesystem::last_write_time(target), before);
    EXPECT_EQ(fileModeOf(target), 0444u);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
    EXPECT_EQ(files, 1u);
    std::filesystem::remove_all(folder);
}

TEST(RkSnFields, TextsAreCutToTheFieldAndNeverInsideACharacter) {
    RkSn_SG_TaskDocRec record;
    const RkSnColumn& ext = columnOf(RkSnTableId::RkSn_SG_TaskDoc, "TSKD_FileExt");  // 11 bytes
    rkSnSetText(&record, ext, "abcdefghijklmnop");
    EXPECT_EQ(std::string(record.TSKD_FileExt), "abcdefghij");
    // "a" then five two-byte characters: ten bytes fit only "a" and four characters.
    rkSnSetText(&record, ext, "a中文中文中");
    // The text takes 1 + 4 * 2 = 9 bytes. Byte 9 still held "j" from the text before, so this also
    // fails if the new terminator is missing.
    EXPECT_EQ(std::string(record.TSKD_FileExt), "a中文中文");
    EXPECT_EQ(record.TSKD_FileExt[10], '\0');
    // A field without its terminating zero is read no further than its width.
    std::memset(record.TSKD_FileExt, 'x', sizeof record.TSKD_FileExt);
    EXPECT_EQ(rkSnGetText(&record, ext).size(), 11u);
}

// Fixes how values are written into SQL text and how a text is read as an integer.
TEST(RkSnFields, SqlValueForms) {
    EXPECT_EQ(rkSnSqlText("O'Neil"), "'O''Neil'");
    EXPECT_EQ(rkSnSqlText(""), "''");
    // Both quotes are doubled to four, and the enclosing pair makes six.
    EXPECT_EQ(rkSnSqlText("''"), "''''''");
    EXPECT_EQ(rkSnSqlReal(2.5), "2.500000");
    // Reals are written with six decimals, so a value below half a millionth becomes zero and
    // 0.1234567 is rounded up in its last place.
    EXPECT_EQ(rkSnSqlReal(0.0000004), "0.000000");
    EXPECT_EQ(rkSnSqlReal(0.1234567), "0.123457");
    EXPECT_EQ(rkSnSqlReal(-3.0), "-3.000000");
    EXPECT_EQ(rkSnSqlInteger(16711680), "16711680");
    EXPECT_EQ(rkSnSqlInteger(-7), "-7");

    struct Case {
        const char* text;
        int32_t value;
    };
    // Leading blanks and a sign are accepted, reading stops at the first character that is not a
    // digit, and a text without digits gives 0. Values out of range stop at the limits of int32_t.
    // The lower limit is written as a subtraction because 2147483648 does not fit an int.
    const Case cases[] = {{"42", 42},        {"  -17abc", -17}, {"+5", 5},   {"", 0},
                          {"abc", 0},        {"2.9", 2},        {"99999999999", 2147483647},
                          {"-99999999999", -2147483647 - 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(rkSnParseInt(c.text), c.value) << c.text;
    }
}

TEST(RkSnFields, RealsKeepTheDotUnderACommaLocale) {
    locale_t comma = newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
    // newlocale returns null when the system does not have the locale, and the test is then
    // skipped instead of failing.
    if (!comma) {
        GTEST_SKIP() << "no comma-decimal locale installed";
    }
    // uselocale switches only the calling thread. The earlier locale is put back before
    // freelocale, since a locale still in use must not be freed.
    locale_t previous = uselocale(comma);
    // A printf-style conversion that follows the locale would write "2,500000" here, and in an SQL
    // list of values the comma would split it in two.
    std::string written = rkSnSqlReal(2.5);
    uselocale(previous);
    freelocale(comma);
    EXPECT_EQ(written, "2.500000");
}

}  // namespace
