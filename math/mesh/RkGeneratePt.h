#pragma once

#include "math/mesh/MeshforgeExport.h"
#include "math/mesh/RkPoint3d.h"
#include "math/mesh/RkPolyLine.h"
#include "math/mesh/RkSeg3d.h"

#include <cstdint>
#include <vector>

// Fills the inside of an outline (in x-y) with a square grid of points at one
// elevation, leaving out holes and the neighbourhood (closer than the deletion
// limit) of the outline, holes, constraint lines and discrete points. It also
// hands back the outline, holes and lines resampled at the grid spacing.
class MESHFORGE_API CRkGeneratePt {
public:
    // Step 0.1, deletion limit 0.02, elevation 0, no inputs, no results.
    CRkGeneratePt();
    CRkGeneratePt(CRkGeneratePt const& other) = default;
    CRkGeneratePt& operator=(CRkGeneratePt const& other) = default;
    ~CRkGeneratePt();

    void SetStep(double d);
    void SetDelLimit(double d);
    void SetElevation(double d);
    void SetLSD(std::vector<CRkPoint3d> const& pts);
    // The outline from points (consecutive repeats dropped), closed.
    void SetOutline(std::vector<CRkPoint3d> const& pts);
    void SetOutline(CRkPolyLine const& pl);
    void SetYSX(std::vector<CRkPolyLine> const& lines);
    void SetHole(std::vector<CRkPolyLine> const& holes);

    // Generates; false for a step below 1e-6, no outline and no points, or a grid of a single column.
    bool RunGenerate();

    void GetPtAdd(std::vector<CRkPoint3d>& pts) const;
    void GetOutline(std::vector<CRkPoint3d>& pts) const;
    void GetOutline(CRkPolyLine& pl) const;
    void GetYSX(std::vector<CRkPolyLine>& lines) const;
    void GetHole(std::vector<CRkPolyLine>& holes) const;

    double dStep = 0.1;
    double dDelLimit = 0.02;
    std::vector<CRkPoint3d> vecLSD;
    CRkPolyLine plOutline;
    std::vector<CRkPolyLine> vecYSX;
    std::vector<CRkPolyLine> vecHole;
    double dElevation = 0.0;
    std::vector<CRkPoint3d> vecPtAdd;
    std::vector<CRkPolyLine> vecYSXAvg;
    std::vector<CRkPolyLine> vecHoleAvg;
    CRkPolyLine plOutlineAvg;

protected:
    struct _sGridNode {
        CRkPoint3d ptPos;
        int32_t nState = -1;
    };
    struct _sRectIncludePt {
        _sGridNode* pNode[4] = {nullptr, nullptr, nullptr, nullptr};
        std::vector<CRkPoint3d> vecPt;
        std::vector<CRkSeg3d> vecSeg;
    };
    using Cells = std::vector<std::vector<_sRectIncludePt>>;

    // Bins a point into its cell.
    void AddPtInRect(CRkPoint3d const& pt, CRkPoint3d const& ptMin, Cells& cells);
    // Bins a segment into every cell of its cell rectangle.
    void AddSegInRect(CRkPoint3d const& pt1, CRkPoint3d const& pt2, CRkPoint3d const& ptMin, Cells& cells);

private:
    // The cell index of a coordinate offset d (ceil(d / step) - 1, at least 0).
    long CellIndex(double d) const;
};
