/*
 * Holds the values of an arc, passes them to the graphics system for drawing and files them after
 * the common shape header. The setters call assertWriteEnabled before they store, so a change is
 * announced before it happens. Writing and reading must keep the same field order, because the
 * record carries no field names.
 */
#include "shapes/HvSpArc.h"

#include "database/RkGiGeometry.h"
#include "database/RkGiWorldDraw.h"
#include "shapes/ShapeFiling.h"

#include <cmath>

HVRX_DEFINE_CONCRETE_CLASS(HvSpArc, HvShapeSymbol, 1)

HvSpArc::HvSpArc() = default;

// The members have their class defaults by now, and the assignment then copies the shared shape
// state and the arc's own values.
HvSpArc::HvSpArc(const HvSpArc& other) : HvShapeSymbol() { *this = other; }

HvSpArc& HvSpArc::operator=(const HvSpArc& other) {
    if (this == &other) return *this;
    shapefiling::copyShapeBase(*this, other);
    mCenter = other.mCenter;
    mStartAngle = other.mStartAngle;
    mEndAngle = other.mEndAngle;
    mRadius = other.mRadius;
    mAngleStep = other.mAngleStep;
    mLineMode = other.mLineMode;
    return *this;
}

void HvSpArc::ArcCenter(const RkGePoint& centre) {
    assertWriteEnabled(1, 1);
    mCenter = centre;
}

void HvSpArc::StartAngle(double angle) {
    assertWriteEnabled(1, 1);
    mStartAngle = angle;
}

void HvSpArc::EndAngle(double angle) {
    assertWriteEnabled(1, 1);
    mEndAngle = angle;
}

void HvSpArc::Radius(double radius) {
    assertWriteEnabled(1, 1);
    mRadius = radius;
}

void HvSpArc::Delta_Angle(double step) {
    assertWriteEnabled(1, 1);
    mAngleStep = step;
}

void HvSpArc::IsLineMode(int flag) {
    assertWriteEnabled(1, 1);
    mLineMode = flag != 0;
}

int HvSpArc::subWorldDraw(RkGiWorldDraw* draw) {
    // Written as a negated comparison so that NaN is refused along with 0 and negative steps;
    // isfinite then rules out infinity. With the default step of pi/36, a quarter turn spans 18
    // steps.
    if (!(mAngleStep > 0.0) || !std::isfinite(mAngleStep)) return 0;
    return draw->worldGeometry()->arc(mCenter, mStartAngle, mEndAngle, mRadius, mAngleStep, mLineMode ? 1 : 0);
}

Vand::ErrorStatus HvSpArc::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    Vand::ErrorStatus status = shapefiling::writeShapeHeader(*this, filer, kVersion);
    if (status != Vand::eOk) return status;
    filer->writePoint3d(mCenter);
    filer->writeDouble(mStartAngle);
    filer->writeDouble(mEndAngle);
    filer->writeDouble(mRadius);
    filer->writeDouble(mAngleStep);
    filer->writeUInt16(mLineMode ? 1 : 0);
    return filer->filerStatus();
}

Vand::ErrorStatus HvSpArc::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled(1, 1);
    int16_t version = 0;
    Vand::ErrorStatus status = shapefiling::readShapeHeader(*this, filer, kVersion, version);
    if (status != Vand::eOk) return status;
    if (version == 1) {
        filer->readPoint3d(&mCenter);
        filer->readDouble(&mStartAngle);
        filer->readDouble(&mEndAngle);
        filer->readDouble(&mRadius);
        filer->readDouble(&mAngleStep);
        // Filed as a 16-bit number, so it is read through a temporary. Starting from the present
        // mode gives the variable a defined value even if the read stores nothing.
        uint16_t lineMode = mLineMode ? 1 : 0;
        filer->readUInt16(&lineMode);
        mLineMode = lineMode != 0;
    }
    return filer->filerStatus();
}
