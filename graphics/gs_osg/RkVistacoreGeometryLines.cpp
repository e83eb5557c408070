// Points, polylines, arcs, circles and indexed lines of the world geometry,
// and the steps that the line and surface operations share.
#include "graphics/gs_osg/RkVistacoreGeometry.h"

#include "graphics/gs_osg/RkGsOsgMaterialTextureDraw.h"

#include <osg/Point>
#include <osg/PolygonMode>
#include <osgUtil/SmoothingVisitor>

#include <cmath>

namespace {

// The full turn by which circles are divided.
constexpr double kCircleTurn = 6.2831852;
// Measured in pixels, so drawn points keep this size at every zoom.
constexpr float kPointSize = 4.0f;

// The normal of the flat outline shapes, bound to the whole geometry.
void setOutlineNormal(osg::Geometry& geometry) {
    // One normal serves every vertex, so outline shapes skip the smoothing step in addSurface, and
    // the array must hold exactly this single entry for the overall binding.
    osg::ref_ptr<osg::Vec3Array> normal = new osg::Vec3Array();
    normal->push_back(osg::Vec3(0.0f, -1.0f, 0.0f));
    geometry.setNormalArray(normal, osg::Array::BIND_OVERALL);
}

// The vertex count is read here and fixed in the primitive set, so the array must be non-null and
// complete before the call; vertices appended later would not be drawn.
osg::ref_ptr<osg::Geometry> lineGeometry(osg::Vec3Array* vertices, GLenum mode) {
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
    geometry->setVertexArray(vertices);
    geometry->addPrimitiveSet(new osg::DrawArrays(mode, 0, static_cast<GLsizei>(vertices->size())));
    return geometry;
}

}  // namespace

// ---- Shared steps ----

void RkVistacoreGeometry::applyLineMode(osg::Geometry& geometry) {
    // Polygons are drawn as their edges on both sides. The new state set replaces whatever the
    // geometry had, so this has to run before any other state, such as a texture, is put on the
    // geometry.
    osg::ref_ptr<osg::PolygonMode> mode = new osg::PolygonMode(osg::PolygonMode::FRONT_AND_BACK, osg::PolygonMode::LINE);
    osg::ref_ptr<osg::StateSet> state = new osg::StateSet();
    state->setAttribute(mode);
    geometry.setStateSet(state);
}

// Null entries are handled in two ways. With `whole` set, one null gives up the list and returns
// null, which callers with indices need because a skipped point would shift all later positions.
// Without it nulls are dropped, so the result can be shorter than the input, even empty.
// Coordinates are rounded to single precision.
osg::ref_ptr<osg::Vec3Array> RkVistacoreGeometry::vertexList(const KtArray<RkGePoint*>& points, bool whole) {
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
    vertices->reserve(static_cast<size_t>(points.length()));
    for (int32_t i = 0; i < points.length(); ++i) {
        const RkGePoint* point = points[i];
        if (!point) {
            if (whole) return nullptr;
            continue;
        }
        vertices->push_back(osg::Vec3(point->x, point->y, point->z));
    }
    return vertices;
}

// Vertices and primitives must be complete by now, since the normals are computed from them. The
// crease angle of half a turn leaves no edge sharp, so shading runs smoothly across faces. Callers
// have already checked that mCurrentGeode is set.
void RkVistacoreGeometry::addSurface(osg::Geometry* geometry, int lineMode) {
    osgUtil::SmoothingVisitor::smooth(*geometry, osg::PI);
    if (lineMode) applyLineMode(*geometry);
    mCurrentGeode->addDrawable(geometry);
}

// ---- Lines, points and curves ----

int RkVistacoreGeometry::polyline(KtArray<RkGePoint*>& points, bool closed, int lineMode) {
    if (!mCurrentGeode || points.length() < 2) return 0;
    // GL_POLYGON joins the last vertex to the first by itself, so a closed outline need not repeat
    // its start. It is also filled unless lineMode reduces it to edges.
    osg::ref_ptr<osg::Geometry> geometry = lineGeometry(vertexList(points, false), closed ? GL_POLYGON : GL_LINE_STRIP);
    setOutlineNormal(*geometry);
    if (lineMode) applyLineMode(*geometry);
    mCurrentGeode->addDrawable(geometry);
    return 1;
}

int RkVistacoreGeometry::points(KtArray<RkGePoint*>& points) {
    // The length is tested before nulls are dropped, so two entries with one null still draw a
    // single point.
    if (!mCurrentGeode || points.length() < 2) return 0;
    osg::ref_ptr<osg::Geometry> geometry = lineGeometry(vertexList(points, false), GL_POINTS);
    geometry->getOrCreateStateSet()->setAttribute(new osg::Point(kPointSize));
    mCurrentGeode->addDrawable(geometry);
    return 1;
}

int RkVistacoreGeometry::arc(const RkGePoint& centre, double startAngle, double endAngle, double radius,
                             double angleStep, int lineMode) {
    // Written as a negation so that a NaN step is refused along with zero and negative ones.
    if (!mCurrentGeode || !(angleStep > 0.0) || !std::isfinite(startAngle) || !std::isfinite(endAngle)) return 0;
    // The quotient is the number of steps, and the loop adds one vertex for the start: a span of
    // 1.0 in steps of 0.25 is 4 steps and 5 vertices. Hence `>=` rather than `>`.
    if ((endAngle - startAngle) / angleStep >= kMaxCurveVertices) return 0;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
    // If the end angle lies before the start, no vertex is made, yet the empty geometry is still
    // added and 1 returned.
    for (double angle = startAngle; angle <= endAngle; angle += angleStep)
        vertices->push_back(osg::Vec3(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle), centre.z));
    osg::ref_ptr<osg::Geometry> geometry = lineGeometry(vertices, lineMode ? GL_LINE_STRIP : GL_POLYGON);
    setOutlineNormal(*geometry);
    if (lineMode) applyLineMode(*geometry);
    mCurrentGeode->addDrawable(geometry);
    return 1;
}

int RkVistacoreGeometry::circle(const RkGePoint& centre, double radius, int lineMode, int segments) {
    if (!mCurrentGeode || segments < 1 || segments > kMaxCurveVertices) return 0;
    const double step = kCircleTurn / segments;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
    // Starting one step in, the last vertex falls on the full turn and none is doubled: 4 segments
    // give about 1.57, 3.14, 4.71 and 6.28. The polygon closes itself.
    double angle = step;
    for (int i = 0; i < segments; ++i, angle += step)
        vertices->push_back(osg::Vec3(centre.x + radius * std::cos(angle), centre.y, centre.z + radius * std::sin(angle)));
    osg::ref_ptr<osg::Geometry> geometry = lineGeometry(vertices, GL_POLYGON);
    setOutlineNormal(*geometry);
    if (lineMode) applyLineMode(*geometry);
    mCurrentGeode->addDrawable(geometry);
    // Called after applyLineMode, whose new state set would otherwise discard what was put on the
    // geometry before.
    mMaterialTextureDraw->applyDiscTexture(geometry, segments, radius, 0);
    return 1;
}

int RkVistacoreGeometry::indexedLines(KtArray<RkGePoint*>& points, KtArray<int32_t>& indices, int lineMode) {
    if (!mCurrentGeode || points.length() < 2) return 0;
    // Indices refer to positions in the caller's list, so a null point fails the whole operation.
    osg::ref_ptr<osg::Vec3Array> vertices = vertexList(points, true);
    if (!vertices) return 0;
    osg::ref_ptr<osg::DrawElementsUInt> segments = new osg::DrawElementsUInt(GL_LINES);
    // Each pair is one separate segment. An odd index at the end is ignored, and a pair with an
    // end outside the points is dropped without affecting the others.
    for (int32_t i = 0; i + 1 < indices.length(); i += 2) {
        const int32_t from = indices[i];
        const int32_t to = indices[i + 1];
        if (from < 0 || to < 0 || from >= points.length() || to >= points.length()) continue;
        segments->push_back(static_cast<GLuint>(from));
        segments->push_back(static_cast<GLuint>(to));
    }
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
    geometry->setVertexArray(vertices);
    geometry->addPrimitiveSet(segments);
    addSurface(geometry, lineMode);
    return 1;
}
