/*
 * Turns a pit outline and one slope line per outline point into a triangle mesh of the side faces
 * and the flat bottom. A local builder carries the state of one call: its input check must come
 * first, because that fills the outline, brings it to counter-clockwise order and sizes the side
 * records. Building then finds each side's outward direction, intersects the pushed-out edges of
 * neighbouring sides height by height, merges the resulting corners into one line per outline
 * point, and meshes each side between two such lines. The bottom comes last, and the caller's mesh
 * is filled only after every step has succeeded.
 */
#include "math/geology/PitSurface.h"

#include "math/interp/WQDCommFunc.h"
#include "math/mesh/GeDataTriMesh.h"
#include "math/mesh/GeoVector.h"
#include "math/mesh/PlaneMesh.h"
#include "math/mesh/RkSpaceMath.h"
#include "math/mesh/RkWqdGeoFunc.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cwchar>
#include <utility>

namespace {

using RkWqdGeo::CGeoVector;
using WqdTriMesh::CRkMeshData;

constexpr double kPitTol = 1e-6;
const wchar_t* const kPitBuildFailed = L"构建基坑开挖面时计算出错";

// One side of the pit: the side from outline point i to the next point.
struct _sPitSide {
    // startCorners[k] and endCorners[k] belong to vertex k of slopeLine: the two ends, at that
    // height, of the edge pushed outward.
    std::vector<CRkPoint3d> startCorners;
    std::vector<CRkPoint3d> endCorners;
    CRkPolyLine slopeLine;
    CGeoVector outwardNormal;
};

// A check message carrying the position of the slope line; the formats are fixed literals.
std::wstring pitLineMessage(const wchar_t* format, std::size_t line) {
    wchar_t buf[128];
    std::swprintf(buf, sizeof buf / sizeof buf[0], format, static_cast<int>(line));
    return buf;
}

// The object that lives for one BuildLay_JK call.
class CPitSurfaceBuilder {
public:
    // 1 accepted; 0 refused with message set; -1 the outline's orientation cannot be found.
    int CheckInput(std::vector<CRkPoint3d> const& outline, std::vector<CRkPolyLine> const& slopeLines, double bottomZ,
                   double meshStep, double meshDelLimit, std::wstring& message);
    // Builds the whole surface into result (cleared first); false at the first failing step.
    bool Build(CRkMeshData& result);

private:
    bool BuildCorners();
    bool BuildSideCorners(std::size_t i);
    bool BuildSideFaces(std::size_t i, CGeDataTriMesh& faces) const;
    bool BuildBottom(CRkMeshData& result) const;
    void SortCornerLine(std::size_t i);
    static bool OffsetAtHeight(CRkPolyLine const& line, double h, bool lastMatch, double& offset);
    static bool ExtractRun(std::vector<CRkPoint3d> const& pts, CRkPoint3d const& a, CRkPoint3d const& b,
                           std::vector<CRkPoint3d>& run);
    static bool IntersectPushedEdges(CRkPoint3d A, CRkPoint3d B, CRkPoint3d E, CRkPoint3d F,
                                     CRkPoint3d const& onSame, CRkPoint3d& out);

    // Index arithmetic wraps because the outline is implicitly closed: the last point's edge runs
    // back to point 0.
    std::size_t next(std::size_t i, std::size_t k = 1) const { return (i + k) % outline.size(); }
    // The size is added before 1 is taken off, since the unsigned index would wrap below zero at i
    // = 0.
    std::size_t prev(std::size_t i) const { return (i + outline.size() - 1) % outline.size(); }

    double meshStep = 0.0;
    double meshDelLimit = 0.0;
    double bottomZ = 0.0;
    std::vector<CRkPoint3d> outline;
    // Line i rises from outline point i and is shared by the side that starts there and the side
    // that ends there; ascending in height, then outward.
    std::vector<CRkPolyLine> cornerLines;
    std::vector<_sPitSide> sides;
};

int CPitSurfaceBuilder::CheckInput(std::vector<CRkPoint3d> const& pts, std::vector<CRkPolyLine> const& lines,
                                   double dBottomZ, double dStep, double dDelLimit, std::wstring& message) {
    if (pts.size() < 3) {
        message = L"坑底轮廓线上节点个数少于3个";
        return 0;
    }
    // The closing edge is implied, so a repeated end point would form an edge of no length, which
    // has no outward direction.
    if (pts.front() == pts.back()) {
        message = L"坑底轮廓线的首尾点出现重合";
        return 0;
    }
    if (lines.size() != pts.size()) {
        message = L"坑底轮廓线节点个数与坡率线个数不一致";
        return 0;
    }
    double reference = 0.0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::vector<CRkPoint3d> const& v = lines[i].vecVertex;
        if (v.size() < 2) {
            message = pitLineMessage(L"第%d条坡率线中,节点个数小于2", i);
            return 0;
        }
        // Written as a negated "less than" so that a NaN coordinate is refused too; the rise test
        // below works the same way.
        if (!(std::fabs(v.front().x) < kPitTol && std::fabs(v.front().y) < kPitTol)) {
            message = pitLineMessage(L"第%d条坡率线中,起点坐标不是(0,0)", i);
            return 0;
        }
        const double rise = v.back().y - v.front().y;
        if (!(rise >= kPitTol)) {
            message = pitLineMessage(L"第%d条坡率线中,终点的y值小于起点", i);
            return 0;
        }
        // Equal total heights let every side find its neighbours' offsets right up to the rim; a
        // taller side would ask a neighbour for a height it doesn't reach.
        if (i == 0) {
            reference = rise;
        } else if (std::fabs(reference - rise) > kPitTol) {
            // This text has no %d; the surplus argument is evaluated and ignored. In the other
            // messages the number is the zero-based position in the caller's order, as nothing has
            // been reversed yet.
            message = pitLineMessage(L"各条坡率线的终点的y值不相等，应全部相等", i);
            return 0;
        }
    }
    bool clockwise = false;
    if (!RkWqdGeo::IsPLine2DClockwise(pts, clockwise))
        return -1;
    // Members are set only once all checks have passed.
    meshStep = dStep;
    meshDelLimit = dDelLimit;
    bottomZ = dBottomZ;
    outline = pts;
    std::vector<CRkPolyLine> copies = lines;
    // Points and slope lines are reversed together, so that line i still belongs to point i. The
    // outward normals in BuildCorners rely on the counter-clockwise order.
    if (clockwise) {
        std::reverse(outline.begin(), outline.end());
        std::reverse(copies.begin(), copies.end());
    }
    sides.assign(outline.size(), _sPitSide());
    cornerLines.assign(outline.size(), CRkPolyLine());
    for (std::size_t i = 0; i < sides.size(); ++i)
        sides[i].slopeLine = copies[i];
    return 1;
}

// Finds the line's x at height h. A vertex at that height wins over interpolation; on a berm from
// (3,5) to (5,5), h = 5 gives 3, or 5 with lastMatch. Between vertices it interpolates: (0,0) to
// (2,4) at h = 1 gives 0 + 1 * 2 / 4 = 0.5. False when the line doesn't reach h.
bool CPitSurfaceBuilder::OffsetAtHeight(CRkPolyLine const& line, double h, bool lastMatch, double& offset) {
    std::vector<CRkPoint3d> const& v = line.vecVertex;
    if (v.empty()) {
        offset = 0.0;
        return true;
    }
    std::vector<int> cmp(v.size());
    int match = -1;
    for (std::size_t k = 0; k < v.size(); ++k) {
        cmp[k] = WQDCommFunc::WqdCompDouble(v[k].y, h, kPitTol);
        if (cmp[k] == 0 && (match < 0 || lastMatch))
            match = static_cast<int>(k);
    }
    if (match >= 0) {
        offset = v[match].x;
        return true;
    }
    for (std::size_t k = 0; k + 1 < v.size(); ++k) {
        // Opposite signs put h strictly between the two vertices, so their heights differ and the
        // division below can't be by zero.
        if (cmp[k] * cmp[k + 1] < 0) {
            offset = v[k].x + (h - v[k].y) * (v[k + 1].x - v[k].x) / (v[k + 1].y - v[k].y);
            return true;
        }
    }
    return false;
}

// The crossing of line AB with line EF in plan; where the lines coincide the
// corner is onSame. False for parallel or otherwise unusable lines.
bool CPitSurfaceBuilder::IntersectPushedEdges(CRkPoint3d A, CRkPoint3d B, CRkPoint3d E, CRkPoint3d F,
                                              CRkPoint3d const& onSame, CRkPoint3d& out) {
    // The parameters are copies, so flattening them to plan leaves the caller's points alone.
    A.z = B.z = E.z = F.z = 0.0;
    const int code = CRkSpaceMath::Test_Intersect_Line_And_Line_3D(A, B, E, F, out);
    if (code == 2) {
        out = onSame;
        return true;
    }
    return code == 1;
}

// Places both ends of side i for each vertex of its slope line. With edge (0,0)-(10,0) pushed out
// by 2 and the next edge (10,0)-(10,10) by 3, the lines y = -2 and x = 13 meet at (13,-2). Needs
// the normals of this side and both neighbours. Fails when a neighbour has no offset at the height
// or the pushed edges don't cross.
bool CPitSurfaceBuilder::BuildSideCorners(std::size_t i) {
    const std::size_t p = prev(i), q = next(i), q2 = next(i, 2);
    _sPitSide& side = sides[i];
    std::vector<CRkPoint3d> const& v = side.slopeLine.vecVertex;
    side.startCorners.assign(v.size(), CRkPoint3d());
    side.endCorners.assign(v.size(), CRkPoint3d());
    CRkPoint3d const& Ni = sides[i].outwardNormal;
    CRkPoint3d const& Nq = sides[q].outwardNormal;
    CRkPoint3d const& Np = sides[p].outwardNormal;
    for (std::size_t k = 0; k < v.size(); ++k) {
        const double y = v[k].y;
        // Only the size of x counts, so a slope line drawn towards negative x also leads outward.
        const CRkPoint3d A = outline[i] + Ni * std::fabs(v[k].x);
        const CRkPoint3d B = outline[q] + Ni * std::fabs(v[k].x);
        // True at the outer end of a level step; the neighbour is then asked for its outer offset
        // at that height as well, so that inner meets inner and outer meets outer.
        const bool berm = k > 0 && WQDCommFunc::WqdCompDouble(y, v[k - 1].y, kPitTol) == 0;
        double xNext = 0.0, xPrev = 0.0;
        if (!OffsetAtHeight(sides[q].slopeLine, y, berm, xNext))
            return false;
        const CRkPoint3d E = outline[q] + Nq * std::fabs(xNext);
        const CRkPoint3d F = outline[q2] + Nq * std::fabs(xNext);
        if (!IntersectPushedEdges(A, B, E, F, E, side.endCorners[k]))
            return false;
        if (!OffsetAtHeight(sides[p].slopeLine, y, berm, xPrev))
            return false;
        const CRkPoint3d G = outline[p] + Np * std::fabs(xPrev);
        const CRkPoint3d H = outline[i] + Np * std::fabs(xPrev);
        if (!IntersectPushedEdges(A, B, G, H, H, side.startCorners[k]))
            return false;
        // The crossing was found in plan, or copied from a point with the outline's own z, so the
        // real height is set afterwards.
        side.startCorners[k].z = y + bottomZ;
        side.endCorners[k].z = y + bottomZ;
    }
    return true;
}

// Orders the merged corners by height and, at equal height, by distance from the previous side's
// bottom edge, so that a berm's inner corner precedes its outer one. Equal neighbours then
// collapse into one.
void CPitSurfaceBuilder::SortCornerLine(std::size_t i) {
    std::vector<CRkPoint3d>& pts = cornerLines[i].vecVertex;
    CRkPoint3d const& origin = outline[i];
    CRkPoint3d const& dir = sides[prev(i)].outwardNormal;
    auto across = [&](CRkPoint3d const& a) {
        const CRkPoint3d d = a - origin;
        return std::fabs(d.x * dir.x + d.y * dir.y + d.z * dir.z);
    };
    auto comesAfter = [&](CRkPoint3d const& a, CRkPoint3d const& b) {
        const int byZ = WQDCommFunc::WqdCompDouble(a.z, b.z, kPitTol);
        if (byZ != 0)
            return byZ == 1;
        return WQDCommFunc::WqdCompDouble(across(a), across(b), kPitTol) == 1;
    };
    for (std::size_t s = 0; s + 1 < pts.size(); ++s) {
        for (std::size_t t = s + 1; t < pts.size(); ++t) {
            if (comesAfter(pts[s], pts[t]))
                std::swap(pts[s], pts[t]);
        }
    }
    // Running from the back keeps the lower indices valid after each erase.
    for (std::size_t k = pts.size(); k-- > 1;) {
        if (pts[k] == pts[k - 1])
            pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(k));
    }
}

bool CPitSurfaceBuilder::BuildCorners() {
    const std::size_t n = outline.size();
    // All normals come first because BuildSideCorners reads those of both neighbours. For a
    // counter-clockwise outline (d.y, -d.x) points outward: direction (1,0) gives (0,-1).
    for (std::size_t i = 0; i < n; ++i) {
        CGeoVector d(outline[next(i)] - outline[i]);
        d.z = 0.0;
        d.Normalize();
        sides[i].outwardNormal = CGeoVector(d.y, -d.x, 0.0);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!BuildSideCorners(i))
            return false;
    }
    // This waits until all sides have their corners, since line i joins the starts of side i with
    // the ends of the side before it.
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<CRkPoint3d>& pts = cornerLines[i].vecVertex;
        pts = sides[i].startCorners;
        std::vector<CRkPoint3d> const& ends = sides[prev(i)].endCorners;
        pts.insert(pts.end(), ends.begin(), ends.end());
        SortCornerLine(i);
    }
    return true;
}

// Copies the stretch of pts from a to b, both included. False when either is absent or b doesn't
// come after a.
bool CPitSurfaceBuilder::ExtractRun(std::vector<CRkPoint3d> const& pts, CRkPoint3d const& a, CRkPoint3d const& b,
                                    std::vector<CRkPoint3d>& run) {
    int ia = -1, ib = -1;
    for (std::size_t k = 0; k < pts.size(); ++k) {
        if (pts[k] == a)
            ia = static_cast<int>(k);
        else if (pts[k] == b)
            ib = static_cast<int>(k);
    }
    if (ia < 0 || ib < 0 || ib <= ia)
        return false;
    run.assign(pts.begin() + ia, pts.begin() + ib + 1);
    return true;
}

bool CPitSurfaceBuilder::BuildSideFaces(std::size_t i, CGeDataTriMesh& faces) const {
    std::vector<CRkPoint3d> const& L = cornerLines[i].vecVertex;
    std::vector<CRkPoint3d> const& R = cornerLines[next(i)].vecVertex;
    // Bands pair L[k] with R[k], so both corner lines need the same number of points.
    if (L.size() < 2 || R.size() != L.size())
        return false;
    _sPitSide const& side = sides[i];
    std::vector<CRkPoint3d> const& v = side.slopeLine.vecVertex;
    const bool vertical =
        std::all_of(v.begin(), v.end(), [](CRkPoint3d const& p) { return std::fabs(p.x) <= kPitTol; });
    // An upright side lies in one plane and is meshed as a single wall: up the far corner line and
    // down the near one.
    if (vertical) {
        std::vector<CRkPoint3d> loop(R.begin(), R.end());
        loop.insert(loop.end(), L.rbegin(), L.rend());
        return BuildPlaneMesh(loop, faces, meshStep, meshDelLimit);
    }
    CRkMeshData sideStore(0.01);
    for (std::size_t k = 0; k + 1 < L.size(); ++k) {
        std::vector<CRkPoint3d> run1, run2;
        // Both ends of each band must be among this side's own corners; a height that only a
        // neighbour contributed to the corner line makes a sloped side fail here.
        if (!ExtractRun(side.startCorners, L[k], L[k + 1], run1) || !ExtractRun(side.endCorners, R[k], R[k + 1], run2))
            return false;
        std::vector<CRkPoint3d> loop = run1;
        loop.insert(loop.end(), run2.rbegin(), run2.rend());
        if (WQDCommFunc::WqdCompDouble(L[k].z, L[k + 1].z, kPitTol) == 0) {
            // On a level band, points lying on the line through their loop neighbours are dropped.
            // The count runs downward so that erasing doesn't shift points still to be tested, and
            // the loop's first and last points stay.
            for (std::size_t j = loop.size() - 2; j >= 1; --j) {
                if (RkWqdGeo::IsPtLeftLine(loop[j].x, loop[j].y, loop[j - 1].x, loop[j - 1].y, loop[j + 1].x,
                                           loop[j + 1].y, kPitTol) == 0)
                    loop.erase(loop.begin() + static_cast<std::ptrdiff_t>(j));
            }
        }
        CGeDataTriMesh band;
        if (!BuildPlaneMesh(loop, band, meshStep, meshDelLimit))
            return false;
        sideStore.InputData(band, false);
    }
    // The band loops run up the side's first corner line, the opposite way
    // round to the wall loops; turned over, every side faces as the walls and
    // the turned bottom do, so the surface is oriented alike throughout.
    sideStore.Invert();
    sideStore.OutputData(faces);
    return true;
}

bool CPitSurfaceBuilder::BuildBottom(CRkMeshData& result) const {
    CGeDataTriMesh record;
    if (!BuildPlaneMesh(CGeoVector(0.0, 0.0, 1.0), CRkPoint3d(0.0, 0.0, 0.0), outline, record, meshStep,
                        meshDelLimit))
        return false;
    // The outline was meshed in the plane z = 0, whatever z its points carry; the pit's depth is
    // applied here.
    for (int32_t k = 0; k < record.aPoints.length(); ++k)
        record.aPoints.at(k)->z = bottomZ;
    // Inverting before and after adding the bottom restores the sides' orientation and leaves only
    // the bottom turned over.
    result.Invert();
    result.InputData(record, false);
    result.Invert();
    return true;
}

bool CPitSurfaceBuilder::Build(CRkMeshData& result) {
    result.ClearAllData();
    if (!BuildCorners())
        return false;
    for (std::size_t i = 0; i < sides.size(); ++i) {
        CGeDataTriMesh record;
        if (!BuildSideFaces(i, record))
            return false;
        result.InputData(record, false);
    }
    return BuildBottom(result);
}

}  // namespace

bool BuildLay_JK(std::vector<CRkPoint3d> const& outline, std::vector<CRkPolyLine> const& slopeLines, double bottomZ,
                 WqdTriMesh::CRkMeshData& mesh, std::wstring& message, double meshStep, double meshDelLimit) {
    CPitSurfaceBuilder builder;
    const int checked = builder.CheckInput(outline, slopeLines, bottomZ, meshStep, meshDelLimit, message);
    if (checked != 1)
        return false;
    // Built aside and copied in on success, so that a failed build leaves the caller's mesh as it was.
    CRkMeshData built(mesh.GetTolerance());
    // The steps report failure only as false, so one general message stands for each of them.
    if (!builder.Build(built) || !built.OutputData(mesh)) {
        message = kPitBuildFailed;
        return false;
    }
    return true;
}
