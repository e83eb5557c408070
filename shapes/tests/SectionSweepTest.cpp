/*
 * Checks shapes made by sweeping a section along a path, and the driving path, then sends one of
 * each of eleven shape classes through filing and creation by class name. A sweep is built by one
 * of three setters, which replace section and path together or refuse and change nothing. Drawing
 * hands both point lists to the geometry in one call. Reading follows the same rule as the
 * setters: a refused record leaves the shape as it was.
 */
#include "SolidpartsTestSupport.h"

#include "database/RkDbExtents.h"
#include "runtime/HvRxClass.h"
#include "shapes/HvDriverPathLine.h"
#include "shapes/HvSpArc.h"
#include "shapes/HvSpBox.h"
#include "shapes/HvSpCircle.h"
#include "shapes/HvSpComboX.h"
#include "shapes/HvSpCone.h"
#include "shapes/HvSpCylinder.h"
#include "shapes/HvSpPoint.h"
#include "shapes/HvSpPolyline.h"
#include "shapes/HvSpSectPline.h"
#include "shapes/HvSpSphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Shared by the tests. It runs along x, while the circle and rectangle sections are built in the
// plane x = 0.
const KtArray<RkGePoint> kPath = valuePoints({RkGePoint(0, 0, 0), RkGePoint(10, 0, 0)});

TEST(SectionSweepTest, CircularSectionFollowsTheFineness) {
    HvSpSectPline sweep;
    ASSERT_EQ(sweep.SetSectCircleAndPline(1.0, kPath), 1);
    // The default fineness 12 puts a point every 30 degrees, from +y towards +z. Index 3 is
    // therefore at 90 degrees, which is (0, 0, 1) for radius 1.
    ASSERT_EQ(sweep.Section().length(), 12);
    expectPoint(sweep.Section()[0], 0, 1, 0);
    expectPoint(sweep.Section()[3], 0, 0, 1);
    ASSERT_EQ(sweep.Path().length(), 2);
    expectPoint(sweep.Path()[1], 10, 0, 0);

    // The fineness is used when a circle is built, so the setter is called again to get 24 points.
    sweep.setratioFine(24);
    ASSERT_EQ(sweep.SetSectCircleAndPline(2.0, kPath), 1);
    EXPECT_EQ(sweep.Section().length(), 24);

    // The fineness is not filed: a reloaded sweep keeps the stored section but has fineness 12.
    RkDbFileMemFiler filer;
    loadFiler(filer, recordOf(sweep));
    HvSpSectPline read;
    ASSERT_EQ(read.fileIn(&filer), Vand::eOk);
    EXPECT_EQ(read.Section().length(), 24);
    EXPECT_EQ(read.ratioFine(), 12);
    // With 24 points the step is 15 degrees, so index 6 is at 90 degrees, at radius 2 on the z
    // axis. The stored points come back as filed, not rebuilt with fineness 12.
    expectPoint(read.Section()[6], 0, 0, 2);
}

TEST(SectionSweepTest, RectangularAndPolygonSections) {
    HvSpSectPline sweep;
    ASSERT_EQ(sweep.SetSectRectAndPline(4, 2, kPath), 1);
    ASSERT_EQ(sweep.Section().length(), 4);
    // The sizes are halved around the origin: 4 gives y from -2 to 2, and 2 gives z from -1 to 1.
    // The corners run from -y, -z up to +z and then across, the opposite turn to the circle's.
    expectPoint(sweep.Section()[0], 0, -2, -1);
    expectPoint(sweep.Section()[1], 0, -2, 1);
    expectPoint(sweep.Section()[2], 0, 2, 1);
    expectPoint(sweep.Section()[3], 0, 2, -1);

    KtArray<RkGePoint> triangle = valuePoints({RkGePoint(0, 0, 0), RkGePoint(0, 1, 0), RkGePoint(0, 0, 1)});
    ASSERT_EQ(sweep.SetSectPloyGonAndPline(triangle, kPath), 1);
    EXPECT_EQ(sweep.Section().length(), 3);
}

TEST(SectionSweepTest, EmptyInputChangesNothing) {
    HvSpSectPline sweep;
    // A filled sweep is needed here, since on a new one a refused call could not be told from one
    // that had cleared the section.
    ASSERT_EQ(sweep.SetSectRectAndPline(4, 2, kPath), 1);
    KtArray<RkGePoint> empty(0, 8);
    EXPECT_EQ(sweep.SetSectCircleAndPline(1.0, empty), 0);
    EXPECT_EQ(sweep.SetSectRectAndPline(1, 1, empty), 0);
    EXPECT_EQ(sweep.SetSectPloyGonAndPline(empty, kPath), 0);
    EXPECT_EQ(sweep.SetSectPloyGonAndPline(kPath, empty), 0);
    // A fineness below 1 would make an empty section: refused as well.
    sweep.setratioFine(0);
    EXPECT_EQ(sweep.SetSectCircleAndPline(1.0, kPath), 0);
    ASSERT_EQ(sweep.Section().length(), 4);
    expectPoint(sweep.Section()[0], 0, -2, -1);
    EXPECT_EQ(sweep.Path().length(), 2);
}

TEST(SectionSweepTest, DrawsTheSweepAndReportsNoBounds) {
    HvSpSectPline sweep;
    ArgumentRecordingDraw draw;
    EXPECT_EQ(sweep.subWorldDraw(&draw), 0) << "an empty section draws nothing";
    EXPECT_TRUE(draw.calls().empty());

    ASSERT_EQ(sweep.SetSectRectAndPline(4, 2, kPath), 1);
    EXPECT_EQ(sweep.subWorldDraw(&draw), 1);
    EXPECT_EQ(draw.calls(), (Calls{"sweepSection(0,-2,-1 0,-2,1 0,2,1 0,2,-1 | 0,0,0 10,0,0)"}));

    // The box starts with known values, so the check shows that a false answer also leaves the
    // caller's minimum point untouched.
    RkDbExtents extents(RkGePoint(1, 2, 3), RkGePoint(4, 5, 6));
    EXPECT_FALSE(sweep.subGetBounds(extents));
    expectPoint(extents.minPoint(), 1, 2, 3);
}

TEST(SectionSweepTest, SweepRecordLayout) {
    HvSpSectPline sweep;
    // A section of a single point is accepted; only an empty one is refused. It also keeps the
    // expected bytes short.
    KtArray<RkGePoint> section = valuePoints({RkGePoint(0, 1, 2)});
    ASSERT_EQ(sweep.SetSectPloyGonAndPline(section, kPath), 1);
    std::vector<uint8_t> base = shapeBaseRecord();
    EXPECT_EQ(tail(recordOf(sweep), base.size()),
              Bytes().i16(1).u16(1).point(0, 1, 2).u16(2).point(0, 0, 0).point(10, 0, 0).bytes());

    RkDbFileMemFiler filer;
    HvSpSectPline damaged;
    ASSERT_EQ(damaged.SetSectRectAndPline(4, 2, kPath), 1);
    // The section, one point, is readable, but the path claims 500 points and has none. The reader
    // must not store the section before the path is read, or the length would be 1 instead of the
    // rectangle's 4.
    loadFiler(filer, Bytes().raw(base).i16(1).u16(1).point(0, 1, 2).u16(500).bytes());
    EXPECT_EQ(damaged.fileIn(&filer), Vand::eInvalidInput);
    EXPECT_EQ(damaged.Section().length(), 4) << "a damaged record leaves the sweep as it was";
    loadFiler(filer, Bytes().raw(base).i16(2).bytes());
    EXPECT_EQ(damaged.fileIn(&filer), Vand::eNewerVersion);
}

TEST(SectionSweepTest, DrivingPathKeepsEveryValueAndDrawsNothing) {
    KtArray<RkGeDriverPathPoint> points(0, 8);
    points.append(RkGeDriverPathPoint(1, 2, 3, 4, 5, 6, 7, 8));
    // The fraction in the last value would be lost if the values were filed or read as whole
    // numbers.
    points.append(RkGeDriverPathPoint(-1, -2, -3, -4, -5, -6, -7, -8.5));
    HvDriverPathLine path;
    path.PointArray(points);
    EXPECT_EQ(path.IsChangeAttribute(), 1);

    std::vector<uint8_t> base = shapeBaseRecord();
    Bytes expected;
    // After the version and a 16-bit count, each point is eight doubles in index order, with
    // nothing between points.
    expected.i16(1).u16(2);
    for (double v : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, -1.0, -2.0, -3.0, -4.0, -5.0, -6.0, -7.0, -8.5}) {
        expected.f64(v);
    }
    EXPECT_EQ(tail(recordOf(path), base.size()), expected.bytes());

    RkDbFileMemFiler filer;
    loadFiler(filer, recordOf(path));
    HvDriverPathLine read;
    ASSERT_EQ(read.fileIn(&filer), Vand::eOk);
    ASSERT_EQ(read.PointArray()->length(), 2);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(read.PointArray()->at(0)->value(i), i + 1.0);
        EXPECT_EQ(read.PointArray()->at(1)->value(i), i == 7 ? -8.5 : -(i + 1.0));
    }

    ArgumentRecordingDraw draw;
    EXPECT_EQ(read.subWorldDraw(&draw), 1);
    EXPECT_TRUE(draw.calls().empty());

    HvDriverPathLine damaged;
    // The count of 3 needs 24 doubles and the record has one. The read is refused and no partly
    // read point is kept.
    loadFiler(filer, Bytes().raw(base).i16(1).u16(3).f64(1).bytes());
    EXPECT_EQ(damaged.fileIn(&filer), Vand::eInvalidInput);
    EXPECT_EQ(damaged.PointArray()->length(), 0);

    // The pointer form copies, skipping null entries.
    RkGeDriverPathPoint one(1, 1, 1, 1, 1, 1, 1, 1);
    KtArray<RkGeDriverPathPoint*> pointers(0, 8);
    pointers.append(&one);
    pointers.append(nullptr);
    HvDriverPathLine fromPointers;
    fromPointers.PointArray(pointers);
    ASSERT_EQ(fromPointers.PointArray()->length(), 1);
    // A different address proves the path holds its own copy, so the caller's point may go out of
    // scope.
    EXPECT_NE(fromPointers.PointArray()->at(0), &one);
}

// Every shape of this library written one after the other and read back by
// class name, as the drawing database does with a model file's records.
TEST(SectionSweepTest, OneOfEachShapeRoundTripsByClassName) {
    auto box = std::make_unique<HvSpBox>();
    box->Center(RkGePoint(1, 2, 3));
    box->LengthX(4);
    box->ImagePath("b.png");
    auto cylinder = std::make_unique<HvSpCylinder>();
    cylinder->Radius(2);
    auto cone = std::make_unique<HvSpCone>();
    cone->Height(3);
    auto sphere = std::make_unique<HvSpSphere>();
    sphere->Radius(4);
    auto combo = std::make_unique<HvSpComboX>();
    combo->LengthZ(5);
    auto points = std::make_unique<HvSpPoint>();
    RkGePoint p(6, 6, 6);
    KtArray<RkGePoint*> pointArray(0, 8);
    pointArray.append(&p);
    points->pointArray(pointArray);
    auto line = std::make_unique<HvSpPolyline>();
    line->PointArray(kPath);
    auto arc = std::make_unique<HvSpArc>();
    arc->Radius(7);
    auto circle = std::make_unique<HvSpCircle>();
    circle->Num(8);
    auto sweep = std::make_unique<HvSpSectPline>();
    sweep->SetSectRectAndPline(1, 1, kPath);
    auto drive = std::make_unique<HvDriverPathLine>();
    KtArray<RkGeDriverPathPoint> drivePoints(0, 8);
    drivePoints.append(RkGeDriverPathPoint(9, 9, 9, 9, 9, 9, 9, 9));
    drive->PointArray(drivePoints);
    // These pointers are borrowed; the unique_ptrs above keep the shapes alive through the loop.
    // Most shapes have a field set away from its default, so a value dropped in filing or reading
    // would change the second record.
    std::vector<RkDbObject*> shapes = {box.get(),    cylinder.get(), cone.get(),   sphere.get(),
                                       combo.get(),  points.get(),   line.get(),   arc.get(),
                                       circle.get(), sweep.get(),    drive.get()};

    // The database keeps each record with its length and reads it whole, so
    // each record is read from its own bytes.
    for (RkDbObject* shape : shapes) {
        std::wstring name = shape->isA()->name();
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        std::vector<uint8_t> written = recordOf(*shape);
        RkDbFileMemFiler filer;
        loadFiler(filer, written);
        HvRxObject* created = nullptr;
        // The new object is made from the name alone, so a class missing from the registry fails
        // here. The unique_ptr below then takes over the created object.
        ASSERT_EQ(KtNewObject(created, shape->isA()->name()), Vand::eOk);
        std::unique_ptr<RkDbObject> read(static_cast<RkDbObject*>(created));
        ASSERT_EQ(read->fileIn(&filer), Vand::eOk);
        // Comparing whole records covers the base part as well, and needs no getters for each
        // class.
        EXPECT_EQ(recordOf(*read), written);
    }
}

}  // namespace
