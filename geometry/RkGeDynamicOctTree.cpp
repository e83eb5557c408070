/*
 * Keeps a loose oct tree over user pointers inserted with boxes, so that a box query can work on
 * nodes instead of items. An insertion normalises its box, builds a root cube if there is none,
 * enlarges the root until it holds the box, then descends from it to place the pointer. Enlarging
 * hangs the old root below a bigger one without moving nodes in memory, so the node pointers in
 * m_dataMap stay valid. A search first gathers nodes, then appends what they hold. The slot order
 * of kOctantMax ties splitting, growth directions and child positions together and must change in
 * all three at once.
 */
#include "geometry/RkGeDynamicOctTree.h"

#include "geometry/DynamicTreeDetail.h"

#include <algorithm>
#include <cmath>

namespace {

// Per slot (and octant): true where the slot lies at the maximum of the axis.
constexpr bool kOctantMax[8][3] = {
    {true, true, true},  {false, true, true},  {false, false, true},  {true, false, true},
    {true, true, false}, {false, true, false}, {false, false, false}, {true, false, false},
};

}  // namespace

RkGeDynaOctBox::RkGeDynaOctBox(double x1, double y1, double z1, double x2, double y2, double z2)
    : m_minX(std::min(x1, x2)), m_minY(std::min(y1, y2)), m_minZ(std::min(z1, z2)), m_maxX(std::max(x1, x2)),
      m_maxY(std::max(y1, y2)), m_maxZ(std::max(z1, z2)) {}

// Delegates to the normalising constructor, so copying a box that SetBox left with minimum above
// maximum swaps those sides, whereas assignment keeps them as they are.
RkGeDynaOctBox::RkGeDynaOctBox(const RkGeDynaOctBox& o)
    : RkGeDynaOctBox(o.m_minX, o.m_minY, o.m_minZ, o.m_maxX, o.m_maxY, o.m_maxZ) {}

RkGeDynaOctBox::~RkGeDynaOctBox() = default;

bool RkGeDynaOctBox::operator==(const RkGeDynaOctBox& o) const {
    const double a[6] = {m_minX, m_minY, m_minZ, m_maxX, m_maxY, m_maxZ};
    const double b[6] = {o.m_minX, o.m_minY, o.m_minZ, o.m_maxX, o.m_maxY, o.m_maxZ};
    for (int i = 0; i < 6; ++i) {
        // Written as a negated less-than so that a NaN difference, including infinity minus
        // infinity, counts as unequal.
        if (!(std::fabs(a[i] - b[i]) < 1e-4)) return false;
    }
    return true;
}

void RkGeDynaOctBox::SetBox(double minX, double minY, double minZ, double maxX, double maxY, double maxZ) {
    m_minX = minX;
    m_minY = minY;
    m_minZ = minZ;
    m_maxX = maxX;
    m_maxY = maxY;
    m_maxZ = maxZ;
}

// The comparison is strict, so a point or a flat box gives false. Insert does not ask for this and
// accepts such boxes.
bool RkGeDynaOctBox::IsValid() const { return m_maxX > m_minX && m_maxY > m_minY && m_maxZ > m_minZ; }

// The amounts are totals per axis: dx = 4 turns 0..10 into −2..12. Negative amounts shrink the
// box.
void RkGeDynaOctBox::Inflate(const double& dx, const double& dy, const double& dz) {
    m_minX -= dx / 2.0;
    m_maxX += dx / 2.0;
    m_minY -= dy / 2.0;
    m_maxY += dy / 2.0;
    m_minZ -= dz / 2.0;
    m_maxZ += dz / 2.0;
}

void RkGeDynaOctBox::Split(RkGeDynaOctBox* eight, double looseness) const {
    const double lo[3] = {m_minX, m_minY, m_minZ};
    const double hi[3] = {m_maxX, m_maxY, m_maxZ};
    double extent[3];
    // Children overlap around the middle, so an item straddling the centre plane can still fit in
    // one of them. For 0..100 and looseness 0.02 the extent is 51: the low slots span 0..51 and
    // the high ones 49..100.
    for (int axis = 0; axis < 3; ++axis) extent[axis] = (hi[axis] - lo[axis]) * (1.0 + looseness) / 2.0;
    for (int slot = 0; slot < 8; ++slot) {
        double bMin[3];
        double bMax[3];
        for (int axis = 0; axis < 3; ++axis) {
            bMin[axis] = kOctantMax[slot][axis] ? hi[axis] - extent[axis] : lo[axis];
            bMax[axis] = kOctantMax[slot][axis] ? hi[axis] : lo[axis] + extent[axis];
        }
        eight[slot].SetBox(bMin[0], bMin[1], bMin[2], bMax[0], bMax[1], bMax[2]);
    }
}

bool RkGeDynaOctBox::IsPointInside(double x, double y, double z) const {
    const double t = RkGeContext::gTol.equalPoint();
    return m_minX - t <= x && x <= m_maxX + t && m_minY - t <= y && y <= m_maxY + t && m_minZ - t <= z &&
           z <= m_maxZ + t;
}

// The receiver is the inner box and the argument the outer one, the reverse of RkGeBox::Contains.
bool RkGeDynaOctBox::IsInside(const RkGeDynaOctBox& other) const {
    return other.GetBox().Contains(GetBox(), RkGeContext::gTol);
}

bool RkGeDynaOctBox::IsOverlaped(const RkGeDynaOctBox& other) const {
    const RkGeBox mine = GetBox();
    const RkGeBox theirs = other.GetBox();
    // Containment is tried first because a flat box or a point inside this one has no intersection
    // volume. It is tried in this direction only, so swapping the two boxes can change the answer.
    return mine.Contains(theirs, RkGeContext::gTol) || mine.IntersectWith(theirs, RkGeContext::gTol);
}

bool RkGeDynaOctBox::IsFinite() const {
    for (const double v : {m_minX, m_minY, m_minZ, m_maxX, m_maxY, m_maxZ}) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

RkDynaOctNode::~RkDynaOctNode() = default;

std::unique_ptr<RkDynaOctNode> RkDynaOctNode::CreateNode(const RkGeDynaOctBox& box) {
    auto node = std::make_unique<RkDynaOctNode>();
    node->SetBox(box.MinX(), box.MinY(), box.MinZ(), box.MaxX(), box.MaxY(), box.MaxZ());
    return node;
}

void RkDynaOctNode::CreateSubNode(float looseness, int /*level*/) {
    RkGeDynaOctBox boxes[8];
    Split(boxes, looseness);
    // Assigning to a slot destroys the child already there with its whole subtree, so call this
    // only on a node without children; otherwise entries in m_dataMap would point to deleted
    // nodes.
    for (int slot = 0; slot < 8; ++slot) m_children[slot] = CreateNode(boxes[slot]);
}

RkDynaOctNode* RkDynaOctNode::GetChild(int slot) const {
    return (slot >= 0 && slot < 8) ? m_children[slot].get() : nullptr;
}

void RkDynaOctNode::SetChild(int slot, std::unique_ptr<RkDynaOctNode> child) {
    // With a slot outside 0..7 the child is not stored and is destroyed on return, since the
    // parameter owns it.
    if (slot >= 0 && slot < 8) m_children[slot] = std::move(child);
}

RkGeDynamicOctTree::~RkGeDynamicOctTree() = default;

// The scale is read when CreateTree makes a root, so it has to be set before the first insertion
// to have an effect. Zero is refused because CreateTree divides by it.
void RkGeDynamicOctTree::UnitScale(double s) {
    if (std::isfinite(s) && s > 0.0) m_unitScale = s;
}

RkDynaOctNode* RkGeDynamicOctTree::Insert(void* p, double x1, double y1, double z1, double x2, double y2,
                                         double z2) {
    RkGeDynaOctBox box(x1, y1, z1, x2, y2, z2);
    // Tested before the root exists, so that a non-finite box cannot shape the tree.
    if (!box.IsFinite()) return nullptr;
    // The 0.02 given here replaces the member's initial looseness of 0.2 and then governs later
    // splits and growth.
    if (!m_root) CreateTree(box.MinX(), box.MinY(), box.MinZ(), box.MaxX(), box.MaxY(), box.MaxZ(), 0.02);
    if (!GrowToHold(box)) return nullptr;
    int level = -1;
    return InsertNode(m_root.get(), p, box, level);
}

RkDynaOctNode* RkGeDynamicOctTree::Insert(void* p, const RkGeBox& box) {
    return Insert(p, box.minX(), box.minY(), box.minZ(), box.maxX(), box.maxY(), box.maxZ());
}

RkDynaOctNode* RkGeDynamicOctTree::CreateTree(double minX, double minY, double minZ, double maxX, double maxY,
                                              double maxZ, double looseness) {
    m_looseness = looseness;
    const double margin = 300.0 / m_unitScale;
    const RkGeDynaOctBox widened(minX, minY, minZ, maxX + margin, maxY + margin, maxZ + margin);
    const double side = std::max({widened.WidthX(), widened.WidthY(), widened.WidthZ()});
    // The margin enters twice, once on the maximum sides and once around the centre. A point at
    // the origin with unit scale 1 is widened to 0..300, so side is 300, half is 150 + 150 = 300
    // and the root spans −150..450 on each axis.
    const double half = side / 2.0 + std::max(margin, side * looseness) / 2.0;
    const double cx = (widened.MinX() + widened.MaxX()) / 2.0;
    const double cy = (widened.MinY() + widened.MaxY()) / 2.0;
    const double cz = (widened.MinZ() + widened.MaxZ()) / 2.0;
    m_root = RkDynaOctNode::CreateNode(RkGeDynaOctBox(cx - half, cy - half, cz - half, cx + half, cy + half, cz + half));
    return m_root.get();
}

void RkGeDynamicOctTree::GetNewRootCenterPoint(DOT_QuadrantEnum direction, double& x, double& y, double& z) const {
    const bool* corner = kOctantMax[direction];
    x = corner[0] ? m_root->MaxX() : m_root->MinX();
    y = corner[1] ? m_root->MaxY() : m_root->MinY();
    z = corner[2] ? m_root->MaxZ() : m_root->MinZ();
}

RkDynaOctNode* RkGeDynamicOctTree::ExpandTree(DOT_QuadrantEnum direction) {
    double cx = 0.0;
    double cy = 0.0;
    double cz = 0.0;
    GetNewRootCenterPoint(direction, cx, cy, cz);
    const double ex = m_root->WidthX();
    const double ey = m_root->WidthY();
    const double ez = m_root->WidthZ();
    RkGeDynaOctBox box(cx - ex, cy - ey, cz - ez, cx + ex, cy + ey, cz + ez);
    // The extra room keeps the old root within its slot's loose box. A root of 0..100 growing
    // toward octant 0 at looseness 0.02 gives 0..200, inflated to −2..202; the low slot then spans
    // −2..102.04.
    box.Inflate(2.0 * ex * m_looseness, 2.0 * ey * m_looseness, 2.0 * ez * m_looseness);
    auto newRoot = RkDynaOctNode::CreateNode(box);
    RkGeDynaOctBox slots[8];
    box.Split(slots, m_looseness);
    // The old root lies on the far side of the new centre, so it takes the slot with all three
    // signs flipped: growing toward +++ (0) puts it in −−− (6).
    static constexpr int kOppositeSlot[8] = {6, 7, 4, 5, 2, 3, 0, 1};
    const int oldSlot = kOppositeSlot[direction];
    for (int slot = 0; slot < 8; ++slot) {
        // The other seven slots are filled at once because HasChild looks at slot 0 alone and a
        // node has either no children or eight.
        if (slot != oldSlot) newRoot->SetChild(slot, RkDynaOctNode::CreateNode(slots[slot]));
    }
    newRoot->SetChild(oldSlot, std::move(m_root));
    m_root = std::move(newRoot);
    return m_root.get();
}

// A false result can come after some passes have already enlarged the root; that growth stays.
bool RkGeDynamicOctTree::GrowToHold(const RkGeDynaOctBox& box) {
    while (!box.IsInside(*m_root)) {
        // Growing doubles the root; stop before its numbers stop being finite.
        const RkDynaOctNode& root = *m_root;
        const double extents[3] = {root.WidthX(), root.WidthY(), root.WidthZ()};
        const double corners[3] = {std::fmax(std::fabs(root.MinX()), std::fabs(root.MaxX())),
                                   std::fmax(std::fabs(root.MinY()), std::fabs(root.MaxY())),
                                   std::fmax(std::fabs(root.MinZ()), std::fabs(root.MaxZ()))};
        for (int axis = 0; axis < 3; ++axis) {
            // One pass may expand twice, which at looseness 0.02 multiplies the extent by about
            // 4.16, so eight extents beyond the farthest corner leave headroom.
            if (!std::isfinite(corners[axis] + 8.0 * extents[axis])) return false;
        }
        const double w = extents[0];
        const double h = extents[1];
        double a = 0.0;
        double b = 0.0;
        formkit_detail::diagonalSides(root.MinX(), root.MaxY(), w, h, box.MinX(), box.MinY(), box.MaxX(), box.MaxY(), a,
                                      b);
        // A box reaching past both the top and the bottom is handled over several passes: upward
        // until the top fits, then downward.
        const bool up = box.MaxZ() > root.MaxZ();
        if (a > 0.0 && b > 0.0) {
            ExpandTree(up ? DOT_Octant0 : DOT_Octant4);
        } else if (a < 0.0 && b < 0.0) {
            ExpandTree(up ? DOT_Octant2 : DOT_Octant6);
        } else {
            // With no clear diagonal in x and y, the root grows toward two opposite corners in
            // turn, which extends it on all four sides in the plane.
            ExpandTree(up ? DOT_Octant0 : DOT_Octant4);
            ExpandTree(up ? DOT_Octant2 : DOT_Octant6);
        }
    }
    return true;
}

RkDynaOctNode* RkGeDynamicOctTree::InsertNode(RkDynaOctNode* node, void* p, RkGeDynaOctBox& box, int& level) {
    // Only the root can fail to hold an item: grow it and retry there.
    const auto growRoot = [this, &box](RkDynaOctNode* n) -> RkDynaOctNode* {
        // Growth replaces m_root, so the new root is returned for the retry instead of n.
        return (n == m_root.get() && GrowToHold(box)) ? m_root.get() : nullptr;
    };
    const auto makeChildren = [this](RkDynaOctNode& n, int depth) {
        n.CreateSubNode(static_cast<float>(m_looseness), depth);
    };
    return formkit_detail::placeBelow<8>(node, p, box, level, m_depthLimit, m_dataMap, growRoot, makeChildren);
}

int RkGeDynamicOctTree::Search(double x1, double y1, double z1, double x2, double y2, double z2,
                               std::vector<void*>& out) {
    RkGeDynaOctBox query(x1, y1, z1, x2, y2, z2);
    if (m_root) {
        std::vector<RkDynaOctNode*> nodes;
        SearchNodes(m_root.get(), query, nodes);
        // Nodes keep pointers without their boxes, so an item can be returned although its own box
        // misses the query.
        formkit_detail::appendHeldItems(nodes, out);
    }
    return static_cast<int>(out.size());
}

int RkGeDynamicOctTree::Search(const RkGeBox& box, std::vector<void*>& out) {
    return Search(box.minX(), box.minY(), box.minZ(), box.maxX(), box.maxY(), box.maxZ(), out);
}

void RkGeDynamicOctTree::SearchNodes(RkDynaOctNode* node, RkGeDynaOctBox& query, std::vector<RkDynaOctNode*>& nodes) {
    formkit_detail::collectMeetingNodes<8>(node, query, nodes);
}

RkDynaOctNode* RkGeDynamicOctTree::FindData(void* p) const { return formkit_detail::recordedNode(m_dataMap, p); }

int RkGeDynamicOctTree::DeleteData(void* p) { return formkit_detail::removeRecorded(m_dataMap, p); }

// Reports the root cube, margin and growth included, not the tight bounds of the items; deleting
// items does not shrink it.
int RkGeDynamicOctTree::GetExtent(double& minX, double& minY, double& minZ, double& maxX, double& maxY,
                                  double& maxZ) const {
    if (!m_root) {
        minX = minY = minZ = maxX = maxY = maxZ = 0.0;
        return 0;
    }
    minX = m_root->MinX();
    minY = m_root->MinY();
    minZ = m_root->MinZ();
    maxX = m_root->MaxX();
    maxY = m_root->MaxY();
    maxZ = m_root->MaxZ();
    return 1;
}
