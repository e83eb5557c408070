/*
 * Builds the wall between two rows of points one flat face at a time. Both rows are first turned
 * the same way round, then the first is cut at its plan corners and each run is matched to a
 * stretch of the second. Each pair becomes a closed loop for the plane mesher, and the faces
 * collect in one store. The output is filled only after the last face succeeds, so a failure at
 * any step leaves it empty.
 */
#include "math/geology/SideMesh.h"

#include "math/mesh/PlaneMesh.h"
#include "math/mesh/RkMeshData.h"
#include "math/mesh/RkWqdGeoFunc.h"

#include <algorithm>
#include <cstddef>

namespace {

// Used only to judge straightness; end points of runs are matched exactly, without a tolerance.
constexpr double kSideTol = 1e-6;

// One straight run of the first row and the second-row points over it.
struct _sSideRun {
    std::vector<CRkPoint3d> firstRowRun;
    std::vector<CRkPoint3d> secondRowRun;
};

// The turn at b is judged in plan alone: it is a corner when c lies off the line through a and b.
bool isSideCorner(CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d const& c) {
    return RkWqdGeo::IsPtLeftLine(a.x, a.y, b.x, b.y, c.x, c.y, kSideTol) != 0;
}

// Needs a non-empty row. A corner ends one run and starts the next: (0,0), (5,0), (10,0), (10,5)
// gives a run of the first three points and one of the last two.
std::vector<std::vector<CRkPoint3d>> CutOpenRow(std::vector<CRkPoint3d> const& row) {
    std::vector<std::vector<CRkPoint3d>> runs;
    std::vector<CRkPoint3d> run{row[0]};
    for (std::size_t k = 1; k + 1 < row.size(); ++k) {
        run.push_back(row[k]);
        if (isSideCorner(row[k - 1], row[k], row[k + 1])) {
            runs.push_back(run);
            run.assign(1, row[k]);
        }
    }
    run.push_back(row.back());
    runs.push_back(run);
    return runs;
}

// Empty when the closed row has no corner.
std::vector<std::vector<CRkPoint3d>> CutClosedRow(std::vector<CRkPoint3d> const& row) {
    const std::size_t n = row.size();
    auto cornerAt = [&](std::size_t i) { return isSideCorner(row[(i + n - 1) % n], row[i], row[(i + 1) % n]); };
    // Starting at a corner keeps a straight side whole even when the list happens to begin in its
    // middle.
    std::size_t s = 0;
    while (s < n && !cornerAt(s))
        ++s;
    std::vector<std::vector<CRkPoint3d>> runs;
    if (s == n)
        return runs;
    std::vector<CRkPoint3d> run{row[s]};
    // The walk goes one step past the last point, back to the starting corner, which closes the
    // final run. A square gives four runs of two points, the last from point 3 to point 0.
    for (std::size_t step = 1; step <= n; ++step) {
        const std::size_t i = (s + step) % n;
        run.push_back(row[i]);
        if (cornerAt(i)) {
            runs.push_back(run);
            run.assign(1, row[i]);
        }
    }
    return runs;
}

// Returns the first point with identical x and y, ignoring z, or -1 when there is none.
int FindSamePlanPoint(std::vector<CRkPoint3d> const& row, CRkPoint3d const& p) {
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (row[i].x == p.x && row[i].y == p.y)
            return static_cast<int>(i);
    }
    return -1;
}

bool PairStraightRuns(std::vector<CRkPoint3d> const& first, std::vector<CRkPoint3d> const& second, bool closed,
                      std::vector<_sSideRun>& pairs) {
    std::vector<std::vector<CRkPoint3d>> runs;
    if (closed) {
        runs = CutClosedRow(first);
        // Fewer than three straight sides cannot enclose an area; this also catches a row without
        // corners.
        if (runs.size() < 3)
            return false;
    } else {
        runs = CutOpenRow(first);
    }
    const int count2 = static_cast<int>(second.size());
    for (std::vector<CRkPoint3d> const& run : runs) {
        const int i1 = FindSamePlanPoint(second, run.front());
        int i2 = FindSamePlanPoint(second, run.back());
        if (i1 < 0 || i2 < 0 || i1 == i2)
            return false;
        // The stretch passes the end of the list. With four points, i1 = 3 and i2 = 0, i2 becomes
        // 4 and the indices taken are 3 and 0.
        if (i2 < i1)
            i2 += count2;
        _sSideRun pair;
        pair.firstRowRun = run;
        for (int t = 0; t <= i2 - i1; ++t)
            pair.secondRowRun.push_back(second[static_cast<std::size_t>((i1 + t) % count2)]);
        std::vector<CRkPoint3d> const& r = pair.secondRowRun;
        // A bend inside the stretch would take it out of the vertical plane of its partner, so the
        // pair could not bound one flat face.
        for (std::size_t k = 1; k + 1 < r.size(); ++k) {
            if (isSideCorner(r[k - 1], r[k], r[k + 1]))
                return false;
        }
        pairs.push_back(std::move(pair));
    }
    return true;
}

bool BuildRunFaces(_sSideRun const& pair, CGeDataTriMesh& faces, double meshStep, double meshDelLimit) {
    faces.Clear();
    // One row is walked backwards and the other forwards, so A, B below A', B' gives the loop B,
    // A, A', B'. With both forwards the outline would cross itself.
    std::vector<CRkPoint3d> loop(pair.firstRowRun.rbegin(), pair.firstRowRun.rend());
    loop.insert(loop.end(), pair.secondRowRun.begin(), pair.secondRowRun.end());
    return BuildPlaneMesh(loop, faces, meshStep, meshDelLimit);
}

// The row turned counter-clockwise; false when its orientation cannot be found.
bool CounterClockwiseRow(std::vector<CRkPoint3d> const& row, std::vector<CRkPoint3d>& out) {
    bool clockwise = false;
    if (!RkWqdGeo::IsPLine2DClockwise(row, clockwise))
        return false;
    out = row;
    if (clockwise)
        std::reverse(out.begin(), out.end());
    return true;
}

}  // namespace

bool BuildSideMesh(CGeDataTriMesh& out, std::vector<CRkPoint3d> const& firstRow,
                   std::vector<CRkPoint3d> const& secondRow, bool closed, double meshStep, double meshDelLimit) {
    out.Clear();
    const std::size_t least = closed ? 3 : 2;
    if (firstRow.size() < least || secondRow.size() < least)
        return false;
    std::vector<CRkPoint3d> first, second;
    if (!CounterClockwiseRow(firstRow, first) || !CounterClockwiseRow(secondRow, second))
        return false;
    std::vector<_sSideRun> pairs;
    if (!PairStraightRuns(first, second, closed, pairs))
        return false;
    WqdTriMesh::CRkMeshData store(0.01);
    for (_sSideRun const& pair : pairs) {
        CGeDataTriMesh faces;
        if (!BuildRunFaces(pair, faces, meshStep, meshDelLimit))
            return false;
        // Passing false adds to the faces already stored; replacing them would leave just the last
        // one.
        store.InputData(faces, false);
    }
    store.OutputData(out);
    return true;
}
