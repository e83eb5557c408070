// Geometry extraction: what InfoVisitor copies into an entity's drawing
// data, its welding and feature edges, and the node operations that run it
// for other libraries.
#include "GraphicsTestSupport.h"
#include "TextureTestSupport.h"

#include "database/HvDbEntity.h"
#include "database/RkEntityGraphInfo.h"
#include "graphics/gs_osg/RkGsOsgNode.h"
#include "graphics/gs_osg/RkVistacoreDraw.h"
#include "graphics/gs_osg/RkVistacoreGeometry.h"
#include "graphics/handlers/InfoVisitor.h"
#include "platform/os/tests/TestFolder.h"
#include "shapes/HvSpBox.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osg/PositionAttitudeTransform>
#include <osg/Texture2D>

#include <cmath>
#include <limits>

namespace {

namespace fs = std::filesystem;

osg::ref_ptr<osg::Vec3Array> vec3s(std::initializer_list<osg::Vec3> list) { return new osg::Vec3Array(list.begin(), list.end()); }

// A geometry of the vertices drawn as indexed triangles.
osg::ref_ptr<osg::Geometry> indexedTriangles(std::initializer_list<osg::Vec3> vertices,
                                             std::initializer_list<unsigned int> indices) {
    // The indices are not checked against the number of vertices, which lets a test hand in an
    // index with no vertex behind it, such as the 9 among the square's four vertices.
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
    geometry->setVertexArray(vec3s(vertices));
    geometry->addPrimitiveSet(new osg::DrawElementsUInt(GL_TRIANGLES, indices.begin(), indices.end()));
    return geometry;
}

osg::ref_ptr<osg::Geode> geodeOf(std::initializer_list<osg::ref_ptr<osg::Geometry>> geometries) {
    osg::ref_ptr<osg::Geode> geode = new osg::Geode();
    for (const auto& geometry : geometries) geode->addDrawable(geometry);
    return geode;
}

// The name decides whether the matrix counts: a transform named "RkTransEntity" is left out of the
// stored matrices, while one with the empty default name is part of them.
osg::ref_ptr<osg::MatrixTransform> transformOf(const osg::Matrixd& matrix, osg::Node* child, const char* name = "") {
    osg::ref_ptr<osg::MatrixTransform> transform = new osg::MatrixTransform(matrix);
    transform->setName(name);
    transform->addChild(child);
    return transform;
}

// Gives the geometry a texture of a picture whose file name is `fileName`.
void addPicture(osg::Geometry& geometry, unsigned int unit, const std::string& fileName) {
    osg::ref_ptr<osg::Image> picture = makeQuadrantPicture(4, 4);
    // The name is only a label on a picture made in memory, so paths such as
    // C:\models\maps\brick.png need not exist on disk.
    picture->setFileName(fileName);
    geometry.getOrCreateStateSet()->setTextureAttributeAndModes(unit, new osg::Texture2D(picture));
}

// The sixteen doubles are taken over in their order without transposing, so the translation is
// read from elements 12 to 14, the row that tests elsewhere set as (3, 0) to (3, 2).
osg::Vec3d translationOf(const RkGeMatrix& matrix) { return osg::Matrixd(static_cast<const double*>(matrix)).getTrans(); }

// Three numbers for each point in x, y, z order, so that a whole list can be compared exactly with
// one literal.
std::vector<double> coordinatesOf(const KtArray<RkGePoint>& points) {
    std::vector<double> out;
    for (int32_t i = 0; i < points.length(); ++i) out.insert(out.end(), {points[i].x, points[i].y, points[i].z});
    return out;
}

std::vector<int32_t> intsOf(const KtArray<int32_t>& list) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < list.length(); ++i) out.push_back(list[i]);
    return out;
}

// Runs a visitor as the scene node runs it for a full copy.
RkEntityGraphInfo extract(osg::Node* node, bool geometry = true, const std::wstring& prefix = L"") {
    // A fresh visitor and fresh data for each call, so nothing carries over between two
    // extractions in one test. The node is only borrowed; a temporary such as geodeOf({face})
    // lives until the call has returned.
    RkEntityGraphInfo info;
    InfoVisitor visitor;
    visitor.setGraphInfo(&info);
    visitor.setCollectGeometry(geometry);
    visitor.setImagePathPrefix(prefix);
    // The traversal does the copying, so the target and both settings have to be in place before
    // it starts. A visitor without a target fills nothing.
    node->accept(visitor);
    return info;
}

// A key is each coordinate times 10000, rounded to a whole number and joined by underscores:
// 1.23456 becomes 12345.6 and then 12346. Halves round away from zero, so 0.00005 gives 1 and
// -0.00005 gives -1, while 0.000049 falls to 0.
TEST(InfoVisitorTest, WeldKeys) {
    struct Case {
        RkGePoint point;
        const char* key;
    };
    const Case cases[] = {
        {RkGePoint(1.23456, -0.67891, 0), "12346_-6789_0"},
        {RkGePoint(0.00005, -0.00005, 0.000049), "1_-1_0"},
        {RkGePoint(0.000149, 0.000151, -0.000151), "1_2_-2"},
        {RkGePoint(200000.5, 0, 0), "2000005000_0_0"},  // beyond 32 bits, kept whole
    };
    for (const Case& c : cases) EXPECT_EQ(InfoVisitor::weldKey(c.point), c.key);
    // Values no integer holds still give a key.
    EXPECT_FALSE(InfoVisitor::weldKey(RkGePoint(1e300, std::numeric_limits<double>::quiet_NaN(), 0)).empty());
}

// Point 2 lies 0.00001 from point 0, which scales to 0.1 and rounds to 0, so both have the key
// "0_0_0" and point 0 stands for them. Three points remain, and the old numbers 0, 1, 2, 3 become
// 0, 1, 0, 2. The index list 0, 1, 3, 2, 3, 1 therefore turns into 0, 1, 2, 0, 2, 1, with its
// length and order kept.
TEST(InfoVisitorTest, WeldingKeepsTheFirstPointOfEachKey) {
    KtArray<RkGePoint> points, welded;
    KtArray<int32_t> indices, mapped;
    for (const RkGePoint& p : {RkGePoint(0, 0, 0), RkGePoint(1, 0, 0), RkGePoint(0.00001, 0, 0), RkGePoint(0, 1, 0)})
        points.append(p);
    for (int32_t i : {0, 1, 3, 2, 3, 1}) indices.append(i);
    InfoVisitor::weldPoints(points, indices, welded, mapped);
    EXPECT_EQ(coordinatesOf(welded), (std::vector<double>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(intsOf(mapped), (std::vector<int32_t>{0, 1, 2, 0, 2, 1}));
}

TEST(InfoVisitorTest, FeatureEdgeTable) {
    // The factor differs from M_PI / 180 in the tenth decimal. That is far more than the four
    // units in the last place this comparison allows, so writing M_PI / 180 here would make it
    // fail.
    EXPECT_DOUBLE_EQ(InfoVisitor::kFeatureEdgeLimit, std::cos(20 * 0.017453292222222222));
    // The far corner of a second triangle hinged on the x axis. At 0 degrees it is (0, -1, 0),
    // level with the first triangle; a larger angle lifts it, and the two face normals then differ
    // by exactly that angle.
    auto fold = [](double degrees) {
        const double a = degrees * M_PI / 180;
        return RkGePoint(0, -std::cos(a), std::sin(a));
    };
    struct Case {
        const char* what;
        std::vector<RkGePoint> points;
        std::vector<int32_t> faces;
        std::vector<std::string> edges;  // "lo-hi" in output order
    };
    const RkGePoint o(0, 0, 0), x(1, 0, 0), y(0, 1, 0);
    // An edge used by one triangle is kept, and a shared edge is dropped only when the cosine
    // between the two normals passes the limit of about 0.940. At 25 degrees the cosine is 0.906
    // and edge 0-1 stays; at 15 degrees it is 0.966 and the edge goes. Opposite winding turns one
    // normal round, giving -1, so the edge stays although the faces are level. A neighbour without
    // area has no normal to compare, and its edge stays too.
    const Case cases[] = {
        {"one triangle: every edge a border", {o, x, y}, {0, 1, 2}, {"0-1", "0-2", "1-2"}},
        {"flat square", {o, x, y, RkGePoint(1, 1, 0)}, {0, 1, 2, 1, 3, 2}, {"0-1", "0-2", "1-3", "2-3"}},
        {"fold of 25 degrees", {o, x, y, fold(25)}, {0, 1, 2, 0, 3, 1}, {"0-1", "0-2", "0-3", "1-2", "1-3"}},
        {"fold of 15 degrees", {o, x, y, fold(15)}, {0, 1, 2, 0, 3, 1}, {"0-2", "0-3", "1-2", "1-3"}},
        {"opposite winding", {o, x, y, RkGePoint(0, -1, 0)}, {0, 1, 2, 0, 1, 3}, {"0-1", "0-2", "0-3", "1-2", "1-3"}},
        {"degenerate neighbour", {o, x, y, RkGePoint(2, 0, 0)}, {0, 1, 2, 0, 3, 1}, {"0-1", "0-2", "0-3", "1-2", "1-3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KtArray<RkGePoint> points, edges;
        KtArray<int32_t> faces;
        for (const RkGePoint& p : c.points) points.append(p);
        for (int32_t f : c.faces) faces.append(f);
        InfoVisitor::appendFeatureEdges(points, faces, edges);
        std::vector<std::string> found;
        // The edges come as pairs of points, start then end. Each point is turned back into its
        // number by looking it up among the input points, which works because no case holds the
        // same point twice. A point that matches none shows as -1 and fails the comparison.
        for (int32_t i = 0; i + 1 < edges.length(); i += 2) {
            int32_t lo = -1, hi = -1;
            for (int32_t p = 0; p < points.length(); ++p) {
                if (points[p] == edges[i]) lo = p;
                if (points[p] == edges[i + 1]) hi = p;
            }
            found.push_back(std::to_string(lo) + "-" + std::to_string(hi));
        }
        EXPECT_EQ(found, c.edges);
    }
}

TEST(InfoVisitorTest, EveryGeometryWithTrianglesBecomesOneSubGeometry) {
    // The twelve indices make four triangles. The first two cover the square, 1, 1, 2 repeats a
    // corner, and 0, 1, 9 names a vertex beyond the four there are, so six indices are expected to
    // survive.
    osg::ref_ptr<osg::Geometry> square =
        indexedTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 1, 3, 2, 1, 1, 2, 0, 1, 9});
    square->setNormalArray(vec3s({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}), osg::Array::BIND_PER_VERTEX);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    osg::ref_ptr<osg::Vec2Array> uv = new osg::Vec2Array();
    for (const osg::Vec2& c : {osg::Vec2(0, 0), osg::Vec2(1, 0), osg::Vec2(0, 1), osg::Vec2(nan, 1)}) uv->push_back(c);
    square->setTexCoordArray(0, uv, osg::Array::BIND_PER_VERTEX);
    // The lines and the degenerate triangle share a geode with the square, one before it and one
    // after. Leaving them out must therefore happen for each geometry, and must not shift the
    // square's entries in the count and transform lists.
    osg::ref_ptr<osg::Geometry> lines = new osg::Geometry();
    lines->setVertexArray(vec3s({{0, 0, 0}, {5, 5, 5}}));
    lines->addPrimitiveSet(new osg::DrawArrays(GL_LINES, 0, 2));
    osg::ref_ptr<osg::Geometry> degenerate = indexedTriangles({{0, 0, 0}, {1, 0, 0}}, {0, 0, 1});
    osg::ref_ptr<osg::Geode> hidden = geodeOf({indexedTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2})});
    // A node mask of 0 keeps visitors out of the geode, so its valid triangle is not reached in
    // either of the two extractions below.
    hidden->setNodeMask(0);

    // The entity's own placement is no part of the stored matrices.
    osg::ref_ptr<osg::Group> root = new osg::Group();
    root->addChild(transformOf(osg::Matrixd::translate(100, 0, 0),
                               transformOf(osg::Matrixd::translate(1, 2, 3), geodeOf({lines, square, degenerate})),
                               "RkTransEntity"));
    root->addChild(hidden);
    RkEntityGraphInfo info = extract(root);
    EXPECT_EQ(info.GetSubNumGeo(), 1) << "lines, a degenerate triangle and a hidden geode leave no trace";
    EXPECT_EQ(intsOf(info.mIndices), (std::vector<int32_t>{0, 1, 2, 1, 3, 2})) << "indices past the vertices are dropped";
    EXPECT_EQ(intsOf(info.mIndexCounts), (std::vector<int32_t>{6}));
    EXPECT_EQ(intsOf(info.mVertexCounts), (std::vector<int32_t>{4}));
    // The vertices stay in the geometry's own coordinates. The placement is kept beside them in
    // mTransforms and is not multiplied in.
    EXPECT_EQ(coordinatesOf(info.mVertices), (std::vector<double>{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}));
    EXPECT_EQ(info.mNormals.length(), 4);
    ASSERT_EQ(info.mTexCoords.length(), 4);
    EXPECT_EQ(info.mTexCoords[3].x, 0.0) << "a coordinate that is not finite is stored as 0";
    ASSERT_EQ(info.mTransforms.length(), 1);
    // The inner translation alone: had the transform named "RkTransEntity" counted, x would be
    // 101.
    EXPECT_EQ(translationOf(info.mTransforms[0]), osg::Vec3d(1, 2, 3));

    // Without geometry collection every geometry counts, with what it has of
    // normals and texture coordinates only.
    RkEntityGraphInfo loose = extract(root, false);
    EXPECT_EQ(loose.GetSubNumGeo(), 3);
    EXPECT_EQ(loose.mVertices.length(), 0);
    EXPECT_EQ(loose.mNormals.length(), 4);
    EXPECT_EQ(loose.mTexCoords.length(), 4);

    // Nothing is filled without drawing data.
    InfoVisitor unbound;
    root->accept(unbound);
}

// The geode hangs under two parents, so its matrix cannot be a property of the geode. It has to be
// gathered from the path the traversal is on, and the geode is stored once for each path.
TEST(InfoVisitorTest, AGeodeTakesTheTransformsOfThePathBeingVisited) {
    osg::ref_ptr<osg::Geode> shared = geodeOf({indexedTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2})});
    osg::ref_ptr<osg::PositionAttitudeTransform> placed = new osg::PositionAttitudeTransform();
    // The position takes the origin to (1, 0, 0). If the pivot counted, as it does when OSG itself
    // places the node, the origin would land at (-49, -50, -50) before the turn.
    placed->setPosition(osg::Vec3d(1, 0, 0));
    placed->setPivotPoint(osg::Vec3d(50, 50, 50));  // not used
    placed->addChild(shared);
    osg::ref_ptr<osg::Group> root = new osg::Group();
    // Inner placement first, then the outer quarter turn about z: (0,0,0) goes to (0,1,0).
    root->addChild(transformOf(osg::Matrixd::rotate(M_PI / 2, osg::Vec3d(0, 0, 1)), placed));
    root->addChild(transformOf(osg::Matrixd::translate(0, 0, 5), shared));
    RkEntityGraphInfo info = extract(root);
    ASSERT_EQ(info.mTransforms.length(), 2) << "one sub-geometry per path";
    const osg::Vec3d first = translationOf(info.mTransforms[0]);
    // Compared with a tolerance because the cosine of M_PI / 2 is not exactly 0 in floating point.
    // Multiplied in the wrong order, the result would be (1, 0, 0), which these two checks tell
    // apart.
    EXPECT_NEAR(first.x(), 0, 1e-12);
    EXPECT_NEAR(first.y(), 1, 1e-12);
    EXPECT_EQ(translationOf(info.mTransforms[1]), osg::Vec3d(0, 0, 5));
}

TEST(InfoVisitorTest, TexturePicturesAreWrittenUnderThePrefixByTheirBaseNames) {
    TestFolder folder;
    // The prefix is put directly before the base name, so its last part need not be a folder:
    // "tex_" and brick.png give tex_brick.png inside the test folder.
    const std::wstring prefix = (folder.path() / "tex_").wstring();
    struct Case {
        const char* fileName;
        const char* name;  // the sub-geometry's picture name, "" for none
        bool written;
    };
    // Both kinds of slash end a folder name, so a path written on another platform gives its base
    // name too. A path that ends in ".." or in a slash leaves no usable base name, and the
    // sub-geometry then has no picture name.
    const Case cases[] = {
        {"C:\\models\\maps\\brick.png", "tex_brick.png", true},
        {"/models/maps/stone.png", "tex_stone.png", true},
        {"/models/maps/..", "", false},
        {"/models/maps/", "", false},
        // Named, but only pictures are written.
        {"script.lua", "tex_script.lua", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        osg::ref_ptr<osg::Geometry> face = indexedTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
        addPicture(*face, 0, c.fileName);
        RkEntityGraphInfo info = extract(geodeOf({face}), true, prefix);
        wchar_t* name = nullptr;
        // Sub-geometries are numbered from 1 here. The name comes back in an array that the caller
        // has to release with delete[], which does nothing for the null pointer of the cases
        // without a name.
        ASSERT_EQ(info.GetGeoImageNamebyNum(1, name), *c.name != 0);
        if (name) {
            EXPECT_EQ(fs::path(name), folder.path() / c.name);
            EXPECT_EQ(fs::exists(folder.path() / c.name), c.written);
        }
        delete[] name;
    }
    // Brick and stone are the two files. Counting the folder's entries also catches a file written
    // under an unexpected name, which the checks by name in the loop would miss.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);



    // The first textured unit names the sub-geometry; a second is written too.
    osg::ref_ptr<osg::Geometry> face = indexedTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    addPicture(*face, 0, "first.png");
    addPicture(*face, 1, "second.png");
    RkEntityGraphInfo info = extract(geodeOf({face}), true, prefix);
    wchar_t* name = nullptr;
    ASSERT_TRUE(info.GetGeoImageNamebyNum(1, name));
    EXPECT_EQ(fs::path(name).filename(), "tex_first.png");
    delete[] name;
    EXPECT_TRUE(fs::exists(folder.path() / "tex_second.png"));
}

// The scene node's operations on a drawn box entity.
class NodeExtractionTest : public SessionTest {
protected:
    // The callers ask for the box's scene node straight away, so the box is handed over for
    // drawing before it is returned.
    RkDbEntity* drawnBox() {
        auto* box = new HvSpBox();
        box->LengthX(2);
        box->LengthY(2);
        box->LengthZ(2);
        addEntity(box);
        mSession->handOver();
        return box;
    }
};

TEST_F(NodeExtractionTest, TriangleCornersLeaveTheEntitysDrawingDataAlone) {
    RkDbEntity* box = drawnBox();
    RkGsOsgNode* node = nodeOf(box);
    ASSERT_NE(node, nullptr);
    const RkEntityGraphInfo* data = HvDbEntity::cast(box)->GetEntityGeoInfo();
    const int32_t before = data->mVertices.length();
    KtArray<RkGePoint> corners;
    // A stray point put in beforehand: 36 corners instead of 37 show that the call replaces the
    // list and does not append to it. Six faces of two triangles with three corners each make the
    // 36.
    corners.append(RkGePoint(7, 7, 7));
    ASSERT_TRUE(node->getTriangleCorners(corners));
    EXPECT_EQ(corners.length(), 36) << "six faces of two triangles";
    ASSERT_TRUE(node->getTriangleCorners(corners));
    EXPECT_EQ(corners.length(), 36) << "asked again: the same corners";
    EXPECT_EQ(data->mVertices.length(), before);

    // A node tied to no entity has nothing to extract and answers false.
    RkGsOsgNode unbound;
    EXPECT_FALSE(unbound.getTriangleCorners(corners));
}

TEST_F(NodeExtractionTest, FullCopyAndOutlineFillTheEntitysDrawingData) {
    RkDbEntity* box = drawnBox();
    RkGsOsgNode* node = nodeOf(box);
    ASSERT_NE(node, nullptr);
    // The call points this at the entity's own drawing data, as the comparison below shows. It is
    // not a copy for the caller, and the test does not delete it.
    RkEntityGraphInfo* info = nullptr;
    // The folder in the prefix does not exist, and the copy is still expected to succeed.
    ASSERT_TRUE(node->collectGraphInfo(info, L"/no/folder/"));
    EXPECT_EQ(info, HvDbEntity::cast(box)->GetEntityGeoInfo());
    const int32_t parts = info->GetSubNumGeo();
    ASSERT_GT(parts, 0);
    EXPECT_EQ(info->mNormals.length(), info->mVertices.length());
    ASSERT_TRUE(node->collectGraphInfo(info, L""));
    EXPECT_EQ(info->GetSubNumGeo(), parts) << "a second copy replaces the first";
    // The lines gathered into the copy, as the model import and the package
    // export gather them, add no sub-geometry: a model of n parts imported
    // with n empty parts after them.
    ASSERT_TRUE(node->collectLineSegments(*info));
    EXPECT_EQ(info->GetSubNumGeo(), parts);
    // Copied afresh so that the lines gathered above are replaced before the outline is extracted.
    ASSERT_TRUE(node->collectGraphInfo(info, L""));

    RkEntityGraphInfo* outline = nullptr;
    // The answer is the drawing data itself, with or without an outline in it. With false the
    // outline lists stay empty, so a caller has to look at the outline count and not at the
    // pointer.
    EXPECT_EQ(node->getOutlineInfo(outline, false), info);
    EXPECT_EQ(info->GetSubOutLineNumGeo(), 0) << "not extracted unless asked";
    ASSERT_EQ(node->getOutlineInfo(outline, true), info);
    ASSERT_EQ(info->GetSubOutLineNumGeo(), parts);
    EXPECT_TRUE(info->CheckDataValid());
    // The outline is stored as separate segments of two points each, so an odd count would mean a
    // segment without an end. Twelve edges of the box take at least 24 points.
    EXPECT_EQ(info->mOutlinePoints.length() % 2, 0);
    EXPECT_GE(info->mOutlinePoints.length(), 24) << "at least the twelve edges of the box";
    node->getOutlineInfo(outline, true);
    EXPECT_EQ(info->GetSubOutLineNumGeo(), parts) << "extracted anew, not appended";

    // That outline shows after the last part of a multi-part draw.
    RkVistacoreDraw draw;
    RkVistacoreGeometry* frame = draw.geometryFrame();
    osg::ref_ptr<osg::Group> group = new osg::Group();
    frame->setEntityGroup(group);
    frame->setCurrentGeode(new osg::Geode());
    // The frame needs its entity group and a current geode before it draws. The two equal numbers
    // mark this as the last part of the draw, and the outline then adds one named transform for
    // each part.
    ASSERT_EQ(frame->drawOutline(2, box, 2), 1);
    EXPECT_EQ(countNamed(group, "OutLineTransForm"), parts);
}

}  // namespace
