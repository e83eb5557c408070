/*
 * Checks the table writers and the publish binding against a stub library that records each call
 * with its condition text, row count and record bytes. The tests gather rows through a writer, run
 * WriteAll and compare the recorded calls and the messages shown. Most of them construct a binding
 * or writer of their own; the missing-library test goes through the process-wide Instance(), which
 * is why the fixture resets it afterwards.
 */
#include "viewer/publish/CloudPublishBinding.h"

#include "PublishTestSupport.h"

#include "cloud/tables/RkSnWideRecords.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// A component row carrying its list index in GouJianID and EntTypeCode.
RkSn_Model_GouJianRecW numberedComponentRow(int index) {
    RkSn_Model_GouJianRecW row;
    // The letter repeats after 26 rows (index 27 gives "GJB" again, like index 1), so only
    // EntTypeCode tells all rows of a large batch apart.
    const std::u16string id = u"GJ" + std::u16string(1, static_cast<char16_t>(u'A' + index % 26));
    std::memcpy(row.GouJianID, id.data(), id.size() * 2);
    row.EntTypeCode = index;
    return row;
}

class CloudBindingTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The binding and its library path outlive a test. The binding is dropped and the path set
        // back, so that the next Instance() loads the stub and not the file a test chose.
        CloudPublishBinding::ResetInstance();
        CloudPublishBinding::SetLibraryFile(StubVaultFile());
    }

    PromptRecorder mPrompts;
    StubVaultAccess mVault;
};

}  // namespace

// Names and condition are built from the writer's strings alone, so a null module is enough here.
TEST(CloudTableWriterNames, FunctionNamesAndModelCondition) {
    CloudTableWriter classes(nullptr, "RkSn", "Model_", "GouJianClass", u"");
    EXPECT_EQ(classes.InsertFunctionName(), "_InsertMultRkSn_Model_GouJianClass");
    EXPECT_EQ(classes.DeleteFunctionName(), "_DelRkSn_Model_GouJianClassByCnd");
    EXPECT_EQ(classes.ModelCondition(), u"ModelID = ''");

    // An empty middle leaves just the underscore after the prefix. Each of the three quotes in the
    // id is doubled on its own, which makes six in the condition.
    CloudTableWriter quoted(nullptr, "RkSn", "", "Prop", u"a'b''c");
    EXPECT_EQ(quoted.InsertFunctionName(), "_InsertMultRkSn_Prop");
    EXPECT_EQ(quoted.DeleteFunctionName(), "_DelRkSn_PropByCnd");
    EXPECT_EQ(quoted.ModelCondition(), u"ModelID = 'a''b''''c'");

    // 32 hexadecimal digits, 4 hyphens and 2 braces make 38.
    EXPECT_EQ(NewBracedGuidText().size(), 38u);
    EXPECT_NE(NewBracedGuidText(), NewBracedGuidText());
}

TEST_F(CloudBindingTest, WritersAreBoundToTheirTables) {
    CloudPublishBinding binding(StubVaultFile());
    EXPECT_TRUE(mPrompts.texts().empty());
    EXPECT_EQ(binding.Writer(0), nullptr);
    binding.CreateTableWriters();
    // A sample of the 18 slots with both ends, 0 and 17, so that a table added or left out in
    // between shows up as a shifted name.
    const struct {
        int slot;
        const char* insert;
    } cases[] = {{CloudPublishBinding::kEntTypeWriter, "_InsertMultRkSn_Model_EntType"},
                 {CloudPublishBinding::kClassWriter, "_InsertMultRkSn_Model_GouJianClass"},
                 {CloudPublishBinding::kComponentWriter, "_InsertMultRkSn_Model_GouJian"},
                 {3, "_InsertMultRkSn_PorpEx_Define"},
                 {5, "_InsertMultRkSn_Monitor"},
                 {16, "_InsertMultView_RkSn_SG_TaskWorkInfo"},
                 {CloudPublishBinding::kPropertyWriter, "_InsertMultRkSn_Prop"}};
    for (const auto& c : cases) {
        // Asserted, not expected: the next line dereferences the writer.
        ASSERT_NE(binding.Writer(c.slot), nullptr) << c.slot;
        EXPECT_EQ(binding.Writer(c.slot)->InsertFunctionName(), c.insert);
    }
    EXPECT_NE(binding.LoaderFunction("_OpenLocalDB"), nullptr);
    EXPECT_EQ(binding.LoaderFunction("_NoSuchFunction"), nullptr);
    binding.DeleteTableWriters();
    EXPECT_EQ(binding.Writer(CloudPublishBinding::kClassWriter), nullptr);
}

TEST_F(CloudBindingTest, RowsAreWrittenInBatchesOfAHundred) {
    CloudPublishBinding binding(StubVaultFile());
    binding.CreateTableWriters();
    CloudTableWriter& writer = *binding.Writer(CloudPublishBinding::kComponentWriter);
    // The cases cover no batch at all, an exact multiple, which must not be followed by an empty
    // batch, and a short last batch.
    const struct {
        int rows;
        std::vector<int32_t> batches;
    } cases[] = {{0, {}}, {100, {100}}, {250, {100, 100, 50}}};
    for (const auto& c : cases) {
        // Recorded calls and gathered rows would both carry over from the case before and spoil
        // the counts.
        mVault.state() = {};
        writer.ClearRows();
        for (int i = 0; i < c.rows; ++i) writer.AddRow(numberedComponentRow(i));
        EXPECT_TRUE(writer.WriteAll()) << c.rows;

        // The model's rows are deleted first, even without rows to write.
        ASSERT_FALSE(mVault.state().calls.empty());
        EXPECT_EQ(mVault.state().calls.front().function, "_DelRkSn_Model_GouJianByCnd");
        EXPECT_EQ(mVault.state().calls.front().text, u"ModelID = ''");
        const auto inserts = mVault.callsOf("_InsertMultRkSn_Model_GouJian");
        std::vector<int32_t> counts;
        // Runs on across the batches: the first row of the third batch must carry 200.
        int index = 0;
        for (const StubVaultCall& call : inserts) {
            counts.push_back(call.count);
            // Guards the pointer arithmetic below against a buffer shorter than the count claims.
            ASSERT_EQ(call.records.size(), sizeof(RkSn_Model_GouJianRecW) * static_cast<std::size_t>(call.count));
            for (int32_t r = 0; r < call.count; ++r, ++index) {
                const std::byte* record = call.records.data() + sizeof(RkSn_Model_GouJianRecW) * r;
                const std::u16string itemId = RecordText(record, offsetof(RkSn_Model_GouJianRecW, ItemID), 51);
                EXPECT_EQ(itemId.size(), 38u);
                EXPECT_EQ(itemId.front(), u'{');
                EXPECT_EQ(itemId.back(), u'}');
                EXPECT_EQ(RecordText(record, offsetof(RkSn_Model_GouJianRecW, ModelID), 51), u"");
                // The rows keep their order and their own fields.
                int32_t code;
                // Copied out because a field in the byte buffer need not be aligned for a direct
                // read.
                std::memcpy(&code, record + offsetof(RkSn_Model_GouJianRecW, EntTypeCode), 4);
                EXPECT_EQ(code, index);
            }
        }
        EXPECT_EQ(counts, c.batches) << c.rows;
    }
    EXPECT_TRUE(mPrompts.texts().empty());
}

TEST_F(CloudBindingTest, AFailingBatchStopsTheWriterAndKeepsEarlierBatches) {
    CloudPublishBinding binding(StubVaultFile());
    binding.CreateTableWriters();
    CloudTableWriter& writer = *binding.Writer(CloudPublishBinding::kComponentWriter);
    for (int i = 0; i < 250; ++i) writer.AddRow(numberedComponentRow(i));
    // Makes the second insert call fail. Of the batches starting at rows 0, 100 and 200, the first
    // is written, the second fails and the third is not tried, so two calls are recorded.
    mVault.state().failingInsert = 2;

    EXPECT_FALSE(writer.WriteAll());
    const auto inserts = mVault.callsOf("_InsertMultRkSn_Model_GouJian");
    ASSERT_EQ(inserts.size(), 2u);
    EXPECT_EQ(inserts[0].count, 100);
    EXPECT_EQ(inserts[1].count, 100);
    // The message gives the failing batch's first row and its size, not the total of 250. The
    // double underscore comes from the middle "Model_" followed by the separator.
    EXPECT_THAT(mPrompts.texts(), ElementsAre(L"写出“Model__GouJian 数据[100](共100条)”时发生错误。"));
    EXPECT_EQ(mPrompts.responder->messageBoxes().front().flags, platform::MB_OK);
}

TEST_F(CloudBindingTest, AGivenConditionReplacesTheModelCondition) {
    CloudPublishBinding binding(StubVaultFile());
    // Built directly because the binding's own model id is empty, and this test needs one with a
    // quote in it.
    CloudTableWriter writer(binding.module(), "RkSn", "Model_", "EntType", u"m'1");
    EXPECT_TRUE(writer.WriteAll());
    EXPECT_TRUE(writer.WriteAll(u"EntTypeCode = 3"));
    const auto deletes = mVault.callsOf("_DelRkSn_Model_EntTypeByCnd");
    ASSERT_EQ(deletes.size(), 2u);
    EXPECT_EQ(deletes[0].text, u"ModelID = 'm''1'");
    // The given condition arrives as it is, with no model condition added to it.
    EXPECT_EQ(deletes[1].text, u"EntTypeCode = 3");

    // The type row keeps its ModelID behind the type code.
    RkSn_Model_EntTypeRecW row;
    row.EntTypeCode = 7;
    writer.AddRow(row);
    EXPECT_TRUE(writer.WriteAll());
    const auto inserts = mVault.callsOf("_InsertMultRkSn_Model_EntType");
    // Of the three WriteAll calls only the last had a row, hence a single insert.
    ASSERT_EQ(inserts.size(), 1u);
    const std::byte* record = inserts[0].records.data();
    // The row carries the id with its single quote; doubling is for the condition text only. The
    // type code is checked too, to show that filling ModelID left the field before it intact.
    EXPECT_EQ(RecordText(record, offsetof(RkSn_Model_EntTypeRecW, ModelID), 51), u"m'1");
    int32_t code;
    std::memcpy(&code, record + offsetof(RkSn_Model_EntTypeRecW, EntTypeCode), 4);
    EXPECT_EQ(code, 7);
}

TEST_F(CloudBindingTest, AMissingLibraryIsReportedOnceAndEveryWriterWithRowsFails) {
    CloudPublishBinding::SetLibraryFile(StubVaultFile().parent_path() / "NoSuchVault.so");
    CloudPublishBinding& binding = CloudPublishBinding::Instance();
    // The second call returns the same object and adds no message, which shows that a failed load
    // is not tried again.
    EXPECT_EQ(&CloudPublishBinding::Instance(), &binding);
    const auto texts = mPrompts.texts();
    // One message for the binding's own load and one for the loader's.
    ASSERT_EQ(texts.size(), 2u);
    for (const std::wstring& text : texts) EXPECT_THAT(text, StartsWith(L"加载NoSuchVault.so 失败!\r\nErrorCode: "));
    EXPECT_EQ(mPrompts.responder->messageBoxes().front().flags & platform::MB_ICONMASK, platform::MB_ICONERROR);
    EXPECT_EQ(binding.LoaderFunction("_SetCurDbType"), nullptr);

    mPrompts.responder->clear();
    binding.CreateTableWriters();
    // Without rows the answer is true even though the delete function could not be called; only a
    // failing insert makes it false.
    EXPECT_TRUE(binding.Writer(CloudPublishBinding::kClassWriter)->WriteAll());
    binding.Writer(CloudPublishBinding::kComponentWriter)->AddRow(numberedComponentRow(0));
    EXPECT_FALSE(binding.Writer(CloudPublishBinding::kComponentWriter)->WriteAll());
    EXPECT_THAT(mPrompts.texts(), ElementsAre(L"写出“Model__GouJian 数据[0](共1条)”时发生错误。"));
    EXPECT_TRUE(mVault.state().calls.empty());
}
