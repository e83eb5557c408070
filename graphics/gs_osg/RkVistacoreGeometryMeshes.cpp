// Triangle meshes, Delaunay surfaces and point triangles of the world geometry.
#include "graphics/gs_osg/RkVistacoreGeometry.h"

#include "graphics/gs_osg/RkGsOsgMaterialTextureDraw.h"

#include <osgUtil/DelaunayTriangulator>

#include <cmath>
#include <set>
#include <utility>

namespace {

// Whether every index of the triple names a vertex.
bool triangleWithin(const int32_t* v, int32_t count) {
    // `v` must point to at least three values. The count itself is already out of range: with 4
    // points, 0 to 3 pass and 4 is refused.
    for (int i = 0; i < 3; ++i) {
        if (v[i] < 0 || v[i] >= count) return false;
    }
    return true;
}

// Nothing is checked here. Callers run triangleWithin first, because a negative index would turn
// into a huge unsigned one on conversion.
void appendMeshTriangle(osg::DrawElementsUInt& triangles, GLuint a, GLuint b, GLuint c) {
    triangles.push_back(a);
    triangles.push_back(b);
    triangles.push_back(c);
}

// Run before anything is built, so that one null record refuses the whole operation and the later
// loops can read `triangles[i]->v` without a test.
bool hasNullFaceRecord(const KtArray<RkGeTriangle*>& records) {
    for (int32_t i = 0; i < records.length(); ++i) {
        if (!records[i]) return true;
    }
    return false;
}

// A single infinite coordinate would make the box centre infinite and so spoil the shifted
// position of every other point; NaN would also break the ordering of the set in spansAPlane.
bool isFiniteMeshPoint(const RkGePoint& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Whether the positions (x, y) hold three distinct points off one line: the
// least that the triangulator needs to make a triangle without failing.
bool spansAPlane(const osg::Vec3Array& positions) {
    // The set removes duplicates by (x, y) alone, so points straight above one another count once,
    // whatever their heights.
    std::set<std::pair<float, float>> distinct;
    for (const osg::Vec3& p : positions) distinct.emplace(p.x(), p.y());
    if (distinct.size() < 3) return false;
    auto it = distinct.begin();
    const osg::Vec2 first(it->first, it->second);
    ++it;
    const osg::Vec2 second(it->first, it->second);
    // Never zero, since the set holds distinct positions, so it is a usable direction to measure
    // the rest against.
    const osg::Vec2 along = second - first;
    for (++it; it != distinct.end(); ++it) {
        const osg::Vec2 other = osg::Vec2(it->first, it->second) - first;
        // The cross product is zero for a point on the line. With (0,0) and (1,1), the point (2,2)
        // gives 1*2 - 1*2 = 0, while (2,3) gives 1*3 - 1*2 = 1 and settles the answer.
        if (along.x() * other.y() - along.y() * other.x() != 0.0f) return true;
    }
    return false;
}

}  // namespace

// ---- Indexed meshes ----

int RkVistacoreGeometry::constrainedMesh(KtArray<RkGePoint*>& points, KtArray<int32_t>& indexRecords,
                                         KtArray<int32_t>& faceRecords, int lineMode) {
    if (!mCurrentGeode || points.length() < 2) return 0;
    osg::ref_ptr<osg::Vec3Array> vertices = vertexList(points, true);
    if (!vertices) return 0;
    // indexRecords holds two point indices per edge; an odd one at the end makes no edge.
    const int32_t edgeCount = indexRecords.length() / 2;
    osg::ref_ptr<osg::DrawElementsUInt> triangles = new osg::DrawElementsUInt(GL_TRIANGLES);
    for (int32_t f = 0; f + 2 < faceRecords.length(); f += 3) {
        const int32_t first = faceRecords[f];
        const int32_t second = faceRecords[f + 1];
        // Face records name edges, not points, so they are held against the edge count before they
        // are used to read indexRecords. A face that fails is dropped alone.
        if (first < 0 || second < 0 || first >= edgeCount || second >= edgeCount) continue;
        const int32_t a0 = indexRecords[2 * first], a1 = indexRecords[2 * first + 1];
        const int32_t b0 = indexRecords[2 * second], b1 = indexRecords[2 * second + 1];
        const int32_t corner[3] = {a0, a1, b0 == a0 ? b1 : b0};
        if (!triangleWithin(corner, points.length())) continue;
        appendMeshTriangle(*triangles, corner[0], corner[1], corner[2]);
    }
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
    geometry->setVertexArray(vertices);
    // Without any valid face the geometry carries only its vertices; it is still added and the
    // call still returns 1.
    if (!triangles->empty()) geometry->addPrimitiveSet(triangles);
    addSurface(geometry, lineMode);
    return 1;
}

int RkVistacoreGeometry::constrainedMeshFromLists(KtArray<RkGePoint*>& points, KtArray<int32_t>& first,
                                                  KtArray<int32_t>& second) {
    // `first` is taken as the edge pairs and `second` as the face records, with line mode switched
    // on.
    return constrainedMesh(points, first, second, 1);
}

int RkVistacoreGeometry::indexedMesh(KtArray<RkGePoint*>& points, KtArray<RkGePoint*>& normals,
                                     KtArray<RkGeTriangle*>& triangles, int, int lineMode) {
    if (!mCurrentGeode || points.length() < 2 || hasNullFaceRecord(triangles)) return 0;
    osg::ref_ptr<osg::Vec3Array> vertices = vertexList(points, true);
    osg::ref_ptr<osg::Vec3Array> vertexNormals = vertexList(normals, true);
    // An empty normal list yields an empty array, not null, and passes. A null entry within either
    // list refuses the mesh.
    if (!vertices || !vertexNormals) return 0;
    osg::ref_ptr<osg::DrawElementsUInt> faces = new osg::DrawElementsUInt(GL_TRIANGLES);
    for (int32_t i = 0; i < triangles.length(); ++i) {
        const int32_t* v = triangles[i]->v;
        if (triangleWithin(v, points.length())) appendMeshTriangle(*faces, v[0], v[1], v[2]);
    }
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
    geometry->setVertexArray(vertices);
    geometry->addPrimitiveSet(faces);
    // Given normals are used only when there is one for each vertex; any other count falls back to
    // computed ones. This branch repeats the steps of addSurface except the smoothing, which would
    // overwrite the caller's normals.
    if (vertexNormals->size() == vertices->size()) {
        geometry->setNormalArray(vertexNormals, osg::Array::BIND_PER_VERTEX);
        if (lineMode) applyLineMode(*geometry);
        mCurrentGeode->addDrawable(geometry);
    } else {
        addSurface(geometry, lineMode);
    }
    // The texture object receives the caller's full lists, including triangles left out of `faces`
    // for a bad index.
    mMaterialTextureDraw->setTexturePoints(points, triangles);
    mMaterialTextureDraw->setCurrentGeometry(geometry);
    return 1;
}

int RkVistacoreGeometry::triangleList(KtArray<RkGePoint*>& points, KtArray<RkGeTriangle*>& triangles, int lineMode) {
    if (!mCurrentGeode || points.length() < 2 || hasNullFaceRecord(triangles)) return 0;
    osg::ref_ptr<osg::Vec3Array> shared = vertexList(points, true);
    if (!shared) return 0;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
    for (int32_t i = 0; i < triangles.length(); ++i) {
        const int32_t* v = triangles[i]->v;
        if (!triangleWithin(v, points.length())) continue;
        // Corners are copied, so triangles share no vertices: two triangles over 4 points become 6
        // vertices, drawn in order without indices.
        for (int k = 0; k < 3; ++k) vertices->push_back((*shared)[v[k]]);
    }
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
    geometry->setVertexArray(vertices);
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices->size())));
    addSurface(geometry, lineMode);
    mMaterialTextureDraw->applyProjectionTextures(geometry);
    return 1;
}

int RkVistacoreGeometry::constrainedMeshFromIndexes(KtArray<RkGePoint*>& points, KtArray<int32_t>& indices,
                                                    int lineMode) {
    if (!mCurrentGeode || points.length() < 2) return 0;
    osg::ref_ptr<osg::Vec3Array> vertices = vertexList(points, true);
    if (!vertices) return 0;
    osg::ref_ptr<osg::DrawElementsUInt> faces = new osg::DrawElementsUInt(GL_TRIANGLES);
    // Here three point indices make a face directly, with no edge records between. One or two left
    // over at the end are ignored.
    for (int32_t i = 0; i + 2 < indices.length(); i += 3) {
        const int32_t v[3] = {indices[i], indices[i + 1], indices[i + 2]};
        if (triangleWithin(v, points.length())) appendMeshTriangle(*faces, v[0], v[1], v[2]);
    }
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
    geometry->setVertexArray(vertices);
    if (!faces->empty()) geometry->addPrimitiveSet(faces);
    addSurface(geometry, lineMode);
    return 1;
}

// ---- Delaunay surfaces ----

int RkVistacoreGeometry::drawDelaunaySurface(const KtArray<RkGePoint*>& points,
                                             const KtArray<KtArray<RkGePoint*>*>* constraints, int lineMode) {
    // The points are triangulated about the centre of their box, so that
    // millimetres far from the origin keep apart in single precision.
    std::vector<RkGePoint> inputs;
    // Null and non-finite points are passed over, so `inputs` may end up shorter than the lists,
    // or empty.
    auto gather = [&inputs](const KtArray<RkGePoint*>& list) {
        for (int32_t i = 0; i < list.length(); ++i) {
            if (list[i] && isFiniteMeshPoint(*list[i])) inputs.push_back(*list[i]);
        }
    };
    gather(points);
    const int32_t constraintCount = constraints ? constraints->length() : 0;
    // Constraint points join the surface points, so the box covers both and the lines have
    // vertices in the surface.
    for (int32_t c = 0; c < constraintCount; ++c) {
        if ((*constraints)[c]) gather(*(*constraints)[c]);
    }
    osg::BoundingBoxd box;
    for (const RkGePoint& p : inputs) box.expandBy(p.x, p.y, p.z);
    // Near 5000000 single precision steps by 0.5, so 5000000.1 and 5000000.2 would merge; about a
    // centre of 5000000.15 they become -0.05 and 0.05. With no points the box was never expanded,
    // and zero is used.
    const osg::Vec3d centre = inputs.empty() ? osg::Vec3d() : box.center();
    auto local = [&centre](const RkGePoint& p) { return osg::Vec3(p.x - centre.x(), p.y - centre.y(), p.z - centre.z()); };

    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
    for (const RkGePoint& p : inputs) vertices->push_back(local(p));
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
    // Fewer than three distinct positions, or all on one line, skip the triangulation and leave a
    // surface with vertices but no faces.
    if (spansAPlane(*vertices)) {
        osg::ref_ptr<osgUtil::DelaunayTriangulator> triangulator = new osgUtil::DelaunayTriangulator(vertices.get());
        for (int32_t c = 0; c < constraintCount; ++c) {
            const KtArray<RkGePoint*>* polyline = (*constraints)[c];
            osg::ref_ptr<osg::Vec3Array> line = new osg::Vec3Array();
            for (int32_t i = 0; polyline && i < polyline->length(); ++i) {
                // The same filter and the same shift as for `inputs`, so that constraint vertices
                // coincide exactly with the points being triangulated.
                if ((*polyline)[i] && isFiniteMeshPoint(*(*polyline)[i])) line->push_back(local(*(*polyline)[i]));
            }
            if (line->empty()) continue;
            osg::ref_ptr<osgUtil::DelaunayConstraint> constraint = new osgUtil::DelaunayConstraint();
            constraint->setVertexArray(line);
            // The strip is open: a boundary closes only if its list repeats the first point at the
            // end.
            constraint->addPrimitiveSet(new osg::DrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(line->size())));
            triangulator->addInputConstraint(constraint);
        }
        if (triangulator->triangulate() && triangulator->getTriangles())
            geometry->addPrimitiveSet(triangulator->getTriangles());
    }
    // Back to where the points are; the triangulator may have reordered them.
    for (osg::Vec3& v : *vertices) v = osg::Vec3(osg::Vec3d(v) + centre);
    // The same array that the triangulator worked on, because its triangles index the vertices in
    // the order it left them.
    geometry->setVertexArray(vertices);
    addSurface(geometry, lineMode);
    return 1;
}

int RkVistacoreGeometry::triangulatedMeshWithBoundary(KtArray<RkGePoint*>& points,
                                                      KtArray<KtArray<RkGePoint*>*>& boundaries, int lineMode) {
    // Boundaries alone are enough, as their points also go into the surface.
    if (!mCurrentGeode || (points.length() < 2 && boundaries.isEmpty())) return 0;
    return drawDelaunaySurface(points, &boundaries, lineMode);
}

int RkVistacoreGeometry::triangulatedMesh(KtArray<RkGePoint*>& points, int lineMode) {
    if (!mCurrentGeode || points.length() < 2) return 0;
    drawDelaunaySurface(points, nullptr, lineMode);
    // drawDelaunaySurface adds its geometry even when no triangles result, and adds it last, so
    // the last drawable is this surface and the index cannot fall below zero.
    osg::Geometry* surface = mCurrentGeode->getDrawable(mCurrentGeode->getNumDrawables() - 1)->asGeometry();
    mMaterialTextureDraw->applyProjectionTextures(surface);
    return 1;
}

// The arguments play no part; the answer is whether there is a geode to draw into, the same
// condition the drawing operations test first.
int RkVistacoreGeometry::isDrawing(void*, void*, int) { return mCurrentGeode ? 1 : 0; }

// ---- Point triangles ----

int RkVistacoreGeometry::drawPointTriangles(osg::Vec3Array* vertices, int lineMode) {
    // The count is rounded down by integer division: 8 vertices give 8 / 3 * 3 = 6, two triangles,
    // and 2 vertices give none. All vertices stay in the array.
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
    geometry->setVertexArray(vertices);
    // Whole triangles only: the scene library's triangle walkers would read past one or two spare vertices.
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices->size() / 3 * 3)));
    addSurface(geometry, lineMode);
    return 1;
}

int RkVistacoreGeometry::triangles(KtArray<RkGePoint*>& points, int lineMode) {
    if (!mCurrentGeode || points.length() < 2) return 0;
    // Nulls are dropped before the points are grouped in threes, so later points move up: A, null,
    // B, C draws the triangle A, B, C.
    return drawPointTriangles(vertexList(points, false), lineMode);
}

int RkVistacoreGeometry::trianglesByValue(KtArray<RkGePoint>& points, int lineMode) {
    if (!mCurrentGeode || points.length() < 2) return 0;
    // Points held by value cannot be null, so each one keeps its place in the grouping by threes.
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
    for (int32_t i = 0; i < points.length(); ++i) vertices->push_back(osg::Vec3(points[i].x, points[i].y, points[i].z));
    return drawPointTriangles(vertices, lineMode);
}
