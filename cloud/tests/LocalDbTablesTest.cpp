/*
 * Checks the access functions of the whole cloud-data schema, first in a generic sweep and then
 * table by table. The sweep expands the schema definition into a list of insert and load functions
 * and sends two filled records through each table, comparing them column by column. The later
 * tests cover what the sweep cannot show: the read-only view, cut texts, batch inserts that fail
 * midway, number and time formats, and column lists that differ between similar tables. They write
 * records through LocalDb, compare the SQL drained by takeStatements, and read the rows back;
 * rawExec supplies stored values that a record could not hold.
 */
#include "LocalDbFixture.h"
#include "RkSnTestRecords.h"

#include "cloud/schema/RkSnFields.h"
#include "platform/os/TextCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <memory>

namespace {

// The named insert and load of one table, reached through its description.
struct TableOps {
    // Gives the record size and the offset and width of the columns, which lets the test compare
    // records whose type it does not know.
    const RkSnTable* table;
    // The pointer must lead to a record of this table's own type, since the function casts it back
    // unchecked.
    std::function<int32_t(const void*)> insertOne;
    // Hands over the loaded array as an untyped pointer; the caller owns it and must pass it to
    // release of the same entry.
    std::function<void*(const std::string&, int32_t*)> load;
    // Casts back to the record type before delete[], because deleting an array through a void
    // pointer is undefined.
    std::function<void(void*)> release;
};

// Includes the schema definition with macros that turn a table line into one entry and let view
// and column lines vanish. For RkSn_Project the pasted names are RkSn_ProjectRec,
// InsertOneRkSn_Project and LoadRkSn_ProjectByCnd, so a table added to the definition joins the
// sweep by itself. Views must stay out, as they have no insert function to name.
std::vector<TableOps> allTables() {
    return {
#define RKSN_TABLE(T)                                                                                         \
    {&rkSnTableOf<T##Rec>(),                                                                                  \
     [](const void* record) { return LocalDb::InsertOne##T(static_cast<const T##Rec*>(record)); },            \
     [](const std::string& condition, int32_t* count) -> void* {                                              \
         return LocalDb::Load##T##ByCnd(condition, count);                                                    \
     },                                                                                                       \
     [](void* records) { delete[] static_cast<T##Rec*>(records); }},
#define RKSN_VIEW(T)
#define RKSN_TEXT(Name, Width)
#define RKSN_INT(Name)
#define RKSN_REAL(Name)
#define RKSN_TIME(Name)
#define RKSN_END(T)
#include "cloud/schema/RkSnTables.def"
    };
}

using LocalDbTables = LocalDbFixture;

TEST_F(LocalDbTables, EveryTableKeepsEveryFieldOfAFullRecord) {
    const std::vector<TableOps> tables = allTables();
    // The total includes the one view, which has no entry in this list. A second view in the
    // schema would need a 2 here.
    ASSERT_EQ(tables.size(), kRkSnTableCount - 1);
    for (const TableOps& ops : tables) {
        // Adds the table name to a failure message, which would otherwise not say which round of
        // the loop it came from.
        SCOPED_TRACE(ops.table->name);
        const std::size_t size = ops.table->recordSize;
        std::vector<unsigned char> first(size, 0), second(size, 0);
        // The numbers 1 and 2 give the two records different content. The comparison below also
        // relies on the ItemID of the first sorting before that of the second.
        fillRecord(*ops.table, first.data(), 1);
        fillRecord(*ops.table, second.data(), 2);
        ASSERT_EQ(ops.insertOne(first.data()), 1);
        ASSERT_EQ(ops.insertOne(second.data()), 1);
        int32_t count = 0;
        void* loaded = ops.load("1=1 order by ItemID", &count);
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(count, 2);
        const unsigned char* bytes = static_cast<const unsigned char*>(loaded);
        // Goes column by column instead of comparing whole records, so padding between the fields
        // plays no part.
        for (std::size_t c = 0; c < ops.table->columnCount; ++c) {
            const RkSnColumn& column = ops.table->columns[c];
            EXPECT_EQ(std::memcmp(bytes + column.offset, first.data() + column.offset, column.width), 0)
                << column.name;
            // The loaded records lie back to back, so the second row starts one record size after
            // the first.
            EXPECT_EQ(std::memcmp(bytes + size + column.offset, second.data() + column.offset, column.width), 0)
                << column.name;
        }
        ops.release(loaded);
    }
}

TEST_F(LocalDbTables, ViewShowsEachWorkRecordWithItsTask) {
    RkSn_SG_TaskRec task;
    fillRecord(rkSnTableOf<RkSn_SG_TaskRec>(), &task, 1);
    // The view finds the task through TSK_ID, which the first work record repeats in InfoID. The
    // second gets "none", an id that no task has.
    std::strcpy(task.TSK_ID, "T1");
    std::strcpy(task.ModelID, "M1");
    ASSERT_EQ(LocalDb::InsertOneRkSn_SG_Task(&task), 1);
    RkSn_SG_TaskWorkInfoRec infos[2];
    // Filled with 2 and 3 while the task used 1, so a task column that wrongly showed a value of
    // the work record would be noticed.
    fillRecord(rkSnTableOf<RkSn_SG_TaskWorkInfoRec>(), &infos[0], 2);
    fillRecord(rkSnTableOf<RkSn_SG_TaskWorkInfoRec>(), &infos[1], 3);
    std::strcpy(infos[0].InfoID, "T1");
    std::strcpy(infos[0].ModelID, "M1");
    std::strcpy(infos[1].InfoID, "none");
    std::strcpy(infos[1].ModelID, "M1");
    ASSERT_EQ(LocalDb::InsertMultRkSn_SG_TaskWorkInfo(infos, 2), 1);
    takeStatements();

    int32_t count = 0;
    int32_t error = -1;
    // The smart pointer frees the array even when one of the ASSERT checks below leaves the test
    // early.
    std::unique_ptr<View_RkSn_SG_TaskWorkInfoRec[]> rows(
        LocalDb::LoadView_RkSn_SG_TaskWorkInfoByCnd("ModelID='M1' order by ItemID", &count, "", &error));
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(error, 0);
    // The view is read by the same form of statement as a table. The columns from TSK_Name to
    // WP_ID are those taken from the task.
    EXPECT_EQ(takeStatements(),
              std::vector<std::string>({"select ItemID,TWI_ID,ModelID,InfoID,InfoType,TWI_InfoTitle,TWI_Time,"
                                        "TWI_UserID,TWI_UserName,TWI_Info,Notes,TSK_Name,TSK_BH,TSK_State,"
                                        "TSK_StartTime,TSK_EndTime,TSK_RealStartTime,TSK_RealEndTime,"
                                        "TSK_ProgRatio,WP_ID from View_RkSn_SG_TaskWorkInfo where ModelID='M1' "
                                        "order by ItemID"}));
    const View_RkSn_SG_TaskWorkInfoRec& withTask = rows[0];
    EXPECT_STREQ(withTask.ItemID, infos[0].ItemID);
    EXPECT_STREQ(withTask.TWI_Info, infos[0].TWI_Info);
    EXPECT_EQ(withTask.TWI_Time, infos[0].TWI_Time);
    EXPECT_STREQ(withTask.TSK_Name, task.TSK_Name);
    EXPECT_STREQ(withTask.TSK_BH, task.TSK_BH);
    EXPECT_EQ(withTask.TSK_State, task.TSK_State);
    EXPECT_EQ(withTask.TSK_StartTime, task.TSK_StartTime);
    EXPECT_EQ(withTask.TSK_RealEndTime, task.TSK_RealEndTime);
    EXPECT_DOUBLE_EQ(withTask.TSK_ProgRatio, task.TSK_ProgRatio);
    EXPECT_STREQ(withTask.WP_ID, task.WP_ID);
    // A work record without its task shows empty task columns.
    const View_RkSn_SG_TaskWorkInfoRec& withoutTask = rows[1];
    // The row stays in the view although its task is missing. The task columns then read as empty
    // text, 0 and 0.0, so a caller cannot tell a missing task from one with empty values by these
    // columns alone.
    EXPECT_STREQ(withoutTask.TWI_ID, infos[1].TWI_ID);
    EXPECT_STREQ(withoutTask.TSK_Name, "");
    EXPECT_EQ(withoutTask.TSK_StartTime, 0);
    EXPECT_EQ(withoutTask.TSK_ProgRatio, 0.0);

    View_RkSn_SG_TaskWorkInfoRec one;
    EXPECT_EQ(LocalDb::GetView_RkSn_SG_TaskWorkInfoByItemID(infos[1].ItemID, &one), 1);
    // Reuses the record that held the row without a task; the name found afterwards shows that it
    // was overwritten.
    EXPECT_EQ(LocalDb::GetTopView_RkSn_SG_TaskWorkInfoByCnd("InfoID='T1'", &one), 1);
    EXPECT_STREQ(one.TSK_Name, task.TSK_Name);
    RESLOC result;
    // One column is asked for and 2 comes back, so the result is the number of rows, not of
    // columns.
    EXPECT_EQ(LocalDb::SelectView_RkSn_SG_TaskWorkInfoFields("TSK_Name", "1=1", &result), 2);
    takeStatements();

    // The view has no writing functions; the engine under them refuses it too.
    const RkSnTable& view = rkSnTableOf<View_RkSn_SG_TaskWorkInfoRec>();
    // These general functions take the table description as an argument, so a view can be passed
    // to them. They refuse it before any SQL is sent, as the empty list below shows.
    EXPECT_EQ(LocalDb::InsertOneRow(view, &one), 0);
    EXPECT_EQ(LocalDb::DelRowsByCnd(view, "1=1"), 0);
    EXPECT_EQ(LocalDb::UpdateRowsByCnd(view, "Notes='x'", "1=1"), 0);
    EXPECT_TRUE(takeStatements().empty());
}

TEST_F(LocalDbTables, LongTextsComeBackCutToTheirFields) {
    // Raw SQL is needed here because the record fields are too short to hold such texts.
    rawExec("INSERT INTO RkSn_PorpEx_Define (ItemID, PropDefine) VALUES ('D1', '" + std::string(1500, 'd') + "')");
    rawExec("INSERT INTO RkSn_Monitor (ItemID, MON_ActionDefine) VALUES ('M1', '" + std::string(1500, 'm') + "')");
    rawExec("INSERT INTO RkSn_SG_TaskWorkInfo (ItemID, TWI_Info) VALUES ('W1', '" + std::string(1100, 'w') + "')");
    rawExec("INSERT INTO RkSn_SG_TaskDoc (ItemID, TSKD_FileExt) VALUES ('T1', 'abcdefghijklm')");
    RkSn_PorpEx_DefineRec define;
    ASSERT_EQ(LocalDb::GetRkSn_PorpEx_DefineByItemID("D1", &define), 1);
    // The limits differ by field and are checked one by one: 1023 bytes here and for the monitor's
    // action text, 1024 for TWI_Info, 10 for the file extension.
    EXPECT_EQ(std::string(define.PropDefine), std::string(1023, 'd'));
    RkSn_MonitorRec monitor;
    ASSERT_EQ(LocalDb::GetRkSn_MonitorByItemID("M1", &monitor), 1);
    EXPECT_EQ(std::string(monitor.MON_ActionDefine), std::string(1023, 'm'));
    RkSn_SG_TaskWorkInfoRec info;
    ASSERT_EQ(LocalDb::GetRkSn_SG_TaskWorkInfoByItemID("W1", &info), 1);
    EXPECT_EQ(std::string(info.TWI_Info), std::string(1024, 'w'));
    View_RkSn_SG_TaskWorkInfoRec viewRow;
    ASSERT_EQ(LocalDb::GetView_RkSn_SG_TaskWorkInfoByItemID("W1", &viewRow), 1);
    // The view's record has a field of its own for this text, which must cut at the same length as
    // the table's.
    EXPECT_EQ(std::string(viewRow.TWI_Info), std::string(1024, 'w'));
    RkSn_SG_TaskDocRec doc;
    ASSERT_EQ(LocalDb::GetRkSn_SG_TaskDocByItemID("T1", &doc), 1);
    EXPECT_STREQ(doc.TSKD_FileExt, "abcdefghij");

    // 1023 bytes of definition go in and come back whole.
    std::memset(define.PropDefine, 'e', 1023);
    std::strcpy(define.ItemID, "D2");
    ASSERT_EQ(LocalDb::InsertOneRkSn_PorpEx_Define(&define), 1);
    RkSn_PorpEx_DefineRec back;
    ASSERT_EQ(LocalDb::GetRkSn_PorpEx_DefineByItemID("D2", &back), 1);
    EXPECT_EQ(std::string(back.PropDefine), std::string(1023, 'e'));
    // The definition table is spelt "Porp" in every statement.
    int32_t count = 0;
    delete[] LocalDb::LoadRkSn_PorpEx_DefineByCnd("1=1", &count);
    EXPECT_EQ(count, 2);
    // Nothing was drained earlier in this test, so the loop sees the statements of its lookups,
    // the insert and the load together.
    for (const std::string& sql : takeStatements()) {
        EXPECT_EQ(sql.find("RkSn_PropEx_Define"), std::string::npos) << sql;
    }
}

// Sets only some of the fields; the others keep what a new record starts with, which the insert
// test below shows as empty texts and zeros. SortXH is 2.5 because that number has an exact binary
// form and can be compared with plain equality.
RkSn_Model_GouJianRec makeComponent(const std::string& itemId, const char* modelId) {
    RkSn_Model_GouJianRec component;
    std::strcpy(component.ItemID, itemId.c_str());
    std::strcpy(component.ModelID, modelId);
    std::strcpy(component.GJName, "梁");
    component.SortXH = 2.5;
    // 16711680 is 255 * 65536, so blue sits in the third byte and red in the lowest, where pure
    // red is simply 255.
    component.GjColor = 16711680;  // pure blue
    component.GjTransparency = 30;
    return component;
}

// Follows the way a model is replaced: delete its components by condition, then insert the new
// ones as a batch. The rows of the second model, M2, are there to show that neither step touches
// another model.
TEST_F(LocalDbTables, PublishingReplacesAModelsComponents) {
    std::vector<RkSn_Model_GouJianRec> old;
    for (int i = 0; i < 5; ++i) old.push_back(makeComponent("A" + std::to_string(i), "M1"));
    for (int i = 0; i < 3; ++i) old.push_back(makeComponent("B" + std::to_string(i), "M2"));
    ASSERT_EQ(LocalDb::InsertMultRkSn_Model_GouJian(old.data(), static_cast<int32_t>(old.size())), 1);
    ASSERT_EQ(LocalDb::DelRkSn_Model_GouJianByCnd("ModelID = 'M1'"), 1);
    // Five of the eight rows belonged to M1, so the three of M2 remain.
    EXPECT_EQ(rawText("SELECT count(*) FROM RkSn_Model_GouJian"), "3");
    takeStatements();

    // 100 new records whose 37th repeats the key of the first.
    std::vector<RkSn_Model_GouJianRec> fresh;
    for (int i = 0; i < 100; ++i) fresh.push_back(makeComponent("N" + std::to_string(i), "M1"));
    // Index 36 is the 37th record. It takes over the id "N0", which the table refuses as a
    // duplicate.
    std::strcpy(fresh[36].ItemID, fresh[0].ItemID);
    EXPECT_EQ(LocalDb::InsertMultRkSn_Model_GouJian(fresh.data(), 100), 0);
    EXPECT_EQ(takeStatements().size(), 37u);  // the rest are not tried
    // A failed batch is not undone: the 36 records before the duplicate stay in the table. A
    // caller that gets 0 has to expect a partly filled model and delete it before trying again.
    EXPECT_EQ(rawText("SELECT count(*) FROM RkSn_Model_GouJian WHERE ModelID='M1'"), "36");
    EXPECT_EQ(rawText("SELECT count(*) FROM RkSn_Model_GouJian WHERE ModelID='M2'"), "3");
    // A count of zero or less also gives 0, so a caller with nothing to insert has to handle that
    // before reading 0 as a failure.
    EXPECT_EQ(LocalDb::InsertMultRkSn_Model_GouJian(fresh.data(), 0), 0);
    EXPECT_EQ(LocalDb::InsertMultRkSn_Model_GouJian(fresh.data(), -3), 0);
    // The transaction was closed: later statements are committed on their own.
    ASSERT_EQ(LocalDb::DelRkSn_Model_GouJianByCnd("ModelID = 'M2'"), 1);
    // Only the 36 rows of M1 are left once the three of M2 are gone.
    EXPECT_EQ(rawText("SELECT count(*) FROM RkSn_Model_GouJian"), "36");
}

TEST_F(LocalDbTables, ComponentValuesAndPartialUpdates) {
    RkSn_Model_GouJianRec component = makeComponent("G1", "M1");
    ASSERT_EQ(LocalDb::InsertOneRkSn_Model_GouJian(&component), 1);
    // Reals are written with six decimals, integers bare, and unset texts as empty quotes rather
    // than null.
    EXPECT_EQ(takeStatements(),
              std::vector<std::string>({"INSERT INTO RkSn_Model_GouJian (ItemID,ModelID,GouJianID,ClassID,GJName,"
                                        "EntTypeCode,GouJianBH,ConsUniCode,SortXH,GjColor,GjReflex,GjTransparency) "
                                        "VALUES ('G1','M1','','','梁',0,'','',2.500000,16711680,0,30)"}));
    component.GjColor = 255;  // pure red
    component.GjTransparency = 70;
    // Changed in the record but left out of the list, so the stored value must remain 0. The full
    // update further down then writes the 5.
    component.GjReflex = 5;
    ASSERT_EQ(LocalDb::UpdateOneRkSn_Model_GouJian(&component, "GjColor,GjTransparency"), 1);
    EXPECT_EQ(takeStatements(), std::vector<std::string>({"update RkSn_Model_GouJian set GjColor=255,"
                                                          "GjTransparency=70 where ItemID='G1'"}));
    RkSn_Model_GouJianRec back;
    ASSERT_EQ(LocalDb::GetRkSn_Model_GouJianByItemID("G1", &back), 1);
    EXPECT_EQ(back.GjColor, 255);
    EXPECT_EQ(back.GjTransparency, 70);
    EXPECT_EQ(back.GjReflex, 0);
    EXPECT_EQ(back.SortXH, 2.5);
    takeStatements();
    ASSERT_EQ(LocalDb::UpdateOneRkSn_Model_GouJian(&component, ""), 1);
    // at(0) throws when nothing was recorded, which fails the test instead of reading past the
    // end.
    const std::string all = takeStatements().at(0);
    EXPECT_EQ(all, "update RkSn_Model_GouJian set ModelID='M1',GouJianID='',ClassID='',GJName='梁',EntTypeCode=0,"
                   "GouJianBH='',ConsUniCode='',SortXH=2.500000,GjColor=255,GjReflex=5,GjTransparency=70 "
                   "where ItemID='G1'");

    // A real below the sixth decimal is written as zero.
    RkSn_Model_EntTypeRec type;
    std::strcpy(type.ItemID, "E1");
    type.EntTypeCode = 12;
    std::strcpy(type.ModelID, "M1");
    // Six decimals turn 0.0000004 into 0.000000, so the value is lost for good when it is stored.
    type.SortXH = 0.0000004;
    ASSERT_EQ(LocalDb::InsertOneRkSn_Model_EntType(&type), 1);
    EXPECT_EQ(takeStatements(),
              std::vector<std::string>({"INSERT INTO RkSn_Model_EntType (ItemID,EntTypeCode,ModelID,EntTypeName,"
                                        "EntTypeGroupName,SortXH,Notes) VALUES ('E1',12,'M1','','',0.000000,'')"}));
    RkSn_Model_EntTypeRec typeBack;
    ASSERT_EQ(LocalDb::GetRkSn_Model_EntTypeByItemID("E1", &typeBack), 1);
    EXPECT_EQ(typeBack.SortXH, 0.0);
    EXPECT_EQ(typeBack.EntTypeCode, 12);
    EXPECT_STREQ(typeBack.ModelID, "M1");
}

TEST_F(LocalDbTables, WorkPackageTimes) {
    RkSn_SG_WorkPakRec pack;
    std::strcpy(pack.ItemID, "W1");
    // On insert -1 stands for the current time, while 0 is stored as the epoch itself. On update a
    // negative time means something else: the column is left out.
    pack.WP_StartTime = -1;
    pack.WP_EndTime = 0;
    // The clock is read before and after the insert, so the stored time can be checked as a range;
    // an exact comparison would fail whenever the second changes in between.
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(LocalDb::InsertOneRkSn_SG_WorkPak(&pack), 1);
    const std::time_t after = std::time(nullptr);
    RkSn_SG_WorkPakRec back;
    ASSERT_EQ(LocalDb::GetRkSn_SG_WorkPakByItemID("W1", &back), 1);
    EXPECT_GE(back.WP_StartTime, before);
    EXPECT_LE(back.WP_StartTime, after);
    EXPECT_EQ(back.WP_EndTime, 0);
    // Read as raw text to show that 0 is stored as a real local date-time and not as null.
    EXPECT_EQ(rawText("SELECT WP_EndTime FROM RkSn_SG_WorkPak"), "1970-01-01 08:00:00");

    RkSn_SG_WorkPakGouJianRec progress;
    std::strcpy(progress.ItemID, "G1");
    progress.WPG_ProgRatio = 0.75;
    progress.WPG_RealEndTime = 1700000000;
    ASSERT_EQ(LocalDb::InsertOneRkSn_SG_WorkPakGouJian(&progress), 1);
    takeStatements();
    progress.WPG_State = 3;
    // The time is listed but negative, so only WPG_State reaches the statement, and the 1700000000
    // stored before must survive.
    progress.WPG_RealEndTime = -1;
    ASSERT_EQ(LocalDb::UpdateOneRkSn_SG_WorkPakGouJian(&progress, "WPG_State,WPG_RealEndTime"), 1);
    EXPECT_EQ(takeStatements(),
              std::vector<std::string>({"update RkSn_SG_WorkPakGouJian set WPG_State=3 where ItemID='G1'"}));
    // With its only column dropped there is nothing left to set, and the call reports 0.
    EXPECT_EQ(LocalDb::UpdateOneRkSn_SG_WorkPakGouJian(&progress, "WPG_RealEndTime"), 0);
    RkSn_SG_WorkPakGouJianRec progressBack;
    ASSERT_EQ(LocalDb::GetRkSn_SG_WorkPakGouJianByItemID("G1", &progressBack), 1);
    EXPECT_EQ(progressBack.WPG_RealEndTime, 1700000000);
    EXPECT_EQ(progressBack.WPG_State, 3);
    EXPECT_EQ(progressBack.WPG_ProgRatio, 0.75);

    // Stored date-times that are not valid, day zero or before 1970 read as 0.
    rawExec("UPDATE RkSn_SG_WorkPakGouJian SET WPG_StartTime='bad', WPG_EndTime='1899-12-30 00:00:00', "
            "WPG_RealStartTime='1969-06-01 00:00:00'");
    ASSERT_EQ(LocalDb::GetRkSn_SG_WorkPakGouJianByItemID("G1", &progressBack), 1);
    EXPECT_EQ(progressBack.WPG_StartTime, 0);
    EXPECT_EQ(progressBack.WPG_EndTime, 0);
    // June 1969 would give a negative number. Reading it as 0 matters because a negative time in a
    // record makes a later update skip that column.
    EXPECT_EQ(progressBack.WPG_RealStartTime, 0);

    // Deleting a package by its item id leaves its children and progress rows.
    RkSn_SG_WorkPakRec child;
    std::strcpy(child.ItemID, "W2");
    std::strcpy(child.WP_ParentID, "W1");
    ASSERT_EQ(LocalDb::InsertOneRkSn_SG_WorkPak(&child), 1);
    // Nothing cascades: W2 stays although its parent is gone, and so does the progress row. A
    // caller that wants them removed must delete them itself.
    ASSERT_EQ(LocalDb::DelRkSn_SG_WorkPakByItemID("W1"), 1);
    EXPECT_EQ(rawText("SELECT group_concat(ItemID) FROM RkSn_SG_WorkPak"), "W2");
    EXPECT_EQ(rawText("SELECT count(*) FROM RkSn_SG_WorkPakGouJian"), "1");
}

TEST_F(LocalDbTables, MonitoringFieldListsMatchEachTablesOwnColumns) {
    RkSn_Monitor_ResultRec result;
    std::strcpy(result.ItemID, "R1");
    ASSERT_EQ(LocalDb::InsertOneRkSn_Monitor_Result(&result), 1);
    // A name that this table does not know selects no column, which ends like an empty selection
    // with 0. The row itself exists, so the list is the only reason.
    EXPECT_EQ(LocalDb::UpdateOneRkSn_Monitor_Result(&result, "Notes"), 0);

    RkSn_Monitor_ProjectRec projectPoint;
    std::strcpy(projectPoint.ItemID, "P1");
    ASSERT_EQ(LocalDb::InsertOneRkSn_Monitor_Project(&projectPoint), 1);
    // The same name is accepted for RkSn_Monitor below: a list is checked against the columns of
    // its own table, not against those of related ones.
    EXPECT_EQ(LocalDb::UpdateOneRkSn_Monitor_Project(&projectPoint, "MON_RotAngleH"), 0);
    RkSn_MonitorRec point;
    std::strcpy(point.ItemID, "M1");
    // Has seven decimals, one more than is written, so it comes back rounded up to 0.123457.
    point.MON_InsPointX = 0.1234567;
    ASSERT_EQ(LocalDb::InsertOneRkSn_Monitor(&point), 1);
    point.MON_RotAngleH = 45.5;
    takeStatements();
    EXPECT_EQ(LocalDb::UpdateOneRkSn_Monitor(&point, "MON_RotAngleH"), 1);
    EXPECT_EQ(LocalDb::UpdateOneRkSn_Monitor(&point, "mon_bh"), 1);
    EXPECT_EQ(takeStatements(),
              std::vector<std::string>({"update RkSn_Monitor set MON_RotAngleH=45.500000 where ItemID='M1'",
                                        "update RkSn_Monitor set MON_BH='' where ItemID='M1'"}));
    RkSn_MonitorRec pointBack;
    ASSERT_EQ(LocalDb::GetRkSn_MonitorByItemID("M1", &pointBack), 1);
    EXPECT_EQ(pointBack.MON_InsPointX, 0.123457);

    RkSn_Monitor_CameraRec camera;
    std::strcpy(camera.ItemID, "C1");
    ASSERT_EQ(LocalDb::InsertOneRkSn_Monitor_Camera(&camera), 1);
    std::strcpy(camera.MC_VenderID, "V1");
    std::strcpy(camera.MON_DetailURL, "http://x/y");
    takeStatements();
    // The camera table knows this column as MC_VenderID; the near miss is refused, not matched
    // loosely.
    EXPECT_EQ(LocalDb::UpdateOneRkSn_Monitor_Camera(&camera, "MonitorVenderID"), 0);
    EXPECT_EQ(LocalDb::UpdateOneRkSn_Monitor_Camera(&camera, "MC_VenderID,MON_DetailURL"), 1);
    // Takes the last statement, so the check does not depend on whether the refused call before it
    // recorded one.
    EXPECT_EQ(takeStatements().back(),
              "update RkSn_Monitor_Camera set MC_VenderID='V1',MON_DetailURL='http://x/y' where ItemID='C1'");

    RkSn_Monitor_TimeRec time;
    std::strcpy(time.ItemID, "T1");
    time.TimeValue = 1700000000;
    ASSERT_EQ(LocalDb::InsertOneRkSn_Monitor_Time(&time), 1);
    // -5 is left out just like -1, so the update has no column to set.
    time.TimeValue = -5;
    EXPECT_EQ(LocalDb::UpdateOneRkSn_Monitor_Time(&time, "TimeValue"), 0);
}

// TM_BH and TSK_BH look alike but differ in type: the team's is an integer and the task's a text.
// The difference shows in the statements, where 12 stands bare for the team and quoted for the
// task.
TEST_F(LocalDbTables, TeamNumbersAreIntegersTaskNumbersTexts) {
    RkSn_SG_TeamRec team;
    std::strcpy(team.ItemID, "TM1");
    team.TM_BH = 12;
    ASSERT_EQ(LocalDb::InsertOneRkSn_SG_Team(&team), 1);
    RkSn_SG_TaskRec task;
    std::strcpy(task.ItemID, "T1");
    std::strcpy(task.TSK_BH, "12");
    std::strcpy(task.WP_BH, "7");
    ASSERT_EQ(LocalDb::InsertOneRkSn_SG_Task(&task), 1);
    const std::vector<std::string> inserts = takeStatements();
    ASSERT_EQ(inserts.size(), 2u);
    // Only a part of the statement is compared, enough to fix the number's place as the fifth
    // value and its missing quotes. The times of the record are not pinned down here.
    EXPECT_NE(inserts[0].find("VALUES ('TM1','','','',12,"), std::string::npos) << inserts[0];
    EXPECT_NE(inserts[1].find("VALUES ('T1','','','','','12',"), std::string::npos) << inserts[1];
    // WP_BH is a text as well, so the 7 appears in quotes.
    EXPECT_NE(inserts[1].find(",'7','',''"), std::string::npos) << inserts[1];
    team.TM_BH = 13;
    ASSERT_EQ(LocalDb::UpdateOneRkSn_SG_Team(&team, "TM_BH"), 1);
    EXPECT_EQ(takeStatements(), std::vector<std::string>({"update RkSn_SG_Team set TM_BH=13 where ItemID='TM1'"}));

    RkSn_SG_TaskDocRec doc;
    std::strcpy(doc.ItemID, "D1");
    doc.SortXH = 3;
    ASSERT_EQ(LocalDb::InsertOneRkSn_SG_TaskDoc(&doc), 1);
    // The closing bracket right after the number shows that SortXH is the last column, and that
    // the integer 3 is written as a real.
    EXPECT_NE(takeStatements().at(0).find(",3.000000)"), std::string::npos);
}

}  // namespace
