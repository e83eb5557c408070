#pragma once

#include "database/RkDbEntity.h"
#include "database/RkDbExtents.h"

// An entity whose bounds the test sets and moves.
class SpatialTestEntity : public RkDbEntity {
    HVRX_DECLARE_MEMBERS(SpatialTestEntity)

public:
    // An entity without bounds.
    SpatialTestEntity() = default;
    // An entity with bounds (low, high).
    SpatialTestEntity(const RkGePoint& low, const RkGePoint& high) : mBox(low, high), mHasBox(true) {}

    // Gives the entity the bounds (low, high).
    void moveTo(const RkGePoint& low, const RkGePoint& high) {
        mBox = RkDbExtents(low, high);
        mHasBox = true;
    }
    int subWorldDraw(RkGiWorldDraw*) override { return 0; }

protected:
    bool subGetBounds(RkDbExtents& extents) const override {
        if (mHasBox) extents = mBox;
        return mHasBox;
    }

private:
    RkDbExtents mBox;
    bool mHasBox = false;
};
