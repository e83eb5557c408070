/*
 * Builds and searches a quad tree whose sibling rectangles overlap, so that a box lying across a
 * middle line can still sink into a child. Init must come first because it makes the root and sets
 * the depth limit and overlap that Insert uses. Insert splits nodes on its way down, and QueryRect
 * walks the same nodes and skips subtrees that miss the query.
 */
#include "drawing/view/CRkQuadTree.h"

#include <charconv>

namespace drawing {

namespace {

bool strictlyInside(const QuadRect& a, const QuadRect& b) {
    return a.minX > b.minX && a.maxX < b.maxX && a.minY > b.minY && a.maxY < b.maxY;
}

bool rectsMeet(const QuadRect& a, const QuadRect& b) {
    return !(a.minX > b.maxX || b.minX > a.maxX || a.minY > b.maxY || b.minY > a.maxY);
}

// Each child is (1 + k) / 2 of the parent's size and anchored at its own corner. With k = 0.2 and
// a parent from 0 to 100, hw is 60, so the children span 0 to 60 and 40 to 100 and share a strip
// 20 wide.
void splitNode(QuadNode& node, double k) {
    const QuadRect& r = node.rect;
    const double hw = (r.maxX - r.minX) * (1.0 + k) * 0.5;
    const double hh = (r.maxY - r.minY) * (1.0 + k) * 0.5;
    const QuadRect quadrants[4] = {{r.maxX - hw, r.maxY - hh, r.maxX, r.maxY},
                                   {r.minX, r.maxY - hh, r.minX + hw, r.maxY},
                                   {r.minX, r.minY, r.minX + hw, r.minY + hh},
                                   {r.maxX - hw, r.minY, r.maxX, r.minY + hh}};
    for (int i = 0; i < 4; ++i) {
        node.children[i] = std::make_unique<QuadNode>();
        node.children[i]->rect = quadrants[i];
    }
}

// The double the caller wrote as a float: 0.2f is taken as 0.2, not as
// 0.200000003, so that the overlap widens by exactly the fraction meant.
double decimalOfFloat(float value) {
    char text[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same float.
    const auto written = std::to_chars(text, text + sizeof text, value);
    double result = value;
    std::from_chars(text, written.ptr, result);
    return result;
}

// A parent is appended before its children.
void collectNodes(QuadNode* node, const QuadRect& query, std::vector<QuadNode*>& nodes) {
    if (node == nullptr || !rectsMeet(node->rect, query)) return;
    if (!node->items.empty()) nodes.push_back(node);
    for (auto& child : node->children) collectNodes(child.get(), query, nodes);
}

}  // namespace

CRkQuadTree::~CRkQuadTree() = default;

void CRkQuadTree::Init(float minX, float minY, float maxX, float maxY, int maxDepth, float overlap) {
    m_maxDepth = maxDepth;
    m_overlap = decimalOfFloat(overlap);
    QuadRect rect{minX, minY, maxX, maxY};
    const double dx = (rect.maxX - rect.minX) * m_overlap;
    const double dy = (rect.maxY - rect.minY) * m_overlap;
    rect.minX -= dx / 2;
    rect.maxX += dx / 2;
    rect.minY -= dy / 2;
    rect.maxY += dy / 2;
    m_root = std::make_unique<QuadNode>();
    m_root->rect = rect;
}

void CRkQuadTree::Insert(void* item, float minX, float minY, float maxX, float maxY) {
    const QuadRect box{minX, minY, maxX, maxY};
    QuadNode* node = m_root.get();
    if (node == nullptr || !strictlyInside(box, node->rect)) return;
    for (int depth = 0;; ++depth) {
        QuadNode* into = nullptr;
        if (depth < m_maxDepth) {
            if (!node->children[0]) splitNode(*node, m_overlap);
            // A box in the shared strip may fit several children; the first in child order takes
            // it, which keeps each item in one node.
            for (auto& child : node->children) {
                if (strictlyInside(box, child->rect)) {
                    into = child.get();
                    break;
                }
            }
        }
        if (into == nullptr) {
            node->items.push_back(item);
            return;
        }
        node = into;
    }
}

void CRkQuadTree::QueryRect(float minX, float minY, float maxX, float maxY, std::vector<QuadNode*>& nodes) const {
    collectNodes(m_root.get(), QuadRect{minX, minY, maxX, maxY}, nodes);
}

}  // namespace drawing
