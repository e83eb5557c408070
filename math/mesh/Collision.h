#pragma once

#include "math/mesh/GeDataTriMesh.h"
#include "math/mesh/MeshforgeExport.h"
#include "math/mesh/RkOctaTreeEx.h"

#include <memory>
#include <set>

// Whether two triangle meshes touch or intersect, and how close their nearest
// candidate triangles come (0 for intersecting triangles, else the distance of
// their centroids). The verdict and the smallest distance accumulate over the
// checks made with one object. The object owns the indexes of its last check,
// which point into the two meshes: they must outlive any use of the object.
class MESHFORGE_API CCollision {
public:
    // No indexes; no contact; distance the largest finite double.
    CCollision();
    ~CCollision();
    CCollision(CCollision const&) = delete;
    // Copies the verdict and the distance; the copy keeps its own indexes.
    CCollision& operator=(CCollision const& other);

    // Runs the check; false when either mesh has no point or no candidate pair exists.
    bool CollisionCheck(CGeDataTriMesh const& a, CGeDataTriMesh const& b);
    // Contact found.
    bool IsColl() const;
    // The smallest distance measured.
    double DistClose() const;

private:
    GeoTreeEx::CRkOctaTreeEx* CreateTree(CGeDataTriMesh const& mesh) const;
    bool IsCollTree(GeoTreeEx::CRkOctaTreeEx const*& t1, GeoTreeEx::CRkOctaTreeEx const*& t2) const;
    std::set<void*> GetCollRegionTri(GeoTreeEx::CRkOctaTreeEx const*& t1, GeoTreeEx::CRkOctaTreeEx const*& t2);
    std::set<void*> GetNearTri(GeoTreeEx::CRkOctaTreeEx const*& t1, GeoTreeEx::CRkOctaTreeEx const*& t2);
    bool CollisionCheck_Tri(CGeDataTriMesh const& a, CGeDataTriMesh const& b, std::set<void*> const& setA,
                            std::set<void*> const& setB);
    bool GetTrisRange(double& minx, double& miny, double& minz, double& maxx, double& maxy, double& maxz,
                      CGeDataTriMesh const& mesh) const;

    std::unique_ptr<GeoTreeEx::CRkOctaTreeEx> pTreeA;
    std::unique_ptr<GeoTreeEx::CRkOctaTreeEx> pTreeB;
    bool bColl = false;
    double dDistClose;
};
