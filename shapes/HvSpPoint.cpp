/*
 * Keeps a set of separately allocated points, draws them in one call and files them. Assignment,
 * the copy constructor and the array setter all go through shapefiling::copyRecords, so the set
 * holds point objects of its own, and the destructor deletes them through pointRelease.
 */
#include "shapes/HvSpPoint.h"

#include "database/RkGiGeometry.h"
#include "database/RkGiWorldDraw.h"
#include "shapes/ShapeFiling.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSpPoint, HvShapeSymbol, 1)

HvSpPoint::HvSpPoint() = default;

HvSpPoint::HvSpPoint(const HvSpPoint& other) : HvShapeSymbol() { *this = other; }

HvSpPoint& HvSpPoint::operator=(const HvSpPoint& other) {
    if (this == &other) return *this;
    shapefiling::copyShapeBase(*this, other);
    // Copying the bare pointers would leave two sets deleting the same points.
    shapefiling::copyRecords(mPoints, other.mPoints);
    return *this;
}

HvSpPoint::~HvSpPoint() { pointRelease(); }

void HvSpPoint::pointRelease() { shapefiling::releaseRecords(mPoints); }

void HvSpPoint::pointArray(const KtArray<RkGePoint*>& points) {
    assertWriteEnabled(1, 1);
    shapefiling::copyRecords(mPoints, points);
}

int HvSpPoint::subWorldDraw(RkGiWorldDraw* draw) {
    draw->worldGeometry()->points(mPoints);
    return 1;
}

Vand::ErrorStatus HvSpPoint::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    // The count is filed in 16 bits, so 65536 points would be written as 0. Checking before the
    // header keeps a refused set from leaving a partial record.
    if (mPoints.length() > shapefiling::kMaxFiledCount) return Vand::eOutOfRange;
    Vand::ErrorStatus status = shapefiling::writeShapeHeader(*this, filer, kVersion);
    if (status != Vand::eOk) return status;
    shapefiling::writePoints(filer, mPoints);
    filer->writeUInt16(static_cast<uint16_t>(mPoints.length()));
    return filer->filerStatus();
}

Vand::ErrorStatus HvSpPoint::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled(1, 1);
    int16_t version = 0;
    Vand::ErrorStatus status = shapefiling::readShapeHeader(*this, filer, kVersion, version);
    if (status != Vand::eOk) return status;
    if (version == 1 && !shapefiling::readPoints(filer, mPoints)) return shapefiling::refuse(filer);
    return filer->filerStatus();
}
