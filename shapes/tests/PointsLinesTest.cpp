/*
 * Checks point set, polyline, arc and circle through what they file and what they draw. recordOf
 * gives the filed bytes of a shape, tail cuts off the base part that the shapes share, and Bytes
 * builds expected or damaged records by hand. loadFiler puts such bytes into a filer, from which
 * fileIn then reads. ArgumentRecordingDraw turns geometry calls into text, so their arguments and
 * order can be compared, and its mResult sets what the geometry answers.
 */
#include "SolidpartsTestSupport.h"

#include "shapes/HvSpArc.h"
#include "shapes/HvSpCircle.h"
#include "shapes/HvSpPoint.h"
#include "shapes/HvSpPolyline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

TEST(PointsLinesTest, PointSetRecordRepeatsTheCountAndReadsBack) {
    RkGePoint a(1, 2, 3), b(4, 5, 6), c(7, 8, 9);
    KtArray<RkGePoint*> given(0, 8);
    given.append(&a);
    // The null stands between valid entries, so skipping it must close the gap and keep the order
    // of the rest.
    given.append(nullptr);
    given.append(&b);
    given.append(&c);
    HvSpPoint points;
    points.pointArray(given);
    ASSERT_EQ(points.pointArray()->length(), 3) << "null entries are skipped";
    // The caller's points live on the stack here, so a set that kept these pointers would be left
    // with dangling ones.
    EXPECT_NE(points.pointArray()->at(0), &a) << "the set holds its own copies";

    std::vector<uint8_t> base = shapeBaseRecord();
    std::vector<uint8_t> own = tail(recordOf(points), base.size());
    EXPECT_EQ(own, Bytes().i16(1).u16(3).point(1, 2, 3).point(4, 5, 6).point(7, 8, 9).u16(3).bytes());
    // The sum is 2 bytes of version, 2 of count, 3 points of 24 bytes each and 2 for the repeated
    // count: 78.
    EXPECT_EQ(own.size(), 78u);

    RkDbFileMemFiler filer;
    loadFiler(filer, recordOf(points));
    HvSpPoint read;
    ASSERT_EQ(read.fileIn(&filer), Vand::eOk);
    EXPECT_EQ(filer.remainingBytes(), 2) << "the repeated count is left unread";
    ASSERT_EQ(read.pointArray()->length(), 3);
    EXPECT_EQ(pointText(*read.pointArray()->at(2)), "7,8,9");

    ArgumentRecordingDraw draw;
    EXPECT_EQ(read.subWorldDraw(&draw), 1);
    EXPECT_EQ(draw.calls(), (Calls{"points(1,2,3 4,5,6 7,8,9)"}));
}

TEST(PointsLinesTest, PolylineRecordsCloseAndLineMode) {
    HvSpPolyline empty;
    EXPECT_EQ(empty.IsClose(), 0);
    EXPECT_EQ(empty.IsLineMode(), 1);
    std::vector<uint8_t> base = shapeBaseRecord();
    EXPECT_EQ(tail(recordOf(empty), base.size()), Bytes().i16(1).u16(0).u16(0).u16(1).bytes());

    HvSpPolyline line;
    line.PointArray(valuePoints({RkGePoint(0, 0, 0), RkGePoint(1, 0, 0)}));
    // Both flags are set against their defaults and differ from each other, so a lost or swapped
    // flag shows in the record.
    line.IsClose(1);
    line.IsLineMode(0);
    EXPECT_EQ(tail(recordOf(line), base.size()),
              Bytes().i16(1).u16(2).point(0, 0, 0).point(1, 0, 0).u16(1).u16(0).bytes());

    RkDbFileMemFiler filer;
    loadFiler(filer, recordOf(line));
    HvSpPolyline read;
    // The reader starts with a point of its own, which shows that fileIn replaces the points held
    // and does not append to them.
    read.PointArray(valuePoints({RkGePoint(5, 5, 5)}));
    ASSERT_EQ(read.fileIn(&filer), Vand::eOk);
    EXPECT_EQ(read.IsClose(), 1);
    EXPECT_EQ(read.IsLineMode(), 0);
    ASSERT_EQ(read.PointArray()->length(), 2);
    EXPECT_EQ(pointText(*read.PointByIndex(1)), "1,0,0");
    // With two points the valid indexes are 0 and 1. An index past either end answers null.
    EXPECT_EQ(read.PointByIndex(2), nullptr);
    EXPECT_EQ(read.PointByIndex(-1), nullptr);

    // Flags stored as UInt16 are widened without sign.
    loadFiler(filer, Bytes().raw(base).i16(1).u16(0).u16(0xFFFF).u16(2).bytes());
    ASSERT_EQ(read.fileIn(&filer), Vand::eOk);
    EXPECT_EQ(read.IsClose(), 65535);
    // The polyline keeps the stored 2 as it is, whereas arc and circle reduce a nonzero mode such
    // as 5 or 7 to 1.
    EXPECT_EQ(read.IsLineMode(), 2);
    // A stored count of 0 clears the two points left from the read before.
    EXPECT_EQ(read.PointArray()->length(), 0);

    ArgumentRecordingDraw draw;
    EXPECT_EQ(empty.subWorldDraw(&draw), 1);
    EXPECT_EQ(line.subWorldDraw(&draw), 1);
    // A polyline without points still reaches the geometry. Its text then holds only the two
    // flags, close 0 and line mode 1.
    EXPECT_EQ(draw.calls(), (Calls{"polyline(0,1)", "polyline(0,0,0 1,0,0 1,0)"}));
}

TEST(PointsLinesTest, ArcAndCircleDrawAndFileTheirFields) {
    HvSpArc arc;
    // The default step is 5 degrees in radians, about 0.0873, the value that appears in the draw
    // call below.
    EXPECT_DOUBLE_EQ(arc.Delta_Angle(), M_PI / 36);
    arc.ArcCenter(RkGePoint(1, 2, 3));
    arc.StartAngle(0.5);
    arc.EndAngle(1.5);
    arc.Radius(4);
    arc.IsLineMode(7);
    EXPECT_EQ(arc.IsLineMode(), 1);
    HvSpCircle circle;
    EXPECT_EQ(circle.Num(), 36);
    circle.Center(RkGePoint(1, 1, 0));
    circle.Radius(2);
    circle.IsLineMode(7);
    EXPECT_EQ(circle.IsLineMode(), 1);

    ArgumentRecordingDraw draw;
    draw.mGeometry.mResult = 0;
    EXPECT_EQ(arc.subWorldDraw(&draw), 0) << "the arc answers the geometry's result";
    draw.mGeometry.mResult = 1;
    EXPECT_EQ(circle.subWorldDraw(&draw), 1);
    EXPECT_EQ(draw.calls(), (Calls{"arc(1,2,3 0.5,1.5,4,0.08726646259971647 1)", "circle(1,1,0 2 1,36)"}));

    std::vector<uint8_t> base = shapeBaseRecord();
    EXPECT_EQ(tail(recordOf(arc), base.size()),
              Bytes().i16(1).point(1, 2, 3).f64(0.5).f64(1.5).f64(4).f64(M_PI / 36).u16(1).bytes());
    circle.Num(70000);
    // The segment count is filed as its low 16 bits with no error: 70000 - 65536 = 4464. A
    // polyline with too many points is refused instead.
    EXPECT_EQ(tail(recordOf(circle), base.size()),
              Bytes().i16(1).point(1, 1, 0).f64(2).u16(1).u16(70000 & 0xFFFF).bytes());

    RkDbFileMemFiler filer;
    loadFiler(filer, recordOf(arc));
    HvSpArc readArc;
    ASSERT_EQ(readArc.fileIn(&filer), Vand::eOk);
    EXPECT_EQ(readArc.EndAngle(), 1.5);
    EXPECT_EQ(readArc.IsLineMode(), 1);
    // The mode 5 is built by hand because the setter would already have made it 1. This shows that
    // reading reduces it too.
    loadFiler(filer, Bytes().raw(base).i16(1).point(0, 0, 0).f64(3).u16(5).u16(12).bytes());
    HvSpCircle readCircle;
    ASSERT_EQ(readCircle.fileIn(&filer), Vand::eOk);
    EXPECT_EQ(readCircle.IsLineMode(), 1);
    EXPECT_EQ(readCircle.Num(), 12);
    EXPECT_EQ(readCircle.Radius(), 3.0);
}

TEST(PointsLinesTest, CircleMovesItsCentreAndArcKeepsIt) {
    RkGeMatrix move;
    move.setTranslation(RkGeVector(1, 2, 3));
    HvSpCircle circle;
    circle.Radius(5);
    EXPECT_EQ(circle.transformBy(move), Vand::eOk);
    EXPECT_EQ(pointText(circle.Center()), "1,2,3");
    EXPECT_EQ(circle.Radius(), 5.0);
    HvSpArc arc;
    // The arc leaves its centre alone and takes the move into its entity matrix, so code that
    // needs its real place must combine the two.
    arc.transformBy(move);
    EXPECT_EQ(pointText(arc.ArcCenter()), "0,0,0");
    EXPECT_TRUE(arc.GetHvDbShapeEntityMartix() == move);
}

TEST(PointsLinesTest, StepsThatWouldNeverEndAreRefusedWithoutDrawing) {
    ArgumentRecordingDraw draw;
    // Stepping by zero, a negative value or NaN would never reach the end angle. Infinity is
    // refused as well, so a usable step is finite and above zero.
    for (double step : {0.0, -0.1, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity()}) {
        HvSpArc arc;
        arc.Delta_Angle(step);
        EXPECT_EQ(arc.subWorldDraw(&draw), 0) << step;
    }
    // For the circle the rule is on the segment count, which must be at least 1.
    for (int segments : {0, -3}) {
        HvSpCircle circle;
        circle.Num(segments);
        EXPECT_EQ(circle.subWorldDraw(&draw), 0) << segments;
    }
    // An arc may also answer 0 because the geometry did, so the empty call list is what proves the
    // refusal.
    EXPECT_TRUE(draw.calls().empty());
}

TEST(PointsLinesTest, DamagedCountsAndNewerVersionsAreRefused) {
    std::vector<uint8_t> base = shapeBaseRecord();
    RkDbFileMemFiler filer;

    // A count of 1000 points with the bytes of one: the filer fails and the points stay.
    HvSpPoint points;
    points.pointArray(KtArray<RkGePoint*>(0, 8));
    RkGePoint kept(5, 5, 5);
    KtArray<RkGePoint*> keep(0, 8);
    keep.append(&kept);
    points.pointArray(keep);
    loadFiler(filer, Bytes().raw(base).i16(1).u16(1000).point(1, 1, 1).bytes());
    EXPECT_EQ(points.fileIn(&filer), Vand::eInvalidInput);
    // The one point that could be read, 1,1,1, must not show up: a failed read leaves the old set
    // and no partial one.
    ASSERT_EQ(points.pointArray()->length(), 1);
    EXPECT_EQ(pointText(*points.pointArray()->at(0)), "5,5,5");

    HvSpPolyline line;
    loadFiler(filer, Bytes().raw(base).i16(1).u16(3).point(1, 1, 1).bytes());
    EXPECT_EQ(line.fileIn(&filer), Vand::eInvalidInput);
    EXPECT_EQ(line.PointArray()->length(), 0);

    HvSpPoint newerPoints;
    loadFiler(filer, Bytes().raw(base).i16(2).u16(0).bytes());
    EXPECT_EQ(newerPoints.fileIn(&filer), Vand::eNewerVersion);
    HvSpPolyline newerLine;
    loadFiler(filer, Bytes().raw(base).i16(2).bytes());
    EXPECT_EQ(newerLine.fileIn(&filer), Vand::eNewerVersion);
    HvSpArc newerArc;
    loadFiler(filer, Bytes().raw(base).i16(2).bytes());
    EXPECT_EQ(newerArc.fileIn(&filer), Vand::eNewerVersion);
    HvSpCircle newerCircle;
    loadFiler(filer, Bytes().raw(base).i16(2).bytes());
    EXPECT_EQ(newerCircle.fileIn(&filer), Vand::eNewerVersion);

    // Version 0 reads nothing more and keeps the constructed fields.
    HvSpCircle zero;
    loadFiler(filer, Bytes().raw(base).i16(0).point(1, 1, 1).bytes());
    // Version 0 counts as success here and the bytes behind it are not used. Cone and sphere
    // answer eVersionZero for the same version.
    EXPECT_EQ(zero.fileIn(&filer), Vand::eOk);
    EXPECT_EQ(zero.Num(), 36);
}

TEST(PointsLinesTest, MoreThanSixteenBitsOfPointsIsNotWritten) {
    KtArray<RkGePoint> many(0, 8);
    // The count is filed in 16 bits, so 65535 is the most it can hold.
    many.setLength(70000);
    for (int32_t i = 0; i < many.length(); ++i) many.setAt(i, RkGePoint(i, 0, 0));
    HvSpPolyline line;
    line.PointArray(many);
    RkDbFileMemFiler filer;
    EXPECT_EQ(line.fileOut(&filer), Vand::eOutOfRange);
    // The base part is missing too, so the count has to be checked before anything is written.
    EXPECT_EQ(filer.MemFile()->length(), 0u) << "nothing half-written";
}

TEST(PointsLinesTest, SettingPointsReleasesTheOnesHeldAndCopiesAreOwned) {
    HvSpPolyline line;
    line.PointArray(valuePoints({RkGePoint(1, 1, 1), RkGePoint(2, 2, 2)}));
    line.PointArray(valuePoints({RkGePoint(3, 3, 3)}));
    ASSERT_EQ(line.PointArray()->length(), 1);
    EXPECT_EQ(pointText(*line.PointByIndex(0)), "3,3,3");
    HvSpPolyline copy(line);
    // Different addresses with equal values show a deep copy. With shared points, both polylines
    // would release the same objects.
    EXPECT_NE(copy.PointByIndex(0), line.PointByIndex(0));
    EXPECT_EQ(pointText(*copy.PointByIndex(0)), "3,3,3");
    HvSpPoint points;
    HvSpPoint other;
    // Assigning an empty set must still leave an array that can be asked for its length.
    other = points;
    EXPECT_EQ(other.pointArray()->length(), 0);
}

}  // namespace
