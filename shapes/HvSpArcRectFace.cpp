#include "shapes/HvSpArcRectFace.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSpArcRectFace, HvShapeSymbol, 1)

HvSpArcRectFace::HvSpArcRectFace() = default;
