/*
 * Fits elevations to a base mesh by interpolating height differences instead of heights. Given
 * points, lines and a boundary are turned into differences, base height minus given elevation, and
 * built into a difference surface, a polyline, or both, depending on the fit type. A query reads
 * the base height at its plan position and subtracts the difference found there. The preparation
 * runs inside the first FitPt and is kept once it succeeds, so the data and the fit type have to
 * be set before that call.
 */
#include "math/mesh/RkFit.h"

#include "math/mesh/RkDelaunay.h"
#include "math/mesh/RkMeshQuery.h"
#include "math/mesh/RkTri3d.h"

#include <algorithm>
#include <cmath>

using WqdTriMesh::CRkMeshQuery;

// Keeps only the address: the base mesh must outlive this object, and its heights are read again
// at every query.
CRkFit::CRkFit(WqdTriMesh::CRkMeshData const& mesh) : pMesh(&mesh) {}

CRkFit::~CRkFit() = default;

// Repeated calls accumulate. With bDiff the z values already are differences, and a non-empty
// difference list is later used in place of the elevation list.
void CRkFit::SetLSD(std::vector<CRkPoint3d> const& pts, bool bDiff) {
    std::vector<CRkPoint3d>& target = bDiff ? vecLsdDiff : vecLsdPt;
    target.insert(target.end(), pts.begin(), pts.end());
}

void CRkFit::SetYSX(std::vector<CRkPolyLine> const& lines, bool bDiff) {
    std::vector<CRkPolyLine>& target = bDiff ? vecYsxDiff : vecYsxPl;
    target.insert(target.end(), lines.begin(), lines.end());
}

// Replaces the ring given before, unlike the point and line setters, which append.
void CRkFit::SetBJX(std::vector<CRkPoint3d> const& pts, bool bDiff) {
    (bDiff ? vecBjxDiff : vecBjxPt) = pts;
}

void CRkFit::SetFitType(int nNewType) {
    nFitType = nNewType;
}

// Works on a copy, so pt keeps its z whenever false is returned.
bool CRkFit::FitPt(CRkPoint3d& pt) {
    if (bNeedCalc) {
        if (!CheckData() || !CalcFitPara())
            return false;
        // Cleared only after success, so a failed preparation is repeated by the next call.
        bNeedCalc = 0;
    }
    CRkPoint3d fitted = pt;
    bool found = false;
    switch (nFitType) {
    case 0:
        // The surface comes first and the polyline serves positions it does not cover. MapCalcPt
        // leaves its argument untouched on failure, so the second attempt starts from the same
        // point.
        found = MapCalcPt(fitted) || PlFitCalcPt(fitted);
        break;
    case 1:
        found = PlFitCalcPt(fitted);
        break;
    case 2:
        found = MapCalcPt(fitted);
        break;
    default:
        return false;
    }
    // Where a datum that is not a finite number takes part (a vertex of the
    // difference surface, a point of the fitted line) there is no fitted
    // elevation: no value, rather than one that is not a number.
    if (!found || !std::isfinite(fitted.z))
        return false;
    pt = fitted;
    return true;
}

// Type 1 works from lines alone; type 2 needs a single point and no lines. Types above 2 pass here
// but are refused by CalcFitPara.
bool CRkFit::CheckData() {
    switch (nFitType) {
    case 1:
        return vecLsdPt.empty() && vecLsdDiff.empty() && vecBjxPt.empty() && vecBjxDiff.empty();
    case 2: {
        const bool onePoint = vecLsdPt.size() == 1 || (vecLsdPt.empty() && vecLsdDiff.size() == 1);
        return onePoint && vecYsxPl.empty() && vecYsxDiff.empty();
    }
    default:
        return nFitType >= 0;
    }
}

bool CRkFit::TraGaoChengToGaoCha() {
    // A failed preparation is tried again by the next FitPt: the derived
    // lists start empty each time, so that nothing is taken twice.
    vecDiffPt.clear();
    vecDiffPl.clear();
    vecDiffBjx.clear();
    const CRkMeshQuery base(*pMesh);
    // The given elevation as a difference against the base mesh; false off it.
    auto toDifference = [&base](CRkPoint3d const& given, CRkPoint3d& out) {
        double height = 0.0;
        if (!base.GetMapPoint(given.x, given.y, height))
            return false;
        // With base height 105 and given elevation 103 the difference is 2; a query where the base
        // is 106 and the difference still 2 yields 104.
        out = CRkPoint3d(given.x, given.y, height - given.z);
        return true;
    };

    if (vecLsdDiff.empty()) {
        for (CRkPoint3d const& p : vecLsdPt) {
            CRkPoint3d d;
            if (toDifference(p, d))
                vecDiffPt.push_back(d);
        }
    } else {
        vecDiffPt = vecLsdDiff;
    }

    if (vecYsxDiff.empty()) {
        for (CRkPolyLine const& line : vecYsxPl) {
            CRkPolyLine converted;
            for (CRkPoint3d const& p : line.vecVertex) {
                CRkPoint3d d;
                if (toDifference(p, d))
                    converted.vecVertex.push_back(d);
            }
            // Vertices off the base mesh have been dropped, so the closed flag is carried over
            // only if more than three remain.
            if (converted.vecVertex.size() > 3)
                converted.bClosed = line.bClosed;
            vecDiffPl.push_back(converted);
        }
    } else {
        vecDiffPl = vecYsxDiff;
    }

    if (vecBjxDiff.empty()) {
        for (CRkPoint3d const& p : vecBjxPt) {
            CRkPoint3d d;
            if (!toDifference(p, d)) {
                // One vertex off the base mesh discards the whole ring, which leaves type 2
                // without fan triangles.
                vecDiffBjx.clear();
                break;
            }
            vecDiffBjx.push_back(d);
        }
    } else {
        vecDiffBjx = vecBjxDiff;
    }
    return true;
}

bool CRkFit::CalcFitPara() {
    TraGaoChengToGaoCha();
    meshDiff.ClearAllData();
    bHasDiffMesh = false;
    plFit = CRkPolyLine();
    switch (nFitType) {
    case 0: {
        WqdTriMesh::CRkDelaunay delaunay(meshDiff, 0.01);
        for (CRkPoint3d const& p : vecDiffPt)
            delaunay.AddVertex(p);
        for (CRkPolyLine const& line : vecDiffPl)
            delaunay.AddSegYS(line.vecVertex, line.bClosed, false);
        bHasDiffMesh = delaunay.Delaunay();
        if (bHasDiffMesh) {
            // Outside the difference surface the nearest difference on its
            // outline is taken: the loop carries differences, as plFit does
            // in every other fit. A surface of one triangle has no boundary
            // loop in the mesh's sense; its corners are the loop.
            if (!CRkMeshQuery(meshDiff).GetOutline(plFit)) {
                plFit = CRkPolyLine();
                for (const WqdTriMesh::_sTri* t : meshDiff.setTri) {
                    plFit.vecVertex.assign({*t->pVer[0], *t->pVer[1], *t->pVer[2]});
                    break;
                }
                plFit.bClosed = true;
            }
            return true;
        }
        // No surface could be built, for instance from collinear points: the points and line
        // vertices are chained into one polyline instead.
        std::vector<CRkPoint3d> pts = vecDiffPt;
        for (CRkPolyLine const& line : vecDiffPl)
            pts.insert(pts.end(), line.vecVertex.begin(), line.vecVertex.end());
        if (pts.size() < 2)
            return false;
        double minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
        for (CRkPoint3d const& p : pts) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        // Orders the chain along the wider extent, so it runs from end to end without doubling
        // back on that axis. For (0,0), (10,1), (5,2) the extents are 10 and 2, giving x order 0,
        // 5, 10.
        if (maxX - minX >= maxY - minY)
            std::stable_sort(pts.begin(), pts.end(), [](CRkPoint3d const& a, CRkPoint3d const& b) {
                return a.x < b.x || (a.x == b.x && a.y < b.y);
            });
        else
            std::stable_sort(pts.begin(), pts.end(), [](CRkPoint3d const& a, CRkPoint3d const& b) {
                return a.y < b.y || (a.y == b.y && a.x < b.x);
            });
        plFit.vecVertex = pts;
        return true;
    }
    case 1:
        return plFit.BuildPLine(vecDiffPl);
    case 2: {
        // Empty when the single given point lies off the base mesh.
        if (vecDiffPt.empty())
            return false;
        const CRkPoint3d apex = vecDiffPt.front();
        std::vector<CRkTri3d> fan;
        const size_t n = vecDiffBjx.size();
        // One triangle per ring side, all sharing the apex; the modulo closes the ring, so with
        // four vertices the last side joins 3 to 0.
        for (size_t i = 0; i < n; ++i)
            fan.emplace_back(apex, vecDiffBjx[i], vecDiffBjx[(i + 1) % n]);
        meshDiff.InputData(fan, true);
        bHasDiffMesh = meshDiff.TriNum() > 0;
        return bHasDiffMesh;
    }
    default:
        return false;
    }
}

// Needs the position to lie on both the base mesh and the difference surface.
bool CRkFit::MapCalcPt(CRkPoint3d& pt) {
    if (!bHasDiffMesh)
        return false;
    double height = 0.0;
    double difference = 0.0;
    if (!CRkMeshQuery(*pMesh).GetMapPoint(pt.x, pt.y, height) ||
        !CRkMeshQuery(meshDiff).GetMapPoint(pt.x, pt.y, difference))
        return false;
    pt.z = height - difference;
    return true;
}

// Takes the difference at the nearest place on plFit, however far away, so only the base mesh
// limits where it answers.
bool CRkFit::PlFitCalcPt(CRkPoint3d& pt) {
    double height = 0.0;
    if (!CRkMeshQuery(*pMesh).GetMapPoint(pt.x, pt.y, height))
        return false;
    CRkPoint3d nearest;
    int i = 0;
    int j = 0;
    if (!plFit.GetNearPt2D(pt, nearest, i, j))
        return false;
    pt.z = height - nearest.z;
    return true;
}
