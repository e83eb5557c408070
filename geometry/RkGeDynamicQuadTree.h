#pragma once

#include "geometry/FormkitExport.h"
#include "geometry/RkGeBox.h"

#include <map>
#include <memory>
#include <vector>

// An axis-aligned 2-D box: minimum x, minimum y, maximum x, maximum y.
// Constructors normalise; SetBox does not.
class FORMKIT_API CRkDynaQuadBox {
public:
    // All four coordinates 0.
    CRkDynaQuadBox() = default;
    // The box spanned by (x1, y1) and (x2, y2), normalised.
    CRkDynaQuadBox(double x1, double y1, double x2, double y2);
    // The x and y of the box's corners, normalised.
    explicit CRkDynaQuadBox(const RkGeBox& box);
    CRkDynaQuadBox(const CRkDynaQuadBox&) = default;
    CRkDynaQuadBox& operator=(const CRkDynaQuadBox&) = default;
    virtual ~CRkDynaQuadBox();

    // The box with z 0 at both corners.
    operator RkGeBox() const;
    // True when each coordinate differs by less than 1e-4.
    bool operator==(const CRkDynaQuadBox& other) const;
    // Stores the four values as given.
    void SetBox(double minX, double minY, double maxX, double maxY);
    // Maximum greater than minimum on both axes.
    bool IsValid() const;
    // Maximum minus minimum.
    double Width() const { return m_maxX - m_minX; }
    double Height() const { return m_maxY - m_minY; }
    // Moves each side outward by half the amount.
    void Inflate(double dx, double dy);
    // Fills the four child boxes: width and height (1 + looseness)/2 of this
    // box's, each anchored at its own corner.
    void Split(CRkDynaQuadBox& ne, CRkDynaQuadBox& nw, CRkDynaQuadBox& se, CRkDynaQuadBox& sw,
               double looseness) const;
    // Strictly inside on both axes.
    bool IsPointInside(double x, double y) const;
    // True when this box lies strictly inside other on all four sides.
    bool IsInside(const CRkDynaQuadBox& other) const;
    // True when the closed boxes meet (touching counts).
    bool IsOverlaped(const CRkDynaQuadBox& other) const;
    // True when every coordinate is finite.
    bool IsFinite() const;

    double MinX() const { return m_minX; }
    double MinY() const { return m_minY; }
    double MaxX() const { return m_maxX; }
    double MaxY() const { return m_maxY; }

private:
    double m_minX = 0.0;
    double m_minY = 0.0;
    double m_maxX = 0.0;
    double m_maxY = 0.0;
};

// A node of the quad tree: its box, the set of user pointers it holds and
// either no children or four (slot 0 north-east, 1 north-west, 2 south-west,
// 3 south-east). A node owns its children.
class FORMKIT_API CRkDynaQuadNode : public CRkDynaQuadBox {
public:
    // Zero box, no data, no children.
    CRkDynaQuadNode() = default;
    // Deletes the children and clears the data.
    ~CRkDynaQuadNode() override;
    CRkDynaQuadNode(const CRkDynaQuadNode&) = delete;
    CRkDynaQuadNode& operator=(const CRkDynaQuadNode&) = delete;

    // A new node with that box; the caller owns it.
    static std::unique_ptr<CRkDynaQuadNode> CreateNode(const CRkDynaQuadBox& box);
    // Creates the four children with the child geometry; level is not used.
    void CreateSubNode(double looseness, int level = 0);
    // True when the node has children.
    bool HasChild() const { return m_children[0] != nullptr; }
    // True when the node holds pointers.
    bool HasData() const { return !m_data.empty(); }
    // Adds p to the node's set (nothing if present).
    void AddData(void* p) { m_data.emplace(p, p); }
    // Removes p; true when it was held.
    bool RemoveData(void* p) { return m_data.erase(p) > 0; }
    // True when the node holds p.
    bool HoldsData(void* p) const { return m_data.count(p) > 0; }
    // The held pointers, in ascending address order.
    const std::map<void*, void*>& GetData() const { return m_data; }
    // The child in slot 0..3, or null.
    CRkDynaQuadNode* GetChild(int slot) const;
    // Replaces the child in a slot, deleting the old one.
    void SetChild(int slot, std::unique_ptr<CRkDynaQuadNode> child);

private:
    std::map<void*, void*> m_data;
    std::unique_ptr<CRkDynaQuadNode> m_children[4];
};

// The corner of the root toward which the quad tree grows.
enum DQT_QuadrantEnum : int {
    DQT_NorthEast = 0,  // maximum x, maximum y
    DQT_NorthWest = 1,  // minimum x, maximum y
    DQT_SouthWest = 2,  // minimum x, minimum y
    DQT_SouthEast = 3   // maximum x, minimum y
};

// An unbounded 2-D index of user pointers, each inserted with a rectangle.
// The root grows by doubling until a rectangle fits strictly inside it; an
// item sits in the deepest node (down to the depth limit) whose box strictly
// contains its rectangle. Searches return every item of every node that meets
// the query: candidates for the caller to filter. User pointers are never
// dereferenced.
class FORMKIT_API RkGeDynamicQuadTree {
public:
    RkGeDynamicQuadTree() = default;
    virtual ~RkGeDynamicQuadTree();
    RkGeDynamicQuadTree(const RkGeDynamicQuadTree&) = delete;
    RkGeDynamicQuadTree& operator=(const RkGeDynamicQuadTree&) = delete;

    // Places p with the rectangle; returns the node that now holds it, or null
    // (nothing placed) for a rectangle with non-finite coordinates or one the
    // root could not grow to hold.
    CRkDynaQuadNode* Insert(void* p, double x1, double y1, double x2, double y2);
    // Insert with the x and y of the box's corners.
    CRkDynaQuadNode* Insert(void* p, RkGeBox box);
    // Appends the candidates for the query to out (not cleared); returns the
    // number of elements out then holds.
    int Search(double x1, double y1, double x2, double y2, std::vector<void*>& out);
    int Search(RkGeBox box, std::vector<void*>& out);
    // The node that holds p, or null.
    CRkDynaQuadNode* FindData(void* p) const;
    // 1 when p was removed from its node, else 0. Nodes are never removed.
    int DeleteData(void* p);
    // The root, or null before the first insertion.
    CRkDynaQuadNode* GetRootNode() const { return m_root.get(); }
    // Sets the unit scale to s when s > 1, else to 1.
    void UnitScale(double s);
    // The unit scale.
    double UnitScale() const { return m_unitScale; }

protected:
    // Replaces the root by a square around the rectangle widened by
    // 300 / unit scale; returns the new root.
    CRkDynaQuadNode* CreateTree(double minX, double minY, double maxX, double maxY, int depthLimit, double looseness);
    // The root corner named by the direction.
    void GetNewRootCenterPoint(DQT_QuadrantEnum direction, double& x, double& y) const;
    // Doubles the root toward the direction; the old root becomes a child.
    CRkDynaQuadNode* ExpandTree(DQT_QuadrantEnum direction);
    // Places p below node; level counts the levels descended.
    CRkDynaQuadNode* InsertNode(CRkDynaQuadNode* node, void* p, CRkDynaQuadBox& box, int& level);
    // Collects, in pre-order, the nodes with data whose boxes meet the query.
    void SearchNodes(CRkDynaQuadNode* node, CRkDynaQuadBox& query, std::vector<CRkDynaQuadNode*>& nodes);

private:
    // Grows the root until box fits strictly inside; false (root unchanged
    // from the last finite growth) when growing would leave finite numbers.
    bool GrowToHold(const CRkDynaQuadBox& box);

    std::unique_ptr<CRkDynaQuadNode> m_root;
    double m_minRootSize = 100000.0;
    int m_depthLimit = 6;
    double m_looseness = 0.2;
    double m_unitScale = 1.0;
    std::map<void*, CRkDynaQuadNode*> m_dataMap;
};
