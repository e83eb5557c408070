/*
 * Keeps each polyline's points as separate heap objects behind the record's raw pointers. Building
 * from points goes through setCurveList, and copying and assignment go through copyRecord. Both
 * empty the record with clearRecord before refilling it with newly allocated points.
 */
#include "database/RkGePolyline3d.h"

void RkGePolyline3d::clearRecord(CGeDataPLine3D& record) {
    for (int32_t i = 0; i < record.aPoints.length(); ++i) delete record.aPoints[i];
    record.aPoints.removeAll();
}

void RkGePolyline3d::copyRecord(const CGeDataPLine3D& source, CGeDataPLine3D& target) {
    // Without this return, clearing the target would free the very points about to be copied.
    if (&source == &target) return;
    clearRecord(target);
    for (int32_t i = 0; i < source.aPoints.length(); ++i) {
        const CGeDataPoint3D* point = source.aPoints[i];
        // A null slot becomes a default point, so later points keep their indexes.
        target.aPoints.append(new CGeDataPoint3D(point ? *point : CGeDataPoint3D{}));
    }
    target.bClosed = source.bClosed;
}

RkGePolyline3d::RkGePolyline3d(const KtArray<RkGePoint>& points) { setCurveList(points); }

RkGePolyline3d::RkGePolyline3d(const RkGePolyline3d& other) : CGeDataPLine3D() { copyRecord(other, *this); }

RkGePolyline3d& RkGePolyline3d::operator=(const RkGePolyline3d& other) {
    copyRecord(other, *this);
    return *this;
}

RkGePolyline3d& RkGePolyline3d::setCurveList(const KtArray<RkGePoint>& points) {
    clearRecord(*this);
    bClosed = false;
    for (int32_t i = 0; i < points.length(); ++i)
        aPoints.append(new CGeDataPoint3D{points[i].x, points[i].y, points[i].z});
    return *this;
}

void RkGePolyline3d::getCurveList(KtArray<RkGePoint>& points) const {
    if (!points.isEmpty()) points.removeAll();
    for (int i = 0; i < numFitPoints(); ++i) points.append(fitPointAt(i));
}

RkGePoint RkGePolyline3d::fitPointAt(int i) const {
    const CGeDataPoint3D* point = aPoints[i];
    return point ? RkGePoint(point->x, point->y, point->z) : RkGePoint();
}

CGeDataPLine3D* RkGePolyline3d::setFitPointAt(int i, const RkGePoint& point) {
    // A null slot is refused like a bad index; otherwise the existing point is overwritten in
    // place, not reallocated.
    if (i < 0 || i >= numFitPoints() || !aPoints[i]) return nullptr;
    *aPoints[i] = CGeDataPoint3D{point.x, point.y, point.z};
    return this;
}
