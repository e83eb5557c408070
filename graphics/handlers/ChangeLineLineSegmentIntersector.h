#pragma once

#include "graphics/VistacoreExport.h"

#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>

namespace osg {
class KdTree;
}

// The segment test of a pointer pick. Each drawable reached without passing a
// transform or camera is first rejected by its bounding box, then searched
// through its k-d tree when it carries one and the visitor uses k-d trees,
// else triangle by triangle in single precision. Ratios run along the whole
// segment (0 at the start, 1 at the end). Below a transform the visitor works
// with a clone, which is the library's own segment test; its hits land in
// this intersector's set all the same.
class VISTACORE_API ChangeLineLineSegmentIntersector : public osgUtil::LineSegmentIntersector {
public:
    // A segment from `start` to `end` in model coordinates, without limit.
    ChangeLineLineSegmentIntersector(const osg::Vec3d& start, const osg::Vec3d& end);

    // Tests one drawable and inserts its hits (nearest first by ratio).
    void intersect(osgUtil::IntersectionVisitor& iv, osg::Drawable* drawable) override;
    using osgUtil::LineSegmentIntersector::intersect;

protected:
    ~ChangeLineLineSegmentIntersector() override;

private:
    void intersectKdTree(osgUtil::IntersectionVisitor& iv, osg::Drawable* drawable, const osg::KdTree& kdTree,
                         const osg::Vec3d& s, const osg::Vec3d& e);
    void intersectTriangles(osgUtil::IntersectionVisitor& iv, osg::Drawable* drawable, const osg::Vec3d& s,
                            const osg::Vec3d& e);
    // A hit record of the drawable at the ratio (along the whole segment).
    Intersection makeHit(osgUtil::IntersectionVisitor& iv, osg::Drawable* drawable, double ratio) const;
    // The ratio along the clipped segment s-e taken back to the whole segment.
    double remapRatio(const osg::Vec3d& s, const osg::Vec3d& e, float ratio) const;
};

// The walk of a pointer pick: every drawable of a geode is handed to the
// current intersector directly, so hits' node paths end at the geode and the
// drawables' own node masks are not looked at. Everything else is the
// library's walk.
class VISTACORE_API ChangeInterSectionVisitor : public osgUtil::IntersectionVisitor {
public:
    explicit ChangeInterSectionVisitor(osgUtil::Intersector* intersector = nullptr,
                                       osgUtil::IntersectionVisitor::ReadCallback* readCallback = nullptr);

    void apply(osg::Geode& geode) override;
    using osgUtil::IntersectionVisitor::apply;
};
