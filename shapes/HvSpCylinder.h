#pragma once

#include "database/HvDbEntity.h"
#include "geometry/RkGePoint.h"
#include "shapes/SolidpartsExport.h"

class RkDbExtents;

// An upright cylinder: the centre of its base circle, a radius and a height
// along +Z, with an optional image on its faces.
class SOLIDPARTS_API HvSpCylinder : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpCylinder)

public:
    static constexpr int16_t kVersion = 1;
    static constexpr size_t kImagePathSize = 253;

    // Centre at the origin, radius and height 0, no image.
    HvSpCylinder();
    HvSpCylinder(const HvSpCylinder& other);
    HvSpCylinder& operator=(const HvSpCylinder& other);
    ~HvSpCylinder() override = default;

    RkGePoint Center() const { return mCenter; }
    void Center(RkGePoint centre);
    double Radius() const { return mRadius; }
    void Radius(double radius);
    double Height() const { return mHeight; }
    void Height(double height);
    const char* ImagePath() const { return mImagePath; }
    // Copies the path into the field (at most 252 bytes, never inside a character).
    void ImagePath(const char* path);

    // The cylinder, then the image six times when there is one; 1.
    int subWorldDraw(RkGiWorldDraw* draw) override;
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    // Moves the centre by the matrix; radius, height and entity matrices stay. eOk.
    Vand::ErrorStatus transformBy(const RkGeMatrix& matrix) override;
    bool subgetToolTip(wchar_t* text) override;
    // The box around the cylinder; true.
    bool subGetBounds(RkDbExtents& extents) const override;

private:
    void copyFields(const HvSpCylinder& other);

    RkGePoint mCenter;
    double mRadius = 0.0;
    double mHeight = 0.0;
    char mImagePath[kImagePathSize] = {};
};
