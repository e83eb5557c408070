/*
 * Holds each point as its own heap copy: appendPoint allocates it, clearPoints deletes it, and
 * copying and destruction go through these two.
 */
#include "database/CGeDataPLine3D.h"

CGeDataPLine3D::CGeDataPLine3D(const CGeDataPLine3D& other) : mFlag(other.mFlag) {
    for (int i = 0; i < other.numPoints(); ++i) appendPoint(other.pointAt(i));
}

CGeDataPLine3D& CGeDataPLine3D::operator=(const CGeDataPLine3D& other) {
    // Without this check, clearPoints would free the points about to be copied.
    if (this == &other) return *this;
    clearPoints();
    for (int i = 0; i < other.numPoints(); ++i) appendPoint(other.pointAt(i));
    mFlag = other.mFlag;
    return *this;
}

CGeDataPLine3D::~CGeDataPLine3D() { clearPoints(); }

void CGeDataPLine3D::appendPoint(const CGeDataPoint3D& point) { mPoints.append(new CGeDataPoint3D(point)); }

void CGeDataPLine3D::clearPoints() {
    for (int i = 0; i < mPoints.length(); ++i) delete mPoints[i];
    // Deleted pointers must not stay behind, or the next clear would free them again.
    mPoints.removeAll();
}
