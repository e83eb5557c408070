#include "shapes/HvSpUnivesal.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSpUnivesal, HvShapeSymbol, 1)

HvSpUnivesal::HvSpUnivesal() = default;
