#include "shapes/HvSpRectFace.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSpRectFace, HvShapeSymbol, 1)

HvSpRectFace::HvSpRectFace() = default;
