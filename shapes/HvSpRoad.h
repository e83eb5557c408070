#pragma once

#include "database/HvDbEntity.h"
#include "geometry/RkGePoint.h"
#include "runtime/KtArray.h"
#include "shapes/SolidpartsExport.h"

#include <string>

// A textured road with railings. It is given its centre line, or the closed
// outline of the road, from which every draw derives the centre line and the
// width. The road image is chosen by the row count. It owns its points.
class SOLIDPARTS_API HvSpRoad : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpRoad)

public:
    static constexpr int16_t kVersion = 1;
    static constexpr size_t kPathSize = 253;

    // Width 0, 3.0 per row, one row, no points, no images.
    HvSpRoad();
    HvSpRoad(const HvSpRoad& other);
    HvSpRoad& operator=(const HvSpRoad& other);
    // Deletes the centre-line and outline points.
    ~HvSpRoad() override;

    // The two filed points (0 or 1); the origin for another index.
    RkGePoint points(int index) const;
    void points(int index, RkGePoint point);
    void points(RkGePoint first, RkGePoint second);
    int IsLineMode() const { return mLineMode; }
    void IsLineMode(int lineMode) { mLineMode = lineMode; }
    // The width, truncated toward zero.
    int Wide() const { return static_cast<int>(mWidth); }
    // Stores the width; above 0.0001 (with a width per row above 0.0001) it also sets the row count.
    void Wide(double width);
    // The width per row, truncated toward zero.
    int Wide_each() const { return static_cast<int>(mWidthPerRow); }
    void wide_each(double width) { mWidthPerRow = width; }
    // The exact width.
    double Width() const { return mWidth; }
    int Row() const { return mRows; }
    // Stores the row count; a width not yet set becomes the width per row times the rows.
    void Row(int rows);
    const char* ImagePath_Road() const { return mRoadImage; }
    void ImagePath_Road(const char* path);
    const char* ImagePath_railingSide() const { return mSideRailingImage; }
    void ImagePath_railingSide(const char* path);
    const char* ImagePath_railingMain() const { return mMainRailingImage; }
    void ImagePath_railingMain(const char* path);
    const KtArray<RkGePoint*>* PointArray() const { return &mCentreLine; }
    // Holds copies of the given points; a null entry stays null.
    void PointArray(const KtArray<RkGePoint*>& points);
    const KtArray<RkGePoint*>* PointArray_polyline() const { return &mOutline; }
    void PointArray_polyline(const KtArray<RkGePoint*>& points);

    // The file name of the road image for `rows` rows: "road<rows>.jpeg" in
    // the folder of `path` (the part up to its last separator, kept).
    static std::string GetRoadImagePath(const char* path, int rows);

    // From a non-empty outline, rebuilds the centre line and width first. A
    // road of width 0 or less draws nothing. 1.
    int subWorldDraw(RkGiWorldDraw* draw) override;
    // A point count larger than the bytes left fails the filer and keeps the road.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;
    // eOutOfRange and nothing written for more than 65535 points in a list.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;

protected:
    // Centre line: midpoints of outline points i and n-1-i; width: distance of the first and last.
    void CreateRoad_by_polyline();

private:
    void copyFields(const HvSpRoad& other);

    RkGePoint mPoints[2];
    int32_t mLineMode = 0;
    double mWidth = 0.0;
    double mWidthPerRow = 3.0;
    int32_t mRows = 1;
    char mRoadImage[kPathSize] = {};
    char mSideRailingImage[kPathSize] = {};
    char mMainRailingImage[kPathSize] = {};
    KtArray<RkGePoint*> mCentreLine{0, 8};
    KtArray<RkGePoint*> mOutline{0, 8};
};
