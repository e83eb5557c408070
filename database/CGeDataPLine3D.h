#pragma once

#include "database/MurovantexExport.h"
#include "math/mesh/GeDataPoint3D.h"
#include "runtime/KtArray.h"

// The polyline of the mesh library's exchange records: owned points, each
// through a pointer, and a flag that copying carries.
class MUROVANTEX_API CGeDataPLine3D {
public:
    // No points, flag false.
    CGeDataPLine3D() = default;
    // New copies of the other's points and its flag.
    CGeDataPLine3D(const CGeDataPLine3D& other);
    // Frees the own points first, then copies; self-assignment changes nothing.
    CGeDataPLine3D& operator=(const CGeDataPLine3D& other);
    // Frees the points.
    virtual ~CGeDataPLine3D();

    // The number of points.
    int numPoints() const { return mPoints.length(); }
    // Point i (0 <= i < numPoints()).
    const CGeDataPoint3D& pointAt(int i) const { return *mPoints[i]; }
    // Appends a copy of the point.
    void appendPoint(const CGeDataPoint3D& point);
    // Frees every point.
    void clearPoints();

    // Set on construction and copying only.
    bool mFlag = false;

protected:
    KtArray<CGeDataPoint3D*> mPoints{0, 8};
};
