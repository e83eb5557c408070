// Adjusting a mesh to edit points and lines: the edit line (and on request the
// influence polygon) inserted as mesh edges, then the vertices inside the
// polygon moved by the height differences an interpolator gives; and the
// influence-region operations grown over the mesh from an edited line.

#include "math/interp/ChaZhi.h"
#include "math/interp/WQDCommFunc.h"
#include "math/mesh/RkMeshQuery.h"
#include "math/mesh/RkMeshTrans.h"
#include "math/mesh/RkWqdGeoFunc.h"

#include <algorithm>
#include <cmath>

namespace WqdTriMesh {

bool CRkMeshTrans::AdjustByPtOrPl(std::vector<CRkPoint3d> const& edit, std::vector<CRkPoint3d> const& polygon,
                                  CChaZhi* pInterp, bool bAddOutline) {
    if (edit.empty())
        return false;
    // An edit point or a polygon corner without a finite plan position gives no line to insert and no
    // inside to move: refused before anything is inserted.
    auto planFinite = [](std::vector<CRkPoint3d> const& pts) {
        return std::all_of(pts.begin(), pts.end(),
                           [](CRkPoint3d const& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
    };
    if (!planFinite(edit) || !planFinite(polygon))
        return false;
    CRkMeshData& mesh = *pMesh;
    if (bAddOutline) {
        mesh.ResetSign();
        InsertMapSegments(polygon, false);
        mesh.ResetSign();
    }
    if (edit.size() == 1) {
        double z = 0.0;
        if (!CRkMeshQuery(mesh).GetMapPoint(edit[0].x, edit[0].y, z))
            return false;
    } else {
        mesh.ResetSign();
        InsertMapSegments(edit, false);
        mesh.ResetSign();
    }
    std::vector<_sVertex*> vers;
    if (!CRkMeshQuery(mesh).GetVersInMapPolygon(polygon, vers))
        return false;
    std::vector<_sVertex*> moved;
    for (_sVertex* v : vers) {
        double dz = 0.0;
        if (pInterp && pInterp->CalUnkonwnPt(v->x, v->y, dz) && dz != 0.0) {
            v->z += dz;
            moved.push_back(v);
        }
    }
    if (!moved.empty()) {
        // The vertex set is ordered by position and the index by the triangles'
        // boxes: both follow the moved vertices, so that no later lookup or
        // removal misses a record.
        mesh.RekeyVertices();
        for (_sVertex* v : moved)
            mesh.UpdateExtent(*v);
        if (mesh.pOctTree.Exists())
            mesh.ResetOctTree();
    }
    return true;
}

bool CRkMeshTrans::ComputeEditSeg(std::vector<CRkPoint3d> const& oldPts, std::vector<CRkPoint3d> const& newPts,
                                  std::vector<CRkPoint3d>& section, std::vector<CRkPoint3d>& diffs) {
    section.clear();
    diffs.clear();
    const long n = static_cast<long>(oldPts.size());
    if (newPts.size() != oldPts.size())
        return false;
    long first = -1;
    long last = -1;
    for (long i = 0; i < n; ++i) {
        if (oldPts[i] != newPts[i]) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return false;
    for (long i = 0; i < n; ++i) {
        CRkPoint3d d = oldPts[i];
        d.z = newPts[i].z - oldPts[i].z;
        diffs.push_back(d);
    }
    const long from = std::max(first - 1, 0L);
    const long to = std::min(last + 1, n - 1);
    section.assign(oldPts.begin() + from, oldPts.begin() + to + 1);
    return true;
}

bool CRkMeshTrans::ComputeRangeOutline(std::vector<CRkPoint3d> const& line, double dRange, CRkPolyLine& plOutline,
                                       std::vector<_sVertex*>& vers) {
    vers.clear();
    plOutline = CRkPolyLine();
    if (line.empty())
        return false;
    std::vector<_sTri*> tris;
    if (!CRkMeshQuery(*pMesh).FindTriIncludePt(line.front(), tris))
        return false;
    CRkPolyLine path;
    path.SetVertex(line);
    const double range2 = dRange * dRange;
    SetTriangleInfo(path, range2, tris.front(), vers);
    return ComputeRangeLine(tris.front(), path, range2, plOutline, vers);
}

bool CRkMeshTrans::ComputeRangeLine(_sTri* pTri, CRkPolyLine const& line, double dRange2, CRkPolyLine& plOutline,
                                    std::vector<_sVertex*>& vers) {
    std::vector<CRkSeg3d> border;
    ComputeLimbTriangle(pTri->pVer[0], pTri->pVer[1], pTri, line, dRange2, border, vers);
    ComputeLimbTriangle(pTri->pVer[0], pTri->pVer[2], pTri, line, dRange2, border, vers);
    ComputeLimbTriangle(pTri->pVer[1], pTri->pVer[2], pTri, line, dRange2, border, vers);
    if (border.size() < 3)
        return false;
    std::vector<CRkPolyLine> loops;
    if (!CRkSeg3d::LinkSeg(border, loops) || loops.size() != 1)
        return false;
    plOutline = loops.front();
    return true;
}

void CRkMeshTrans::ComputeLimbTriangle(_sVertex* pA, _sVertex* pB, _sTri* pTri, CRkPolyLine const& line,
                                       double dRange2, std::vector<CRkSeg3d>& border, std::vector<_sVertex*>& vers) {
    // The growing crosses A-C before it goes on across C-B. It runs on a stack
    // of its own instead of recursing, so that a large region cannot exhaust
    // the thread's stack; the border pieces come in the same order.
    struct Step {
        _sVertex* a;
        _sVertex* b;
        _sTri* tri;
        bool borderOnly;  // only append the piece a-b
    };
    std::vector<Step> steps{{pA, pB, pTri, false}};
    while (!steps.empty()) {
        const Step step = steps.back();
        steps.pop_back();
        if (step.borderOnly) {
            border.emplace_back(*step.a, *step.b);
            continue;
        }
        _sVertex* a = step.a;
        _sVertex* b = step.b;
        _sTri* next = pMesh->FindTriCoEdge(a, b, step.tri);
        if (!next) {
            border.emplace_back(*a, *b);
            continue;
        }
        if (next->nSign == 1)
            continue;
        next->nSign = 1;
        _sVertex* c = FindVertexPoint(next, a, b);
        if (!c)
            continue;
        if (c->nType == 0) {
            c->nType = ComputeDistanceMin(*c, line, dRange2) ? 1 : -1;
            vers.push_back(c);
        }
        // What comes after the growing across A-C: the piece B-C, or the
        // growing across C-B with C in A's place.
        if (b->nType == -1 && c->nType == -1)
            steps.push_back({b, c, nullptr, true});
        else
            steps.push_back({c, b, next, false});
        if (a->nType == -1 && c->nType == -1)
            steps.push_back({a, c, nullptr, true});
        else
            steps.push_back({c, a, next, false});
    }
}

bool CRkMeshTrans::ComputeDistanceMin(CRkPoint3d const& pt, CRkPolyLine const& line, double dRange2) {
    CRkPoint3d nearest;
    int i = 0;
    int j = 0;
    if (!line.GetNearPt2D(pt, nearest, i, j))
        return false;
    const double dx = nearest.x - pt.x;
    const double dy = nearest.y - pt.y;
    return WQDCommFunc::WqdCompDouble(dRange2, dx * dx + dy * dy, 1e-6) != -1;
}

void CRkMeshTrans::SetTriangleInfo(CRkPolyLine const& line, double dRange2, _sTri* pTri,
                                   std::vector<_sVertex*>& vers) {
    _sVertex* const* v = pTri->pVer;
    SetPointType(dRange2, *v[0], line, v[1], v[2], pTri, vers);
    SetPointType(dRange2, *v[1], line, v[0], v[2], pTri, vers);
    SetPointType(dRange2, *v[2], line, v[0], v[1], pTri, vers);
    pTri->nSign = 1;
}

void CRkMeshTrans::SetPointType(double dRange2, CRkPoint3d const& pt, CRkPolyLine const& line, _sVertex* pA,
                                _sVertex* pB, _sTri* pTri, std::vector<_sVertex*>& vers) {
    _sVertex* c = FindVertexPoint(pTri, pA, pB);
    if (!c)
        return;
    c->nType = ComputeDistanceMin(pt, line, dRange2) ? 1 : -1;
    vers.push_back(c);
}

_sVertex* CRkMeshTrans::FindVertexPoint(_sTri* pTri, _sVertex* pA, _sVertex* pB) {
    if (!pTri || !pA || !pB)
        return nullptr;
    int a = -1;
    int b = -1;
    for (int k = 0; k < 3; ++k) {
        if (a < 0 && *pTri->pVer[k] == *pA)
            a = k;
        else if (b < 0 && *pTri->pVer[k] == *pB)
            b = k;
    }
    if (a < 0 || b < 0)
        return nullptr;
    return pTri->pVer[3 - a - b];
}

void CRkMeshTrans::GetPointData(std::vector<CRkPoint3d> const& pts, CRkPolyLine const& polygon,
                                std::vector<_sVertex*>& vers, std::vector<CRkPoint3d>& samples) {
    for (CRkPoint3d const& pt : pts) {
        int position = 0;
        if (!polygon.HitTest(pt, position, 0.0) || position == 0)
            continue;
        SetBaseVertex(pt, vers);
        samples.emplace_back(pt.x, pt.y, 0.0);
    }
}

void CRkMeshTrans::SetBaseVertex(CRkPoint3d const& pt, std::vector<_sVertex*>& vers) {
    for (_sVertex* v : vers) {
        if (*v == pt) {
            v->nType = 0;
            return;
        }
    }
}

void CRkMeshTrans::SetDataChaZhi(CRkPolyLine const& polygon, std::vector<CRkPoint3d> const& pts,
                                 std::vector<CRkPoint3d> const& values, std::vector<_sVertex*>& vers,
                                 std::vector<CRkPoint3d>& samples) {
    samples.clear();
    if (polygon.vecVertex.size() <= 2)
        return;
    for (CRkPoint3d const& corner : polygon.vecVertex)
        samples.emplace_back(corner.x, corner.y, 0.0);
    for (size_t k = 0; k < pts.size(); ++k) {
        SetBaseVertex(pts[k], vers);
        if (k < values.size())
            samples.push_back(values[k]);
    }
}

}  // namespace WqdTriMesh
