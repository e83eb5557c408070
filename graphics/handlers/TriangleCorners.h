#pragma once

#include "geometry/RkGePoint.h"
#include "graphics/VistacoreExport.h"
#include "runtime/KtArray.h"

namespace osg {
class Geometry;
}

// Appends the three corners of every triangle the geometry draws (triangles,
// strips, fans, quads and polygons as the scene library splits them), in
// drawing order.
VISTACORE_API void collectTriangleCorners(const osg::Geometry& geometry, KtArray<RkGePoint>& corners);
