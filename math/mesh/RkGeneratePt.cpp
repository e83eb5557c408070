/*
 * Builds a square grid of points over the bounding box of an outline, or of the discrete points
 * when there is no outline, and keeps the nodes that survive two filters. The setters only store
 * inputs; RunGenerate does the work and fills the results that the getters copy out. It resamples
 * the input lines at the step, lays out nodes and cells, and bins points and segments into the
 * cells. It then drops nodes by position, and afterwards by distance to what their neighbouring
 * cells hold.
 */
#include "math/mesh/RkGeneratePt.h"

#include "math/mesh/RkWqdGeoFunc.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Grids beyond this many nodes (about a gigabyte with their cells) are refused rather than allocated.
constexpr double kMaxNodes = 1e7;

// How many vertices Average(step, out, true) gives pl: one for the start and
// the pieces of every segment, or pl's own vertices when a segment is too long
// for the step and pl is not resampled. Counted in doubles, so that no count
// overflows.
double ResampledVertexCount(CRkPolyLine const& pl, double step) {
    std::vector<CRkPoint3d> const& v = pl.vecVertex;
    // Without two vertices there is no segment, and the early return also keeps v.size() - 1 from
    // wrapping round on an empty line.
    if (v.size() < 2)
        return static_cast<double>(v.size());
    double count = 1.0;
    const std::size_t segments = pl.bClosed ? v.size() : v.size() - 1;
    for (std::size_t k = 0; k < segments; ++k) {
        // With step 0.4, a segment of length 1.0 gives q = 2.5 and counts as floor(3.0) = 3
        // pieces; one of length 0.1 gives 0 and is raised to 1. An open line of these two counts 1
        // + 3 + 1 = 5. The negated range test also catches NaN.
        const double q = v[k].Distance(v[(k + 1) % v.size()]) / step;
        if (!(q >= 0.0 && q <= kMaxNodes))
            return static_cast<double>(v.size());
        count += std::max(std::floor(q + 0.5), 1.0);
    }
    return count;
}

}  // namespace

CRkGeneratePt::CRkGeneratePt() = default;

CRkGeneratePt::~CRkGeneratePt() = default;

void CRkGeneratePt::SetStep(double d) {
    dStep = d;
}

void CRkGeneratePt::SetDelLimit(double d) {
    dDelLimit = d;
}

void CRkGeneratePt::SetElevation(double d) {
    dElevation = d;
}

void CRkGeneratePt::SetLSD(std::vector<CRkPoint3d> const& pts) {
    vecLSD = pts;
}

void CRkGeneratePt::SetOutline(std::vector<CRkPoint3d> const& pts) {
    plOutline.SetVertex(pts);
    plOutline.SetClosed(true);
}

// Keeps the closed flag of pl, unlike the overload for points, which sets it. RunGenerate joins
// the last resampled outline vertex to the first whatever the flag says.
void CRkGeneratePt::SetOutline(CRkPolyLine const& pl) {
    plOutline = pl;
}

void CRkGeneratePt::SetYSX(std::vector<CRkPolyLine> const& lines) {
    vecYSX = lines;
}

void CRkGeneratePt::SetHole(std::vector<CRkPolyLine> const& holes) {
    vecHole = holes;
}

void CRkGeneratePt::GetPtAdd(std::vector<CRkPoint3d>& pts) const {
    pts = vecPtAdd;
}

// Gives the vertices alone; the overload for a polyline also carries the closed flag.
void CRkGeneratePt::GetOutline(std::vector<CRkPoint3d>& pts) const {
    pts = plOutlineAvg.vecVertex;
}

void CRkGeneratePt::GetOutline(CRkPolyLine& pl) const {
    pl = plOutlineAvg;
}

void CRkGeneratePt::GetYSX(std::vector<CRkPolyLine>& lines) const {
    lines = vecYSXAvg;
}

void CRkGeneratePt::GetHole(std::vector<CRkPolyLine>& holes) const {
    holes = vecHoleAvg;
}

long CRkGeneratePt::CellIndex(double d) const {
    // A coordinate on a grid line belongs to the cell below it: with step 0.4, offset 0.4 gives
    // ceil(1) - 1 = 0 and offset 0.5 gives ceil(1.25) - 1 = 1. Offset 0, negative offsets and NaN
    // all end in cell 0.
    const double c = std::ceil(d / dStep) - 1.0;
    if (!(c > 0.0))
        return 0;
    return c > 1e15 ? static_cast<long>(1e15) : static_cast<long>(c);
}

void CRkGeneratePt::AddPtInRect(CRkPoint3d const& pt, CRkPoint3d const& ptMin, Cells& cells) {
    if (cells.empty())
        return;
    const long i = CellIndex(pt.x - ptMin.x);
    const long j = CellIndex(pt.y - ptMin.y);
    // A point past the upper sides of the grid is left out, while one below the lower sides has
    // already been put in index 0.
    if (i >= static_cast<long>(cells.size()) || j >= static_cast<long>(cells[0].size()))
        return;
    cells[i][j].vecPt.push_back(pt);
}

void CRkGeneratePt::AddSegInRect(CRkPoint3d const& pt1, CRkPoint3d const& pt2, CRkPoint3d const& ptMin,
                                 Cells& cells) {
    if (cells.empty() || cells[0].empty())
        return;
    const long nCols = static_cast<long>(cells.size()), nRows = static_cast<long>(cells[0].size());
    auto clampTo = [](long v, long n) { return std::min(std::max(v, 0L), n - 1); };
    // Segment ends are clamped to the grid instead of being left out, so a segment reaching past
    // it still marks the border cells. Ends in cells (0, 0) and (2, 1) put the segment in all 3 x
    // 2 = 6 cells, including some it may not cross.
    const long i1 = clampTo(CellIndex(pt1.x - ptMin.x), nCols), i2 = clampTo(CellIndex(pt2.x - ptMin.x), nCols);
    const long j1 = clampTo(CellIndex(pt1.y - ptMin.y), nRows), j2 = clampTo(CellIndex(pt2.y - ptMin.y), nRows);
    const CRkSeg3d seg(pt1, pt2);
    for (long i = std::min(i1, i2); i <= std::max(i1, i2); ++i) {
        for (long j = std::min(j1, j2); j <= std::max(j1, j2); ++j)
            cells[i][j].vecSeg.push_back(seg);
    }
}

bool CRkGeneratePt::RunGenerate() {
    // Written as a negated comparison so that a NaN step is refused too.
    if (!(dStep >= 1e-6) || (vecLSD.empty() && plOutline.NumVerts() == 0))
        return false;
    // A run starts from empty results, so that a second run does not pile onto the first.
    vecPtAdd.clear();
    vecYSXAvg.clear();
    vecHoleAvg.clear();
    plOutlineAvg.Clear();

    // The resampled outline, lines and holes are as many points as the
    // triangulation will have to take: a step far too small for their length
    // (millimetres along kilometres) is refused before they are made, as an
    // oversized grid is below.
    double resampled = ResampledVertexCount(plOutline, dStep);
    for (CRkPolyLine const& line : vecYSX)
        resampled += ResampledVertexCount(line, dStep);
    for (CRkPolyLine const& hole : vecHole)
        resampled += ResampledVertexCount(hole, dStep);
    if (!(resampled < kMaxNodes))
        return false;

    if (plOutline.NumVerts() > 0)
        plOutline.Average(dStep, plOutlineAvg, true);
    // A line that cannot be resampled is kept as it is, so each input keeps its place.
    for (CRkPolyLine const& line : vecYSX) {
        CRkPolyLine avg;
        vecYSXAvg.push_back(line.Average(dStep, avg, true) ? avg : line);
    }
    for (CRkPolyLine const& hole : vecHole) {
        CRkPolyLine avg;
        vecHoleAvg.push_back(hole.Average(dStep, avg, true) ? avg : hole);
    }

    // The box comes from the outline as given, not from its resampled copy.
    std::vector<CRkPoint3d> const& boxPts = plOutline.NumVerts() > 0 ? plOutline.vecVertex : vecLSD;
    CRkPoint3d ptMin(DBL_MAX, DBL_MAX, 0.0), ptMax(-DBL_MAX, -DBL_MAX, 0.0);
    for (CRkPoint3d const& p : boxPts) {
        ptMin.x = std::min(ptMin.x, p.x);
        ptMin.y = std::min(ptMin.y, p.y);
        ptMax.x = std::max(ptMax.x, p.x);
        ptMax.y = std::max(ptMax.y, p.y);
    }
    // An upper estimate of the node count per direction. Width 1.0 with step 0.4 gives 4.5,
    // against the 4 columns made below.
    const double colEstimate = (ptMax.x - ptMin.x) / dStep + 2.0;
    const double rowEstimate = (ptMax.y - ptMin.y) / dStep + 2.0;
    // NaN and infinite extents fail this test as well. The resampled lines are already stored at
    // this point, so a refusal leaves them readable and vecPtAdd empty.
    if (!(colEstimate * rowEstimate < kMaxNodes))
        return false;

    // Nodes column by column, each column by rising y; positions by repeated addition.
    std::vector<std::vector<_sGridNode>> nodes;
    // Running on to ptMax.x + dStep puts the last node at or beyond the far side: width 1.0 with
    // step 0.4 gives offsets 0, 0.4, 0.8 and 1.2. A box of no width gives one column and hence no
    // cells.
    for (double x = ptMin.x; x < ptMax.x + dStep; x += dStep) {
        std::vector<_sGridNode> column;
        for (double y = ptMin.y; y < ptMax.y + dStep; y += dStep) {
            _sGridNode node;
            node.ptPos.Set(x, y, dElevation);
            column.push_back(node);
        }
        nodes.push_back(std::move(column));
    }
    Cells cells;
    if (nodes.size() >= 2) {
        const size_t nRows = nodes[0].size();
        cells.resize(nodes.size() - 1);
        for (size_t i = 0; i + 1 < nodes.size(); ++i) {
            cells[i].resize(nRows > 0 ? nRows - 1 : 0);
            for (size_t j = 0; j + 1 < nRows; ++j) {
                _sRectIncludePt& cell = cells[i][j];
                // Cells point straight into nodes, so nodes must not grow or be reordered from
                // here on. Neighbouring cells share nodes, and a node dropped through one cell is
                // dropped for all.
                cell.pNode[0] = &nodes[i][j];
                cell.pNode[1] = &nodes[i + 1][j];
                cell.pNode[2] = &nodes[i + 1][j + 1];
                cell.pNode[3] = &nodes[i][j + 1];
            }
        }
    }

    for (CRkPoint3d const& p : vecLSD)
        AddPtInRect(p, ptMin, cells);
    for (CRkPoint3d const& p : plOutlineAvg.vecVertex)
        AddPtInRect(p, ptMin, cells);
    for (CRkPolyLine const& line : vecYSXAvg) {
        for (CRkPoint3d const& p : line.vecVertex)
            AddPtInRect(p, ptMin, cells);
    }
    for (CRkPolyLine const& hole : vecHoleAvg) {
        for (CRkPoint3d const& p : hole.vecVertex)
            AddPtInRect(p, ptMin, cells);
    }

    auto addRing = [&](std::vector<CRkPoint3d> const& v) {
        for (size_t k = 0; k < v.size(); ++k)
            AddSegInRect(v[k], v[(k + 1) % v.size()], ptMin, cells);
    };
    addRing(plOutlineAvg.vecVertex);
    for (CRkPolyLine const& line : vecYSXAvg) {
        std::vector<CRkPoint3d> const& v = line.vecVertex;
        for (size_t k = 0; k + 1 < v.size(); ++k)
            AddSegInRect(v[k], v[k + 1], ptMin, cells);
        if (line.IsClosed() && v.size() >= 2)
            AddSegInRect(v.back(), v.front(), ptMin, cells);
    }
    for (CRkPolyLine const& hole : vecHoleAvg)
        addRing(hole.vecVertex);

    for (auto& column : nodes) {
        for (_sGridNode& node : column) {
            // A node stays only if the outline test gives exactly 1 and every hole test exactly 0;
            // any other result drops it. State -1 means still kept, 0 dropped. These tests use the
            // original shapes, not the resampled ones.
            bool keep = RkWqdGeo::IsPtInPolygon(plOutline.vecVertex, node.ptPos, 1e-6) == 1;
            for (size_t h = 0; keep && h < vecHole.size(); ++h)
                keep = RkWqdGeo::IsPtInPolygon(vecHole[h].vecVertex, node.ptPos, 1e-6) == 0;
            if (!keep)
                node.nState = 0;
        }
    }

    for (auto& column : cells) {
        for (_sRectIncludePt& cell : column) {
            if (cell.vecPt.empty() && cell.vecSeg.empty())
                continue;
            // Only the four corners of a cell are compared with its contents. Other nodes lie
            // about a step or more away, so this local search suits a deletion limit no larger
            // than the step.
            for (_sGridNode* node : cell.pNode) {
                if (node->nState != -1)
                    continue;
                const CRkPoint3d& q = node->ptPos;
                for (CRkPoint3d const& p : cell.vecPt) {
                    if (RkWqdGeo::get_dist(q.x, q.y, p.x, p.y) < dDelLimit) {
                        node->nState = 0;
                        break;
                    }
                }
                if (node->nState != -1)
                    continue;
                // Vertices alone would miss nodes beside the middle of an edge. With ends 0.1
                // apart and a limit of 0.02, a node 0.01 off the midpoint is about 0.051 from both
                // ends, yet only 0.01 from the segment.
                for (CRkSeg3d const& s : cell.vecSeg) {
                    double xo = 0.0, yo = 0.0;
                    if (RkWqdGeo::GetNearestPtToSeg2D(s.ptStart.x, s.ptStart.y, s.ptEnd.x, s.ptEnd.y, q.x, q.y, xo,
                                                      yo) < dDelLimit) {
                        node->nState = 0;
                        break;
                    }
                }
            }
        }
    }

    if (cells.empty())
        return false;
    // Survivors are handed out column by column with rising y.
    for (auto const& column : nodes) {
        for (_sGridNode const& node : column) {
            if (node.nState == -1)
                vecPtAdd.push_back(node.ptPos);
        }
    }
    return true;
}
