/*
 * Stores a viewpoint as a database object and files it. The record is the RkDbObject part, then a
 * version number of its own, then position, target and up vector, and the reader has to take them
 * in that order.
 */
#include "shapes/HvSpEyePoint.h"

#include "database/filer/RkDbFiler.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSpEyePoint, RkDbObject, 1)

HvSpEyePoint::HvSpEyePoint() = default;

HvSpEyePoint::HvSpEyePoint(const HvSpEyePoint& other)
    : RkDbObject(), mPosition(other.mPosition), mTarget(other.mTarget), mUp(other.mUp) {}

HvSpEyePoint& HvSpEyePoint::operator=(const HvSpEyePoint& other) {
    mPosition = other.mPosition;
    mTarget = other.mTarget;
    mUp = other.mUp;
    return *this;
}

void HvSpEyePoint::setView(const RkGePoint& position, const RkGePoint& target, const RkGeVector& up) {
    mPosition = position;
    mTarget = target;
    mUp = up;
}

Vand::ErrorStatus HvSpEyePoint::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    Vand::ErrorStatus status = RkDbObject::fileOutFields(filer);
    if (status != Vand::eOk) return status;
    filer->writeInt16(kVersion);
    filer->writePoint3d(mPosition);
    filer->writePoint3d(mTarget);
    // The up vector is filed through the point call, component by component; fileInFields turns it
    // back into a vector.
    filer->writePoint3d(RkGePoint(mUp.x, mUp.y, mUp.z));
    return filer->filerStatus();
}

Vand::ErrorStatus HvSpEyePoint::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled(1, 1);
    Vand::ErrorStatus status = RkDbObject::fileInFields(filer);
    if (status != Vand::eOk) return status;
    int16_t version = 0;
    filer->readInt16(&version);
    // A record of a higher version stops here, before the three values are read, so the view stays
    // as it was.
    if (version > kVersion) return Vand::eNewerVersion;
    if (version == 1) {
        filer->readPoint3d(&mPosition);
        filer->readPoint3d(&mTarget);
        RkGePoint up;
        filer->readPoint3d(&up);
        mUp = RkGeVector(up.x, up.y, up.z);
    }
    return filer->filerStatus();
}
