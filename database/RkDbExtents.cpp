/*
 * Keeps an axis-aligned box as two corner points and a stored midpoint. The midpoint is derived:
 * renewCenter works it out from the corners, and code that moves a corner has to call it
 * afterwards, as addExt does once after its two addPoint calls.
 */
#include "database/RkDbExtents.h"

RkDbExtents::RkDbExtents() : mMin(0.0, 0.0, 0.0), mMax(1.0, 1.0, 1.0), mCenter(0.5, 0.5, 0.5) {}

RkDbExtents::RkDbExtents(const RkGePoint& minPoint, const RkGePoint& maxPoint) : mMin(minPoint), mMax(maxPoint) {
    renewCenter();
}

RkDbExtents::RkDbExtents(const RkDbExtents& other) : mMin(other.mMin), mMax(other.mMax) { renewCenter(); }

RkDbExtents& RkDbExtents::operator=(const RkDbExtents& other) {
    mMin = other.mMin;
    mMax = other.mMax;
    mCenter = other.mCenter;
    return *this;
}

void RkDbExtents::renewCenter() {
    mCenter.set((mMin.x + mMax.x) / 2.0, (mMin.y + mMax.y) / 2.0, (mMin.z + mMax.z) / 2.0);
}

Vand::ErrorStatus RkDbExtents::set(const RkGePoint& minPoint, const RkGePoint& maxPoint) {
    mMin = minPoint;
    mMax = maxPoint;
    if (!isValidExtends()) return Vand::eInvalidInput;
    renewCenter();
    return Vand::eOk;
}

void RkDbExtents::addPoint(const RkGePoint& point) {
    for (int axis = 0; axis < 3; ++axis) {
        if (mMin[axis] > point[axis]) {
            mMin[axis] = point[axis];
        } else if (point[axis] > mMax[axis]) {
            mMax[axis] = point[axis];
        }
    }
}

void RkDbExtents::addExt(const RkDbExtents& other) {
    addPoint(other.minPoint());
    addPoint(other.maxPoint());
    renewCenter();
}

Vand::ErrorStatus RkDbExtents::compare(const RkDbExtents& other) const {
    for (int axis = 0; axis < 3; ++axis) {
        // Both tests include equality, so 0..1 and 1..2 meet on an axis: 2 >= 0 and 1 >= 1.
        bool meets = other.mMax[axis] >= mMin[axis] && mMax[axis] >= other.mMin[axis];
        if (!meets) return Vand::eBoxesApart;
    }
    return Vand::eBoxesMeet;
}

bool RkDbExtents::isValidExtends() const {
    for (int axis = 0; axis < 3; ++axis) {
        // A negated >= rather than <, because comparisons with NaN are false and mMax < mMin would
        // accept such a box.
        if (!(mMax[axis] >= mMin[axis])) return false;
    }
    return true;
}
