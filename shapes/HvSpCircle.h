#pragma once

#include "database/HvDbEntity.h"
#include "geometry/RkGePoint.h"
#include "shapes/SolidpartsExport.h"

// A circle around a centre, drawn as a polygon of a number of segments.
class SOLIDPARTS_API HvSpCircle : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpCircle)

public:
    static constexpr int16_t kVersion = 1;

    // Centre at the origin, radius 0, line mode off, 36 segments.
    HvSpCircle();
    HvSpCircle(const HvSpCircle& other);
    HvSpCircle& operator=(const HvSpCircle& other);
    ~HvSpCircle() override = default;

    RkGePoint Center() const { return mCenter; }
    void Center(const RkGePoint& centre);
    double Radius() const { return mRadius; }
    void Radius(double radius);
    // The segment count.
    int Num() const { return mSegments; }
    void Num(int segments);
    int IsLineMode() const { return mLineMode ? 1 : 0; }
    void IsLineMode(int flag);

    // The result of the circle drawing; 0 without drawing for fewer than one segment.
    int subWorldDraw(RkGiWorldDraw* draw) override;
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    // Moves the centre by the matrix; radius and entity matrices stay. eOk.
    Vand::ErrorStatus transformBy(const RkGeMatrix& matrix) override;

private:
    RkGePoint mCenter;
    double mRadius = 0.0;
    bool mLineMode = false;
    int mSegments = 36;
};
