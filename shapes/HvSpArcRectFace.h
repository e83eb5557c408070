#pragma once

#include "database/HvDbEntity.h"
#include "geometry/RkGePoint.h"
#include "shapes/SolidpartsExport.h"

// An upright face along an arc: the side of a cylinder section between two
// angles, optionally covered with one image.
class SOLIDPARTS_API HvSpArcRectFace : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpArcRectFace)

public:
    static constexpr int16_t kVersion = 1;
    static constexpr size_t kPathSize = 253;

    // Angle step 10 degrees, image size 1024 x 1024, everything else 0.
    HvSpArcRectFace();
    HvSpArcRectFace(const HvSpArcRectFace& other);
    HvSpArcRectFace& operator=(const HvSpArcRectFace& other);
    ~HvSpArcRectFace() override = default;

    RkGePoint Center() const { return mCentre; }
    void Center(RkGePoint centre) { mCentre = centre; }
    double Radius() const { return mRadius; }
    void Radius(double radius) { mRadius = radius; }
    double Height() const { return mHeight; }
    void Height(double height) { mHeight = height; }
    double DetaAngle() const { return mAngleStep; }
    void DetaAngle(double step) { mAngleStep = step; }
    double StratAngle() const { return mStartAngle; }
    void StratAngle(double angle) { mStartAngle = angle; }
    double EndAngle() const { return mEndAngle; }
    void EndAngle(double angle) { mEndAngle = angle; }
    const char* ImagePath() const { return mImagePath; }
    // Stores the path, cut to the field (252 bytes) without splitting a character.
    void ImagePath(const char* path);
    int ImageWidth() const { return mImageWidth; }
    void ImageWidth(int width) { mImageWidth = width; }
    int ImageHeight() const { return mImageHeight; }
    void ImageHeight(int height) { mImageHeight = height; }

    // The face image when there is one, then the arc face; 1.
    int subWorldDraw(RkGiWorldDraw* draw) override;
    // The image size is not filed: a face read back has 1024 x 1024.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;

private:
    void copyFields(const HvSpArcRectFace& other);

    RkGePoint mCentre;
    double mRadius = 0.0;
    double mHeight = 0.0;
    double mAngleStep;
    double mStartAngle = 0.0;
    double mEndAngle = 0.0;
    char mImagePath[kPathSize] = {};
    int32_t mImageWidth = 1024;
    int32_t mImageHeight = 1024;
};
