#include "math/mesh/RkOctaTreeEx.h"

#include "math/mesh/RkSpaceMath.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <memory>
#include <new>

namespace GeoTreeEx {

namespace {

// Whether child k covers the upper half on x, y, z (the fixed numbering).
constexpr bool kUpperX[8] = {false, false, true, true, false, false, true, true};
constexpr bool kUpperY[8] = {false, true, true, false, false, true, true, false};
constexpr bool kUpperZ[8] = {true, true, true, true, false, false, false, false};

void MakeBox(double box[6], double minx, double miny, double minz, double maxx, double maxy, double maxz) {
    box[0] = minx;
    box[1] = miny;
    box[2] = minz;
    box[3] = maxx;
    box[4] = maxy;
    box[5] = maxz;
}

// The first child, in child order, whose box holds a box, by which halves hold it: the index is the set
// of axes whose lower half holds it (bits 0-2) and of those whose upper half does (bits 3-5); -1 for none.
struct FirstHoldingTable {
    int8_t child[64];
    constexpr FirstHoldingTable() : child() {
        for (unsigned fits = 0; fits < 64; ++fits) {
            const unsigned fitsLower = fits & 7u, fitsUpper = fits >> 3;
            child[fits] = -1;
            for (int c = 0; c < 8; ++c) {
                const unsigned upper = (kUpperX[c] ? 1u : 0u) | (kUpperY[c] ? 2u : 0u) | (kUpperZ[c] ? 4u : 0u);
                if (((fitsUpper & upper) | (fitsLower & ~upper & 7u)) == 7u) {
                    child[fits] = static_cast<int8_t>(c);
                    break;
                }
            }
        }
    }
};
constexpr FirstHoldingTable kFirstHolding;

// The index of the first child, in child order, whose box holds box, or -1; node has children.
// Split gives all children on the same half of an axis the very same interval on that axis, so the test
// per child (IsBoxIn) comes down to two interval tests per axis: child 4 has the lower half of every
// axis, child 2 the upper half.
int ChildIndexHolding(_sOctaNode const* node, double const box[6]) {
    double const* lo = node->pChild.First()[4].dBox;
    double const* hi = node->pChild.First()[2].dBox;
    // Bit k: the lower half of axis k holds box; bit k + 3: the upper half does. The tests are combined
    // without branches: which halves hold a triangle's box is no pattern a branch predictor learns.
    unsigned fits = 0;
    for (int k = 0; k < 3; ++k) {
        fits |= static_cast<unsigned>((box[k] >= lo[k]) & (box[k + 3] <= lo[k + 3])) << k;
        fits |= static_cast<unsigned>((box[k] >= hi[k]) & (box[k + 3] <= hi[k + 3])) << (k + 3);
    }
    return kFirstHolding.child[fits];
}

_sOctaNode* ChildHolding(_sOctaNode const* node, double const box[6]) {
    const int c = ChildIndexHolding(node, box);
    return c < 0 ? nullptr : node->pChild[c];
}

// Whether boxes a and b overlap or touch (the rule of IsBoxMeet, inlined for the searches).
inline bool BoxesMeet(double const a[6], double const b[6]) {
    return !(a[0] > b[3] || b[0] > a[3] || a[1] > b[4] || b[1] > a[4] || a[2] > b[5] || b[2] > a[5]);
}

// Counts `entries` new entries at target in the subtree counts of every node from root down to target,
// along the descent for box (which leads to target).
void CountAlongDescent(_sOctaNode* root, _sOctaNode* target, double const box[6], int64_t entries) {
    _sOctaNode* node = root;
    while (node != target) {
        node->nSubItems += entries;
        const int c = ChildIndexHolding(node, box);
        node->nLiveChildren = static_cast<uint8_t>(node->nLiveChildren | (1u << c));
        node = node->pChild[c];
    }
    target->nSubItems += entries;
}

// Recomputes the subtree counts and live-child bits below node from its item lists.
int64_t RecountSubtree(_sOctaNode* node) {
    int64_t total = static_cast<int64_t>(node->vecItem.size());
    node->nLiveChildren = 0;
    if (!node->IsLeaf()) {
        for (int c = 0; c < 8; ++c) {
            const int64_t below = RecountSubtree(node->pChild[c]);
            if (below > 0)
                node->nLiveChildren = static_cast<uint8_t>(node->nLiveChildren | (1u << c));
            total += below;
        }
    }
    node->nSubItems = total;
    return total;
}

// Descends from root toward box: each node that is not at the depth limit is
// split when it is a leaf and left for the first child that holds the box.
// Returns the node where the descent stops (null when root is null or does
// not hold the box); atDepthLimit tells whether it stopped at the limit
// rather than at a node none of whose children holds the box.
template <class SplitLeaf>
_sOctaNode* Descend(_sOctaNode* root, double const box[6], int maxDepth, SplitLeaf splitLeaf, bool& atDepthLimit) {
    atDepthLimit = false;
    if (!root || !CRkOctaTreeEx::IsBoxIn(box, root->dBox))
        return nullptr;
    _sOctaNode* node = root;
    for (int depth = 0;; ++depth) {
        if (depth >= maxDepth) {
            atDepthLimit = true;
            return node;
        }
        if (node->IsLeaf())
            splitLeaf(node);
        _sOctaNode* next = ChildHolding(node, box);
        if (!next)
            return node;
        node = next;
    }
}

}  // namespace

_sOctaNode::_sOctaNode(double const box[6]) {
    SetBox(box);
}

_sOctaNode::_sOctaNode() {
    const double empty[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    SetBox(empty);
}

void _sOctaNode::SetBox(double const box[6]) {
    for (int k = 0; k < 6; ++k)
        dBox[k] = box[k];
    dDataBox.Clear();
}

double const* OctaDataBox::Empty() {
    static constexpr double kEmpty[6] = {DBL_MAX, DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX, -DBL_MAX};
    return kEmpty;
}

// A node's children belong to the tree that split it, which frees them with its blocks of nodes.
_sOctaNode::~_sOctaNode() = default;

CRkOctaTreeEx::CRkOctaTreeEx() {
    Touch();
}

void CRkOctaTreeEx::Touch() {
    static std::atomic<uint64_t> counter{0};
    nStamp = ++counter;
}

CRkOctaTreeEx::~CRkOctaTreeEx() {
    ClearTree();
}

void CRkOctaTreeEx::Init(double minx, double miny, double minz, double maxx, double maxy, double maxz, int nDepth,
                         double ratio) {
    Touch();
    ClearTree();
    nMaxDepth = nDepth;
    dRatio = ratio;
    double box[6];
    MakeBox(box, minx, miny, minz, maxx, maxy, maxz);
    for (int k = 0; k < 3; ++k) {
        const double h = (box[k + 3] - box[k]) * dRatio * 0.5;
        box[k] -= h;
        box[k + 3] += h;
    }
    pRoot = new _sOctaNode(box);
}

void CRkOctaTreeEx::ClearTree() {
    Touch();
    delete pRoot;
    pRoot = nullptr;
    for (NodeBlock const& block : vecBlocks) {
        std::destroy_n(block.nodes, block.made);
        ::operator delete(block.nodes);
    }
    vecBlocks.clear();
    nBlockSize = 0;
    vecDataBoxBlocks.clear();
    nDataBoxesFree = 0;
    nMaxDepth = -1;
    dRatio = 0.2;
}

bool CRkOctaTreeEx::IsBoxMeet(double const a[6], double const b[6]) {
    for (int k = 0; k < 3; ++k) {
        if (a[k] > b[k + 3] || b[k] > a[k + 3])
            return false;
    }
    return true;
}

bool CRkOctaTreeEx::IsBoxIn(double const a[6], double const b[6]) {
    for (int k = 0; k < 3; ++k) {
        if (!(a[k] >= b[k] && a[k + 3] <= b[k + 3]))
            return false;
    }
    return true;
}

void CRkOctaTreeEx::Split(_sOctaNode* node) {
    const double f = (dRatio + 1.0) * 0.5;
    double s[3];
    for (int k = 0; k < 3; ++k)
        s[k] = (node->dBox[k + 3] - node->dBox[k]) * f;
    const bool* upper[3] = {kUpperX, kUpperY, kUpperZ};
    _sOctaNode* children = NewChildren();
    for (int c = 0; c < 8; ++c) {
        double box[6];
        for (int k = 0; k < 3; ++k) {
            if (upper[k][c]) {
                box[k] = node->dBox[k + 3] - s[k];
                box[k + 3] = node->dBox[k + 3];
            } else {
                box[k] = node->dBox[k];
                box[k + 3] = node->dBox[k] + s[k];
            }
        }
        new (children + c) _sOctaNode(box);
    }
    node->pChild.Set(children);
}

_sOctaNode* CRkOctaTreeEx::NewChildren() {
    // A tree over many small triangles splits very often: the children come eight by eight from blocks
    // that double, from one split's worth up to 32 splits' worth, rather than one allocation per split
    // (larger blocks would come fresh from the system each time, slower than they save). The storage is
    // returned bare, counted as made: Split makes the eight nodes in it at once with their boxes.
    if (vecBlocks.empty() || vecBlocks.back().made == nBlockSize) {
        nBlockSize = vecBlocks.empty() ? 8 : std::min<std::size_t>(nBlockSize * 2, 8 * 32);
        vecBlocks.reserve(vecBlocks.size() + 1);  // the push below cannot fail once the storage is had
        vecBlocks.push_back({static_cast<_sOctaNode*>(::operator new(nBlockSize * sizeof(_sOctaNode))), 0});
    }
    NodeBlock& block = vecBlocks.back();
    _sOctaNode* children = block.nodes + block.made;
    block.made += 8;
    return children;
}

void CRkOctaTreeEx::Store(_sOctaNode* node, void* item, double const box[6]) {
    node->vecItem.push_back(item);
    node->vecItemBox.push_back({box[0], box[1], box[2], box[3], box[4], box[5]});
    if (!node->dDataBox.IsOwn()) {
        // Data boxes come 256 at a time: a tree has one per node that ever held an item.
        constexpr std::size_t kBlock = 256;
        if (nDataBoxesFree == 0) {
            vecDataBoxBlocks.reserve(vecDataBoxBlocks.size() + 1);
            vecDataBoxBlocks.push_back(std::make_unique_for_overwrite<std::array<double, 6>[]>(kBlock));
            nDataBoxesFree = kBlock;
        }
        double* own = vecDataBoxBlocks.back()[kBlock - nDataBoxesFree].data();
        --nDataBoxesFree;
        std::copy(node->dDataBox.data(), node->dDataBox.data() + 6, own);
        node->dDataBox.SetStorage(own);
    }
    double* d = node->dDataBox.Storage();
    for (int k = 0; k < 3; ++k) {
        d[k] = std::min(d[k], box[k]);
        d[k + 3] = std::max(d[k + 3], box[k + 3]);
    }
}

_sOctaNode* CRkOctaTreeEx::AddItem(void* item, double minx, double miny, double minz, double maxx, double maxy,
                                   double maxz) {
    Touch();
    double box[6];
    MakeBox(box, minx, miny, minz, maxx, maxy, maxz);
    _sOctaNode* node = DescendCounting(box);
    if (node)
        Store(node, item, box);
    return node;
}

_sOctaNode* CRkOctaTreeEx::DescendCounting(double const box[6]) {
    // The descent of Descend, counting the new entry in each node it passes on the way down.
    _sOctaNode* node = pRoot;
    if (!node || !IsBoxIn(box, node->dBox))
        return nullptr;
    for (int depth = 0; depth < nMaxDepth; ++depth) {
        if (node->IsLeaf())
            Split(node);
        const int c = ChildIndexHolding(node, box);
        if (c < 0)
            break;
        node->nSubItems += 1;
        node->nLiveChildren = static_cast<uint8_t>(node->nLiveChildren | (1u << c));
        node = node->pChild[c];
    }
    node->nSubItems += 1;
    return node;
}

size_t CRkOctaTreeEx::AddItems(std::vector<void*> const& items, std::vector<std::array<double, 6>> const& boxes) {
    Touch();
    const size_t count = std::min(items.size(), boxes.size());
    if (!pRoot || count == 0)
        return 0;
    // A descent splits the leaves it passes and reads child boxes only, never the items stored: all descents
    // can go first, counting each entry on the way down as AddItem does, and the items be stored after.
    std::vector<_sOctaNode*> target(count, nullptr);
    for (size_t i = 0; i < count; ++i)
        target[i] = DescendCounting(boxes[i].data());
    // A node's own entries are its count less its children's: an empty list takes that size at once (a list
    // holding entries already grows as it would item by item).
    size_t stored = 0;
    for (size_t i = 0; i < count; ++i) {
        _sOctaNode* node = target[i];
        if (!node)
            continue;
        if (node->vecItem.empty()) {
            int64_t own = node->nSubItems;
            if (!node->IsLeaf()) {
                for (_sOctaNode const* child : node->pChild)
                    own -= child->nSubItems;
            }
            if (own > 0) {
                node->vecItem.reserve(static_cast<size_t>(own));
                node->vecItemBox.reserve(static_cast<size_t>(own));
            }
        }
        Store(node, items[i], boxes[i].data());
        ++stored;
    }
    return stored;
}

_sOctaNode* CRkOctaTreeEx::AddItemSpread(void* item, double minx, double miny, double minz, double maxx,
                                         double maxy, double maxz) {
    Touch();
    double box[6];
    MakeBox(box, minx, miny, minz, maxx, maxy, maxz);
    bool atDepthLimit = false;
    _sOctaNode* node = Descend(pRoot, box, nMaxDepth, [this](_sOctaNode* n) { Split(n); }, atDepthLimit);
    if (!node)
        return nullptr;
    if (atDepthLimit) {
        Store(node, item, box);
        CountAlongDescent(pRoot, node, box, 1);
        return node;
    }
    // No child holds the box whole: it goes into every child it meets.
    int64_t stored = 0;
    for (int c = 0; c < 8; ++c) {
        _sOctaNode* child = node->pChild[c];
        if (!IsBoxMeet(box, child->dBox))
            continue;
        Store(child, item, box);
        child->nSubItems += 1;
        node->nLiveChildren = static_cast<uint8_t>(node->nLiveChildren | (1u << c));
        ++stored;
    }
    CountAlongDescent(pRoot, node, box, stored);
    return node;
}

bool CRkOctaTreeEx::DelItem(void* item, double minx, double miny, double minz, double maxx, double maxy,
                            double maxz) {
    Touch();
    double box[6];
    MakeBox(box, minx, miny, minz, maxx, maxy, maxz);
    _sOctaNode* node = pRoot;
    if (!node || !IsBoxIn(box, node->dBox))
        return false;
    std::vector<std::pair<_sOctaNode*, int>> path;  // each parent with the index of the child taken
    while (!node->IsLeaf()) {
        const int c = ChildIndexHolding(node, box);
        if (c < 0)
            break;
        path.emplace_back(node, c);
        node = node->pChild[c];
    }
    for (size_t i = node->vecItem.size(); i-- > 0;) {
        if (node->vecItem[i] != item)
            continue;
        node->vecItem.erase(node->vecItem.begin() + static_cast<std::ptrdiff_t>(i));
        node->vecItemBox.erase(node->vecItemBox.begin() + static_cast<std::ptrdiff_t>(i));
        node->nSubItems -= 1;
        for (size_t k = path.size(); k-- > 0;) {
            auto [parent, c] = path[k];
            parent->nSubItems -= 1;
            if (parent->pChild[c]->nSubItems == 0)
                parent->nLiveChildren = static_cast<uint8_t>(parent->nLiveChildren & ~(1u << c));
        }
        return true;
    }
    return false;
}

namespace {

// The searches below visit only subtrees that hold entries: an empty subtree has no node to return.

void CollectNodesInBox(_sOctaNode* node, double const box[6], std::vector<_sOctaNode*>& nodes) {
    if (node->nSubItems == 0 || !BoxesMeet(node->dBox, box))
        return;
    if (!node->vecItem.empty())
        nodes.push_back(node);
    for (int c = 0; c < 8; ++c) {
        if (node->nLiveChildren & (1u << c))
            CollectNodesInBox(node->pChild[c], box, nodes);
    }
}

void CollectByRay(_sOctaNode const* node, CRkPoint3d const& p, RkWqdGeo::CGeoVector const& dir,
                  std::set<void*>& items) {
    if (node->nSubItems == 0)
        return;
    const CRkPoint3d lo(node->dBox[0], node->dBox[1], node->dBox[2]);
    const CRkPoint3d hi(node->dBox[3], node->dBox[4], node->dBox[5]);
    if (!CRkSpaceMath::Test_Intersect_Ray_And_BoxAABB(p, dir, lo, hi))
        return;
    items.insert(node->vecItem.begin(), node->vecItem.end());
    for (int c = 0; c < 8; ++c) {
        if (node->nLiveChildren & (1u << c))
            CollectByRay(node->pChild[c], p, dir, items);
    }
}

// A node of the other tree in a walk's list, with its box beside it: the lists are filtered box by box, read
// in order rather than node by node across the tree's storage.
using BoxedNode = OctaNodeBox;

// A walk's list: its first `count` entries; the storage only grows, so that a filter can write each entry
// in turn and count it only when it meets the box, with no branch on the answer (which no predictor learns).
struct BoxedList {
    std::vector<BoxedNode> entries;
    std::size_t count = 0;

    BoxedNode const* begin() const { return entries.data(); }
    BoxedNode const* end() const { return entries.data() + count; }
};

// Replaces `to` with the entries of `from` whose box meets box, in their order (BoxesMeet's rule).
void FilterMeeting(BoxedList const& from, double const box[6], BoxedList& to) {
    if (to.entries.size() < from.count)
        to.entries.resize(from.count);
    BoxedNode* out = to.entries.data();
    std::size_t kept = 0;
    for (BoxedNode const& n : from) {
        double const* a = n.dBox;
        const bool apart = (a[0] > box[3]) | (box[0] > a[3]) | (a[1] > box[4]) | (box[1] > a[4]) | (a[2] > box[5]) |
                           (box[2] > a[5]);
        out[kept] = n;
        kept += apart ? 0 : 1;
    }
    to.count = kept;
}

// Replaces `to` with the item-holding nodes under root whose box meets box, in search order.
void SearchBoxed(_sOctaNode* root, double const box[6], std::vector<_sOctaNode*>& scratch, BoxedList& to) {
    scratch.clear();
    if (root)
        CollectNodesInBox(root, box, scratch);
    if (to.entries.size() < scratch.size())
        to.entries.resize(scratch.size());
    for (std::size_t i = 0; i < scratch.size(); ++i) {
        _sOctaNode* n = scratch[i];
        to.entries[i] = {{n->dBox[0], n->dBox[1], n->dBox[2], n->dBox[3], n->dBox[4], n->dBox[5]}, n};
    }
    to.count = scratch.size();
}

// What the walk over two trees needs of a subtree of this tree: the union of its data boxes, whether one of
// its nodes holding items has a data box without extent on some axis (such a node is never pruned), and
// how many nodes the walk visits in it.
struct SubtreeExtent {
    std::array<double, 6> box;
    bool anyFlat;
    std::size_t size;
};

// Appends, in the walk's order (a node, then its live children in order), each subtree's extent; returns
// the node's.
SubtreeExtent GatherDataExtents(_sOctaNode const* node, std::vector<SubtreeExtent>& extents) {
    const std::size_t at = extents.size();
    extents.emplace_back();
    SubtreeExtent e;
    double const* d = node->dDataBox;
    std::copy(d, d + 6, e.box.begin());
    e.anyFlat = !node->vecItem.empty() && !(d[3] - d[0] > 0.0 && d[4] - d[1] > 0.0 && d[5] - d[2] > 0.0);
    e.size = 1;
    for (int c = 0; c < 8; ++c) {
        if (!(node->nLiveChildren & (1u << c)))
            continue;
        const SubtreeExtent below = GatherDataExtents(node->pChild[c], extents);
        for (int k = 0; k < 3; ++k) {
            e.box[k] = std::min(e.box[k], below.box[k]);
            e.box[k + 3] = std::max(e.box[k + 3], below.box[k + 3]);
        }
        e.anyFlat = e.anyFlat || below.anyFlat;
        e.size += below.size;
    }
    extents[at] = e;
    return e;
}

// A walk over this tree in the order GetItemsNearTree collects its items, and over the other tree
// together with it, handing each node that pruning keeps to visit with the item-holding nodes of the other tree that meet its data box. Each node walked carries a list, in search
// order, of the other tree's item-holding nodes meeting the union of the data boxes in its subtree; a
// child's list is its parent's less the entries apart from the child's union, which lies within the
// parent's. A search over any box within a node's union (its own data box, an item's box within that)
// visits exactly the entries of the node's list that meet the box, in the list's order: so each list comes
// from a filter of the parent's rather than a search from the other root. A node is pruned exactly when its
// data box has extent on every axis and none of the nodes meeting it has a data box meeting it, which is
// HasItemNear's answer.
struct KeptNearWalk {
    _sOctaNode* otherRoot;
    std::function<bool(_sOctaNode const*, std::span<OctaNodeBox const>)> const& visit;
    // Per node walked, in the walk's order: the union of the data boxes in its subtree. Every box a search
    // below the node asks about (a data box, or an item's box within one) lies within it.
    std::vector<SubtreeExtent> extents;
    std::size_t nextExtent = 0;
    std::vector<BoxedList> lists;  // per depth: the nodes meeting the extent of the node there
    BoxedList nearBoxed;
    std::vector<_sOctaNode*> near;  // scratch of the searches

    // Whether a node among the entries has a data box meeting box.
    static bool AnyDataMeets(BoxedList const& list, double const box[6]) {
        for (BoxedNode const& n : list) {
            if (BoxesMeet(n.pNode->dDataBox, box))
                return true;
        }
        return false;
    }

    bool Walk(_sOctaNode const* node, std::size_t depth) {
        double const* extent = extents[nextExtent++].box.data();
        if (!node->vecItem.empty()) {
            double const* d = node->dDataBox;
            if (CRkOctaTreeEx::IsBoxIn(d, extent))
                FilterMeeting(lists[depth], d, nearBoxed);
            else
                SearchBoxed(otherRoot, d, near, nearBoxed);
            bool kept = !(d[3] - d[0] > 0.0 && d[4] - d[1] > 0.0 && d[5] - d[2] > 0.0);
            for (BoxedNode const& n : nearBoxed) {
                if (kept)
                    break;
                kept = BoxesMeet(n.pNode->dDataBox, d);
            }
            if (kept && !visit(node, std::span<OctaNodeBox const>(nearBoxed.begin(), nearBoxed.count)))
                return false;
        }
        if (node->nLiveChildren == 0)
            return true;
        if (lists.size() <= depth + 1)
            lists.resize(depth + 2);
        // The live children are read one after the other below: their storage is asked for at once.
        for (int c = 0; c < 8; ++c) {
            if (node->nLiveChildren & (1u << c)) {
                char const* child = reinterpret_cast<char const*>(node->pChild[c]);
                for (std::size_t at = 0; at < sizeof(_sOctaNode); at += 64)
                    __builtin_prefetch(child + at);
            }
        }
        for (int c = 0; c < 8; ++c) {
            if (!(node->nLiveChildren & (1u << c)))
                continue;
            SubtreeExtent const& sub = extents[nextExtent];
            double const* below = sub.box.data();
            // A subtree whose data no data box of the nodes near it meets, and which has no flat data box,
            // has every node pruned: it is passed over whole.
            if (!sub.anyFlat && CRkOctaTreeEx::IsBoxIn(below, extent) && !AnyDataMeets(lists[depth], below)) {
                nextExtent += sub.size;
                continue;
            }
            if (CRkOctaTreeEx::IsBoxIn(below, extent))
                FilterMeeting(lists[depth], below, lists[depth + 1]);
            else
                SearchBoxed(otherRoot, below, near, lists[depth + 1]);
            if (!Walk(node->pChild[c], depth + 1))
                return false;
        }
        return true;
    }
};

void CollectAll(_sOctaNode const* node, std::vector<void*>& items) {
    items.insert(items.end(), node->vecItem.begin(), node->vecItem.end());
    for (int c = 0; c < 8; ++c) {
        if (node->nLiveChildren & (1u << c))
            CollectAll(node->pChild[c], items);
    }
}

void CollectRegion(_sOctaNode const* node, double const otherRoot[6], std::set<void*>& items) {
    if (node->IsLeaf()) {
        items.insert(node->vecItem.begin(), node->vecItem.end());
        return;
    }
    for (_sOctaNode const* child : node->pChild) {
        if (CRkOctaTreeEx::IsBoxMeet(child->dBox, otherRoot))
            CollectRegion(child, otherRoot, items);
    }
}

void CollectNear(_sOctaNode const* node, bool const kept[8], std::set<void*>& items) {
    if (node->IsLeaf()) {
        items.insert(node->vecItem.begin(), node->vecItem.end());
        return;
    }
    bool visitAll = false;
    for (int c = 0; c < 8; ++c) {
        _sOctaNode const* child = node->pChild[c];
        if (kept[c] && child->IsLeaf() && child->vecItem.empty())
            visitAll = true;
    }
    for (int c = 0; c < 8; ++c) {
        if (visitAll || kept[c])
            CollectNear(node->pChild[c], kept, items);
    }
}

}  // namespace

void CRkOctaTreeEx::GetNodesInBox(double minx, double miny, double minz, double maxx, double maxy, double maxz,
                                  std::vector<_sOctaNode*>& nodes) const {
    if (!pRoot)
        return;
    double box[6];
    MakeBox(box, minx, miny, minz, maxx, maxy, maxz);
    CollectNodesInBox(pRoot, box, nodes);
}

void CRkOctaTreeEx::GetNodesInColumn(double minx, double miny, double maxx, double maxy,
                                     std::vector<_sOctaNode*>& nodes) const {
    if (!pRoot)
        return;
    GetNodesInBox(minx, miny, pRoot->dBox[2], maxx, maxy, pRoot->dBox[5], nodes);
}

void CRkOctaTreeEx::GetItemsByRay(CRkPoint3d const& p, RkWqdGeo::CGeoVector const& dir,
                                  std::set<void*>& items) const {
    if (pRoot)
        CollectByRay(pRoot, p, dir, items);
}

bool CRkOctaTreeEx::HasItemNear(_sOctaNode const* node, double const box[6]) const {
    if (!node || node->nSubItems == 0 || !BoxesMeet(node->dBox, box))
        return false;
    if (!node->vecItem.empty() && BoxesMeet(node->dDataBox, box))
        return true;
    for (int c = 0; c < 8; ++c) {
        if ((node->nLiveChildren & (1u << c)) && HasItemNear(node->pChild[c], box))
            return true;
    }
    return false;
}

void CRkOctaTreeEx::GetItemsNearTree(CRkOctaTreeEx const& other, std::vector<void*>& items) {
    Touch();
    if (!pRoot)
        return;
    std::vector<_sOctaNode*> stack{pRoot};
    while (!stack.empty()) {
        _sOctaNode* node = stack.back();
        stack.pop_back();
        double const* d = node->dDataBox;
        if (d[3] - d[0] > 0.0 && d[4] - d[1] > 0.0 && d[5] - d[2] > 0.0 && !other.HasItemNear(other.pRoot, d)) {
            node->vecItem.clear();
            node->vecItemBox.clear();
        }
        if (!node->IsLeaf()) {
            for (_sOctaNode* child : node->pChild)
                stack.push_back(child);
        }
    }
    RecountSubtree(pRoot);
    CollectAll(pRoot, items);
}

void CRkOctaTreeEx::ForEachNodeNearTree(
    CRkOctaTreeEx const& other, std::function<bool(_sOctaNode const*, std::span<OctaNodeBox const>)> const& visit) const {
    if (!pRoot)
        return;
    KeptNearWalk walk{other.pRoot, visit, {}, 0, {}, {}, {}};
    GatherDataExtents(pRoot, walk.extents);
    walk.lists.resize(1);
    SearchBoxed(other.pRoot, walk.extents[0].box.data(), walk.near, walk.lists[0]);
    walk.Walk(pRoot, 0);
}

bool CRkOctaTreeEx::IsRootBoxOverlap(CRkOctaTreeEx const& other) const {
    if (!pRoot || !other.pRoot)
        return false;
    return IsBoxMeet(pRoot->dBox, other.pRoot->dBox);
}

std::set<void*> CRkOctaTreeEx::GetRegionItems(CRkOctaTreeEx const& other) const {
    std::set<void*> items;
    if (pRoot && other.pRoot)
        CollectRegion(pRoot, other.pRoot->dBox, items);
    return items;
}

std::set<void*> CRkOctaTreeEx::GetNearItems(CRkOctaTreeEx const& other) const {
    std::set<void*> items;
    if (!pRoot || !other.pRoot)
        return items;
    bool kept[8] = {true, true, true, true, true, true, true, true};
    const bool* upper[3] = {kUpperX, kUpperY, kUpperZ};
    double const* a = pRoot->dBox;
    double const* b = other.pRoot->dBox;
    for (int k = 0; k < 3; ++k) {
        const bool above = a[k] > b[k + 3];
        const bool below = a[k + 3] < b[k];
        if (!above && !below)
            continue;
        // x drops the upper side when above; y and z drop the lower side when above.
        for (int c = 0; c < 8; ++c) {
            const bool isUpper = upper[k][c];
            bool drop;
            if (k == 0)
                drop = above ? isUpper : !isUpper;
            else
                drop = above ? !isUpper : isUpper;
            if (drop)
                kept[c] = false;
        }
    }
    bool any = false;
    for (bool k : kept)
        any = any || k;
    if (!any)
        return items;
    CollectNear(pRoot, kept, items);
    return items;
}

}  // namespace GeoTreeEx
