#pragma once

#include "database/HvDbEntity.h"
#include "geometry/RkGePoint.h"
#include "shapes/SolidpartsExport.h"

// A single triangle given by three corners and a line-mode flag.
class SOLIDPARTS_API HvSpTriangle : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpTriangle)

public:
    static constexpr int16_t kVersion = 1;

    // Corners at the origin, line mode 0.
    HvSpTriangle();
    HvSpTriangle(const HvSpTriangle& other);
    HvSpTriangle& operator=(const HvSpTriangle& other);
    ~HvSpTriangle() override = default;

    // Corner `index` (0 to 2); the origin outside that range.
    RkGePoint points(int index) const;
    // Marks the object changed and sets corner `index`; other indices are ignored.
    void points(int index, RkGePoint point);
    // Marks the object changed and sets all three corners.
    void points(RkGePoint first, RkGePoint second, RkGePoint third);
    int IsLineMode() const { return mLineMode; }
    // Marks the object changed and stores the line mode.
    void IsLineMode(int lineMode);

    // The area by Heron's formula; 0 (never NaN) for a degenerate triangle.
    double GetArea() const;

    // The triangle with its line mode; 1.
    int subWorldDraw(RkGiWorldDraw* draw) override;
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;

private:
    RkGePoint mCorners[3];
    int32_t mLineMode = 0;
};
