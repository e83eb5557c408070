#include "graphics/gs_osg/RkGsOsgUtils.h"

RkGsOsgUtils::~RkGsOsgUtils() = default;
