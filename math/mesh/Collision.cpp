/*
 * Decides whether two triangle meshes meet by measuring pairs of candidate triangles picked with a
 * spatial tree over each mesh. CollisionCheck builds both trees, asks them for the faces in their
 * overlapping regions, falls back to the nearest items when that gives nothing for either side,
 * and passes both face sets to the pairwise test. The trees are given the addresses of the meshes'
 * own face records, which come back as void* and are cast again before use. The verdict and the
 * smallest distance stay in the object and are not reset between checks.
 */
#include "math/mesh/Collision.h"

#include "math/interp/WQDCommFunc.h"
#include "math/mesh/RkSpaceMath.h"

#include <algorithm>
#include <cfloat>

namespace {

// The face's three corners when every index names a point of the mesh.
bool FaceCorners(CGeDataTriMesh const& mesh, CGeDataIndex3 const* f, CRkPoint3d (&pts)[3]) {
    const int32_t n = mesh.aPoints.length();
    const int32_t idx[3] = {f->nV1, f->nV2, f->nV3};
    for (int k = 0; k < 3; ++k) {
        // The range test has to come first, so that at() is reached only with positions from 0 to
        // n - 1. On false, pts may already hold the earlier corners.
        if (idx[k] < 0 || idx[k] >= n || !mesh.aPoints.at(idx[k]))
            return false;
        CGeDataPoint3D const* p = mesh.aPoints.at(idx[k]);
        pts[k].Set(p->x, p->y, p->z);
    }
    return true;
}

}  // namespace

CCollision::CCollision() : dDistClose(DBL_MAX) {}

CCollision::~CCollision() = default;

CCollision& CCollision::operator=(CCollision const& other) {
    bColl = other.bColl;
    dDistClose = other.dDistClose;
    return *this;
}

bool CCollision::IsColl() const {
    return bColl;
}

double CCollision::DistClose() const {
    return dDistClose;
}

bool CCollision::GetTrisRange(double& minx, double& miny, double& minz, double& maxx, double& maxy, double& maxz,
                              CGeDataTriMesh const& mesh) const {
    if (mesh.aPoints.length() <= 0)
        return false;
    // The inverted start lets the first point replace both ends on each axis: (1,5,0) and (3,2,0)
    // give lo (1,2,0) and hi (3,5,0).
    double lo[3] = {DBL_MAX, DBL_MAX, DBL_MAX}, hi[3] = {-DBL_MAX, -DBL_MAX, -DBL_MAX};
    for (int32_t i = 0; i < mesh.aPoints.length(); ++i) {
        CGeDataPoint3D const* p = mesh.aPoints.at(i);
        if (!p)
            continue;
        const double c[3] = {p->x, p->y, p->z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], c[k]);
            hi[k] = std::max(hi[k], c[k]);
        }
    }
    minx = lo[0];
    miny = lo[1];
    minz = lo[2];
    maxx = hi[0];
    maxy = hi[1];
    maxz = hi[2];
    return true;
}

// The caller owns the returned tree, and a mesh without points gives null.
GeoTreeEx::CRkOctaTreeEx* CCollision::CreateTree(CGeDataTriMesh const& mesh) const {
    double minx, miny, minz, maxx, maxy, maxz;
    if (!GetTrisRange(minx, miny, minz, maxx, maxy, maxz, mesh))
        return nullptr;
    auto* tree = new GeoTreeEx::CRkOctaTreeEx;
    tree->Init(minx, miny, minz, maxx, maxy, maxz, 8, 0.2);
    for (int32_t i = 0; i < mesh.aFaces.length(); ++i) {
        CGeDataIndex3* f = mesh.aFaces.at(i);
        CRkPoint3d pts[3];
        // A face naming a point outside the mesh is left out like a degenerate one.
        if (!f || !FaceCorners(mesh, f, pts))
            continue;
        // Files the face under the box of its three corners; the item is the record's address, not
        // a copy.
        tree->AddItemSpread(f, std::min({pts[0].x, pts[1].x, pts[2].x}), std::min({pts[0].y, pts[1].y, pts[2].y}),
                            std::min({pts[0].z, pts[1].z, pts[2].z}), std::max({pts[0].x, pts[1].x, pts[2].x}),
                            std::max({pts[0].y, pts[1].y, pts[2].y}), std::max({pts[0].z, pts[1].z, pts[2].z}));
    }
    return tree;
}

bool CCollision::IsCollTree(GeoTreeEx::CRkOctaTreeEx const*& t1, GeoTreeEx::CRkOctaTreeEx const*& t2) const {
    return t1 && t2 && t1->IsRootBoxOverlap(*t2);
}

std::set<void*> CCollision::GetCollRegionTri(GeoTreeEx::CRkOctaTreeEx const*& t1,
                                             GeoTreeEx::CRkOctaTreeEx const*& t2) {
    return t1->GetRegionItems(*t2);
}

std::set<void*> CCollision::GetNearTri(GeoTreeEx::CRkOctaTreeEx const*& t1, GeoTreeEx::CRkOctaTreeEx const*& t2) {
    return t1->GetNearItems(*t2);
}

bool CCollision::CollisionCheck(CGeDataTriMesh const& a, CGeDataTriMesh const& b) {
    pTreeA.reset(CreateTree(a));
    if (!pTreeA)
        return false;
    pTreeB.reset(CreateTree(b));
    if (!pTreeB)
        return false;
    // The helpers take references to plain pointers, which cannot bind to the temporary that get()
    // returns, hence these two variables.
    GeoTreeEx::CRkOctaTreeEx const* ta = pTreeA.get();
    GeoTreeEx::CRkOctaTreeEx const* tb = pTreeB.get();
    std::set<void*> setA, setB;
    bool regions = false;
    if (IsCollTree(ta, tb)) {
        setA = GetCollRegionTri(ta, tb);
        if (!setA.empty()) {
            setB = GetCollRegionTri(tb, ta);
            regions = !setB.empty();
        }
    }
    // Both sets are fetched again even if setA already had faces, so the two always come from the
    // same kind of query.
    if (!regions) {
        setA = GetNearTri(ta, tb);
        setB = GetNearTri(tb, ta);
    }
    return CollisionCheck_Tri(a, b, setA, setB);
}

bool CCollision::CollisionCheck_Tri(CGeDataTriMesh const& a, CGeDataTriMesh const& b, std::set<void*> const& setA,
                                    std::set<void*> const& setB) {
    if (setA.empty() || setB.empty())
        return false;
    bool done = false;
    for (void* fa : setA) {
        CRkPoint3d pa[3];
        if (!FaceCorners(a, static_cast<CGeDataIndex3 const*>(fa), pa))
            continue;
        for (void* fb : setB) {
            CRkPoint3d pb[3];
            if (!FaceCorners(b, static_cast<CGeDataIndex3 const*>(fb), pb))
                continue;
            double d = 0.0;
            if (!CRkSpaceMath::Test_Dist_Tri_And_Tri_3D(pa[0], pa[1], pa[2], pb[0], pb[1], pb[2], d))
                continue;
            if (d < dDistClose)
                dDistClose = d;
            // Compares the accumulated minimum, not d, so an object that already recorded contact
            // stops at its first measured pair. Nothing closer than contact is sought, so the
            // search ends here.
            if (WQDCommFunc::WqdCompDouble(dDistClose, 0.0, 1e-6) == 0) {
                bColl = true;
                done = true;
                break;
            }
        }
        if (done)
            break;
    }
    // This result is not the contact verdict, which is kept in bColl.
    return WQDCommFunc::WqdCompDouble(dDistClose, 0.0, 1e-6) != -1;
}
