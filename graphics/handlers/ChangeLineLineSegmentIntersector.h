#pragma once

#include "graphics/VistacoreExport.h"

#include <osg/Vec3>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>

#include <map>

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

namespace LineSegmentIntersectorUtils {

// One triangle hit of the single-precision triangle test: the triangle's
// number, unit normal, and its corners A, B, C with their barycentric weights
// (a corner's address is null when it is not known).
struct TriangleHit {
    unsigned int index = 0;
    osg::Vec3 normal;
    float r1 = 0.0f;
    const osg::Vec3* v1 = nullptr;
    float r2 = 0.0f;
    const osg::Vec3* v2 = nullptr;
    float r3 = 0.0f;
    const osg::Vec3* v3 = nullptr;
};

// The triangle test, driven by osg::TriangleFunctor: records, by ratio along
// its segment, each triangle that the segment crosses. Triangles are numbered
// in the order they arrive, from 0.
class VISTACORE_API TriangleIntersector {
public:
    typedef std::multimap<float, TriangleHit> TriangleHits;

    // Starts over with the segment s-e (taken to single precision); with
    // `limitOneIntersection` only the first hit is recorded.
    void set(const osg::Vec3d& s, const osg::Vec3d& e, bool limitOneIntersection = false);

    // Tests the next triangle (corners A, B, C); its number is the count of
    // triangles seen before it.
    void operator()(const osg::Vec3& v1, const osg::Vec3& v2, const osg::Vec3& v3);
    // Tests a triangle of the given number without counting it; corner
    // addresses are recorded as given. A triangle whose weights come out as
    // not-a-number is reported on the warning stream and rejected.
    void test(unsigned int index, const osg::Vec3& v1, const osg::Vec3& v2, const osg::Vec3& v3);

    bool hit() const { return _hit; }
    const TriangleHits& hits() const { return _thl; }

private:
    osg::Vec3 _s;
    osg::Vec3 _d;
    float _length = 0.0f;
    int _index = 0;
    bool _hit = false;
    bool _limitOneIntersection = false;
    TriangleHits _thl;
};

}  // namespace LineSegmentIntersectorUtils
