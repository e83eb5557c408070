#pragma once

#include "database/HvDbEntity.h"
#include "geometry/RkGePoint.h"
#include "shapes/SolidpartsExport.h"

// A sphere around its centre. Its record puts the
// version word before the shape-base fields.
class SOLIDPARTS_API HvSpSphere : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpSphere)

public:
    static constexpr int16_t kVersion = 1;

    // Centre at the origin, radius 0.
    HvSpSphere();
    HvSpSphere(const HvSpSphere& other);
    HvSpSphere& operator=(const HvSpSphere& other);
    ~HvSpSphere() override = default;

    // Getters and setters; the setters store without marking the object changed.
    RkGePoint Center() const { return mCenter; }
    void Center(const RkGePoint& centre) { mCenter = centre; }
    double Radius() const { return mRadius; }
    void Radius(double radius) { mRadius = radius; }

    // The sphere; 1.
    int subWorldDraw(RkGiWorldDraw* draw) override;
    // Version first: eNewerVersion above 1 and eVersionZero for 0, before anything else is read.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;

private:
    RkGePoint mCenter;
    double mRadius = 0.0;
};
