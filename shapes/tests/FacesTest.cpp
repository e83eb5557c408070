/*
 * Tests the triangle, rectangle and arc faces through what they draw and what they file. A
 * recording draw turns each graphics call into a line of text, so the tests compare calls,
 * arguments and order at once. For filing, the bytes behind the common shape base are compared
 * with a record built by hand, and the record is then read into a fresh shape. Damaged, oversized
 * and newer records are covered as well.
 */
#include "SolidpartsTestSupport.h"

#include "shapes/HvSpArcRectFace.h"
#include "shapes/HvSpRectFace.h"
#include "shapes/HvSpTriangle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

TEST(FacesTest, TriangleAreaIsHeronsAndNeverNaN) {
    struct Case {
        RkGePoint a, b, c;
        double area;
    };
    const Case cases[] = {
        {{0, 0, 0}, {3, 0, 0}, {0, 4, 0}, 6.0},
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 0.0},
        {{0.1, 0.1, 0.1}, {0.3, 0.3, 0.3}, {0.7, 0.7, 0.7}, 0.0},
        {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, 0.0},
    };
    for (const Case& test : cases) {
        HvSpTriangle triangle;
        triangle.points(test.a, test.b, test.c);
        double area = triangle.GetArea();
        EXPECT_FALSE(std::isnan(area));
        EXPECT_NEAR(area, test.area, 1e-9);
    }
}

TEST(FacesTest, TriangleDrawsAndFilesItsCornersAndLineMode) {
    HvSpTriangle triangle;
    triangle.points(RkGePoint(1, 2, 3), RkGePoint(4, 5, 6), RkGePoint(7, 8, 9));
    // Replaces the corner at index 1, counted from 0: the second corner goes from 4,5,6 to 4,5,7,
    // and the drawing and the record below must both show it.
    triangle.points(1, RkGePoint(4, 5, 7));
    triangle.IsLineMode(1);
    ArgumentRecordingDraw draw;
    EXPECT_EQ(triangle.subWorldDraw(&draw), 1);
    EXPECT_EQ(draw.calls(), (Calls{"triangle(1,2,3 4,5,7 7,8,9 1)"}));

    std::vector<uint8_t> own = tail(recordOf(triangle), shapeBaseRecord().size());
    EXPECT_EQ(own, Bytes().i16(1).point(1, 2, 3).point(4, 5, 7).point(7, 8, 9).u16(1).bytes());

    RkDbFileMemFiler filer;
    loadFiler(filer, recordOf(triangle));
    HvSpTriangle read;
    ASSERT_EQ(read.fileIn(&filer), Vand::eOk);
    EXPECT_EQ(pointText(read.points(2)), "7,8,9");
    EXPECT_EQ(read.IsLineMode(), 1);
    HvSpTriangle copy(read);
    EXPECT_EQ(pointText(copy.points(1)), "4,5,7");

    RkDbFileMemFiler newer;
    // The record ends right after version word 2, so the answer has to come from the version
    // alone, before any corner is read.
    loadFiler(newer, Bytes().raw(shapeBaseRecord()).i16(2).bytes());
    EXPECT_EQ(HvSpTriangle().fileIn(&newer), Vand::eNewerVersion);
}

TEST(FacesTest, RectFaceDrawsImageWindowsAndQuad) {
    RkGePoint corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    RkGePoint w1(10.7, 20.2, 0), w2(-3.5, 4.0, 0);
    KtArray<RkGePoint*> windows(0, 8);
    windows.append(&w1);
    windows.append(&w2);

    // Window positions and a window image without a face image: nothing is pasted, and the quad is
    // drawn with 0 as its last argument.
    HvSpRectFace onlyWindow;
    onlyWindow.points(corners);
    onlyWindow.PointArray(windows);
    onlyWindow.Image_Window("win.png");
    ArgumentRecordingDraw first;
    EXPECT_EQ(onlyWindow.subWorldDraw(&first), 1);
    EXPECT_EQ(first.calls(), (Calls{"quad(0,0,0 1,0,0 1,1,0 0,1,0 0)"}));

    // The copy brings the corners, window positions and window image along; only the face image
    // and its size are added.
    HvSpRectFace face(onlyWindow);
    face.Image_RectFace("face.png");
    face.width(256);
    face.height(128);
    ArgumentRecordingDraw second;
    face.subWorldDraw(&second);
    // The face image comes first, then one paste for each window, then the quad, now with 1.
    // Positions are cut toward zero: 10.7 becomes 10, and -3.5 becomes -3, not -4.
    EXPECT_EQ(second.calls(), (Calls{"faceImageSized(face.png 256,128)", "faceImagePaste(win.png 10,20 0)",
                                     "faceImagePaste(win.png -3,4 0)", "quad(0,0,0 1,0,0 1,1,0 0,1,0 1)"}));
}

TEST(FacesTest, RectFaceRecordRoundTripsLargeImageHeight) {
    HvSpRectFace face;
    RkGePoint w(5, 6, 0);
    KtArray<RkGePoint*> windows(0, 8);
    windows.append(&w);
    face.PointArray(windows);
    face.points(2, RkGePoint(1, 1, 0));
    face.vec(RkGePoint(0, 0, 1));
    face.width(70000);
    // 40000 is above 32767, so it comes back unchanged only if the 16-bit field is read as
    // unsigned.
    face.height(40000);
    face.Image_RectFace("a.jpg");
    face.Image_Window("b");

    std::vector<uint8_t> own = tail(recordOf(face), shapeBaseRecord().size());
    // Layout: version, window count, window positions, four corners, the vector, width, height and
    // the two image names. Width 70000 needs more than 16 bits, so the record holds 70000 - 65536
    // = 4464.
    EXPECT_EQ(own, Bytes()
                       .i16(1)
                       .u16(1)
                       .point(5, 6, 0)
                       .point(0, 0, 0)
                       .point(0, 0, 0)
                       .point(1, 1, 0)
                       .point(0, 0, 0)
                       .point(0, 0, 1)
                       .u16(70000 & 0xFFFF)
                       .u16(40000)
                       .str(u"a.jpg")
                       .str(u"b")
                       .bytes());

    RkDbFileMemFiler filer;
    loadFiler(filer, recordOf(face));
    HvSpRectFace read;
    // Gives the reader a position beforehand: appending instead of replacing would leave two.
    read.PointArray(windows);
    ASSERT_EQ(read.fileIn(&filer), Vand::eOk);
    EXPECT_EQ(read.height(), 40000);
    EXPECT_EQ(read.PointArray()->length(), 1) << "the old positions are replaced";
    EXPECT_STREQ(read.Image_RectFace(), "a.jpg");
    EXPECT_STREQ(read.Image_Window(), "b");
    EXPECT_EQ(pointText(read.vec()), "0,0,1");
}

TEST(FacesTest, RectFaceRefusesCountsItCannotFile) {
    HvSpRectFace face;
    RkGePoint point(1, 1, 0);
    KtArray<RkGePoint*> windows(0, 8);
    // 65536 is one more than a 16-bit count can hold; cut to 16 bits it would be filed as 0.
    for (int i = 0; i < 65536; ++i) windows.append(&point);
    face.PointArray(windows);
    RkDbFileMemFiler filer;
    EXPECT_NE(face.fileOut(&filer), Vand::eOk);

    // A count larger than the bytes behind it fails the read and keeps the positions.
    RkDbFileMemFiler damaged;
    // 500 points of 24 bytes need 12000 bytes, but only the 24 of one point follow.
    loadFiler(damaged, Bytes().raw(shapeBaseRecord()).i16(1).u16(500).point(1, 2, 3).bytes());
    HvSpRectFace read;
    EXPECT_NE(read.fileIn(&damaged), Vand::eOk);
    EXPECT_EQ(read.PointArray()->length(), 0);
}

TEST(FacesTest, ArcFaceDefaultsDrawAndUnfiledImageSize) {
    HvSpArcRectFace fresh;
    // The default step is pi/18, which is 10 degrees.
    EXPECT_DOUBLE_EQ(fresh.DetaAngle(), std::numbers::pi / 18);
    EXPECT_EQ(fresh.ImageWidth(), 1024);

    HvSpArcRectFace face;
    face.Center(RkGePoint(1, 2, 3));
    face.Radius(5);
    face.Height(2);
    face.DetaAngle(0.5);
    face.StratAngle(0.25);
    face.EndAngle(1.5);
    ArgumentRecordingDraw plain;
    face.subWorldDraw(&plain);
    // The call takes start angle, end angle, radius, height and step, while the record below has
    // radius, height, step, start and end. The five values differ, so a swap would show.
    EXPECT_EQ(plain.calls(), (Calls{"arcFace(1,2,3 0.25,1.5,5,2,0.5 0)"}));

    face.ImagePath("wall.jpg");
    face.ImageWidth(512);
    face.ImageHeight(256);
    ArgumentRecordingDraw textured;
    face.subWorldDraw(&textured);
    EXPECT_EQ(textured.calls(), (Calls{"faceImageSized(wall.jpg 512,256)", "arcFace(1,2,3 0.25,1.5,5,2,0.5 1)"}));

    std::vector<uint8_t> own = tail(recordOf(face), shapeBaseRecord().size());
    EXPECT_EQ(own, Bytes().i16(1).point(1, 2, 3).f64(5).f64(2).f64(0.5).f64(0.25).f64(1.5).str(u"wall.jpg").bytes());
    RkDbFileMemFiler filer;
    loadFiler(filer, recordOf(face));
    HvSpArcRectFace read;
    ASSERT_EQ(read.fileIn(&filer), Vand::eOk);
    // The image size is not part of the record: 512 by 256 was set, but the shape read has its
    // default of 1024 by 1024.
    EXPECT_EQ(read.ImageWidth(), 1024);
    EXPECT_EQ(read.ImageHeight(), 1024);
    EXPECT_STREQ(read.ImagePath(), "wall.jpg");
    EXPECT_DOUBLE_EQ(read.EndAngle(), 1.5);
}

}  // namespace
