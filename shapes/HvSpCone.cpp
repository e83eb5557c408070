/*
 * Passes a centre, a radius and a height to the cone drawing and files those three values. The
 * record opens with the version-first header, where the circle, the cylinder and the combined box
 * use the shape header, so writer and reader here must keep to the same pair of helpers.
 */
#include "shapes/HvSpCone.h"

#include "database/RkGiGeometry.h"
#include "database/RkGiWorldDraw.h"
#include "shapes/ShapeFiling.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSpCone, HvShapeSymbol, 1)

HvSpCone::HvSpCone() = default;

HvSpCone::HvSpCone(const HvSpCone& other) : HvShapeSymbol() { *this = other; }

HvSpCone& HvSpCone::operator=(const HvSpCone& other) {
    if (this == &other) return *this;
    shapefiling::copyShapeBase(*this, other);
    mCenter = other.mCenter;
    mRadius = other.mRadius;
    mHeight = other.mHeight;
    return *this;
}

int HvSpCone::subWorldDraw(RkGiWorldDraw* draw) {
    draw->worldGeometry()->cone(mCenter, mRadius, mHeight);
    return 1;
}

Vand::ErrorStatus HvSpCone::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    Vand::ErrorStatus status = shapefiling::writeVersionFirstHeader(*this, filer, kVersion);
    if (status != Vand::eOk) return status;
    filer->writePoint3d(mCenter);
    filer->writeDouble(mRadius);
    filer->writeDouble(mHeight);
    return filer->filerStatus();
}

Vand::ErrorStatus HvSpCone::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled(1, 1);
    int16_t version = 0;
    Vand::ErrorStatus status = shapefiling::readVersionFirstHeader(*this, filer, kVersion, version);
    if (status != Vand::eOk) return status;
    // A version other than 1 that got past the header reads no fields: the members keep their
    // values and the filer's status is returned.
    if (version == 1) {
        filer->readPoint3d(&mCenter);
        filer->readDouble(&mRadius);
        filer->readDouble(&mHeight);
    }
    return filer->filerStatus();
}
