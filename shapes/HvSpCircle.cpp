/*
 * Draws a circle as segments around a centre and files its four values. The setters ask for write
 * access first and then change one member; subWorldDraw hands the members to the geometry at the
 * next draw. fileOutFields and fileInFields mirror each other: shape header first, then centre,
 * radius, line mode and segment count, in that order.
 */
#include "shapes/HvSpCircle.h"

#include "database/RkGiGeometry.h"
#include "database/RkGiWorldDraw.h"
#include "shapes/ShapeFiling.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSpCircle, HvShapeSymbol, 1)

HvSpCircle::HvSpCircle() = default;

HvSpCircle::HvSpCircle(const HvSpCircle& other) : HvShapeSymbol() { *this = other; }

HvSpCircle& HvSpCircle::operator=(const HvSpCircle& other) {
    if (this == &other) return *this;
    shapefiling::copyShapeBase(*this, other);
    mCenter = other.mCenter;
    mRadius = other.mRadius;
    mLineMode = other.mLineMode;
    mSegments = other.mSegments;
    return *this;
}

void HvSpCircle::Center(const RkGePoint& centre) {
    assertWriteEnabled(1, 1);
    mCenter = centre;
}

void HvSpCircle::Radius(double radius) {
    assertWriteEnabled(1, 1);
    mRadius = radius;
}

void HvSpCircle::Num(int segments) {
    assertWriteEnabled(1, 1);
    mSegments = segments;
}

void HvSpCircle::IsLineMode(int flag) {
    assertWriteEnabled(1, 1);
    // A flag other than zero turns line mode on, so a flag of 5 reads back as 1 from IsLineMode.
    mLineMode = flag != 0;
}

int HvSpCircle::subWorldDraw(RkGiWorldDraw* draw) {
    // This test comes before draw is used, so a zero or negative count does not reach circle().
    if (mSegments <= 0) return 0;
    return draw->worldGeometry()->circle(mCenter, mRadius, mLineMode ? 1 : 0, mSegments);
}

Vand::ErrorStatus HvSpCircle::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    Vand::ErrorStatus status = shapefiling::writeShapeHeader(*this, filer, kVersion);
    if (status != Vand::eOk) return status;
    filer->writePoint3d(mCenter);
    filer->writeDouble(mRadius);
    filer->writeUInt16(mLineMode ? 1 : 0);
    // The count is filed in 16 bits, so values from 0 to 65535 come back unchanged, as the default
    // 36 does.
    filer->writeUInt16(static_cast<uint16_t>(mSegments));
    return filer->filerStatus();
}

Vand::ErrorStatus HvSpCircle::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled(1, 1);
    int16_t version = 0;
    Vand::ErrorStatus status = shapefiling::readShapeHeader(*this, filer, kVersion, version);
    if (status != Vand::eOk) return status;
    if (version == 1) {
        filer->readPoint3d(&mCenter);
        filer->readDouble(&mRadius);
        // Both locals start from the present values, so a read that stores nothing leaves the
        // members as they were.
        uint16_t lineMode = mLineMode ? 1 : 0;
        uint16_t segments = static_cast<uint16_t>(mSegments);
        filer->readUInt16(&lineMode);
        filer->readUInt16(&segments);
        mLineMode = lineMode != 0;
        mSegments = segments;
    }
    return filer->filerStatus();
}

Vand::ErrorStatus HvSpCircle::transformBy(const RkGeMatrix& matrix) {
    // The shape moves: it is drawn again at its new place.
    assertWriteEnabled();
    mCenter.transformBy(matrix);
    return Vand::eOk;
}
