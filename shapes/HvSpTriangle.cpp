#include "shapes/HvSpTriangle.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSpTriangle, HvShapeSymbol, 1)

HvSpTriangle::HvSpTriangle() = default;
