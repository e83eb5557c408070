#pragma once

// RkGeRay is declared with RkGeLine, its close relative.
#include "geometry/RkGeLine.h"
