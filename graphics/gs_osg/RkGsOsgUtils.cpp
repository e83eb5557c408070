/*
 * Builds the shared image operations on the first request.
 */
#include "graphics/gs_osg/RkGsOsgUtils.h"

#include "graphics/gs_osg/RkVistacoreImageOperate.h"

RkGsOsgUtils::~RkGsOsgUtils() = default;

RkGiImageOperate* RkGsOsgUtils::GetImageOperate() {
    static RkVistacoreImageOperate operate;
    // Static storage: callers must not delete it.
    return &operate;
}
