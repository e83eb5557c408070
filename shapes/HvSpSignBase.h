#pragma once

#include "database/HvDbEntity.h"
#include "geometry/RkGePoint.h"
#include "shapes/SolidpartsExport.h"

// A sign base placed at one point; the scene keeps its screen size.
class SOLIDPARTS_API HvSpSignBase : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpSignBase)

public:
    static constexpr int16_t kVersion = 1;

    HvSpSignBase();
    HvSpSignBase(const HvSpSignBase& other);
    HvSpSignBase& operator=(const HvSpSignBase& other);
    ~HvSpSignBase() override = default;

    RkGePoint MartixInsert() const { return mInsertion; }
    // Marks the object changed and stores the insertion point.
    void MartixInsert(const RkGePoint& insertion);

    // The result of the sign-base drawing.
    int subWorldDraw(RkGiWorldDraw* draw) override;
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;

private:
    RkGePoint mInsertion;
};
