#include "viewer/publish/PublishRows.h"

#include "PublishTestSupport.h"

#include "viewer/common/tests/ViewerDocumentTest.h"
#include "viewer/publish/CloudPublishBinding.h"

#include "cloud/tables/RkSnWideRecords.h"
#include "database/RkDbEntity.h"
#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/TextRecords.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using ::testing::ElementsAre;

namespace {

// Turns bytes into hex text so that a failed comparison prints the differing records in readable
// form. The buffer holds two digits and the terminator.
std::string hexOf(const std::byte* bytes, std::size_t size) {
    std::string hex;
    char pair[3];
    for (std::size_t i = 0; i < size; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(bytes[i]));
        hex += pair;
    }
    return hex;
}


// Each test starts with an empty GUID index, an empty call record and new table writers. The index
// is a singleton that outlives the fixture, so it is cleared on both sides of a test; otherwise a
// GUID such as "G-1", which several tests reuse, could still lead to an entity of an earlier
// drawing.
class PublishRowsTest : public ViewerDocumentTest {
protected:
    void SetUp() override {
        ViewerDocumentTest::SetUp();
        EntityGuidIndex::Instance().ClearGuidMap();
        mVault = std::make_unique<StubVaultAccess>();
        mBinding = std::make_unique<CloudPublishBinding>(StubVaultFile());
        mBinding->CreateTableWriters();
        mState.binding = mBinding.get();
        mState.setProgress = [this](int32_t position) { mProgress.push_back(position); };
    }
    void TearDown() override {
        mBinding.reset();
        mVault.reset();
        EntityGuidIndex::Instance().ClearGuidMap();
        ViewerDocumentTest::TearDown();
    }

    // A box entity with the GUID and the extended-data texts given.
    static DbObjectId addPublishedEntity(const std::wstring& guid,
                                         std::vector<std::pair<std::wstring, std::wstring>> texts) {
        const DbObjectId id = addTestBox();
        // The GUID is stored twice, as the entity's "ID" text and as its entry in the index. XML
        // items carry only the GUID, so an item whose GUID was never registered, like "G-9" below,
        // finds no entity.
        EXPECT_TRUE(SetEntityXDataText(id, L"ID", guid));
        for (const auto& [application, text] : texts) EXPECT_TRUE(SetEntityXDataText(id, application, text));
        std::wstring registered = guid;
        EntityGuidIndex::Instance().RegisterEntity(id, registered);
        return id;
    }

    // Counts and collects the rows of the project XML, then writes the
    // class, component and property writers to the stand-in library.
    int32_t publish(const std::wstring& xml) {
        platform::XmlDocument document;
        EXPECT_TRUE(document.loadXml(xml));
        const platform::XmlElement project = document.selectSingleNode(L"/Project");
        int32_t count = 0;
        // The count pass comes first and fills the class and component totals in mState; the
        // collection pass then reports its progress through setProgress.
        CountPublishNodes(mState, project, count);
        CollectClassRows(mState, project, {}, {});
        // WriteAll sends out what the collection left in the writers, so records() is complete
        // only after this loop. The entity-type table is not part of it: CollectTypeRows reaches
        // the library without a WriteAll from the test.
        for (int slot : {CloudPublishBinding::kClassWriter, CloudPublishBinding::kComponentWriter,
                         CloudPublishBinding::kPropertyWriter})
            EXPECT_TRUE(mBinding->Writer(slot)->WriteAll());
        return count;
    }

    // The records the stand-in received through `function`, one byte vector each.
    std::vector<std::vector<std::byte>> records(const std::string& function, std::size_t size) const {
        // Joins the rows of all matching insert calls in call order, so a test does not depend on
        // how the writer splits rows into batches. The name must match in full, which keeps the
        // GouJian rows apart from the GouJianClass rows. `size` must be the size of that table's
        // record, or the cuts fall in the wrong places.
        std::vector<std::vector<std::byte>> out;
        for (const StubVaultCall& call : mVault->callsOf(function))
            for (std::size_t at = 0; at + size <= call.records.size(); at += size)
                out.emplace_back(call.records.begin() + at, call.records.begin() + at + size);
        return out;
    }

    // Members are destroyed in reverse order, so the binding declared after this one is also gone
    // before the library handle is closed.
    std::unique_ptr<StubVaultAccess> mVault;
    std::unique_ptr<CloudPublishBinding> mBinding;
    // Holds a plain pointer to the binding, which is dangling once TearDown has reset mBinding;
    // nothing may publish through it after that.
    PublishRowState mState;
    std::vector<int32_t> mProgress;
};

}  // namespace

// Pins the binary layout of a class record with literal offsets, so a moved or resized field fails
// here even if the offsetof-based tests still pass.
TEST_F(PublishRowsTest, ClassRowMatchesItsBytes) {
    publish(LR"(<Project><Item ID="12" Name="隧道" Type="Node" TypeCode="5" ClassBH="A1" SortXH="2.7"/></Project>)");
    const auto rows = records("_InsertMultRkSn_Model_GouJianClass", sizeof(RkSn_Model_GouJianClassRecW));
    ASSERT_EQ(rows.size(), 1u);
    // The vector starts zeroed, so any unexpected non-zero byte in the row, padding included,
    // shows up as a difference.
    std::vector<std::byte> golden(sizeof(RkSn_Model_GouJianClassRecW));
    // ClassID "0012", ClassName "隧道", EntTypeCode 5, ClassBH and ConsUniCode
    // "A1", SortXH 2.0; every other byte after the ItemID is zero.
    const struct {
        // Texts are UTF-16 with the low byte first, two bytes per unit. The offsets follow from
        // the field sizes: ClassBH at 516 has 33 units, 516 + 66 = 582 for ConsUniCode, and its
        // 129 units end at 582 + 258 = 840, where SortXH starts. The sort text "2.7" arrives as
        // 2.0, so only its whole part is kept for a class.
        std::size_t offset;
        std::vector<uint8_t> bytes;
    } fields[] = {{204, {0x30, 0, 0x30, 0, 0x31, 0, 0x32, 0}},
                  {408, {0xA7, 0x96, 0x53, 0x90}},
                  {512, {5, 0, 0, 0}},
                  {516, {0x41, 0, 0x31, 0}},
                  {582, {0x41, 0, 0x31, 0}},
                  {840, {0, 0, 0, 0, 0, 0, 0, 0x40}}};
    for (const auto& field : fields) std::memcpy(golden.data() + field.offset, field.bytes.data(), field.bytes.size());
    // The ItemID fills the first 51 units, 102 bytes, and is left out of the comparison because
    // its value is not known beforehand.
    EXPECT_EQ(hexOf(rows[0].data() + 102, golden.size() - 102), hexOf(golden.data() + 102, golden.size() - 102));
    // Only the length of the ItemID is checked: 38 characters, as in a GUID with braces (32
    // digits, 4 hyphens, 2 braces).
    EXPECT_EQ(RecordText(rows[0].data(), 0, 51).size(), 38u);
}

TEST_F(PublishRowsTest, ComponentRowsOfAClassNode) {
    const DbObjectId named = addPublishedEntity(L"G-1", {{L"名称", L"管片"}, {L"EntTypeCode", L"31"}, {L"编号", L"N7"}});
    addPublishedEntity(L"G-2", {{L"名称", L"锚杆"}, {L"EntTypeCode", L"32"}});
    {
        RkDbObject* object = nullptr;
        ASSERT_EQ(hvdbOpenRkDbEntity(object, named, KtDb::kForWrite, false), Vand::eOk);
        // Three different bytes, so swapped colour channels would be noticed. G-2 keeps its
        // defaults, and its colour is not compared.
        RkDbEntity::cast(object)->setColor(uint32_t{0x030201});
        RkDbEntity::cast(object)->setTransparency(uint16_t{30});
        // Closed before publishing, because the publish itself writes a text to this entity.
        object->close();
    }
    // ID 12 is padded in the rows; its items name it as written. A missing
    // entity and a class without TypeCode are counted but give no rows.
    const int32_t count = publish(LR"(<Project>
        <Item ID="12" Name="衬砌" Type="Node" TypeCode="3" ClassBH="C" SortXH="4">
          <Item ID="G-1" Type="Entity" ParentID="12"/>
          <Item ID="G-9" Type="Entity" ParentID="12"/>
          <Item ID="G-2" Type="Entity" ParentID="12"/>
          <Item ID="13" Name="无类型" Type="Node">
            <Item ID="G-1" Type="Entity" ParentID="13"/>
            <Item ID="14" Name="子类" Type="Node" TypeCode="4" ClassBH="D"/>
          </Item>
        </Item></Project>)");
    // Every Item counts, whether or not it gives a row: classes 12, 13 and 14 plus four entity
    // items, with G-1 counted under both of its classes, make 3 + 4 = 7. Progress rises by one
    // each time and ends at 5, below that total.
    EXPECT_EQ(count, 7);
    EXPECT_EQ(mState.classCount, 3);
    EXPECT_EQ(mState.componentCount, 4);
    EXPECT_THAT(mProgress, ElementsAre(1, 2, 3, 4, 5));

    const auto classes = records("_InsertMultRkSn_Model_GouJianClass", sizeof(RkSn_Model_GouJianClassRecW));
    // Classes 12 and 14 give rows, 13 does not. Class 14 still names "0013" as its parent,
    // although no row has that ID. Its code "CD" joins the "C" of class 12 and its own "D"; class
    // 13 has no ClassBH and adds nothing. Without a SortXH the value is 1.0.
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(RecordText(classes[1].data(), offsetof(RkSn_Model_GouJianClassRecW, ClassID), 51), u"0014");
    EXPECT_EQ(RecordText(classes[1].data(), offsetof(RkSn_Model_GouJianClassRecW, ParentClassID), 51), u"0013");
    EXPECT_EQ(RecordText(classes[1].data(), offsetof(RkSn_Model_GouJianClassRecW, ConsUniCode), 129), u"CD");
    double sort = 0;
    std::memcpy(&sort, classes[1].data() + offsetof(RkSn_Model_GouJianClassRecW, SortXH), 8);
    EXPECT_EQ(sort, 1.0);

    const auto components = records("_InsertMultRkSn_Model_GouJian", sizeof(RkSn_Model_GouJianRecW));
    // Four entity items leave two rows: G-9 has no entity, and the second G-1 sits under class 13,
    // which has no TypeCode. The rows keep the order of the XML.
    ASSERT_EQ(components.size(), 2u);
    const struct {
        // The number comes from "编号" and falls back to the name when that text is missing, as for
        // G-2. The code is the class code followed by the number: "C" + "N7" gives "CN7". A colour
        // of -1 marks a row whose colour and transparency are not compared.
        std::u16string id, name, number, code;
        int32_t type, colour, transparency;
    } expected[] = {{u"G-1", u"管片", u"N7", u"CN7", 31, 0x030201, 30}, {u"G-2", u"锚杆", u"锚杆", u"C锚杆", 32, -1, -1}};
    for (std::size_t i = 0; i < 2; ++i) {
        const std::byte* row = components[i].data();
        EXPECT_EQ(RecordText(row, offsetof(RkSn_Model_GouJianRecW, GouJianID), 51), expected[i].id);
        EXPECT_EQ(RecordText(row, offsetof(RkSn_Model_GouJianRecW, ClassID), 51), u"0012");
        EXPECT_EQ(RecordText(row, offsetof(RkSn_Model_GouJianRecW, GJName), 51), expected[i].name);
        EXPECT_EQ(RecordText(row, offsetof(RkSn_Model_GouJianRecW, GouJianBH), 33), expected[i].number);
        EXPECT_EQ(RecordText(row, offsetof(RkSn_Model_GouJianRecW, ConsUniCode), 129), expected[i].code);
        int32_t value = 0;
        std::memcpy(&value, row + offsetof(RkSn_Model_GouJianRecW, EntTypeCode), 4);
        EXPECT_EQ(value, expected[i].type);
        std::memcpy(&sort, row + offsetof(RkSn_Model_GouJianRecW, SortXH), 8);
        // Components take the sort value of their class, here the "4" of class 12.
        EXPECT_EQ(sort, 4.0);
        if (expected[i].colour >= 0) {
            std::memcpy(&value, row + offsetof(RkSn_Model_GouJianRecW, GjColor), 4);
            EXPECT_EQ(value, expected[i].colour);
            std::memcpy(&value, row + offsetof(RkSn_Model_GouJianRecW, GjTransparency), 4);
            EXPECT_EQ(value, expected[i].transparency);
        }
    }
    // The publish leaves the type code under "编码" on the entity.
    std::wstring code;
    // This text was not among those given to addPublishedEntity, so the publish must have written
    // it; its value equals the entity's "EntTypeCode".
    EXPECT_TRUE(GetEntityXDataText(named, L"编码", code));
    EXPECT_EQ(code, L"31");
}

// A property row is made for each attribute of a parameter element, but only if the root of the
// ExAttribute XML has an ID. The root of G-1 has none and gives nothing, G-2 gives two rows and
// the class gives one, three in all.
TEST_F(PublishRowsTest, PropertyRowsNeedARootId) {
    addPublishedEntity(L"G-1", {{L"名称", L"管片"},
                                {L"ExAttribute", LR"(<NodeInfo><Attribute CUN="基本"><Param 厚度="0.3"/></Attribute></NodeInfo>)"}});
    addPublishedEntity(L"G-2", {{L"名称", L"锚杆"},
                                {L"ExAttribute", LR"(<E ID="G-2"><G CUN="力学"><P 长度="4" 直径="0.02"/></G></E>)"}});
    // The class carries its properties as escaped XML inside an attribute; parsing the project
    // turns it back into an element tree with the root ID "K".
    publish(LR"(<Project><Item ID="12" Name="衬砌" Type="Node" TypeCode="3"
                  ExAttribute="&lt;C ID=&quot;K&quot;&gt;&lt;G CUN=&quot;g&quot;&gt;&lt;P a=&quot;1&quot;/&gt;&lt;/G&gt;&lt;/C&gt;">
          <Item ID="G-1" Type="Entity" ParentID="12"/><Item ID="G-2" Type="Entity" ParentID="12"/>
        </Item></Project>)");
    const auto rows = records("_InsertMultRkSn_Prop", sizeof(RkSn_PropRecW));
    ASSERT_EQ(rows.size(), 3u);
    const struct {
        std::u16string entity;
        int32_t kind;
        // EntID is the ID of the ExAttribute root, so the class row says "K" and not "0012". The
        // kind is 0 for a class and 1 for a component; the group is taken from CUN, and name and
        // value from the attribute itself.
        std::u16string group, name, value;
    } expected[] = {{u"K", 0, u"g", u"a", u"1"}, {u"G-2", 1, u"力学", u"长度", u"4"}, {u"G-2", 1, u"力学", u"直径", u"0.02"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::byte* row = rows[i].data();
        EXPECT_EQ(RecordText(row, offsetof(RkSn_PropRecW, EntID), 51), expected[i].entity);
        int32_t kind = -1;
        std::memcpy(&kind, row + offsetof(RkSn_PropRecW, EntType), 4);
        EXPECT_EQ(kind, expected[i].kind);
        EXPECT_EQ(RecordText(row, offsetof(RkSn_PropRecW, GroupName), 129), expected[i].group);
        EXPECT_EQ(RecordText(row, offsetof(RkSn_PropRecW, PropName), 129), expected[i].name);
        EXPECT_EQ(RecordText(row, offsetof(RkSn_PropRecW, PropValue), 257), expected[i].value);
    }
}

TEST_F(PublishRowsTest, LongTextsAreCutToTheirFields) {
    const std::wstring longName(80, L'名');
    // Name and number are both longer than their fields: 80 characters against 50, and 60 against
    // 32.
    addPublishedEntity(L"G-1", {{L"名称", longName}, {L"编号", std::wstring(60, L'9')}});
    publish(L"<Project><Item ID=\"1\" Name=\"" + std::wstring(70, L'x') + L"\" Type=\"Node\" TypeCode=\"3\" ClassBH=\"" +
            std::wstring(40, L'b') + L"\"><Item ID=\"G-1\" Type=\"Entity\" ParentID=\"1\"/></Item></Project>");
    const auto classes = records("_InsertMultRkSn_Model_GouJianClass", sizeof(RkSn_Model_GouJianClassRecW));
    ASSERT_EQ(classes.size(), 1u);
    // Reads 52 units from a field of 51, so a name that filled the field without a terminator
    // would come out longer than 50 and fail.
    EXPECT_EQ(RecordText(classes[0].data(), offsetof(RkSn_Model_GouJianClassRecW, ClassName), 52), std::u16string(50, u'x'));
    EXPECT_EQ(RecordText(classes[0].data(), offsetof(RkSn_Model_GouJianClassRecW, ClassBH), 33), std::u16string(32, u'b'));
    const auto components = records("_InsertMultRkSn_Model_GouJian", sizeof(RkSn_Model_GouJianRecW));
    ASSERT_EQ(components.size(), 1u);
    EXPECT_EQ(RecordText(components[0].data(), offsetof(RkSn_Model_GouJianRecW, GJName), 52), std::u16string(50, u'名'));
    // The code is joined from the uncut texts: all 40 characters of the class code appear,
    // although ClassBH itself holds 32, and all 60 of the number. Their sum of 100 fits the 129
    // units.
    EXPECT_EQ(RecordText(components[0].data(), offsetof(RkSn_Model_GouJianRecW, ConsUniCode), 129),
              std::u16string(40, u'b') + std::u16string(60, u'9'));
}

TEST_F(PublishRowsTest, TypeRowsFromTheDrawingsTypeList) {
    ASSERT_EQ(WriteXrecordText(LR"(<ItemGroup><Item EntTypeCode="31" EntTypeName="管片" EntTypeGroupName="衬砌" Notes="n"/>
                                  <Item EntTypeCode="32" EntTypeName="锚杆" SortXH="2.7"/></ItemGroup>)",
                               L"RkStratahub", L"EntTypeCode"),
              1);
    CollectTypeRows(mState);
    // The old type rows are deleted before the new ones are inserted; the other way round, the
    // delete could take the new rows with it.
    EXPECT_EQ(mVault->functions(),
              (std::vector<std::string>{"_DelRkSn_Model_EntTypeByCnd", "_InsertMultRkSn_Model_EntType"}));
    const auto rows = records("_InsertMultRkSn_Model_EntType", sizeof(RkSn_Model_EntTypeRecW));
    ASSERT_EQ(rows.size(), 2u);
    const struct {
        int32_t code;
        std::u16string name, group;
        // A missing SortXH becomes 1.0 and a missing group stays empty. Unlike a class row, a type
        // row keeps the fraction of its sort value, 2.7.
        double sort;
    } expected[] = {{31, u"管片", u"衬砌", 1.0}, {32, u"锚杆", u"", 2.7}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::byte* row = rows[i].data();
        int32_t code = 0;
        std::memcpy(&code, row + offsetof(RkSn_Model_EntTypeRecW, EntTypeCode), 4);
        EXPECT_EQ(code, expected[i].code);
        EXPECT_EQ(RecordText(row, offsetof(RkSn_Model_EntTypeRecW, EntTypeName), 51), expected[i].name);
        EXPECT_EQ(RecordText(row, offsetof(RkSn_Model_EntTypeRecW, EntTypeGroupName), 51), expected[i].group);
        double sort = 0;
        std::memcpy(&sort, row + offsetof(RkSn_Model_EntTypeRecW, SortXH), 8);
        EXPECT_EQ(sort, expected[i].sort);
    }

    // A list without items still deletes the model's type rows; no list writes nothing.
    mVault->state() = {};
    ASSERT_EQ(WriteXrecordText(L"<ItemGroup/>", L"RkStratahub", L"EntTypeCode"), 1);
    mBinding->CreateTableWriters();
    CollectTypeRows(mState);
    // With no rows collected the insert function is not called at all, not even with a count of
    // zero.
    EXPECT_EQ(mVault->functions(), std::vector<std::string>{"_DelRkSn_Model_EntTypeByCnd"});
}
