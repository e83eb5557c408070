/*
 * Indexes opaque pointers by rectangle in a quad tree whose root grows to cover what is inserted.
 * Insert normalises the rectangle, builds the root on first use, grows it through GrowToHold and
 * ExpandTree, then lets InsertNode descend. m_dataMap records the node of an inserted pointer, so
 * FindData and DeleteData work from the map instead of walking the tree. Placement needs strict
 * containment while searching accepts touching boxes, so Search yields candidates and not exact
 * hits. Nodes keep their addresses when the root grows, which keeps the map's node pointers
 * usable.
 */
#include "geometry/RkGeDynamicQuadTree.h"

#include "geometry/DynamicTreeDetail.h"

#include <algorithm>
#include <cmath>

CRkDynaQuadBox::CRkDynaQuadBox(double x1, double y1, double x2, double y2)
    : m_minX(std::min(x1, x2)), m_minY(std::min(y1, y2)), m_maxX(std::max(x1, x2)), m_maxY(std::max(y1, y2)) {}

CRkDynaQuadBox::CRkDynaQuadBox(const RkGeBox& box) : CRkDynaQuadBox(box.minX(), box.minY(), box.maxX(), box.maxY()) {}

CRkDynaQuadBox::~CRkDynaQuadBox() = default;

CRkDynaQuadBox::operator RkGeBox() const { return RkGeBox(m_minX, m_minY, 0.0, m_maxX, m_maxY, 0.0); }

// The tolerance makes this unsuitable as a key comparison: 0, 0.00008 and 0.00016 match pairwise
// in sequence, but the first and last do not. Equal infinities also compare unequal, because their
// difference is NaN.
bool CRkDynaQuadBox::operator==(const CRkDynaQuadBox& o) const {
    return std::fabs(m_minX - o.m_minX) < 1e-4 && std::fabs(m_minY - o.m_minY) < 1e-4 &&
           std::fabs(m_maxX - o.m_maxX) < 1e-4 && std::fabs(m_maxY - o.m_maxY) < 1e-4;
}

void CRkDynaQuadBox::SetBox(double minX, double minY, double maxX, double maxY) {
    m_minX = minX;
    m_minY = minY;
    m_maxX = maxX;
    m_maxY = maxY;
}

// A box of zero width or height is not valid, though the tree still accepts one as an item, since
// Insert asks just for finite numbers.
bool CRkDynaQuadBox::IsValid() const { return m_maxX > m_minX && m_maxY > m_minY; }

void CRkDynaQuadBox::Inflate(double dx, double dy) {
    m_minX -= dx / 2.0;
    m_maxX += dx / 2.0;
    m_minY -= dy / 2.0;
    m_maxY += dy / 2.0;
}

// The parameter order is ne, nw, se, sw, while child slots run ne, nw, sw, se, so callers must map
// the last two. With looseness 0.2 a box 100 wide gives children 60 wide that overlap by 20; with
// 0 they are 50 wide and share an edge.
void CRkDynaQuadBox::Split(CRkDynaQuadBox& ne, CRkDynaQuadBox& nw, CRkDynaQuadBox& se, CRkDynaQuadBox& sw,
                           double looseness) const {
    const double cw = Width() * (1.0 + looseness) / 2.0;
    const double ch = Height() * (1.0 + looseness) / 2.0;
    ne.SetBox(m_maxX - cw, m_maxY - ch, m_maxX, m_maxY);
    nw.SetBox(m_minX, m_maxY - ch, m_minX + cw, m_maxY);
    sw.SetBox(m_minX, m_minY, m_minX + cw, m_minY + ch);
    se.SetBox(m_maxX - cw, m_minY, m_maxX, m_minY + ch);
}

bool CRkDynaQuadBox::IsPointInside(double x, double y) const {
    return x > m_minX && x < m_maxX && y > m_minY && y < m_maxY;
}

// Equal or touching edges fail, so a box is never inside itself. GrowToHold relies on this to keep
// a gap between an item and the root's border.
bool CRkDynaQuadBox::IsInside(const CRkDynaQuadBox& o) const {
    return m_minX > o.m_minX && m_maxX < o.m_maxX && m_minY > o.m_minY && m_maxY < o.m_maxY;
}

// Written as a negated separation test, so a NaN coordinate separates nothing and the boxes count
// as meeting.
bool CRkDynaQuadBox::IsOverlaped(const CRkDynaQuadBox& o) const {
    return !(m_minX > o.m_maxX || o.m_minX > m_maxX || m_minY > o.m_maxY || o.m_minY > m_maxY);
}

bool CRkDynaQuadBox::IsFinite() const {
    return std::isfinite(m_minX) && std::isfinite(m_minY) && std::isfinite(m_maxX) && std::isfinite(m_maxY);
}

CRkDynaQuadNode::~CRkDynaQuadNode() = default;

std::unique_ptr<CRkDynaQuadNode> CRkDynaQuadNode::CreateNode(const CRkDynaQuadBox& box) {
    auto node = std::make_unique<CRkDynaQuadNode>();
    node->SetBox(box.MinX(), box.MinY(), box.MaxX(), box.MaxY());
    return node;
}

// Meant for a node without children: assigning a slot deletes the child already there together
// with its whole subtree.
void CRkDynaQuadNode::CreateSubNode(double looseness, int /*level*/) {
    CRkDynaQuadBox ne, nw, se, sw;
    Split(ne, nw, se, sw, looseness);
    m_children[0] = CreateNode(ne);
    m_children[1] = CreateNode(nw);
    m_children[2] = CreateNode(sw);
    m_children[3] = CreateNode(se);
}

CRkDynaQuadNode* CRkDynaQuadNode::GetChild(int slot) const {
    return (slot >= 0 && slot < 4) ? m_children[slot].get() : nullptr;
}

// The child is taken by value, so with a slot outside 0..3 it is destroyed when the call ends.
void CRkDynaQuadNode::SetChild(int slot, std::unique_ptr<CRkDynaQuadNode> child) {
    if (slot >= 0 && slot < 4) m_children[slot] = std::move(child);
}

RkGeDynamicQuadTree::~RkGeDynamicQuadTree() = default;

// The scale is read when CreateTree runs, so a change does not resize an existing root. NaN fails
// the comparison and becomes 1, which keeps the divisions there away from zero.
void RkGeDynamicQuadTree::UnitScale(double s) { m_unitScale = (s > 1.0) ? s : 1.0; }

CRkDynaQuadNode* RkGeDynamicQuadTree::Insert(void* p, double x1, double y1, double x2, double y2) {
    CRkDynaQuadBox box(x1, y1, x2, y2);
    // Must come before the tree is touched: a NaN rectangle would never test as inside the root,
    // and an infinite one could not be used to size it.
    if (!box.IsFinite()) return nullptr;
    // These arguments overwrite the member defaults, so a tree started here has looseness 0 and
    // children that are exact quarters.
    if (!m_root) CreateTree(box.MinX(), box.MinY(), box.MaxX(), box.MaxY(), 6, 0.0);
    if (!GrowToHold(box)) return nullptr;
    int level = -1;
    return InsertNode(m_root.get(), p, box, level);
}

CRkDynaQuadNode* RkGeDynamicQuadTree::Insert(void* p, RkGeBox box) {
    return Insert(p, box.minX(), box.minY(), box.maxX(), box.maxY());
}

// Call this while the tree holds nothing: it drops the old root with its nodes but leaves
// m_dataMap alone. For a first rectangle (0, 0)-(10, 10) at scale 1, the widened box is 310 on a
// side, the minimum size 100000 wins, and the root spans -49845 to 50155 on both axes.
CRkDynaQuadNode* RkGeDynamicQuadTree::CreateTree(double minX, double minY, double maxX, double maxY, int depthLimit,
                                                 double looseness) {
    m_depthLimit = depthLimit;
    m_looseness = looseness;
    const double margin = 300.0 / m_unitScale;
    // The margin is added on the maximum sides alone. A rectangle 200000 wide starting at x 0
    // gives a root that also starts at x 0, so GrowToHold still has to expand it.
    const CRkDynaQuadBox widened(minX, minY, maxX + margin, maxY + margin);
    const double side = std::max({widened.Width(), widened.Height(), m_minRootSize / m_unitScale});
    const double cx = (widened.MinX() + widened.MaxX()) / 2.0;
    const double cy = (widened.MinY() + widened.MaxY()) / 2.0;
    const double half = side / 2.0 + side * looseness / 2.0;
    m_root = CRkDynaQuadNode::CreateNode(CRkDynaQuadBox(cx - half, cy - half, cx + half, cy + half));
    return m_root.get();
}

void RkGeDynamicQuadTree::GetNewRootCenterPoint(DQT_QuadrantEnum direction, double& x, double& y) const {
    const bool east = direction == DQT_NorthEast || direction == DQT_SouthEast;
    const bool north = direction == DQT_NorthEast || direction == DQT_NorthWest;
    x = east ? m_root->MaxX() : m_root->MinX();
    y = north ? m_root->MaxY() : m_root->MinY();
}

// The chosen corner of the old root becomes the centre of the new one. At looseness 0, growing a
// root of 0..100 toward north-east gives 0..200, with the old root as its south-west child.
CRkDynaQuadNode* RkGeDynamicQuadTree::ExpandTree(DQT_QuadrantEnum direction) {
    double cx = 0.0;
    double cy = 0.0;
    GetNewRootCenterPoint(direction, cx, cy);
    const double w = m_root->Width();
    const double h = m_root->Height();
    CRkDynaQuadBox box(cx - w, cy - h, cx + w, cy + h);
    box.Inflate(box.Width() * m_looseness, box.Height() * m_looseness);
    auto newRoot = CRkDynaQuadNode::CreateNode(box);
    CRkDynaQuadBox quadrants[4];
    // The last two arguments are swapped to match Split's order, so that quadrants is indexed by
    // slot.
    box.Split(quadrants[0], quadrants[1], quadrants[3], quadrants[2], m_looseness);
    // Indexed by direction: the old root ends up in the quadrant facing away from the growth, for
    // example slot 2 for north-east (0).
    static constexpr int kOppositeSlot[4] = {2, 3, 0, 1};
    const int oldSlot = kOppositeSlot[direction];
    // The other three slots must be filled too, because HasChild looks at slot 0 alone to tell
    // whether a node has children.
    for (int slot = 0; slot < 4; ++slot) {
        if (slot == oldSlot) continue;
        newRoot->SetChild(slot, CRkDynaQuadNode::CreateNode(quadrants[slot]));
    }
    const CRkDynaQuadBox& q = quadrants[oldSlot];
    m_root->SetBox(q.MinX(), q.MinY(), q.MaxX(), q.MaxY());
    // Ownership of the old root moves into the new one before m_root is reassigned; in the reverse
    // order the assignment would delete the whole existing tree.
    newRoot->SetChild(oldSlot, std::move(m_root));
    m_root = std::move(newRoot);
    return m_root.get();
}

bool RkGeDynamicQuadTree::GrowToHold(const CRkDynaQuadBox& box) {
    while (!box.IsInside(*m_root)) {
        // Growing doubles the root; stop before its numbers stop being finite.
        const CRkDynaQuadNode& root = *m_root;
        const double w = root.Width();
        const double h = root.Height();
        // The factor 4 covers a pass that expands twice: at looseness 0 a width of 100 becomes 200
        // and then 400. This check also ends the loop for a box that cannot be enclosed.
        if (!std::isfinite(4.0 * w) || !std::isfinite(4.0 * h) || !root.IsFinite() ||
            !std::isfinite(std::fabs(root.MinX()) + 4.0 * w) || !std::isfinite(std::fabs(root.MinY()) + 4.0 * h))
            return false;
        double a = 0.0;
        double b = 0.0;
        formkit_detail::diagonalSides(root.MinX(), root.MaxY(), w, h, box.MinX(), box.MinY(), box.MaxX(), box.MaxY(), a,
                                      b);
        if (a > 0.0 && b > 0.0) {
            ExpandTree(DQT_NorthEast);
        } else if (a < 0.0 && b < 0.0) {
            ExpandTree(DQT_SouthWest);
        } else {
            // No single diagonal is indicated, so the root grows both ways and gains room on all
            // four sides.
            ExpandTree(DQT_NorthEast);
            ExpandTree(DQT_SouthWest);
        }
    }
    return true;
}

CRkDynaQuadNode* RkGeDynamicQuadTree::InsertNode(CRkDynaQuadNode* node, void* p, CRkDynaQuadBox& box, int& level) {
    // Only the root can fail to hold an item: grow it and retry there.
    const auto growRoot = [this, &box](CRkDynaQuadNode* n) -> CRkDynaQuadNode* {
        // Growing replaces m_root and turns n into a child, so the retry has to start from the new
        // root and not from n.
        return (n == m_root.get() && GrowToHold(box)) ? m_root.get() : nullptr;
    };
    const auto makeChildren = [this](CRkDynaQuadNode& n, int depth) { n.CreateSubNode(m_looseness, depth); };
    return formkit_detail::placeBelow<4>(node, p, box, level, m_depthLimit, m_dataMap, growRoot, makeChildren);
}

// Reversed corners are normalised by the box. Before the first insertion out stays as it was, and
// the result is its existing size.
int RkGeDynamicQuadTree::Search(double x1, double y1, double x2, double y2, std::vector<void*>& out) {
    CRkDynaQuadBox query(x1, y1, x2, y2);
    if (m_root) {
        std::vector<CRkDynaQuadNode*> nodes;
        SearchNodes(m_root.get(), query, nodes);
        formkit_detail::appendHeldItems(nodes, out);
    }
    return static_cast<int>(out.size());
}

int RkGeDynamicQuadTree::Search(RkGeBox box, std::vector<void*>& out) {
    return Search(box.minX(), box.minY(), box.maxX(), box.maxY(), out);
}

void RkGeDynamicQuadTree::SearchNodes(CRkDynaQuadNode* node, CRkDynaQuadBox& query,
                                      std::vector<CRkDynaQuadNode*>& nodes) {
    formkit_detail::collectMeetingNodes<4>(node, query, nodes);
}

CRkDynaQuadNode* RkGeDynamicQuadTree::FindData(void* p) const { return formkit_detail::recordedNode(m_dataMap, p); }

int RkGeDynamicQuadTree::DeleteData(void* p) { return formkit_detail::removeRecorded(m_dataMap, p); }
