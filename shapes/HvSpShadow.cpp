/*
 * Drawing asks the world geometry for its shadow scene and then reports 1.
 */
#include "shapes/HvSpShadow.h"

#include "database/RkGiGeometry.h"
#include "database/RkGiWorldDraw.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSpShadow, HvShapeSymbol, 1)

HvSpShadow::HvSpShadow() = default;

int HvSpShadow::subWorldDraw(RkGiWorldDraw* draw) {
    draw->worldGeometry()->shadowScene();
    return 1;
}
