/*
 * Checks the solid shapes for starting values, bounds, transforms, draw calls, filed records and
 * tool tips, and checks copying over a wider range of shapes. Box, cylinder and combined box file
 * the shared base first and their own version word behind it, while cone and sphere put the
 * version word in front, so the expected records are built in two ways. In the copy tests the
 * record serves as a fingerprint: a copy is right when it files the same bytes as its original.
 * State that a record does not hold is asked of the copies directly.
 */
#include "SolidpartsTestSupport.h"

#include "database/RkDbExtents.h"
#include "geometry/RkGeMatrix.h"
#include "geometry/RkGeVector.h"
#include "runtime/HvRxClass.h"
#include "shapes/HvDriverPathLine.h"
#include "shapes/HvSpArc.h"
#include "shapes/HvSpBox.h"
#include "shapes/HvSpCircle.h"
#include "shapes/HvSpComboX.h"
#include "shapes/HvSpCone.h"
#include "shapes/HvSpCylinder.h"
#include "shapes/HvSpDxf.h"
#include "shapes/HvSpIve.h"
#include "shapes/HvSpPoint.h"
#include "shapes/HvSpPolyline.h"
#include "shapes/HvSpSectPline.h"
#include "shapes/HvSpSignBase.h"
#include "shapes/HvSpSphere.h"
#include "shapes/HvSpTriangle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Takes the entity by its base class, so one helper serves all shapes. A failed ASSERT leaves only
// this helper, and the calling test runs on.
void expectBounds(RkDbEntity& entity, RkGePoint low, RkGePoint high) {
    RkDbExtents extents;
    ASSERT_TRUE(entity.bounds(extents));
    expectPoint(extents.minPoint(), low.x, low.y, low.z);
    expectPoint(extents.maxPoint(), high.x, high.y, high.z);
}

// x, y and z are full edge lengths, not halves. The centre is the middle of the bottom face, so
// the box rises from centre.z.
HvSpBox makeBox(RkGePoint centre, double x, double y, double z) {
    HvSpBox box;
    box.Center(centre);
    box.LengthX(x);
    box.LengthY(y);
    box.LengthZ(z);
    return box;
}

// Radius and height belong to the cylinder below. lengthX is the side of the square box on top of
// it, and lengthZ is the height of that box.
HvSpComboX makeCombo(RkGePoint centre, double radius, double height, double lengthX, double lengthZ) {
    HvSpComboX combo;
    combo.Center(centre);
    combo.Radius(radius);
    combo.Height(height);
    combo.LengthX(lengthX);
    combo.LengthZ(lengthZ);
    return combo;
}

TEST(PrimitiveSolidsTest, NewSolidsStartAtTheOriginWithZeroSizes) {
    HvSpBox box;
    expectPoint(box.Center(), 0, 0, 0);
    EXPECT_EQ(box.LengthX(), 0.0);
    EXPECT_EQ(box.LengthY(), 0.0);
    EXPECT_EQ(box.LengthZ(), 0.0);
    EXPECT_STREQ(box.ImagePath(), "");
    EXPECT_EQ(box.FaceIdsSet(), 0);
    HvSpCylinder cylinder;
    expectPoint(cylinder.Center(), 0, 0, 0);
    EXPECT_EQ(cylinder.Radius(), 0.0);
    EXPECT_EQ(cylinder.Height(), 0.0);
    EXPECT_STREQ(cylinder.ImagePath(), "");
    HvSpComboX combo;
    expectPoint(combo.Center(), 0, 0, 0);
    EXPECT_EQ(combo.Radius() + combo.Height() + combo.LengthX() + combo.LengthZ(), 0.0);
}

TEST(PrimitiveSolidsTest, BoundsFollowTheSizes) {
    HvSpBox box = makeBox(RkGePoint(1, 1, 1), 2, 4, 6);
    // In x the box spans 1 - 1 to 1 + 1 and in y 1 - 2 to 1 + 2. In z it runs from the centre's 1
    // up to 1 + 6 = 7.
    expectBounds(box, RkGePoint(0, -1, 1), RkGePoint(2, 3, 7));

    HvSpCylinder cylinder;
    cylinder.Radius(2);
    cylinder.Height(5);
    // The centre is the middle of the base here too: the radius goes both ways in x and y, while z
    // runs from 0 to the height.
    expectBounds(cylinder, RkGePoint(-2, -2, 0), RkGePoint(2, 2, 5));

    struct ComboCase {
        double radius, height, lengthX, lengthZ;
        RkGePoint low, high;
    };
    // The half width is the larger of the radius and half of lengthX. The first case gives max(3,
    // 2) = 3 and the second max(1, 2) = 2, so each part is the wider one once. The heights add up
    // to 2 + 1 = 3 in both.
    const ComboCase cases[] = {
        {3, 2, 4, 1, RkGePoint(-3, -3, 0), RkGePoint(3, 3, 3)},
        {1, 2, 4, 1, RkGePoint(-2, -2, 0), RkGePoint(2, 2, 3)},
    };
    for (const ComboCase& c : cases) {
        HvSpComboX combo;
        combo.Radius(c.radius);
        combo.Height(c.height);
        combo.LengthX(c.lengthX);
        combo.LengthZ(c.lengthZ);
        expectBounds(combo, c.low, c.high);
    }

    // Cone and sphere have no bounds of their own.
    HvSpCone cone;
    RkDbExtents extents;
    // Since bounds can answer false, callers must look at the result before they use the extents.
    EXPECT_FALSE(static_cast<RkDbEntity&>(cone).bounds(extents)) << "no node, no bounds";
}

TEST(PrimitiveSolidsTest, TransformMovesOnlyTheCentreOfBoxCylinderAndCircle) {
    RkGeMatrix rotation;
    // A quarter turn about the z axis through the origin takes (1,0,0) to (0,1,0).
    rotation.setToRotation(M_PI / 2, RkGeVector(0, 0, 1), RkGePoint(0, 0, 0));
    HvSpBox box = makeBox(RkGePoint(1, 0, 0), 2, 4, 6);
    EXPECT_EQ(box.transformBy(rotation), Vand::eOk);
    expectPoint(box.Center(), 0, 1, 0);
    // The lengths stay with their axes, so a rotation moves the box to a new place without turning
    // it. An exact quarter turn does not swap LengthX and LengthY either.
    EXPECT_EQ(box.LengthX(), 2.0);
    EXPECT_EQ(box.LengthY(), 4.0);
    EXPECT_TRUE(box.GetHvDbShapeEntityMartix() == RkGeMatrix()) << "entity matrix unchanged";

    HvSpCylinder cylinder;
    cylinder.Center(RkGePoint(1, 0, 0));
    cylinder.Radius(3);
    EXPECT_EQ(cylinder.transformBy(rotation), Vand::eOk);
    expectPoint(cylinder.Center(), 0, 1, 0);
    EXPECT_EQ(cylinder.Radius(), 3.0);

    // The cone inherits the entity transform: its centre stays, the entity matrix is replaced.
    HvSpCone cone;
    cone.Center(RkGePoint(1, 0, 0));
    cone.transformBy(rotation);
    expectPoint(cone.Center(), 1, 0, 0);
    EXPECT_TRUE(cone.GetHvDbShapeEntityMartix() == rotation);
}

TEST(PrimitiveSolidsTest, BoxDrawsItselfAndItsImageUntilFaceIdsAreSet) {
    HvSpBox box = makeBox(RkGePoint(1, 2, 3), 4, 5, 6);
    ArgumentRecordingDraw draw;
    EXPECT_EQ(box.subWorldDraw(&draw), 1);
    EXPECT_EQ(draw.calls(), (Calls{"box(1,2,3 4,5,6 0)"}));

    box.ImagePath("tex/wall.png");
    draw.mGeometry.mCalls.clear();
    // This answer stays in force for the remaining draws of the test, so the 1 expected from them
    // cannot come from the geometry.
    draw.mGeometry.mResult = 0;
    EXPECT_EQ(box.subWorldDraw(&draw), 1) << "1 whatever the geometry answers";
    // The box itself is drawn first and the texture call follows. The single path is passed once
    // for each of the six faces.
    EXPECT_EQ(draw.calls(), (Calls{"box(1,2,3 4,5,6 0)", "boxTexture(tex/wall.png,tex/wall.png,tex/wall.png,"
                                                         "tex/wall.png,tex/wall.png,tex/wall.png)"}));

    // The ids are left as constructed. Handing over six of them is enough to set the flag,
    // whatever they hold.
    DbObjectId faces[6];
    box.ImagePath(faces[0], faces[1], faces[2], faces[3], faces[4], faces[5]);
    EXPECT_EQ(box.FaceIdsSet(), 1);
    draw.mGeometry.mCalls.clear();
    EXPECT_EQ(box.subWorldDraw(&draw), 1);
    // Once the flag is set, the box draws nothing here, not even its plain body, although the
    // image path from before was never cleared. The method still answers 1.
    EXPECT_TRUE(draw.calls().empty());
}

TEST(PrimitiveSolidsTest, CylinderConeAndSphereDrawWithTheirFields) {
    HvSpCylinder cylinder;
    cylinder.Center(RkGePoint(1, 2, 3));
    cylinder.Radius(2);
    cylinder.Height(5);
    HvSpCone cone;
    cone.Center(RkGePoint(0, 0, 1));
    cone.Radius(1.5);
    cone.Height(4);
    HvSpSphere sphere;
    sphere.Center(RkGePoint(-1, 0, 0));
    sphere.Radius(0.25);
    ArgumentRecordingDraw draw;
    EXPECT_EQ(cylinder.subWorldDraw(&draw), 1);
    // The same cylinder is drawn without and with a path, so its call appears twice and the
    // texture call only after the second. As with the box, the path is repeated six times.
    cylinder.ImagePath("a.jpg");
    EXPECT_EQ(cylinder.subWorldDraw(&draw), 1);
    EXPECT_EQ(cone.subWorldDraw(&draw), 1);
    EXPECT_EQ(sphere.subWorldDraw(&draw), 1);
    EXPECT_EQ(draw.calls(), (Calls{"cylinder(1,2,3 2,5)", "cylinder(1,2,3 2,5)",
                                   "boxTexture(a.jpg,a.jpg,a.jpg,a.jpg,a.jpg,a.jpg)", "cone(0,0,1 1.5,4)",
                                   "sphere(-1,0,0 0.25)"}));
}

TEST(PrimitiveSolidsTest, CombinedBoxDrawsAHalfTransparentCylinderThenTheBoxOnTop) {
    HvSpComboX combo = makeCombo(RkGePoint(1, 1, 0), 3, 2, 4, 1);
    ArgumentRecordingDraw draw;
    draw.mGeometry.mResult = 0;
    EXPECT_EQ(combo.subWorldDraw(&draw), 1);
    const Calls& calls = draw.calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "cylinder(1,1,0 3,2)");
    // The box starts where the cylinder ends, at z = 0 + 2, and uses lengthX = 4 for both x and y.
    // Finding this call gives the point at which the list is split.
    auto boxAt = std::find(calls.begin(), calls.end(), "box(1,1,2 4,4,1 0)");
    ASSERT_NE(boxAt, calls.end());
    // Colour and transparency calls do not say which part they belong to. Cutting the list at the
    // box call assigns them by position.
    Calls cylinderPart(calls.begin(), boxAt);
    Calls boxPart(boxAt, calls.end());
    // Each part applies its own colour and transparency after drawing.
    EXPECT_NE(std::find(cylinderPart.begin(), cylinderPart.end(), "setColor(5)"), cylinderPart.end());
    EXPECT_NE(std::find(cylinderPart.begin(), cylinderPart.end(), "setTransparency(50)"), cylinderPart.end());
    // The 50 belongs to the cylinder alone. Found in this half, it would mean that the box is
    // drawn half transparent as well.
    EXPECT_EQ(std::find(boxPart.begin(), boxPart.end(), "setTransparency(50)"), boxPart.end());
    EXPECT_EQ(boxPart.back(), "setEntityMatrix");
}

TEST(PrimitiveSolidsTest, BoxAndCylinderRecordsFollowTheBase) {
    std::vector<uint8_t> base = shapeBaseRecord();
    HvSpBox box = makeBox(RkGePoint(1, 2, 3), 4, 5, 6);
    box.ImagePath("t.png");
    EXPECT_EQ(tail(recordOf(box), base.size()),
              Bytes().i16(1).point(1, 2, 3).f64(4).f64(5).f64(6).str(u"t.png").bytes());

    HvSpCylinder cylinder;
    cylinder.Center(RkGePoint(1, 2, 3));
    cylinder.Radius(7);
    cylinder.Height(8);
    EXPECT_EQ(tail(recordOf(cylinder), base.size()), Bytes().i16(1).point(1, 2, 3).f64(7).f64(8).str(u"").bytes());

    HvSpComboX combo = makeCombo(RkGePoint(1, 2, 3), 4, 5, 6, 7);
    // The four sizes are filed as radius, height, lengthX and lengthZ. They all differ, so two
    // swapped fields would change the bytes.
    EXPECT_EQ(tail(recordOf(combo), base.size()),
              Bytes().i16(1).point(1, 2, 3).f64(4).f64(5).f64(6).f64(7).bytes());
}

TEST(PrimitiveSolidsTest, ConeAndSphereRecordsPutTheVersionFirst) {
    std::vector<uint8_t> base = shapeBaseRecord();
    HvSpCone cone;
    cone.Center(RkGePoint(1, 2, 3));
    cone.Radius(4);
    cone.Height(5);
    // The version word stands before the base here, so a reader has to judge it before it reads
    // any base field. A reader written for the box layout would take base bytes for the version.
    EXPECT_EQ(recordOf(cone), Bytes().i16(1).raw(base).point(1, 2, 3).f64(4).f64(5).bytes());
    HvSpSphere sphere;
    sphere.Center(RkGePoint(1, 2, 3));
    sphere.Radius(4);
    EXPECT_EQ(recordOf(sphere), Bytes().i16(1).raw(base).point(1, 2, 3).f64(4).bytes());

    RkDbFileMemFiler filer;
    loadFiler(filer, recordOf(cone));
    HvSpCone readCone;
    EXPECT_EQ(readCone.fileIn(&filer), Vand::eOk);
    expectPoint(readCone.Center(), 1, 2, 3);
    EXPECT_EQ(readCone.Radius(), 4.0);
    EXPECT_EQ(readCone.Height(), 5.0);

    struct VersionCase {
        int16_t version;
        Vand::ErrorStatus status;
    };
    // Version 1 is the only one accepted, and the cases lie directly below and above it. Each has
    // its own status, so callers can tell them apart.
    for (VersionCase c : {VersionCase{0, Vand::eVersionZero}, VersionCase{2, Vand::eNewerVersion}}) {
        // The bytes follow the cone's layout with one double more than a sphere has. That does not
        // matter, since the sphere is refused before it gets that far.
        std::vector<uint8_t> bytes = Bytes().i16(c.version).raw(base).point(9, 9, 9).f64(9).f64(9).bytes();
        HvSpCone refused;
        // The 1 differs from both the starting 0 and the 9 in the record, so a reset and a partial
        // read would each be noticed.
        refused.Radius(1);
        loadFiler(filer, bytes);
        EXPECT_EQ(refused.fileIn(&filer), c.status) << c.version;
        // The word takes 2 bytes, so everything else is left in the filer, the base part included.
        EXPECT_EQ(filer.remainingBytes(), static_cast<int64_t>(bytes.size()) - 2) << "nothing read after the version word";
        EXPECT_EQ(refused.Radius(), 1.0);
        HvSpSphere sphereRefused;
        loadFiler(filer, bytes);
        EXPECT_EQ(sphereRefused.fileIn(&filer), c.status) << c.version;
    }
}

TEST(PrimitiveSolidsTest, SolidRecordsRoundTripAndRefuseNewerVersions) {
    HvSpBox box = makeBox(RkGePoint(1, 2, 3), 4, 5, 6);
    // The shape holds the path as bytes but files it as wide text, so the round trip runs the
    // conversion in both directions and must give back the same bytes.
    box.ImagePath("\xB5\xD8\xCD\xBC/map.png");  // a GBK folder name
    box.setColorIndex(3);
    RkDbFileMemFiler filer;
    loadFiler(filer, recordOf(box));
    HvSpBox readBox;
    ASSERT_EQ(readBox.fileIn(&filer), Vand::eOk);
    expectPoint(readBox.Center(), 1, 2, 3);
    EXPECT_EQ(readBox.LengthZ(), 6.0);
    EXPECT_STREQ(readBox.ImagePath(), "\xB5\xD8\xCD\xBC/map.png");
    // The colour index is a base field, which shows that the base part is read back along with the
    // box's own.
    EXPECT_EQ(readBox.colorIndex(), 3);

    // A version above 1 behind the base answers 301 and leaves the fields.
    std::vector<uint8_t> base = shapeBaseRecord();
    HvSpCylinder newer;
    loadFiler(filer, Bytes().raw(base).i16(2).point(1, 1, 1).f64(1).f64(1).str(u"x").bytes());
    EXPECT_EQ(newer.fileIn(&filer), Vand::eNewerVersion);
    EXPECT_EQ(newer.Radius(), 0.0);
    HvSpBox newerBox;
    // The record ends at the version word. The status must therefore come from that word alone,
    // before a read of the missing fields could fail.
    loadFiler(filer, Bytes().raw(base).i16(2).bytes());
    EXPECT_EQ(newerBox.fileIn(&filer), Vand::eNewerVersion);
    HvSpComboX newerCombo;
    loadFiler(filer, Bytes().raw(base).i16(2).bytes());
    EXPECT_EQ(newerCombo.fileIn(&filer), Vand::eNewerVersion);
}

TEST(PrimitiveSolidsTest, ImagePathsAreCutToTheirField) {
    // A stored path of 300 characters keeps 252 bytes.
    std::vector<uint8_t> base = shapeBaseRecord();
    std::u16string longPath(300, u'a');
    RkDbFileMemFiler filer;
    loadFiler(filer, Bytes().raw(base).i16(1).point(0, 0, 0).f64(1).f64(1).f64(1).str(longPath).bytes());
    HvSpBox box;
    EXPECT_EQ(box.fileIn(&filer), Vand::eOk);
    EXPECT_EQ(std::string(box.ImagePath()), std::string(252, 'a'));

    // A set path is cut before a double-byte character that does not fit.
    std::string text(251, 'b');
    // The text is now 251 + 2 = 253 bytes, one more than the 252 that fit. A cut at 252 would keep
    // half of the last character, so the whole character goes and 251 bytes remain.
    text += "\xB5\xD8";
    HvSpCylinder cylinder;
    cylinder.ImagePath(text.c_str());
    EXPECT_EQ(std::string(cylinder.ImagePath()), std::string(251, 'b'));
    // Null is accepted and clears the path set before.
    cylinder.ImagePath(nullptr);
    EXPECT_STREQ(cylinder.ImagePath(), "");
}

TEST(PrimitiveSolidsTest, CopiesHoldTheirOwnFields) {
    HvSpBox box = makeBox(RkGePoint(1, 2, 3), 4, 5, 6);
    box.ImagePath("p.png");
    box.setTransparency(30);
    HvSpBox copy(box);
    // The original is changed after the copy was taken. A path buffer shared between the two would
    // show q.png in the copy.
    box.LengthX(9);
    box.ImagePath("q.png");
    EXPECT_EQ(copy.LengthX(), 4.0);
    EXPECT_STREQ(copy.ImagePath(), "p.png");
    // Transparency belongs to the base, so the copy constructor must pass the base part on and not
    // only the box's fields.
    EXPECT_EQ(copy.transparency(), 30);
    HvSpCone cone;
    cone.Radius(2);
    HvSpCone coneCopy;
    coneCopy = cone;
    EXPECT_EQ(coneCopy.Radius(), 2.0);
}

// A copy made by the copy constructor and one made by assignment both file
// the record of the original, base fields included.
template <class Shape>
void expectCopiesFileAsTheOriginal(Shape& shape) {
    // These two calls move base fields away from their starting values and change the caller's
    // shape. Callers must do the same for the shape's own fields first, because a field still at
    // its default looks right even in a copy that dropped it.
    shape.setTransparency(40);
    shape.setColorIndex(7);
    Shape constructed(shape);
    // Declared first and assigned on a line of its own, because an initialiser with = would run
    // the copy constructor again instead of the assignment.
    Shape assigned;
    assigned = shape;
    std::vector<uint8_t> record = recordOf(shape);
    EXPECT_EQ(recordOf(constructed), record);
    EXPECT_EQ(recordOf(assigned), record);
    // Without this check, a shape that files like a new one would pass even if copying did
    // nothing.
    EXPECT_NE(recordOf(Shape()), record) << "the original must differ from a new shape";
}

TEST(PrimitiveSolidsTest, CopiesFileAsTheOriginal) {
    // Shared by the polyline and the sweep below. The points differ in x and z, so the sweep gets
    // a path with a real length.
    KtArray<RkGePoint> path(0, 4);
    path.append(RkGePoint(0, 0, 0));
    path.append(RkGePoint(5, 0, 1));
    {
        // The trace lasts until the closing brace, so a failure inside the shared helper is
        // reported with the name of the shape at hand.
        SCOPED_TRACE("arc");
        HvSpArc arc;
        arc.ArcCenter(RkGePoint(1, 2, 3));
        arc.StartAngle(0.5);
        arc.EndAngle(2.5);
        arc.Radius(4);
        arc.Delta_Angle(0.25);
        arc.IsLineMode(1);
        expectCopiesFileAsTheOriginal(arc);
    }
    {
        SCOPED_TRACE("circle");
        HvSpCircle circle;
        circle.Center(RkGePoint(1, 2, 3));
        circle.Radius(4);
        circle.Num(12);
        circle.IsLineMode(1);
        expectCopiesFileAsTheOriginal(circle);
    }
    {
        SCOPED_TRACE("cone");
        HvSpCone cone;
        cone.Center(RkGePoint(1, 2, 3));
        cone.Radius(4);
        cone.Height(5);
        expectCopiesFileAsTheOriginal(cone);
    }
    {
        SCOPED_TRACE("sphere");
        HvSpSphere sphere;
        sphere.Center(RkGePoint(1, 2, 3));
        sphere.Radius(4);
        expectCopiesFileAsTheOriginal(sphere);
    }
    {
        SCOPED_TRACE("cylinder");
        HvSpCylinder cylinder;
        cylinder.Center(RkGePoint(1, 2, 3));
        cylinder.Radius(4);
        cylinder.Height(5);
        cylinder.ImagePath("c.png");
        expectCopiesFileAsTheOriginal(cylinder);
    }
    {
        SCOPED_TRACE("combined box");
        HvSpComboX combo = makeCombo(RkGePoint(1, 2, 3), 4, 5, 6, 7);
        expectCopiesFileAsTheOriginal(combo);
    }
    {
        SCOPED_TRACE("points");
        RkGePoint first(1, 2, 3);
        RkGePoint second(4, 5, 6);
        KtArray<RkGePoint*> held(0, 4);
        // The set copies the points behind these pointers, so the local points only have to live
        // until pointArray returns.
        held.append(&first);
        held.append(&second);
        HvSpPoint points;
        points.pointArray(held);
        expectCopiesFileAsTheOriginal(points);
    }
    {
        SCOPED_TRACE("driving path");
        KtArray<RkGeDriverPathPoint> drive(0, 4);
        // Eight different values, so a member that is dropped or swapped in copying changes the
        // record.
        drive.append(RkGeDriverPathPoint(1, 2, 3, 4, 5, 6, 7, 8));
        HvDriverPathLine line;
        line.PointArray(drive);
        expectCopiesFileAsTheOriginal(line);
    }
    {
        SCOPED_TRACE("polyline");
        HvSpPolyline line;
        line.PointArray(path);
        line.IsClose(1);
        line.IsLineMode(1);
        expectCopiesFileAsTheOriginal(line);
    }
    {
        SCOPED_TRACE("sweep");
        HvSpSectPline sweep;
        // The setter answers 1 when it took the section and path. It is asserted because a refused
        // setup would leave nothing of the sweep's own to compare.
        ASSERT_EQ(sweep.SetSectRectAndPline(2, 3, path), 1);
        expectCopiesFileAsTheOriginal(sweep);
    }
    {
        SCOPED_TRACE("sign base");
        HvSpSignBase sign;
        sign.MartixInsert(RkGePoint(1, 2, 3));
        expectCopiesFileAsTheOriginal(sign);
    }
    {
        SCOPED_TRACE("triangle");
        HvSpTriangle triangle;
        triangle.points(RkGePoint(1, 0, 0), RkGePoint(0, 1, 0), RkGePoint(0, 0, 1));
        triangle.IsLineMode(1);
        expectCopiesFileAsTheOriginal(triangle);
    }
    {
        SCOPED_TRACE("dxf");
        HvSpDxf dxf;
        dxf.SetModelInfo(L"plan.dxf", RkGePoint(1, 2, 3), RkGeVector(0, 0, 1), 0.5, 2);
        expectCopiesFileAsTheOriginal(dxf);
        // The helper's copies are gone when it returns, so new ones are made here to ask for their
        // placement, again one by each way of copying.
        HvSpDxf constructed(dxf);
        HvSpDxf assigned;
        assigned = dxf;
        for (const HvSpDxf* copy : {&constructed, &assigned}) EXPECT_TRUE(copy->IsPlaced());
    }
    {
        SCOPED_TRACE("ive");
        // The scene-file record holds neither path nor placement: the copies show them.
        HvSpIve ive;
        ive.SetModelInfo(L"site.ive", RkGePoint(1, 2, 3), RkGeVector(0, 0, 1), 0.5, 2);
        // Equal records say little about this shape's model data, which is why the path and
        // placement are checked on separate copies afterwards.
        expectCopiesFileAsTheOriginal(ive);
        HvSpIve constructed(ive);
        HvSpIve assigned;
        assigned = ive;
        for (const HvSpIve* copy : {&constructed, &assigned}) {
            EXPECT_STREQ(copy->ModelPath(), L"site.ive");
            EXPECT_TRUE(copy->IsPlaced());
        }
    }
}

TEST(PrimitiveSolidsTest, ToolTipsAreTheStandardEntityText) {
    HvSpCone plain;
    wchar_t expected[RkDbEntity::kToolTipCapacity] = {};
    // The cone's text serves as the pattern for the others, so the test does not spell out the
    // standard wording itself.
    ASSERT_TRUE(plain.getToolTip(expected));
    HvSpBox box;
    HvSpCylinder cylinder;
    HvSpComboX combo;
    for (RkDbEntity* entity : std::initializer_list<RkDbEntity*>{&box, &cylinder, &combo}) {
        wchar_t text[RkDbEntity::kToolTipCapacity] = {};
        EXPECT_TRUE(entity->getToolTip(text));
        std::wstring standard(expected);
        // The 8 is the length of "HvSpCone", which is replaced by the class name of the entity at
        // hand. The name has to occur in the pattern: if find fails, replace throws
        // std::out_of_range. isA() also needs the class to be registered, as its record supplies
        // the name.
        standard.replace(standard.find(L"HvSpCone"), 8, entity->isA()->name());
        EXPECT_EQ(std::wstring(text), standard);
    }
}

}  // namespace
