// Faces, face images and their pastes, projections and cube maps of the
// world geometry, checked on the scene graph they build.
#include "database/RkGsView.h"
#include "geometry/RkGeVector.h"
#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/gs_osg/RkVistacoreDraw.h"
#include "graphics/gs_osg/RkVistacoreGeometry.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "graphics/gs_osg/SceneFileGate.h"
#include "graphics/tests/GraphicsTestSupport.h"
#include "graphics/tests/TextureTestSupport.h"
#include "platform/os/TextCodec.h"
#include "shapes/HvSpRectFace.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>
#include <osg/Depth>
#include <osg/ShapeDrawable>
#include <osg/TexGen>
#include <osg/Texture2D>
#include <osg/TextureCubeMap>
#include <osg/Viewport>

#include <cmath>

namespace {

constexpr double kQuarterTurn = 1.5707963267948966;

// Gives each test a geometry frame with an entity group and a current geode, as if an entity were
// being drawn. Quads, triangles, projections and cube maps land on mGeode, arc faces become new
// nodes under mGroup, and the face image stays in the frame between calls.
class FacesAndImagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        mFrame->setEntityGroup(mGroup);
        mFrame->setCurrentGeode(mGeode);
        // The picture's sides differ, 64 x 32, so mixing up width and height shows. The stamp is
        // 10 x 10, the size the row and column arithmetic of the paste tests relies on.
        ASSERT_TRUE(writeQuadrantPicture(mPicture, 64, 32));
        ASSERT_TRUE(writeQuadrantPicture(mStamp, 10, 10));
        mStampImage = scenefiles::readImageFile(mStamp.string());
        ASSERT_NE(mStampImage, nullptr);
    }
    // A face image of one colour, width × height pixels.
    void makeCanvas(int width, int height) {
        // A picture of one pixel, tiled to the wanted size, gives a canvas of one colour in the
        // same format that real tiled face images have. A failed ASSERT here leaves just this
        // helper, not the calling test.
        osg::ref_ptr<osg::Image> plain = new osg::Image();
        plain->allocateImage(1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE);
        plain->setColor(kCanvasColour, 0, 0);
        const std::filesystem::path file = mFolder / "plain.png";
        ASSERT_TRUE(scenefiles::writeImageFile(*plain, file.string()));
        ASSERT_EQ(mFrame->faceImageSized(file.string().c_str(), width, height), 1);
    }
    osg::Vec4 canvasAt(int x, int y) const {
        // Needs a face image in the frame and a pixel inside it. It asks the frame each time, so
        // it follows a replaced canvas.
        return mFrame->faceImageData()->getColor(static_cast<unsigned>(x), static_cast<unsigned>(y));
    }
    osg::Vec4 stampAt(int x, int y) const {
        return mStampImage->getColor(static_cast<unsigned>(x), static_cast<unsigned>(y));
    }
    // Whether canvas row y, from column x on, holds stamp row `stampRow` (10 pixels).
    bool rowHoldsStamp(int x, int y, int stampRow) const {
        // Compares exactly, since a paste should copy pixels and not blend them. The caller must
        // leave 10 columns from x on inside the canvas; a stamp clipped on the right is checked by
        // single pixels instead.
        for (int i = 0; i < 10; ++i) {
            if (canvasAt(x + i, y) != stampAt(i, stampRow)) return false;
        }
        return true;
    }
    bool rowIsPlain(int y) const {
        for (int x = 0; x < mFrame->faceImageData()->s(); ++x) {
            if (canvasAt(x, y) != kCanvasColour) return false;
        }
        return true;
    }
    static const osg::Vec3Array& verticesOf(const osg::Drawable* drawable) {
        // The casts are unchecked: the drawable must be a geometry and its vertex array a
        // Vec3Array, as the shapes built in these tests have.
        return *static_cast<const osg::Vec3Array*>(drawable->asGeometry()->getVertexArray());
    }

    const osg::Vec4 kCanvasColour{1.0f, 1.0f, 1.0f, 1.0f};
    // The order of these members matters, since each is initialised from those above it: the paths
    // need the folder, mStampPath needs mStamp, and mFrame points into mDraw.
    TestFolder mFolder;
    const std::filesystem::path mPicture = mFolder / "picture.png";
    const std::filesystem::path mStamp = mFolder / "stamp.png";
    const std::string mStampPath = mStamp.string();
    osg::ref_ptr<osg::Image> mStampImage;
    RkVistacoreDraw mDraw;
    RkVistacoreGeometry* mFrame = mDraw.geometryFrame();
    osg::ref_ptr<osg::Group> mGroup = new osg::Group();
    osg::ref_ptr<osg::Geode> mGeode = new osg::Geode();
};

// A picture a project made on Windows names, in another letter case and
// with backslashes, is read from the file on disk.
TEST_F(FacesAndImagesTest, APictureNamedInAnotherLetterCaseIsRead) {
    std::filesystem::create_directories(mFolder / "Maps");
    ASSERT_TRUE(writeQuadrantPicture(mFolder / "Maps" / "Wood.png", 16, 8));
    // Folder and file name both differ in case from what is on disk, so the lookup has to match
    // every part of the path and not just the last.
    const std::string named = mFolder.path().string() + "\\MAPS\\wood.PNG";
    osg::ref_ptr<osg::Image> image = scenefiles::readImageFile(named);
    ASSERT_NE(image, nullptr);
    // The size 16 x 8 is used by no other picture here, so it shows which file was read.
    EXPECT_EQ(image->s(), 16);
    EXPECT_EQ(image->t(), 8);
    EXPECT_EQ(scenefiles::readImageFile(mFolder.path().string() + "\\Maps\\Oak.png"), nullptr);
}

TEST_F(FacesAndImagesTest, TiledFaceImageRepeatsWholeAndPartTiles) {
    // 160 x 48 from a 64 x 32 picture is two and a half tiles across and one and a half up, so
    // both whole and cut tiles occur in each direction.
    ASSERT_EQ(mFrame->faceImageSized(mPicture.string().c_str(), 160, 48), 1);
    osg::ref_ptr<osg::Image> source = scenefiles::readImageFile(mPicture.string());
    // A plain pointer into the frame, good until a later call replaces the face image. The
    // refusals below must not do that, so it can be compared after each of them.
    const osg::Image* tiled = mFrame->faceImageData();
    ASSERT_NE(tiled, nullptr);
    EXPECT_EQ(tiled->s(), 160);
    EXPECT_EQ(tiled->t(), 48);
    EXPECT_EQ(tiled->getPixelFormat(), static_cast<GLenum>(GL_RGBA));
    EXPECT_EQ(tiled->getDataType(), static_cast<GLenum>(GL_FLOAT));
    // Each row: the source row twice, then its first 32 pixels; the rows:
    // source rows 0-31, then 0-15.
    for (auto [x, y] : std::initializer_list<std::pair<int, int>>{
             {0, 0}, {63, 31}, {64, 5}, {127, 20}, {128, 0}, {159, 31}, {159, 32}, {40, 47}})
        EXPECT_EQ(tiled->getColor(x, y), source->getColor(x % 64, y % 32)) << x << "," << y;

    // Refusals keep the face image.
    struct Case {
        const char* name;
        int width, height;
    };
    for (const Case& c : {Case{"width 0", 0, 48}, Case{"negative height", 160, -1}, Case{"past the cap", 9000, 10}}) {
        EXPECT_EQ(mFrame->faceImageSized(mPicture.string().c_str(), c.width, c.height), 0) << c.name;
        // Comparing the pointer, not the pixels, shows that the old image object itself was kept.
        EXPECT_EQ(mFrame->faceImageData(), tiled) << c.name;
    }
    EXPECT_EQ(mFrame->faceImageSized((mFolder / "missing.png").string().c_str(), 10, 10), 0);
    EXPECT_EQ(mFrame->faceImageScaled(mPicture.string().c_str(), 0.0, 1.0), 0);
    EXPECT_EQ(mFrame->faceImageData(), tiled);

    // Factors 1 and 1 copy the picture into a float image of its size.
    ASSERT_EQ(mFrame->faceImageScaled(mPicture.string().c_str(), 1.0, 1.0), 1);
    EXPECT_EQ(mFrame->faceImageData()->s(), 64);
    // The last pixel of the picture, which a copy one row or column short would miss.
    EXPECT_EQ(mFrame->faceImageData()->getColor(63, 31), source->getColor(63, 31));
    // A plain face image is the picture as read.
    ASSERT_EQ(mFrame->faceImage(mPicture.string().c_str()), 1);
    // The data type tells the two paths apart: tiled and scaled face images are converted to
    // float, a plain one keeps the bytes of the file.
    EXPECT_EQ(mFrame->faceImageData()->getDataType(), static_cast<GLenum>(GL_UNSIGNED_BYTE));
}

// Each case pastes the 10 x 10 stamp on a 100 x 50 canvas. Row 45 leaves room for 5 rows, so it
// needs the partial flag. Row -3 loses the stamp's first 3 rows and puts rows 3 to 9 on canvas
// rows 0 to 6, even without the flag. Row 50, exactly the height, succeeds and draws nothing,
// while row 51 is refused.
TEST_F(FacesAndImagesTest, PastingOnceFollowsPositionAndPartialRules) {
    EXPECT_EQ(mFrame->faceImagePaste(mStampPath.c_str(), 0, 0, true), 0) << "no face image yet";
    struct Case {
        const char* name;
        int row, column;
        bool partial;
        int result;
        int firstCanvasRow, firstStampRow, rows;  // what must hold the stamp
    };
    const Case cases[] = {
        {"fits", 20, 30, false, 1, 20, 0, 10},
        {"clipped at the bottom edge", 45, 0, true, 1, 45, 0, 5},
        {"does not fit, no clipping", 45, 0, false, 0, 0, 0, 0},
        {"negative row fits", -3, 0, false, 1, 0, 3, 7},
        {"row at the canvas height", 50, 0, true, 1, 0, 0, 0},
        {"row past the canvas", 51, 0, true, 0, 0, 0, 0},
        {"column past the canvas", 0, 101, true, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A paste changes the face image in place, so each case needs a new canvas.
        makeCanvas(100, 50);
        EXPECT_EQ(mFrame->faceImagePaste(mStampPath.c_str(), c.row, c.column, c.partial), c.result);
        for (int y = 0; y < 50; ++y) {
            // With `rows` 0 this range is empty and every canvas row must still be plain, which
            // also covers the refused cases.
            const bool stamped = y >= c.firstCanvasRow && y < c.firstCanvasRow + c.rows;
            // The stamp row advances with the canvas row: in the negative case canvas row 0 holds
            // stamp row 3 and canvas row 6 holds row 9.
            if (stamped)
                EXPECT_TRUE(rowHoldsStamp(std::max(c.column, 0), y, c.firstStampRow + y - c.firstCanvasRow)) << y;
            else
                EXPECT_TRUE(rowIsPlain(y)) << y;
        }
    }
    // A canvas is present again, so the refusals that follow come from the file names and not from
    // a missing face image.
    makeCanvas(100, 50);
    EXPECT_EQ(mFrame->faceImagePaste((mFolder / "missing.png").string().c_str(), 0, 0, true), 0);
    EXPECT_EQ(mFrame->faceImagePaste("picture.lua", 0, 0, true), 0);
}

// Each paste starts one picture size plus the gap after the previous one, here 10 + 5 = 15 rows.
// The paste at row 93 would end at row 103 of 100, so it appears just when partial pastes are
// allowed.
TEST_F(FacesAndImagesTest, RepeatedPastesStepByPictureSizeAndGap) {
    // Down a 100-row column from row 3, gap 5: rows 3, 18, ..., 93, the last
    // only when clipping is allowed.
    for (bool partial : {true, false}) {
        SCOPED_TRACE(partial);
        makeCanvas(20, 100);
        ASSERT_EQ(mFrame->faceImageAppendColumn(mStampPath.c_str(), 3, 0, 5, partial), 1);
        // Stops at 78, the last start whose stamp fits whole (78 + 10 = 88). For each one the
        // first and last stamp rows are checked, then the first row of the gap.
        for (int first = 3; first <= 78; first += 15) {
            EXPECT_TRUE(rowHoldsStamp(0, first, 0)) << first;
            EXPECT_TRUE(rowHoldsStamp(0, first + 9, 9)) << first;
            EXPECT_TRUE(rowIsPlain(first + 10)) << first;
        }
        EXPECT_EQ(rowHoldsStamp(0, 93, 0), partial);
        // Of the clipped stamp 7 rows fit, 93 to 99, so the last canvas row holds stamp row 6.
        EXPECT_EQ(rowHoldsStamp(0, 99, 6), partial);
        EXPECT_TRUE(rowIsPlain(2));
    }
    // Along a row from column 0, gap 10: columns 0, 20, 40; 60 clipped.
    makeCanvas(65, 10);
    ASSERT_EQ(mFrame->faceImageAppendRow(mStampPath.c_str(), 0, 0, 10, 1), 1);
    for (int column : {0, 20, 40}) EXPECT_TRUE(rowHoldsStamp(column, 0, 0)) << column;
    // Just 5 of the stamp's columns fit between 60 and 64, so a whole-row comparison would run off
    // the canvas; one pixel is looked at.
    EXPECT_EQ(canvasAt(60, 0), stampAt(0, 0));
    EXPECT_EQ(canvasAt(15, 0), kCanvasColour);

    // A step of picture size plus gap that is not positive pastes once.
    makeCanvas(40, 40);
    // Here the step is 10 - 10 = 0 and in the column call 10 - 25 = -15. Repeating with either
    // would never reach the far edge, so a single paste has to end it.
    EXPECT_EQ(mFrame->faceImageAppendRow(mStampPath.c_str(), 0, 0, -10, 0), 1);
    EXPECT_EQ(mFrame->faceImageAppendColumn(mStampPath.c_str(), 0, 0, -25, 0), 1);
    EXPECT_TRUE(rowHoldsStamp(0, 0, 0));
    // Column 10 is the first one past the stamp, so a second copy beside it would show here.
    EXPECT_EQ(canvasAt(10, 0), kCanvasColour);

    // Unreadable pictures: the row form refuses, the column form does not.
    const std::string missing = (mFolder / "missing.png").string();
    EXPECT_EQ(mFrame->faceImageAppendRow(missing.c_str(), 0, 0, 0, 0), 0);
    EXPECT_EQ(mFrame->faceImageAppendColumn(missing.c_str(), 0, 0, 0, 0), 1);
}

// The arc is centred at (1, 2, 3) with radius 1 and height 2, and runs a quarter turn in steps of
// half that angle. This gives two panels of four vertices each, which share no vertices.
TEST_F(FacesAndImagesTest, ArcFaceIsAStripOfPanelsInItsOwnGeode) {
    ASSERT_EQ(mFrame->arcFace(RkGePoint(1, 2, 3), 0.0, kQuarterTurn, 1.0, 2.0, kQuarterTurn / 2, true), 1);
    auto* strip = dynamic_cast<osg::Geode*>(mFrame->modelNode());
    ASSERT_NE(strip, nullptr);
    // The strip hangs in the entity group as a node of its own, so its state does not reach the
    // shapes in the current geode.
    EXPECT_TRUE(mGroup->containsNode(strip));
    const osg::Geometry* geometry = strip->getDrawable(0)->asGeometry();
    const osg::Vec3Array& vertices = verticesOf(geometry);
    ASSERT_EQ(vertices.size(), 8u);
    // Each panel goes lower start, lower end, upper end, upper start. Vertex 0 is the arc's start,
    // x = 1 + cos 0 = 2; vertex 2 is the first panel's upper end, at z = 3 + 2; vertex 5 is the
    // second panel's lower end.
    EXPECT_NEAR((vertices[0] - osg::Vec3(2, 2, 3)).length(), 0.0, 1e-6);
    EXPECT_NEAR((vertices[2] - osg::Vec3(1 + std::cos(kQuarterTurn / 2), 2 + std::sin(kQuarterTurn / 2), 5)).length(),
                0.0, 1e-6);
    EXPECT_NEAR((vertices[5] - osg::Vec3(1, 3, 3)).length(), 0.0, 1e-6);
    const auto* coords = static_cast<const osg::Vec2Array*>(geometry->getTexCoordArray(0));
    ASSERT_NE(coords, nullptr);
    ASSERT_EQ(coords->size(), 8u);
    EXPECT_EQ((*coords)[0], osg::Vec2(0, 0));
    // The first coordinate is the share of the arc covered so far, one of two equal steps = 0.5;
    // the second is 0 at the bottom and 1 at the top. One picture therefore spans the whole arc
    // and not each panel.
    EXPECT_EQ((*coords)[2], osg::Vec2(0.5f, 1));
    EXPECT_EQ((*coords)[4], osg::Vec2(0.5f, 0));
    EXPECT_EQ((*coords)[6], osg::Vec2(1, 1));
    // Textured but without a face image: coordinates, no texture.
    EXPECT_EQ(strip->getStateSet(), nullptr);

    ASSERT_EQ(mFrame->faceImageSized(mPicture.string().c_str(), 64, 32), 1);
    ASSERT_EQ(mFrame->arcFace(RkGePoint(), 0.0, kQuarterTurn, 1.0, 2.0, kQuarterTurn / 2, true), 1);
    const osg::StateSet* state = mFrame->modelNode()->getStateSet();
    ASSERT_NE(state, nullptr);
    auto* texture = dynamic_cast<const osg::Texture2D*>(state->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getImage(), mFrame->faceImageData());
    // OFF is 0 in osg, so PROTECTED alone means lighting off, and a parent's override cannot
    // switch it back on.
    EXPECT_EQ(state->getMode(GL_LIGHTING), osg::StateAttribute::PROTECTED);
    // The transparent bin is drawn after the opaque shapes and sorted from back to front, so
    // see-through parts of a picture blend with what lies behind them.
    EXPECT_EQ(state->getRenderingHint(), osg::StateSet::TRANSPARENT_BIN);

    // An end below the start gives an empty strip; a step that is not
    // positive, or no geode, gives nothing.
    ASSERT_EQ(mFrame->arcFace(RkGePoint(), 1.0, 0.0, 1.0, 2.0, 0.1, false), 1);
    // The call still succeeds and adds a drawable; it simply has no vertices.
    EXPECT_EQ(verticesOf(mFrame->modelNode()->asGeode()->getDrawable(0)).size(), 0u);
    // A step of 0 would never get from the start angle to the end.
    EXPECT_EQ(mFrame->arcFace(RkGePoint(), 0.0, 1.0, 1.0, 2.0, 0.0, false), 0);
    EXPECT_EQ(mFrame->arcFace(RkGePoint(), 0.0, 1.0, 1.0, 2.0, -0.1, false), 0);
    // Takes away the group and geode that SetUp handed over, as between two entities. Other tests
    // here use the same call to check that a shape without a geode is refused.
    mFrame->clearEntityState();
    EXPECT_EQ(mFrame->arcFace(RkGePoint(), 0.0, 1.0, 1.0, 2.0, 0.1, false), 0);
}

// Three quads with the same corners differ in one condition each: textured without a face image,
// untextured with one, and textured with one. Just the last may show the picture.
TEST_F(FacesAndImagesTest, QuadCarriesTheFaceImageOnlyWhenTexturedAndBuilt) {
    RkGiQuadCorners corners{{RkGePoint(0, 0, 0), RkGePoint(2, 0, 0), RkGePoint(2, 0, 1), RkGePoint(0, 0, 1)}};
    ASSERT_EQ(mFrame->quad(corners, true), 1);  // no face image yet
    ASSERT_EQ(mFrame->faceImageSized(mPicture.string().c_str(), 64, 32), 1);
    ASSERT_EQ(mFrame->quad(corners, false), 1);
    ASSERT_EQ(mFrame->quad(corners, true), 1);
    ASSERT_EQ(mGeode->getNumDrawables(), 3u);
    for (unsigned int i = 0; i < 3; ++i) {
        const osg::Geometry* quad = mGeode->getDrawable(i)->asGeometry();
        EXPECT_EQ(verticesOf(quad).size(), 4u);
        EXPECT_EQ(static_cast<const osg::DrawArrays*>(quad->getPrimitiveSet(0))->getMode(), GLenum(GL_QUADS));
        EXPECT_NE(quad->getNormalArray(), nullptr);
        const osg::StateSet* state = quad->getStateSet();
        const bool showsImage = i == 2;
        // A quad without a picture may have no state set at all, so the null check has to come
        // before the texture is asked for.
        EXPECT_EQ(state != nullptr && state->getTextureAttribute(0, osg::StateAttribute::TEXTURE) != nullptr,
                  showsImage)
            << i;
    }
    const auto* coords = static_cast<const osg::Vec2Array*>(mGeode->getDrawable(2)->asGeometry()->getTexCoordArray(0));
    ASSERT_NE(coords, nullptr);
    // Corner 2 is (2, 0, 1), diagonally opposite the first, so it takes the far corner of the
    // picture.
    EXPECT_EQ((*coords)[2], osg::Vec2(1, 1));
    mFrame->clearEntityState();
    EXPECT_EQ(mFrame->quad(corners, true), 0);
}

TEST_F(FacesAndImagesTest, TheThreeTriangleFormsBuildTheSameLitTriangle) {
    const RkGePoint a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    ASSERT_EQ(mFrame->triangle(a, b, c, 0), 1);
    ASSERT_EQ(mFrame->triangleSmoothed(a, b, c, 0), 1);
    ASSERT_EQ(mFrame->triangleFromRecord(RkGiTriangleCorners{{a, b, c}}, 1), 1);
    ASSERT_EQ(mGeode->getNumDrawables(), 3u);
    for (unsigned int i = 0; i < 3; ++i) {
        const osg::Geometry* triangle = mGeode->getDrawable(i)->asGeometry();
        // Compares the vertex values with those of the first triangle, so the three corners must
        // arrive in the same order from separate points and from the record.
        EXPECT_EQ(verticesOf(triangle), verticesOf(mGeode->getDrawable(0)));
        // One normal serves the whole triangle, in the smoothed form as well.
        EXPECT_EQ(triangle->getNormalArray()->getBinding(), osg::Array::BIND_OVERALL);
    }
    EXPECT_NE(mGeode->getDrawable(2)->getStateSet(), nullptr) << "line mode";
    mFrame->clearEntityState();
    EXPECT_EQ(mFrame->triangle(a, b, c, 0), 0);
}

TEST_F(FacesAndImagesTest, ProjectionFromAboveCoversTheGeodeBounds) {
    // A geode of bounding radius 5 about the origin.
    osg::ref_ptr<osg::Geometry> span = new osg::Geometry();
    osg::ref_ptr<osg::Vec3Array> ends = new osg::Vec3Array();
    ends->push_back(osg::Vec3(-5, 0, 0));
    ends->push_back(osg::Vec3(5, 0, 0));
    span->setVertexArray(ends);
    span->addPrimitiveSet(new osg::DrawArrays(GL_LINES, 0, 2));
    mGeode->addDrawable(span);
    // The expected coordinates below are all derived from this radius, so it is confirmed first.
    ASSERT_EQ(mGeode->getBound().radius(), 5.0f);

    ASSERT_EQ(mFrame->projectTextureOrtho(mPicture.string().c_str()), 1);
    const osg::StateSet* state = mGeode->getStateSet();
    ASSERT_NE(state, nullptr);
    auto* texGen = dynamic_cast<const osg::TexGen*>(state->getTextureAttribute(1, osg::StateAttribute::TEXGEN));
    ASSERT_NE(texGen, nullptr);
    EXPECT_EQ(texGen->getMode(), osg::TexGen::OBJECT_LINEAR);
    EXPECT_NE(state->getTextureAttribute(1, osg::StateAttribute::TEXTURE), nullptr);
    // The projection uses texture unit 1 and leaves unit 0, where face images go, untouched.
    EXPECT_EQ(state->getTextureAttribute(0, osg::StateAttribute::TEXTURE), nullptr);
    // Q has to be generated like S, T and R, or the fourth coordinate of the projection would not
    // come from its plane.
    EXPECT_EQ(state->getTextureMode(1, GL_TEXTURE_GEN_Q), osg::StateAttribute::ON);
    // The orthographic volume -5..5 across, near 5 and far 10 from the eye
    // at height 10: its corners map to texture coordinates 0 and 1.
    auto coord = [&](osg::TexGen::Coord which, const osg::Vec3& p) {
        // The plane's value at p is the coordinate that OBJECT_LINEAR generates there. texGen is
        // captured by reference, so after it is fetched again below the same lambda reads the new
        // planes.
        return texGen->getPlane(which).distance(p);
    };
    // S runs from 0 at x = -5 to 1 at x = 5, and T does the same along y.
    EXPECT_NEAR(coord(osg::TexGen::S, osg::Vec3(-5, -5, 0)), 0.0, 1e-6);
    EXPECT_NEAR(coord(osg::TexGen::S, osg::Vec3(5, 5, 0)), 1.0, 1e-6);
    EXPECT_NEAR(coord(osg::TexGen::T, osg::Vec3(5, 5, 0)), 1.0, 1e-6);
    // Depth is measured from the eye at height 10: a point at z 5 is 5 away, the near side, and
    // gives 0; a point at z 0 is 10 away, the far side, and gives 1.
    EXPECT_NEAR(coord(osg::TexGen::R, osg::Vec3(0, 0, 5)), 0.0, 1e-6);
    EXPECT_NEAR(coord(osg::TexGen::R, osg::Vec3(0, 0, 0)), 1.0, 1e-6);

    // A rectangle of 4 × 2 seen along +z: its corners map to 0 and 1.
    ASSERT_EQ(mFrame->projectTextureRect(mPicture.string().c_str(), RkGePoint(0, 1, 0), RkGePoint(0, 0, 1), 4.0, 2.0,
                                         1.0),
              1);
    texGen = dynamic_cast<const osg::TexGen*>(state->getTextureAttribute(1, osg::StateAttribute::TEXGEN));
    ASSERT_NE(texGen, nullptr);
    // Half of 4 x 2 on either side of the origin puts the corners at (2, 1) and (-2, -1), which is
    // where 1 and 0 are expected.
    EXPECT_NEAR(coord(osg::TexGen::S, osg::Vec3(2, 1, 0)), 1.0, 1e-6);
    EXPECT_NEAR(coord(osg::TexGen::T, osg::Vec3(-2, -1, 0)), 0.0, 1e-6);
    EXPECT_NEAR(coord(osg::TexGen::R, osg::Vec3(0, 0, 5)), 0.0, 1e-6);

    EXPECT_EQ(mFrame->projectTextureOrtho((mFolder / "missing.png").string().c_str()), 0);
    mFrame->clearEntityState();
    EXPECT_EQ(mFrame->projectTextureOrtho(mPicture.string().c_str()), 0);
}

// boxTexture returns 0 whether or not its pictures could be read, so the result says nothing about
// success and the test looks at the state set instead.
TEST_F(FacesAndImagesTest, CubeMapsShowSixPicturesOrStayEmpty) {
    const std::string p = mPicture.string();
    const std::string missing = (mFolder / "missing.png").string();
    EXPECT_EQ(mFrame->boxTexture(p.c_str(), p.c_str(), p.c_str(), p.c_str(), p.c_str(), p.c_str()), 0);
    const osg::StateSet* state = mGeode->getStateSet();
    ASSERT_NE(state, nullptr);
    auto* cubeMap =
        dynamic_cast<const osg::TextureCubeMap*>(state->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
    ASSERT_NE(cubeMap, nullptr);
    for (unsigned int face = 0; face < 6; ++face) EXPECT_NE(cubeMap->getImage(face), nullptr) << face;
    auto* depth = dynamic_cast<const osg::Depth*>(state->getAttribute(osg::StateAttribute::DEPTH));
    ASSERT_NE(depth, nullptr);
    // The box is drawn whatever the depth buffer holds, so it depends on being drawn at the right
    // moment and not on its distance.
    EXPECT_EQ(depth->getFunction(), osg::Depth::ALWAYS);
    EXPECT_EQ(depth->getZFar(), 10000.0);
    // With culling on, the geode could be dropped when its bounds leave the view, and the
    // background would vanish with it.
    EXPECT_FALSE(mGeode->getCullingActive());

    // One unreadable picture: the state stands with an empty cube map.
    EXPECT_EQ(mFrame->boxTexture(p.c_str(), p.c_str(), missing.c_str(), p.c_str(), p.c_str(), p.c_str()), 0);
    ASSERT_NE(mGeode->getStateSet(), state);
    cubeMap = dynamic_cast<const osg::TextureCubeMap*>(
        mGeode->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
    ASSERT_NE(cubeMap, nullptr);
    // The unreadable picture was the third one, yet face 0 is empty too: the six pictures are
    // taken together or not at all.
    EXPECT_EQ(cubeMap->getImage(0), nullptr);

    // The sky form sits at depth 1 in the first bin.
    EXPECT_EQ(mFrame->boxTextureInBin(p.c_str(), p.c_str(), p.c_str(), p.c_str(), p.c_str(), 0), 0);
    // Bins are drawn in rising order, so -1 comes before the default bin 0 and the scene is
    // painted over the sky.
    EXPECT_EQ(mGeode->getStateSet()->getBinNumber(), -1);
    depth = dynamic_cast<const osg::Depth*>(mGeode->getStateSet()->getAttribute(osg::StateAttribute::DEPTH));
    ASSERT_NE(depth, nullptr);
    // A depth range that begins at 1 puts the sky on the far plane, behind everything nearer.
    EXPECT_EQ(depth->getZNear(), 1.0);

    // The cube-map box: a 70-unit box even with a picture missing.
    EXPECT_EQ(mFrame->skyBox(p.c_str(), p.c_str(), p.c_str(), missing.c_str(), p.c_str(), p.c_str()), 1);
    // The calls before this one set state and added no drawable, so the box is the first.
    ASSERT_EQ(mGeode->getNumDrawables(), 1u);
    auto* box = dynamic_cast<osg::ShapeDrawable*>(mGeode->getDrawable(0));
    ASSERT_NE(box, nullptr);
    // osg stores half lengths, so 35 on each axis makes the 70-unit box.
    EXPECT_EQ(static_cast<const osg::Box*>(box->getShape())->getHalfLengths(), osg::Vec3(35, 35, 35));
}

// ---- A rectangular face with its picture and windows, as drawn ----

using RectFacePictureTest = SessionTest;

// Runs the whole way from entity to pixels: a face with a wall picture and a window is handed
// over, drawn off-screen and saved to a file, and the pixels under chosen face points are read
// back.
TEST_F(RectFacePictureTest, TheFaceShowsItsPictureWithThePastedWindows) {
    ASSERT_TRUE(mSession->openOffscreenView()) << mSession->error();
    TestFolder folder;
    const std::filesystem::path wall = folder / "wall.png";
    const std::filesystem::path glass = folder / "glass.png";
    // The wall is mostly red and the glass mostly blue, so the dominant channel tells them apart.
    // The glass is 20 pixels square, which makes the window 20 x 20 face units at one pixel per
    // unit.
    ASSERT_TRUE(writePlainPicture(wall, 10, 220, 40, 30));
    ASSERT_TRUE(writePlainPicture(glass, 20, 30, 40, 220));

    // A 100 × 50 face in the xy plane; its face image 100 × 50 pixels with a
    // window at row 10, column 60 (face x 60..80, y 10..30).
    auto* face = new HvSpRectFace();
    const RkGePoint corners[4] = {RkGePoint(0, 0, 0), RkGePoint(100, 0, 0), RkGePoint(100, 50, 0), RkGePoint(0, 50, 0)};
    face->points(corners);
    face->width(100);
    face->height(50);
    face->Image_RectFace(wall.string().c_str());
    face->Image_Window(glass.string().c_str());
    MeshLists lists;
    // The point holds row and column, not x and y: row 10 is y 10 and column 60 is x 60.
    face->PointArray(lists.points({RkGePoint(10, 60, 0)}));
    addEntity(face);
    mSession->handOver();

    constexpr int kWidth = 400, kHeight = 300;
    RkGsView* view = mSession->view();
    // The eye is 150 above the middle of the face and looks straight down with +y up, so x runs to
    // the right in the picture and y upwards.
    view->setView(RkGePoint(50, 25, 150), RkGePoint(50, 25, 0), RkGeVector(0, 1, 0), 0.0, 0.0, 0);
    const std::filesystem::path picture = folder / "face.png";
    RkGsRect rect;
    rect.right = kWidth;
    rect.bottom = kHeight;
    ASSERT_TRUE(view->captureToFileAtSize(platform::utf8ToWide(picture.string()).c_str(), 0, 0, rect));
    osg::ref_ptr<osg::Image> image = scenefiles::readImageFile(picture.string());
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->s(), kWidth);

    const osg::Camera* camera = mSession->view()->kernel()->getCamera();
    // The picture has its own size, so the window matrix is built from that size and not taken
    // from the camera's viewport.
    osg::ref_ptr<osg::Viewport> viewport = new osg::Viewport(0, 0, kWidth, kHeight);
    // With row vectors the matrices apply from left to right: world to eye, eye to clip space,
    // clip space to pixels.
    const osg::Matrixd toWindow =
        camera->getViewMatrix() * camera->getProjectionMatrix() * viewport->computeWindowMatrix();
    auto shownAt = [&](double x, double y) {
        // Multiplying a Vec3d by a matrix also divides by w, so perspective is accounted for.
        // Window y and image rows both count from the bottom, so no flip is needed.
        const osg::Vec3d window = osg::Vec3d(x, y, 0) * toWindow;
        EXPECT_TRUE(window.x() >= 0 && window.x() < kWidth && window.y() >= 0 && window.y() < kHeight);
        return image->getColor(static_cast<unsigned>(window.x()), static_cast<unsigned>(window.y()));
    };
    // Compares channels with a margin and not with exact colours, because drawing and filtering
    // may shift the shade: 220 against 40 of 255 is a gap of about 0.7, well over 0.3.
    auto isWall = [](const osg::Vec4& c) { return c.r() > c.b() + 0.3f && c.r() > c.g() + 0.3f; };
    auto isGlass = [](const osg::Vec4& c) { return c.b() > c.r() + 0.3f && c.b() > c.g() + 0.3f; };
    // (55, 20) lies 5 units left of the window at the window's own height, so a window pasted too
    // far left would show here.
    for (auto [x, y] : std::initializer_list<std::pair<double, double>>{{20, 40}, {50, 5}, {90, 40}, {55, 20}})
        EXPECT_TRUE(isWall(shownAt(x, y))) << x << "," << y;
    // The middle of the window, then points 2 units inside two opposite corners of the range 60 to
    // 80 by 10 to 30, which pin down its size and place.
    for (auto [x, y] : std::initializer_list<std::pair<double, double>>{{70, 20}, {62, 12}, {78, 28}})
        EXPECT_TRUE(isGlass(shownAt(x, y))) << x << "," << y;
}

}  // namespace
