#include "shapes/HvSpIve.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSpIve, HvShapeSymbol, 1)

HvSpIve::HvSpIve() = default;
