/*
 * Checks the two dynamic trees that file opaque pointers under a rectangle or a box and return
 * candidates for a query. The first insertion creates a root around the item, later ones descend
 * to a child that can hold the item or enlarge the tree by putting the old root under a new one.
 * The tests fix the child order, the growth directions and the depth reached, because these decide
 * where an item is found. The two trees differ on purpose in their expectations for touching
 * borders: the quad tree wants strict containment but lets touching queries meet, and the octree
 * does the reverse.
 */
#include "geometry/RkGeDynamicOctTree.h"
#include "geometry/RkGeDynamicQuadTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The tests use only the addresses of these integers, as distinct keys; their values are not read.
int itemA = 0, itemB = 0, itemC = 0;
void* const a = &itemA;
void* const b = &itemB;
void* const c = &itemC;

// Depth of node below root, or −1 when it is not in the tree.
template <class Node>
int depthOf(const Node* root, const Node* node, int slots) {
    if (!root) return -1;
    if (root == node) return 0;
    for (int slot = 0; slot < slots; ++slot) {
        // A missing child answers −1 through the null check, so slots without a node need no
        // special case. Each level on the way back adds one to a hit.
        const int d = depthOf(root->GetChild(slot), node, slots);
        if (d >= 0) return d + 1;
    }
    return -1;
}

void expectQuadBox(const CRkDynaQuadBox& box, double x0, double y0, double x1, double y1) {
    EXPECT_DOUBLE_EQ(box.MinX(), x0);
    EXPECT_DOUBLE_EQ(box.MinY(), y0);
    EXPECT_DOUBLE_EQ(box.MaxX(), x1);
    EXPECT_DOUBLE_EQ(box.MaxY(), y1);
}

TEST(QuadTreeTest, FirstItemMakesACentredRootAndGoesToTheDepthLimit) {
    RkGeDynamicQuadTree tree;
    EXPECT_EQ(tree.GetRootNode(), nullptr);
    std::vector<void*> out;
    EXPECT_EQ(tree.Search(0, 0, 1, 1, out), 0);
    // A rectangle without extent is valid input and sinks through six halvings: 100000 / 64 =
    // 1562.5. The root is centred on 150 and not on the item, which puts its borders at 150 ±
    // 50000.
    CRkDynaQuadNode* node = tree.Insert(a, 0, 0, 0, 0);
    ASSERT_NE(node, nullptr);
    expectQuadBox(*tree.GetRootNode(), -49850, -49850, 50150, 50150);
    EXPECT_EQ(depthOf(tree.GetRootNode(), node, 4), 6);
    EXPECT_DOUBLE_EQ(node->Width(), 100000.0 / 64);
    EXPECT_EQ(tree.FindData(a), node);

    RkGeDynamicQuadTree scaled;
    // The scale must be set before the first insertion to shape the root. Here it divides the
    // root's size and its offset by 1000, giving 0.15 ± 50.
    scaled.UnitScale(1000);
    scaled.Insert(a, 0, 0, 0, 0);
    expectQuadBox(*scaled.GetRootNode(), -49.85, -49.85, 50.15, 50.15);
    // Both 0.5 and −3 end up as 1, so this tree does not keep a scale below 1. The octree does.
    scaled.UnitScale(0.5);
    EXPECT_EQ(scaled.UnitScale(), 1.0);
    scaled.UnitScale(-3);
    EXPECT_EQ(scaled.UnitScale(), 1.0);
}

TEST(QuadTreeTest, ChildrenLieAtTheirCornersAndStraddlingItemsStayInTheParent) {
    RkGeDynamicQuadTree tree;
    tree.Insert(a, 0, 0, 0, 0);
    CRkDynaQuadNode* root = tree.GetRootNode();
    // An item across the root's centre lines stays in the root, which still has children.
    CRkDynaQuadNode* node = tree.Insert(b, 100, 100, 200, 200);
    EXPECT_EQ(node, root);
    // An assertion is used because the children are dereferenced next, and a missing child would
    // crash the test program.
    ASSERT_TRUE(root->HasChild());
    expectQuadBox(*root->GetChild(0), 150, 150, 50150, 50150);
    expectQuadBox(*root->GetChild(1), -49850, 150, 150, 50150);
    expectQuadBox(*root->GetChild(2), -49850, -49850, 150, 150);
    expectQuadBox(*root->GetChild(3), 150, -49850, 50150, 150);
    EXPECT_TRUE(root->HasData());
    // Touching a child's side does not fit the child.
    EXPECT_EQ(tree.Insert(c, 150, 1000, 160, 1010), root);
}

TEST(QuadTreeTest, GrowthDirectionFollowsTheDiagonal) {
    struct Case {
        double x0, y0, x1, y1;
        int oldRootSlot;  // where the first root ends up
        int growths;
    };
    // Growing north-east makes the old root the south-west child, slot 2, and growing south-west
    // makes it slot 0. A slot of −1 marks two growths, after which the old root is a grandchild
    // and has no slot under the root. In the third case the first growth covers y and the second
    // covers x: −149850 to 50150, then −149850 to 250150.
    const Case cases[] = {
        {60000, 60000, 60001, 60001, 2, 1},    // north-east of the diagonal: grow north-east
        {-60000, -60000, -59999, -59999, 0, 1},  // south-west: grow south-west
        {60000, -60000, 60001, -59999, -1, 2},   // below the diagonal: south-west, then north-east
        {-49850, 0, 0, 1, 0, 1},                 // touching the west border: south-west
        {-60000, -100, 60000, 100, -1, 2},       // across the diagonal: north-east, then south-west
    };
    for (const auto& k : cases) {
        RkGeDynamicQuadTree tree;
        tree.Insert(a, 0, 0, 0, 0);
        const CRkDynaQuadNode* firstRoot = tree.GetRootNode();
        const CRkDynaQuadNode* node = tree.Insert(b, k.x0, k.y0, k.x1, k.y1);
        ASSERT_NE(node, nullptr);
        const CRkDynaQuadNode* root = tree.GetRootNode();
        // Each growth adds one level above the first root, so its depth equals the number of
        // growths.
        EXPECT_EQ(depthOf(root, firstRoot, 4), k.growths) << k.x0 << "," << k.y0;
        if (k.oldRootSlot >= 0) {
            EXPECT_EQ(root->GetChild(k.oldRootSlot), firstRoot);
        }
        // The side doubles with each growth, so two growths give 400000.
        EXPECT_EQ(root->Width(), 100000.0 * (1 << k.growths));
        // Slot order stays north-east, north-west, south-west, south-east.
        EXPECT_GT(root->GetChild(0)->MinX(), root->GetChild(1)->MinX());
        EXPECT_GT(root->GetChild(0)->MinY(), root->GetChild(3)->MinY());
        EXPECT_EQ(root->GetChild(2)->MinX(), root->MinX());
        EXPECT_EQ(root->GetChild(2)->MinY(), root->MinY());
        EXPECT_EQ(tree.FindData(a), tree.FindData(a));
        std::vector<void*> out;
        tree.Search(k.x0, k.y0, k.x1, k.y1, out);
        // Search may return other items as well, so only the presence of b is checked.
        EXPECT_NE(std::find(out.begin(), out.end(), b), out.end());
    }
    // After a north-east growth the first root keeps its items and is the south-west quadrant.
    RkGeDynamicQuadTree tree;
    tree.Insert(a, 0, 0, 0, 0);
    const CRkDynaQuadNode* firstRoot = tree.GetRootNode();
    tree.Insert(b, 60000, 60000, 60001, 60001);
    expectQuadBox(*firstRoot, -49850, -49850, 50150, 50150);
    // The node of a was six levels down and is not moved by the growth, so the new root makes it
    // seven.
    EXPECT_EQ(depthOf(tree.GetRootNode(), tree.FindData(a), 4), 7);
}

TEST(QuadTreeTest, SearchReturnsCandidatesOfMeetingNodes) {
    RkGeDynamicQuadTree tree;
    tree.Insert(a, 0, 0, 0, 0);
    CRkDynaQuadNode* nodeA = tree.FindData(a);
    // The vector starts with an unrelated entry to show that Search appends to it and returns the
    // total size, 2, and not the number of new finds.
    std::vector<void*> out = {c};
    // A query that only touches the node's box finds its items.
    EXPECT_EQ(tree.Search(nodeA->MaxX(), nodeA->MinY(), nodeA->MaxX() + 10, nodeA->MinY() + 1, out), 2);
    EXPECT_EQ(out[1], a);
    out.clear();
    EXPECT_EQ(tree.Search(nodeA->MaxX() + 1, nodeA->MinY(), nodeA->MaxX() + 10, nodeA->MinY() + 1, out), 0);
    // The node's items come unfiltered: a query inside the node finds a far from a.
    EXPECT_EQ(tree.Search(nodeA->MinX() + 1, nodeA->MinY() + 1, nodeA->MinX() + 2, nodeA->MinY() + 2, out), 1);
    // Nodes are visited in pre-order: the root's own items first.
    tree.Insert(b, 100, 100, 200, 200);
    out.clear();
    // The query does not meet the rectangle of b, 100 to 200, but b sits in the root, whose box it
    // does meet.
    tree.Search(-10, -10, 10, 10, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], b);
    EXPECT_EQ(out[1], a);
}

TEST(QuadTreeTest, ReinsertionAndRemoval) {
    RkGeDynamicQuadTree tree;
    CRkDynaQuadNode* first = tree.Insert(a, 0, 0, 1, 1);
    // A second insertion of the same pointer does not remove the first entry. FindData follows the
    // newest one, while Search sees both.
    CRkDynaQuadNode* second = tree.Insert(a, 20000, 20000, 20001, 20001);
    ASSERT_NE(first, second);
    EXPECT_EQ(tree.FindData(a), second);
    std::vector<void*> out;
    tree.Search(-50000, -50000, 50000, 50000, out);
    EXPECT_EQ(std::count(out.begin(), out.end(), a), 2);
    // Deletion takes out the newest entry only. The older one stays in its node, yet FindData and
    // a further DeleteData no longer reach it.
    EXPECT_EQ(tree.DeleteData(a), 1);
    EXPECT_EQ(tree.FindData(a), nullptr);
    EXPECT_TRUE(first->HoldsData(a));
    EXPECT_FALSE(second->HoldsData(a));
    EXPECT_EQ(tree.DeleteData(a), 0);
    EXPECT_EQ(tree.DeleteData(c), 0);
}

TEST(QuadTreeTest, RectanglesThatCanNeverFitAreRefused) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    RkGeDynamicQuadTree tree;
    // The refusal comes before any root is created, so a rejected first item leaves the tree
    // empty.
    EXPECT_EQ(tree.Insert(a, 0, 0, inf, 1), nullptr);
    EXPECT_EQ(tree.GetRootNode(), nullptr);
    tree.Insert(b, 0, 0, 1, 1);
    EXPECT_EQ(tree.Insert(a, nan, 0, 1, 1), nullptr);
    // Both corners are finite, but the width of 2e308 exceeds the largest double, about 1.8e308,
    // so no finite root could enclose it.
    EXPECT_EQ(tree.Insert(a, -1e308, -1e308, 1e308, 1e308), nullptr);
    EXPECT_EQ(tree.FindData(a), nullptr);
    // Distance alone is no reason to refuse: roughly 650 doublings of 100000 reach 1e200, still
    // well within the range of a double.
    EXPECT_NE(tree.Insert(c, 1e200, 1e200, 1e200, 1e200), nullptr);
}

TEST(QuadTreeTest, BoxHelpers) {
    // The corners are given in reverse and the constructor orders them, so the box runs from
    // (0,−1) to (4,3).
    CRkDynaQuadBox box(4, 3, 0, -1);
    EXPECT_EQ(box.MinX(), 0);
    EXPECT_TRUE(box == CRkDynaQuadBox(0.00001, -1, 4, 3));
    EXPECT_TRUE(box.IsValid());
    // The amounts are totals per axis, half on each side: x grows by 1 at both ends and y by 2.
    box.Inflate(2, 4);
    expectQuadBox(box, -1, -3, 5, 5);
    EXPECT_TRUE(box.IsPointInside(0, 0));
    // A point on the border is outside, although two boxes that share just a corner do overlap.
    EXPECT_FALSE(box.IsPointInside(-1, 0));
    EXPECT_TRUE(CRkDynaQuadBox(0, 0, 1, 1).IsOverlaped(CRkDynaQuadBox(1, 1, 2, 2)));
    CRkDynaQuadBox ne, nw, se, sw;
    // The last argument makes the quadrants overlap: each side is 5·(1 + 0.2) = 6 long, so the
    // north-east one starts at 10 − 6 = 4.
    CRkDynaQuadBox(0, 0, 10, 10).Split(ne, nw, se, sw, 0.2);
    expectQuadBox(ne, 4, 4, 10, 10);
    expectQuadBox(sw, 0, 0, 6, 6);
    const RkGeBox asBox = CRkDynaQuadBox(1, 2, 3, 4);
    EXPECT_EQ(asBox.maxZ(), 0);
    EXPECT_EQ(asBox.maxY(), 4);
}

void expectOctExtent(const RkGeDynamicOctTree& tree, double lo, double hi) {
    double x0, y0, z0, x1, y1, z1;
    // The locals have no values until GetExtent reports success, so a failure must leave here. The
    // assertion ends this helper only, and the calling test goes on.
    ASSERT_EQ(tree.GetExtent(x0, y0, z0, x1, y1, z1), 1);
    for (const double v : {x0, y0, z0}) EXPECT_DOUBLE_EQ(v, lo);
    for (const double v : {x1, y1, z1}) EXPECT_DOUBLE_EQ(v, hi);
}

TEST(OctTreeTest, FirstBoxMakesTheSpecifiedRoot) {
    RkGeDynamicOctTree tree;
    // Filled with ones so that the check below proves GetExtent writes zeros even when it returns
    // 0 for an empty tree.
    double v[6] = {1, 1, 1, 1, 1, 1};
    EXPECT_EQ(tree.GetExtent(v[0], v[1], v[2], v[3], v[4], v[5]), 0);
    for (const double x : v) EXPECT_EQ(x, 0);
    std::vector<void*> out;
    EXPECT_EQ(tree.Search(0, 0, 0, 1, 1, 1, out), 0);
    RkDynaOctNode* node = tree.Insert(a, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(node, nullptr);
    // With a scale of 1 the margin is 300, giving a cube of side 600 around 150.
    expectOctExtent(tree, -150, 450);
    EXPECT_EQ(depthOf(tree.GetRootNode(), node, 8), 6);

    RkGeDynamicOctTree half;
    half.UnitScale(0.5);
    EXPECT_EQ(half.UnitScale(), 0.5);
    // Zero, negative and NaN scales are ignored and the earlier 0.5 stays in force.
    half.UnitScale(0);
    half.UnitScale(-1);
    half.UnitScale(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(half.UnitScale(), 0.5);
    half.Insert(a, 0, 0, 0, 0, 0, 0);
    expectOctExtent(half, -300, 900);  // margin 600
}

TEST(OctTreeTest, GrowthDirectionsAndTheOldRootsSlot) {
    struct Case {
        double box[6];
        int oldRootSlot;
        int growths;
    };
    // Slots 0 to 3 are the upper children and 4 to 7 the lower ones, both in the quad tree's
    // order. A box that already fits in z makes the tree grow downwards, which leaves the old root
    // in an upper slot: 2 after a north-east growth, 0 after a south-west one.
    const Case cases[] = {
        {{1000, 1000, 1000, 1001, 1001, 1001}, 6, 1},  // above, north-east: direction 0
        {{1000, 1000, 0, 1001, 1001, 1}, 2, 1},        // fits in z: direction 4
        {{-600, -600, 0, -599, -599, 1}, 0, 1},        // south-west, fits in z: direction 6
        {{-600, -600, 600, -599, -599, 601}, 4, 1},    // south-west, above: direction 2
        {{-600, -10, 0, 1000, 10, 1}, -1, 2},          // across the diagonal: 4 then 6
    };
    for (const auto& k : cases) {
        RkGeDynamicOctTree tree;
        tree.Insert(a, 0, 0, 0, 0, 0, 0);
        const RkDynaOctNode* firstRoot = tree.GetRootNode();
        const RkDynaOctNode* node = tree.Insert(b, k.box[0], k.box[1], k.box[2], k.box[3], k.box[4], k.box[5]);
        ASSERT_NE(node, nullptr);
        const RkDynaOctNode* root = tree.GetRootNode();
        EXPECT_EQ(depthOf(root, firstRoot, 8), k.growths) << k.box[0] << "," << k.box[2];
        if (k.oldRootSlot >= 0) {
            EXPECT_EQ(root->GetChild(k.oldRootSlot), firstRoot) << k.box[0];
        }
        // The old root keeps its box.
        EXPECT_TRUE(*firstRoot == RkGeDynaOctBox(-150, -150, -150, 450, 450, 450));
    }
}

TEST(OctTreeTest, TouchingFacesContainButDoNotMeet) {
    RkGeDynamicOctTree tree;
    tree.Insert(a, 0, 0, 0, 0, 0, 0);
    RkDynaOctNode* root = tree.GetRootNode();
    // A box touching the root's face is contained and placed inside.
    RkDynaOctNode* node = tree.Insert(b, 440, 0, 0, 450, 10, 10);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(tree.GetRootNode(), root);
    EXPECT_NE(node, root);

    RkDynaOctNode* nodeA = tree.FindData(a);
    std::vector<void*> out;
    // A query touching only the node's face does not meet it.
    tree.Search(nodeA->MaxX(), nodeA->MinY() + 1, nodeA->MinZ() + 1, nodeA->MaxX() + 5, nodeA->MinY() + 2,
                nodeA->MinZ() + 2, out);
    EXPECT_EQ(std::count(out.begin(), out.end(), a), 0);
    // A flat query inside the node meets it; one beside it does not.
    out.clear();
    // Lower and upper z are equal, so the query has no volume; it still meets the node because it
    // lies strictly between the faces.
    tree.Search(nodeA->MinX() + 1, nodeA->MinY() + 1, nodeA->MinZ() + 1, nodeA->MinX() + 2, nodeA->MinY() + 2,
                nodeA->MinZ() + 1, out);
    EXPECT_EQ(std::count(out.begin(), out.end(), a), 1);

    EXPECT_EQ(tree.DeleteData(a), 1);
    EXPECT_EQ(tree.FindData(a), nullptr);
    out.clear();
    tree.Search(-100, -100, -100, 100, 100, 100, out);
    EXPECT_EQ(std::count(out.begin(), out.end(), a), 0);
    EXPECT_EQ(tree.DeleteData(a), 0);
}

TEST(OctTreeTest, BoxesThatCanNeverFitAreRefused) {
    const double inf = std::numeric_limits<double>::infinity();
    RkGeDynamicOctTree tree;
    EXPECT_EQ(tree.Insert(a, 0, 0, 0, 1, 1, inf), nullptr);
    EXPECT_EQ(tree.GetRootNode(), nullptr);
    tree.Insert(b, 0, 0, 0, 1, 1, 1);
    // As in the quad tree, the z extent of 2e308 overflows although each bound is finite.
    EXPECT_EQ(tree.Insert(a, 0, 0, -1e308, 1, 1, 1e308), nullptr);
    EXPECT_EQ(tree.FindData(a), nullptr);
}

TEST(OctTreeTest, SplitAndBoxHelpers) {
    RkGeDynaOctBox eight[8];
    RkGeDynaOctBox(0, 0, 0, 10, 10, 10).Split(eight, 0.0);
    EXPECT_TRUE(eight[0] == RkGeDynaOctBox(5, 5, 5, 10, 10, 10));
    EXPECT_TRUE(eight[3] == RkGeDynaOctBox(5, 0, 5, 10, 5, 10));
    EXPECT_TRUE(eight[6] == RkGeDynaOctBox(0, 0, 0, 5, 5, 5));
    EXPECT_TRUE(eight[5] == RkGeDynaOctBox(0, 5, 0, 5, 10, 5));
    RkGeDynaOctBox box(1, 1, 1, 0, 0, 0);
    EXPECT_TRUE(box.IsValid());
    // The octree's point test includes the border and a small tolerance: 5e-11 outside still
    // counts, 0.1 does not.
    EXPECT_TRUE(box.IsPointInside(1 + 5e-11, 0, 0));
    EXPECT_FALSE(box.IsPointInside(1.1, 0, 0));
    box.Inflate(2, 2, 2);
    EXPECT_TRUE(box == RkGeDynaOctBox(-1, -1, -1, 2, 2, 2));
}

}  // namespace
