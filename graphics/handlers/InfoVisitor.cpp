/*
 * Gathers the drawing data of a scene subgraph into an RkEntityGraphInfo: triangles, vertices,
 * normals, texture coordinates and pictures, line segments and feature edges. The geode visit
 * drives it, and the collect flags choose the steps run for each geometry. The data goes into flat
 * arrays shared by all geometries, with a count per geometry to split them again; the running
 * totals remember where the previous geometry ended. Feature edges are worked out from the
 * triangles just stored, after points at the same place have been welded.
 */
#include "graphics/handlers/InfoVisitor.h"

#include "database/RkEntityGraphInfo.h"
#include "geometry/RkGeContext.h"
#include "graphics/gs_osg/SceneFileGate.h"
#include "graphics/gs_osg/SceneGraphNames.h"
#include "graphics/handlers/TriangleCorners.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osg/PositionAttitudeTransform>
#include <osg/Texture2D>
#include <osg/TriangleIndexFunctor>
#include <osg/TriangleLinePointIndexFunctor>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Appends the indices of triangles whose three indices differ and lie below the vertex count.
struct TriangleIndexCollector {
    KtArray<int32_t>* indices = nullptr;
    uint32_t vertexCount = 0;
    void operator()(unsigned int a, unsigned int b, unsigned int c) const {
        // Strips joined by repeated indices yield such triangles without area.
        if (a == b || b == c || a == c) return;
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount) return;
        // The three go in together or not at all, so the list can be read in steps of three.
        for (unsigned int index : {a, b, c}) indices->append(static_cast<int32_t>(index));
    }
};

// Appends the end points of the line segments a geometry draws; triangles and points are passed over.
struct LineSegmentCollector {
    KtArray<RkGePoint>* points = nullptr;
    const osg::Vec3Array* vertices = nullptr;
    // The functor calls the overload that matches the primitive, so the empty ones for points and
    // triangles have to exist.
    void operator()(unsigned int) const {}
    void operator()(unsigned int, unsigned int, unsigned int) const {}
    void operator()(unsigned int a, unsigned int b) const {
        if (a >= vertices->size() || b >= vertices->size()) return;
        for (unsigned int index : {a, b}) {
            const osg::Vec3& v = (*vertices)[index];
            points->append(RkGePoint(v.x(), v.y(), v.z()));
        }
    }
};

// One weld-key coordinate: the value × 10000 rounded half away from zero.
std::string weldCoordinate(double value) {
    // Coordinates that round to the same step count as equal: 1.23456 and 1.23461 both give 12346.
    const double scaled = std::round(value * 10000.0);
    // Values beyond 64-bit integers (and NaN) keep a text of their own.
    if (!(std::fabs(scaled) < 9.0e18)) return std::to_string(scaled);
    // As an integer, negative zero gives the same text as zero.
    return std::to_string(static_cast<long long>(scaled));
}

// The two faces that share an edge: the first, and the last other one (-1: none).
struct EdgeFaces {
    // Face numbers start at 1; lo and hi are the edge's welded point indices, the smaller first.
    int32_t first = 0;
    int32_t second = -1;
    int32_t lo = 0;
    int32_t hi = 0;
};

osg::Vec3f toVec3f(const RkGePoint& p) {
    return osg::Vec3f(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

// The matrix a transform node contributes: a matrix transform its matrix, a
// position-attitude transform scale, then attitude, then position (no pivot).
bool transformMatrix(const osg::Node& node, osg::Matrixd& matrix) {
    if (const auto* transform = dynamic_cast<const osg::MatrixTransform*>(&node)) {
        matrix = transform->getMatrix();
        return true;
    }
    if (const auto* placed = dynamic_cast<const osg::PositionAttitudeTransform*>(&node)) {
        matrix = osg::Matrixd::scale(placed->getScale()) * osg::Matrixd::rotate(placed->getAttitude()) *
                 osg::Matrixd::translate(placed->getPosition());
        return true;
    }
    return false;
}

// "name.ext" of a picture's file name; empty when it names no file.
std::string pictureName(const std::string& fileName) {
    // Only the part after the last separator of either kind is kept, so "maps/wood.png" becomes
    // "wood.png" and a path ending in a separator becomes empty.
    const size_t cut = fileName.find_last_of("/\\");
    std::string name = cut == std::string::npos ? fileName : fileName.substr(cut + 1);
    if (name == "." || name == "..") name.clear();
    return name;
}

}  // namespace

InfoVisitor::InfoVisitor() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) { resetCounts(); }

// The totals stand for the lengths the drawing data's arrays had after the last geometry, so zeros
// fit arrays that are still empty.
void InfoVisitor::resetCounts() {
    mGeoNumber = 0;
    mVertexTotal = 0;
    mIndexTotal = 0;
    mOutlineTotal = 0;
}

void InfoVisitor::apply(osg::Node& node) {
    // The lines a geometry draws are its own, not the outline drawn for the entity.
    if (mCollectLines && node.getName() == scenegraph::kOutlineGroup) return;
    traverse(node);
}

void InfoVisitor::apply(osg::Geode& geode) {
    if (mGraphInfo) {
        const RkGeMatrix matrix = pathMatrix();
        for (unsigned int i = 0; i < geode.getNumDrawables(); ++i) {
            const osg::Geometry* geometry = geode.getDrawable(i)->asGeometry();
            if (!geometry) continue;
            if (mCollectLines) {
                KtArray<RkGePoint> segments;
                appendLineSegments(*geometry, segments);
                if (!segments.isEmpty()) mGraphInfo->AddGeoOutlineData(matrix, segments);
            }
            // A visit for the lines alone numbers no sub-geometry: the lines
            // are gathered into drawing data that already holds the entity's
            // sub-geometries, which would gain an empty one per geometry.
            if (!mCollectGeometry && !mCollectTextures && !mCollectNormals) continue;
            // The number is raised before collecting because the feature edges and the picture
            // names below are filed under it.
            mGraphInfo->ResetGeoNum(mGraphInfo->GetSubNumGeo() + 1);
            ++mGeoNumber;
            if (mCollectGeometry && !collectGeometry(*geometry, matrix)) {
                // Without a usable triangle the number is given back, so the next geometry takes
                // it and no gap arises.
                mGraphInfo->ResetGeoNum(mGraphInfo->GetSubNumGeo() - 1);
                --mGeoNumber;
                continue;
            }
            if (mCollectGeometry && mCollectFeatureEdges) collectFeatureEdges(matrix);
            if (mCollectTextures) collectTextureData(*geometry);
            if (mCollectNormals) {
                if (const auto* normals = dynamic_cast<const osg::Vec3Array*>(geometry->getNormalArray())) {
                    for (const osg::Vec3& n : *normals) mGraphInfo->mNormals.append(RkGePoint(n.x(), n.y(), n.z()));
                }
            }
        }
    }
    traverse(geode);
}

// Multiplies the transforms from the root down to the geode. Each deeper matrix goes in front, and
// OSG multiplies points from the left, so the innermost transform acts first: under a root that
// scales by 2, a child that moves by (1, 0, 0) brings the origin to (2, 0, 0). Nodes named as the
// entity transform are left out.
RkGeMatrix InfoVisitor::pathMatrix() const {
    osg::Matrixd product;
    for (const osg::Node* node : getNodePath()) {
        osg::Matrixd matrix;
        if (node->getName() == scenegraph::kEntityTransform || !transformMatrix(*node, matrix)) continue;
        product.preMult(matrix);
    }
    return RkGeMatrix(product.ptr(), 4, RkGeContext::gMatrixForm);
}

// Indices are collected first, since their number decides whether the geometry counts at all; on
// false no count, vertex or transform has been added. They stay relative to the geometry's own
// vertices and are not shifted by those stored before.
bool InfoVisitor::collectGeometry(const osg::Geometry& geometry, const RkGeMatrix& matrix) {
    const auto* vertices = dynamic_cast<const osg::Vec3Array*>(geometry.getVertexArray());
    const osg::Array* anyVertices = geometry.getVertexArray();
    appendTriangleIndices(geometry, anyVertices ? anyVertices->getNumElements() : 0, mGraphInfo->mIndices);
    // With 36 indices already stored and two triangles added, the length is 42 and this geometry's
    // count 6.
    const int32_t added = mGraphInfo->mIndices.length() - mIndexTotal;
    if (added <= 0) return false;
    mGraphInfo->mIndexCounts.append(added);
    mIndexTotal = mGraphInfo->mIndices.length();
    if (vertices) {
        for (const osg::Vec3& v : *vertices) mGraphInfo->mVertices.append(RkGePoint(v.x(), v.y(), v.z()));
    }
    mGraphInfo->mVertexCounts.append(mGraphInfo->mVertices.length() - mVertexTotal);
    mVertexTotal = mGraphInfo->mVertices.length();
    mGraphInfo->mTransforms.append(matrix);
    return true;
}

// Reads back by number the geometry that collectGeometry has just stored, so it has to run after
// it. When points are found, a count and a transform are added even if no edge qualifies, which
// keeps those two arrays in step.
void InfoVisitor::collectFeatureEdges(const RkGeMatrix& matrix) {
    KtArray<RkGePoint> points;
    KtArray<int32_t> indices;
    mGraphInfo->GetGeoPointsArrbyNum(mGeoNumber, points);
    mGraphInfo->GetGeoVertexIndexListbyNum(mGeoNumber, indices);
    if (points.isEmpty()) return;
    KtArray<RkGePoint> welded;
    KtArray<int32_t> weldedIndices;
    // Faces often have their own copies of a corner. Unwelded, they would share no index and their
    // common edges would look like borders.
    weldPoints(points, indices, welded, weldedIndices);
    appendFeatureEdges(welded, weldedIndices, mGraphInfo->mOutlinePoints);
    mGraphInfo->mOutlineCounts.append(mGraphInfo->mOutlinePoints.length() - mOutlineTotal);
    mOutlineTotal = mGraphInfo->mOutlinePoints.length();
    mGraphInfo->mOutlineTransforms.append(matrix);
}

void InfoVisitor::collectTextureData(const osg::Geometry& geometry) {
    if (const auto* coordinates = dynamic_cast<const osg::Vec2Array*>(geometry.getTexCoordArray(0))) {
        for (const osg::Vec2& c : *coordinates) {
            // A coordinate that is infinite or not a number becomes 0, and the entry is kept so
            // that later coordinates still match their vertices.
            mGraphInfo->mTexCoords.append(
                RkGePoint2d(std::isfinite(c.x()) ? c.x() : 0.0, std::isfinite(c.y()) ? c.y() : 0.0));
        }
    }
    writeTextureImages(geometry);
}

void InfoVisitor::writeTextureImages(const osg::Geometry& geometry) {
    const osg::StateSet* state = geometry.getStateSet();
    if (!state) return;
    const osg::StateSet::TextureAttributeList& units = state->getTextureAttributeList();
    for (unsigned int unit = 0; unit < units.size(); ++unit) {
        const auto* texture =
            dynamic_cast<const osg::Texture2D*>(state->getTextureAttribute(unit, osg::StateAttribute::TEXTURE));
        const osg::Image* image = texture ? texture->getImage() : nullptr;
        if (!image) continue;
        const std::string name = pictureName(image->getFileName());
        if (name.empty()) continue;
        // No separator is put between the two, so the prefix has to end with one if it names a
        // folder.
        const std::wstring path = mImagePathPrefix + platform::utf8ToWide(name);
        // A name the drawing data cannot hold whole is not written either.
        if (path.size() > static_cast<size_t>(RkEntityGraphInfo::kMaxImageName)) continue;
        mGraphInfo->SetGeoImageNamebyNum(mGeoNumber, path.c_str());
        // The picture goes to the file system under the path's own name,
        // which a GBK text could not carry for every folder name.
        scenefiles::writeImageToFile(*image, platform::pathFromText(platform::wideToUtf8(path)));
    }
}

void InfoVisitor::appendTriangleCorners(const osg::Geometry& geometry, KtArray<RkGePoint>& corners) {
    collectTriangleCorners(geometry, corners);
}

// Line strips and loops arrive split into single segments, so the result holds two points per
// segment, in the geometry's own coordinates.
void InfoVisitor::appendLineSegments(const osg::Geometry& geometry, KtArray<RkGePoint>& points) {
    const auto* vertices = dynamic_cast<const osg::Vec3Array*>(geometry.getVertexArray());
    if (!vertices) return;
    osg::TriangleLinePointIndexFunctor<LineSegmentCollector> collector;
    collector.points = &points;
    collector.vertices = vertices;
    const_cast<osg::Geometry&>(geometry).accept(collector);
}

void InfoVisitor::appendTriangleIndices(const osg::Geometry& geometry, uint32_t vertexCount,
                                        KtArray<int32_t>& indices) {
    osg::TriangleIndexFunctor<TriangleIndexCollector> collector;
    collector.indices = &indices;
    collector.vertexCount = vertexCount;
    const_cast<osg::Geometry&>(geometry).accept(collector);
}

std::string InfoVisitor::weldKey(const RkGePoint& point) {
    return weldCoordinate(point.x) + "_" + weldCoordinate(point.y) + "_" + weldCoordinate(point.z);
}

void InfoVisitor::weldPoints(const KtArray<RkGePoint>& points, const KtArray<int32_t>& indices,
                             KtArray<RkGePoint>& welded, KtArray<int32_t>& weldedIndices) {
    std::unordered_map<std::string, int32_t> newIndexOfKey;
    std::vector<int32_t> newIndex(static_cast<size_t>(points.length()));
    for (int32_t i = 0; i < points.length(); ++i) {
        // The new index is the length before the append. For a key already present, emplace
        // changes nothing and returns the earlier entry, so the first point with a key stands for
        // the later ones: points A, B, A get the indices 0, 1, 0.
        const auto [entry, added] = newIndexOfKey.emplace(weldKey(points[i]), welded.length());
        if (added) welded.append(points[i]);
        newIndex[static_cast<size_t>(i)] = entry->second;
    }
    for (int32_t i = 0; i < indices.length(); ++i) {
        const int32_t index = indices[i];
        // Indices outside the points were dropped when they were collected.
        if (index >= 0 && index < points.length()) weldedIndices.append(newIndex[static_cast<size_t>(index)]);
    }
}

// Writes two points for each edge that only one face uses or where the faces meet at a sharp
// enough angle. The first pass stores a unit normal per triangle and files its three edges; the
// second tests the edges. Two coplanar triangles (0, 1, 2) and (0, 2, 3) give four border edges,
// so eight points, while their shared edge 0-2 is left to the angle test.
void InfoVisitor::appendFeatureEdges(const KtArray<RkGePoint>& points, const KtArray<int32_t>& indices,
                                     KtArray<RkGePoint>& edges) {
    std::vector<osg::Vec3f> normals(1);  // faces are numbered from 1
    std::map<std::string, EdgeFaces> edgeFaces;
    for (int32_t i = 0; i + 3 <= indices.length(); i += 3) {
        int32_t corner[3] = {indices[i], indices[i + 1], indices[i + 2]};
        bool inside = true;
        for (int32_t c : corner) inside = inside && c >= 0 && c < points.length();
        if (!inside) continue;
        const auto face = static_cast<int32_t>(normals.size());
        const osg::Vec3f a = toVec3f(points[corner[0]]);
        osg::Vec3f normal = (toVec3f(points[corner[1]]) - a) ^ (toVec3f(points[corner[2]]) - a);
        normal.normalize();
        normals.push_back(normal);
        // Sorting gives an edge the same key from both its faces, whichever way they run: corners
        // 7, 2, 5 give 2_5, 2_7 and 5_7. It must follow the normal, which depends on the original
        // order.
        std::sort(corner, corner + 3);
        for (const auto& [lo, hi] : {std::pair{corner[0], corner[1]}, {corner[0], corner[2]}, {corner[1], corner[2]}}) {
            const std::string key = std::to_string(lo) + "_" + std::to_string(hi);
            auto [entry, added] = edgeFaces.emplace(key, EdgeFaces{face, -1, lo, hi});
            // A third face on the edge replaces the second, so the test below compares the first
            // and the last.
            if (!added) entry->second.second = face;
        }
    }
    // The map is ordered by the key's text, so equal input gives edges in the same order, with
    // 10_11 before 2_3.
    for (const auto& [key, edge] : edgeFaces) {
        const bool border = edge.second == -1;
        // The product of two unit normals is the cosine of the angle between them: 1 for coplanar
        // faces, 0 at a right angle. An edge is therefore kept when the cosine is at or below the
        // limit.
        if (border || normals[static_cast<size_t>(edge.second)] * normals[static_cast<size_t>(edge.first)] <=
                          kFeatureEdgeLimit) {
            edges.append(points[edge.lo]);
            edges.append(points[edge.hi]);
        }
    }
}
