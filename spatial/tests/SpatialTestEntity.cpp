/*
 * Supplies the class members that HVRX_DECLARE_MEMBERS declares in the header.
 */
#include "SpatialTestEntity.h"

#include "runtime/HvRxClass.h"

HVRX_DEFINE_MEMBERS(SpatialTestEntity)
