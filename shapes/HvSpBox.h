#pragma once

#include "database/DbObjectId.h"
#include "database/HvDbEntity.h"
#include "geometry/RkGePoint.h"
#include "shapes/SolidpartsExport.h"

class RkDbExtents;

// An axis-aligned box standing on its centre point: x and y of the centre are
// the middle of the box, z its lowest level. An optional image goes on all six faces.
class SOLIDPARTS_API HvSpBox : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpBox)

public:
    static constexpr int16_t kVersion = 1;
    // Bytes of the narrow image-path field, terminating NUL included.
    static constexpr size_t kImagePathSize = 253;

    // Centre at the origin, lengths 0, no image, no face identifiers.
    HvSpBox();
    HvSpBox(const HvSpBox& other);
    HvSpBox& operator=(const HvSpBox& other);
    ~HvSpBox() override = default;

    RkGePoint Center() const { return mCenter; }
    void Center(RkGePoint centre);
    double LengthX() const { return mLengthX; }
    void LengthX(double length);
    double LengthY() const { return mLengthY; }
    void LengthY(double length);
    double LengthZ() const { return mLengthZ; }
    void LengthZ(double length);
    // The image path, narrow text in the ANSI code page.
    const char* ImagePath() const { return mImagePath; }
    // Copies the path into the field (at most 252 bytes, never inside a character).
    void ImagePath(const char* path);
    // Stores the six face identifiers; from then on the box draws nothing.
    void ImagePath(DbObjectId& face1, DbObjectId& face2, DbObjectId& face3, DbObjectId& face4, DbObjectId& face5,
                   DbObjectId& face6);
    // The face identifier i (0-5).
    const DbObjectId& FaceId(int i) const { return mFaceIds[i]; }
    // 1 once the six face identifiers were given.
    int FaceIdsSet() const { return mFaceIdsSet; }

    // The box (unless the face identifiers are set), then the image on all six faces; 1.
    int subWorldDraw(RkGiWorldDraw* draw) override;
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    // Moves the centre by the matrix; sizes and entity matrices stay. eOk.
    Vand::ErrorStatus transformBy(const RkGeMatrix& matrix) override;
    // The standard entity tool tip; true.
    bool subgetToolTip(wchar_t* text) override;
    // The box around the solid; true.
    bool subGetBounds(RkDbExtents& extents) const override;

private:
    void copyFields(const HvSpBox& other);

    RkGePoint mCenter;
    double mLengthX = 0.0;
    double mLengthY = 0.0;
    double mLengthZ = 0.0;
    char mImagePath[kImagePathSize] = {};
    DbObjectId mFaceIds[6];
    int mFaceIdsSet = 0;
};
