#pragma once

#include "database/HvDbEntity.h"
#include "geometry/RkGePoint.h"
#include "runtime/KtArray.h"
#include "shapes/SolidpartsExport.h"

// A set of points in model coordinates. The set owns its point objects.
class SOLIDPARTS_API HvSpPoint : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpPoint)

public:
    static constexpr int16_t kVersion = 1;

    // No points.
    HvSpPoint();
    HvSpPoint(const HvSpPoint& other);
    HvSpPoint& operator=(const HvSpPoint& other);
    // Deletes the points.
    ~HvSpPoint() override;

    // The held points.
    const KtArray<RkGePoint*>* pointArray() const { return &mPoints; }
    // Marks the object changed and holds a new copy of each given point
    // instead of the points held before; null entries are skipped.
    void pointArray(const KtArray<RkGePoint*>& points);

    // The points; 1.
    int subWorldDraw(RkGiWorldDraw* draw) override;
    // Reads the points; a count larger than the bytes left fails the filer and keeps the points.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;
    // Writes the count, the points and the count again; eOutOfRange and
    // nothing written for more than 65535 points.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;

protected:
    // Deletes every held point and empties the array.
    void pointRelease();

private:
    KtArray<RkGePoint*> mPoints{0, 8};
};
