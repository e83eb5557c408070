/*
 * Shows a cylinder with a square box on top by borrowing two other shapes instead of calling the
 * geometry itself. The members hold only the centre and the sizes; subWorldDraw builds a new
 * HvSpCylinder and HvSpBox from them at each call, so a changed size shows at the next draw.
 * subGetBounds works out the same stack from the same members and has to change along with the
 * drawing.
 */
#include "shapes/HvSpComboX.h"

#include "database/RkDbExtents.h"
#include "database/RkGiWorldDraw.h"
#include "shapes/HvSpBox.h"
#include "shapes/HvSpCylinder.h"
#include "shapes/ShapeFiling.h"

#include <algorithm>

HVRX_DEFINE_CONCRETE_CLASS(HvSpComboX, HvShapeSymbol, 1)

HvSpComboX::HvSpComboX() = default;

HvSpComboX::HvSpComboX(const HvSpComboX& other) : HvShapeSymbol() { *this = other; }

HvSpComboX& HvSpComboX::operator=(const HvSpComboX& other) {
    if (this == &other) return *this;
    shapefiling::copyShapeBase(*this, other);
    copyFields(other);
    return *this;
}

// Assignment and, through it, the copy constructor end here. A new member has to be added here as
// well as in both filing methods, or copies lose it.
void HvSpComboX::copyFields(const HvSpComboX& other) {
    mCenter = other.mCenter;
    mRadius = other.mRadius;
    mHeight = other.mHeight;
    mLengthX = other.mLengthX;
    mLengthZ = other.mLengthZ;
}

void HvSpComboX::Center(RkGePoint centre) {
    assertWriteEnabled(1, 1);
    mCenter = centre;
}

void HvSpComboX::Radius(double radius) {
    assertWriteEnabled(1, 1);
    mRadius = radius;
}

void HvSpComboX::Height(double height) {
    assertWriteEnabled(1, 1);
    mHeight = height;
}

void HvSpComboX::LengthX(double length) {
    assertWriteEnabled(1, 1);
    mLengthX = length;
}

void HvSpComboX::LengthZ(double length) {
    assertWriteEnabled(1, 1);
    mLengthZ = length;
}

int HvSpComboX::subWorldDraw(RkGiWorldDraw* draw) {
    {
        HvSpCylinder cylinder;
        cylinder.setTransparency(50);
        cylinder.setColorIndex(5);
        cylinder.Center(mCenter);
        cylinder.Radius(mRadius);
        cylinder.Height(mHeight);
        cylinder.worldDraw(draw);
    }
    // HvSpBox stands on its centre point, so lifting z by the cylinder height puts its underside
    // on the cylinder's top: centre z 2 and height 5 give 7.
    RkGePoint top = mCenter;
    top.z += mHeight;
    HvSpBox box;
    box.Center(top);
    box.LengthX(mLengthX);
    box.LengthY(mLengthX);
    box.LengthZ(mLengthZ);
    box.worldDraw(draw);
    return 1;
}

Vand::ErrorStatus HvSpComboX::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    Vand::ErrorStatus status = shapefiling::writeShapeHeader(*this, filer, kVersion);
    if (status != Vand::eOk) return status;
    filer->writePoint3d(mCenter);
    filer->writeDouble(mRadius);
    filer->writeDouble(mHeight);
    filer->writeDouble(mLengthX);
    filer->writeDouble(mLengthZ);
    return filer->filerStatus();
}

Vand::ErrorStatus HvSpComboX::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled(1, 1);
    int16_t version = 0;
    Vand::ErrorStatus status = shapefiling::readShapeHeader(*this, filer, kVersion, version);
    if (status != Vand::eOk) return status;
    if (version == 1) {
        filer->readPoint3d(&mCenter);
        filer->readDouble(&mRadius);
        filer->readDouble(&mHeight);
        filer->readDouble(&mLengthX);
        filer->readDouble(&mLengthZ);
    }
    return filer->filerStatus();
}

bool HvSpComboX::subgetToolTip(wchar_t* text) {
    RkDbEntity::subgetToolTip(text);
    return true;
}

bool HvSpComboX::subGetBounds(RkDbExtents& extents) const {
    // The wider part decides. With length X 10, radius 3, height 4, length Z 2 and the centre at
    // the origin, half is max(5, 3) = 5 and the corners are (-5, -5, 0) and (5, 5, 6).
    double half = std::max(mLengthX / 2, mRadius);
    extents.set(RkGePoint(mCenter.x - half, mCenter.y - half, mCenter.z),
                RkGePoint(mCenter.x + half, mCenter.y + half, mCenter.z + mHeight + mLengthZ));
    return true;
}
