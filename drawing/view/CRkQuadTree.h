#pragma once

// CRkQuadTree: a loose quad tree of entity boxes. Every node covers a
// rectangle; its four children cover the quadrants enlarged by the overlap
// factor, so neighbouring children overlap. An item is stored once, in the
// deepest node whose rectangle strictly contains its box; a query answers
// the nodes that meet the query rectangle and hold items, and the caller
// tests their items itself. Items are the caller's pointers, never owned.

#include <memory>
#include <vector>

namespace drawing {

// A rectangle of the drawing plane, in drawing units.
struct QuadRect {
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
};

struct QuadNode {
    QuadRect rect;
    std::vector<void*> items;  // not owned
    // Null until the node is split; in the order (max x, max y), (min x,
    // max y), (min x, min y), (max x, min y).
    std::unique_ptr<QuadNode> children[4];
};

class CRkQuadTree {
public:
    CRkQuadTree() = default;
    virtual ~CRkQuadTree();
    CRkQuadTree(const CRkQuadTree&) = delete;
    CRkQuadTree& operator=(const CRkQuadTree&) = delete;

    // Replaces the whole tree by an empty root: the rectangle inflated by k/2
    // of its size on every side.
    void Init(float minX, float minY, float maxX, float maxY, int maxDepth, float overlap);
    // Stores the item in the deepest node that strictly contains the box; a
    // box not strictly inside the root (or any insert before Init) is dropped.
    void Insert(void* item, float minX, float minY, float maxX, float maxY);
    // Appends to `nodes` every node that meets the rectangle (touching
    // counts) and holds at least one item.
    void QueryRect(float minX, float minY, float maxX, float maxY, std::vector<QuadNode*>& nodes) const;

    // The root; null before Init.
    const QuadNode* Root() const { return m_root.get(); }

private:
    std::unique_ptr<QuadNode> m_root;
    int m_maxDepth = 10;
    double m_overlap = 0.2;
};

}  // namespace drawing
