#pragma once

#include "database/CGeDataPLine3D.h"
#include "geometry/RkGePoint.h"

// A 3-D polyline of owned fit points. Replacing the points clears the flag;
// copying carries it; nothing else reads or sets it.
class MUROVANTEX_API RkGePolyline3d : public CGeDataPLine3D {
public:
    RkGePolyline3d() = default;
    // Through setCurveList.
    explicit RkGePolyline3d(const KtArray<RkGePoint>& points);
    RkGePolyline3d(const RkGePolyline3d& other) = default;
    // Frees the own points, copies the other's and takes its flag; self-assignment changes nothing.
    RkGePolyline3d& operator=(const RkGePolyline3d& other) = default;
    ~RkGePolyline3d() override = default;

    // Frees the current points, stores copies of the given ones, clears the flag; answers the polyline.
    RkGePolyline3d& setCurveList(const KtArray<RkGePoint>& points);
    // Empties `points`, then fills it with the fit points.
    void getCurveList(KtArray<RkGePoint>& points) const;
    // The number of fit points.
    int numFitPoints() const { return numPoints(); }
    // Fit point i (0 <= i < numFitPoints()).
    RkGePoint fitPointAt(int i) const;
    // Sets fit point i and answers the polyline; null (nothing changed) for an
    // index outside the points.
    CGeDataPLine3D* setFitPointAt(int i, const RkGePoint& point);
};
