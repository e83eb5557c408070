#include "shapes/HvSp3ds.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSp3ds, HvShapeSymbol, 1)

HvSp3ds::HvSp3ds() = default;
