/*
 * Checks that the point and polyline containers own their data and that the array conversions keep
 * it intact. Points built by a small helper are pushed through copies and conversions, then the
 * source is changed or deleted and the result read again. The arrays of pointers hold raw heap
 * objects, so the tests that fill them through a conversion delete the elements themselves.
 */
#include "database/RkGeExt.h"
#include "database/RkGePolyline3d.h"
#include "database/RkGeTriMesh.h"

#include <gtest/gtest.h>

namespace {

KtArray<RkGePoint> pointsOf(std::initializer_list<RkGePoint> points) {
    KtArray<RkGePoint> array;
    for (const RkGePoint& p : points) array.append(p);
    return array;
}

}  // namespace

TEST(RkGePolyline3dTest, AssignmentCopiesPointsAndFlag) {
    RkGePolyline3d line(pointsOf({{1, 2, 3}, {4, 5, 6}}));
    EXPECT_FALSE(line.bClosed);
    line.bClosed = true;
    // Going through a reference makes this a self-assignment without writing line = line, which
    // some compilers warn about. Both points and the flag must survive it.
    RkGePolyline3d& self = line;
    line = self;
    EXPECT_EQ(line.numFitPoints(), 2);
    EXPECT_TRUE(line.bClosed);

    RkGePolyline3d other(pointsOf({{7, 8, 9}}));
    other = line;
    EXPECT_EQ(other.numFitPoints(), 2);
    EXPECT_TRUE(other.bClosed);
    line.setFitPointAt(0, RkGePoint(0, 0, 0));
    EXPECT_EQ(other.fitPointAt(0).x, 1) << "the copy owns its own points";

    // The new list replaces the two copied points and clears the closed flag taken over from line.
    // With one point left, index 1 is out of range and the setter answers null.
    other.setCurveList(pointsOf({{1, 1, 1}}));
    EXPECT_FALSE(other.bClosed);
    EXPECT_EQ(other.setFitPointAt(1, RkGePoint(2, 2, 2)), nullptr);
    EXPECT_NE(other.setFitPointAt(0, RkGePoint(2, 2, 2)), nullptr);
    // Two points go in so that a length of 1 afterwards proves the old content is replaced, not
    // extended.
    KtArray<RkGePoint> back = pointsOf({{9, 9, 9}, {9, 9, 9}});
    other.getCurveList(back);
    ASSERT_EQ(back.length(), 1);
    EXPECT_EQ(back[0].z, 2);
}

TEST(RkGeExtTest, EmptySourcesEmptyTheTargetAndAnswerFalse) {
    KtArray<RkGePoint*> pointers;
    pointers.append(new RkGePoint(1, 1, 1));
    EXPECT_FALSE(RkGeExt::KtGeDataPoint3dPtrArray2KtGePoint3dPtrArray(KtArray<CGeDataPoint3D*>(), pointers));
    EXPECT_TRUE(pointers.isEmpty());

    KtArray<RkGePoint> values = pointsOf({{1, 1, 1}});
    EXPECT_FALSE(RkGeExt::KtGeDataPoint3dArray2KtGePoint3dArray(KtArray<CGeDataPoint3D>(), values));
    EXPECT_TRUE(values.isEmpty());
}

TEST(RkGeExtTest, ConversionsKeepOrderAndValues) {
    KtArray<CGeDataPoint3D> data;
    data.append(CGeDataPoint3D{1, 2, 3});
    data.append(CGeDataPoint3D{4, 5, 6});
    KtArray<RkGePoint> points;
    ASSERT_TRUE(RkGeExt::KtGeDataPoint3dArray2KtGePoint3dArray(data, points));
    KtArray<RkGePoint*> pointers;
    ASSERT_TRUE(RkGeExt::KtGePoint3dArray2KtGePoint3dPtrArray(points, pointers));
    KtArray<RkGePoint> again;
    ASSERT_TRUE(RkGeExt::KtGePoint3dPtrArray2KtGePoint3dArray(pointers, again));
    KtArray<CGeDataPoint3D> dataAgain;
    ASSERT_TRUE(RkGeExt::KtGePoint3dArray2KtGeDataPoint3dArray(again, dataAgain));
    ASSERT_EQ(dataAgain.length(), 2);
    EXPECT_EQ(dataAgain[1].z, 6);
    // The pointer array does not free its elements; again and dataAgain hold values and need no
    // such loop.
    for (int32_t i = 0; i < pointers.length(); ++i) delete pointers[i];

    RkGePolyline3dArray lines;
    lines.append(RkGePolyline3d(points));
    CGeDataPLine3dArray dataLines;
    ASSERT_TRUE(RkGeExt::KtGePolyline3dArray2KtGeDataPLine3dArray(lines, dataLines));
    ASSERT_EQ(dataLines.length(), 1);
    EXPECT_EQ(dataLines[0]->aPoints.length(), 2);
    RkGePolyline3dArray back;
    ASSERT_TRUE(RkGeExt::KtGeDataPLine3dArray2KtGePolyline3dArray(dataLines, back));
    // The data lines go away before back is read, so back must hold its own points.
    for (int32_t i = 0; i < dataLines.length(); ++i) delete dataLines[i];
    KtArray<RkGePolyline3d*> linePointers;
    ASSERT_TRUE(RkGeExt::KtGePolyline3dArray2KtGePolyline3dPtrArray(back, linePointers));
    RkGePolyline3dArray fromPointers;
    ASSERT_TRUE(RkGeExt::KtGePolyline3dPtrArray2KtGePolyline3dArray(linePointers, fromPointers));
    ASSERT_EQ(fromPointers.length(), 1);
    EXPECT_EQ(fromPointers[0].fitPointAt(1).y, 5);
    // A second conversion into a filled pointer target deletes what it held.
    ASSERT_TRUE(RkGeExt::KtGePolyline3dArray2KtGePolyline3dPtrArray(back, linePointers));
    // Frees the objects of the second conversion; those of the first are already gone.
    for (int32_t i = 0; i < linePointers.length(); ++i) delete linePointers[i];
}

TEST(RkGeTriMeshTest, CopiesAreDeep) {
    RkGeTriMesh mesh;
    mesh.mVertices.append(new RkGePoint(1, 2, 3));
    mesh.mTriangles.append(new RkGeTriangle{{0, 0, 0}});
    RkGeTriMesh copy(mesh);
    mesh.mVertices[0]->x = 9;
    EXPECT_EQ(copy.mVertices[0]->x, 1);
    // The copy already holds one vertex and one triangle, so a triangle count of 1 shows that
    // assignment replaces the old content.
    copy = mesh;
    EXPECT_EQ(copy.mVertices[0]->x, 9);
    EXPECT_EQ(copy.mTriangles.length(), 1);
}
