#pragma once

#include "database/HvDbEntity.h"
#include "geometry/RkGePoint.h"
#include "runtime/KtArray.h"
#include "shapes/SolidpartsExport.h"

// A four-cornered face that may carry a face image of a given size, with a
// smaller window image pasted into it at a list of pixel positions. It owns
// its window positions.
class SOLIDPARTS_API HvSpRectFace : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpRectFace)

public:
    static constexpr int16_t kVersion = 1;
    static constexpr size_t kPathSize = 200;

    HvSpRectFace();
    HvSpRectFace(const HvSpRectFace& other);
    HvSpRectFace& operator=(const HvSpRectFace& other);
    // Deletes the window positions.
    ~HvSpRectFace() override;

    // Corner `index` (0 to 3); the origin outside that range.
    RkGePoint points(int index) const;
    // Sets corner `index`; other indices are ignored.
    void points(int index, RkGePoint point);
    // Copies four corners from `corners`.
    void points(const RkGePoint* corners);
    // The window positions.
    const KtArray<RkGePoint*>* PointArray() const { return &mWindows; }
    // Marks the object changed and holds copies of the given positions; null entries stay null.
    void PointArray(const KtArray<RkGePoint*>& positions);
    int width() const { return mWidth; }
    void width(int width) { mWidth = width; }
    int height() const { return mHeight; }
    void height(int height) { mHeight = height; }
    RkGePoint vec() const { return mVector; }
    void vec(RkGePoint vector) { mVector = vector; }
    const char* Image_RectFace() const { return mFaceImage; }
    // Stores the path, cut to the field (199 bytes) without splitting a character.
    void Image_RectFace(const char* path);
    const char* Image_Window() const { return mWindowImage; }
    void Image_Window(const char* path);

    // Face image, pasted windows, then the quad; 1.
    int subWorldDraw(RkGiWorldDraw* draw) override;
    // A position count larger than the bytes left fails the filer and keeps the positions.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;
    // eOutOfRange and nothing written for more than 65535 window positions.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;

private:
    void copyFields(const HvSpRectFace& other);
    void releaseWindows();

    RkGePoint mCorners[4];
    KtArray<RkGePoint*> mWindows{0, 8};
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    RkGePoint mVector;
    char mFaceImage[kPathSize] = {};
    char mWindowImage[kPathSize] = {};
};
