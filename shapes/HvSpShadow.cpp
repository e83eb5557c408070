#include "shapes/HvSpShadow.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSpShadow, HvShapeSymbol, 1)

HvSpShadow::HvSpShadow() = default;
