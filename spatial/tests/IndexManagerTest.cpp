/*
 * Checks the name that an IndexBase carries and the ordered list of index pointers that an
 * HvOctfinder keeps and searches by that name. The finder does not own what it lists: removing,
 * clearing, copying or destroying it leaves the indexes alone, and the caller has to keep a listed
 * index alive. The tests therefore hold their indexes on the stack or delete them themselves.
 */
#include "spatial/HvOctfinder.h"
#include "spatial/HvOctreeIndex.h"
#include "spatial/IndexBase.h"

#include <gtest/gtest.h>

namespace {

IndexBase named(const std::wstring& name) {
    IndexBase index;
    index.SetIndexName(name);
    return index;
}

TEST(IndexBaseTest, NameStartsEmptyAndIsCopied) {
    IndexBase index;
    EXPECT_EQ(index.GetIndexName(), L"");
    index.SetIndexName(L"OctreeIndexTest");
    IndexBase copy(index);
    IndexBase assigned;
    assigned = index;
    // Renamed after both copies were made, so a name shared between the objects would show up
    // below.
    index.SetIndexName(L"其他");
    EXPECT_EQ(copy.GetIndexName(), L"OctreeIndexTest");
    EXPECT_EQ(assigned.GetIndexName(), L"OctreeIndexTest");
    EXPECT_EQ(index.GetIndexName(), L"其他");
}

TEST(HvOctfinderTest, FindIndexAnswersTheFirstNonNullMatchInOrder) {
    IndexBase first = named(L"OctreeIndexTest");
    IndexBase second = named(L"OctreeIndexTest");
    IndexBase other = named(L"other");
    HvOctfinder manager;
    // A null pointer is accepted into the list, so the search has to step over it before it
    // compares names.
    EXPECT_TRUE(manager.AddIndex(nullptr));
    EXPECT_TRUE(manager.AddIndex(&other));
    EXPECT_TRUE(manager.AddIndex(&first));
    EXPECT_TRUE(manager.AddIndex(&second));

    IndexBase* found = nullptr;
    ASSERT_TRUE(manager.FindIndex(found, L"OctreeIndexTest"));
    EXPECT_EQ(found, &first);
    ASSERT_TRUE(manager.FindIndex(found, L"other"));
    EXPECT_EQ(found, &other);
    // Names compare exactly.
    EXPECT_FALSE(manager.FindIndex(found, L"octreeindextest"));
    EXPECT_EQ(found, &other);
}

TEST(HvOctfinderTest, FindIndexOnNoMatchLeavesTheOutputAlone) {
    HvOctfinder manager;
    IndexBase sentinel;
    // Starts non-null, so a failed search that reset the output to null would be noticed.
    IndexBase* found = &sentinel;
    EXPECT_FALSE(manager.FindIndex(found, L""));
    EXPECT_EQ(found, &sentinel);
    // An unnamed index matches the empty name.
    IndexBase unnamed;
    manager.AddIndex(&unnamed);
    EXPECT_TRUE(manager.FindIndex(found, L""));
    EXPECT_EQ(found, &unnamed);
}

TEST(HvOctfinderTest, RemoveIndexTakesOutOnlyTheFirstOccurrence) {
    IndexBase index = named(L"a");
    IndexBase later = named(L"a");
    HvOctfinder manager;
    manager.AddIndex(&index);
    manager.AddIndex(&later);
    // The list is now index, later, index. The removals leave (later, index), then (index), then
    // nothing, and the searches in between answer the head of what is left.
    manager.AddIndex(&index);

    EXPECT_TRUE(manager.RemoveIndex(&index));
    IndexBase* found = nullptr;
    ASSERT_TRUE(manager.FindIndex(found, L"a"));
    EXPECT_EQ(found, &later);
    EXPECT_TRUE(manager.RemoveIndex(&later));
    ASSERT_TRUE(manager.FindIndex(found, L"a"));
    EXPECT_EQ(found, &index);
    EXPECT_TRUE(manager.RemoveIndex(&index));
    EXPECT_FALSE(manager.FindIndex(found, L"a"));
    // Removing what is not listed still answers true.
    EXPECT_TRUE(manager.RemoveIndex(&index));
    EXPECT_TRUE(manager.RemoveIndex(nullptr));
}

TEST(HvOctfinderTest, RemoveAllAndDestructionLeaveTheIndexesAlive) {
    auto* index = new HvOctreeIndex();
    index->SetIndexName(L"OctreeIndexTest");
    {
        HvOctfinder manager;
        manager.AddIndex(index);
        EXPECT_TRUE(manager.RemoveAllIndex());
        IndexBase* found = nullptr;
        EXPECT_FALSE(manager.FindIndex(found, L"OctreeIndexTest"));
        // Listed again so that the finder is destroyed with a non-empty list. The calls after the
        // scope still use the index, which must have survived that.
        manager.AddIndex(index);
    }
    EXPECT_TRUE(index->Create(RkGePoint(0, 0, 0), RkGePoint(1, 1, 1), 2));
    EXPECT_EQ(index->GetIndexName(), L"OctreeIndexTest");
    delete index;
}

TEST(HvOctfinderTest, CopiesShareTheIndexes) {
    IndexBase index = named(L"shared");
    HvOctfinder manager;
    manager.AddIndex(&index);
    HvOctfinder copy(manager);
    HvOctfinder assigned;
    assigned = manager;
    // Emptying the source after copying shows that each copy has a list of its own, while the
    // pointers in it still lead to the same index.
    manager.RemoveAllIndex();

    IndexBase* found = nullptr;
    ASSERT_TRUE(copy.FindIndex(found, L"shared"));
    EXPECT_EQ(found, &index);
    found = nullptr;
    ASSERT_TRUE(assigned.FindIndex(found, L"shared"));
    EXPECT_EQ(found, &index);
}

}  // namespace
