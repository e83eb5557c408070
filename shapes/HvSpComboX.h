#pragma once

#include "database/HvDbEntity.h"
#include "geometry/RkGePoint.h"
#include "shapes/SolidpartsExport.h"

class RkDbExtents;

// The combined box: a half-transparent cylinder with a square box standing on its top.
class SOLIDPARTS_API HvSpComboX : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpComboX)

public:
    static constexpr int16_t kVersion = 1;

    // Centre at the origin, all sizes 0.
    HvSpComboX();
    HvSpComboX(const HvSpComboX& other);
    HvSpComboX& operator=(const HvSpComboX& other);
    ~HvSpComboX() override = default;

    RkGePoint Center() const { return mCenter; }
    void Center(RkGePoint centre);
    // Radius and height of the cylinder.
    double Radius() const { return mRadius; }
    void Radius(double radius);
    double Height() const { return mHeight; }
    void Height(double height);
    // Side of the square box (along X and Y) and its height.
    double LengthX() const { return mLengthX; }
    void LengthX(double length);
    double LengthZ() const { return mLengthZ; }
    void LengthZ(double length);

    // Draws a temporary cylinder (transparency 50, colour 5), then a temporary
    // box on its top, each through its own worldDraw; 1 whatever they answer.
    int subWorldDraw(RkGiWorldDraw* draw) override;
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    bool subgetToolTip(wchar_t* text) override;
    // The box around both parts; true.
    bool subGetBounds(RkDbExtents& extents) const override;

private:
    void copyFields(const HvSpComboX& other);

    RkGePoint mCenter;
    double mRadius = 0.0;
    double mHeight = 0.0;
    double mLengthX = 0.0;
    double mLengthZ = 0.0;
};
