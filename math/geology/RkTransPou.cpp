/*
 * Converts between model space and a flat section drawing by measuring distance along a plan
 * polyline for x and elevation for y. SetBasicInfo has to succeed first: it stores the line, the
 * scales, the drawing origin and the reference station that both directions share. The TransInfo
 * overloads refuse an unusable frame and then pass the work to the private mappings, which do not
 * check again. Modify2DPline clips a drawing polyline and uses none of that state.
 */
#include "math/geology/RkTransPou.h"

#include "math/interp/WQDCommFunc.h"
#include "math/mesh/RkSpaceMath.h"
#include "math/mesh/RkWqdGeoFunc.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {
constexpr double kFrameTol = 1e-6;
constexpr double kBandEdgeY = 10000.0;
}  // namespace

bool CRkTransPou::SetBasicInfo(std::vector<CRkPoint3d> const& line, double dRefX, double dRefY, double originX,
                               double originY, double baseZ, int horzDen, int vertDen) {
    // Cleared before any check, so a failed call also disables a frame that an earlier call had
    // set up.
    bUsable = false;
    if (line.empty() || horzDen <= 0 || vertDen <= 0)
        return false;
    sectionLine = CRkPolyLine();
    sectionLine.vecVertex = line;
    // With the line flattened, distances along it are plan distances and match the z 0 points that
    // are looked up on it.
    sectionLine.SetGC(0.0);
    refX = dRefX;
    refY = dRefY;
    drawOrigin = CRkPoint3d(originX, originY, baseZ);
    // A denominator of 500 gives 0.5, so 10 model units are drawn as 20. The check above keeps
    // both scales over zero, as they are divisors later.
    horzScale = horzDen / 1000.0;
    vertScale = vertDen / 1000.0;
    int i = 0, j = 0;
    if (!sectionLine.GetNearPt2D(CRkPoint3d(refX, refY, 0.0), refFoot, i, j))
        return false;
    // A negative length means the foot was not found on the line, so there is no station to
    // measure from.
    refStation = sectionLine.GetLength(refFoot);
    if (refStation < 0.0)
        return false;
    bUsable = true;
    return true;
}

// With refStation 100, horzScale 2 and a drawing origin x of 10, a point at station 140 is drawn
// at (140 - 100) / 2 + 10 = 30.
CRkPoint3d CRkTransPou::ModelToDrawing(CRkPoint3d const& p) const {
    const double s = sectionLine.GetLength(CRkPoint3d(p.x, p.y, 0.0));
    return CRkPoint3d((s - refStation) / horzScale + drawOrigin.x, (p.z - drawOrigin.z) / vertScale + drawOrigin.y,
                      0.0);
}

bool CRkTransPou::TransInfo(CRkPoint3d& out, CRkPoint3d const& in) {
    if (!bUsable)
        return false;
    out = ModelToDrawing(in);
    return true;
}

bool CRkTransPou::TransInfo(std::vector<CRkPoint3d>& out, std::vector<CRkPoint3d> const& in, bool toModel,
                            bool snap) const {
    if (!bUsable)
        return false;
    return toModel ? Trans2DTo3D(in, out) : Trans3DTo2D(in, out, snap);
}

double CRkTransPou::GetPlLength() const {
    return sectionLine.NumVerts() == 0 ? -1.0 : sectionLine.GetLength();
}

bool CRkTransPou::Trans3DTo2D(std::vector<CRkPoint3d> const& in, std::vector<CRkPoint3d>& out, bool snap) const {
    if (in.size() < 2)
        return false;
    std::vector<CRkPoint3d> result;
    result.reserve(in.size());
    for (CRkPoint3d p : in) {
        // Snapping changes x and y only, so the elevation drawn is still the point's own.
        if (snap) {
            CRkPoint3d near;
            int i = 0, j = 0;
            if (!sectionLine.GetNearPt2D(p, near, i, j))
                return false;
            p.x = near.x;
            p.y = near.y;
        }
        result.push_back(ModelToDrawing(p));
    }
    // Assigned only once every point has been mapped, so a failure leaves out as it was.
    out = std::move(result);
    return true;
}

bool CRkTransPou::Trans2DTo3D(std::vector<CRkPoint3d> const& in, std::vector<CRkPoint3d>& out) const {
    const std::size_t n = in.size();
    if (n < 2)
        return false;
    // The last 1.0 is the allowance in model units: 50 drawing units at scale 2 need a line of
    // about 99, not 100. Only the first and last points are measured.
    const double width = std::fabs(in.back().x - in.front().x) * horzScale - 1.0;
    if (WQDCommFunc::WqdCompDouble(sectionLine.GetLength2d(), width, kFrameTol) == -1)
        return false;
    // The inverse of ModelToDrawing: with the same numbers, x 30 gives (30 - 10) * 2 + 100 = 140.
    auto station = [&](double x) { return (x - drawOrigin.x) * horzScale + refStation; };
    auto elevation = [&](double y) { return drawOrigin.z + (y - drawOrigin.y) * vertScale; };
    auto pointAt = [&](CRkPoint3d const& d, std::vector<CRkPoint3d>& pts) {
        CRkPoint3d p;
        if (!sectionLine.GetPoint(std::fabs(station(d.x)), p))
            return false;
        p.z = elevation(d.y);
        pts.push_back(p);
        return true;
    };
    std::vector<CRkPoint3d> result;
    for (std::size_t j = 0; j + 1 < n; ++j) {
        CRkPoint3d const& d0 = in[j];
        CRkPoint3d const& d1 = in[j + 1];
        if (!pointAt(d0, result))
            return false;
        const double s0 = station(d0.x), s1 = station(d1.x);
        // A straight drawing segment may pass bends of the section line, and each needs a model
        // point of its own or the result would cut the corner.
        std::vector<CRkPoint3d> bends;
        for (unsigned int k = 0; k < sectionLine.NumVerts(); ++k) {
            const double L = sectionLine.GetLength2d(k);
            // Only vertices strictly between the two stations remain. For 100 to 140 and vertices
            // at 0, 100, 120 and 160, the first two are skipped, 120 is kept and 160 ends the
            // loop, since lengths grow with k.
            if (s0 >= L && s1 >= L)
                continue;
            if (L >= s0 && L >= s1)
                break;
            const double x = (L - refStation) / horzScale + drawOrigin.x;
            CRkPoint3d H;
            if (CRkSpaceMath::Test_Insertsect_Seg_And_Line_2D(CRkPoint3d(d0.x, d0.y, 0.0), CRkPoint3d(d1.x, d1.y, 0.0),
                                                             CRkPoint3d(x, 0.0, 0.0), CRkPoint3d(x, 1.0, 0.0),
                                                             H) == 1) {
                // The plan position comes from the vertex itself; the drawing supplies only the
                // elevation where the segment passes it.
                CRkPoint3d v = sectionLine.vecVertex[k];
                v.z = elevation(H.y);
                bends.push_back(v);
            }
        }
        // Bends were collected in line order, so a segment drawn towards smaller stations takes
        // them reversed.
        if (s1 > s0)
            result.insert(result.end(), bends.begin(), bends.end());
        else
            result.insert(result.end(), bends.rbegin(), bends.rend());
        // Each segment's end is the next one's start, so only the last segment adds its own.
        if (j + 2 == n && !pointAt(d1, result))
            return false;
    }
    out = std::move(result);
    return !out.empty();
}

bool CRkTransPou::Modify2DPline(std::vector<CRkPoint3d>& out, std::vector<CRkPoint3d> const& in, double maxX,
                                double minX) {
    // The output is emptied before the input is read, so the two must not be the same vector.
    out.clear();
    if (WQDCommFunc::WqdCompDouble(maxX, minX, kFrameTol) != 1 || in.size() < 2)
        return false;
    std::vector<CRkPoint3d> pts = in;
    // Each crossing is put in after the segment's start, so the shortened
    // segment is the one tested next; its remainder is the following segment.
    // A crossing at a segment's end point is no crossing: the end is kept.
    auto cutAt = [&](std::size_t k, double edgeX) {
        double x = 0.0, y = 0.0;
        if (RkWqdGeo::JH_GetInterPoint_LineSection(pts[k].x, pts[k].y, pts[k + 1].x, pts[k + 1].y, edgeX,
                                                   -kBandEdgeY, edgeX, kBandEdgeY, &x, &y, kFrameTol) != 1)
            return;
        auto atEnd = [&](CRkPoint3d const& p) {
            return WQDCommFunc::WqdCompDouble(p.x, x, kFrameTol) == 0 &&
                   WQDCommFunc::WqdCompDouble(p.y, y, kFrameTol) == 0;
        };
        if (!atEnd(pts[k]) && !atEnd(pts[k + 1]))
            pts.insert(pts.begin() + static_cast<std::ptrdiff_t>(k + 1), CRkPoint3d(x, y, 0.0));
    };
    // The size is read afresh because cuts lengthen the list. For x from 0 to 10 and a band of 2
    // to 6, the first pass inserts 2, the second inserts 6, and the filter below keeps 2 and 6.
    for (std::size_t k = 0; k + 1 < pts.size(); ++k) {
        cutAt(k, minX);
        cutAt(k, maxX);
    }
    for (CRkPoint3d const& p : pts) {
        if (WQDCommFunc::WqdCompDouble(p.x, minX, kFrameTol) != -1 &&
            WQDCommFunc::WqdCompDouble(p.x, maxX, kFrameTol) != 1)
            out.push_back(p);
    }
    return out.size() > 1;
}
