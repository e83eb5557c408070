// Imported meshes in the scene: indexed meshes, triangle lists and triangle
// groups of imported building elements, from the caller's arrays or from
// their text files, and the universal shape's point triples.
#include "graphics/gs_osg/RkVistacoreGeometry.h"

#include "geometry/RkGeMatrix.h"
#include "graphics/gs_osg/ImportedMeshFiles.h"
#include "graphics/gs_osg/RkGsOsgMaterialTextureDraw.h"
#include "graphics/gs_osg/SceneFiles.h"

#include <osg/Geode>
#include <osg/Geometry>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The scale of the planar texture coordinates of a mesh read from a file.
constexpr double kImportedMeshTextureScale = 10.0;

osg::Vec3 toVec3(const RkGePoint& point) {
    return osg::Vec3(static_cast<float>(point.x), static_cast<float>(point.y), static_cast<float>(point.z));
}

RkGePoint toPoint(const osg::Vec3& v) { return RkGePoint(v.x(), v.y(), v.z()); }

// The unit normal (b - a) × (c - a) in single precision; zero for a degenerate triangle.
osg::Vec3 faceNormal(const osg::Vec3& a, const osg::Vec3& b, const osg::Vec3& c) {
    osg::Vec3 normal = (b - a) ^ (c - a);
    normal.normalize();
    return normal;
}

// The vertices of points [first, first + count).
osg::ref_ptr<osg::Vec3Array> vertexRange(const KtArray<RkGePoint>& points, int32_t first, int32_t count) {
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
    vertices->reserve(static_cast<size_t>(count));
    for (int32_t i = first; i < first + count; ++i) vertices->push_back(toVec3(points[i]));
    return vertices;
}

// Face normals of consecutive vertex triples, one per vertex; the one or two
// vertices after the last triple get a zero normal, so that the normals stay
// one per vertex.
osg::ref_ptr<osg::Vec3Array> faceNormalsOf(const osg::Vec3Array& vertices) {
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array();
    normals->reserve(vertices.size());
    size_t i = 0;
    for (; i + 3 <= vertices.size(); i += 3) {
        const osg::Vec3 normal = faceNormal(vertices[i], vertices[i + 1], vertices[i + 2]);
        normals->insert(normals->end(), 3, normal);
    }
    for (; i < vertices.size(); ++i) normals->push_back(osg::Vec3());
    return normals;
}

// Triangles over `count` vertices from `first`: the one or two vertices
// after the last whole triangle are left out (the scene library's triangle
// walkers would read past them).
osg::ref_ptr<osg::DrawArrays> wholeTriangles(int32_t first, int32_t count) {
    return new osg::DrawArrays(GL_TRIANGLES, first, count - count % 3);
}

// A triangle-list geometry over the vertices with one normal per vertex.
osg::ref_ptr<osg::Geometry> triangleGeometry(osg::Vec3Array* vertices, osg::Vec3Array* normals) {
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
    geometry->setVertexArray(vertices);
    geometry->setNormalArray(normals, osg::Array::BIND_PER_VERTEX);
    geometry->addPrimitiveSet(wholeTriangles(0, static_cast<int32_t>(vertices->size())));
    return geometry;
}

osg::ref_ptr<osg::Geode> geodeOf(osg::Geometry* geometry) {
    osg::ref_ptr<osg::Geode> geode = new osg::Geode();
    geode->addDrawable(geometry);
    return geode;
}

// A position-attitude transform of the rotation, translation and scale that
// the placement decomposes into (its values taken in stored order). A
// placement that decomposes into no finite values (a singular or damaged
// matrix) places nothing: the child is left out, for its corners would all
// stand at no finite point and spoil the bounds of the whole scene.
osg::ref_ptr<osg::PositionAttitudeTransform> placedBy(const RkGeMatrix& placement, osg::Node* child) {
    osg::Vec3d translation, scale;
    osg::Quat rotation, scaleOrientation;
    osg::Matrixd(static_cast<const double*>(placement)).decompose(translation, rotation, scale, scaleOrientation);
    osg::ref_ptr<osg::PositionAttitudeTransform> transform = new osg::PositionAttitudeTransform();
    transform->setPosition(translation);
    transform->setAttitude(rotation);
    transform->setScale(scale);
    const osg::Matrixd placed = osg::Matrixd::scale(scale) * osg::Matrixd::rotate(rotation) *
                                osg::Matrixd::translate(translation);
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(placed.ptr()[i])) return transform;
    transform->addChild(child);
    return transform;
}

// The groups' starts; false when a size is negative or the groups reach past `available` points.
bool groupStarts(const KtArray<int32_t>& sizes, int32_t available, std::vector<int32_t>& starts) {
    starts.clear();
    int64_t start = 0;
    for (int32_t g = 0; g < sizes.length(); ++g) {
        if (sizes[g] < 0 || start + sizes[g] > available) return false;
        starts.push_back(static_cast<int32_t>(start));
        start += sizes[g];
    }
    return true;
}

// The 0-based triangles of complete triples of 1-based indices that all
// name one of `count` points; the others are dropped.
osg::ref_ptr<osg::DrawElementsUInt> trianglesWithin(const KtArray<int32_t>& indices, int32_t count) {
    osg::ref_ptr<osg::DrawElementsUInt> triangles = new osg::DrawElementsUInt(GL_TRIANGLES);
    for (int32_t i = 0; i + 3 <= indices.length(); i += 3) {
        const int32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a < 1 || b < 1 || c < 1 || a > count || b > count || c > count) continue;
        triangles->push_back(static_cast<unsigned int>(a - 1));
        triangles->push_back(static_cast<unsigned int>(b - 1));
        triangles->push_back(static_cast<unsigned int>(c - 1));
    }
    return triangles;
}

}  // namespace

int RkVistacoreGeometry::revitConstrainedMesh(KtArray<RkGePoint>& points, KtArray<RkGePoint>& normals,
                                              KtArray<int32_t>& indices) {
    if (!mEntityGroup || indices.isEmpty() || points.isEmpty() || normals.isEmpty() ||
        points.length() != normals.length())
        return 0;
    osg::ref_ptr<osg::Vec3Array> vertexNormals = vertexRange(normals, 0, normals.length());
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
    geometry->setVertexArray(vertexRange(points, 0, points.length()));
    geometry->setNormalArray(vertexNormals, osg::Array::BIND_PER_VERTEX);
    geometry->addPrimitiveSet(trianglesWithin(indices, points.length()));
    mEntityGroup->addChild(geodeOf(geometry));
    return 1;
}

int RkVistacoreGeometry::revitMeshFromFile(const wchar_t* path, KtArray<RkGePoint>& points,
                                           KtArray<RkGePoint>& normals, KtArray<int32_t>& indices) {
    if (!mEntityGroup) return 0;
    points.setLength(0);
    normals.setLength(0);
    indices.setLength(0);
    importedmesh::VertexFaceMesh mesh;
    if (!importedmesh::readVertexFaceFile(sceneFilePath(path), mesh)) return 1;
    KtArray<int32_t> read(0, 8);
    for (int32_t index : mesh.indices) read.append(index);
    osg::ref_ptr<osg::DrawElementsUInt> triangles =
        trianglesWithin(read, static_cast<int32_t>(std::min<size_t>(mesh.points.size(), INT32_MAX)));
    // Without a triangle the arrays stay empty: points kept without normals
    // would be drawn by the entity's next drawing as a list of triangles.
    if (triangles->empty()) return 1;
    for (const RkGePoint& point : mesh.points) points.append(point);
    for (unsigned int index : *triangles) indices.append(static_cast<int32_t>(index + 1));

    // Vertex normals: the mean of the face normals around each vertex; a
    // vertex that no triangle uses keeps a zero normal.
    osg::ref_ptr<osg::Vec3Array> vertices = vertexRange(points, 0, points.length());
    osg::ref_ptr<osg::Vec3Array> vertexNormals = new osg::Vec3Array(vertices->size());
    std::vector<int32_t> faces(vertices->size(), 0);
    for (size_t i = 0; i + 3 <= triangles->size(); i += 3) {
        const unsigned int a = (*triangles)[i], b = (*triangles)[i + 1], c = (*triangles)[i + 2];
        const osg::Vec3 normal = faceNormal((*vertices)[a], (*vertices)[b], (*vertices)[c]);
        for (unsigned int corner : {a, b, c}) {
            (*vertexNormals)[corner] += normal;
            ++faces[corner];
        }
    }
    for (size_t v = 0; v < vertexNormals->size(); ++v) {
        if (faces[v] > 0) {
            (*vertexNormals)[v] /= static_cast<float>(faces[v]);
            (*vertexNormals)[v].normalize();
        }
        normals.append(toPoint((*vertexNormals)[v]));
    }
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
    geometry->setVertexArray(vertices);
    geometry->setNormalArray(vertexNormals, osg::Array::BIND_PER_VERTEX);
    geometry->addPrimitiveSet(triangles);
    mEntityGroup->addChild(geodeOf(geometry));

    KtArray<RkGePoint*> texturePoints(0, 8);
    copyPointList(points, texturePoints);
    mMaterialTextureDraw->applyIndexedMeshTexture(texturePoints, indices, kImportedMeshTextureScale, geometry, 0);
    for (int32_t i = 0; i < texturePoints.length(); ++i) delete texturePoints[i];
    return 1;
}

int RkVistacoreGeometry::revitTriangles(KtArray<RkGePoint>& points, KtArray<int32_t>& groupSizes,
                                        KtArray<RkGePoint>& normals) {
    if (!mEntityGroup || points.isEmpty()) return 0;
    groupSizes.append(points.length());
    osg::ref_ptr<osg::Vec3Array> vertices = vertexRange(points, 0, points.length());
    osg::ref_ptr<osg::Vec3Array> vertexNormals = faceNormalsOf(*vertices);
    for (const osg::Vec3& normal : *vertexNormals) normals.append(toPoint(normal));
    mEntityGroup->addChild(geodeOf(triangleGeometry(vertices, vertexNormals)));
    return 1;
}

int RkVistacoreGeometry::revitIndexedMesh(KtArray<RkGePoint>& points, KtArray<RkGePoint>& normals,
                                          KtArray<int32_t>& groupSizes) {
    if (!mEntityGroup || points.length() != normals.length()) return 0;
    std::vector<int32_t> starts;
    // Groups that reach past the points are dropped with every group after them.
    groupStarts(groupSizes, points.length(), starts);
    for (size_t g = 0; g < starts.size(); ++g) {
        const int32_t size = groupSizes[static_cast<int32_t>(g)];
        osg::ref_ptr<osg::Geometry> geometry =
            triangleGeometry(vertexRange(points, starts[g], size), vertexRange(normals, starts[g], size));
        mEntityGroup->addChild(geodeOf(geometry));
    }
    return 1;
}

int RkVistacoreGeometry::revitMeshFromFileWithMatrices(const wchar_t* path, KtArray<RkGePoint>& points,
                                                       KtArray<int32_t>& groupSizes, KtArray<RkGePoint>& normals,
                                                       KtArray<RkGeMatrix>& matrices) {
    if (!mEntityGroup) return 0;
    std::vector<importedmesh::TriangleGroup> groups;
    importedmesh::readTriangleGroupFile(sceneFilePath(path), groups);
    for (const importedmesh::TriangleGroup& group : groups) {
        const auto size = static_cast<int32_t>(group.corners.size());
        groupSizes.append(size);
        matrices.append(group.placement);
        osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
        for (const RkGePoint& corner : group.corners) {
            vertices->push_back(toVec3(corner));
            points.append(corner);
        }
        osg::ref_ptr<osg::Vec3Array> vertexNormals = faceNormalsOf(*vertices);
        for (const osg::Vec3& normal : *vertexNormals) normals.append(toPoint(normal));
        mEntityGroup->addChild(placedBy(group.placement, geodeOf(triangleGeometry(vertices, vertexNormals))));
    }
    return points.isEmpty() || groupSizes.isEmpty() || normals.isEmpty() ? 0 : 1;
}

int RkVistacoreGeometry::revitInstancedMesh(KtArray<RkGePoint>& points, KtArray<RkGePoint>& normals,
                                            KtArray<int32_t>& groupSizes, KtArray<RkGeMatrix>& matrices) {
    if (!mEntityGroup || groupSizes.length() != matrices.length() || points.length() != normals.length() ||
        groupSizes.isEmpty())
        return 0;
    std::vector<int32_t> starts;
    groupStarts(groupSizes, points.length(), starts);
    bool onePlacement = true;
    for (int32_t g = 1; g < matrices.length() && onePlacement; ++g) onePlacement = matrices[g] == matrices[0];
    if (!onePlacement) {
        for (size_t g = 0; g < starts.size(); ++g) {
            const int32_t size = groupSizes[static_cast<int32_t>(g)];
            osg::ref_ptr<osg::Geometry> geometry =
                triangleGeometry(vertexRange(points, starts[g], size), vertexRange(normals, starts[g], size));
            mEntityGroup->addChild(placedBy(matrices[static_cast<int32_t>(g)], geodeOf(geometry)));
        }
        return 1;
    }
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
    geometry->setVertexArray(vertexRange(points, 0, points.length()));
    geometry->setNormalArray(vertexRange(normals, 0, normals.length()), osg::Array::BIND_PER_VERTEX);
    for (size_t g = 0; g < starts.size(); ++g)
        geometry->addPrimitiveSet(wholeTriangles(starts[g], groupSizes[static_cast<int32_t>(g)]));
    mEntityGroup->addChild(placedBy(matrices[0], geodeOf(geometry)));
    // The material texture takes the mesh from the geometry's own triangle
    // corners (the lists are emptied first): the points in their order.
    mMaterialTextureDraw->setCurrentGeometry(nullptr);
    mMaterialTextureDraw->setCurrentGeometry(geometry);
    return 1;
}

int RkVistacoreGeometry::universalMesh(KtArray<RkGePoint>& points) {
    if (!mEntityGroup || points.isEmpty()) return 0;
    osg::ref_ptr<osg::Vec3Array> vertices = vertexRange(points, 0, points.length());
    osg::ref_ptr<osg::Geometry> geometry = triangleGeometry(vertices, faceNormalsOf(*vertices));
    mEntityGroup->addChild(geodeOf(geometry));
    mMaterialTextureDraw->setCurrentGeometry(nullptr);
    mMaterialTextureDraw->setCurrentGeometry(geometry);
    return 1;
}
