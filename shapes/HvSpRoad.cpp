#include "shapes/HvSpRoad.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSpRoad, HvShapeSymbol, 1)

HvSpRoad::HvSpRoad() = default;
