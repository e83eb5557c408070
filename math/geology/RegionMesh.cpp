#include "math/geology/RegionMesh.h"

#include "math/interp/WQDCommFunc.h"
#include "math/mesh/GeoVector.h"
#include "math/mesh/RkMeshQuery.h"
#include "math/mesh/RkTri3d.h"
#include "math/mesh/RkWqdGeoFunc.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

using WqdTriMesh::CRkMeshData;

constexpr double kRegionTol = 1e-6;

// More section points than this in one region mesh (all its half-sections together) is taken as bad input,
// not a request, as in the other step loops of the mesh libraries: the call fails before any of them is made.
constexpr double kMaxRegionPoints = 1e7;

// The two halves of a cross-section, each starting at the foot on the reference line.
struct RegionSection {
    CRkPolyLine left;
    CRkPolyLine right;
};

// Where the section at a station lies, worked out before any of its points are made: the foot on the
// reference line, the left and right directions, and how many steps each half takes (its last point lies
// past the boundary).
struct RegionSectionPlan {
    CRkPoint3d station;
    CRkPoint3d foot;
    CRkPoint3d dir[2];
    double steps[2] = {0.0, 0.0};
};

// The number of steps of the half-section from foot along dir, floor(D / step) + 1 for the distance D to
// the boundary (a whole number, possibly huge); false when the boundary is not reached.
bool RegionHalfSteps(CRkPoint3d const& foot, CRkPoint3d const& dir, CRkPolyLine const& boundary, double step,
                     double& steps) {
    CRkPoint3d crossing;
    if (!boundary.IntersectWithLine2D(foot, foot + dir, crossing))
        return false;
    const double D = std::hypot(crossing.x - foot.x, crossing.y - foot.y);
    steps = std::floor(D / step) + 1.0;
    return std::isfinite(steps);
}

// One half-section of a plan: its points from the foot, one step apart. The plan's count has been checked.
void BuildRegionHalf(CRkPoint3d const& foot, CRkPoint3d const& dir, double step, double steps, CRkPolyLine& half) {
    const std::size_t N = static_cast<std::size_t>(steps);
    half.Clear();
    half.vecVertex.reserve(N + 1);
    for (std::size_t k = 0; k <= N; ++k)
        half.AddVertex(foot + dir * (static_cast<double>(k) * step));
}

// Drapes a half-section over the base: station elevation plus the base's
// height, or the previous point's elevation where the base has no height.
void DrapeRegionHalf(CRkPolyLine& half, double stationZ, double footZ, WqdTriMesh::CRkMeshQuery const& query) {
    std::vector<CRkPoint3d>& pts = half.vecVertex;
    pts[0].z = footZ;
    for (std::size_t k = 1; k < pts.size(); ++k) {
        double h = 0.0;
        pts[k].z = query.GetMapPoint(pts[k].x, pts[k].y, h) ? stationZ + h : pts[k - 1].z;
    }
}

// The plan of the section at a station; false when it has no foot, no direction or a half that does not
// reach the boundary.
bool PlanRegionSection(CRkPoint3d const& station, CRkPolyLine const& reference, CRkPolyLine const& boundary,
                       double step, RegionSectionPlan& plan) {
    plan.station = station;
    int i = 0, j = 0;
    if (!reference.GetNearPt2D(station, plan.foot, i, j))
        return false;
    RkWqdGeo::CGeoVector t;
    if (!reference.GetPtDir(plan.foot, t))
        return false;
    RkWqdGeo::CGeoVector dL(-t.y, t.x, 0.0);
    dL.Normalize();
    if (dL.Length2() == 0.0)
        return false;
    plan.dir[0] = dL;
    plan.dir[1] = -static_cast<CRkPoint3d const&>(dL);
    for (int side = 0; side < 2; ++side) {
        if (!RegionHalfSteps(plan.foot, plan.dir[side], boundary, step, plan.steps[side]))
            return false;
    }
    return true;
}

bool BuildRegionSection(RegionSectionPlan const& plan, double step, int mode, CRkMeshData const* base,
                        RegionSection& section) {
    CRkPoint3d const& station = plan.station;
    CRkPoint3d const& foot = plan.foot;
    BuildRegionHalf(foot, plan.dir[0], step, plan.steps[0], section.left);
    BuildRegionHalf(foot, plan.dir[1], step, plan.steps[1], section.right);
    if (mode == 0) {
        section.left.SetGC(station.z);
        section.right.SetGC(station.z);
        return true;
    }
    if (base == nullptr)
        return false;
    WqdTriMesh::CRkMeshQuery query(*base);
    double footBase = 0.0;
    if (!query.GetMapPoint(foot.x, foot.y, footBase))
        return false;
    // The foot is draped as its neighbours are, so a section starts on the draped surface.
    DrapeRegionHalf(section.left, station.z, station.z + footBase, query);
    DrapeRegionHalf(section.right, station.z, station.z + footBase, query);
    return true;
}

// Joins an earlier half-section P and a later one Q into a strip; flag picks the winding.
bool StitchSections(CRkPolyLine const& P, CRkPolyLine const& Q, bool flag, std::vector<CRkTri3d>& tris) {
    std::vector<CRkPoint3d> const& p = P.vecVertex;
    std::vector<CRkPoint3d> const& q = Q.vecVertex;
    if (p.empty() || q.empty())
        return false;
    const bool sameFoot = WQDCommFunc::WqdCompDouble(p.front().x, q.front().x, kRegionTol) == 0 &&
                          WQDCommFunc::WqdCompDouble(p.front().y, q.front().y, kRegionTol) == 0;
    if (!sameFoot) {
        double x = 0.0, y = 0.0;
        if (RkWqdGeo::JH_GetInterPoint_LineSection(p.front().x, p.front().y, p.back().x, p.back().y, q.front().x,
                                                   q.front().y, q.back().x, q.back().y, &x, &y, kRegionTol) != 0)
            return false;
    }
    const std::size_t m = std::min(p.size(), q.size());
    for (std::size_t s = 0; s + 1 < m; ++s) {
        if (flag) {
            tris.emplace_back(p[s], q[s], p[s + 1]);
            tris.emplace_back(p[s + 1], q[s], q[s + 1]);
        } else {
            tris.emplace_back(p[s], p[s + 1], q[s + 1]);
            tris.emplace_back(p[s], q[s + 1], q[s]);
        }
    }
    return true;
}

bool StitchRegionSections(RegionSection const& a, RegionSection const& b, std::vector<CRkTri3d>& tris) {
    return StitchSections(a.left, b.left, true, tris) && StitchSections(a.right, b.right, false, tris);
}

}  // namespace

bool BuildRegionMesh(WqdTriMesh::CRkMeshData& mesh, int mode, CRkPolyLine const& path, CRkPolyLine const& boundary,
                     CRkPolyLine const& reference, double step, WqdTriMesh::CRkMeshData const* base) {
    if (path.NumVerts() < 2 || (path.IsClosed() && path.NumVerts() < 3))
        return false;
    if (reference.NumVerts() < 2)
        return false;
    if (mode == 1 && base == nullptr)
        return false;
    // An infinite step places no station or section point at a finite position.
    if (!(step >= kRegionTol) || !std::isfinite(step))
        return false;
    // The stations lie a step apart along the path (at most one more per segment), each with a section of
    // at least four points: a path too long for the bound at this step is refused before they are made.
    const double stationsAtMost = path.GetLength2d() / step + static_cast<double>(path.NumVerts()) + 1.0;
    if (!(stationsAtMost * 4.0 <= kMaxRegionPoints))
        return false;
    CRkPolyLine stations;
    if (!path.Average(step, stations, false) || stations.NumVerts() == 0)
        return false;
    std::vector<CRkPoint3d> const& S = stations.vecVertex;
    // Every section is placed first, and the points they would make counted, before any is made. Each
    // section has at least four points.
    if (!(static_cast<double>(S.size()) * 4.0 <= kMaxRegionPoints))
        return false;
    std::vector<RegionSectionPlan> plans(S.size());
    double points = 0.0;
    for (std::size_t i = 0; i < S.size(); ++i) {
        if (!PlanRegionSection(S[i], reference, boundary, step, plans[i]))
            return false;
        points += plans[i].steps[0] + plans[i].steps[1] + 2.0;
        if (!(points <= kMaxRegionPoints))
            return false;
    }
    RegionSection first, previous;
    if (!BuildRegionSection(plans[0], step, mode, base, first))
        return false;
    previous = first;
    std::vector<CRkTri3d> tris;
    for (std::size_t i = 1; i < plans.size(); ++i) {
        RegionSection current;
        if (!BuildRegionSection(plans[i], step, mode, base, current) || !StitchRegionSections(previous, current, tris))
            return false;
        previous = current;
    }
    if (path.IsClosed() && !StitchRegionSections(previous, first, tris))
        return false;
    mesh.InputData(tris, true);
    return true;
}
