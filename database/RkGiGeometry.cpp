/*
 * Defines the runtime class support for both abstract geometry classes, RkGiWorldGeometry beneath
 * RkGiGeometry.
 */
#include "database/RkGiGeometry.h"

HVRX_DEFINE_ABSTRACT_CLASS(RkGiGeometry, HvRxObject)
HVRX_DEFINE_ABSTRACT_CLASS(RkGiWorldGeometry, RkGiGeometry)
