/*
 * Holds a box by a centre point, three lengths and an image path, draws it through the graphics
 * system and files it after the common shape header. The centre lies in the middle of the base,
 * not of the volume: the box reaches half a length to each side in x and y, but its full height
 * upwards from the centre's z. Setters and transformBy call assertWriteEnabled before they touch a
 * value.
 */
#include "shapes/HvSpBox.h"

#include "database/RkDbExtents.h"
#include "database/RkGiGeometry.h"
#include "database/RkGiWorldDraw.h"
#include "shapes/ShapeFiling.h"

#include <cstring>

HVRX_DEFINE_CONCRETE_CLASS(HvSpBox, HvShapeSymbol, 1)

HvSpBox::HvSpBox() = default;

HvSpBox::HvSpBox(const HvSpBox& other) : HvShapeSymbol() { *this = other; }

HvSpBox& HvSpBox::operator=(const HvSpBox& other) {
    if (this == &other) return *this;
    shapefiling::copyShapeBase(*this, other);
    copyFields(other);
    return *this;
}

// Leaves the shared shape state to operator=, which copies it first. A new member must be added
// here, or copies lose it.
void HvSpBox::copyFields(const HvSpBox& other) {
    mCenter = other.mCenter;
    mLengthX = other.mLengthX;
    mLengthY = other.mLengthY;
    mLengthZ = other.mLengthZ;
    std::memcpy(mImagePath, other.mImagePath, sizeof mImagePath);
    for (int i = 0; i < 6; ++i) mFaceIds[i] = other.mFaceIds[i];
    mFaceIdsSet = other.mFaceIdsSet;
}

void HvSpBox::Center(RkGePoint centre) {
    assertWriteEnabled(1, 1);
    mCenter = centre;
}

void HvSpBox::LengthX(double length) {
    assertWriteEnabled(1, 1);
    mLengthX = length;
}

void HvSpBox::LengthY(double length) {
    assertWriteEnabled(1, 1);
    mLengthY = length;
}

void HvSpBox::LengthZ(double length) {
    assertWriteEnabled(1, 1);
    mLengthZ = length;
}

void HvSpBox::ImagePath(const char* path) {
    assertWriteEnabled(1, 1);
    shapefiling::setNarrowField(mImagePath, kImagePathSize, path);
}

void HvSpBox::ImagePath(DbObjectId& face1, DbObjectId& face2, DbObjectId& face3, DbObjectId& face4,
                        DbObjectId& face5, DbObjectId& face6) {
    assertWriteEnabled(1, 1);
    DbObjectId* faces[6] = {&face1, &face2, &face3, &face4, &face5, &face6};
    // Copies the ids out of the caller's variables, which are left unchanged.
    for (int i = 0; i < 6; ++i) mFaceIds[i] = *faces[i];
    mFaceIdsSet = 1;
}

int HvSpBox::subWorldDraw(RkGiWorldDraw* draw) {
    if (mFaceIdsSet != 0) return 1;
    RkGiWorldGeometry* geometry = draw->worldGeometry();
    geometry->box(mCenter, mLengthX, mLengthY, mLengthZ, 0);
    // The one path is given for all six faces, after the box itself has been issued; an empty path
    // leaves the box plain.
    if (mImagePath[0] != '\0') {
        geometry->boxTexture(mImagePath, mImagePath, mImagePath, mImagePath, mImagePath, mImagePath);
    }
    return 1;
}

Vand::ErrorStatus HvSpBox::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    Vand::ErrorStatus status = shapefiling::writeShapeHeader(*this, filer, kVersion);
    if (status != Vand::eOk) return status;
    filer->writePoint3d(mCenter);
    filer->writeDouble(mLengthX);
    filer->writeDouble(mLengthY);
    filer->writeDouble(mLengthZ);
    shapefiling::writeNarrowField(filer, mImagePath);
    return filer->filerStatus();
}

Vand::ErrorStatus HvSpBox::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled(1, 1);
    int16_t version = 0;
    Vand::ErrorStatus status = shapefiling::readShapeHeader(*this, filer, kVersion, version);
    if (status != Vand::eOk) return status;
    if (version == 1) {
        filer->readPoint3d(&mCenter);
        filer->readDouble(&mLengthX);
        filer->readDouble(&mLengthY);
        filer->readDouble(&mLengthZ);
        shapefiling::readNarrowField(filer, mImagePath, kImagePathSize, 255);
    }
    return filer->filerStatus();
}

// Only the centre goes through the matrix. The lengths keep their values and stay parallel to the
// axes, as subGetBounds takes them to be.
Vand::ErrorStatus HvSpBox::transformBy(const RkGeMatrix& matrix) {
    // The shape moves: it is drawn again at its new place.
    assertWriteEnabled();
    mCenter.transformBy(matrix);
    return Vand::eOk;
}

bool HvSpBox::subgetToolTip(wchar_t* text) {
    RkDbEntity::subgetToolTip(text);
    return true;
}

// With centre (10, 20, 5) and lengths 4, 6 and 8, the bounds run from (8, 17, 5) to (12, 23, 13).
bool HvSpBox::subGetBounds(RkDbExtents& extents) const {
    extents.set(RkGePoint(mCenter.x - mLengthX / 2, mCenter.y - mLengthY / 2, mCenter.z),
                RkGePoint(mCenter.x + mLengthX / 2, mCenter.y + mLengthY / 2, mCenter.z + mLengthZ));
    return true;
}
