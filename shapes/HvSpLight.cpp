/*
 * Holds the settings of a light source, passes them to the geometry's light call at each draw and
 * files them. The setters ask for write access and store one value as given; SetPosition also
 * moves the shape matrix. The record is the HvSpShape part followed by a version number and the
 * light's own fields, in one order shared by fileOutFields and fileInFields. The light number
 * differs from the other fields: no setter here changes it, but drawing can.
 */
#include "shapes/HvSpLight.h"

#include "database/RkDbExtents.h"
#include "database/RkGiGeometry.h"
#include "database/RkGiWorldDraw.h"
#include "database/filer/RkDbFiler.h"
#include "geometry/RkGeMatrix.h"
#include "geometry/RkGeVector.h"
#include "shapes/ShapeFiling.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSpLight, HvSpShape, 1)

HvSpLight::HvSpLight() = default;

HvSpLight::HvSpLight(const HvSpLight& other) : HvSpShape() { copyFields(other); }

HvSpLight& HvSpLight::operator=(const HvSpLight& other) {
    if (this != &other) copyFields(other);
    return *this;
}

// The base part is copied in here too, so the copy constructor and the assignment need only this
// one call. A new member has to be added here and in both filing methods.
void HvSpLight::copyFields(const HvSpLight& other) {
    shapefiling::copyShapeBase(*this, other);
    mPosition = other.mPosition;
    mLuminance = other.mLuminance;
    mLightType = other.mLightType;
    mConstantAttenuation = other.mConstantAttenuation;
    mLinearAttenuation = other.mLinearAttenuation;
    mQuadraticAttenuation = other.mQuadraticAttenuation;
    mSpotCutoff = other.mSpotCutoff;
    mSpotExponent = other.mSpotExponent;
    mDirection = other.mDirection;
    mAmbient = other.mAmbient;
    mDiffuse = other.mDiffuse;
    mSpecular = other.mSpecular;
    mLightNumber = other.mLightNumber;
    mShowGeometry = other.mShowGeometry;
}

void HvSpLight::SetPosition(const RkGePoint& position) {
    assertWriteEnabled(1, 1);
    mPosition = position;
    // The position is kept twice: in mPosition, for the light call and the record, and as the
    // translation of the shape matrix. Position (4, 5, 6) gives the translation (4, 5, 6);
    // changing one without the other would let them drift apart.
    GetHvDbShapeMartix().setTranslation(RkGeVector(position.x, position.y, position.z));
}

void HvSpLight::SetLightType(LightType type) {
    assertWriteEnabled(1, 1);
    mLightType = type;
}

void HvSpLight::SetLuminance(double luminance) {
    assertWriteEnabled(1, 1);
    mLuminance = luminance;
}

void HvSpLight::SetConstantAttenuation(double value) {
    assertWriteEnabled(1, 1);
    mConstantAttenuation = value;
}

void HvSpLight::SetLinearAttenuation(double value) {
    assertWriteEnabled(1, 1);
    mLinearAttenuation = value;
}

void HvSpLight::SetQuadraticAttenuation(double value) {
    assertWriteEnabled(1, 1);
    mQuadraticAttenuation = value;
}

void HvSpLight::SetSpotCutoff(double value) {
    assertWriteEnabled(1, 1);
    mSpotCutoff = value;
}

void HvSpLight::SetSpotExponent(double value) {
    assertWriteEnabled(1, 1);
    mSpotExponent = value;
}

void HvSpLight::SetDirection(const RkGePoint& direction) {
    assertWriteEnabled(1, 1);
    // The direction is held as a point and is not normalised here, so (0, 0, -2) keeps its length
    // of 2.
    mDirection = direction;
}

void HvSpLight::SetLightAmbint(const RkGePoint& colour) {
    assertWriteEnabled(1, 1);
    mAmbient = colour;
}

void HvSpLight::SetLightDiffuse(const RkGePoint& colour) {
    assertWriteEnabled(1, 1);
    mDiffuse = colour;
}

void HvSpLight::SetLightSpe(const RkGePoint& colour) {
    assertWriteEnabled(1, 1);
    mSpecular = colour;
}

void HvSpLight::SetIsShowGeo(int show) {
    assertWriteEnabled(1, 1);
    mShowGeometry = show;
}

int HvSpLight::subWorldDraw(RkGiWorldDraw* draw) {
    // The light call works on a local copy of the number, and the result is stored back
    // afterwards. A number set during one draw is thus passed in again at the next one and goes
    // into the record. This store does not call assertWriteEnabled, unlike the setters.
    int lightNumber = mLightNumber;
    draw->worldGeometry()->light(mPosition, mShowGeometry, lightNumber, mLightType, mAmbient, mDiffuse, mSpecular,
                                 GetHvDbShapeEntityMartix(), mConstantAttenuation, mLinearAttenuation,
                                 mQuadraticAttenuation, mSpotCutoff, mSpotExponent, mDirection);
    mLightNumber = lightNumber;
    return 1;
}

bool HvSpLight::subGetBounds(RkDbExtents& extents) const {
    // The corners are constants: neither the position nor the show-geometry setting has an effect
    // on them.
    extents.set(RkGePoint(1, 1, 1), RkGePoint(0, 0, 0));
    return true;
}

Vand::ErrorStatus HvSpLight::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    Vand::ErrorStatus status = HvSpShape::fileOutFields(filer);
    // If the base part fails, its status is returned and nothing of the light itself is written.
    if (status != Vand::eOk) return status;
    filer->writeInt16(kLightVersion);
    filer->writePoint3d(mPosition);
    filer->writeDouble(mLuminance);
    // The type takes one byte in the record, so the values of LightType have to stay within 0 to
    // 255.
    filer->writeUInt8(static_cast<uint8_t>(mLightType));
    filer->writeDouble(mConstantAttenuation);
    filer->writeDouble(mLinearAttenuation);
    filer->writeDouble(mQuadraticAttenuation);
    filer->writeDouble(mSpotCutoff);
    filer->writeDouble(mSpotExponent);
    filer->writePoint3d(mDirection);
    filer->writePoint3d(mAmbient);
    filer->writePoint3d(mDiffuse);
    filer->writePoint3d(mSpecular);
    filer->writeInt32(mLightNumber);
    filer->writeBoolean(mShowGeometry);
    return filer->filerStatus();
}

Vand::ErrorStatus HvSpLight::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled(1, 1);
    Vand::ErrorStatus status = HvSpShape::fileInFields(filer);
    if (status != Vand::eOk) return status;
    int16_t version = 0;
    filer->readInt16(&version);
    // This comes before the first field, so a record of a higher version leaves the light's own
    // members untouched. The base part has already been read by then.
    if (version > kLightVersion) return Vand::eNewerVersion;
    if (version == 1) {
        filer->readPoint3d(&mPosition);
        filer->readDouble(&mLuminance);
        // The byte is read into a local because readUInt8 needs a uint8_t to write to; the cast
        // then turns it back into the enum.
        uint8_t type = 0;
        filer->readUInt8(&type);
        mLightType = static_cast<LightType>(type);
        filer->readDouble(&mConstantAttenuation);
        filer->readDouble(&mLinearAttenuation);
        filer->readDouble(&mQuadraticAttenuation);
        filer->readDouble(&mSpotCutoff);
        filer->readDouble(&mSpotExponent);
        filer->readPoint3d(&mDirection);
        filer->readPoint3d(&mAmbient);
        filer->readPoint3d(&mDiffuse);
        filer->readPoint3d(&mSpecular);
        filer->readInt32(&mLightNumber);
        filer->readBoolean(&mShowGeometry);
    }
    return filer->filerStatus();
}
