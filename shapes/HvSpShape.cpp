#include "shapes/HvSpShape.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSpShape, HvShapeSymbol, 1)

HvSpShape::HvSpShape() = default;
