/*
 * Draws a sphere from a centre and a radius and files both. The record uses the version-first
 * header calls, so reading and writing must stay on that pair together; a change to one alone
 * would break the field order. Copy construction is built on the assignment, which carries the
 * base fields, centre and radius.
 */
#include "shapes/HvSpSphere.h"

#include "database/RkGiGeometry.h"
#include "database/RkGiWorldDraw.h"
#include "shapes/ShapeFiling.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSpSphere, HvShapeSymbol, 1)

HvSpSphere::HvSpSphere() = default;

HvSpSphere::HvSpSphere(const HvSpSphere& other) : HvShapeSymbol() { *this = other; }

HvSpSphere& HvSpSphere::operator=(const HvSpSphere& other) {
    if (this == &other) return *this;
    shapefiling::copyShapeBase(*this, other);
    mCenter = other.mCenter;
    mRadius = other.mRadius;
    return *this;
}

int HvSpSphere::subWorldDraw(RkGiWorldDraw* draw) {
    draw->worldGeometry()->sphere(mCenter, mRadius);
    return 1;
}

Vand::ErrorStatus HvSpSphere::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    Vand::ErrorStatus status = shapefiling::writeVersionFirstHeader(*this, filer, kVersion);
    if (status != Vand::eOk) return status;
    filer->writePoint3d(mCenter);
    filer->writeDouble(mRadius);
    return filer->filerStatus();
}

Vand::ErrorStatus HvSpSphere::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled(1, 1);
    int16_t version = 0;
    Vand::ErrorStatus status = shapefiling::readVersionFirstHeader(*this, filer, kVersion, version);
    if (status != Vand::eOk) return status;
    // Centre before radius, in the order fileOutFields writes them.
    if (version == 1) {
        filer->readPoint3d(&mCenter);
        filer->readDouble(&mRadius);
    }
    return filer->filerStatus();
}
