#pragma once

#include "database/HvDbEntity.h"
#include "shapes/SolidpartsExport.h"

// Asks the graphics system for its shadowed scene. No fields and no record of
// its own: it files the shape-base record alone.
class SOLIDPARTS_API HvSpShadow : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpShadow)

public:
    HvSpShadow();
    ~HvSpShadow() override = default;

    // The shadow scene; 1.
    int subWorldDraw(RkGiWorldDraw* draw) override;
};
