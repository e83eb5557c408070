/*
 * Draws a cylinder with an optional image and files its sizes and image path. The path lives in a
 * fixed array inside the object, so there is no separate memory to own or free. subWorldDraw and
 * subGetBounds use the same centre, radius and height, and the centre is the lowest level of the
 * solid.
 */
#include "shapes/HvSpCylinder.h"

#include "database/RkDbExtents.h"
#include "database/RkGiGeometry.h"
#include "database/RkGiWorldDraw.h"
#include "shapes/ShapeFiling.h"

#include <cstring>

HVRX_DEFINE_CONCRETE_CLASS(HvSpCylinder, HvShapeSymbol, 1)

HvSpCylinder::HvSpCylinder() = default;

HvSpCylinder::HvSpCylinder(const HvSpCylinder& other) : HvShapeSymbol() { *this = other; }

HvSpCylinder& HvSpCylinder::operator=(const HvSpCylinder& other) {
    if (this == &other) return *this;
    shapefiling::copyShapeBase(*this, other);
    copyFields(other);
    return *this;
}

void HvSpCylinder::copyFields(const HvSpCylinder& other) {
    mCenter = other.mCenter;
    mRadius = other.mRadius;
    mHeight = other.mHeight;
    // The whole array is copied, bytes after the terminating NUL included, so the length of the
    // path does not matter. sizeof gives the full 253 because mImagePath is an array member, not a
    // pointer.
    std::memcpy(mImagePath, other.mImagePath, sizeof mImagePath);
}

void HvSpCylinder::Center(RkGePoint centre) {
    assertWriteEnabled(1, 1);
    mCenter = centre;
}

void HvSpCylinder::Radius(double radius) {
    assertWriteEnabled(1, 1);
    mRadius = radius;
}

void HvSpCylinder::Height(double height) {
    assertWriteEnabled(1, 1);
    mHeight = height;
}

void HvSpCylinder::ImagePath(const char* path) {
    assertWriteEnabled(1, 1);
    shapefiling::setNarrowField(mImagePath, kImagePathSize, path);
}

int HvSpCylinder::subWorldDraw(RkGiWorldDraw* draw) {
    RkGiWorldGeometry* geometry = draw->worldGeometry();
    geometry->cylinder(mCenter, mRadius, mHeight);
    // An empty path is recognised by its first byte, and then no texture call is made. Otherwise
    // the one path fills all six arguments.
    if (mImagePath[0] != '\0') {
        geometry->boxTexture(mImagePath, mImagePath, mImagePath, mImagePath, mImagePath, mImagePath);
    }
    return 1;
}

Vand::ErrorStatus HvSpCylinder::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    Vand::ErrorStatus status = shapefiling::writeShapeHeader(*this, filer, kVersion);
    if (status != Vand::eOk) return status;
    filer->writePoint3d(mCenter);
    filer->writeDouble(mRadius);
    filer->writeDouble(mHeight);
    shapefiling::writeNarrowField(filer, mImagePath);
    return filer->filerStatus();
}

Vand::ErrorStatus HvSpCylinder::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled(1, 1);
    int16_t version = 0;
    Vand::ErrorStatus status = shapefiling::readShapeHeader(*this, filer, kVersion, version);
    if (status != Vand::eOk) return status;
    if (version == 1) {
        filer->readPoint3d(&mCenter);
        filer->readDouble(&mRadius);
        filer->readDouble(&mHeight);
        shapefiling::readNarrowField(filer, mImagePath, kImagePathSize, 255);
    }
    return filer->filerStatus();
}

Vand::ErrorStatus HvSpCylinder::transformBy(const RkGeMatrix& matrix) {
    // The shape moves: it is drawn again at its new place.
    assertWriteEnabled();
    // Only the centre goes through the matrix: scaling by 2 about the origin takes centre (3, 0,
    // 0) to (6, 0, 0), while a radius of 1 stays 1.
    mCenter.transformBy(matrix);
    return Vand::eOk;
}

bool HvSpCylinder::subgetToolTip(wchar_t* text) {
    RkDbEntity::subgetToolTip(text);
    return true;
}

bool HvSpCylinder::subGetBounds(RkDbExtents& extents) const {
    // Centre (10, 20, 0), radius 3 and height 8 give the corners (7, 17, 0) and (13, 23, 8).
    extents.set(RkGePoint(mCenter.x - mRadius, mCenter.y - mRadius, mCenter.z),
                RkGePoint(mCenter.x + mRadius, mCenter.y + mRadius, mCenter.z + mHeight));
    return true;
}
