/*
 * Exercises the quadtree through Init, Insert, Root and QueryRect, looking at the node structure
 * directly as well as asking queries. Init fixes the extent, the depth limit and the overlap,
 * Insert then files a pointer under the box given with it, and QueryRect hands back nodes rather
 * than items. Two helpers bridge that gap: one searches the nodes for an item and records the
 * child numbers on the way, the other gathers the items of the nodes a query returns. The items
 * are addresses of local ints whose values play no part.
 */
#include "drawing/view/CRkQuadTree.h"

#include <gtest/gtest.h>

#include <algorithm>

using drawing::CRkQuadTree;
using drawing::QuadNode;
using drawing::QuadRect;

namespace {

bool sameRect(const QuadRect& a, const QuadRect& b) {
    return std::abs(a.minX - b.minX) < 1e-9 && std::abs(a.minY - b.minY) < 1e-9 && std::abs(a.maxX - b.maxX) < 1e-9 &&
           std::abs(a.maxY - b.maxY) < 1e-9;
}

// Depth and path (1-based child numbers) of the node holding `item`.
bool findItem(const QuadNode* node, void* item, std::vector<int>& path) {
    if (node == nullptr) return false;
    if (std::find(node->items.begin(), node->items.end(), item) != node->items.end()) return true;
    for (int i = 0; i < 4; ++i) {
        // The step is pushed before descending and popped only when that child fails, so on
        // success the path reads from the root down. It stays empty when the starting node itself
        // holds the item.
        path.push_back(i + 1);
        if (findItem(node->children[i].get(), item, path)) return true;
        path.pop_back();
    }
    return false;
}

// Takes all items of the nodes returned without checking the items' own boxes, so an item can come
// back although the query rectangle misses its box.
std::vector<void*> queryItems(const CRkQuadTree& tree, float x0, float y0, float x1, float y1) {
    std::vector<QuadNode*> nodes;
    tree.QueryRect(x0, y0, x1, y1, nodes);
    std::vector<void*> items;
    for (QuadNode* n : nodes) items.insert(items.end(), n->items.begin(), n->items.end());
    return items;
}

}  // namespace

TEST(CRkQuadTree, RootIsWidenedAndChildrenOverlap) {
    CRkQuadTree tree;
    tree.Init(0, 0, 100, 100, 10, 0.2f);
    EXPECT_TRUE(sameRect(tree.Root()->rect, QuadRect{-10, -10, 110, 110}));
    int whole = 0;
    tree.Insert(&whole, 0, 0, 100, 100);
    std::vector<int> path;
    ASSERT_TRUE(findItem(tree.Root(), &whole, path));
    EXPECT_TRUE(path.empty());
    // Each child is 72 wide, half of the root's 120 plus a fifth of that half, so neighbours share
    // the band from 38 to 62. The order runs counter-clockwise from the corner of high x and high
    // y.
    const QuadRect children[4] = {{38, 38, 110, 110}, {-10, 38, 62, 110}, {-10, -10, 62, 62}, {38, -10, 110, 62}};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(tree.Root()->children[i], nullptr);
        EXPECT_TRUE(sameRect(tree.Root()->children[i]->rect, children[i])) << i;
    }
}

TEST(CRkQuadTree, ItemsLandInTheDeepestNodeThatHoldsThem) {
    struct Case {
        float box[4];
        std::vector<int> path;  // 1-based child numbers from the root
    };
    // At the fourth step the box 1..2 fits both child 1 (0.368..15.92) and child 3 (-10..5.552);
    // the expected 1 shows that the lower number wins. It stops at depth 8, in 0.368..2.38,
    // because children there are only 1.21 wide and neither holds it.
    const Case cases[] = {
        {{1, 1, 2, 2}, {3, 3, 3, 1, 3, 3, 3, 3}},
        // Across both middle lines: still a child at every level down to depth 7.
        {{49, 49, 51, 51}, {1, 3, 3, 1, 3, 3, 3}},
    };
    for (const Case& c : cases) {
        CRkQuadTree tree;
        tree.Init(0, 0, 100, 100, 10, 0.2f);
        int item = 0;
        tree.Insert(&item, c.box[0], c.box[1], c.box[2], c.box[3]);
        std::vector<int> path;
        ASSERT_TRUE(findItem(tree.Root(), &item, path));
        EXPECT_EQ(path, c.path);
    }
}

TEST(CRkQuadTree, BoxesNotStrictlyInsideTheRootAreDropped) {
    CRkQuadTree tree;
    tree.Init(0, 0, 100, 100, 10, 0.2f);
    int touching = 0;
    int inside = 0;
    // The left side -10 equals the widened root's edge, which is enough to drop the box.
    tree.Insert(&touching, -10, 0, 5, 5);
    tree.Insert(&inside, 10, 10, 20, 20);
    const auto all = queryItems(tree, -1000, -1000, 1000, 1000);
    EXPECT_EQ(all, std::vector<void*>{&inside});

    // Without overlap the root is the drawing's extent: an item on its edge is dropped.
    CRkQuadTree tight;
    tight.Init(0, 0, 100, 100, 10, 0.0f);
    tight.Insert(&touching, 0, 0, 10, 10);
    EXPECT_TRUE(queryItems(tight, -1000, -1000, 1000, 1000).empty());

    // An insert before Init is dropped too.
    CRkQuadTree empty;
    empty.Insert(&inside, 1, 1, 2, 2);
    EXPECT_EQ(empty.Root(), nullptr);
    EXPECT_TRUE(queryItems(empty, -1, -1, 1, 1).empty());
}

TEST(CRkQuadTree, ZeroSizeBoxesGoToTheDeepestLevel) {
    CRkQuadTree tree;
    tree.Init(0, 0, 100, 100, 10, 0.2f);
    int point = 0;
    // A point fits into some child at every level because the children overlap, so only the depth
    // limit of 10 stops it.
    tree.Insert(&point, 30, 70, 30, 70);
    std::vector<int> path;
    ASSERT_TRUE(findItem(tree.Root(), &point, path));
    EXPECT_EQ(path.size(), 10u);
    EXPECT_EQ(queryItems(tree, 30, 70, 30, 70), std::vector<void*>{&point});
}

TEST(CRkQuadTree, DepthZeroKeepsEverythingInTheRoot) {
    CRkQuadTree tree;
    tree.Init(0, 0, 100, 100, 0, 0.2f);
    int a = 0;
    int b = 0;
    tree.Insert(&a, 1, 1, 2, 2);
    tree.Insert(&b, 60, 60, 61, 61);
    EXPECT_EQ(tree.Root()->items.size(), 2u);
    EXPECT_EQ(tree.Root()->children[0], nullptr);
}

TEST(CRkQuadTree, QueriesPruneMissedNodesAndCountTouching) {
    CRkQuadTree tree;
    tree.Init(0, 0, 100, 100, 10, 0.2f);
    int low = 0;
    int high = 0;
    tree.Insert(&low, 1, 1, 2, 2);
    tree.Insert(&high, 90, 90, 91, 91);
    EXPECT_EQ(queryItems(tree, 0, 0, 5, 5), std::vector<void*>{&low});
    EXPECT_TRUE(queryItems(tree, 200, 200, 300, 300).empty());
    // The node holding `low` reaches no further than its own rectangle; a
    // query rectangle that only touches that rectangle's edge still finds it.
    std::vector<int> path;
    ASSERT_TRUE(findItem(tree.Root(), &low, path));
    const QuadNode* node = tree.Root();
    for (int step : path) node = node->children[step - 1].get();
    const double edge = node->rect.maxX;
    // The query starts near x = 2.38, right of the item's own box that ends at 2, so the hit comes
    // from the node's rectangle alone.
    EXPECT_EQ(queryItems(tree, float(edge), 1.5f, float(edge) + 1, 1.6f), std::vector<void*>{&low});
}

TEST(CRkQuadTree, EmptyTreeAnswersNothingAndReinitForgetsItems) {
    CRkQuadTree tree;
    tree.Init(0, 0, 100, 100, 10, 0.2f);
    EXPECT_TRUE(queryItems(tree, 0, 0, 100, 100).empty());
    int a = 0;
    tree.Insert(&a, 1, 1, 2, 2);
    tree.Init(0, 0, 100, 100, 10, 0.2f);
    EXPECT_TRUE(queryItems(tree, 0, 0, 100, 100).empty());
}

TEST(CRkQuadTree, BoxesNearAMillionUnits) {
    CRkQuadTree tree;
    tree.Init(1000000.0f, 2000000.0f, 1000100.0f, 2000100.0f, 10, 0.2f);
    int small = 0;
    // Floats lie 0.0625 apart near 1000000 and 0.125 apart near 2000000, so the added 0.001 is
    // rounded away and the box arrives as a single point.
    tree.Insert(&small, 1000050.0f, 2000050.0f, 1000050.001f, 2000050.001f);
    EXPECT_EQ(queryItems(tree, 1000049.0f, 2000049.0f, 1000051.0f, 2000051.0f), std::vector<void*>{&small});
    EXPECT_TRUE(queryItems(tree, 1000000.0f, 2000000.0f, 1000010.0f, 2000010.0f).empty());
}
