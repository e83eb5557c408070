/*
 * Checks a road shape through its setters, its drawing and the bytes it files. Drawings go to an
 * ArgumentRecordingDraw, which keeps calls as text, so centre line, width and image names are
 * compared in one string. Records are loaded into another road, which must file or draw the same
 * again. Width and row count depend on each other, so the order of setter calls matters.
 */
#include "SolidpartsTestSupport.h"

#include "shapes/HvSpRoad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// The array holds addresses of the caller's elements, not copies, so the vector must outlive it
// and must not grow while it is in use.
KtArray<RkGePoint*> pointers(std::vector<RkGePoint>& points) {
    KtArray<RkGePoint*> array(0, 8);
    for (RkGePoint& point : points) array.append(&point);
    return array;
}

TEST(RoadTest, RowsAndWidthFollowEachOther) {
    HvSpRoad road;
    EXPECT_EQ(road.Wide(), 0);
    EXPECT_EQ(road.Wide_each(), 3);
    EXPECT_EQ(road.Row(), 1);
    // With no width set, the row count supplies it: 2 rows of 3 make 6. Once there is a width, a
    // new row count leaves it alone.
    road.Row(2);
    EXPECT_DOUBLE_EQ(road.Width(), 6.0);
    road.Row(4);
    EXPECT_DOUBLE_EQ(road.Width(), 6.0) << "a set width stays";
    // Setting the width recounts whole rows: 10 / 3 gives 3. A width near zero is stored but
    // leaves the count as it was.
    road.Wide(10.0);
    EXPECT_EQ(road.Row(), 3);
    road.Wide(0.00005);
    EXPECT_EQ(road.Row(), 3);
    EXPECT_DOUBLE_EQ(road.Width(), 0.00005);
    // Wide and Wide_each answer whole numbers, cutting 7.9 to 7 and 2.7 to 2.
    road.wide_each(2.7);
    road.Wide(7.9);
    EXPECT_EQ(road.Wide_each(), 2);
    EXPECT_EQ(road.Wide(), 7);
}

TEST(RoadTest, RoadImageNameKeepsTheFolder) {
    struct Case {
        const char* path;
        int rows;
        const char* name;
    };
    const Case cases[] = {
        {"tex\\road\\base.jpeg", 3, "tex\\road\\road3.jpeg"},
        {"tex/road/base.jpeg", 2, "tex/road/road2.jpeg"},
        {"base.jpeg", 3, "road3.jpeg"},
        {"", 1, "road1.jpeg"},
    };
    for (const Case& test : cases) EXPECT_EQ(HvSpRoad::GetRoadImagePath(test.path, test.rows), test.name);
}

TEST(RoadTest, OutlineGivesCentreLineAndWidthAtDraw) {
    // The outline runs along one side and back along the other, so first pairs with last and
    // second with third. Their midpoints (0,3) and (10,3) form the centre line, and the 6 between
    // the sides is the width.
    std::vector<RkGePoint> outline = {{0, 0, 0}, {10, 0, 0}, {10, 6, 0}, {0, 6, 0}};
    HvSpRoad road;
    road.PointArray_polyline(pointers(outline));
    road.ImagePath_Road("tex\\base.jpeg");
    road.ImagePath_railingSide("side.png");
    road.ImagePath_railingMain("main.png");
    road.Row(2);
    ArgumentRecordingDraw draw;
    EXPECT_EQ(road.subWorldDraw(&draw), 1);
    EXPECT_EQ(draw.calls(), (Calls{"road(0,3,0 10,3,0 6 tex\\road2.jpeg,side.png,main.png,main.png)"}));
    EXPECT_DOUBLE_EQ(road.Width(), 6.0);

    // Points 0 and 4 pair, as do 1 and 3; the middle point (20,3) has no partner and is left out.
    // No rows were set here, so the width 6 comes from the outline.
    std::vector<RkGePoint> five = {{0, 0, 0}, {10, 0, 0}, {20, 3, 0}, {10, 6, 0}, {0, 6, 0}};
    HvSpRoad odd;
    odd.PointArray_polyline(pointers(five));
    ArgumentRecordingDraw oddDraw;
    odd.subWorldDraw(&oddDraw);
    EXPECT_EQ(oddDraw.calls(), (Calls{"road(0,3,0 10,3,0 6 road1.jpeg,,,)"}));
}

TEST(RoadTest, WidthZeroDrawsNothingAndFiledCentreLineIsUsed) {
    std::vector<RkGePoint> centre = {{0, 0, 0}, {5, 0, 0}};
    HvSpRoad road;
    road.PointArray(pointers(centre));
    ArgumentRecordingDraw none;
    EXPECT_EQ(road.subWorldDraw(&none), 1);
    EXPECT_TRUE(none.calls().empty());

    road.Wide(4.0);
    RkDbFileMemFiler filer;
    loadFiler(filer, recordOf(road));
    HvSpRoad read;
    ASSERT_EQ(read.fileIn(&filer), Vand::eOk);
    ArgumentRecordingDraw draw;
    read.subWorldDraw(&draw);
    EXPECT_EQ(draw.calls(), (Calls{"road(0,0,0 5,0,0 4 road1.jpeg,,,)"}));
}

TEST(RoadTest, RecordLayoutRoundTripAndDamage) {
    std::vector<RkGePoint> centre = {{1, 2, 3}};
    std::vector<RkGePoint> outline = {{4, 5, 6}, {7, 8, 9}};
    HvSpRoad road;
    road.PointArray(pointers(centre));
    road.PointArray_polyline(pointers(outline));
    road.points(RkGePoint(1, 1, 1), RkGePoint(2, 2, 2));
    road.IsLineMode(1);
    road.Row(2);
    road.ImagePath_Road("r");
    road.ImagePath_railingSide("s");
    road.ImagePath_railingMain("m");
    std::vector<uint8_t> base = shapeBaseRecord();
    EXPECT_EQ(tail(recordOf(road), base.size()), Bytes()
                                                     .i16(1)
                                                     .u16(1)
                                                     .point(1, 2, 3)
                                                     .u16(2)
                                                     .point(4, 5, 6)
                                                     .point(7, 8, 9)
                                                     .point(1, 1, 1)
                                                     .point(2, 2, 2)
                                                     .u16(1)
                                                     .u16(2)
                                                     .f64(6)
                                                     .f64(3)
                                                     .str(u"r")
                                                     .str(u"s")
                                                     .str(u"m")
                                                     .bytes());
    RkDbFileMemFiler filer;
    loadFiler(filer, recordOf(road));
    HvSpRoad read;
    ASSERT_EQ(read.fileIn(&filer), Vand::eOk);
    EXPECT_EQ(recordOf(read), recordOf(road));
    HvSpRoad copy(read);
    EXPECT_EQ(recordOf(copy), recordOf(road));

    RkDbFileMemFiler damaged;
    // The outline count promises 900 points but the record ends there. The refused read must leave
    // the outline already held at its 2 points.
    loadFiler(damaged, Bytes().raw(base).i16(1).u16(1).point(0, 0, 0).u16(900).bytes());
    EXPECT_NE(read.fileIn(&damaged), Vand::eOk);
    EXPECT_EQ(read.PointArray_polyline()->length(), 2) << "a damaged record keeps the road";

    RkDbFileMemFiler newer;
    loadFiler(newer, Bytes().raw(base).i16(2).bytes());
    EXPECT_EQ(HvSpRoad().fileIn(&newer), Vand::eNewerVersion);
}

}  // namespace
