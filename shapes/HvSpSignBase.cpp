#include "shapes/HvSpSignBase.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSpSignBase, HvShapeSymbol, 1)

HvSpSignBase::HvSpSignBase() = default;
