// Imported meshes in the scene: the number and line grammar of the two mesh
// text files, the drawings from files that fill the caller's arrays, and the
// drawings from those arrays, which show the same triangles again.
#include "GraphicsTestSupport.h"

#include "geometry/RkGeMatrix.h"
#include "geometry/RkGeVector.h"
#include "graphics/gs_osg/ImportedMeshFiles.h"
#include "graphics/gs_osg/RkVistacoreDraw.h"
#include "graphics/gs_osg/RkVistacoreGeometry.h"
#include "platform/os/tests/FuzzRounds.h"
#include "platform/os/tests/TestFolder.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/PositionAttitudeTransform>
#include <osg/TriangleFunctor>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using PlacedTriangle = std::array<osg::Vec3d, 3>;

// The triangles below a node in the node's coordinates, in a fixed order.
class WorldTriangles : public osg::NodeVisitor {
public:
    // All children are visited, whatever a switch or level of detail would select, so the result
    // does not depend on a viewpoint.
    WorldTriangles() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    struct Collector {
        // osg::TriangleFunctor derives from this struct and creates it itself, so the target
        // vector is set through a pointer after construction. The pointer also lets the const call
        // operator append.
        std::vector<osg::Vec3d>* corners = nullptr;
        // The functor breaks every primitive type, indexed or not, into single triangles. Drawings
        // built from different primitive sets can therefore be compared by what they show.
        void operator()(const osg::Vec3& a, const osg::Vec3& b, const osg::Vec3& c) const {
            corners->insert(corners->end(), {osg::Vec3d(a), osg::Vec3d(b), osg::Vec3d(c)});
        }
    };
    void apply(osg::Geode& geode) override {
        // The path ends at this geode, so the matrix gathers all transforms above it. OSG
        // multiplies row vectors from the left, hence corner * toWorld below.
        const osg::Matrixd toWorld = osg::computeLocalToWorld(getNodePath());
        for (unsigned int i = 0; i < geode.getNumDrawables(); ++i) {
            std::vector<osg::Vec3d> corners;
            osg::TriangleFunctor<Collector> collector;
            collector.corners = &corners;
            geode.getDrawable(i)->accept(collector);
            for (size_t c = 0; c + 3 <= corners.size(); c += 3) {
                PlacedTriangle t{corners[c] * toWorld, corners[c + 1] * toWorld, corners[c + 2] * toWorld};
                // Rounding to four decimals lets matrices that went through a decomposition
                // compare equal: 0.99999 becomes round(9999.9) / 10000 = 1. Infinity and NaN pass
                // through unchanged, so the finite checks further down still see them.
                for (osg::Vec3d& v : t) v = osg::Vec3d(std::round(v.x() * 1e4), std::round(v.y() * 1e4), std::round(v.z() * 1e4)) / 1e4;
                triangles.push_back(t);
            }
        }
        traverse(geode);
    }
    // Sorting removes the order in which triangles were drawn. The corners inside a triangle keep
    // their order, so a changed winding or starting corner still counts as a difference.
    static std::vector<PlacedTriangle> of(osg::Node* node) {
        WorldTriangles visitor;
        node->accept(visitor);
        std::sort(visitor.triangles.begin(), visitor.triangles.end());
        return visitor.triangles;
    }
    std::vector<PlacedTriangle> triangles;
};

class ImportedMeshTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        nextDraw();
    }
    // Each drawing adds its nodes to the entity group. A test calls this between two drawings so
    // that the second is looked at alone; results of the first must be taken before, as its group
    // is let go here.
    void nextDraw() {
        mGroup = new osg::Group();
        mFrame->setEntityGroup(mGroup);
    }
    // An existing file of that name is replaced. The path comes back as a wide string by value;
    // callers keep it in a variable and pass its c_str().
    std::wstring file(const char* name, const std::string& text) {
        writeTestFile(mFolder / name, text);
        return (mFolder / name).wstring();
    }
    static std::vector<double> values(const KtArray<RkGePoint>& points) {
        std::vector<double> out;
        for (int32_t i = 0; i < points.length(); ++i) out.insert(out.end(), {points[i].x, points[i].y, points[i].z});
        return out;
    }
    static std::vector<int32_t> values(const KtArray<int32_t>& ints) {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < ints.length(); ++i) out.push_back(ints[i]);
        return out;
    }

    RkVistacoreDraw mDraw;
    // Taken from mDraw, which must be declared before it so that it exists when this initialiser
    // runs.
    RkVistacoreGeometry* mFrame = mDraw.geometryFrame();
    osg::ref_ptr<osg::Group> mGroup;
    TestFolder mFolder;
};

TEST(MeshFileGrammarTest, Numbers) {
    struct Case {
        const char* field;
        bool number;
        double value;
    };
    // A point may lead or trail, but a plus sign is refused, even in the exponent, so "1.5E+03" is
    // no number. Values are also bounded near the float range: 3e38 passes and 4e38 does not,
    // although a double could hold it.
    const Case cases[] = {
        {"1500", true, 1500},    {"1.5E3", true, 1500},   {"-2.5e-1", true, -0.25}, {"0.125", true, 0.125},
        {"7.", true, 7},         {".5", true, 0.5},       {"-0", true, 0},          {"1.5E+03", false, 0},
        {"+1", false, 0},        {"-", false, 0},         {"e5", false, 0},         {"1e", false, 0},
        {"1e-", false, 0},       {"--1", false, 0},       {"1.2.3", false, 0},      {"12a", false, 0},
        {"0x10", false, 0},      {"1e400", false, 0},     {"inf", false, 0},        {"", false, 0},
        {"3e38", true, 3e38},    {"-3e38", true, -3e38},  {"4e38", false, 0},       {"-9e99", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // The marker is no expected value of any case, so an accepted field that was never stored
        // would show up in the comparison.
        double value = -99;
        ASSERT_EQ(importedmesh::parseNumber(c.field, value), c.number);
        if (c.number) {
            EXPECT_DOUBLE_EQ(value, c.value);
        }
    }
    double value = 0;
    // The two characters "0." and 97 digits make 99, the longest field accepted; one more digit
    // makes 100.
    EXPECT_TRUE(importedmesh::parseNumber("0." + std::string(97, '1'), value));
    EXPECT_FALSE(importedmesh::parseNumber("0." + std::string(98, '1'), value)) << "longer than 99 characters";
}

TEST(MeshFileGrammarTest, Lines) {
    struct Case {
        const char* line;
        const char* kind;
        std::vector<double> numbers;
    };
    // Spaces and commas separate alike, and a run of them counts once. A field that is no number
    // is left out while later ones are kept: "tr 1 1.5E+03 2" gives 1 and 2. At most ten numbers
    // are stored, so the last two of twelve are lost.
    const Case cases[] = {
        {"tr 1 2 3", "tr", {1, 2, 3}},
        {"tr,1,2,3", "tr", {1, 2, 3}},
        {"v  1,,2 , 3 ", "v", {1, 2, 3}},
        {"tr 1 1.5E+03 2", "tr", {1, 2}},
        {"tr 1 2 1.5E+03", "tr", {1, 2}},
        {"m 1.5E3 -2.5e-1", "m", {1500, -0.25}},
        {"n 1 2 3 4 5 6 7 8 9 10 11 12", "n", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"c", "c", {}},
        {"", "", {}},
        {"  f 4", "f", {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const importedmesh::MeshLine line = importedmesh::parseLine(c.line);
        EXPECT_EQ(line.kind, c.kind);
        EXPECT_EQ(line.numbers, c.numbers);
    }
}

TEST(MeshFileGrammarTest, ALineTooLongEndsTheFile) {
    // The carriage return of "\r\n" is removed. 1023 characters is the longest line accepted; at
    // 1024 reading stops for good, so the good vertex line behind it is never reached.
    std::istringstream in("tr 1\r\n" + std::string(1023, 'x') + "\n" + std::string(1024, 'y') + "\nv 1 2 3\n");
    std::string line;
    ASSERT_TRUE(importedmesh::readLine(in, line));
    EXPECT_EQ(line, "tr 1");
    ASSERT_TRUE(importedmesh::readLine(in, line));
    EXPECT_EQ(line.size(), 1023u);
    EXPECT_FALSE(importedmesh::readLine(in, line));
}

TEST_F(ImportedMeshTest, TriangleGroupFilesPlaceEachGroupByItsMatrix) {
    // Four "m" lines make one matrix, its fourth row being the translation, and it holds for the
    // triangles that follow until the next complete one. The first group has one triangle with
    // given normals. The second has two triangles without, written once with commas and once with
    // spaces.
    const std::wstring path = file("groups.txt",
                                   "c comment\n"
                                   "m 1 0 0 0\nm 0 1 0 0\nm 0 0 1 0\nm 10 20 30 1\n"
                                   "tr 0 0 0 1 0 0 0 1 0\n"
                                   "n 0 0 1 0 0 1 0 0 1\n"
                                   "tr 0 0 0 1 0 0 0 1\n"  // eight numbers: passed over
                                   "m 0 1 0 0\nm -1 0 0 0\nm 0 0 1 0\nm 0 0 5 1\n"
                                   "te 3\n"
                                   "tr,0,0,0,0,2,0,0,0,2\n"
                                   "tr 0 0 0 2 0 0 0 0 2\n"
                                   "m 9 9 9 9\nm 9 9 9 9\n");  // an unfinished matrix changes nothing
    KtArray<RkGePoint> points, normals;
    KtArray<int32_t> sizes;
    KtArray<RkGeMatrix> matrices;
    ASSERT_EQ(mFrame->revitMeshFromFileWithMatrices(path.c_str(), points, sizes, normals, matrices), 1);
    // Sizes count points, not triangles: 3 for the first group and 2 * 3 = 6 for the second. The
    // eight-number line adds nothing to either.
    EXPECT_EQ(values(sizes), (std::vector<int32_t>{3, 6}));
    ASSERT_EQ(points.length(), 9);
    ASSERT_EQ(normals.length(), 9);
    ASSERT_EQ(matrices.length(), 2);
    EXPECT_EQ(values(normals).size(), 27u);
    EXPECT_EQ(normals[0].z, 1.0);
    // This normal was computed, as the second group has no "n" line. It is stored in the group's
    // own coordinates: the second matrix turns x into y, yet the array still says +x.
    EXPECT_EQ(normals[3].x, 1.0) << "(0,2,0)x(0,0,2) points along +x";
    // Point 6 starts the third triangle: (2,0,0)x(0,0,2) is (0,-4,0), which has the unit normal
    // -y.
    EXPECT_EQ(normals[6].y, -1.0);
    ASSERT_EQ(mGroup->getNumChildren(), 2u);
    // Each group gets its own transform node, with the matrix's fourth row as its position.
    auto* first = dynamic_cast<osg::PositionAttitudeTransform*>(mGroup->getChild(0));
    auto* second = dynamic_cast<osg::PositionAttitudeTransform*>(mGroup->getChild(1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->getPosition(), osg::Vec3d(10, 20, 30));
    EXPECT_EQ(second->getPosition(), osg::Vec3d(0, 0, 5));
    const std::vector<PlacedTriangle> drawn = WorldTriangles::of(mGroup);
    EXPECT_EQ(drawn.size(), 3u);

    // The filled arrays draw the same triangles again.
    nextDraw();
    // The order of arguments differs between the two calls: the file reader fills sizes before
    // normals, while this one takes normals before sizes.
    ASSERT_EQ(mFrame->revitInstancedMesh(points, normals, sizes, matrices), 1);
    EXPECT_EQ(WorldTriangles::of(mGroup), drawn);
}

TEST_F(ImportedMeshTest, WithoutMatricesOneGroupStandsAtTheIdentityAndTakesTheMaterial) {
    // No "m" line appears, so both triangles fall into one group of six points. One identity
    // matrix is still appended, which keeps the number of matrices equal to the number of groups,
    // as revitInstancedMesh demands.
    const std::wstring path = file("plain.txt", "tr 0 0 0 1 0 0 0 1 0\ntr 0 0 1 1 0 1 0 1 1\n");
    KtArray<RkGePoint> points, normals;
    KtArray<int32_t> sizes;
    KtArray<RkGeMatrix> matrices;
    ASSERT_EQ(mFrame->revitMeshFromFileWithMatrices(path.c_str(), points, sizes, normals, matrices), 1);
    EXPECT_EQ(values(sizes), (std::vector<int32_t>{6}));
    ASSERT_EQ(matrices.length(), 1);
    EXPECT_TRUE(matrices[0] == RkGeMatrix());
    const std::vector<PlacedTriangle> drawn = WorldTriangles::of(mGroup);

    // One placement for all groups: one geometry with a primitive per group,
    // the current geometry of the material texture.
    sizes.setLength(0);
    // The same six points are now split into two groups of three. With the second identity below
    // there is again one matrix per group, and the picture must not change.
    sizes.append(3);
    sizes.append(3);
    matrices.append(RkGeMatrix());
    nextDraw();
    ASSERT_EQ(mFrame->revitInstancedMesh(points, normals, sizes, matrices), 1);
    EXPECT_EQ(WorldTriangles::of(mGroup), drawn);
    // Two groups under equal matrices share one transform, with a single geode below it; two
    // separate placements would give two children.
    ASSERT_EQ(mGroup->getNumChildren(), 1u);
    auto* geode = mGroup->getChild(0)->asGroup()->getChild(0)->asGeode();
    ASSERT_NE(geode, nullptr);
    osg::Geometry* geometry = geode->getDrawable(0)->asGeometry();
    EXPECT_EQ(geometry->getNumPrimitiveSets(), 2u);
    EXPECT_NE(geometry->getTexCoordArray(0), nullptr) << "made the material texture's current geometry";
}

TEST_F(ImportedMeshTest, VertexFaceFilesFillTheArraysAndDropFacesOutsideThePoints) {
    // Face numbers start at 1 and the "vn" line makes five vertices, so 9 is too high while 0 and
    // -1 are too low. Each of those faces is dropped whole, as is the one with two numbers. Only 1
    // 2 3 and 2 4 3 remain.
    const std::wstring path = file("mesh.obj.txt",
                                   "# exported\n"
                                   "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n"
                                   "vn 5 5 5\n"  // any line starting with v is a vertex
                                   "f 1 2 3\n"
                                   "f 2.9 4.2 3\n"  // truncated toward zero: 2 4 3
                                   "f 1 2 9\n"
                                   "f 0 1 2\n"
                                   "f -1 2 3\n"
                                   "f 1 2\n");
    KtArray<RkGePoint> points, normals;
    KtArray<int32_t> indices;
    ASSERT_EQ(mFrame->revitMeshFromFile(path.c_str(), points, normals, indices), 1);
    EXPECT_EQ(points.length(), 5);
    EXPECT_EQ(values(indices), (std::vector<int32_t>{1, 2, 3, 2, 4, 3}));
    ASSERT_EQ(normals.length(), 5);
    // Both faces wind counterclockwise seen from +z. Vertices 2 and 3 belong to both, and their
    // normals must still have length 1 instead of adding up to 2.
    for (int32_t v = 0; v < 4; ++v) EXPECT_EQ(normals[v].z, 1.0) << v;
    EXPECT_EQ(values(normals), (std::vector<double>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0}))
        << "an unused vertex has a zero normal";
    ASSERT_EQ(mGroup->getNumChildren(), 1u);
    osg::Geometry* geometry = mGroup->getChild(0)->asGeode()->getDrawable(0)->asGeometry();
    const auto* faces = dynamic_cast<const osg::DrawElementsUInt*>(geometry->getPrimitiveSet(0));
    ASSERT_NE(faces, nullptr);
    // The arrays keep the file's numbering from 1, while OSG counts from 0: 1 2 3 2 4 3 is drawn
    // as 0 1 2 1 3 2.
    EXPECT_EQ(std::vector<unsigned int>(faces->begin(), faces->end()), (std::vector<unsigned int>{0, 1, 2, 1, 3, 2}));
    const std::vector<PlacedTriangle> drawn = WorldTriangles::of(mGroup);

    nextDraw();
    ASSERT_EQ(mFrame->revitConstrainedMesh(points, normals, indices), 1);
    EXPECT_EQ(WorldTriangles::of(mGroup), drawn);

    // Indices outside the points are never drawn from the arrays either.
    indices.append(7);
    // Completes the face 7 1 2. With five points the 7 is out of range, so this face is dropped
    // and the two good ones are still drawn.
    indices.append(1);
    indices.append(2);
    nextDraw();
    ASSERT_EQ(mFrame->revitConstrainedMesh(points, normals, indices), 1);
    EXPECT_EQ(WorldTriangles::of(mGroup), drawn);
}

TEST_F(ImportedMeshTest, TriangleListsWriteTheirGroupAndNormalsForTheNextDraw) {
    KtArray<RkGePoint> points;
    // Seven points make two triangles and leave (9,9,9) over.
    for (const RkGePoint& p : {RkGePoint(0, 0, 0), RkGePoint(2, 0, 0), RkGePoint(0, 2, 0), RkGePoint(0, 0, 1),
                               RkGePoint(0, 3, 1), RkGePoint(0, 0, 4), RkGePoint(9, 9, 9)})
        points.append(p);
    KtArray<RkGePoint> normals;
    KtArray<int32_t> sizes;
    ASSERT_EQ(mFrame->revitTriangles(points, sizes, normals), 1);
    // The group counts the leftover point as well. Sizes, points and normals thus agree at 7,
    // which the next draw requires, although only six points form triangles.
    EXPECT_EQ(values(sizes), (std::vector<int32_t>{7}));
    ASSERT_EQ(normals.length(), 7) << "one normal per point, the leftover point's zero";
    EXPECT_EQ(normals[0].z, 1.0);
    // The second triangle has the edges (0,3,0) and (0,0,3); their cross product (9,0,0) gives the
    // unit normal +x.
    EXPECT_EQ(normals[3].x, 1.0);
    EXPECT_EQ(normals[6].x, 0.0);
    EXPECT_EQ(points.length(), 7);
    const std::vector<PlacedTriangle> drawn = WorldTriangles::of(mGroup);
    EXPECT_EQ(drawn.size(), 2u);

    nextDraw();
    // The third array holds group sizes here, not vertex indices, in spite of the method's name.
    ASSERT_EQ(mFrame->revitIndexedMesh(points, normals, sizes), 1);
    EXPECT_EQ(WorldTriangles::of(mGroup), drawn);
}

TEST_F(ImportedMeshTest, RefusalsAndFilesThatCannotBeRead) {
    KtArray<RkGePoint> points, normals;
    KtArray<int32_t> ints;
    KtArray<RkGeMatrix> matrices;
    const std::wstring missing = (mFolder / "missing.txt").wstring();
    // The two readers answer a missing file differently: the grouped form gives 0, the vertex and
    // face form gives 1 and draws nothing. After the second, a caller has to look at the arrays to
    // learn whether anything was read.
    EXPECT_EQ(mFrame->revitMeshFromFileWithMatrices(missing.c_str(), points, ints, normals, matrices), 0);
    EXPECT_EQ(mFrame->revitMeshFromFile(missing.c_str(), points, normals, ints), 1);
    EXPECT_EQ(mGroup->getNumChildren(), 0u);
    // A file of one endless line draws nothing.
    const std::wstring endless = file("endless.txt", std::string(1 << 20, 'v'));
    // The single line has 1,048,576 characters, far over the limit of 1023, so reading ends before
    // any vertex is taken.
    EXPECT_EQ(mFrame->revitMeshFromFileWithMatrices(endless.c_str(), points, ints, normals, matrices), 0);
    EXPECT_EQ(mFrame->revitMeshFromFile(endless.c_str(), points, normals, ints), 1);
    EXPECT_EQ(points.length(), 0);
    EXPECT_EQ(mGroup->getNumChildren(), 0u);

    points.append(RkGePoint(0, 0, 0));
    points.append(RkGePoint(1, 0, 0));
    points.append(RkGePoint(0, 1, 0));
    normals.append(RkGePoint(0, 0, 1));
    ints.append(3);
    // Three points stand against one normal. The check comes before any drawing, so a refused call
    // leaves the group empty.
    EXPECT_EQ(mFrame->revitIndexedMesh(points, normals, ints), 0) << "points and normals differ";
    EXPECT_EQ(mFrame->revitConstrainedMesh(points, normals, ints), 0);
    matrices.append(RkGeMatrix());
    EXPECT_EQ(mFrame->revitInstancedMesh(points, normals, ints, matrices), 0);
    // With three normals the point arrays agree, so the next refusal can only come from two
    // matrices standing against one group.
    normals.append(RkGePoint(0, 0, 1));
    normals.append(RkGePoint(0, 0, 1));
    matrices.append(RkGeMatrix());
    EXPECT_EQ(mFrame->revitInstancedMesh(points, normals, ints, matrices), 0) << "groups and matrices differ";
    EXPECT_EQ(mGroup->getNumChildren(), 0u);

    // A group that reaches past the points is dropped.
    ints.append(6);
    matrices.setLength(2);
    // The sizes are now 3 and 6. The first group covers points 0 to 2; the second would need
    // points 3 to 8, of which none exist. It is skipped, the call still answers 1 and one triangle
    // is drawn.
    ASSERT_EQ(mFrame->revitIndexedMesh(points, normals, ints), 1);
    EXPECT_EQ(WorldTriangles::of(mGroup).size(), 1u);

    // Outside an entity's draw nothing is drawn.
    mFrame->clearEntityState();
    // The same arrays were drawn just before, so the 0 comes from the cleared entity state alone.
    EXPECT_EQ(mFrame->revitIndexedMesh(points, normals, ints), 0);
    EXPECT_EQ(mFrame->universalMesh(points), 0);
}

TEST_F(ImportedMeshTest, UniversalMeshDrawsPointTriplesAsTheCurrentGeometry) {
    KtArray<RkGePoint> points;
    // For i from 0 to 5 this gives the corners (0,0), (1,0), (0,1) at height 0 and again at height
    // 1. The seventh point, (0,0,2), belongs to no triple and is not drawn, but it still gets a
    // normal.
    for (int i = 0; i < 7; ++i) points.append(RkGePoint(i % 3 == 1 ? 1 : 0, i % 3 == 2 ? 1 : 0, i / 3));
    EXPECT_EQ(mFrame->universalMesh(points), 1);
    ASSERT_EQ(mGroup->getNumChildren(), 1u);
    EXPECT_EQ(WorldTriangles::of(mGroup).size(), 2u);
    osg::Geometry* geometry = mGroup->getChild(0)->asGeode()->getDrawable(0)->asGeometry();
    EXPECT_EQ(geometry->getNormalArray()->getNumElements(), 7u);
    EXPECT_NE(geometry->getTexCoordArray(0), nullptr);
    KtArray<RkGePoint> none;
    EXPECT_EQ(mFrame->universalMesh(none), 0);
}

// A vertex/face file none of whose faces names its vertices gives no mesh:
// the arrays stay empty. Vertices kept without faces would be drawn by the
// entity's next drawing as a list of triangles (points without normals),
// a mesh the file never held.
TEST_F(ImportedMeshTest, AVertexFileWithoutAFaceOnItsVerticesLeavesTheArraysEmpty) {
    // The six vertices of the first case are two full triples, so a leftover array would later
    // show two triangles. In the second case each face fails for its own reason: 4 is beyond three
    // vertices, 0 is below 1, and the last names only two.
    const struct {
        const char* what;
        const char* text;
    } kCases[] = {
        {"vertices only", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nv 2 2 0\nv 3 2 0\n"},
        {"faces outside the vertices", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\nf 0 1 2\nf 1 2\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        nextDraw();
        const std::wstring path = file("faceless.txt", c.text);
        KtArray<RkGePoint> points, normals;
        KtArray<int32_t> indices;
        // The answer is 1 although no mesh came out, so only the array lengths tell the caller
        // that nothing is there.
        EXPECT_EQ(mFrame->revitMeshFromFile(path.c_str(), points, normals, indices), 1);
        EXPECT_EQ(points.length(), 0);
        EXPECT_EQ(normals.length(), 0);
        EXPECT_EQ(indices.length(), 0);
        EXPECT_EQ(mGroup->getNumChildren(), 0u);
    }
}

// A group under a matrix that decomposes into no finite placement (a scale
// too small to invert) is kept in the arrays but drawn nowhere: its corners
// would stand at no finite point.
TEST_F(ImportedMeshTest, AGroupUnderASingularMatrixIsKeptButNotDrawn) {
    // The three matrices are a plain shift to x 10, all zeros, and a quarter turn whose z scale is
    // 1e-300. Each number is finite and accepted by the parser, so the third group can only be
    // stopped when its placement is worked out.
    const std::wstring path = file("singular.txt",
                                   "m 1 0 0 0\nm 0 1 0 0\nm 0 0 1 0\nm 10 0 0 1\ntr 0 0 0 1 0 0 0 1 0\n"
                                   "m 0 0 0 0\nm 0 0 0 0\nm 0 0 0 0\nm 0 0 0 0\ntr 0 0 0 1 0 0 0 1 0\n"
                                   "m 0 1 0 0\nm -1 0 0 0\nm 0 0 1e-300 0\nm 0 0 5 1\ntr 0 0 0 1 0 0 0 0 2\n");
    KtArray<RkGePoint> points, normals;
    KtArray<int32_t> sizes;
    KtArray<RkGeMatrix> matrices;
    ASSERT_EQ(mFrame->revitMeshFromFileWithMatrices(path.c_str(), points, sizes, normals, matrices), 1);
    // All three groups stay in the arrays, including the one not drawn, so sizes and matrices
    // still match one to one.
    EXPECT_EQ(values(sizes), (std::vector<int32_t>{3, 3, 3}));
    EXPECT_EQ(matrices.length(), 3);
    const std::vector<PlacedTriangle> drawn = WorldTriangles::of(mGroup);
    // The zero matrix draws its triangle collapsed onto the origin, the
    // first its triangle at x 10; the third is not drawn.
    ASSERT_EQ(drawn.size(), 2u);
    // Sorting puts the collapsed triangle first, since its x of 0 lies below 10. A row vector
    // times the zero matrix is zero, and the zero fourth row adds no shift.
    EXPECT_EQ(drawn[0], (PlacedTriangle{osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 0)}));
    EXPECT_EQ(drawn[1], (PlacedTriangle{osg::Vec3d(10, 0, 0), osg::Vec3d(11, 0, 0), osg::Vec3d(10, 1, 0)}));
    // One corner at no finite place would spoil the bound of the whole group, and culling decides
    // by that bound whether any of it is seen.
    EXPECT_TRUE(mGroup->getBound().valid());
    EXPECT_TRUE(std::isfinite(mGroup->getBound().radius()));
    nextDraw();
    // The third matrix is passed in again with the arrays, so this drawing has to skip its group
    // by itself.
    ASSERT_EQ(mFrame->revitInstancedMesh(points, normals, sizes, matrices), 1);
    EXPECT_EQ(WorldTriangles::of(mGroup), drawn);
}

// Damaged copies of the two export forms (cut, bytes changed, noise, a
// number made huge or negative, a line made too long): each gives arrays
// whose counts agree, as the entity's next drawings take them, and whose
// drawing from the arrays shows what the file's drawing showed, every corner
// finite; or nothing at all.
TEST_F(ImportedMeshTest, DamagedExportsGiveConsistentArraysOrNothing) {
    const std::string grouped =
        "c element\nm 1 0 0 0\nm 0 1 0 0\nm 0 0 1 0\nm 10 20 0 1\n"
        "tr 0 0 0 4 0 0 4 4 0\nn 0 0 1 0 0 1 0 0 1\ntr 0 0 0 4 4 0 0 4 0\n"
        "m 0 1 0 0\nm -1 0 0 0\nm 0 0 1 0\nm 0 0 5 1\ntr,0,0,0,0,2,0,0,0,2\ntr 0 0 0 2 0 0 0 0 2\n";
    const std::string indexed = "v 0 0 0\nv 4 0 0\nv 4 4 0\nv 0 4 0\nv 2 2 3\nf 1 2 5\nf 2 3 5\nf 3 4 5\nf 4 1 5\n";
    const char* kReplacements[] = {"0", "-", "9e99", "-1e308", "1e-300", ",", " ", "\n", "m", "f", "x", "99999999999"};
    // The damage depends on the seed alone, so a failing round can be repeated with the same seed.
    std::mt19937 random(fuzzSeed(20261221u));
    const int rounds = fuzzRounds(400);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        std::string text = round % 2 ? indexed : grouped;
        // Gives a position from 0 to size - 1, so size must not be 0. Both texts are still whole
        // when it is called on them.
        const auto at = [&](size_t size) { return std::uniform_int_distribution<size_t>(0, size - 1)(random); };
        // Parity picks the form and round / 2 % 5 the damage, so ten rounds in a row cover each
        // pairing once. Round 7, for example, is odd and 7 / 2 is 3: noise in the indexed form.
        switch (round / 2 % 5) {
        // The new length is at most one less than the old, so something is always cut, and the
        // text may end up empty.
        case 0: text.resize(at(text.size())); break;
        case 1: text[at(text.size())] = static_cast<char>(random() & 0xFF); break;
        case 2: text.insert(at(text.size()), kReplacements[at(std::size(kReplacements))]); break;
        case 3:
            for (size_t i = at(text.size()); i < text.size(); ++i) text[i] = static_cast<char>(random() & 0xFF);
            break;
        // Between 1000 and 1099 sevens go into the text. If the line stays within 1023 characters,
        // the number is still longer than 99 and is refused as a field; otherwise the line is too
        // long and ends the file.
        default: text.insert(at(text.size()), std::string(1000 + at(100), '7')); break;
        }
        nextDraw();
        const std::wstring path = file("damaged.txt", text);
        KtArray<RkGePoint> points, normals;
        KtArray<int32_t> ints, faces;
        KtArray<RkGeMatrix> matrices;
        // As the entity draws from its path alone: the grouped form first,
        // then the indexed form when that read nothing.
        if (mFrame->revitMeshFromFileWithMatrices(path.c_str(), points, ints, normals, matrices) != 1)
            mFrame->revitMeshFromFile(path.c_str(), points, normals, faces);
        // Taken before nextDraw below, which replaces the group that holds the file's drawing.
        const std::vector<PlacedTriangle> drawn = WorldTriangles::of(mGroup);
        for (const PlacedTriangle& triangle : drawn)
            for (const osg::Vec3d& corner : triangle)
                ASSERT_TRUE(std::isfinite(corner.x()) && std::isfinite(corner.y()) && std::isfinite(corner.z()))
                    << text;
        nextDraw();
        // Filled sizes mean that the grouped reader succeeded. Points without sizes come from the
        // indexed reader, and neither means that nothing was read.
        if (!ints.isEmpty()) {
            // Added up in 64 bits, so that damaged sizes could not overflow the sum and match the
            // point count by accident.
            int64_t total = 0;
            for (int32_t g = 0; g < ints.length(); ++g) total += ints[g];
            EXPECT_EQ(total, points.length());
            EXPECT_EQ(normals.length(), points.length());
            EXPECT_EQ(matrices.length(), ints.length());
            EXPECT_TRUE(faces.isEmpty());
            ASSERT_EQ(mFrame->revitInstancedMesh(points, normals, ints, matrices), 1);
        } else if (!points.isEmpty()) {
            EXPECT_EQ(normals.length(), points.length());
            ASSERT_FALSE(faces.isEmpty());
            EXPECT_EQ(faces.length() % 3, 0);
            // Face numbers start at 1, so the highest one allowed equals the number of points.
            for (int32_t i = 0; i < faces.length(); ++i) {
                EXPECT_GE(faces[i], 1);
                EXPECT_LE(faces[i], points.length());
            }
            ASSERT_EQ(mFrame->revitConstrainedMesh(points, normals, faces), 1);
        } else {
            EXPECT_TRUE(normals.isEmpty() && faces.isEmpty() && matrices.isEmpty());
            EXPECT_TRUE(drawn.empty());
            // There are no arrays to draw from, so the comparison after the branches is skipped.
            continue;
        }
        // Whatever survived the damage must look the same drawn from the arrays as it did drawn
        // from the file.
        EXPECT_EQ(WorldTriangles::of(mGroup), drawn);
    }
}

}  // namespace

