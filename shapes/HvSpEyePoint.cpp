#include "shapes/HvSpEyePoint.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSpEyePoint, RkDbObject, 1)

HvSpEyePoint::HvSpEyePoint() = default;
