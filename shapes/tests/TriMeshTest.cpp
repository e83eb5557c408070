/*
 * Tests triangle meshes and multi-meshes: their list setters, the choice of drawing operation,
 * import from exchange meshes, record layouts old and new, and the linking of parts to materials.
 * Most cases fill a mesh, then compare either its filed bytes or the recorded drawing calls with
 * expected ones, since the bytes cover all filed state at once. Damaged or unfileable data must
 * leave the mesh or the output as it was. The material tests build real databases, and one of them
 * installs its database as the working one for the length of the test.
 */
#include "SolidpartsTestSupport.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbTextureTable.h"
#include "database/HvDbTextureTableRecord.h"
#include "database/RkDbTextureUnit.h"
#include "database/RkGePoint2d.h"
#include "database/RkImage.h"
#include "database/HvDbImpDatabase.h"
#include "database/HvDbMaterialTextureTable.h"
#include "database/HvDbMaterialTextureTableRecord.h"
#include "database/RkDbImpObject.h"
#include "database/RkGiSubEntityTraits.h"
#include "shapes/HvMulSpTriMesh.h"
#include "platform/os/TextCodec.h"
#include "shapes/HvSpTriMesh.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Opens the protected mesh builders to the tests.
class BuildableMesh : public HvSpTriMesh {
public:
    using HvSpTriMesh::InitData;
    using HvSpTriMesh::KtGeDataIndex3PtrArray2KtGeFacePointIndexArray;
    using HvSpTriMesh::KtGeDataPoint3dPtrArray2KtGePoint3dPtrArray;
};

// An exchange mesh with the given points and triangles; a null point record where `missingPoint` says.
void fillExchange(CGeDataTriMesh& mesh, std::initializer_list<RkGePoint> points,
                  std::initializer_list<std::array<int32_t, 3>> triangles, int missingPoint = -1) {
    for (const RkGePoint& point : points) {
        // The list's length before the append is the index of the point being added, so the record
        // at missingPoint becomes null and the others keep their places. The default -1 matches no
        // length, so no point is missing.
        mesh.aPoints.append(mesh.aPoints.length() == missingPoint ? nullptr
                                                                  : new CGeDataPoint3D{point.x, point.y, point.z});
    }
    // The point and face records are made with new and no test deletes them; they are left to the
    // exchange mesh.
    for (const auto& triangle : triangles) mesh.aFaces.append(new CGeDataIndex3{triangle[0], triangle[1], triangle[2]});
}

// Null entries are listed as "null", so a test sees both that a gap exists and where it is.
std::vector<std::string> pointTexts(const KtArray<RkGePoint*>& points) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < points.length(); ++i) out.push_back(points[i] ? pointText(*points[i]) : "null");
    return out;
}

KtArray<int> ints(std::initializer_list<int> values) {
    KtArray<int> array(0, 8);
    for (int value : values) array.append(value);
    return array;
}

std::vector<int> toVector(const KtArray<int>& array) {
    std::vector<int> out;
    for (int32_t i = 0; i < array.length(); ++i) out.push_back(array[i]);
    return out;
}

// A mesh with points, normals, faces, pairs, triples, one constraint polyline, an image and a scale.
void fill(HvSpTriMesh& mesh) {
    // The four corners of a unit square. The faces below split it into triangles (0,1,2) and
    // (2,1,3), which share the edge between points 1 and 2.
    mesh.PointArray(valuePoints({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}));
    mesh.NormalIndexArray(valuePoints({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}));
    mesh.FaceIndexArray(ints({0, 1, 2, 2, 1, 3}));
    // The setters take flat lists: these four values are the pairs (0,1) and (2,0), and the three
    // values in the next call are a single triple.
    mesh.PointIndexArray(ints({0, 1, 2, 0}));
    mesh.EdgeIndexArray(ints({0, 2, 1}));
    // The points live only in this function, but the mesh is used after it, so ConstraintEdge must
    // copy their values.
    RkGePoint a(5, 5, 0), b(6, 6, 0);
    KtArray<RkGePoint*> polyline(0, 8);
    polyline.append(&a);
    polyline.append(&b);
    mesh.ConstraintEdge(polyline);
    mesh.IsLineMode(1);
    mesh.ImagePath("tex/grass.jpg");
    mesh.TextureScale(2.5);
}

// Writes the fields behind the version number of a mesh record of version 1, 2 or 3: three points,
// one face, one pair, one triple, one polyline, an image and a scale. The caller puts the
// shape-base bytes and the version in front. The versions differ only in the width of counts and
// indices and in whether normals are present.
Bytes& legacyBody(Bytes& bytes, int version) {
    bool wide = version >= 3;
    // From version 3 on, the point, normal and face counts and all indices take four bytes, before
    // that two. The wide form fills only the two lower bytes, which is enough for the small
    // numbers used here: 3 becomes 03 00 00 00 or 03 00.
    auto count = [&](uint32_t n) -> Bytes& { return wide ? bytes.raw({uint8_t(n), uint8_t(n >> 8), 0, 0}) : bytes.u16(uint16_t(n)); };
    auto index = [&](uint32_t n) -> Bytes& { return count(n); };
    count(3).point(0, 0, 0).point(1, 0, 0).point(0, 1, 0);
    // Version 1 has no list of normals at all, not even a zero count, so a reader that expected
    // one would take the face count for it.
    if (version >= 2) count(1).point(0, 0, 1);
    count(1);
    index(0);
    index(1);
    index(2);
    // Line mode and the counts of pairs, triples and polylines stay 16 bits wide in each of these
    // versions; only the indices inside them widen.
    bytes.u16(0);           // line mode
    bytes.u16(1);           // pairs
    index(0);
    index(1);
    bytes.u16(1);           // triples
    index(0);
    index(0);
    index(0);
    bytes.u16(1).u16(2).point(9, 9, 9).point(8, 8, 8);  // one polyline of two points
    bytes.str(u"a.png").f64(1.5);
    return bytes;
}

// Declared ahead because the test of unfileable counts uses it before its definition further down.
HvSpTriMesh* partWithPoint(double x);

TEST(TriMeshTest, IndexSettersAndCaches) {
    HvSpTriMesh mesh;
    // Seven indices make two faces, (0,1,2) and (3,4,5); the seventh is dropped.
    mesh.FaceIndexArray(ints({0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(mesh.FaceIndexArray().length(), 2) << "a remainder is ignored";
    mesh.EdgeIndexArray(ints({4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(toVector(mesh.GetEdgeIndexArray()), (std::vector<int>{4, 5, 6, 7, 8, 9}));
    // Gives the mesh its own flat list back. The result must not change, so reading the list and
    // setting it are exact opposites.
    KtArray<int> flat = mesh.GetEdgeIndexArray();
    mesh.EdgeIndexArray(flat);
    EXPECT_EQ(toVector(mesh.GetEdgeIndexArray()), (std::vector<int>{4, 5, 6, 7, 8, 9}));
    // Three values hold one whole pair, (1,2); the 3 is left over and dropped, as with the faces.
    mesh.PointIndexArray(ints({1, 2, 3}));
    EXPECT_EQ(toVector(mesh.GetPointIndexArray()), (std::vector<int>{1, 2}));
    // An empty list removes the two faces set earlier, and the flat list handed out must follow
    // and not keep the old six indices.
    mesh.FaceIndexArray(ints({}));
    EXPECT_TRUE(mesh.GetFaceIndexArray().isEmpty());
    mesh.PointArray(valuePoints({{1, 2, 3}}));
    EXPECT_EQ(pointText(*mesh.PointByIndex(0)), "1,2,3");
    // With one point held, index 1 is just past the end and -1 just before the start; both answer
    // null.
    EXPECT_EQ(mesh.PointByIndex(1), nullptr);
    EXPECT_EQ(mesh.PointByIndex(-1), nullptr);
}

// Meshes filled straight from float triples and index triples, as mesh files
// hold them, get the records the list setters give for the same values.
TEST(TriMeshTest, ListsFromPackedArrays) {
    struct Case {
        const char* name;
        std::vector<float> coordinates;  // x, y, z per point
        std::vector<uint32_t> indices;   // three per face
        std::vector<std::string> points;
        std::vector<int> faces;
    };
    // A float such as 0.1f is not the double 0.1, so the expected text in the second case is made
    // from the same floats and not typed in. Its face (0,0,0) repeats an index and is still kept:
    // the setters do not filter faces, while the import from an exchange mesh does.
    const Case kCases[] = {
        {"two faces", {0, 0, 0, 1.5f, 0, 0, 0, 2, -3, 1, 1, 0.25f}, {0, 1, 2, 2, 1, 3},
         {"0,0,0", "1.5,0,0", "0,2,-3", "1,1,0.25"}, {0, 1, 2, 2, 1, 3}},
        {"a float keeps its value", {0.1f, -7.0e-3f, 3.0e6f}, {0, 0, 0}, {pointText(RkGePoint(0.1f, -7.0e-3f, 3.0e6f))},
         {0, 0, 0}},
        {"nothing", {}, {}, {}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        HvSpTriMesh mesh;
        fill(mesh);  // lists held before are replaced
        // The counts are in points and faces, not in numbers: 12 coordinates are 4 points and 6
        // indices are 2 faces. In the empty case both counts are 0 and data() may be null.
        const auto pointCount = static_cast<int32_t>(c.coordinates.size() / 3);
        const auto faceCount = static_cast<int32_t>(c.indices.size() / 3);
        mesh.PointArray(c.coordinates.data(), pointCount);
        mesh.NormalIndexArray(c.coordinates.data(), pointCount);
        mesh.FaceIndexArray(c.indices.data(), faceCount);
        EXPECT_EQ(pointTexts(mesh.PointArray()), c.points);
        EXPECT_EQ(pointTexts(mesh.NormalIndexArray()), c.points);
        EXPECT_EQ(toVector(mesh.GetFaceIndexArray()), c.faces);

        // The same values through the list setters give the same filed record.
        HvSpTriMesh listed;
        // Filled the same way first, so the fields that neither route touches, such as pairs,
        // image and scale, are equal and the records can differ only in the three lists under
        // test.
        fill(listed);
        KtArray<RkGePoint> points(0, 8);
        for (int32_t i = 0; i < pointCount; ++i)
            points.append(RkGePoint(c.coordinates[3 * i], c.coordinates[3 * i + 1], c.coordinates[3 * i + 2]));
        KtArray<int> indices(0, 8);
        for (uint32_t index : c.indices) indices.append(static_cast<int>(index));
        listed.PointArray(points);
        listed.NormalIndexArray(points);
        listed.FaceIndexArray(indices);
        EXPECT_EQ(recordOf(mesh), recordOf(listed));
    }
}

TEST(TriMeshTest, ListsFromPackedArraysWithoutData) {
    HvSpTriMesh mesh;
    fill(mesh);
    // A null pointer counts as an empty list whatever the count says. The mesh was filled before,
    // so this also shows that the old entries are gone and not merely left in place.
    mesh.PointArray(nullptr, 4);
    mesh.NormalIndexArray(nullptr, 4);
    mesh.FaceIndexArray(nullptr, 2);
    EXPECT_TRUE(mesh.PointArray().isEmpty());
    EXPECT_TRUE(mesh.NormalIndexArray().isEmpty());
    EXPECT_TRUE(mesh.FaceIndexArray().isEmpty());
    const float coordinates[3] = {1, 2, 3};
    mesh.PointArray(coordinates, -1);
    EXPECT_TRUE(mesh.PointArray().isEmpty()) << "a negative count holds nothing";
}

// Every list can be replaced from records the mesh itself holds, whether it
// made them from a setter, a copy or a filed record: the new values are read
// before the old records go (ASan and LSan watch the frees).
TEST(TriMeshTest, ListsReplacedFromTheirOwnRecords) {
    HvSpTriMesh original;
    fill(original);
    RkDbFileMemFiler filer;
    loadFiler(filer, recordOf(original));
    HvSpTriMesh read;
    ASSERT_EQ(read.fileIn(&filer), Vand::eOk);
    HvSpTriMesh copied(original);
    HvSpTriMesh assigned;
    assigned = read;
    // The four meshes got their records in four ways: by setters, from a filed record, by copy
    // construction and by assignment. Replacing a list must work alike for all of them.
    for (HvSpTriMesh* mesh : {&original, &read, &copied, &assigned}) {
        const std::vector<uint8_t> before = recordOf(*mesh);
        // These arrays hold the mesh's own pointers, not copies of the records. A setter that
        // freed the old list before reading the new one would read freed memory here.
        const KtArray<RkGePoint*> points = mesh->PointArray();
        const KtArray<RkGePoint*> normals = mesh->NormalIndexArray();
        const KtArray<tagGeIndex3*> faces = mesh->FaceIndexArray();
        const KtArray<tagGeIndex2*> pairs = mesh->PointIndexArray();
        const KtArray<tagGeIndex3*> triples = mesh->EdgeIndexArray();
        mesh->PointArray(points);
        mesh->NormalIndexArray(normals);
        mesh->FaceIndexArray(faces);
        mesh->PointIndexArray(pairs);
        mesh->EdgeIndexArray(triples);
        EXPECT_EQ(recordOf(*mesh), before);
    }

    // A null entry stays null in its place; the values are the mesh's own copies.
    RkGePoint a(1, 2, 3);
    // The list mixes a local point, a gap and a record the mesh owns. The last one is point 1 of
    // the filled mesh, (1,0,0), and must be read before the old points are released.
    KtArray<RkGePoint*> withGap(0, 8);
    withGap.append(&a);
    withGap.append(nullptr);
    withGap.append(original.PointArray()[1]);
    original.PointArray(withGap);
    EXPECT_EQ(pointTexts(original.PointArray()), (std::vector<std::string>{"1,2,3", "null", "1,0,0"}));
    // Changing the local point afterwards must not reach the mesh, which shows that it holds a
    // copy of the value.
    a.x = 7;
    EXPECT_EQ(pointText(*original.PointByIndex(0)), "1,2,3");
    // Assignment also has to replace a list with a gap in it, and afterwards the whole record
    // matches the source.
    original = read;
    EXPECT_EQ(recordOf(original), recordOf(read));
}

// Edges are stored once whatever their direction. The first face gives (0,1), (2,0) and (1,2) as
// edges 0, 1 and 2. The second runs from 2 to 1, finds edge 2 again, and adds only (1,3) and (3,2)
// as 3 and 4. The triples name each face's edges in walking order: 0-1, 1-2, 2-0 is (0,2,1), and
// the second face is (2,3,4).
TEST(TriMeshTest, UniqueEdgesFromFaces) {
    tagGePoint p[4];
    KtArray<tagGePoint*> points(0, 8);
    for (tagGePoint& point : p) points.append(&point);
    tagGeIndex3 f0{{0, 1, 2}}, f1{{2, 1, 3}};
    KtArray<tagGeIndex3*> faces(0, 8);
    faces.append(&f0);
    faces.append(&f1);
    BuildableMesh mesh;
    EXPECT_TRUE(mesh.InitData(points, faces));
    EXPECT_EQ(toVector(mesh.GetPointIndexArray()), (std::vector<int>{0, 1, 2, 0, 1, 2, 1, 3, 3, 2}));
    EXPECT_EQ(toVector(mesh.GetEdgeIndexArray()), (std::vector<int>{0, 2, 1, 2, 3, 4}));
    EXPECT_EQ(mesh.PointArray().length(), 4);
    EXPECT_TRUE(mesh.FaceIndexArray().isEmpty()) << "the faces themselves are not stored";
}

// Walks one mesh through the choices of subWorldDraw by adding data step by step. Without points
// nothing is drawn and the answer is 0; points alone are triangulated; pairs without faces stop
// that; faces are drawn as an indexed mesh; a constraint polyline wins over the faces and brings
// the triangulation back, now with a boundary.
TEST(TriMeshTest, DrawChoice) {
    HvSpTriMesh empty;
    ArgumentRecordingDraw emptyDraw;
    EXPECT_EQ(empty.subWorldDraw(&emptyDraw), 0);
    EXPECT_TRUE(emptyDraw.calls().empty());

    HvSpTriMesh scattered;
    scattered.PointArray(valuePoints({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    ArgumentRecordingDraw delaunay;
    EXPECT_EQ(scattered.subWorldDraw(&delaunay), 1);
    EXPECT_EQ(delaunay.calls(), (Calls{"triangulatedMesh(0,0,0 1,0,0 0,1,0 0)"}));

    scattered.PointIndexArray(ints({0, 1}));
    ArgumentRecordingDraw pairsOnly;
    EXPECT_EQ(scattered.subWorldDraw(&pairsOnly), 1);
    // Once pairs are present the points are no longer triangulated, and without faces there is
    // nothing else to draw. The answer is still 1, so a result of 1 does not mean that a call was
    // made.
    EXPECT_TRUE(pairsOnly.calls().empty());

    scattered.FaceIndexArray(ints({0, 1, 2}));
    ArgumentRecordingDraw faces;
    EXPECT_EQ(scattered.subWorldDraw(&faces), 1);
    // The mesh has no normals, hence the empty part between the bars. The closing numbers are the
    // texture scale as an int and the line mode.
    EXPECT_EQ(faces.calls(), (Calls{"indexedMesh(0,0,0 1,0,0 0,1,0 |  | 0,1,2 0,0)"}));

    RkGePoint a(5, 5, 0);
    KtArray<RkGePoint*> polyline(0, 8);
    polyline.append(&a);
    scattered.ConstraintEdge(polyline);
    // An empty polyline adds no boundary: the call below shows only the one with point 5,5,0.
    scattered.ConstraintEdge(KtArray<RkGePoint*>(0, 8));
    ArgumentRecordingDraw constrained;
    // Makes the recording geometry answer 0, which tells an answer passed on from the
    // triangulation apart from a fixed 1.
    constrained.mGeometry.mResult = 0;
    EXPECT_EQ(scattered.subWorldDraw(&constrained), 0) << "answers the triangulation's own result";
    EXPECT_EQ(constrained.calls(), (Calls{"triangulatedMeshWithBoundary(0,0,0 1,0,0 0,1,0 | 5,5,0 0)"}));
}

// The drawing slot takes the texture scale as an int: cut toward zero, and
// INT32_MIN (what Windows gives) for a scale that is no number or beyond the
// range, as a damaged record holds.
TEST(TriMeshTest, TheTextureScaleReachesTheDrawingAsAnIntAlsoWhenItIsNoNumber) {
    // Converting a double to int is undefined in C++ when the cut value does not fit, so the range
    // has to be tested first. The values sit on both sides of the limits: -2147483648.9 is cut to
    // -2147483648 and still fits, while 2147483648.0 is the first whole number too large.
    const struct {
        double scale;
        const char* spare;
    } cases[] = {
        {2.7, "2"}, {-2.7, "-2"}, {2147483647.0, "2147483647"}, {-2147483648.9, "-2147483648"},
        {2147483648.0, "-2147483648"}, {1e300, "-2147483648"}, {-1e300, "-2147483648"},
        {std::numeric_limits<double>::quiet_NaN(), "-2147483648"}, {std::numeric_limits<double>::infinity(), "-2147483648"},
    };
    for (const auto& c : cases) {
        HvSpTriMesh mesh;
        mesh.PointArray(valuePoints({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
        mesh.FaceIndexArray(ints({0, 1, 2}));
        mesh.TextureScale(c.scale);
        ArgumentRecordingDraw draw;
        EXPECT_EQ(mesh.subWorldDraw(&draw), 1);
        // The scale appears in the spare argument of indexedMesh, directly before the line mode,
        // which is 0 here.
        EXPECT_EQ(draw.calls(), (Calls{std::string("indexedMesh(0,0,0 1,0,0 0,1,0 |  | 0,1,2 ") + c.spare + ",0)"}))
            << c.scale;
    }
}

// Each case imports an exchange mesh into a mesh that already holds data. A triangle is kept only
// if its three indices differ, lie inside the point list and name points that exist. Dropped
// triangles leave the others in order, and the points are never renumbered.
TEST(TriMeshTest, ExchangeMeshKeepsOnlyTrianglesOfThreeDifferentHeldPoints) {
    struct Case {
        const char* name;
        std::vector<std::array<int32_t, 3>> triangles;
        int missingPoint;
        std::vector<int> faces;
        Calls draw;
    };
    // With four points the valid indices are 0 to 3, so 4, -1 and INT32_MAX each drop their
    // triangle. In the third case index 3 is in range but its point is null, so (0,1,3) goes too,
    // while the gap stays in the list. In the last case no face survives and drawing falls back to
    // triangulating the points.
    const std::vector<Case> cases = {
        {"a repeated index", {{0, 1, 2}, {1, 1, 3}, {2, 1, 3}}, -1, {0, 1, 2, 2, 1, 3},
         {"indexedMesh(0,0,0 1,0,0 0,1,0 1,1,1 |  | 0,1,2 2,1,3 0,0)"}},
        {"indices outside the point list", {{0, 1, 4}, {-1, 0, 1}, {2, 1, 3}, {0, 1, INT32_MAX}}, -1, {2, 1, 3},
         {"indexedMesh(0,0,0 1,0,0 0,1,0 1,1,1 |  | 2,1,3 0,0)"}},
        {"a corner on a missing point record", {{0, 1, 3}, {0, 1, 2}}, 3, {0, 1, 2},
         {"indexedMesh(0,0,0 1,0,0 0,1,0 null |  | 0,1,2 0,0)"}},
        {"no triangle left", {{0, 0, 0}, {0, 1, 9}}, -1, {}, {"triangulatedMesh(0,0,0 1,0,0 0,1,0 1,1,1 0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeDataTriMesh exchange;
        // The faces are left empty here and appended in the next step, because an initializer_list
        // cannot be made from the case's vector.
        fillExchange(exchange, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}}, {}, c.missingPoint);
        for (const auto& t : c.triangles) exchange.aFaces.append(new CGeDataIndex3{t[0], t[1], t[2]});

        HvSpTriMesh mesh;
        // Filled with every kind of data first, so the checks below show that the import clears
        // what it does not set.
        fill(mesh);
        mesh.ResetData(exchange, true);
        std::vector<std::string> expectedPoints = {"0,0,0", "1,0,0", "0,1,0", "1,1,1"};
        if (c.missingPoint >= 0) expectedPoints[c.missingPoint] = "null";
        EXPECT_EQ(pointTexts(mesh.PointArray()), expectedPoints);
        EXPECT_EQ(toVector(mesh.GetFaceIndexArray()), c.faces);
        EXPECT_TRUE(mesh.NormalIndexArray().isEmpty()) << "the mesh is emptied first";
        EXPECT_TRUE(mesh.PointIndexArray().isEmpty());
        EXPECT_TRUE(mesh.EdgeIndexArray().isEmpty());
        EXPECT_TRUE(mesh.ConstraintEdges().isEmpty());
        EXPECT_STREQ(mesh.ImagePath(), "");
        EXPECT_EQ(mesh.IsLineMode(), 0);
        ArgumentRecordingDraw draw;
        EXPECT_EQ(mesh.subWorldDraw(&draw), 1);
        EXPECT_EQ(draw.calls(), c.draw);

        // The record comparison also covers the texture scale: the 2.5 from fill must be gone,
        // since a newly constructed mesh never had it.
        HvSpTriMesh built(exchange, false);
        EXPECT_EQ(recordOf(built), recordOf(mesh)) << "the constructor gives the same mesh; the flag has no effect";
    }

    HvSpTriMesh mesh;
    fill(mesh);
    // An exchange mesh without points or faces still empties the mesh; the old contents are not
    // kept as they would be for a damaged record.
    mesh.ResetData(CGeDataTriMesh(), false);
    EXPECT_TRUE(mesh.PointArray().isEmpty());
    EXPECT_TRUE(mesh.FaceIndexArray().isEmpty());
    ArgumentRecordingDraw draw;
    EXPECT_EQ(mesh.subWorldDraw(&draw), 0) << "an empty exchange mesh leaves nothing to draw";
}

// Calls the two converters directly. The face converter sees no point list, so it drops (2,2,0)
// for its repeated index but keeps (5,6,7), although only two points exist. The range check
// belongs to the import that has both lists.
TEST(TriMeshTest, ExchangeRecordConversions) {
    CGeDataTriMesh exchange;
    fillExchange(exchange, {{1, 2, 3}, {4, 5, 6}}, {{0, 1, 2}, {2, 2, 0}, {5, 6, 7}});
    KtArray<RkGePoint*> points(0, 8);
    EXPECT_TRUE(BuildableMesh::KtGeDataPoint3dPtrArray2KtGePoint3dPtrArray(exchange.aPoints, points));
    EXPECT_EQ(pointTexts(points), (std::vector<std::string>{"1,2,3", "4,5,6"}));
    KtArray<tagGeIndex3*> faces(0, 8);
    EXPECT_TRUE(BuildableMesh::KtGeDataIndex3PtrArray2KtGeFacePointIndexArray(exchange.aFaces, faces));
    // Asserted and not merely expected, because the following lines read faces[1].
    ASSERT_EQ(faces.length(), 2) << "no point list here: only the repeated index is dropped";
    EXPECT_EQ(faces[1]->v[0], 5);
    EXPECT_EQ(faces[1]->v[2], 7);

    // Both target arrays still hold the records made above. An empty source answers false, yet the
    // arrays must be cleared all the same, or old points would pass for new ones.
    CGeDataTriMesh empty;
    EXPECT_FALSE(BuildableMesh::KtGeDataPoint3dPtrArray2KtGePoint3dPtrArray(empty.aPoints, points));
    EXPECT_TRUE(points.isEmpty()) << "the previous points are released";
    EXPECT_FALSE(BuildableMesh::KtGeDataIndex3PtrArray2KtGeFacePointIndexArray(empty.aFaces, faces));
    EXPECT_TRUE(faces.isEmpty()) << "the previous faces are released";
}

// Spells out the version 4 layout byte by byte, so a change in a field's width or order fails here
// even if writing and reading still agree with each other. The round trip then shows that reading
// restores all of it.
TEST(TriMeshTest, VersionFourRecordLayoutAndRoundTrip) {
    HvSpTriMesh mesh;
    fill(mesh);
    std::vector<uint8_t> base = shapeBaseRecord();
    Bytes expected;
    expected.i16(4).raw({4, 0, 0, 0}).point(0, 0, 0).point(1, 0, 0).point(0, 1, 0).point(1, 1, 0);
    expected.raw({4, 0, 0, 0});
    for (int i = 0; i < 4; ++i) expected.point(0, 0, 1);
    // The face count is 2, not 6: it counts triangles, each followed by three 4-byte indices.
    expected.raw({2, 0, 0, 0});
    for (uint8_t index : {0, 1, 2, 2, 1, 3}) expected.raw({index, 0, 0, 0});
    // The first value is the line mode and the second the number of pairs. The counts of pairs,
    // triples and polylines are 16 bits wide, unlike the 32-bit counts of points, normals and
    // faces above.
    expected.u16(1).u16(2);
    for (uint8_t index : {0, 1, 2, 0}) expected.raw({index, 0, 0, 0});
    expected.u16(1);
    for (uint8_t index : {0, 2, 1}) expected.raw({index, 0, 0, 0});
    // One polyline with its own 16-bit point count, then the image path, the scale and two 16-bit
    // zeros that end the record.
    expected.u16(1).u16(2).point(5, 5, 0).point(6, 6, 0).str(u"tex/grass.jpg").f64(2.5).u16(0).u16(0);
    EXPECT_EQ(tail(recordOf(mesh), base.size()), expected.bytes());

    RkDbFileMemFiler filer;
    loadFiler(filer, recordOf(mesh));
    HvSpTriMesh read;
    ASSERT_EQ(read.fileIn(&filer), Vand::eOk);
    EXPECT_EQ(recordOf(read), recordOf(mesh));
    ASSERT_EQ(read.ConstraintEdges().length(), 1);
    EXPECT_EQ(pointText(*read.ConstraintEdges()[0]->at(1)), "6,6,0");
    HvSpTriMesh copy(read);
    EXPECT_EQ(recordOf(copy), recordOf(mesh));

    // The record stops right after version 5. The answer must be eNewerVersion and not a read
    // error, so the version is judged before any further field is read.
    RkDbFileMemFiler newer;
    loadFiler(newer, Bytes().raw(base).i16(5).bytes());
    EXPECT_EQ(HvSpTriMesh().fileIn(&newer), Vand::eNewerVersion);
}

TEST(TriMeshTest, LegacyRecordsReadAndRewriteAsVersionFour) {
    std::vector<uint8_t> base = shapeBaseRecord();
    for (int version = 1; version <= 3; ++version) {
        SCOPED_TRACE(version);
        Bytes bytes;
        // The base part comes from the current library; only the mesh's own part is in the old
        // layout.
        bytes.raw(base).i16(static_cast<int16_t>(version));
        legacyBody(bytes, version);
        RkDbFileMemFiler filer;
        loadFiler(filer, bytes.bytes());
        HvSpTriMesh mesh;
        ASSERT_EQ(mesh.fileIn(&filer), Vand::eOk);
        EXPECT_EQ(mesh.PointArray().length(), 3);
        // Version 1 files no normals, so the list stays empty; versions 2 and 3 bring one.
        EXPECT_EQ(mesh.NormalIndexArray().length(), version == 1 ? 0 : 1);
        EXPECT_EQ(toVector(mesh.GetFaceIndexArray()), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(toVector(mesh.GetPointIndexArray()), (std::vector<int>{0, 1}));
        ASSERT_EQ(mesh.ConstraintEdges().length(), 1);
        EXPECT_STREQ(mesh.ImagePath(), "a.png");
        EXPECT_EQ(mesh.TextureScale(), 1.5);

        std::vector<uint8_t> rewritten = recordOf(mesh);
        // Guards the byte access on the next line. The version is a little-endian 16-bit number
        // directly behind the base record, so its low byte stands at index base.size() and must be
        // 4 whatever version was read.
        ASSERT_GT(rewritten.size(), base.size() + 2);
        EXPECT_EQ(rewritten[base.size()], 4);
        RkDbFileMemFiler again;
        loadFiler(again, rewritten);
        // Reading the rewritten record and writing it again must give the same bytes, so one
        // conversion is enough and nothing changes on later saves.
        HvSpTriMesh reread;
        ASSERT_EQ(reread.fileIn(&again), Vand::eOk);
        EXPECT_EQ(recordOf(reread), rewritten);
    }
}

TEST(TriMeshTest, DamagedRecordsAndUnfileableCounts) {
    std::vector<uint8_t> base = shapeBaseRecord();
    HvSpTriMesh mesh;
    fill(mesh);
    std::vector<uint8_t> before = recordOf(mesh);
    RkDbFileMemFiler filer;
    // Announces 0x7FFFFFFF points, that is 2147483647, but supplies the bytes of only one. The
    // read must fail, and the filled mesh must stay exactly as it was, so nothing may be replaced
    // before the whole record has been read.
    loadFiler(filer, Bytes().raw(base).i16(4).raw({0xFF, 0xFF, 0xFF, 0x7F}).point(1, 1, 1).bytes());
    EXPECT_NE(mesh.fileIn(&filer), Vand::eOk);
    EXPECT_EQ(recordOf(mesh), before) << "a damaged record keeps the mesh";

    HvSpTriMesh tooManyPairs;
    KtArray<int> pairs(0, 8);
    // 131072 values are 65536 pairs, one more than the 65535 that the record's 16-bit pair count
    // can hold.
    for (int i = 0; i < 2 * 65536; ++i) pairs.append(i);
    tooManyPairs.PointIndexArray(pairs);
    RkDbFileMemFiler out;
    EXPECT_EQ(tooManyPairs.fileOutFields(&out), Vand::eOutOfRange);
    // The counts have to be checked before the first byte goes out; otherwise a partial record
    // would be left in the stream.
    EXPECT_EQ(out.MemFile()->length(), 0u) << "nothing is written";

    // The first part can be filed and the second cannot. All parts must therefore be checked
    // before the first is written, or the output would hold a count and one part.
    HvMulSpTriMesh multi;
    multi.AddTriMesh(partWithPoint(1));
    multi.AddTriMesh(new HvSpTriMesh(tooManyPairs));
    RkDbFileMemFiler multiOut;
    EXPECT_EQ(multi.fileOutFields(&multiOut), Vand::eOutOfRange);
    EXPECT_EQ(multiOut.MemFile()->length(), 0u) << "no part is written when one cannot be";
}

TEST(TriMeshTest, TransformMovesVerticesOnly) {
    HvSpTriMesh mesh;
    mesh.PointArray(valuePoints({{1, 2, 3}}));
    mesh.NormalIndexArray(valuePoints({{0, 0, 1}}));
    // A normal moved like a point would come out as 10,0,1, so the translation must be applied to
    // the vertices alone.
    EXPECT_EQ(mesh.transformBy(RkGeMatrix::translation(RkGeVector(10, 0, 0))), Vand::eOk);
    EXPECT_EQ(pointText(*mesh.PointArray()[0]), "11,2,3");
    EXPECT_EQ(pointText(*mesh.NormalIndexArray()[0]), "0,0,1");
}

// Records the part numbers that the traits receive.
class NumberRecordingTraits : public RkGiNonEntityTraits {
public:
    // Borrowed from the geometry, so that trait calls and drawing calls share one list in their
    // true order. It must be set before the first call, since the methods below use it without a
    // check.
    std::vector<std::string>* mCalls = nullptr;
    void ApplyColorAndTrans(bool apply) override {
        mCalls->push_back(std::string("apply(") + (apply ? "1" : "0") + ")");
        RkGiNonEntityTraits::ApplyColorAndTrans(apply);
    }
    // A parent's address differs from run to run, so a non-null parent is recorded as the fixed
    // word "this". Both overrides pass the call on to the base class, so its behaviour is kept and
    // the recording is only added.
    void setGeomNumAndparentEntity(int number, RkDbEntity* parent, int count) override {
        mCalls->push_back("part(" + std::to_string(number) + "," + (parent ? "this" : "null") + "," +
                          std::to_string(count) + ")");
        RkGiNonEntityTraits::setGeomNumAndparentEntity(number, parent, count);
    }
};

// Replaces the traits that a shape receives by the number-recording ones, while the geometry and
// its call list stay those of the base class. The base's own traits remain but are no longer
// handed out.
class MultiMeshDraw : public ArgumentRecordingDraw {
public:
    MultiMeshDraw() {
        mNumbers.mCalls = &mGeometry.mCalls;
        mNumbers.setVistacoreGeometry(&mGeometry);
    }
    RkGiSubEntityTraits* subEntityTraits() const override { return &mNumbers; }
    mutable NumberRecordingTraits mNumbers;
};

// The part numbering and the parts' own drawing, without the per-entity calls of worldDraw.
Calls partCalls(const Calls& calls) {
    Calls out;
    for (const std::string& call : calls) {
        // rfind with start position 0 can match only at the beginning, so the prefix is tested
        // without searching the whole text. Calls of other kinds, such as setColor, are left out
        // of the comparison.
        if (call.rfind("part(", 0) == 0 || call.rfind("apply(", 0) == 0 || call.rfind("triangulatedMesh(", 0) == 0) {
            out.push_back(call);
        }
    }
    return out;
}

// The x value marks the part: with a single point and nothing else it draws as
// "triangulatedMesh(x,0,0 0)". The mesh is made with new, and the tests hand it to a multi-mesh
// without deleting it.
HvSpTriMesh* partWithPoint(double x) {
    auto* part = new HvSpTriMesh();
    part->PointArray(valuePoints({{x, 0, 0}}));
    return part;
}

// Part numbers start at 1 and come with the number of parts. After each part the number is reset
// with part(0,null,0), so later drawing is not credited to it. Switching colour on with apply(1)
// happens once, before the first part, and only when there are several parts or the lone one has a
// material; apply(0) always ends the drawing.
TEST(TriMeshTest, MultiMeshDrawsEachPartWithItsNumber) {
    HvMulSpTriMesh one;
    one.AddTriMesh(partWithPoint(1));
    MultiMeshDraw single;
    EXPECT_EQ(one.subWorldDraw(&single), 1);
    EXPECT_EQ(partCalls(single.calls()), (Calls{"part(1,this,1)", "triangulatedMesh(1,0,0 0)", "part(0,null,0)", "apply(0)"}))
        << "a lone plain part takes the multi-mesh's colour";

    // A lone part that shows a picture draws with its own colour, as each of
    // several parts does, so that its picture is not tinted by the multi-mesh's.
    HvMulSpTriMesh pictured;
    HvSpTriMesh* textured = partWithPoint(1);
    // The id 7 names no record here; for the choice of colour it is enough that the id is not
    // null.
    textured->MaterialTextureTableRecordId(DbObjectId(7));
    ASSERT_FALSE(textured->MaterialTextureTableRecordId().isNull());
    pictured.AddTriMesh(textured);
    MultiMeshDraw lone;
    EXPECT_EQ(pictured.subWorldDraw(&lone), 1);
    EXPECT_EQ(partCalls(lone.calls()),
              (Calls{"apply(1)", "part(1,this,1)", "triangulatedMesh(1,0,0 0)", "part(0,null,0)", "apply(0)"}));

    HvMulSpTriMesh three;
    for (double x : {1.0, 2.0, 3.0}) three.AddTriMesh(partWithPoint(x));
    EXPECT_EQ(three.GetSubNum(), 3);
    // Valid indices are 0 to 2, although the part numbers in the drawing run from 1 to 3.
    EXPECT_EQ(three.GetSubMesh(3), nullptr);
    EXPECT_EQ(three.GetSubMesh(-1), nullptr);
    MultiMeshDraw draw;
    three.subWorldDraw(&draw);
    EXPECT_EQ(partCalls(draw.calls()),
              (Calls{"apply(1)", "part(1,this,3)", "triangulatedMesh(1,0,0 0)", "part(0,null,0)", "part(2,this,3)",
                     "triangulatedMesh(2,0,0 0)", "part(0,null,0)", "part(3,this,3)", "triangulatedMesh(3,0,0 0)",
                     "part(0,null,0)", "apply(0)"}));

    three.PointRelease();
    EXPECT_EQ(three.GetSubNum(), 0);
    MultiMeshDraw released;
    EXPECT_EQ(three.subWorldDraw(&released), 1);
    // Compares the whole list and not the filtered one, so this shows that no other call of any
    // kind was made.
    EXPECT_EQ(released.calls(), (Calls{"apply(0)"})) << "no stale part is drawn";
}

TEST(TriMeshTest, MultiMeshRecordHoldsItsPartsInline) {
    HvMulSpTriMesh multi;
    auto* part = new HvSpTriMesh();
    fill(*part);
    multi.AddTriMesh(part);
    multi.AddTriMesh(partWithPoint(7));
    std::vector<uint8_t> base = shapeBaseRecord();
    Bytes expected;
    // The record is version 1, a 32-bit count of 2 and the two parts. Each part is a full record
    // with its own shape-base bytes in front, not just its mesh fields. The part pointer is still
    // valid because the multi-mesh keeps the object it was given.
    expected.i16(1).raw({2, 0, 0, 0}).raw(recordOf(*part)).raw(recordOf(*multi.GetSubMesh(1)));
    EXPECT_EQ(tail(recordOf(multi), base.size()), expected.bytes());

    RkDbFileMemFiler filer;
    loadFiler(filer, recordOf(multi));
    HvMulSpTriMesh read;
    ASSERT_EQ(read.fileIn(&filer), Vand::eOk);
    ASSERT_EQ(read.GetSubNum(), 2);
    EXPECT_EQ(recordOf(*read.GetSubMesh(0)), recordOf(*part));
    HvMulSpTriMesh copy(read);
    EXPECT_EQ(recordOf(copy), recordOf(multi));

    RkDbFileMemFiler damaged;
    // Announces 0xFFFF = 65535 parts with none behind the count. The two parts read earlier must
    // survive, so new parts may replace the old ones only after all have been read.
    loadFiler(damaged, Bytes().raw(base).i16(1).raw({0xFF, 0xFF, 0, 0}).bytes());
    EXPECT_NE(read.fileIn(&damaged), Vand::eOk);
    EXPECT_EQ(read.GetSubNum(), 2) << "a damaged record keeps the parts";
}

TEST(TriMeshTest, MultiMeshRelinksThePartsMaterials) {
    HvDbDatabase db;
    HvDbMaterialTextureTableRecord* record = addMaterialRecord(db, L"1_HvDbMaterialTextureTableRecord");
    ASSERT_NE(record, nullptr);
    // Only the number of the id is used from here on. An id built from it has no object behind it,
    // which is the state after reading a file, until relevance looks the number up in the
    // database.
    int32_t filedId = record->objectId().asIntId();

    HvMulSpTriMesh multi;
    // The database is entered directly into the object, so the multi-mesh can find it without
    // being appended to one first.
    multi.ImpObject()->mDatabase = &db;
    HvSpTriMesh* textured = partWithPoint(1);
    textured->MaterialTextureTableRecordId(DbObjectId(filedId));
    multi.AddTriMesh(textured);
    HvSpTriMesh* plain = partWithPoint(2);
    multi.AddTriMesh(plain);
    ASSERT_EQ(textured->MaterialTextureTableRecordId().object(), nullptr) << "an id as read from a file";
    EXPECT_EQ(multi.relevance(), Vand::eOk);
    EXPECT_EQ(textured->MaterialTextureTableRecordId().object(), record);
    // The part without a material passes through the same step and must keep its null id and not
    // receive the record found for its neighbour.
    EXPECT_EQ(plain->MaterialTextureTableRecordId().object(), nullptr);

    HvMulSpTriMesh alone;
    alone.AddTriMesh(partWithPoint(3));
    EXPECT_EQ(alone.relevance(), Vand::eOk) << "without a database nothing is mapped";
}

// A working database with the material-texture and texture tables it makes.
class TextureDatabase {
public:
    // Remembers the working database before replacing it, so the two must stay in this order. The
    // table pointers are borrowed from mDb and end with it.
    TextureDatabase() {
        mMaterials = mDb.ImpDatabase()->mMaterialTextureTable;
        mTextures = mDb.ImpDatabase()->mTextureTable;
        mPrevious = dbHostApplicationServices()->workingDatabase();
        dbHostApplicationServices()->setWorkingDatabase(&mDb);
    }
    // The destructor body runs before the members are destroyed, so the previous database is back
    // in place before mDb goes and the host never keeps a pointer to a dead one.
    ~TextureDatabase() { dbHostApplicationServices()->setWorkingDatabase(mPrevious); }

    HvDbDatabase mDb;
    HvDbMaterialTextureTable* mMaterials;
    HvDbTextureTable* mTextures;
    HvDbDatabase* mPrevious;
};

// Follows one mesh through two pictures. The first makes a material record, a texture unit and a
// texture record; the second keeps the first two and only points the unit at another texture
// record. Without a working database there is nowhere to put the records and the mesh's id stays
// null.
TEST(TriMeshTest, ResetImagePathMakesOneMaterialRecordAndReusesIt) {
    KtArray<RkGePoint2d> coordinates(0, 8);
    coordinates.append(RkGePoint2d(0.5, 0.25));
    HvSpTriMesh outside;
    outside.ResetImagePath(L"grass.jpg", 2.0);
    EXPECT_TRUE(outside.MaterialTextureTableRecordId().isNull()) << "no working database";

    TextureDatabase database;
    HvSpTriMesh mesh;
    mesh.PointArray(valuePoints({{0, 0, 0}}));
    // SetCoords answers false here, where there is no texture, and again at the end, where it
    // stores the coordinates. Its result does not tell the two apart, so the test looks at the
    // state instead.
    EXPECT_FALSE(mesh.SetCoords(coordinates));
    EXPECT_TRUE(mesh.MaterialTextureTableRecordId().isNull()) << "no texture: nothing changes";

    // Asking for the count uses up one number itself, so the next one drawn is one higher. That
    // number is expected in the name of the material record, which means it must be drawn before
    // any other.
    int32_t nextId = database.mDb.incIdCount() + 1;
    mesh.ResetImagePath(L"grass.jpg", 2.0);
    EXPECT_EQ(mesh.TextureScale(), 2.0);
    auto* record = HvDbMaterialTextureTableRecord::cast(mesh.MaterialTextureTableRecordId().object());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::wstring(record->name()), std::to_wstring(nextId) + L"_HvDbMaterialTextureTableRecord");
    ASSERT_EQ(record->GetTextureUnitNumber(), 1);
    RkDbTextureUnit* unit = record->getTextureUnit(0);
    DbObjectId firstTexture = unit->GetTextureTdId();
    EXPECT_FALSE(firstTexture.isNull());

    // Same mesh, new picture: the record and unit are compared by address to show that they are
    // the same objects and not equal new ones.
    mesh.ResetImagePath(L"rock.jpg", 3.0);
    EXPECT_EQ(HvDbMaterialTextureTableRecord::cast(mesh.MaterialTextureTableRecordId().object()), record);
    EXPECT_EQ(record->GetTextureUnitNumber(), 1) << "texture unit 0 is reused";
    EXPECT_EQ(record->getTextureUnit(0), unit);
    EXPECT_FALSE(unit->GetTextureTdId().isNull());
    EXPECT_NE(unit->GetTextureTdId(), firstTexture) << "another picture, another texture record";
    EXPECT_EQ(mesh.TextureScale(), 3.0);
    // Each picture has one texture record, named after its file name, which
    // a mesh taking a picture of that name (from any folder) shares.
    for (const wchar_t* name : {L"grass.jpg_TextureTableRecord", L"rock.jpg_TextureTableRecord"}) {
        HvDbTextureTableRecord* texture = nullptr;
        EXPECT_EQ(database.mTextures->getAt(name, texture, KtDb::kForRead), Vand::eOk) << platform::wideToUtf8(name);
    }
    HvSpTriMesh other;
    other.PointArray(valuePoints({{0, 0, 0}}));
    // The folder differs but the file name is the same, so the texture record made for the first
    // mesh is found by its name and shared, while the material record belongs to this mesh.
    other.ResetImagePath(L"/elsewhere/grass.jpg", 2.0);
    auto* otherRecord = HvDbMaterialTextureTableRecord::cast(other.MaterialTextureTableRecordId().object());
    ASSERT_NE(otherRecord, nullptr);
    ASSERT_NE(otherRecord->getTextureUnit(0), nullptr);
    EXPECT_EQ(otherRecord->getTextureUnit(0)->GetTextureTdId(), firstTexture);

    EXPECT_FALSE(mesh.SetCoords(coordinates));
    EXPECT_TRUE(unit->IsSaveTextureCoordArray());
    // Asserted first because the next lines read entry 0 of the array.
    ASSERT_EQ(unit->TextureCoordArrayNum(), 1);
    EXPECT_EQ(unit->TextureCoordArray()[0]->x, 0.5);
    EXPECT_EQ(unit->TextureCoordArray()[0]->y, 0.25);
}

}  // namespace

namespace {

// A material-texture record of one texture, added to the database.
DbObjectId addTexturedMaterial(HvDbDatabase& db, const wchar_t* name, const wchar_t* picture) {
    // The steps depend on each other: the texture table gives the image its id, and the unit needs
    // that id to load the texture. The objects pass to the tables and the record on success, so
    // nothing is deleted here, and only the material's id is returned.
    auto* image = new RkImage();
    image->SetImagePath(picture);
    DbObjectId texture;
    EXPECT_EQ(db.ImpDatabase()->mTextureTable->add(image, texture), Vand::eOk);
    auto* record = new HvDbMaterialTextureTableRecord();
    record->setName(name);
    DbObjectId id;
    EXPECT_EQ(db.ImpDatabase()->mMaterialTextureTable->add(id, record), Vand::eOk);
    auto* unit = new RkDbTextureUnit();
    unit->LoadTexture(texture);
    EXPECT_EQ(record->appendDbTextureUnit(unit), Vand::eOk);
    return id;
}

}  // namespace

TEST(TriMeshTest, MultiMeshGivesTheAppendedCopysPartsMaterialsOfTheTargetDatabase) {
    HvDbDatabase source;
    HvDbDatabase target;
    HvDbMaterialTextureTable* materials = target.ImpDatabase()->mMaterialTextureTable;
    HvDbTextureTable* textures = target.ImpDatabase()->mTextureTable;
    // The target already has a material and a texture of its own, so an id taken over unchanged
    // from the source could hit one of these and show the wrong picture.
    addTexturedMaterial(target, L"own", L"own.png");

    HvMulSpTriMesh multi;
    HvSpTriMesh* granite = partWithPoint(1);
    // The returned id belongs to the source database. The copy made below starts from these ids,
    // and they have to be exchanged for ids of the target.
    granite->MaterialTextureTableRecordId(addTexturedMaterial(source, L"granite", L"granite.png"));
    multi.AddTriMesh(granite);
    multi.AddTriMesh(partWithPoint(2));
    // An id read from a file that named no record there.
    HvSpTriMesh* unread = partWithPoint(3);
    // This id is not null but has no object, so there is no material to carry over. In the copy it
    // must become null.
    unread->MaterialTextureTableRecordId(DbObjectId(2));
    multi.AddTriMesh(unread);

    HvMulSpTriMesh copy(multi);
    // Called on the original with the copy as target: the materials are read from the original's
    // parts and the new ids are written into the copy's parts.
    ASSERT_TRUE(multi.appendEntptrArrToDbDealMaterial(&copy, materials, textures));
    auto* copied = HvDbMaterialTextureTableRecord::cast(copy.GetSubMesh(0)->MaterialTextureTableRecordId().object());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->database(), &target);
    EXPECT_EQ(std::wstring(copied->name()), L"granite");
    ASSERT_NE(copied->getTextureUnit(0), nullptr);
    // The texture behind the material has to move as well. A new material that still pointed at
    // the source's texture would depend on a database that may be closed first.
    RkDbObject* texture = copied->getTextureUnit(0)->GetTextureTdId().object();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->database(), &target);
    EXPECT_TRUE(copy.GetSubMesh(1)->MaterialTextureTableRecordId().isNull());
    EXPECT_TRUE(copy.GetSubMesh(2)->MaterialTextureTableRecordId().isNull())
        << "an id of the source database names nothing, or another record, in the target";
    EXPECT_EQ(multi.GetSubMesh(0)->MaterialTextureTableRecordId(), granite->MaterialTextureTableRecordId())
        << "the source keeps its own";

    // The target must be a multi-mesh with matching parts; a single mesh is refused with false.
    HvSpTriMesh single;
    EXPECT_FALSE(multi.appendEntptrArrToDbDealMaterial(&single, materials, textures));
}
