/*
 * Runs a geometry's primitives through osg's triangle functor, which calls the collector for each
 * triangle; the array pointer must be set before accept, and points already in the array stay.
 */
#include "graphics/handlers/TriangleCorners.h"

#include <osg/Geometry>
#include <osg/TriangleFunctor>

namespace {

struct CornerCollector {
    KtArray<RkGePoint>* corners = nullptr;
    void operator()(const osg::Vec3& a, const osg::Vec3& b, const osg::Vec3& c) const {
        for (const osg::Vec3* v : {&a, &b, &c}) corners->append(RkGePoint(v->x(), v->y(), v->z()));
    }
};

}  // namespace

void collectTriangleCorners(const osg::Geometry& geometry, KtArray<RkGePoint>& corners) {
    osg::TriangleFunctor<CornerCollector> collector;
    collector.corners = &corners;
    geometry.accept(collector);
}
