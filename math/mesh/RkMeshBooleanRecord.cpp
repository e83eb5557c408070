// The intersection of two meshes as records: split records on the edges and
// densification records on the triangles of the first mesh, the crossing
// vertices shared between neighbouring pieces.

#include "math/mesh/MeshRecordMerge.h"
#include "math/mesh/PointCellIndex.h"
#include "math/mesh/ProbeTable.h"
#include "math/mesh/RkMeshBoolean.h"
#include "math/mesh/RkMeshBooleanPairs.h"
#include "math/mesh/RkMeshTrans.h"
#include "math/mesh/RkSpaceMath.h"

#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

namespace WqdTriMesh {

using RkWqdGeo::CGeoVector;

namespace {

bool IsFiniteEnd(CRkPoint3d const& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// A triangle's plane as the pair test uses it: PlaneFromPointsEx's answer, normal and point, and the
// normal normalised with its offset, for classifying points against the plane.
struct TriPlane {
    int nOk = 0;
    CGeoVector N;
    CRkPoint3d P;
    CGeoVector unit;
    double offset = 0.0;
};

TriPlane PlaneOf(_sTri const* t) {
    TriPlane plane;
    plane.nOk = CRkSpaceMath::PlaneFromPointsEx(CGeoVector(*t->pVer[0]), CGeoVector(*t->pVer[1]),
                                                CGeoVector(*t->pVer[2]), plane.N, plane.P);
    if (plane.nOk) {
        plane.unit = plane.N;
        plane.unit.Normalize();
        plane.offset = plane.unit * CGeoVector(plane.P);
    }
    return plane;
}

// CRkSpaceMath::Test_State_Plane_And_Plane_3D's answer for the two planes: planes whose normals' cross
// product (the same products in the same order) is not near zero cross (2); the rest, rare, are left to it.
int PlanesState(TriPlane const& A, TriPlane const& B) {
    CGeoVector const& n = A.N;
    CGeoVector const& m = B.N;
    const double ux = n.y * m.z - n.z * m.y, uy = n.z * m.x - n.x * m.z, uz = n.x * m.y - n.y * m.x;
    if (std::fabs(ux) + std::fabs(uy) + std::fabs(uz) < 1e-6)
        return CRkSpaceMath::Test_State_Plane_And_Plane_3D(A.P, A.N, B.P, B.N);
    return 2;
}

// The planes of the triangles of a candidate pass, each worked out once: the outer triangle of the
// candidate loop stays for a run of pairs; the inner ones come back for many outer ones.
class PlaneCache {
public:
    TriPlane const& Outer(_sTri const* t) {
        if (t != pOuter) {
            pOuter = t;
            mOuter = PlaneOf(t);
        }
        return mOuter;
    }
    TriPlane const& Inner(_sTri const* t) {
        // A pass looks up a plane for every candidate pair: the table maps the triangle to its plane's place.
        auto [place, added] = mPlaceOf.emplace(t);
        if (added) {
            *place = mPlanes.size();
            mPlanes.push_back(PlaneOf(t));
        }
        return mPlanes[*place];
    }

private:
    _sTri const* pOuter = nullptr;
    TriPlane mOuter;
    ProbeTable<_sTri const*, size_t, AddressHash> mPlaceOf;
    std::deque<TriPlane> mPlanes;  // stays in place as it grows: callers hold references to planes
};

// The vertex list of a pass with its points filed by cell: Insert finds the vertex that
// CRkMeshTrans::InsertVerInVec finds (the first in the list at the point, squared distance below 1e-20),
// or appends a new one, without a scan of the whole list.
class PassVertices {
public:
    explicit PassVertices(std::vector<_sVertex*>& verts) : mVerts(verts), mIndex(1e-5, 1e-9) {
        for (size_t i = 0; i < verts.size(); ++i)
            mIndex.Add(*verts[i], i);
    }
    _sVertex* Insert(CRkPoint3d const& pt) {
        // The reach of 1e-9 covers the 1e-10 per axis that a squared distance below 1e-20 allows.
        size_t first = SIZE_MAX;
        mIndex.ForNear(pt, [&](size_t id) {
            if (id < first && mVerts[id]->IsEqualTo(pt))
                first = id;
        });
        if (first != SIZE_MAX)
            return mVerts[first];
        mVerts.push_back(new _sVertex(pt));
        mIndex.Add(pt, mVerts.size() - 1);
        return mVerts.back();
    }

private:
    std::vector<_sVertex*>& mVerts;
    PointCellIndex mIndex;
};

// CRkMeshBoolean::IntersectTriAndTri3D on the two triangles' planes, the piece ends put into the vertex
// list by insertVertex (as CRkMeshTrans::InsertVerInVec). The crossed edges of tA are recorded only once
// the pair gives a piece.
template <class InsertVertex>
int IntersectOnPlanes(_sTri* tA, TriPlane const& A, _sTri* tB, TriPlane const& B, InsertVertex&& insertVertex,
                      std::set<_sEdgeConVer*, CompEdgeConVer>& cons, std::set<_sDenseTri*, CompDenseTri>& dense,
                      double dEps, double dSnap) {
    if (!A.nOk)
        return -1;
    if (!B.nOk)
        return -2;
    const int planes = PlanesState(A, B);
    if (planes != 2)
        return planes;

    CRkPoint3d X1, Y1, X2, Y2, R, S;
    int side[3], sideOfB[3];
    for (int k = 0; k < 3; ++k)
        side[k] = CRkSpaceMath::PointToUnitPlane(*tA->pVer[k], B.unit, B.offset, 1e-6);
    // The answers of the two cuts below for a triangle lying in the other's plane (1) or wholly on one side
    // of it (0), known from the corners' sides before either cut works out its crossings: tA's cut is
    // answered first, then tB's.
    auto wholeSide = [](int const s[3]) {
        if (s[0] == 0 && s[1] == 0 && s[2] == 0)
            return 1;
        return s[0] != 0 && s[0] == s[1] && s[1] == s[2] ? 0 : 2;
    };
    if (const int whole = wholeSide(side); whole != 2)
        return whole;
    for (int k = 0; k < 3; ++k)
        sideOfB[k] = CRkSpaceMath::PointToUnitPlane(*tB->pVer[k], A.unit, A.offset, dEps);
    if (wholeSide(sideOfB) == 0)
        return 0;
    CRkMeshTrans::EdgeCrossing crossed[2];
    int nCrossed = 0;
    const int onB = CRkMeshTrans::CutTriByPlane(tA, side, B.P, B.N, X1, Y1, crossed, nCrossed);
    if (onB != 2)
        return onB;
    const int onA = CRkSpaceMath::Test_Intersect_Tri_And_Plane_3D(*tB->pVer[0], *tB->pVer[1], *tB->pVer[2], sideOfB,
                                                                  A.P, A.N, X2, Y2);
    if (onA != 2)
        return onA;
    const int overlap = CRkSpaceMath::Test_Insertsect_Seg_And_Seg_SamePL_3D(X1, Y1, X2, Y2, R, S);
    if (overlap == 0 || !IsFiniteEnd(R) || (overlap == 2 && !IsFiniteEnd(S)))
        return 0;
    SnapToTriCorner(R, tA, dSnap);
    if (overlap == 2)
        SnapToTriCorner(S, tA, dSnap);
    else
        S = R;
    if (R == S || R.Distance(S) < 1e-6) {
        insertVertex(R);
        return 3;
    }
    // Each crossed edge keeps the piece end that lies on it; a second piece ending on the same edge shares
    // or joins the first one's split record.
    std::set<_sEdgeConVer*, CompEdgeConVer> temp;
    CRkMeshTrans::RecordCrossings(crossed, nCrossed, temp);
    _sVertex* VR = insertVertex(R);
    _sVertex* VS = insertVertex(S);
    FileSplitRecords(temp, VR, VS, cons);
    FileDensePiece(tA, VR, VS, dense);
    return 2;
}

}  // namespace

void CRkMeshBoolean::IntersectWith(CRkMeshData& A, CRkMeshData& B, std::vector<_sVertex*>& verts,
                                   std::set<_sEdgeConVer*, CompEdgeConVer>& cons,
                                   std::set<_sDenseTri*, CompDenseTri>& dense) {
    PlaneCache planes;
    PassVertices pass(verts);
    auto insertVertex = [&pass](CRkPoint3d const& pt) { return pass.Insert(pt); };
    VisitCandidatePairs(A, B, [&](_sTri* t, _sTri* u, bool bAIsS) {
        TriPlane const& outer = planes.Outer(t);
        TriPlane const& inner = planes.Inner(u);
        _sTri* tA = bAIsS ? t : u;
        _sTri* tB = bAIsS ? u : t;
        if (IntersectOnPlanes(tA, bAIsS ? outer : inner, tB, bAIsS ? inner : outer, insertVertex, cons, dense,
                              1e-6, 0.01) == 1)
            tA->bMark = true;
        return true;
    });
}

int CRkMeshBoolean::IntersectTriAndTri3D(_sTri* tA, _sTri* tB, std::vector<_sVertex*>& verts,
                                         std::set<_sEdgeConVer*, CompEdgeConVer>& cons,
                                         std::set<_sDenseTri*, CompDenseTri>& dense, double dEps, double dSnap) {
    auto insertVertex = [&verts](CRkPoint3d const& pt) { return CRkMeshTrans::InsertVerInVec(verts, pt); };
    return IntersectOnPlanes(tA, PlaneOf(tA), tB, PlaneOf(tB), insertVertex, cons, dense, dEps, dSnap);
}

}  // namespace WqdTriMesh
