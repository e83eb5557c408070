/*
 * Draws an upright curved face with an optional image and files its geometry and image path. The
 * draw sets the image first and then tells arcFace whether to use it, so an empty path gives an
 * untextured face. Both copy operations go through copyFields, which must therefore name each
 * member.
 */
#include "shapes/HvSpArcRectFace.h"

#include "database/RkGiGeometry.h"
#include "database/RkGiWorldDraw.h"
#include "shapes/ShapeFiling.h"

#include <cstring>
#include <numbers>

HVRX_DEFINE_CONCRETE_CLASS(HvSpArcRectFace, HvShapeSymbol, 1)

HvSpArcRectFace::HvSpArcRectFace() : mAngleStep(std::numbers::pi / 18) {}

// mAngleStep has no default in the class, so here it gets its first value from copyFields.
HvSpArcRectFace::HvSpArcRectFace(const HvSpArcRectFace& other) : HvShapeSymbol() { copyFields(other); }

HvSpArcRectFace& HvSpArcRectFace::operator=(const HvSpArcRectFace& other) {
    if (this != &other) copyFields(other);
    return *this;
}

void HvSpArcRectFace::copyFields(const HvSpArcRectFace& other) {
    shapefiling::copyShapeBase(*this, other);
    mCentre = other.mCentre;
    mRadius = other.mRadius;
    mHeight = other.mHeight;
    mAngleStep = other.mAngleStep;
    mStartAngle = other.mStartAngle;
    mEndAngle = other.mEndAngle;
    // Copies the whole fixed field, terminator included, so no length is needed.
    std::memcpy(mImagePath, other.mImagePath, kPathSize);
    mImageWidth = other.mImageWidth;
    mImageHeight = other.mImageHeight;
}

void HvSpArcRectFace::ImagePath(const char* path) { shapefiling::setNarrowField(mImagePath, kPathSize, path); }

int HvSpArcRectFace::subWorldDraw(RkGiWorldDraw* draw) {
    bool textured = mImagePath[0] != '\0';
    // The image must be announced before the face that uses it; `textured` carries the same
    // decision on to arcFace.
    if (textured) draw->worldGeometry()->faceImageSized(mImagePath, mImageWidth, mImageHeight);
    draw->worldGeometry()->arcFace(mCentre, mStartAngle, mEndAngle, mRadius, mHeight, mAngleStep, textured);
    return 1;
}

Vand::ErrorStatus HvSpArcRectFace::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    Vand::ErrorStatus status = shapefiling::writeShapeHeader(*this, filer, kVersion);
    if (status != Vand::eOk) return status;
    // The step comes before the two angles in this record; fileInFields reads in the same order,
    // and moving one side alone would swap values without an error.
    filer->writePoint3d(mCentre);
    filer->writeDouble(mRadius);
    filer->writeDouble(mHeight);
    filer->writeDouble(mAngleStep);
    filer->writeDouble(mStartAngle);
    filer->writeDouble(mEndAngle);
    shapefiling::writeNarrowField(filer, mImagePath);
    return filer->filerStatus();
}

Vand::ErrorStatus HvSpArcRectFace::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled(1, 1);
    int16_t version = 0;
    Vand::ErrorStatus status = shapefiling::readShapeHeader(*this, filer, kVersion, version);
    if (status != Vand::eOk) return status;
    if (version == 1) {
        filer->readPoint3d(&mCentre);
        filer->readDouble(&mRadius);
        filer->readDouble(&mHeight);
        filer->readDouble(&mAngleStep);
        filer->readDouble(&mStartAngle);
        filer->readDouble(&mEndAngle);
        // The limit of kPathSize - 1, 252 bytes, leaves room for the terminator in the 253-byte
        // field.
        shapefiling::readNarrowField(filer, mImagePath, kPathSize, kPathSize - 1);
    }
    return filer->filerStatus();
}
