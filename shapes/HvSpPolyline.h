#pragma once

#include "database/HvDbEntity.h"
#include "geometry/RkGePoint.h"
#include "runtime/KtArray.h"
#include "shapes/SolidpartsExport.h"

// An open or closed polyline in model coordinates. It owns its point objects.
class SOLIDPARTS_API HvSpPolyline : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpPolyline)

public:
    static constexpr int16_t kVersion = 1;

    // No points, open, line mode 1.
    HvSpPolyline();
    HvSpPolyline(const HvSpPolyline& other);
    HvSpPolyline& operator=(const HvSpPolyline& other);
    // Deletes the points.
    ~HvSpPolyline() override;

    // The held points.
    const KtArray<RkGePoint*>* PointArray() const { return &mPoints; }
    // Marks the object changed and holds copies of the given points instead of those held before.
    void PointArray(const KtArray<RkGePoint>& points);
    // The same from point pointers; null entries are skipped.
    void PointArray(const KtArray<RkGePoint*>& points);
    // The held point at `index`; null outside the held points.
    RkGePoint* PointByIndex(int index) const;
    // The flags; the setters store without marking the object changed.
    int IsClose() const { return mClose; }
    void IsClose(int close) { mClose = close; }
    int IsLineMode() const { return mLineMode; }
    void IsLineMode(int lineMode) { mLineMode = lineMode; }

    // The polyline with its close flag and line mode; 1.
    int subWorldDraw(RkGiWorldDraw* draw) override;
    // A count larger than the bytes left fails the filer and keeps the points.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;
    // eOutOfRange and nothing written for more than 65535 points.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;

private:
    void pointerRelease();

    KtArray<RkGePoint*> mPoints{0, 8};
    int mClose = 0;
    int mLineMode = 1;
};
