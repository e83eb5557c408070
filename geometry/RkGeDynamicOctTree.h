#pragma once

#include "geometry/FormkitExport.h"
#include "geometry/RkGeBox.h"

#include <map>
#include <memory>
#include <vector>

// An axis-aligned 3-D box of the oct tree. Containment and overlap use the
// tolerance-aware tests of RkGeBox under the global tolerance. Constructors
// normalise; SetBox does not.
class FORMKIT_API RkGeDynaOctBox {
public:
    // All six coordinates 0.
    RkGeDynaOctBox() = default;
    // The box spanned by the two corners, normalised.
    RkGeDynaOctBox(double x1, double y1, double z1, double x2, double y2, double z2);
    RkGeDynaOctBox(const RkGeDynaOctBox& other);
    RkGeDynaOctBox& operator=(const RkGeDynaOctBox&) = default;
    virtual ~RkGeDynaOctBox();

    // True when each coordinate differs by less than 1e-4.
    bool operator==(const RkGeDynaOctBox& other) const;
    // Stores the six values as given.
    void SetBox(double minX, double minY, double minZ, double maxX, double maxY, double maxZ);
    // Every maximum greater than its minimum.
    bool IsValid() const;
    // Maximum minus minimum.
    double WidthX() const { return m_maxX - m_minX; }
    double WidthY() const { return m_maxY - m_minY; }
    double WidthZ() const { return m_maxZ - m_minZ; }
    // Moves each side outward by half the amount.
    void Inflate(const double& dx, const double& dy, const double& dz);
    // Fills eight boxes in slot order: extents (1 + looseness)/2 of this box's,
    // each anchored at its slot's corner.
    void Split(RkGeDynaOctBox* eight, double looseness) const;
    // Inside within the global equal-point tolerance on every axis.
    bool IsPointInside(double x, double y, double z) const;
    // True when other contains this box (RkGeBox::Contains, global tolerance).
    bool IsInside(const RkGeDynaOctBox& other) const;
    // True when this box contains other or their intersection has a volume.
    bool IsOverlaped(const RkGeDynaOctBox& other) const;
    // True when every coordinate is finite.
    bool IsFinite() const;
    // The box as an RkGeBox.
    RkGeBox GetBox() const { return RkGeBox(m_minX, m_minY, m_minZ, m_maxX, m_maxY, m_maxZ); }

    double MinX() const { return m_minX; }
    double MinY() const { return m_minY; }
    double MinZ() const { return m_minZ; }
    double MaxX() const { return m_maxX; }
    double MaxY() const { return m_maxY; }
    double MaxZ() const { return m_maxZ; }

private:
    double m_minX = 0.0;
    double m_minY = 0.0;
    double m_minZ = 0.0;
    double m_maxX = 0.0;
    double m_maxY = 0.0;
    double m_maxZ = 0.0;
};

// A node of the oct tree: its box, the set of user pointers it holds and no
// children or eight (slot k at the corner of octant k: 0 +++, 1 −++, 2 −−+,
// 3 +−+, 4 ++−, 5 −+−, 6 −−−, 7 +−−). A node owns its children.
class FORMKIT_API RkDynaOctNode : public RkGeDynaOctBox {
public:
    // Zero box, no data, no children.
    RkDynaOctNode() = default;
    // Deletes the children and clears the data.
    ~RkDynaOctNode() override;
    RkDynaOctNode(const RkDynaOctNode&) = delete;
    RkDynaOctNode& operator=(const RkDynaOctNode&) = delete;

    // A new node with that box; the caller owns it.
    static std::unique_ptr<RkDynaOctNode> CreateNode(const RkGeDynaOctBox& box);
    // Creates the eight children by Split; looseness in single precision,
    // level not used.
    void CreateSubNode(float looseness, int level = 0);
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
    // The child in slot 0..7, or null.
    RkDynaOctNode* GetChild(int slot) const;
    // Replaces the child in a slot, deleting the old one.
    void SetChild(int slot, std::unique_ptr<RkDynaOctNode> child);

private:
    std::map<void*, void*> m_data;
    std::unique_ptr<RkDynaOctNode> m_children[8];
};

// Growth directions of the oct tree: the octant of the root corner that
// becomes the new root's centre.
enum DOT_QuadrantEnum : int {
    DOT_Octant0 = 0,  // maximum x, y, z
    DOT_Octant1 = 1,  // minimum x; maximum y, z
    DOT_Octant2 = 2,  // minimum x, y; maximum z
    DOT_Octant3 = 3,  // maximum x; minimum y; maximum z
    DOT_Octant4 = 4,  // maximum x, y; minimum z
    DOT_Octant5 = 5,  // minimum x; maximum y; minimum z
    DOT_Octant6 = 6,  // minimum x, y, z
    DOT_Octant7 = 7   // maximum x; minimum y, z
};

// An unbounded 3-D index of user pointers, each inserted with a box. The root
// grows by doubling toward an octant until a box fits (tolerance-aware); an
// item sits in the deepest node, down to the depth limit, that contains it.
// Searches return candidates for the caller to filter. User pointers are
// never dereferenced.
class FORMKIT_API RkGeDynamicOctTree {
public:
    RkGeDynamicOctTree() = default;
    virtual ~RkGeDynamicOctTree();
    RkGeDynamicOctTree(const RkGeDynamicOctTree&) = delete;
    RkGeDynamicOctTree& operator=(const RkGeDynamicOctTree&) = delete;

    // Places p with the box; returns its node, or null (nothing placed) for a
    // box with non-finite coordinates or one the root could not grow to hold.
    RkDynaOctNode* Insert(void* p, double x1, double y1, double z1, double x2, double y2, double z2);
    RkDynaOctNode* Insert(void* p, const RkGeBox& box);
    // Appends the candidates for the query to out (not cleared); returns the
    // number of elements out then holds.
    int Search(double x1, double y1, double z1, double x2, double y2, double z2, std::vector<void*>& out);
    int Search(const RkGeBox& box, std::vector<void*>& out);
    // The node that holds p, or null.
    RkDynaOctNode* FindData(void* p) const;
    // 1 when p was removed from its node, else 0. Nodes are never removed.
    int DeleteData(void* p);
    // The root's box and 1; six zeros and 0 while there is no root.
    int GetExtent(double& minX, double& minY, double& minZ, double& maxX, double& maxY, double& maxZ) const;
    // The root, or null before the first insertion.
    RkDynaOctNode* GetRootNode() const { return m_root.get(); }
    // Stores the unit scale; a value that is not finite and positive is ignored.
    void UnitScale(double s);
    // The unit scale.
    double UnitScale() const { return m_unitScale; }

protected:
    // Replaces the root by a cube around the box widened by 300 / unit scale;
    // returns the new root.
    RkDynaOctNode* CreateTree(double minX, double minY, double minZ, double maxX, double maxY, double maxZ,
                              double looseness);
    // The root corner in the octant named by the direction.
    void GetNewRootCenterPoint(DOT_QuadrantEnum direction, double& x, double& y, double& z) const;
    // Doubles the root toward the direction; the old root becomes a child.
    RkDynaOctNode* ExpandTree(DOT_QuadrantEnum direction);
    // Places p below node; level counts the levels descended.
    RkDynaOctNode* InsertNode(RkDynaOctNode* node, void* p, RkGeDynaOctBox& box, int& level);
    // Collects, in pre-order, the nodes with data that meet the query.
    void SearchNodes(RkDynaOctNode* node, RkGeDynaOctBox& query, std::vector<RkDynaOctNode*>& nodes);

private:
    // Grows the root until it holds box; false when growing would leave
    // finite numbers.
    bool GrowToHold(const RkGeDynaOctBox& box);

    std::unique_ptr<RkDynaOctNode> m_root;
    double m_minRootSize = 100000.0;
    int m_depthLimit = 6;
    double m_looseness = 0.2;
    double m_unitScale = 1.0;
    std::map<void*, RkDynaOctNode*> m_dataMap;
};
