#include "shapes/HvSpLight.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSpLight, HvSpShape, 1)

HvSpLight::HvSpLight() = default;
