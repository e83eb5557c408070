#pragma once

#include "database/HvDbEntity.h"
#include "geometry/RkGePoint.h"
#include "runtime/KtArray.h"
#include "shapes/SolidpartsExport.h"

class HvSp3ds;

// The universal entity: a point mesh (three points a triangle) when it has
// points, otherwise the 3DS model that it contains and owns.
class SOLIDPARTS_API HvSpUnivesal : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpUnivesal)

public:
    static constexpr int16_t kVersion = 1;

    // No points and a new contained model.
    HvSpUnivesal();
    HvSpUnivesal(const HvSpUnivesal& other);
    HvSpUnivesal& operator=(const HvSpUnivesal& other);
    // Deletes the contained model.
    ~HvSpUnivesal() override;

    const KtArray<RkGePoint>& Points() const { return mPoints; }
    // Marks the object changed and holds the given points instead.
    void PointArray(const KtArray<RkGePoint>& points);
    // Marks the object changed, gives the contained model the path and loads it.
    void Set3DSData(const wchar_t* path, RkGiWorldDraw* draw);
    HvSp3ds* Model() const { return mModel; }

    // Marks the object changed; the point mesh, or else the contained model. 1.
    int subWorldDraw(RkGiWorldDraw* draw) override;
    // A point count larger than the bytes left fails the filer and keeps the entity.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;

private:
    KtArray<RkGePoint> mPoints{0, 8};
    HvSp3ds* mModel;
};
