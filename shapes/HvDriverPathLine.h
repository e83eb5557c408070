#pragma once

#include "database/HvDbEntity.h"
#include "database/RkGeDriverPathPoint.h"
#include "runtime/KtArray.h"
#include "shapes/SolidpartsExport.h"

// A driving path kept as an entity of the model: a list of driver path
// points that it owns. It is filed but draws nothing.
class SOLIDPARTS_API HvDriverPathLine : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvDriverPathLine)

public:
    static constexpr int16_t kVersion = 1;

    // No points.
    HvDriverPathLine();
    HvDriverPathLine(const HvDriverPathLine& other);
    HvDriverPathLine& operator=(const HvDriverPathLine& other);
    // Deletes the points.
    ~HvDriverPathLine() override;

    // The held points.
    const KtArray<RkGeDriverPathPoint*>* PointArray() const { return &mPoints; }
    // Sets the changed-attribute flag and holds copies of the given points
    // instead of those held before.
    void PointArray(const KtArray<RkGeDriverPathPoint>& points);
    // Holds copies of the given points instead of those held before (no
    // change is marked); null entries are skipped.
    void PointArray(const KtArray<RkGeDriverPathPoint*>& points);

    // Draws nothing; 1.
    int subWorldDraw(RkGiWorldDraw* draw) override;
    // A count larger than the bytes left fails the filer and keeps the points.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;
    // eOutOfRange and nothing written for more than 65535 points.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;

private:
    void pointerRelease();
    void copyPoints(const KtArray<RkGeDriverPathPoint*>& points);

    KtArray<RkGeDriverPathPoint*> mPoints{0, 8};
};
