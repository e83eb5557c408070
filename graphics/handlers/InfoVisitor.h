#pragma once

#include "geometry/RkGeMatrix.h"
#include "geometry/RkGePoint.h"
#include "graphics/VistacoreExport.h"
#include "runtime/KtArray.h"

#include <osg/NodeVisitor>

#include <cstdint>
#include <string>

class RkEntityGraphInfo;

namespace osg {
class Geometry;
}

// Copies the geometry of an entity's subgraph into its drawing data: every
// geometry of every geode with triangles becomes one numbered sub-geometry
// (vertices, triangle indices relative to its own vertices, normals,
// texture coordinates of unit 0, the picture of its first textured unit
// written as prefix + picture name, and its geode's matrix), and, when
// asked, its feature edges: the edges that bound one triangle only or whose
// two triangles' normals differ by 20 degrees or more, after the vertices
// were welded at 0.0001.
//
// The visitor only appends: bind the drawing data, set the switches and
// prefix, resetCounts() and clear the arrays about to be filled, then let
// the subgraph accept it. Without drawing data it only traverses. Nodes
// with node mask 0 are passed over.
class VISTACORE_API InfoVisitor : public osg::NodeVisitor {
public:
    // cos(20 degrees) with the degree factor the outline has always used.
    static constexpr double kFeatureEdgeLimit = 0.9396926228224405;

    // No drawing data; normals, geometry and textures on, feature edges off.
    InfoVisitor();

    // The drawing data to fill (not owned), or null.
    void setGraphInfo(RkEntityGraphInfo* info) { mGraphInfo = info; }
    RkEntityGraphInfo* graphInfo() const { return mGraphInfo; }
    void setCollectNormals(bool on) { mCollectNormals = on; }
    void setCollectGeometry(bool on) { mCollectGeometry = on; }
    void setCollectTextures(bool on) { mCollectTextures = on; }
    // Feature edges are collected only while geometry is collected too.
    void setCollectFeatureEdges(bool on) { mCollectFeatureEdges = on; }
    // The line segments a geometry draws (lines, line strips and loops)
    // are collected as one outline part per geometry that has any, with its
    // geode's matrix; the outline group drawn for the entity is passed over
    // (off at construction).
    void setCollectLines(bool on) { mCollectLines = on; }
    // Put in front of the picture names of written texture images, as it is
    // (no separator is added).
    void setImagePathPrefix(const std::wstring& prefix) { mImagePathPrefix = prefix; }
    // The sub-geometry number and the running totals to 0.
    void resetCounts();
    int32_t vertexTotal() const { return mVertexTotal; }
    void setVertexTotal(int32_t total) { mVertexTotal = total; }
    int32_t indexTotal() const { return mIndexTotal; }
    void setIndexTotal(int32_t total) { mIndexTotal = total; }
    int32_t outlineTotal() const { return mOutlineTotal; }
    void setOutlineTotal(int32_t total) { mOutlineTotal = total; }

    void apply(osg::Node& node) override;
    void apply(osg::Geode& geode) override;

    // Appends the three corners of every triangle of the geometry.
    static void appendTriangleCorners(const osg::Geometry& geometry, KtArray<RkGePoint>& corners);
    // Appends the two end points of every line segment of the geometry (of
    // its lines, line strips and loops); segments with an end at or past the
    // vertex count are dropped.
    static void appendLineSegments(const osg::Geometry& geometry, KtArray<RkGePoint>& points);
    // Appends the geometry's triangle indices, three a triangle; triangles
    // with two equal indices, or an index at or past `vertexCount`, are dropped.
    static void appendTriangleIndices(const osg::Geometry& geometry, uint32_t vertexCount, KtArray<int32_t>& indices);
    // The weld key of a point: each coordinate × 10000 rounded half away
    // from zero, joined by "_" ("12346_-6789_0").
    static std::string weldKey(const RkGePoint& point);
    // Welds the points by their keys (the first point of a key stays) and
    // maps the index list onto the welded points.
    static void weldPoints(const KtArray<RkGePoint>& points, const KtArray<int32_t>& indices,
                           KtArray<RkGePoint>& welded, KtArray<int32_t>& weldedIndices);
    // Appends the feature edges of a welded mesh as pairs of end points, in
    // the order of their "lo_hi" index texts.
    static void appendFeatureEdges(const KtArray<RkGePoint>& points, const KtArray<int32_t>& indices,
                                   KtArray<RkGePoint>& edges);

private:
    // The product of the transforms on the path being visited (none named
    // "RkTransEntity"), composed as the scene library composes them.
    RkGeMatrix pathMatrix() const;
    // One geometry as sub-geometry geoNumber; false when it added nothing.
    bool collectGeometry(const osg::Geometry& geometry, const RkGeMatrix& matrix);
    void collectFeatureEdges(const RkGeMatrix& matrix);
    void collectTextureData(const osg::Geometry& geometry);
    // Writes the pictures of the geometry's own textures under the prefix
    // and names the sub-geometry after the first.
    void writeTextureImages(const osg::Geometry& geometry);

    RkEntityGraphInfo* mGraphInfo = nullptr;
    int32_t mGeoNumber = 0;
    int32_t mVertexTotal = 0;
    int32_t mIndexTotal = 0;
    int32_t mOutlineTotal = 0;
    std::wstring mImagePathPrefix;
    bool mCollectNormals = true;
    bool mCollectGeometry = true;
    bool mCollectTextures = true;
    bool mCollectFeatureEdges = false;
    bool mCollectLines = false;
};
