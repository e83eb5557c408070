#pragma once

#include "database/HvDbEntity.h"
#include "geometry/RkGePoint.h"
#include "shapes/SolidpartsExport.h"

// An arc around a centre from a start to an end angle (radians), drawn in steps of the angle step.
class SOLIDPARTS_API HvSpArc : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpArc)

public:
    static constexpr int16_t kVersion = 1;
    // The default angle step, 5 degrees.
    static constexpr double kDefaultStep = 3.14159265358979323846 / 36;

    // Centre at the origin, angles and radius 0, angle step pi/36, line mode off.
    HvSpArc();
    HvSpArc(const HvSpArc& other);
    HvSpArc& operator=(const HvSpArc& other);
    ~HvSpArc() override = default;

    RkGePoint ArcCenter() const { return mCenter; }
    void ArcCenter(const RkGePoint& centre);
    double StartAngle() const { return mStartAngle; }
    void StartAngle(double angle);
    double EndAngle() const { return mEndAngle; }
    void EndAngle(double angle);
    double Radius() const { return mRadius; }
    void Radius(double radius);
    double Delta_Angle() const { return mAngleStep; }
    void Delta_Angle(double step);
    // 1 or 0.
    int IsLineMode() const { return mLineMode ? 1 : 0; }
    // Stores whether `flag` is non-zero.
    void IsLineMode(int flag);

    // The result of the arc drawing; 0 without drawing when the angle step is
    // not a positive number (the arc would never end).
    int subWorldDraw(RkGiWorldDraw* draw) override;
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;

private:
    RkGePoint mCenter;
    double mStartAngle = 0.0;
    double mEndAngle = 0.0;
    double mRadius = 0.0;
    double mAngleStep = kDefaultStep;
    bool mLineMode = false;
};
