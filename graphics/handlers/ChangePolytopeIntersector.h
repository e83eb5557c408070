#pragma once

#include "graphics/VistacoreExport.h"

#include <osg/Plane>
#include <osg/Polytope>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/PolytopeIntersector>

#include <set>

namespace osgUtil {

// The box-selection test: a drawable is selected only when every corner of
// every triangle it draws lies inside the polytope (not when it merely
// touches it), never when it belongs to the on-screen selection rectangle
// (its first parent is named "BlkRect"), and each selected drawable gives one
// bare hit that carries only the node path by which its entity is found.
// Below transforms the visitor works with clones of this intersector, whose
// hits land in this one's set.
class VISTACORE_API ChangePolytopeIntersector : public Intersector {
public:
    typedef PolytopeIntersector::Intersection Intersection;
    // Several hits may carry the same node path: all are kept, in the order
    // they were made.
    typedef std::multiset<Intersection> Intersections;

    // The rectangle xMin..xMax, yMin..yMax of the coordinate frame with a near
    // plane (z >= -1 in PROJECTION, z >= 0 otherwise) and no far plane; the
    // near plane is the reference plane.
    ChangePolytopeIntersector(CoordinateFrame cf, double xMin, double yMin, double xMax, double yMax);
    // A copy of the polytope in model coordinates; its last plane is the
    // reference plane.
    explicit ChangePolytopeIntersector(const osg::Polytope& polytope);

    Intersector* clone(IntersectionVisitor& iv) override;
    bool enter(const osg::Node& node) override;
    void leave() override;
    void intersect(IntersectionVisitor& iv, osg::Drawable* drawable) override;
    void reset() override;
    bool containsIntersections() override { return !getIntersections().empty(); }

    // The hits, in the set of the intersector this one was cloned from.
    Intersections& getIntersections() { return _parent ? _parent->_intersections : _intersections; }
    void insertIntersection(const Intersection& hit) { getIntersections().insert(hit); }

    const osg::Polytope& getPolytope() const { return _polytope; }
    unsigned int getDimensionMask() const { return _dimensionMask; }
    const osg::Plane& getReferencePlane() const { return _referencePlane; }

protected:
    ~ChangePolytopeIntersector() override;

private:
    ChangePolytopeIntersector* _parent = nullptr;
    osg::Polytope _polytope;
    unsigned int _dimensionMask = PolytopeIntersector::ALL_PRIMITIVES;
    osg::Plane _referencePlane;
    Intersections _intersections;
};

}  // namespace osgUtil
