#include "shapes/HvSpText.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSpText, HvShapeSymbol, 1)

HvSpText::HvSpText() = default;
