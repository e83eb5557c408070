/*
 * Converts arrays of points and 3D polylines between plain data records and geometry classes, and
 * between arrays of values and arrays of pointers. Every conversion empties its target first,
 * answers false when the source is empty, and otherwise appends one element for each source
 * element. The elements are copies: the source keeps its own objects, and whoever holds a pointer
 * target has to delete what it contains.
 */
#include "database/RkGeExt.h"

namespace {

template <typename T, typename R>
void emptyValues(KtArray<T, R>& target) {
    if (!target.isEmpty()) target.removeAll();
}

// Deletes the objects before dropping the pointers, so a target passed in must hold objects made
// with new that nothing else still uses.
template <typename T>
void emptyPointers(KtArray<T*>& target) {
    for (int32_t i = 0; i < target.length(); ++i) delete target[i];
    target.removeAll();
}

RkGePoint toPoint(const CGeDataPoint3D& point) { return RkGePoint(point.x, point.y, point.z); }

CGeDataPoint3D toDataPoint(const RkGePoint& point) { return CGeDataPoint3D{point.x, point.y, point.z}; }

}  // namespace

bool RkGeExt::KtGeDataPLine3dArray2KtGePolyline3dArray(const CGeDataPLine3dArray& source,
                                                       RkGePolyline3dArray& target) {
    emptyValues(target);
    if (source.isEmpty()) return false;
    for (int32_t i = 0; i < source.length(); ++i) {
        RkGePolyline3d polyline;
        // A null entry leaves the polyline as constructed, and it is still appended so that
        // positions match: a source of line, null, line gives three polylines.
        if (source[i]) RkGePolyline3d::copyRecord(*source[i], polyline);
        target.append(polyline);
    }
    return true;
}

bool RkGeExt::KtGePolyline3dArray2KtGeDataPLine3dArray(const RkGePolyline3dArray& source,
                                                       CGeDataPLine3dArray& target) {
    // Runs before the empty check, so the old records are freed even when the answer is false.
    emptyPointers(target);
    if (source.isEmpty()) return false;
    for (int32_t i = 0; i < source.length(); ++i) {
        auto* record = new CGeDataPLine3D();
        RkGePolyline3d::copyRecord(source[i], *record);
        target.append(record);
    }
    return true;
}

bool RkGeExt::KtGeDataPoint3dPtrArray2KtGePoint3dPtrArray(const KtArray<CGeDataPoint3D*>& source,
                                                          KtArray<RkGePoint*>& target) {
    emptyPointers(target);
    if (source.isEmpty()) return false;
    // A null source pointer gives a new default point, so later loops over the target meet no
    // null.
    for (int32_t i = 0; i < source.length(); ++i)
        target.append(new RkGePoint(source[i] ? toPoint(*source[i]) : RkGePoint()));
    return true;
}

bool RkGeExt::KtGeDataPoint3dArray2KtGePoint3dArray(const KtArray<CGeDataPoint3D>& source,
                                                    KtArray<RkGePoint>& target) {
    emptyValues(target);
    if (source.isEmpty()) return false;
    for (int32_t i = 0; i < source.length(); ++i) target.append(toPoint(source[i]));
    return true;
}

bool RkGeExt::KtGePoint3dArray2KtGeDataPoint3dArray(const KtArray<RkGePoint>& source,
                                                    KtArray<CGeDataPoint3D>& target) {
    emptyValues(target);
    if (source.isEmpty()) return false;
    for (int32_t i = 0; i < source.length(); ++i) target.append(toDataPoint(source[i]));
    return true;
}

bool RkGeExt::KtGePolyline3dPtrArray2KtGePolyline3dArray(const KtArray<RkGePolyline3d*>& source,
                                                         RkGePolyline3dArray& target) {
    emptyValues(target);
    if (source.isEmpty()) return false;
    for (int32_t i = 0; i < source.length(); ++i) target.append(source[i] ? *source[i] : RkGePolyline3d());
    return true;
}

bool RkGeExt::KtGePolyline3dArray2KtGePolyline3dPtrArray(const RkGePolyline3dArray& source,
                                                         KtArray<RkGePolyline3d*>& target) {
    emptyPointers(target);
    if (source.isEmpty()) return false;
    // Each polyline gets an object of its own, so the target's pointers stay valid when the source
    // array grows or is emptied.
    for (int32_t i = 0; i < source.length(); ++i) target.append(new RkGePolyline3d(source[i]));
    return true;
}

bool RkGeExt::KtGePoint3dPtrArray2KtGePoint3dArray(const KtArray<RkGePoint*>& source, KtArray<RkGePoint>& target) {
    emptyValues(target);
    if (source.isEmpty()) return false;
    // Null entries become default points; skipping them would move the later points to lower
    // positions.
    for (int32_t i = 0; i < source.length(); ++i) target.append(source[i] ? *source[i] : RkGePoint());
    return true;
}

bool RkGeExt::KtGePoint3dArray2KtGePoint3dPtrArray(const KtArray<RkGePoint>& source, KtArray<RkGePoint*>& target) {
    emptyPointers(target);
    if (source.isEmpty()) return false;
    // Pointers into the source array would not do here, because emptyPointers deletes each entry
    // when the target is filled again.
    for (int32_t i = 0; i < source.length(); ++i) target.append(new RkGePoint(source[i]));
    return true;
}
