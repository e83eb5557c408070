/*
 * Checks HvOctreeIndex from building the tree to copying it. Create lays a complete tree of cells
 * over a root box, and InsertModel files an entity as one item in each leaf that its extents meet,
 * with the items of one insertion sharing an entry in the index. Queries walk the leaves in child
 * order and use the shared entry to answer an entity once per insertion; picks then choose one
 * item along a ray. Removal marks the entry, which hides items that were left in other leaves. The
 * entities belong to the tests, and the index holds plain pointers to them.
 */
#include "SpatialTestEntity.h"

#include "database/KtDbTypes.h"
#include "spatial/HvOctreeIndex.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Items = KtArray<HvNodeData*>;
using Boxes = KtArray<RkDbExtents*>;

RkDbExtents box(const RkGePoint& low, const RkGePoint& high) { return RkDbExtents(low, high); }

// EXPECT_DOUBLE_EQ allows a few units in the last place, so corners found by halving, adding or
// clipping need not match bit for bit. The axis in the message tells which of the six comparisons
// failed.
void expectBox(const RkDbExtents& actual, const RkGePoint& low, const RkGePoint& high) {
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_DOUBLE_EQ(actual.minPoint()[axis], low[axis]) << "min axis " << axis;
        EXPECT_DOUBLE_EQ(actual.maxPoint()[axis], high[axis]) << "max axis " << axis;
    }
}

// Keeps the order of the items, so comparing the result also tests the order in which leaves were
// walked. Items are dereferenced, so a list with a null in it cannot be passed from that position
// on.
std::vector<const RkDbEntity*> entitiesOf(const Items& items, int32_t first = 0) {
    std::vector<const RkDbEntity*> result;
    for (int32_t i = first; i < items.length(); ++i) result.push_back(items[i]->entity());
    return result;
}

// Counts the cells of each level below `cell`.
void countLevels(const HvOctreeNode* cell, std::vector<int>& perLevel, int& total) {
    ++total;
    // at() throws for a level outside the vector, so a wrong level ends the test instead of
    // writing past the counters.
    perLevel.at(cell->level())++;
    // A cell has either eight children or none, which is why the loop below follows child(i)
    // without a null test.
    if (!cell->hasChildren()) return;
    for (int i = 0; i < 8; ++i) countLevels(cell->child(i), perLevel, total);
}

// A depth-2 index over (0, 0, 0) - (2, 2, 2): eight leaves of size 1, child 4
// at the origin and child 2 at the far corner.
class TwoLevelIndex : public ::testing::Test {
protected:
    // Depth counts levels of cells, root included, so 2 means the root and its eight leaves. If
    // this assertion fails, gtest skips the test body.
    void SetUp() override { ASSERT_TRUE(mIndex.Create(RkGePoint(0, 0, 0), RkGePoint(2, 2, 2), 2)); }

    // Makes the entity but does not file it; the test still has to call InsertModel, which lets it
    // change visibility first.
    SpatialTestEntity* add(const RkGePoint& low, const RkGePoint& high) {
        mEntities.push_back(std::make_unique<SpatialTestEntity>(low, high));
        return mEntities.back().get();
    }

    HvOctreeIndex mIndex;
    // Owns the entities. The unique_ptr keeps their addresses fixed while the vector grows, as the
    // index and the tests hold raw pointers. Members are destroyed in reverse order, so the
    // entities go before mIndex, and tearing down the index must not reach into them.
    std::vector<std::unique_ptr<SpatialTestEntity>> mEntities;
};

TEST(HvOctreeIndexTest, WithoutATreeEverythingAnswersFalseOrNull) {
    HvOctreeIndex index;
    SpatialTestEntity entity(RkGePoint(0, 0, 0), RkGePoint(1, 1, 1));
    Items items;
    Boxes boxes;
    EXPECT_EQ(index.GetIndexName(), L"");
    EXPECT_EQ(index.GetRootNode(), nullptr);
    EXPECT_EQ(index.GetOctreeRootBox(), nullptr);
    EXPECT_FALSE(index.InsertModel(&entity));
    EXPECT_FALSE(index.RemoveModel(&entity, box(RkGePoint(0, 0, 0), RkGePoint(1, 1, 1))));
    EXPECT_FALSE(index.Update(&entity, box(RkGePoint(0, 0, 0), RkGePoint(1, 1, 1))));
    EXPECT_EQ(index.FindModel(&entity), nullptr);
    EXPECT_FALSE(index.Intersect(box(RkGePoint(-9, -9, -9), RkGePoint(9, 9, 9)), items));
    EXPECT_FALSE(index.Intersect(RkGePoint(-5, 0.5, 0.5), RkGePoint(5, 0.5, 0.5), true, items));
    EXPECT_EQ(index.IntersectPick(RkGePoint(-5, 0.5, 0.5), RkGePoint(5, 0.5, 0.5), true, items), nullptr);
    EXPECT_EQ(index.IntersectPickWithClipbox(box(RkGePoint(-9, -9, -9), RkGePoint(9, 9, 9)),
                                             RkGePoint(-5, 0.5, 0.5), RkGePoint(5, 0.5, 0.5), true, items),
              nullptr);
    EXPECT_FALSE(index.GetOctreeBox(boxes, 2));
    EXPECT_FALSE(index.GetOctreeBoxHasData(boxes));
    EXPECT_FALSE(index.GetOctreeBoxUnHasData(boxes));
    // The same two arrays went through the queries above, so lengths of 0 show that a refused
    // query appends nothing.
    EXPECT_EQ(items.length(), 0);
    EXPECT_EQ(boxes.length(), 0);
    EXPECT_EQ(index.GetModelCount(), 0);
    EXPECT_EQ(index.GetEntries().length(), 0);
}

TEST(HvOctreeIndexTest, CreateBuildsTheCompleteTree) {
    struct Case {
        int depth;
        int deep;
        int cells;
        std::vector<int> perLevel;  // cells at levels 0..7
    };
    // Leaves sit at level 7 and the root at 8 minus the depth: for depth 3 there is 1 cell at
    // level 5, 8 at level 6 and 64 at level 7, 73 in total. A depth below 1 is raised to 1, which
    // leaves a root that is itself a leaf.
    const Case cases[] = {
        {1, 1, 1, {0, 0, 0, 0, 0, 0, 0, 1}},
        {0, 1, 1, {0, 0, 0, 0, 0, 0, 0, 1}},
        {-4, 1, 1, {0, 0, 0, 0, 0, 0, 0, 1}},
        {2, 2, 9, {0, 0, 0, 0, 0, 0, 1, 8}},
        {3, 3, 73, {0, 0, 0, 0, 0, 1, 8, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        HvOctreeIndex index;
        // The box has a different size on each axis, 2 by 4 by 6, so mixed-up axes would show.
        EXPECT_TRUE(index.Create(RkGePoint(-1, -2, -3), RkGePoint(1, 2, 3), c.depth));
        EXPECT_EQ(index.GetDeep(), c.deep);
        std::vector<int> perLevel(8, 0);
        int total = 0;
        countLevels(index.GetRootNode(), perLevel, total);
        EXPECT_EQ(total, c.cells);
        EXPECT_EQ(perLevel, c.perLevel);
        ASSERT_NE(index.GetOctreeRootBox(), nullptr);
        expectBox(*index.GetOctreeRootBox(), RkGePoint(-1, -2, -3), RkGePoint(1, 2, 3));
        Boxes empty;
        EXPECT_TRUE(index.GetOctreeBoxUnHasData(empty));
        // Nothing has been inserted, so the list of cells without data is the whole tree.
        EXPECT_EQ(empty.length(), c.cells);
        // The root comes last because a cell follows its children. The comparison is of addresses:
        // the array points at boxes inside the tree, and those pointers are good only as long as
        // the tree is.
        EXPECT_EQ(empty[empty.length() - 1], index.GetOctreeRootBox());
    }
}

TEST_F(TwoLevelIndex, ChildrenComeInTheFixedOrder) {
    // Children 0 to 3 form the upper layer in z and 4 to 7 the lower one, both running (0, 0), (1,
    // 0), (1, 1), (0, 1) in x and y, so child i + 4 lies right under child i. Other tests rely on
    // these numbers, for instance on leaf 5 being the neighbour of leaf 4 along x.
    const RkGePoint lows[8] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const HvOctreeNode* root = mIndex.GetRootNode();
    ASSERT_TRUE(root->hasChildren());
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const HvOctreeNode* child = root->child(i);
        ASSERT_NE(child, nullptr);
        EXPECT_FALSE(child->hasChildren());
        expectBox(child->box(), lows[i], RkGePoint(lows[i].x + 1, lows[i].y + 1, lows[i].z + 1));
    }
}

TEST_F(TwoLevelIndex, GetOctreeBoxListsCellsAfterTheirChildren) {
    const HvOctreeNode* root = mIndex.GetRootNode();
    Boxes boxes;
    // The second argument is the number of levels to list, counted from the root. Zero levels is
    // refused rather than answered with an empty list.
    EXPECT_FALSE(mIndex.GetOctreeBox(boxes, 0));
    EXPECT_EQ(boxes.length(), 0);

    EXPECT_TRUE(mIndex.GetOctreeBox(boxes, 1));
    ASSERT_EQ(boxes.length(), 1);
    EXPECT_EQ(boxes[0], &root->box());

    // Asking for 5 levels of a tree that has 2 gives the same nine cells as asking for 2.
    for (int levels : {2, 5}) {
        Boxes down;
        EXPECT_TRUE(mIndex.GetOctreeBox(down, levels));
        ASSERT_EQ(down.length(), 9);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(down[i], &root->child(i)->box());
        EXPECT_EQ(down[8], &root->box());
    }
    // Output arrays are appended to.
    EXPECT_TRUE(mIndex.GetOctreeBox(boxes, 1));
    // The root box is now listed twice, since a query does not look for what the array already
    // holds.
    EXPECT_EQ(boxes.length(), 2);
}

TEST_F(TwoLevelIndex, AnEntityOverTheCentreIsFiledInEveryLeafAndAnsweredOnce) {
    SpatialTestEntity* entity = add(RkGePoint(0.5, 0.5, 0.5), RkGePoint(1.5, 1.5, 1.5));
    ASSERT_TRUE(mIndex.InsertModel(entity));
    const HvOctreeNode* root = mIndex.GetRootNode();
    // The root counts the insertion once, although eight leaves below it received an item.
    EXPECT_EQ(root->count(), 1);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const HvOctreeNode* leaf = root->child(i);
        EXPECT_EQ(leaf->count(), 1);
        ASSERT_EQ(leaf->items().length(), 1);
        EXPECT_EQ(leaf->items()[0]->entity(), entity);
        // The item holds the part of the extents inside its leaf.
        RkGePoint low = leaf->box().minPoint();
        // Worked out per axis: a leaf starting at 0 covers 0 to 1 and keeps 0.5 to 1 of the
        // entity, while a leaf starting at 1 covers 1 to 2 and keeps 1 to 1.5.
        RkGePoint expectedLow(low.x == 0 ? 0.5 : 1.0, low.y == 0 ? 0.5 : 1.0, low.z == 0 ? 0.5 : 1.0);
        RkGePoint expectedHigh(low.x == 0 ? 1.0 : 1.5, low.y == 0 ? 1.0 : 1.5, low.z == 0 ? 1.0 : 1.5);
        expectBox(*leaf->items()[0]->extents(), expectedLow, expectedHigh);
    }
    // A leaf's data box grows from the default box by the full extents.
    expectBox(root->child(4)->dataBox(), RkGePoint(0, 0, 0), RkGePoint(1.5, 1.5, 1.5));

    // The query runs twice because it marks entries as collected to avoid answering one entity
    // eight times. The mark has to be cleared before the query returns, or the second round could
    // come back empty.
    for (int round = 0; round < 2; ++round) {
        Items items;
        EXPECT_TRUE(mIndex.Intersect(box(RkGePoint(0, 0, 0), RkGePoint(2, 2, 2)), items));
        EXPECT_EQ(entitiesOf(items), std::vector<const RkDbEntity*>{entity});
        // Of the eight items, the one from the first leaf walked is answered, so its extents cover
        // just the part of the entity inside leaf 0.
        EXPECT_EQ(items[0], root->child(0)->items()[0]);
        EXPECT_FALSE(items[0]->entry()->isCollected());
    }
    HvNodeData* found = mIndex.FindModel(entity);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, root->child(0)->items()[0]);
}

TEST_F(TwoLevelIndex, EntitiesThatCannotBeFiledKeepAnEntryOnly) {
    SpatialTestEntity* outside = add(RkGePoint(3, 3, 3), RkGePoint(4, 4, 4));
    SpatialTestEntity* hidden = add(RkGePoint(0, 0, 0), RkGePoint(1, 1, 1));
    hidden->setVisibility(KtDb::kInvisible);
    SpatialTestEntity noBounds;
    EXPECT_FALSE(mIndex.InsertModel(nullptr));
    EXPECT_FALSE(mIndex.InsertModel(outside));
    EXPECT_FALSE(mIndex.InsertModel(hidden));
    EXPECT_FALSE(mIndex.InsertModel(&noBounds));
    // Each attempt is counted and gets an entry, even the one with a null entity, so this number
    // says how often InsertModel was called and not how many entities can be found. The null
    // entity has entry 0, which puts the outside one at 1.
    EXPECT_EQ(mIndex.GetModelCount(), 4);
    ASSERT_EQ(mIndex.GetEntries().length(), 4);
    EXPECT_EQ(mIndex.GetEntries()[1]->entity(), outside);
    EXPECT_EQ(mIndex.GetRootNode()->count(), 0);

    Items items;
    EXPECT_FALSE(mIndex.Intersect(box(RkGePoint(-9, -9, -9), RkGePoint(9, 9, 9)), items));
    EXPECT_EQ(items.length(), 0);
    EXPECT_EQ(mIndex.FindModel(outside), nullptr);
    EXPECT_EQ(mIndex.FindModel(&noBounds), nullptr);
    EXPECT_EQ(mIndex.FindModel(nullptr), nullptr);
    // A touching box counts as overlapping.
    SpatialTestEntity* touching = add(RkGePoint(2, 2, 2), RkGePoint(3, 3, 3));
    EXPECT_TRUE(mIndex.InsertModel(touching));
    // The entity and the tree share the single point (2, 2, 2), the far corner of leaf 2. A length
    // of 1 also shows that the refused insertions left nothing here.
    EXPECT_EQ(mIndex.GetRootNode()->child(2)->items().length(), 1);
}

TEST_F(TwoLevelIndex, BoxQueryAnswersWholeLeavesAndAppends) {
    SpatialTestEntity* nearOrigin = add(RkGePoint(0.1, 0.1, 0.1), RkGePoint(0.2, 0.2, 0.2));
    SpatialTestEntity* farCorner = add(RkGePoint(1.8, 1.8, 1.8), RkGePoint(1.9, 1.9, 1.9));
    ASSERT_TRUE(mIndex.InsertModel(nearOrigin));
    ASSERT_TRUE(mIndex.InsertModel(farCorner));

    Items items;
    // A placeholder at the front shows that the query appends and does not clear the array.
    items.append(nullptr);
    // The query box misses the entity but lies in its leaf.
    EXPECT_TRUE(mIndex.Intersect(box(RkGePoint(0.8, 0.8, 0.8), RkGePoint(0.9, 0.9, 0.9)), items));
    // A box query selects leaves, not entities: the query box starts at 0.8 and the entity ends at
    // 0.2, but both are in leaf 4. A caller that needs an exact answer has to test the extents
    // itself.
    ASSERT_EQ(items.length(), 2);
    EXPECT_EQ(items[0], nullptr);
    EXPECT_EQ(items[1]->entity(), nearOrigin);

    Items none;
    // Leaf 6 meets the box but holds nothing.
    EXPECT_FALSE(mIndex.Intersect(box(RkGePoint(1.5, 1.5, 0.2), RkGePoint(1.6, 1.6, 0.3)), none));
    EXPECT_EQ(none.length(), 0);

    Items both;
    // The query box reaches into the eight leaves but overlaps neither entity, whose extents end
    // at 0.2 and start at 1.8.
    EXPECT_TRUE(mIndex.Intersect(box(RkGePoint(0.5, 0.5, 0.5), RkGePoint(1.5, 1.5, 1.5)), both));
    // Leaf 2 (far corner) is walked before leaf 4 (origin).
    EXPECT_EQ(entitiesOf(both), (std::vector<const RkDbEntity*>{farCorner, nearOrigin}));
}

TEST_F(TwoLevelIndex, RayQueryVisitsOnlyLeavesTheRayReaches) {
    // One entity in each of three leaves: a in leaf 4, b in leaf 5 and c in leaf 7.
    SpatialTestEntity* a = add(RkGePoint(0.1, 0.1, 0.1), RkGePoint(0.4, 0.4, 0.4));
    SpatialTestEntity* b = add(RkGePoint(1.1, 0.1, 0.1), RkGePoint(1.4, 0.4, 0.4));
    SpatialTestEntity* c = add(RkGePoint(0.1, 1.1, 0.1), RkGePoint(0.4, 1.4, 0.4));
    for (SpatialTestEntity* e : {a, b, c}) ASSERT_TRUE(mIndex.InsertModel(e));

    Items items;
    // Along x at y = z = 0.5: leaves 4 and 5.
    EXPECT_TRUE(mIndex.Intersect(RkGePoint(-1, 0.5, 0.5), RkGePoint(0, 0.5, 0.5), false, items));
    // The second point gives a direction and not an end: it lies at x = 0, yet the ray goes on to
    // b, which starts at x = 1.1.
    EXPECT_EQ(entitiesOf(items), (std::vector<const RkDbEntity*>{a, b}));
    // Pointing away from the tree.
    Items away;
    EXPECT_FALSE(mIndex.Intersect(RkGePoint(-1, 0.5, 0.5), RkGePoint(-2, 0.5, 0.5), false, away));
    EXPECT_EQ(away.length(), 0);
    // No movement on x while outside on x misses.
    EXPECT_FALSE(mIndex.Intersect(RkGePoint(-1, 0.5, 0.5), RkGePoint(-1, 3, 0.5), false, away));
    // A ray that starts inside the tree reaches its own leaf.
    EXPECT_TRUE(mIndex.Intersect(RkGePoint(0.5, 1.5, 0.5), RkGePoint(0.5, 1.5, 0.5), false, away));
    // Start and target are the same point, so the direction is zero on each axis and just the
    // position counts. It lies in leaf 7 and nowhere else. The two misses before added nothing to
    // the array.
    EXPECT_EQ(entitiesOf(away), std::vector<const RkDbEntity*>{c});
}

TEST(HvOctreeIndexPickTest, PickRules) {
    // One leaf over (0, 0, 0) - (10, 10, 10); rays along x at y = z = 5.
    struct Case {
        const char* name;
        RkGePoint from;
        RkGePoint towards;
        int expected;  // index of the picked entity, -1 for none
    };
    std::vector<std::unique_ptr<SpatialTestEntity>> entities;
    entities.push_back(std::make_unique<SpatialTestEntity>(RkGePoint(6, 4, 4), RkGePoint(7, 6, 6)));  // 0: far
    entities.push_back(std::make_unique<SpatialTestEntity>(RkGePoint(3, 4, 4), RkGePoint(4, 6, 6)));  // 1: near
    entities.push_back(std::make_unique<SpatialTestEntity>(RkGePoint(1, 4, 4), RkGePoint(9, 4.5, 6)));  // 2: big, off the ray
    entities.push_back(std::make_unique<SpatialTestEntity>(RkGePoint(3, 6, 4), RkGePoint(4, 8, 6)));  // 3: twin of 1, y 6..8
    HvOctreeIndex index;
    // With a single leaf, a ray that reaches the tree has the four entities as candidates, so the
    // outcome depends on the pick rules and not on which leaves were walked.
    ASSERT_TRUE(index.Create(RkGePoint(0, 0, 0), RkGePoint(10, 10, 10), 1));
    // The filing order matters here, because it decides ties between boxes.
    for (auto& e : entities) ASSERT_TRUE(index.InsertModel(e.get()));

    // From x = 0 the ray enters entity 1 at 3 and entity 0 at 6; from x = 10 it enters entity 0
    // after 3 units and entity 1 after 6. At y = 6, entities 1 and 3 are both entered at z = 4,
    // and the earlier one wins. At y = 6.000005 the ray is just past entity 1, which ends at 6,
    // but still hits it, while a gap of 0.00002 above entity 3 is a miss.
    const Case cases[] = {
        {"nearest entry point wins", {0, 5, 5}, {1, 5, 5}, 1},
        {"from the other side", {10, 5, 5}, {9, 5, 5}, 0},
        {"start inside the far box beats a nearer entry", {6.5, 5, 5}, {0, 5, 5}, 0},
        {"start inside two boxes: the first filed", {3.5, 4.2, 5}, {3.5, 9, 5}, 1},
        {"equal entry distance: the earlier item", {3.5, 6, 0}, {3.5, 6, 1}, 1},
        {"zero direction on an axis where the start is outside", {0, 9.5, 5}, {1, 9.5, 5}, -1},
        {"grazing within the slack", {0, 6.000005, 5}, {1, 6.000005, 5}, 1},
        {"beyond the slack", {0, 8.00002, 5}, {1, 8.00002, 5}, -1},
        {"pointing away", {0, 5, 5}, {-1, 5, 5}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Items items;
        HvNodeData* hit = index.IntersectPick(c.from, c.towards, true, items);
        if (c.expected < 0) {
            EXPECT_EQ(hit, nullptr);
        } else {
            ASSERT_NE(hit, nullptr);
            EXPECT_EQ(hit->entity(), entities[c.expected].get());
        }
    }
}

TEST_F(TwoLevelIndex, RemoveModelTakesTheEntityOutOfEveryLeaf) {
    SpatialTestEntity* spanning = add(RkGePoint(0.5, 0.2, 0.2), RkGePoint(1.5, 0.4, 0.4));  // leaves 4 and 5
    SpatialTestEntity* other = add(RkGePoint(1.2, 0.2, 0.2), RkGePoint(1.4, 0.4, 0.4));    // leaf 5
    ASSERT_TRUE(mIndex.InsertModel(spanning));
    ASSERT_TRUE(mIndex.InsertModel(other));
    const HvOctreeNode* root = mIndex.GetRootNode();
    ASSERT_EQ(root->child(5)->items().length(), 2);

    RkDbExtents extents;
    ASSERT_TRUE(spanning->bounds(extents));
    // This box lies in leaf 0, where the entity has no item. The walk finds nothing, answers false
    // and leaves the entity filed, so the call with the right extents can still succeed.
    EXPECT_FALSE(mIndex.RemoveModel(spanning, box(RkGePoint(0, 0, 1.5), RkGePoint(0.2, 0.2, 1.8))));
    EXPECT_FALSE(mIndex.RemoveModel(nullptr, extents));
    EXPECT_TRUE(mIndex.RemoveModel(spanning, extents));
    EXPECT_EQ(root->child(4)->items().length(), 0);
    // Removal takes out the item of the given entity and keeps its neighbour in the same leaf.
    ASSERT_EQ(root->child(5)->items().length(), 1);
    EXPECT_EQ(root->child(5)->items()[0]->entity(), other);
    EXPECT_EQ(mIndex.FindModel(spanning), nullptr);
    // A second removal finds no item left in the leaves it visits, so it answers false.
    EXPECT_FALSE(mIndex.RemoveModel(spanning, extents));
    // The entry stays, marked removed; counts do not change.
    EXPECT_TRUE(mIndex.GetEntries()[0]->isRemoved());
    // A cell's count is not lowered by removal, so it must not be read as the number of items held
    // now; the item list of this leaf is already empty.
    EXPECT_EQ(root->child(4)->count(), 1);

    Items items;
    mIndex.Intersect(box(RkGePoint(0, 0, 0), RkGePoint(2, 2, 2)), items);
    EXPECT_EQ(entitiesOf(items), std::vector<const RkDbEntity*>{other});
}

TEST_F(TwoLevelIndex, RemovalGuidedByPartOfTheExtentsStillHidesTheEntity) {
    SpatialTestEntity* spanning = add(RkGePoint(0.5, 0.2, 0.2), RkGePoint(1.5, 0.4, 0.4));
    ASSERT_TRUE(mIndex.InsertModel(spanning));
    // The box ends at x = 0.6 and so reaches leaf 4 alone. Finding one item there is enough to
    // mark the entry that the item in leaf 5 shares.
    EXPECT_TRUE(mIndex.RemoveModel(spanning, box(RkGePoint(0.5, 0.2, 0.2), RkGePoint(0.6, 0.4, 0.4))));
    // The item in leaf 5 was not reached, but no query answers it any more.
    EXPECT_EQ(mIndex.GetRootNode()->child(5)->items().length(), 1);
    EXPECT_EQ(mIndex.FindModel(spanning), nullptr);
    Items items;
    // The answer is true although nothing is appended, because leaf 5 still holds the item of the
    // removed entity. Callers should look at the array and not rely on the answer alone.
    EXPECT_TRUE(mIndex.Intersect(box(RkGePoint(0, 0, 0), RkGePoint(2, 2, 2)), items));
    EXPECT_EQ(items.length(), 0);
    // The start point is inside the part of the extents held by leaf 5, so it would hit if the
    // removed mark were ignored.
    EXPECT_EQ(mIndex.IntersectPick(RkGePoint(1.2, 0.3, 0.3), RkGePoint(1.2, 0.3, 0.3), true, items), nullptr);
}

TEST_F(TwoLevelIndex, AnEntityInsertedTwiceIsRemovedOneInsertionAtATime) {
    SpatialTestEntity* entity = add(RkGePoint(0.2, 0.2, 0.2), RkGePoint(0.4, 0.4, 0.4));
    ASSERT_TRUE(mIndex.InsertModel(entity));
    // Inserting again does not replace the first filing: leaf 4 now holds two items for one
    // entity, each with an entry of its own.
    ASSERT_TRUE(mIndex.InsertModel(entity));
    RkDbExtents extents;
    ASSERT_TRUE(entity->bounds(extents));
    EXPECT_TRUE(mIndex.RemoveModel(entity, extents));
    HvNodeData* found = mIndex.FindModel(entity);
    ASSERT_NE(found, nullptr);
    // The first removal took the older insertion, so what remains belongs to the second entry.
    EXPECT_EQ(found->entry(), mIndex.GetEntries()[1]);
    EXPECT_TRUE(mIndex.RemoveModel(entity, extents));
    EXPECT_EQ(mIndex.FindModel(entity), nullptr);
}

TEST_F(TwoLevelIndex, UpdateRefilesAMovedEntity) {
    SpatialTestEntity* entity = add(RkGePoint(0.2, 0.2, 0.2), RkGePoint(0.4, 0.4, 0.4));
    ASSERT_TRUE(mIndex.InsertModel(entity));
    // The extents have to be saved before the move. Update uses them to find the old items and
    // files the entity again by its current bounds, and after moveTo the entity can no longer tell
    // where it was.
    RkDbExtents old;
    ASSERT_TRUE(entity->bounds(old));
    entity->moveTo(RkGePoint(1.6, 1.6, 1.6), RkGePoint(1.8, 1.8, 1.8));
    EXPECT_TRUE(mIndex.Update(entity, old));
    // Refiling adds a second entry and keeps the old one in the list, so the list grows with each
    // successful update.
    EXPECT_EQ(mIndex.GetEntries().length(), 2);

    Items atOldPlace;
    mIndex.Intersect(box(RkGePoint(0.2, 0.2, 0.2), RkGePoint(0.4, 0.4, 0.4)), atOldPlace);
    EXPECT_EQ(atOldPlace.length(), 0);
    Items atNewPlace;
    mIndex.Intersect(box(RkGePoint(1.6, 1.6, 1.6), RkGePoint(1.8, 1.8, 1.8)), atNewPlace);
    EXPECT_EQ(entitiesOf(atNewPlace), std::vector<const RkDbEntity*>{entity});
    // Nothing is filed at the old place any more, so a second update fails.
    EXPECT_FALSE(mIndex.Update(entity, old));
}

TEST(HvOctreeIndexClipTest, PickInsideAClipBox) {
    // One leaf over (-10, -10, -10) - (10, 10, 10); rays along x at y = z = 0.
    std::vector<std::unique_ptr<SpatialTestEntity>> e;
    // Along the ray the entities come in the order 0, 1, 2, with gaps between them. Without
    // clipping, a ray from x = -9 would meet entity 0 first.
    e.push_back(std::make_unique<SpatialTestEntity>(RkGePoint(-6, -1, -1), RkGePoint(-4, 1, 1)));  // 0: outside clip
    e.push_back(std::make_unique<SpatialTestEntity>(RkGePoint(1, -1, -1), RkGePoint(5, 1, 1)));    // 1: crosses clip
    e.push_back(std::make_unique<SpatialTestEntity>(RkGePoint(7, -1, -1), RkGePoint(8, 1, 1)));    // 2: outside clip
    HvOctreeIndex index;
    ASSERT_TRUE(index.Create(RkGePoint(-10, -10, -10), RkGePoint(10, 10, 10), 1));
    for (auto& entity : e) ASSERT_TRUE(index.InsertModel(entity.get()));
    // On x the clip box runs from -2 to 3. Entity 0 ends at -4 and entity 2 starts at 7, so both
    // are outside, while entity 1 runs from 1 to 5 and is cut to 1 to 3.
    const RkDbExtents clip = box(RkGePoint(-2, -2, -2), RkGePoint(3, 2, 2));

    Items items;
    HvNodeData* hit = index.IntersectPickWithClipbox(clip, RkGePoint(-9, 0, 0), RkGePoint(9, 0, 0), true, items);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->entity(), e[1].get());
    // Entities outside the clip box are not candidates; the others carry
    // their extents cut to the clip box.
    EXPECT_EQ(entitiesOf(items), std::vector<const RkDbEntity*>{e[1].get()});
    expectBox(*hit->extents(), RkGePoint(1, -1, -1), RkGePoint(3, 1, 1));

    // A ray from the origin does not pick an entity outside the clip box.
    Items fromOrigin;
    // Entity 0 lies straight ahead of this ray, and the plain pick from the same point further
    // down does return it, so the clip box alone makes the difference.
    EXPECT_EQ(index.IntersectPickWithClipbox(clip, RkGePoint(0, 0, 0), RkGePoint(-1, 0, 0), true, fromOrigin),
              nullptr);
    // A clip box away from every entity answers nothing.
    Items empty;
    EXPECT_EQ(index.IntersectPickWithClipbox(box(RkGePoint(-1, 5, 5), RkGePoint(1, 6, 6)), RkGePoint(-9, 0, 0),
                                             RkGePoint(9, 0, 0), true, empty),
              nullptr);
    EXPECT_EQ(empty.length(), 0);

    // Later plain picks test the extents as filed, not the clipped ones.
    Items plain;
    // Coming from x = 9, the ray enters entity 2 at x = 8, before the others. The clip box of the
    // earlier calls has no effect any more.
    HvNodeData* again = index.IntersectPick(RkGePoint(9, 0, 0), RkGePoint(-9, 0, 0), true, plain);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->entity(), e[2].get());
    Items origin;
    HvNodeData* fromZero = index.IntersectPick(RkGePoint(0, 0, 0), RkGePoint(-1, 0, 0), true, origin);
    ASSERT_NE(fromZero, nullptr);
    EXPECT_EQ(fromZero->entity(), e[0].get());
    Items toCrossing;
    // The start at x = 4.5 is inside entity 1 as filed, 1 to 5, but past the cut at 3. A hit
    // therefore requires that the clipped extents did not overwrite the filed ones.
    HvNodeData* crossing = index.IntersectPick(RkGePoint(4.5, 0, 0), RkGePoint(4.5, 0, 0), true, toCrossing);
    ASSERT_NE(crossing, nullptr);
    expectBox(*crossing->extents(), RkGePoint(1, -1, -1), RkGePoint(5, 1, 1));
}

TEST_F(TwoLevelIndex, ClipPickSkipsLeavesOutsideTheClipBox) {
    SpatialTestEntity* spanning = add(RkGePoint(0.2, 0.2, 0.2), RkGePoint(1.8, 0.4, 0.4));  // leaves 4 and 5
    ASSERT_TRUE(mIndex.InsertModel(spanning));
    // Clip box inside leaf 5 only; the ray runs through leaf 4 only.
    Items items;
    EXPECT_EQ(mIndex.IntersectPickWithClipbox(box(RkGePoint(1.5, 0, 0), RkGePoint(1.9, 0.9, 0.9)),
                                              RkGePoint(0.3, -1, 0.3), RkGePoint(0.3, 1, 0.3), true, items),
              nullptr);
    // The ray does pass through the part of the entity in leaf 4, but that leaf does not meet the
    // clip box, so its item never becomes a candidate.
    EXPECT_EQ(items.length(), 0);
    // Through leaf 5 the entity is answered with its extents inside the clip box.
    HvNodeData* hit = mIndex.IntersectPickWithClipbox(box(RkGePoint(1.5, 0, 0), RkGePoint(1.9, 0.9, 0.9)),
                                                      RkGePoint(1.7, -1, 0.3), RkGePoint(1.7, 1, 0.3), true, items);
    ASSERT_NE(hit, nullptr);
    // The low x is the clip box's 1.5, beyond the leaf edge at 1, and the high x is the entity's
    // own 1.8. On y and z the entity is already inside the clip box.
    expectBox(*hit->extents(), RkGePoint(1.5, 0.2, 0.2), RkGePoint(1.8, 0.4, 0.4));
}

TEST_F(TwoLevelIndex, ClipPickKeepsTheFiledExtentsOfAnEntityThatLostItsBounds) {
    SpatialTestEntity* entity = add(RkGePoint(0.2, 0.2, 0.2), RkGePoint(0.8, 0.4, 0.4));
    ASSERT_TRUE(mIndex.InsertModel(entity));
    // An invisible entity cannot be inserted, as an earlier test shows, but one that was filed
    // before stays in its leaf and can still be picked.
    entity->setVisibility(KtDb::kInvisible);
    Items items;
    HvNodeData* hit = mIndex.IntersectPickWithClipbox(box(RkGePoint(0, 0, 0), RkGePoint(0.5, 1, 1)),
                                                      RkGePoint(-1, 0.3, 0.3), RkGePoint(0, 0.3, 0.3), true, items);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->entity(), entity);
    // The clip box ends at x = 0.5, yet the high x stays 0.8: without current bounds there is
    // nothing to cut, so the item answers with what was filed.
    expectBox(*hit->extents(), RkGePoint(0.2, 0.2, 0.2), RkGePoint(0.8, 0.4, 0.4));
}

TEST(HvOctreeIndexListTest, CellsWithAndWithoutData) {
    HvOctreeIndex index;
    // Depth 3 over a size of 4 gives 73 cells: the root, eight children of size 2 and 64 leaves of
    // size 1.
    ASSERT_TRUE(index.Create(RkGePoint(0, 0, 0), RkGePoint(4, 4, 4), 3));
    SpatialTestEntity entity(RkGePoint(0.2, 0.2, 0.2), RkGePoint(0.4, 0.4, 0.4));  // leaf 4 of child 4
    ASSERT_TRUE(index.InsertModel(&entity));
    const HvOctreeNode* root = index.GetRootNode();
    const HvOctreeNode* filled = root->child(4)->child(4);

    Boxes withData;
    EXPECT_TRUE(index.GetOctreeBoxHasData(withData));
    // Just the leaf that holds the item is listed; child 4 and the root above it are not.
    ASSERT_EQ(withData.length(), 1);
    EXPECT_EQ(withData[0], &filled->box());

    Boxes without;
    EXPECT_TRUE(index.GetOctreeBoxUnHasData(without));
    // Seven empty children bring nine cells each, and child 4 adds its seven empty leaves, 70 in
    // all. The three cells missing from 73 are the filled leaf, child 4 and the root.
    ASSERT_EQ(without.length(), 7 * 9 + 7);
    // Child 0 is empty: its eight leaves, then itself.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(without[i], &root->child(0)->child(i)->box());
    EXPECT_EQ(without[8], &root->child(0)->box());
    // Child 4 holds data: only its seven empty leaves, not itself.
    std::vector<const RkDbExtents*> ofChild4;
    // Children 0 to 3 take the first 36 places, so the leaves of child 4 are at 36 to 42.
    for (int i = 4 * 9; i < 4 * 9 + 7; ++i) ofChild4.push_back(without[i]);
    std::vector<const RkDbExtents*> expected;
    for (int i = 0; i < 8; ++i) {
        if (i != 4) expected.push_back(&root->child(4)->child(i)->box());
    }
    EXPECT_EQ(ofChild4, expected);
    // The list ends with child 7 and not with the root, because the root has data below it.
    EXPECT_EQ(without[without.length() - 1], &root->child(7)->box());
}

TEST(HvOctreeIndexCopyTest, CopiesOwnTheirTreeAndEntries) {
    // This entity spans leaves 4 and 5 and the other one is in leaf 2, so the copies are also
    // tested on an entity with two items sharing an entry.
    SpatialTestEntity a(RkGePoint(0.2, 0.2, 0.2), RkGePoint(1.4, 0.4, 0.4));
    SpatialTestEntity b(RkGePoint(1.6, 1.6, 1.6), RkGePoint(1.8, 1.8, 1.8));
    auto original = std::make_unique<HvOctreeIndex>();
    original->SetIndexName(L"OctreeIndexTest");
    ASSERT_TRUE(original->Create(RkGePoint(0, 0, 0), RkGePoint(2, 2, 2), 2));
    ASSERT_TRUE(original->InsertModel(&a));
    ASSERT_TRUE(original->InsertModel(&b));

    HvOctreeIndex copy(*original);
    HvOctreeIndex assigned;
    // Gives the target a smaller tree of its own first, so the assignment has to replace an
    // existing tree and its depth of 1.
    ASSERT_TRUE(assigned.Create(RkGePoint(0, 0, 0), RkGePoint(1, 1, 1), 1));
    assigned = *original;
    // The source is destroyed before the checks, so a copy that still pointed into its cells or
    // entries would be left with dangling pointers.
    original.reset();

    for (HvOctreeIndex* index : {&copy, &assigned}) {
        EXPECT_EQ(index->GetIndexName(), L"OctreeIndexTest");
        EXPECT_EQ(index->GetDeep(), 2);
        EXPECT_EQ(index->GetModelCount(), 2);
        ASSERT_EQ(index->GetEntries().length(), 2);
        Items items;
        EXPECT_TRUE(index->Intersect(box(RkGePoint(0, 0, 0), RkGePoint(2, 2, 2)), items));
        // Leaf 2 is walked before leaves 4 and 5, so b comes first, and a is answered once in
        // spite of its two items.
        EXPECT_EQ(entitiesOf(items), (std::vector<const RkDbEntity*>{&b, &a}));
        for (int32_t i = 0; i < items.length(); ++i) {
            // The entry behind each item must be one in this index's own list. An item copied with
            // the source's entry pointer would fail here.
            EXPECT_NE(index->GetEntries().find(items[i]->entry()), -1);
        }
        RkDbExtents extents;
        ASSERT_TRUE(a.bounds(extents));
        // The first pass removes the entity from copy, and the second pass must still find it in
        // assigned, so the two cannot share items or entries.
        EXPECT_TRUE(index->RemoveModel(&a, extents));
    }
}

TEST_F(TwoLevelIndex, CreateAgainStartsAnEmptyTree) {
    SpatialTestEntity* entity = add(RkGePoint(0.2, 0.2, 0.2), RkGePoint(0.4, 0.4, 0.4));
    ASSERT_TRUE(mIndex.InsertModel(entity));
    // Building again discards what was filed, even over the same box, so the caller has to insert
    // its entities once more.
    ASSERT_TRUE(mIndex.Create(RkGePoint(0, 0, 0), RkGePoint(2, 2, 2), 3));
    EXPECT_EQ(mIndex.GetDeep(), 3);
    EXPECT_EQ(mIndex.FindModel(entity), nullptr);
    ASSERT_TRUE(mIndex.InsertModel(entity));
    EXPECT_NE(mIndex.FindModel(entity), nullptr);
}

}  // namespace
