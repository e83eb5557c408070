#pragma once

#include "geometry/RkGePoint.h"
#include "shapes/HvSpShape.h"
#include "shapes/SolidpartsExport.h"

// Kinds of light: a directional light (its position taken as a direction), a
// spot light and a point light.
enum LightType : int { kDirectionalLight = 0, kSpotLight = 1, kPointLight = 2 };

// A light source with its colours, attenuation and spot values. The scene
// gives it a light number at its first draw.
class SOLIDPARTS_API HvSpLight : public HvSpShape {
    HVRX_DECLARE_MEMBERS(HvSpLight)

public:
    static constexpr int16_t kLightVersion = 1;

    // Directional, light number -1, geometry shown, every other value 0.
    HvSpLight();
    HvSpLight(const HvSpLight& other);
    HvSpLight& operator=(const HvSpLight& other);
    ~HvSpLight() override = default;

    // Every setter marks the object changed. The position also becomes the
    // translation of the shape matrix.
    void SetPosition(const RkGePoint& position);
    RkGePoint& GetPosition() { return mPosition; }
    void SetLightType(LightType type);
    LightType GetLightType() const { return mLightType; }
    void SetLuminance(double luminance);
    double GetLuminance() const { return mLuminance; }
    void SetConstantAttenuation(double value);
    void SetLinearAttenuation(double value);
    void SetQuadraticAttenuation(double value);
    double GetConstantAttenuation() const { return mConstantAttenuation; }
    double GetLinearAttenuation() const { return mLinearAttenuation; }
    double GetQuadraticAttenuation() const { return mQuadraticAttenuation; }
    void SetSpotCutoff(double value);
    double GetCutOff() const { return mSpotCutoff; }
    void SetSpotExponent(double value);
    double GetExponent() const { return mSpotExponent; }
    void SetDirection(const RkGePoint& direction);
    RkGePoint& GetDirection() { return mDirection; }
    void SetLightAmbint(const RkGePoint& colour);
    RkGePoint& GetLightAmbint() { return mAmbient; }
    void SetLightDiffuse(const RkGePoint& colour);
    RkGePoint& GetLightDiffuse() { return mDiffuse; }
    void SetLightSpe(const RkGePoint& colour);
    RkGePoint& GetLightSpe() { return mSpecular; }
    void SetIsShowGeo(int show);
    int GetIsShowGeo() const { return mShowGeometry; }
    // The number of the light in the scene; -1 until the scene assigns one.
    int GetLightNumber() const { return mLightNumber; }

    // The light with the entity matrix; the scene writes a new number back; 1.
    int subWorldDraw(RkGiWorldDraw* draw) override;
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    // Always the fixed extents minimum (1, 1, 1), maximum (0, 0, 0); true.
    bool subGetBounds(RkDbExtents& extents) const override;

private:
    void copyFields(const HvSpLight& other);

    RkGePoint mPosition;
    double mLuminance = 0;
    LightType mLightType = kDirectionalLight;
    double mConstantAttenuation = 0;
    double mLinearAttenuation = 0;
    double mQuadraticAttenuation = 0;
    double mSpotCutoff = 0;
    double mSpotExponent = 0;
    RkGePoint mDirection;
    RkGePoint mAmbient;
    RkGePoint mDiffuse;
    RkGePoint mSpecular;
    int32_t mLightNumber = -1;
    int32_t mShowGeometry = 1;
};
