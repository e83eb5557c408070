// The program's index from GUID texts to entities.
#include "ViewerDocumentTest.h"

#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/TextRecords.h"

#include <gtest/gtest.h>

namespace {

// Tests the program-wide index that leads from GUID texts to entities. Boxes get their GUID as
// extended data, Rebuild or RegisterEntity enters them in the GUID map, and a GUID that is already
// taken adds a pair to the replaced map. FindEntity goes through that replaced map before it looks
// up the entity. Because every test uses the same Instance(), both maps are emptied before and
// after each one.
class EntityGuidIndexTest : public ViewerDocumentTest {
protected:
    void SetUp() override {
        ViewerDocumentTest::SetUp();
        index().ClearGuidMap();
        index().ClearReplacedGuidMap();
    }
    void TearDown() override {
        // The index outlives the test's database: it must not keep its ids.
        index().ClearGuidMap();
        index().ClearReplacedGuidMap();
        ViewerDocumentTest::TearDown();
    }
    static EntityGuidIndex& index() { return EntityGuidIndex::Instance(); }
    static DbObjectId boxWithGuid(const std::wstring& guid, double x) {
        DbObjectId id = addTestBox(x);
        EXPECT_TRUE(SetEntityXDataText(id, kGuidApplication, guid));
        return id;
    }
    // GetEntityXDataText empties the text first, so an empty answer means that the entity has no
    // value under that application or did not open.
    static std::wstring xdataText(const DbObjectId& id, const wchar_t* application) {
        std::wstring text;
        GetEntityXDataText(id, application, text);
        return text;
    }
};

TEST_F(EntityGuidIndexTest, DuplicateIdGetsANewGuidAndAReplacedEntry) {
    const std::wstring shared = L"11111111-2222-3333-4444-555555555555";
    DbObjectId first = boxWithGuid(shared, 0);
    DbObjectId second = boxWithGuid(shared, 2);
    index().Rebuild();

    ASSERT_EQ(index().ReplacedGuidMap().size(), 1u);
    const std::wstring fresh = index().ReplacedGuidMap().at(shared);
    EXPECT_NE(fresh, shared);
    EXPECT_EQ(fresh.size(), 36u);
    // The box registered first keeps the shared text, and the later one is given the fresh GUID.
    EXPECT_EQ(index().GuidMap().at(shared).id, first);
    EXPECT_EQ(index().FindEntity(fresh), second);
    // The shared text resolves to the new GUID first, so it finds the second entity.
    EXPECT_EQ(index().FindEntity(shared), second);
    // The entity's own data is not changed by registering.
    EXPECT_EQ(xdataText(second, kGuidApplication), shared);
}

TEST_F(EntityGuidIndexTest, ReplacementIsFollowedOneStepOnly) {
    DbObjectId a = addTestBox(0);
    DbObjectId b = addTestBox(2);
    DbObjectId c = addTestBox(4);
    // RegisterEntity takes the GUID by reference and rewrites it when it is taken. Here a keeps
    // "A", b asks for "A" and gets replacedA, and c asks for replacedA and gets a third text. The
    // replaced map then holds two linked pairs.
    std::wstring guid = L"A";
    index().RegisterEntity(a, guid);
    EXPECT_EQ(guid, L"A");
    EXPECT_TRUE(index().ReplacedGuidMap().empty());

    index().RegisterEntity(b, guid);
    const std::wstring replacedA = guid;
    EXPECT_NE(replacedA, L"A");
    index().RegisterEntity(c, guid);
    EXPECT_NE(guid, replacedA);
    EXPECT_EQ(index().ResolveReplacedGuid(L"A"), replacedA);
    EXPECT_EQ(index().ResolveReplacedGuid(replacedA), guid);
    EXPECT_EQ(index().ResolveReplacedGuid(L"unknown"), L"unknown");
    // One step leads from "A" to replacedA, which is b. Following the chain to its end would give
    // c.
    EXPECT_EQ(index().FindEntity(L"A"), b);
    EXPECT_TRUE(index().FindEntity(L"unknown").isNull());
}

TEST_F(EntityGuidIndexTest, EntityWithoutIdGetsOneWritten) {
    DbObjectId bare = addTestBox(0);
    index().Rebuild();
    const std::wstring written = xdataText(bare, kGuidApplication);
    // Unlike a duplicate, whose own data stays as it was, an entity without a GUID has the new one
    // written into its extended data.
    ASSERT_EQ(written.size(), 36u);
    EXPECT_EQ(index().FindEntity(written), bare);
    // A second rebuild finds the written GUID and makes no other.
    index().Rebuild();
    EXPECT_EQ(xdataText(bare, kGuidApplication), written);
    EXPECT_EQ(index().GuidMap().size(), 1u);
}

TEST_F(EntityGuidIndexTest, ReplacedMapSurvivesRebuildUntilCleared) {
    const std::wstring shared = L"SHARED";
    boxWithGuid(shared, 0);
    DbObjectId second = boxWithGuid(shared, 2);
    index().Rebuild();
    const std::wstring replacement = index().ResolveReplacedGuid(shared);
    // Rebuilding the same drawing gives the duplicate the same replacement,
    // so the kept pair still leads to it.
    index().Rebuild();
    EXPECT_EQ(index().ResolveReplacedGuid(shared), replacement);
    EXPECT_EQ(index().GuidMap().at(replacement).id, second);
    EXPECT_EQ(index().FindEntity(shared), second);
    index().ClearReplacedGuidMap();
    EXPECT_EQ(index().ResolveReplacedGuid(shared), shared);
}

TEST_F(EntityGuidIndexTest, CopyIdToNameXDataSkipsReferencedEntries) {
    DbObjectId found = boxWithGuid(L"G1", 0);
    DbObjectId left = boxWithGuid(L"G2", 2);
    index().Rebuild();
    // This lookup is a step of the test as well as a check: it marks the G1 entry as referenced,
    // and CopyIdToNameXData then passes over it.
    EXPECT_EQ(index().FindEntity(L"G1"), found);

    std::set<DbObjectId> ids;
    // The copied entities are reported through the set. The return value is 0 even though one
    // entity was copied.
    EXPECT_EQ(index().CopyIdToNameXData(ids), 0);
    EXPECT_EQ(ids, std::set<DbObjectId>{left});
    EXPECT_EQ(xdataText(left, kNameApplication), L"G2");
    EXPECT_EQ(xdataText(found, kNameApplication), L"");

    // A rebuild resets the referenced flags.
    index().Rebuild();
    ids.clear();
    index().CopyIdToNameXData(ids);
    EXPECT_EQ(ids, (std::set<DbObjectId>{found, left}));
}

}  // namespace
