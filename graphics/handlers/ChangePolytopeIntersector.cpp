/*
 * Selects drawables that lie wholly inside a polytope. The visitor has the intersector cloned
 * where coordinates change, and the clone carries the planes into local coordinates, so vertices
 * are tested untransformed. Subtrees are pruned by bounding sphere, then each drawable's triangle
 * corners are gathered and tested together. Clones write into the set of the intersector that made
 * them, which must therefore outlive them.
 */
#include "graphics/handlers/ChangePolytopeIntersector.h"

#include <osg/Drawable>
#include <osg/Node>
#include <osg/TriangleFunctor>

#include <vector>

namespace {

// Collects the three corners of every triangle the drawable reports, in the
// order given; points and lines report none.
struct GetVertexPoint {
    // Not owned; must be set before the functor is passed to a drawable.
    std::vector<osg::Vec3>* corners = nullptr;

    void operator()(const osg::Vec3& v1, const osg::Vec3& v2, const osg::Vec3& v3) {
        corners->push_back(v1);
        corners->push_back(v2);
        corners->push_back(v3);
    }
};

// The matrix from the parent's coordinate frame into the visitor's current
// model coordinates.
osg::Matrix boxSelectionFrameMatrix(osgUtil::IntersectionVisitor& iv, osgUtil::Intersector::CoordinateFrame cf) {
    osg::Matrix matrix;
    // Each case falls through to the next, pre-multiplying as it goes: WINDOW yields model * view
    // * projection * window, MODEL the model matrix alone. With row vectors, that product takes
    // model coordinates to the frame. A null matrix counts as identity.
    switch (cf) {
    case osgUtil::Intersector::WINDOW:
        if (iv.getWindowMatrix()) matrix.preMult(*iv.getWindowMatrix());
        [[fallthrough]];
    case osgUtil::Intersector::PROJECTION:
        if (iv.getProjectionMatrix()) matrix.preMult(*iv.getProjectionMatrix());
        [[fallthrough]];
    case osgUtil::Intersector::VIEW:
        if (iv.getViewMatrix()) matrix.preMult(*iv.getViewMatrix());
        [[fallthrough]];
    case osgUtil::Intersector::MODEL:
        if (iv.getModelMatrix()) matrix.preMult(*iv.getModelMatrix());
        break;
    }
    return matrix;
}

}  // namespace

namespace osgUtil {

ChangePolytopeIntersector::ChangePolytopeIntersector(CoordinateFrame cf, double xMin, double yMin, double xMax,
                                                     double yMax)
    : Intersector(cf) {
    const double zNear = cf == PROJECTION ? 1.0 : 0.0;
    // A plane keeps points where ax + by + cz + d >= 0: xMin = 2 gives x - 2 >= 0, and xMax = 5
    // gives 5 - x >= 0.
    _polytope.add(osg::Plane(1.0, 0.0, 0.0, -xMin));
    _polytope.add(osg::Plane(-1.0, 0.0, 0.0, xMax));
    _polytope.add(osg::Plane(0.0, 1.0, 0.0, -yMin));
    _polytope.add(osg::Plane(0.0, -1.0, 0.0, yMax));
    _polytope.add(osg::Plane(0.0, 0.0, 1.0, zNear));
    // Relies on the near plane being added last.
    _referencePlane = _polytope.getPlaneList().back();
}

ChangePolytopeIntersector::ChangePolytopeIntersector(const osg::Polytope& polytope) : _polytope(polytope) {
    if (!_polytope.getPlaneList().empty()) _referencePlane = _polytope.getPlaneList().back();
}

ChangePolytopeIntersector::~ChangePolytopeIntersector() = default;

Intersector* ChangePolytopeIntersector::clone(IntersectionVisitor& iv) {
    ChangePolytopeIntersector* copy = nullptr;
    if (_coordinateFrame == MODEL && iv.getModelMatrix() == nullptr) {
        copy = new ChangePolytopeIntersector(_polytope);
        copy->_referencePlane = _referencePlane;
    } else {
        const osg::Matrix matrix = boxSelectionFrameMatrix(iv, _coordinateFrame);
        osg::Polytope transformed;
        // Planes transform by the inverse of a point matrix, so the local-to-frame matrix serves
        // directly, without inversion.
        transformed.setAndTransformProvidingInverse(_polytope, matrix);
        copy = new ChangePolytopeIntersector(transformed);
        copy->_referencePlane = _referencePlane;
        copy->_referencePlane.transformProvidingInverse(matrix);
    }
    // Hits are looked up one parent up only, so clone from the original, not from another clone.
    copy->_parent = this;
    copy->_intersectionLimit = _intersectionLimit;
    copy->_dimensionMask = _dimensionMask;
    return copy;
}

bool ChangePolytopeIntersector::enter(const osg::Node& node) {
    if (reachedLimit()) return false;
    // A sphere partly inside passes too, since its drawables may still fit.
    return !node.isCullingActive() || _polytope.contains(node.getBound());
}

void ChangePolytopeIntersector::leave() {}

void ChangePolytopeIntersector::intersect(IntersectionVisitor& iv, osg::Drawable* drawable) {
    if (!drawable || reachedLimit()) return;
    if (drawable->getNumParents() > 0 && drawable->getParent(0)->getName() == "BlkRect") return;

    std::vector<osg::Vec3> corners;
    osg::TriangleFunctor<GetVertexPoint> collect;
    collect.corners = &corners;
    drawable->accept(collect);
    // An empty corner list is not contained, so a drawable without triangles is never selected.
    if (!_polytope.containsAllOf(corners)) return;

    Intersection hit;
    hit.nodePath = iv.getNodePath();
    insertIntersection(hit);
}

void ChangePolytopeIntersector::reset() {
    Intersector::reset();
    // Clears this object's own set; a clone's parent keeps its hits.
    _intersections.clear();
}

}  // namespace osgUtil
