#pragma once

#include "math/mesh/MeshforgeExport.h"
#include "math/mesh/RkMeshData.h"
#include "math/mesh/RkPoint3d.h"
#include "math/mesh/RkPolyLine.h"

#include <vector>

// Elevation fitting: corrects the heights of a base mesh by known data —
// discrete points, constraint lines and a boundary, each given as elevations
// or as height differences (difference = mesh height − elevation) — spread by
// one of three fit types:
//   0  a Delaunay surface of the differences (points and lines), with the
//      nearest difference on its outline outside it (the points sorted into
//      a line when they give no surface);
//   1  the constraint lines joined into one line, whose nearest point gives
//      the difference;
//   2  a cone: one discrete point as apex, fanned to the boundary.
// FitPt answers the fitted elevation = mesh height − difference. The base
// mesh is not owned and must outlive the object; it is only read.
class MESHFORGE_API CRkFit {
public:
    explicit CRkFit(WqdTriMesh::CRkMeshData const& mesh);
    ~CRkFit();
    CRkFit(CRkFit const&) = delete;
    CRkFit& operator=(CRkFit const&) = delete;

    // Appends discrete points (z the difference with bDiff, else the elevation).
    void SetLSD(std::vector<CRkPoint3d> const& pts, bool bDiff);
    // Appends constraint lines.
    void SetYSX(std::vector<CRkPolyLine> const& lines, bool bDiff);
    // Replaces the boundary.
    void SetBJX(std::vector<CRkPoint3d> const& pts, bool bDiff);
    void SetFitType(int nNewType);
    // Prepares the fit on the first call that can (later data are not used), then writes the fitted
    // elevation at (pt.x, pt.y) into pt.z; false, pt unchanged, when the data do not suit the fit type,
    // the fit cannot be prepared or no value exists there (off the base mesh, say).
    bool FitPt(CRkPoint3d& pt);

private:
    bool CheckData();
    bool CalcFitPara();
    bool TraGaoChengToGaoCha();
    bool MapCalcPt(CRkPoint3d& pt);
    bool PlFitCalcPt(CRkPoint3d& pt);

    WqdTriMesh::CRkMeshData const* pMesh = nullptr;
    std::vector<CRkPoint3d> vecLsdPt;
    std::vector<CRkPoint3d> vecLsdDiff;
    std::vector<CRkPolyLine> vecYsxPl;
    std::vector<CRkPolyLine> vecYsxDiff;
    std::vector<CRkPoint3d> vecBjxPt;
    std::vector<CRkPoint3d> vecBjxDiff;
    std::vector<CRkPoint3d> vecDiffPt;
    std::vector<CRkPolyLine> vecDiffPl;
    std::vector<CRkPoint3d> vecDiffBjx;
    WqdTriMesh::CRkMeshData meshDiff{0.01};
    bool bHasDiffMesh = false;
    CRkPolyLine plFit;
    int bNeedCalc = 1;
    int nFitType = 0;
};
