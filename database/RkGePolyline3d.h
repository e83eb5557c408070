#pragma once

#include "database/MurovantexExport.h"
#include "geometry/RkGePoint.h"
#include "math/mesh/GeDataPLine3D.h"
#include "runtime/KtArray.h"

// A 3-D polyline of owned fit points, held as the mesh library's polyline
// record. Replacing the points clears its flag; copying carries it; nothing
// else reads or sets it.
class MUROVANTEX_API RkGePolyline3d : public CGeDataPLine3D {
public:
    RkGePolyline3d() = default;
    // Through setCurveList.
    explicit RkGePolyline3d(const KtArray<RkGePoint>& points);
    // New copies of the other's points, and its flag.
    RkGePolyline3d(const RkGePolyline3d& other);
    // Frees the own points, copies the other's and takes its flag; self-assignment changes nothing.
    RkGePolyline3d& operator=(const RkGePolyline3d& other);
    // Frees the points (the record does).
    ~RkGePolyline3d() = default;

    // Frees the current points, stores copies of the given ones, clears the flag; answers the polyline.
    RkGePolyline3d& setCurveList(const KtArray<RkGePoint>& points);
    // Empties `points`, then fills it with the fit points.
    void getCurveList(KtArray<RkGePoint>& points) const;
    // The number of fit points.
    int numFitPoints() const { return aPoints.length(); }
    // Fit point i (0 <= i < numFitPoints()).
    RkGePoint fitPointAt(int i) const;
    // Sets fit point i and answers the polyline; null (nothing changed) for an
    // index outside the points.
    CGeDataPLine3D* setFitPointAt(int i, const RkGePoint& point);

    // Copies the points and the flag of a polyline record into `target`, which frees its own first.
    static void copyRecord(const CGeDataPLine3D& source, CGeDataPLine3D& target);
    // Frees every point of a polyline record.
    static void clearRecord(CGeDataPLine3D& record);
};
