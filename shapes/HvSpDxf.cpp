#include "shapes/HvSpDxf.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSpDxf, HvShapeSymbol, 1)

HvSpDxf::HvSpDxf() = default;
