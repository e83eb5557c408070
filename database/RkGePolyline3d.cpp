#include "database/RkGePolyline3d.h"

RkGePolyline3d::RkGePolyline3d(const KtArray<RkGePoint>& points) { setCurveList(points); }

RkGePolyline3d& RkGePolyline3d::setCurveList(const KtArray<RkGePoint>& points) {
    clearPoints();
    mFlag = false;
    for (int32_t i = 0; i < points.length(); ++i) appendPoint(CGeDataPoint3D{points[i].x, points[i].y, points[i].z});
    return *this;
}

void RkGePolyline3d::getCurveList(KtArray<RkGePoint>& points) const {
    if (!points.isEmpty()) points.removeAll();
    for (int i = 0; i < numPoints(); ++i) points.append(fitPointAt(i));
}

RkGePoint RkGePolyline3d::fitPointAt(int i) const {
    const CGeDataPoint3D& point = pointAt(i);
    return RkGePoint(point.x, point.y, point.z);
}

CGeDataPLine3D* RkGePolyline3d::setFitPointAt(int i, const RkGePoint& point) {
    if (i < 0 || i >= numPoints()) return nullptr;
    *mPoints[i] = CGeDataPoint3D{point.x, point.y, point.z};
    return this;
}
