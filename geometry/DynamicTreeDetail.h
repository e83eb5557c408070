#pragma once

// Internal helpers of the library shared by the dynamic quad and oct trees:
// the placement descent, the search walk, the item-to-node map and the
// diagonal test that picks a growth direction. Node is the tree's node type
// (HasChild, GetChild, AddData, HoldsData, RemoveData, GetData), Box its box
// type (IsInside, IsOverlaped) and Slots its number of children.

#include <cmath>
#include <map>
#include <vector>

namespace formkit_detail {

// Places p in the deepest node below node, down to the depth limit, whose box
// holds box; level counts the levels descended. When node cannot hold box,
// growRoot(node) returns the root to retry at (only a root that grew to hold
// box) or null, which places nothing. makeChildren(node, level) creates the
// children of a node without any.
template <int Slots, class Node, class Box, class GrowRoot, class MakeChildren>
Node* placeBelow(Node* node, void* p, const Box& box, int& level, int depthLimit, std::map<void*, Node*>& dataMap,
                 GrowRoot&& growRoot, MakeChildren&& makeChildren) {
    if (!box.IsInside(*node)) {
        Node* root = growRoot(node);
        if (!root) return nullptr;
        return placeBelow<Slots>(root, p, box, level, depthLimit, dataMap, growRoot, makeChildren);
    }
    ++level;
    if (level < depthLimit) {
        if (!node->HasChild()) makeChildren(*node, level);
        for (int slot = 0; slot < Slots; ++slot) {
            Node* child = node->GetChild(slot);
            if (box.IsInside(*child))
                return placeBelow<Slots>(child, p, box, level, depthLimit, dataMap, growRoot, makeChildren);
        }
    }
    node->AddData(p);
    dataMap[p] = node;
    return node;
}

// Collects, in pre-order, the nodes with data whose boxes meet the query.
template <int Slots, class Node, class Box>
void collectMeetingNodes(Node* node, const Box& query, std::vector<Node*>& nodes) {
    if (!node || !node->IsOverlaped(query)) return;
    if (node->HasData()) nodes.push_back(node);
    if (!node->HasChild()) return;
    for (int slot = 0; slot < Slots; ++slot) collectMeetingNodes<Slots>(node->GetChild(slot), query, nodes);
}

// Appends every item held by the nodes, node by node, to out.
template <class Node>
void appendHeldItems(const std::vector<Node*>& nodes, std::vector<void*>& out) {
    for (const Node* node : nodes) {
        for (const auto& entry : node->GetData()) out.push_back(entry.first);
    }
}

// The node the map records for p, or null.
template <class Node>
Node* recordedNode(const std::map<void*, Node*>& dataMap, void* p) {
    const auto it = dataMap.find(p);
    return it == dataMap.end() ? nullptr : it->second;
}

// Removes p from its recorded node and from the map: 1, or 0 when p was not held.
template <class Node>
int removeRecorded(std::map<void*, Node*>& dataMap, void* p) {
    const auto it = dataMap.find(p);
    if (it == dataMap.end() || !it->second || !it->second->HoldsData(p)) return 0;
    it->second->RemoveData(p);
    dataMap.erase(it);
    return 1;
}

// The signed sides, in plan, of the root's north-west to south-east diagonal
// on which an item's south-east (a) and north-west (b) corners lie; the root
// is given by its minimum x, maximum y, width w and height h.
inline void diagonalSides(double rootMinX, double rootMaxY, double w, double h, double minX, double minY,
                          double maxX, double maxY, double& a, double& b) {
    if (std::fabs(h) > std::fabs(w)) {
        const auto lineX = [&](double y) { return rootMinX + (rootMaxY - y) * w / h; };
        a = maxX - lineX(minY);
        b = minX - lineX(maxY);
    } else {
        const auto lineY = [&](double x) { return rootMaxY - (x - rootMinX) * h / w; };
        a = minY - lineY(maxX);
        b = maxY - lineY(minX);
    }
}

}  // namespace formkit_detail
