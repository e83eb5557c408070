/*
 * Runs the CloudDb table operations against the server that CloudPeerFixture provides and reads
 * the rows back, so the statements are judged by what is stored and not by their wording. The
 * round trip goes through a list of type-erased operations, one entry for each table, while the
 * other tests call the typed functions directly. Several tests count whole tables, so they rely on
 * finding them empty at the start. The last test also opens a local database in the fixture's
 * folder and carries a model from there to the server through one CTableSet.
 */
#include "CloudDbTestSupport.h"
#include "RkSnTestRecords.h"

#include "cloud/clouddb/CloudDbTables.h"
#include "cloud/localdb/LocalDbAccess.h"
#include "cloud/localdb/LocalDbTables.h"
#include "cloud/schema/RkSnFields.h"
#include "cloud/tableset/TableSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <set>

namespace {

// The operations of one table reached through its description.
struct TableOps {
    const RkSnTable* table;
    std::function<int32_t(const void*)> insertOne;
    std::function<int32_t(const void*, int32_t)> insertMult;
    // The array comes back as an untyped pointer, which the caller owns and must hand to release
    // of the same entry.
    std::function<void*(const std::string&, int32_t*, int32_t*)> load;
    std::function<int32_t(const std::string&, void*)> getByItemId;
    // Casts back to the record type before delete[], because an array cannot be deleted through a
    // void pointer.
    std::function<void(void*)> release;
};

// Builds the list by including the table definitions with RKSN_TABLE expanding to one entry and
// the column macros to nothing. RKSN_VIEW is empty too, so a view gets no entry: it has no insert
// functions to bind. A table added to the definitions is therefore covered without a change here.
std::vector<TableOps> allTables() {
    return {
#define RKSN_TABLE(T)                                                                                           \
    {&rkSnTableOf<T##Rec>(),                                                                                    \
     [](const void* record) { return CloudDb::InsertOne##T(static_cast<const T##Rec*>(record)); },              \
     [](const void* records, int32_t n) { return CloudDb::InsertMult##T(static_cast<const T##Rec*>(records), n); }, \
     [](const std::string& condition, int32_t* count, int32_t* error) -> void* {                                \
         return CloudDb::Load##T##ByCnd(condition, count, "", error);                                           \
     },                                                                                                         \
     [](const std::string& itemId, void* record) {                                                              \
         return CloudDb::Get##T##ByItemID(itemId, static_cast<T##Rec*>(record));                                \
     },                                                                                                         \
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

// Compares column by column instead of the whole record, so padding between fields cannot cause a
// difference. The full width of a column is compared, so the bytes behind a text's terminator have
// to match as well.
void expectSameFields(const RkSnTable& table, const void* actual, const void* expected) {
    const unsigned char* a = static_cast<const unsigned char*>(actual);
    const unsigned char* e = static_cast<const unsigned char*>(expected);
    for (std::size_t c = 0; c < table.columnCount; ++c) {
        const RkSnColumn& column = table.columns[c];
        EXPECT_EQ(std::memcmp(a + column.offset, e + column.offset, column.width), 0) << table.name << "." << column.name;
    }
}

using CloudDbServer = CloudPeerFixture;

TEST_F(CloudDbServer, EveryTableRoundTripsThroughTheServer) {
    const std::vector<TableOps> tables = allTables();
    // The schema count includes the one view, which allTables leaves out.
    ASSERT_EQ(tables.size(), kRkSnTableCount - 1);
    for (const TableOps& ops : tables) {
        SCOPED_TRACE(ops.table->name);
        const std::size_t size = ops.table->recordSize;
        // Records are held as raw bytes because their type is known only through the description;
        // second is laid out as an array of two, the form insertMult expects.
        std::vector<unsigned char> first(size, 0), second(2 * size, 0);
        fillRecord(*ops.table, first.data(), 1);
        fillRecord(*ops.table, second.data(), 2);
        fillRecord(*ops.table, second.data() + size, 3);
        ASSERT_EQ(ops.insertOne(first.data()), 1);
        // The batch insert answers 1 for success, not the number of rows, although two records are
        // sent.
        ASSERT_EQ(ops.insertMult(second.data(), 2), 1);

        int32_t count = 0;
        int32_t error = -1;
        // The order clause travels inside the condition. The comparisons below need it, as they
        // expect the rows in the order of seeds 1, 2 and 3.
        void* loaded = ops.load("1=1 order by ItemID", &count, &error);
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(count, 3);
        EXPECT_EQ(error, 0);
        const unsigned char* rows = static_cast<const unsigned char*>(loaded);
        expectSameFields(*ops.table, rows, first.data());
        expectSameFields(*ops.table, rows + size, second.data());
        expectSameFields(*ops.table, rows + 2 * size, second.data() + size);
        ops.release(loaded);

        std::vector<unsigned char> one(size, 0);
        // The first column of each table has to be ItemID for this lookup to work. The third
        // record is used, so a lookup that ignored the key and took the first row would be
        // noticed.
        ASSERT_EQ(ops.getByItemId(std::string(rkSnGetText(second.data() + size, ops.table->columns[0])), one.data()), 1);
        expectSameFields(*ops.table, one.data(), second.data() + size);
    }
}

TEST_F(CloudDbServer, ViewShowsEachWorkRecordWithItsTask) {
    RkSn_SG_TaskRec task;
    fillRecord(rkSnTableOf<RkSn_SG_TaskRec>(), &task, 1);
    std::strcpy(task.TSK_ID, "T1");
    std::strcpy(task.ModelID, "M1");
    ASSERT_EQ(CloudDb::InsertOneRkSn_SG_Task(&task), 1);
    RkSn_SG_TaskWorkInfoRec info;
    fillRecord(rkSnTableOf<RkSn_SG_TaskWorkInfoRec>(), &info, 2);
    // InfoID takes the value of the task's TSK_ID, and both rows share ModelID, which ties the
    // work record to its task. The different seeds, 1 and 2, let the checks below tell which of
    // the two rows a column came from.
    std::strcpy(info.InfoID, "T1");
    std::strcpy(info.ModelID, "M1");
    ASSERT_EQ(CloudDb::InsertOneRkSn_SG_TaskWorkInfo(&info), 1);

    int32_t count = 0;
    int32_t error = -1;
    std::unique_ptr<View_RkSn_SG_TaskWorkInfoRec[]> rows(
        CloudDb::LoadView_RkSn_SG_TaskWorkInfoByCnd("ModelID='M1'", &count, "", &error));
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(rows[0].TWI_Info, info.TWI_Info);
    EXPECT_EQ(rows[0].TWI_Time, info.TWI_Time);
    EXPECT_STREQ(rows[0].TSK_Name, task.TSK_Name);
    EXPECT_EQ(rows[0].TSK_RealEndTime, task.TSK_RealEndTime);
    EXPECT_DOUBLE_EQ(rows[0].TSK_ProgRatio, task.TSK_ProgRatio);
    EXPECT_STREQ(rows[0].WP_ID, task.WP_ID);
    View_RkSn_SG_TaskWorkInfoRec top;
    EXPECT_EQ(CloudDb::GetTopView_RkSn_SG_TaskWorkInfoByCnd("InfoID='T1'", &top, "", &error), 1);
    // Both reads must give the same bytes over the whole record, padding included.
    EXPECT_EQ(std::memcmp(&top, &rows[0], sizeof top), 0);
    // A condition that matches nothing gives a null array with count 0 and error 0; only the error
    // flag separates this from a failed select.
    EXPECT_EQ(CloudDb::LoadView_RkSn_SG_TaskWorkInfoByCnd("ModelID='none'", &count, "", &error), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(error, 0);
}

// Follows the two special time values through storage: -1 is written as the server's current time
// and 0 as null, which reads back as 0.
TEST_F(CloudDbServer, TimesNullsAndTheServersClock) {
    RkSn_SG_TaskDocRec doc;
    std::strcpy(doc.ItemID, "D1");
    doc.TSKD_UpTime = -1;
    RkSn_SG_TaskDocRec none;
    std::strcpy(none.ItemID, "D2");
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(CloudDb::InsertOneRkSn_SG_TaskDoc(&doc), 1);
    ASSERT_EQ(CloudDb::InsertOneRkSn_SG_TaskDoc(&none), 1);
    RkSn_SG_TaskDocRec back;
    ASSERT_EQ(CloudDb::GetRkSn_SG_TaskDocByItemID("D1", &back), 1);
    // The stored time has to lie between two readings of the test's own clock. Both bounds are
    // inclusive because the values are whole seconds.
    EXPECT_GE(back.TSKD_UpTime, before);
    EXPECT_LE(back.TSKD_UpTime, std::time(nullptr));
    ASSERT_EQ(CloudDb::GetRkSn_SG_TaskDocByItemID("D2", &back), 1);
    EXPECT_EQ(back.TSKD_UpTime, 0) << "stored as null";
    netcalltest::QueryTable stored;
    // Asks the engine directly, since a record read shows 0 both for a null and for a stored zero.
    ASSERT_TRUE(m_engine->Query("select TSKD_UpTime from RkSn_SG_TaskDoc where ItemID='D2'", stored));
    ASSERT_EQ(stored.rows.size(), 1u);
    EXPECT_FALSE(stored.rows[0][0].has_value());

    // The one-row update sets a time of 0 to the server's clock.
    ASSERT_EQ(CloudDb::UpdateOneRkSn_SG_TaskDoc(&none, "TSKD_UpTime"), 1);
    ASSERT_EQ(CloudDb::GetRkSn_SG_TaskDocByItemID("D2", &back), 1);
    EXPECT_GE(back.TSKD_UpTime, before);
}

TEST_F(CloudDbServer, TopRowFollowsTheConditionsOrder) {
    RkSn_Monitor_TimeRec times[3];
    for (int i = 0; i < 3; ++i) {
        std::snprintf(times[i].ItemID, sizeof times[i].ItemID, "T%d", i);
        times[i].TimeId = 40 - i * 20 + (i == 2 ? 41 : 0);  // 40, 20, 41
    }
    EXPECT_EQ(CloudDb::GetOneMaxID("RkSn_Monitor_Time", "TimeId"), 1) << "over an empty table";
    ASSERT_EQ(CloudDb::InsertMultRkSn_Monitor_Time(times, 3), 1);
    // The function gives the next free number: the largest TimeId is 41, so the answer is 42, and
    // an empty table gives 1.
    EXPECT_EQ(CloudDb::GetOneMaxID("RkSn_Monitor_Time", "TimeId"), 42);
    RkSn_Monitor_TimeRec top;
    // The condition leaves 40 and 20, and the descending order puts 40 first, which is row T0.
    // Without the order clause the choice of row would be up to the server.
    ASSERT_EQ(CloudDb::GetTopRkSn_Monitor_TimeByCnd("TimeId<41 order by TimeId desc", &top), 1);
    EXPECT_STREQ(top.ItemID, "T0");
    EXPECT_EQ(CloudDb::SelectOneInt("select count(*) from RkSn_Monitor_Time", 1), 3);
}

TEST_F(CloudDbServer, AFailingBatchLeavesNoneOfItsRows) {
    RkSn_Model_GouJianRec parts[3];
    for (int i = 0; i < 3; ++i) {
        std::snprintf(parts[i].ItemID, sizeof parts[i].ItemID, "G%d", i);
    }
    std::strcpy(parts[2].ItemID, "G0");  // the key of the first again
    // The first two rows are valid by themselves, so the count of 0 below shows that they were
    // rolled back with the third.
    EXPECT_EQ(CloudDb::InsertMultRkSn_Model_GouJian(parts, 3), 0);
    EXPECT_EQ(CloudDb::SelectOneInt("select count(*) from RkSn_Model_GouJian", 1), 0);
    EXPECT_EQ(CloudDb::InsertMultRkSn_Model_GouJian(parts, 0), 1) << "an empty batch is accepted";
    EXPECT_EQ(CloudDb::InsertMultRkSn_Model_GouJian(parts, 2), 1) << "the connection is usable again";
    EXPECT_EQ(CloudDb::SelectOneInt("select count(*) from RkSn_Model_GouJian", 1), 2);
    // Of the two stored rows G1 is coloured and G0 deleted, so the one row loaded afterwards
    // proves both statements.
    EXPECT_EQ(CloudDb::UpdateRkSn_Model_GouJianByCnd("GjColor=255", "ItemID='G1'"), 1);
    EXPECT_EQ(CloudDb::DelRkSn_Model_GouJianByItemID("G0"), 1);
    int32_t count = 0;
    std::unique_ptr<RkSn_Model_GouJianRec[]> rows(CloudDb::LoadRkSn_Model_GouJianByCnd("1=1", &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(rows[0].GjColor, 255);
    int32_t error = 0;
    EXPECT_EQ(CloudDb::LoadRkSn_Model_GouJianByCnd("no such column = 1", &count, "", &error), nullptr);
    EXPECT_EQ(error, 1);
}

TEST_F(CloudDbServer, ATableSetCopiesAModelsComponentsFromTheLocalDatabase) {
    const std::filesystem::path local = m_folder / "main.db";
    ASSERT_TRUE(createRkSnDatabase(local.string()));
    CTableSet set;
    ASSERT_EQ(set.OpenDB(local.string()), 1);
    std::vector<RkSn_Model_GouJianRec> parts(150);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        fillRecord(rkSnTableOf<RkSn_Model_GouJianRec>(), &parts[i], static_cast<int>(i) + 1);
        // Indexes 0 to 139 belong to the model to be copied and the last ten to another, so a read
        // that ignored the model would give 150 instead of 140.
        std::strcpy(parts[i].ModelID, i < 140 ? "local-model" : "another-model");
    }
    ASSERT_EQ(LocalDb::InsertMultRkSn_Model_GouJian(parts.data(), 150), 1);
    // The server holds an earlier upload of the model and a row of another.
    RkSn_Model_GouJianRec earlier, other;
    std::strcpy(earlier.ItemID, "earlier");
    std::strcpy(earlier.ModelID, "cloud-model");
    std::strcpy(other.ItemID, "other");
    std::strcpy(other.ModelID, "other-model");
    ASSERT_EQ(CloudDb::InsertOneRkSn_Model_GouJian(&earlier), 1);
    ASSERT_EQ(CloudDb::InsertOneRkSn_Model_GouJian(&other), 1);

    set.m_strModelID = "local-model";
    // Reads from the local file, as m_bCloudDb is not yet set. The set adds its m_strModelID to
    // the condition given here, so the model must be chosen before the call.
    ASSERT_EQ(set.ReadRkSn_Model_GouJian("1=1 order by ItemID", 1), 1);
    ASSERT_EQ(set.m_nRkSn_Model_GouJian, 140);
    // From here the same set works on the server. Flag and model id are changed only after the
    // read, so the records in memory are written under the new model id.
    set.m_bCloudDb = 1;
    set.m_strModelID = "cloud-model";
    ASSERT_EQ(set.WriteRkSn_Model_GouJian("", 1), 1);

    int32_t count = 0;
    std::unique_ptr<RkSn_Model_GouJianRec[]> stored(
        CloudDb::LoadRkSn_Model_GouJianByCnd("ModelID='cloud-model' order by GouJianID", &count));
    ASSERT_EQ(count, 140) << "the earlier upload was replaced";
    std::set<std::string> ids;
    for (int32_t i = 0; i < count; ++i) {
        ids.insert(stored[i].ItemID);
        RkSn_Model_GouJianRec* copied = set.FindRkSn_Model_GouJian(stored[i].GouJianID);
        ASSERT_NE(copied, nullptr);
        // The rows were selected by the cloud model id, so equal bytes mean that the write also
        // changed ModelID in the set's own records, which were read as local-model.
        EXPECT_EQ(std::memcmp(copied, &stored[i], sizeof stored[i]), 0) << "the server row is the set's record";
    }
    EXPECT_EQ(ids.size(), 140u);
    EXPECT_EQ(ids.count("earlier"), 0u);
    // Replacing the earlier upload must delete by model and leave the rows of other models in
    // place.
    EXPECT_EQ(CloudDb::SelectOneInt("select count(*) from RkSn_Model_GouJian where ModelID='other-model'", 1), 1);
}

}  // namespace
