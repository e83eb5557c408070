#pragma once

#include "math/mesh/GeoVector.h"
#include "math/mesh/MeshforgeExport.h"
#include "math/mesh/RkPoint3d.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <vector>

namespace GeoTreeEx {

// A node of the loose octree: its box (min x, y, z, max x, y, z), the items
// stored in it, its eight children (all null or all set, owned) and the union
// of the boxes of the items ever stored in it.
struct _sOctaNode;

// The eight children of a node, which the tree makes together, one after the other: held as the first
// one's address (null for a leaf), read as the eight addresses (all null for a leaf).
class OctaChildren {
public:
    _sOctaNode* operator[](std::size_t c) const;
    _sOctaNode* First() const { return pFirst; }
    void Set(_sOctaNode* first) { pFirst = first; }

    class const_iterator {
    public:
        const_iterator(_sOctaNode* first, int c) : pFirst(first), nAt(c) {}
        _sOctaNode* operator*() const;
        const_iterator& operator++() {
            ++nAt;
            return *this;
        }
        bool operator!=(const_iterator const& other) const { return nAt != other.nAt; }
        bool operator==(const_iterator const& other) const { return nAt == other.nAt; }

    private:
        _sOctaNode* pFirst;
        int nAt;
    };
    const_iterator begin() const { return const_iterator(pFirst, 0); }
    const_iterator end() const { return const_iterator(pFirst, 8); }

private:
    _sOctaNode* pFirst = nullptr;
};

// The union of the boxes of the items ever stored in a node, read as six numbers (min x, y, z, max x, y, z;
// empty, DBL_MAX to -DBL_MAX, until the first item). Only the nodes holding items have storage of their
// own for it, from their tree: most nodes of a tree over many small triangles never hold one.
class MESHFORGE_API OctaDataBox {
public:
    OctaDataBox() : pBox(Empty()) {}
    double operator[](std::size_t k) const { return pBox[k]; }
    double const* data() const { return pBox; }
    operator double const*() const { return pBox; }
    // Whether the box has storage of its own (set by the tree when the node takes its first item).
    bool IsOwn() const { return pBox != Empty(); }
    void SetStorage(double* box) { pBox = box; }
    void Clear() { pBox = Empty(); }
    double* Storage() const { return const_cast<double*>(pBox); }

private:
    static double const* Empty();
    double const* pBox;
};

struct MESHFORGE_API _sOctaNode {
    explicit _sOctaNode(double const box[6]);
    // An empty box; the eight children of a node are made together in one block this way (see Split).
    _sOctaNode();
    ~_sOctaNode();
    // Sets the node's box.
    void SetBox(double const box[6]);
    _sOctaNode(_sOctaNode const&) = delete;
    _sOctaNode& operator=(_sOctaNode const&) = delete;

    // True when the node has no children.
    bool IsLeaf() const { return pChild.First() == nullptr; }

    double dBox[6];
    std::vector<void*> vecItem;
    // The box each item was stored under, at the same position as the item: lets a query skip items whose
    // box is far from what it looks for without reaching the item itself.
    std::vector<std::array<double, 6>> vecItemBox;
    // The number of item entries in this node and all nodes below it, and a bit per child (bit c for child
    // c) whose subtree holds an entry: searches skip empty subtrees without visiting them.
    int64_t nSubItems = 0;
    uint8_t nLiveChildren = 0;
    OctaChildren pChild;
    OctaDataBox dDataBox;
};

// A loose octree over axis-aligned boxes that stores opaque item pointers
// (owning none of them), each under the box of the thing it stands for. The
// mesh variant (AddItem, DelItem and the box, column, ray and near-tree
// queries) keeps each item in one node; the collision variant (AddItemSpread
// and the region and near queries) spreads an item that fits in no child over
// every child it meets. Boxes are min x, min y, min z, max x, max y, max z.
inline _sOctaNode* OctaChildren::operator[](std::size_t c) const {
    return pFirst ? pFirst + c : nullptr;
}

inline _sOctaNode* OctaChildren::const_iterator::operator*() const {
    return pFirst ? pFirst + nAt : nullptr;
}

// A node of a tree with a copy of its box beside it (as a walk over two trees hands them over: a visitor
// testing boxes against many of them reads the copies in order rather than the nodes across the tree).
struct OctaNodeBox {
    double dBox[6];
    _sOctaNode* pNode;
};

class MESHFORGE_API CRkOctaTreeEx {
public:
    // No root; depth limit 10; looseness 0.2.
    CRkOctaTreeEx();
    ~CRkOctaTreeEx();
    CRkOctaTreeEx(CRkOctaTreeEx const&) = delete;
    CRkOctaTreeEx& operator=(CRkOctaTreeEx const&) = delete;

    // Frees any tree and makes the root over the box widened by dRatio / 2 of its extent on each side.
    void Init(double minx, double miny, double minz, double maxx, double maxy, double maxz, int nDepth,
              double dRatio);
    // Frees all nodes; no root, depth limit -1, looseness 0.2.
    void ClearTree();

    // Stores the item in the deepest first child that holds its box; null when the box is not inside the root box.
    _sOctaNode* AddItem(void* item, double minx, double miny, double minz, double maxx, double maxy, double maxz);
    // Stores items[i] under boxes[i] for each i in turn, leaving the tree exactly as that many AddItem calls
    // would; the lists of a node that held no item take their size at once. Returns how many were stored.
    std::size_t AddItems(std::vector<void*> const& items, std::vector<std::array<double, 6>> const& boxes);
    // As AddItem, but an item that fits in no child goes into every child it meets; returns the node where descent stopped.
    _sOctaNode* AddItemSpread(void* item, double minx, double miny, double minz, double maxx, double maxy,
                              double maxz);
    // Removes the last entry of the item in the node its box descends to; false when not found.
    bool DelItem(void* item, double minx, double miny, double minz, double maxx, double maxy, double maxz);

    // Appends the item-holding nodes whose box meets the query box.
    void GetNodesInBox(double minx, double miny, double minz, double maxx, double maxy, double maxz,
                       std::vector<_sOctaNode*>& nodes) const;
    // The same over the root's whole z range.
    void GetNodesInColumn(double minx, double miny, double maxx, double maxy, std::vector<_sOctaNode*>& nodes) const;
    // Adds the items of every node whose box the ray p + t dir (t >= 0) meets.
    void GetItemsByRay(CRkPoint3d const& p, RkWqdGeo::CGeoVector const& dir, std::set<void*>& items) const;
    // Empties the item lists of nodes with no item near the other tree, then appends all items left (changes this tree).
    void GetItemsNearTree(CRkOctaTreeEx const& other, std::vector<void*>& items);
    // Visits the nodes whose items GetItemsNearTree would keep, in the order it gives their items, without
    // changing this tree: visit(node, near) with near the item-holding nodes of other whose box meets the node's data
    // box, in the order GetNodesInBox gives them, each with a copy of its box. The two trees are walked
    // together, each node narrowing its parent's list of the other tree's nodes to those meeting the data
    // in its subtree, so that no node needs a search of the other tree from its root. Stops when visit
    // returns false.
    void ForEachNodeNearTree(CRkOctaTreeEx const& other,
                             std::function<bool(_sOctaNode const*, std::span<OctaNodeBox const>)> const& visit) const;
    // Whether an item-holding node under node has a data box meeting the box.
    bool HasItemNear(_sOctaNode const* node, double const box[6]) const;

    // True when the two root boxes meet (false when either has no root).
    bool IsRootBoxOverlap(CRkOctaTreeEx const& other) const;
    // The items of the leaves that meet the other tree's root box.
    std::set<void*> GetRegionItems(CRkOctaTreeEx const& other) const;
    // The items of the leaves on the side of this tree that faces the other tree.
    std::set<void*> GetNearItems(CRkOctaTreeEx const& other) const;

    // The root node; null before Init.
    _sOctaNode const* Root() const { return pRoot; }
    // A number that changes with every change of the tree and is never given to another tree: what was
    // derived from the tree is still valid while the number stays the same.
    uint64_t Stamp() const { return nStamp; }

    // True when boxes a and b overlap or touch.
    static bool IsBoxMeet(double const a[6], double const b[6]);
    // True when box a lies within box b.
    static bool IsBoxIn(double const a[6], double const b[6]);

private:
    void Split(_sOctaNode* node);
    void Store(_sOctaNode* node, void* item, double const box[6]);
    // The node an item of this box goes into: the deepest first child that holds it, leaves split on the way
    // and the entry counted in every node passed and in the node itself; null when the root does not hold it.
    _sOctaNode* DescendCounting(double const box[6]);

    void Touch();
    _sOctaNode* NewChildren();

    _sOctaNode* pRoot = nullptr;
    // The nodes below the root, eight by eight in blocks of storage that grow with the tree; a block's
    // first `made` nodes exist. They live as long as the tree (or until it is cleared).
    struct NodeBlock {
        _sOctaNode* nodes;
        std::size_t made;
    };
    std::vector<NodeBlock> vecBlocks;
    std::size_t nBlockSize = 0;
    // The data boxes of the nodes holding items, in blocks that stay in place.
    std::vector<std::unique_ptr<std::array<double, 6>[]>> vecDataBoxBlocks;
    std::size_t nDataBoxesFree = 0;
    int32_t nMaxDepth = 10;
    double dRatio = 0.2;
    uint64_t nStamp = 0;
};

}  // namespace GeoTreeEx
