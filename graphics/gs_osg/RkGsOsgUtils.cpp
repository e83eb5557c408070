#include "graphics/gs_osg/RkGsOsgUtils.h"

#include "graphics/gs_osg/RkVistacoreImageOperate.h"

RkGsOsgUtils::RkGsOsgUtils() : mImageOperate(std::make_unique<RkVistacoreImageOperate>()) {}

RkGsOsgUtils::~RkGsOsgUtils() = default;

RkGiImageOperate* RkGsOsgUtils::GetImageOperate() { return mImageOperate.get(); }
