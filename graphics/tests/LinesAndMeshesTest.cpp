// Lines, points, curves, meshes and Delaunay surfaces of the world geometry,
// checked by the geometry each puts into the current geode.
#include "GraphicsTestSupport.h"

#include "graphics/gs_osg/RkGsOsgMaterialTextureDraw.h"
#include "graphics/gs_osg/RkVistacoreDraw.h"
#include "graphics/gs_osg/RkVistacoreGeometry.h"

#include <gtest/gtest.h>
#include <osg/Point>
#include <osg/PolygonMode>
#include <osg/TriangleIndexFunctor>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using Triangle = std::array<unsigned int, 3>;

// Collects the triangles that osg::TriangleIndexFunctor breaks a geometry into, as vertex numbers
// in drawing order. Strips, polygons and indexed sets can then all be compared as one list of
// triples.
struct TriangleRecorder {
    std::vector<Triangle> triangles;
    void operator()(unsigned int a, unsigned int b, unsigned int c) { triangles.push_back({a, b, c}); }
};

// Runs one frame outside any session. SetUp makes mGroup and mGeode the frame's current nodes, the
// test calls a drawing method on mFrame, and last() reads back what that call appended to mGeode.
class FrameDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        mFrame->setEntityGroup(mGroup);
        mFrame->setCurrentGeode(mGeode);
    }
    // The lists hold pointers. A test that stores the result by value copies those pointers and
    // not the points, so it still works on the points made through mLists.
    KtArray<RkGePoint*>& points(std::initializer_list<RkGePoint> list) { return mLists.points(list); }
    KtArray<RkGeTriangle*>& faces(std::initializer_list<std::array<int32_t, 3>> list) {
        return mLists.triangles(list);
    }
    KtArray<int32_t>& ints(std::initializer_list<int32_t> list) { return mLists.ints(list); }
    // The geometry last added to the current geode.
    osg::Geometry* last() const {
        // The count is unsigned, so an empty geode must be caught first: 0 - 1 would wrap round to
        // a huge index. Null then means that nothing has been drawn.
        return mGeode->getNumDrawables() ? mGeode->getDrawable(mGeode->getNumDrawables() - 1)->asGeometry() : nullptr;
    }
    // The cast is unchecked, so the geometry must carry its vertices as a Vec3Array.
    static const osg::Vec3Array& verticesOf(const osg::Geometry* geometry) {
        return *static_cast<const osg::Vec3Array*>(geometry->getVertexArray());
    }
    // Needs a geometry with at least one primitive set. An indexed set is not a DrawArrays and
    // gives null.
    static const osg::DrawArrays* arraysOf(const osg::Geometry* geometry) {
        return dynamic_cast<const osg::DrawArrays*>(geometry->getPrimitiveSet(0));
    }
    // A geometry without primitive sets yields an empty list, which is how the tests see that all
    // its faces were dropped.
    static std::vector<Triangle> trianglesOf(const osg::Geometry* geometry) {
        osg::TriangleIndexFunctor<TriangleRecorder> recorder;
        geometry->accept(recorder);
        return recorder.triangles;
    }
    // Both sides must be set to LINE. A geometry with no state set, or with no PolygonMode in it,
    // counts as filled.
    static bool inLineMode(const osg::Geometry* geometry) {
        const osg::StateSet* state = geometry->getStateSet();
        const auto* mode =
            state ? dynamic_cast<const osg::PolygonMode*>(state->getAttribute(osg::StateAttribute::POLYGONMODE)) : nullptr;
        return mode && mode->getMode(osg::PolygonMode::FRONT) == osg::PolygonMode::LINE &&
               mode->getMode(osg::PolygonMode::BACK) == osg::PolygonMode::LINE;
    }
    // Outlines carry one normal for the whole geometry. The ASSERTs here leave only this helper
    // when they fail; the calling test goes on.
    static void expectOutlineNormal(const osg::Geometry* geometry) {
        const auto* normals = dynamic_cast<const osg::Vec3Array*>(geometry->getNormalArray());
        ASSERT_NE(normals, nullptr);
        ASSERT_EQ(normals->size(), 1u);
        EXPECT_EQ((*normals)[0], osg::Vec3(0, -1, 0));
        EXPECT_EQ(geometry->getNormalBinding(), osg::Geometry::BIND_OVERALL);
    }

    // Must stay declared before mFrame: members are initialised in declaration order, and mFrame
    // is a plain pointer obtained from this object.
    RkVistacoreDraw mDraw;
    RkVistacoreGeometry* mFrame = mDraw.geometryFrame();
    osg::ref_ptr<osg::Group> mGroup = new osg::Group();
    // The fixture's own reference keeps the geode alive after clearEntityState(), so a test can
    // still count its drawables then.
    osg::ref_ptr<osg::Geode> mGeode = new osg::Geode();
    MeshLists mLists;
};

// Given as x and y in a point list, this asks for a null entry at that place.
constexpr double kNull = std::numeric_limits<double>::quiet_NaN();

TEST_F(FrameDrawingTest, PolylinesAndPoints) {
    KtArray<RkGePoint*> square = points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    struct Case {
        bool closed;
        int lineMode;
        GLenum mode;
    };
    // The two settings are independent: closed chooses the primitive, the line mode adds the
    // polygon mode. A closed outline is a polygon, so the square keeps four vertices and does not
    // repeat its first.
    for (const Case& c : {Case{true, 0, GL_POLYGON}, Case{true, 1, GL_POLYGON}, Case{false, 0, GL_LINE_STRIP},
                          Case{false, 1, GL_LINE_STRIP}}) {
        SCOPED_TRACE(std::to_string(c.closed) + "/" + std::to_string(c.lineMode));
        ASSERT_EQ(mFrame->polyline(square, c.closed, c.lineMode), 1);
        EXPECT_EQ(arraysOf(last())->getMode(), c.mode);
        EXPECT_EQ(arraysOf(last())->getCount(), 4);
        EXPECT_EQ(inLineMode(last()), c.lineMode != 0);
        expectOutlineNormal(last());
    }

    // A null entry is skipped; the primitive covers the vertices made.
    KtArray<RkGePoint*> gap = points({{0, 0, 0}, {kNull, kNull, 0}, {2, 0, 0}});
    // Three entries with a null in the middle give two vertices. A count taken from the list
    // length, 3, would make the primitive read past the end of the vertex array.
    ASSERT_EQ(mFrame->polyline(gap, false, 0), 1);
    EXPECT_EQ(verticesOf(last()).size(), 2u);
    EXPECT_EQ(arraysOf(last())->getCount(), 2);

    ASSERT_EQ(mFrame->points(gap), 1);
    EXPECT_EQ(arraysOf(last())->getMode(), static_cast<GLenum>(GL_POINTS));
    const auto* size = dynamic_cast<const osg::Point*>(last()->getStateSet()->getAttribute(osg::StateAttribute::POINT));
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->getSize(), 4.0f);

    // Counted before the refused calls, so that a geometry added in spite of a 0 result would
    // show.
    const unsigned int drawn = mGeode->getNumDrawables();
    KtArray<RkGePoint*> one = points({{5, 5, 5}});
    EXPECT_EQ(mFrame->points(one), 0) << "one point is not drawn";
    EXPECT_EQ(mFrame->polyline(one, true, 0), 0);
    // Comes last because it takes the current geode from the frame, and nothing more can be drawn
    // in this test.
    mFrame->clearEntityState();
    EXPECT_EQ(mFrame->polyline(square, false, 0), 0) << "no current geode";
    EXPECT_EQ(mGeode->getNumDrawables(), drawn);
}

TEST_F(FrameDrawingTest, ArcVertexTable) {
    struct Case {
        double start, end, step;
        int lineMode;
        int result;
        std::vector<double> angles;
    };
    // With step 0.4 the next angle, 1.6, would pass the end at 1.5708, so the arc stops at 1.2 and
    // the end itself is not added. A start beyond the end still draws a geometry, with no
    // vertices. Steps of 0 or less would never reach the end, 1e9 / 1e-3 asks for 1e12 vertices,
    // and an infinite end has no count at all, so these are refused.
    const Case cases[] = {
        {0, osg::PI_2, osg::PI_4, 1, 1, {0, osg::PI_4, osg::PI_2}},
        {0, osg::PI_2, 0.4, 0, 1, {0, 0.4, 0.8, 1.2}},
        {1, 0.5, 0.1, 0, 1, {}},
        {0, 1, 0, 0, 0, {}},
        {0, 1, -0.1, 0, 0, {}},
        {0, 1e9, 1e-3, 0, 0, {}},
        {0, std::numeric_limits<double>::infinity(), 1, 0, 0, {}},
    };
    const RkGePoint centre(1, 2, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end) + " by " + std::to_string(c.step));
        const unsigned int before = mGeode->getNumDrawables();
        ASSERT_EQ(mFrame->arc(centre, c.start, c.end, 2, c.step, c.lineMode), c.result);
        // A refused arc adds nothing, so last() would still be the geometry of an earlier row; the
        // row ends here.
        if (c.result == 0) {
            EXPECT_EQ(mGeode->getNumDrawables(), before);
            continue;
        }
        const osg::Vec3Array& vertices = verticesOf(last());
        ASSERT_EQ(vertices.size(), c.angles.size());
        for (size_t i = 0; i < c.angles.size(); ++i) {
            // With radius 2 about (1, 2), angle 0 lies at (3, 2) and a quarter turn at (1, 4). The
            // tolerance covers the rounding to float; z is the centre's own 3 and is compared
            // exactly.
            EXPECT_NEAR(vertices[i].x(), 1 + 2 * std::cos(c.angles[i]), 1e-6);
            EXPECT_NEAR(vertices[i].y(), 2 + 2 * std::sin(c.angles[i]), 1e-6);
            EXPECT_EQ(vertices[i].z(), 3.0f);
        }
        // Unlike polyline, arc has no closed argument: the line mode picks the primitive as well
        // as the polygon mode.
        EXPECT_EQ(arraysOf(last())->getMode(), static_cast<GLenum>(c.lineMode ? GL_LINE_STRIP : GL_POLYGON));
        EXPECT_EQ(inLineMode(last()), c.lineMode != 0);
        expectOutlineNormal(last());
    }
}

TEST_F(FrameDrawingTest, CircleVertexTable) {
    // The circle stands upright in the plane of constant y. Four segments are quarter turns from
    // +z towards -x, x = -sin and z = cos, so the second corner is (-1, 0, 0).
    ASSERT_EQ(mFrame->circle(RkGePoint(0, 0, 0), 1, 0, 4), 1);
    const osg::Vec3Array& corners = verticesOf(last());
    const osg::Vec3 expected[] = {{0, 0, 1}, {-1, 0, 0}, {0, 0, -1}, {1, 0, 0}};
    ASSERT_EQ(corners.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_LT((corners[i] - expected[i]).length(), 1e-6f) << i;
    EXPECT_EQ(arraysOf(last())->getMode(), static_cast<GLenum>(GL_POLYGON));
    expectOutlineNormal(last());
    ASSERT_EQ(mFrame->circle(RkGePoint(0, 5, 0), 2, 1, 36), 1);
    EXPECT_TRUE(inLineMode(last()));
    EXPECT_FLOAT_EQ(verticesOf(last())[0].y(), 5.0f) << "in the plane y = centre y";

    const unsigned int drawn = mGeode->getNumDrawables();
    // One segment above kMaxCurveVertices is refused just as zero and negative counts are.
    for (int segments : {0, -3, RkVistacoreGeometry::kMaxCurveVertices + 1})
        EXPECT_EQ(mFrame->circle(RkGePoint(), 1, 0, segments), 0) << segments;
    EXPECT_EQ(mGeode->getNumDrawables(), drawn);
}

TEST_F(FrameDrawingTest, IndexedLinesDropPairsOutsideTheList) {
    KtArray<RkGePoint*> three = points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    // Read as pairs, these are (0,1), (1,2), (2,3), (-1,0) and a lone 2. Vertex 3 is past the end
    // of three points, -1 is before the start, and the last number has no partner, so two segments
    // remain.
    KtArray<int32_t>& pairs = ints({0, 1, 1, 2, 2, 3, -1, 0, 2});
    ASSERT_EQ(mFrame->indexedLines(three, pairs, 1), 1);
    const auto* segments = dynamic_cast<const osg::DrawElementsUInt*>(last()->getPrimitiveSet(0));
    ASSERT_NE(segments, nullptr);
    EXPECT_EQ(segments->getMode(), static_cast<GLenum>(GL_LINES));
    EXPECT_EQ(std::vector<GLuint>(segments->begin(), segments->end()), (std::vector<GLuint>{0, 1, 1, 2}));
    EXPECT_TRUE(inLineMode(last()));

    // Skipping the null, as polyline does, would move the third point to position 1 and make the
    // indices name the wrong vertices. The whole call is refused instead.
    KtArray<RkGePoint*> gap = points({{0, 0, 0}, {kNull, kNull, 0}, {1, 1, 0}});
    EXPECT_EQ(mFrame->indexedLines(gap, pairs, 0), 0) << "indices into a list with a null entry";
}

TEST_F(FrameDrawingTest, EdgeFaceMeshTable) {
    KtArray<RkGePoint*> three = points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // Edge 0 runs 0 to 1, edge 1 runs 0 to 2 and edge 2 runs 1 to 2. In the expected triangles the
    // first edge gives two corners and the second edge gives the third: its end if both start at
    // the same vertex, otherwise its start.
    KtArray<int32_t>& edges = ints({0, 1, 0, 2, 1, 2});
    // Faces as edge numbers: (0,1,2) → (0,1,2); (2,0,1) → (1,2,0); (0,2,1),
    // whose second edge starts at the first edge's end, → (0,1,1); edge 3 is
    // no edge.
    KtArray<int32_t>& faceRecords = ints({0, 1, 2, 2, 0, 1, 0, 2, 1, 3, 0, 1, 0});
    ASSERT_EQ(mFrame->constrainedMesh(three, edges, faceRecords, 0), 1);
    EXPECT_EQ(trianglesOf(last()), (std::vector<Triangle>{{0, 1, 2}, {1, 2, 0}, {0, 1, 1}}));
    EXPECT_FALSE(inLineMode(last()));
    EXPECT_NE(last()->getNormalArray(), nullptr) << "smoothed";

    ASSERT_EQ(mFrame->constrainedMeshFromLists(three, edges, faceRecords), 1);
    EXPECT_TRUE(inLineMode(last())) << "always in line mode";
    // An empty face list is not a failure: the call returns 1 and adds a geometry that has
    // vertices but nothing to draw.
    ASSERT_EQ(mFrame->constrainedMesh(three, edges, ints({}), 0), 1);
    EXPECT_EQ(last()->getNumPrimitiveSets(), 0u) << "no faces: vertices only";
    EXPECT_EQ(mFrame->constrainedMesh(three, ints({0, 7}), ints({0, 0, 0}), 0), 1);
    EXPECT_TRUE(trianglesOf(last()).empty()) << "an edge to no vertex";
}

TEST_F(FrameDrawingTest, IndexedMeshNormalsFacesAndTheCurrentGeometry) {
    KtArray<RkGePoint*> four = points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    // The second face names vertex 9 of four points. An index out of range costs only that face,
    // and the other two are still drawn.
    KtArray<RkGeTriangle*> triangles = faces({{0, 1, 2}, {1, 3, 9}, {2, 1, 3}});
    KtArray<RkGePoint*> noNormals;
    ASSERT_EQ(mFrame->indexedMesh(four, noNormals, triangles, 0, 0), 1);
    osg::Geometry* mesh = last();
    EXPECT_EQ(trianglesOf(mesh), (std::vector<Triangle>{{0, 1, 2}, {2, 1, 3}})) << "the face to vertex 9 dropped";
    ASSERT_NE(mesh->getNormalArray(), nullptr);
    EXPECT_EQ(mesh->getNormalArray()->getNumElements(), 4u) << "smoothed";
    // The material draw receives the mesh along with its lists as they were passed: three faces
    // here, the dropped one included, though only two triangles are drawn.
    RkGsOsgMaterialTextureDraw* material = mFrame->materialTextureDraw();
    EXPECT_EQ(material->currentGeometry(), mesh);
    EXPECT_EQ(material->meshVertices().length(), 4);
    EXPECT_EQ(material->meshIndices().length(), 3);

    // One normal per point: used as given; another count: smoothed.
    KtArray<RkGePoint*> up = points({{0, 0, 5}, {0, 0, 5}, {0, 0, 5}, {0, 0, 5}});
    // The normals have length 5 on purpose. Normals used as given keep z = 5, while smoothed ones
    // come out with z = 1, as the call with only two normals shows.
    ASSERT_EQ(mFrame->indexedMesh(four, up, triangles, 0, 1), 1);
    const auto* given = static_cast<const osg::Vec3Array*>(last()->getNormalArray());
    EXPECT_EQ((*given)[3], osg::Vec3(0, 0, 5));
    EXPECT_EQ(last()->getNormalBinding(), osg::Geometry::BIND_PER_VERTEX);
    EXPECT_TRUE(inLineMode(last()));
    KtArray<RkGePoint*> two = points({{0, 0, 5}, {0, 0, 5}});
    ASSERT_EQ(mFrame->indexedMesh(four, two, triangles, 0, 0), 1);
    EXPECT_NEAR((*static_cast<const osg::Vec3Array*>(last()->getNormalArray()))[0].z(), 1.0f, 1e-6f);

    // Lists with null entries are refused.
    const unsigned int drawn = mGeode->getNumDrawables();
    KtArray<RkGePoint*> gap = points({{0, 0, 0}, {kNull, kNull, 0}, {0, 1, 0}});
    KtArray<RkGeTriangle*> nullFace = faces({{0, 1, 2}});
    // Appended to the test's own copy of the list. Unlike a bad index, a null entry refuses the
    // whole mesh.
    nullFace.append(nullptr);
    EXPECT_EQ(mFrame->indexedMesh(gap, noNormals, triangles, 0, 0), 0);
    EXPECT_EQ(mFrame->indexedMesh(four, noNormals, nullFace, 0, 0), 0);
    EXPECT_EQ(mFrame->triangleList(four, nullFace, 0), 0);
    EXPECT_EQ(mFrame->constrainedMeshFromIndexes(gap, ints({0, 1, 2}), 0), 0);
    EXPECT_EQ(mGeode->getNumDrawables(), drawn);
}

TEST_F(FrameDrawingTest, ExpandedAndFaceListMeshes) {
    KtArray<RkGePoint*> four = points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    // Vertex 4 does not exist, so the third face goes. The other two get 2 × 3 = 6 vertices with
    // nothing shared, and the fourth is the first corner of the second face, point 3 at (1, 1, 0).
    KtArray<RkGeTriangle*> triangles = faces({{0, 1, 2}, {3, 2, 1}, {0, 4, 1}});
    ASSERT_EQ(mFrame->triangleList(four, triangles, 0), 1);
    EXPECT_EQ(verticesOf(last()).size(), 6u) << "three corners of its own per face";
    EXPECT_EQ(verticesOf(last())[3], osg::Vec3(1, 1, 0));
    EXPECT_EQ(arraysOf(last())->getCount(), 6);

    ASSERT_EQ(mFrame->constrainedMeshFromIndexes(four, ints({0, 1, 2, 1, 3, 2, 3, 3}), 0), 1);
    EXPECT_EQ(trianglesOf(last()), (std::vector<Triangle>{{0, 1, 2}, {1, 3, 2}})) << "the remainder ignored";
    ASSERT_EQ(mFrame->constrainedMeshFromIndexes(four, ints({0, 1, 4}), 0), 1);
    EXPECT_EQ(last()->getNumPrimitiveSets(), 0u);

    // Each run of three points is a triangle: seven points make two, and the last one is left
    // over.
    KtArray<RkGePoint*> seven = points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}});
    ASSERT_EQ(mFrame->triangles(seven, 0), 1);
    EXPECT_EQ(trianglesOf(last()).size(), 2u);
    KtArray<RkGePoint> byValue;
    for (int i = 0; i < 6; ++i) byValue.append(*seven[i]);
    ASSERT_EQ(mFrame->trianglesByValue(byValue, 1), 1);
    EXPECT_EQ(trianglesOf(last()).size(), 2u);
    EXPECT_TRUE(inLineMode(last()));
    // The arguments are the same before and after clearEntityState(), so the change from 1 to 0
    // comes from the frame's state alone.
    EXPECT_EQ(mFrame->isDrawing(nullptr, nullptr, 0), 1);
    mFrame->clearEntityState();
    EXPECT_EQ(mFrame->isDrawing(nullptr, nullptr, 0), 0);
    EXPECT_EQ(mFrame->triangles(seven, 0), 0);
}

TEST_F(FrameDrawingTest, DelaunaySurfaces) {
    // One scattered point and a constraint of three: four input points.
    KtArray<RkGePoint*> scattered = points({{0, 0, 1}});
    // The scattered point (0, 0) lies on the side from (-1, -1) to (1, 1), so it splits this
    // triangle into two and not three.
    KtArray<RkGePoint*> constraint = points({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}});
    KtArray<KtArray<RkGePoint*>*> constraints;
    constraints.append(&constraint);
    ASSERT_EQ(mFrame->triangulatedMeshWithBoundary(scattered, constraints, 0), 1);
    EXPECT_EQ(verticesOf(last()).size(), 4u);
    EXPECT_EQ(trianglesOf(last()).size(), 2u);
    bool raised = false;
    // Searched for by value, since the order of the vertices in the surface is not fixed here.
    for (const osg::Vec3& v : verticesOf(last())) raised = raised || v == osg::Vec3(0, 0, 1);
    EXPECT_TRUE(raised) << "z travels with the point";

    struct Case {
        const char* what;
        std::vector<RkGePoint> points;
        size_t triangles;
    };
    // Triangles are formed in x and y alone, so points that differ only in z span none. Four
    // points on one circle may be split along either diagonal, but the count is 2 both ways. At
    // 10^6 neighbouring floats are 0.0625 apart, so the millimetre square survives only if the
    // triangulation works in double. Without the NaN point three corners remain, which make one
    // triangle.
    const Case cases[] = {
        {"square", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, 2},
        {"two points", {{0, 0, 0}, {1, 0, 0}}, 0},
        {"all at one place", {{2, 2, 0}, {2, 2, 0}, {2, 2, 1}}, 0},
        {"collinear", {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}}, 0},
        {"duplicates", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {1, 1, 0}}, 2},
        {"cocircular", {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}, 2},
        {"millimetres at 10^6", {{1e6, 1e6, 0}, {1e6 + 0.001, 1e6, 0}, {1e6, 1e6 + 0.001, 0}, {1e6 + 0.001, 1e6 + 0.001, 0}},
         2},
        {"not a number", {{0, 0, 0}, {1, 0, 0}, {1, std::nan(""), 0}, {0, 1, 0}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two points are enough for a result of 1, even where no triangle comes out of them.
        ASSERT_EQ(mFrame->triangulatedMesh(mLists.points(c.points), 0), 1);
        EXPECT_EQ(trianglesOf(last()).size(), c.triangles);
        for (const Triangle& t : trianglesOf(last())) {
            // Repeated and NaN points may leave fewer vertices than input points, so the indices
            // are checked against the vertices really made.
            for (unsigned int index : t) EXPECT_LT(index, verticesOf(last()).size());
        }
    }
    KtArray<RkGePoint*> one = points({{0, 0, 0}});
    EXPECT_EQ(mFrame->triangulatedMesh(one, 0), 0);
    KtArray<KtArray<RkGePoint*>*> noConstraints;
    EXPECT_EQ(mFrame->triangulatedMeshWithBoundary(one, noConstraints, 0), 0);
    // One scattered point and the three of the constraint make four, where the same point with no
    // constraints was refused.
    ASSERT_EQ(mFrame->triangulatedMeshWithBoundary(one, constraints, 1), 1) << "the constraint's points count";
    EXPECT_TRUE(inLineMode(last()));
}

}  // namespace
