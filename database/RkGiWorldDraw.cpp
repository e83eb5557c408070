#include "database/RkGiWorldDraw.h"

HVRX_DEFINE_ABSTRACT_CLASS(RkGiCommonDraw, HvRxObject)
HVRX_DEFINE_ABSTRACT_CLASS(RkGiWorldDraw, RkGiCommonDraw)
