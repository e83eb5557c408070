// The entity geode that culls a box's six face drawables as one geometry:
// what the cull visitor hands over for drawing, against the same faces in a
// plain geode; and its scene file, that of the plain geode.
#include "GraphicsTestSupport.h"

#include "graphics/gs_osg/BoxMergingGeode.h"
#include "graphics/gs_osg/RkVistacoreDraw.h"
#include "graphics/gs_osg/RkVistacoreGeometry.h"
#include "graphics/gs_osg/SceneFiles.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>
#include <osg/Geode>
#include <osg/Geometry>

#include <fstream>
#include <functional>
#include <sstream>

namespace {

// Boxes of 2 × 4 × 1 drawn into an entity's geode.
class BoxMergingGeodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        mFrame->setEntityGroup(mGroup);
        mFrame->setCurrentGeode(mGeode);
    }
    bool drawBox(const RkGePoint& base = RkGePoint(0, 0, 0)) { return mFrame->box(base, 2, 4, 1, 0) == 1; }
    // The same children in a plain geode in the merging geode's place.
    osg::ref_ptr<osg::Geode> plainInstead() {
        osg::ref_ptr<osg::Geode> plain = new osg::Geode();
        for (unsigned int i = 0; i < mGeode->getNumChildren(); ++i) plain->addChild(mGeode->getChild(i));
        mGroup->replaceChild(mGeode.get(), plain.get());
        return plain;
    }

    RkVistacoreDraw mDraw;
    RkVistacoreGeometry* mFrame = mDraw.geometryFrame();
    osg::ref_ptr<osg::Group> mGroup = new osg::Group();
    osg::ref_ptr<BoxMergingGeode> mGeode = new BoxMergingGeode();
};

// A line of two points, a drawable that is no box face.
osg::ref_ptr<osg::Geometry> line() {
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
    osg::ref_ptr<osg::Vec3Array> points = new osg::Vec3Array();
    points->push_back(osg::Vec3(0, 0, 0));
    points->push_back(osg::Vec3(1, 1, 1));
    geometry->setVertexArray(points);
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_LINES, 0, 2));
    return geometry;
}

const osg::Vec4 kRed(1, 0, 0, 1);

struct View {
    osg::Matrix view;
    osg::Matrix projection;
};
// From the front and above, the whole box in sight.
const View kFullView{osg::Matrix::lookAt(osg::Vec3d(6, -12, 8), osg::Vec3d(0, 0, 0.5f), osg::Vec3d(0, 0, 1)),
                     osg::Matrix::perspective(40.0, 800.0 / 600.0, 1.0, 100.0)};
// Straight from the front, only x from -0.5 to 0.5 in sight: the side faces
// at x = ±1 lie outside.
const View kNarrowView{osg::Matrix::lookAt(osg::Vec3d(0, -10, 0.5f), osg::Vec3d(0, 0, 0.5f), osg::Vec3d(0, 0, 1)),
                       osg::Matrix::ortho(-0.5, 0.5, -1.0, 2.0, 1.0, 100.0)};
// Looking along (1, -1, 0) with the right edge of the view in the plane
// x + y + z = 3.5: the plane cuts the corner (1, 2, 1) off the box, so the
// box is not wholly in sight, yet every face shows in part.
const View kCornerCutView{osg::Matrix::lookAt(osg::Vec3d(-7.0710678, 7.0710678, 0.5), osg::Vec3d(0, 0, 0.5),
                                              osg::Vec3d(1, 1, -2)),
                          osg::Matrix::ortho(-5.0, 1.7320508, -5.0, 5.0, 1.0, 100.0)};
// From inside the box, looking along y: the face at y = -2 lies behind the eye.
const View kInsideView{osg::Matrix::lookAt(osg::Vec3d(0, 0, 0.5f), osg::Vec3d(0, 1, 0.5f), osg::Vec3d(0, 0, 1)),
                       osg::Matrix::ortho(-5.0, 5.0, -5.0, 5.0, 1.0, 100.0)};

TEST_F(BoxMergingGeodeTest, TheOneGeometryIsDrawnOnlyWhereItLooksTheSameAsTheFaces) {
    struct Case {
        const char* what;
        std::function<void(osg::Geode&)> change;
        View view;
        bool asOne;
    };
    const Case cases[] = {
        {"in full view", [](osg::Geode&) {}, kFullView, true},
        {"with a drawable before and after the box",
         [](osg::Geode& geode) {
             geode.insertChild(0, line());
             geode.addDrawable(line());
         },
         kFullView, true},
        {"a face with a state set of its own",
         [](osg::Geode& geode) { geode.getDrawable(4)->getOrCreateStateSet(); }, kFullView, false},
        {"a face with colours of its own",
         [](osg::Geode& geode) {
             geode.getDrawable(2)->asGeometry()->setColorArray(new osg::Vec4Array(1, &kRed),
                                                               osg::Array::BIND_OVERALL);
         },
         kFullView, false},
        {"a face masked off", [](osg::Geode& geode) { geode.getDrawable(5)->setNodeMask(0); }, kFullView, false},
        {"the faces out of their order",
         [](osg::Geode& geode) {
             osg::ref_ptr<osg::Drawable> first = geode.getDrawable(0);
             geode.removeDrawable(first.get());
             geode.addDrawable(first.get());
         },
         kFullView, false},
        {"a face taken away", [](osg::Geode& geode) { geode.removeDrawables(3, 1); }, kFullView, false},
        {"a depth-sorted bin",
         [](osg::Geode& geode) { geode.getOrCreateStateSet()->setRenderingHint(osg::StateSet::TRANSPARENT_BIN); },
         kFullView, false},
        {"faces outside the view", [](osg::Geode&) {}, kNarrowView, false},
        {"the box cut by the edge of the view, each face in part in sight", [](osg::Geode&) {}, kCornerCutView,
         true},
        {"a face behind the eye", [](osg::Geode&) {}, kInsideView, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mGroup = new osg::Group();
        mGeode = new BoxMergingGeode();
        SetUp();
        ASSERT_TRUE(drawBox());
        const osg::Geometry* merged = mGeode->mergedFacesOf(mGeode->getDrawable(0));
        ASSERT_NE(merged, nullptr);
        std::vector<const osg::Drawable*> faces;
        for (unsigned int i = 0; i < 6; ++i) faces.push_back(mGeode->getDrawable(i));
        c.change(*mGeode);

        std::pair<double, double> nearFar;
        const std::vector<CulledDrawable> culled = culledDrawables(mGroup.get(), c.view.view, c.view.projection, &nearFar);
        osg::ref_ptr<osg::Geode> plain = plainInstead();
        std::pair<double, double> faceByFaceNearFar;
        const std::vector<CulledDrawable> faceByFace =
            culledDrawables(mGroup.get(), c.view.view, c.view.projection, &faceByFaceNearFar);

        // Face by face, then with the one geometry at the first face's place.
        std::vector<const osg::Drawable*> expected;
        for (const CulledDrawable& drawn : faceByFace) {
            const auto face = std::find(faces.begin(), faces.end(), drawn.drawable);
            if (!c.asOne || face == faces.end())
                expected.push_back(drawn.drawable);
            else if (face == faces.begin())
                expected.push_back(merged);
        }
        std::vector<const osg::Drawable*> drawn;
        for (const CulledDrawable& d : culled) drawn.push_back(d.drawable);
        EXPECT_EQ(drawn, expected);
        EXPECT_EQ(timesCulled(culled, merged), c.asOne ? 1u : 0u);
        EXPECT_EQ(nearFar, faceByFaceNearFar);
        EXPECT_GE(faceByFace.size(), 1u);
    }
}

TEST_F(BoxMergingGeodeTest, EachBoxOfAGeodeHasItsOwnGeometry) {
    ASSERT_TRUE(drawBox());
    ASSERT_TRUE(drawBox(RkGePoint(5, 0, 0)));
    ASSERT_EQ(mGeode->getNumDrawables(), 12u);
    const osg::Geometry* first = mGeode->mergedFacesOf(mGeode->getDrawable(0));
    const osg::Geometry* second = mGeode->mergedFacesOf(mGeode->getDrawable(6));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(mGeode->mergedFacesOf(mGeode->getDrawable(1)), nullptr);
    const std::vector<CulledDrawable> culled = culledDrawables(mGroup.get());
    ASSERT_EQ(culled.size(), 2u);
    EXPECT_EQ(culled[0].drawable, first);
    EXPECT_EQ(culled[1].drawable, second);
    // The geode's bounds are those of its twelve faces.
    EXPECT_EQ(mGeode->getBoundingBox()._min, osg::Vec3(-1, -2, 0));
    EXPECT_EQ(mGeode->getBoundingBox()._max, osg::Vec3(6, 2, 1));

    // The first box's faces moved behind the second's: each box is still found and drawn as one.
    std::vector<osg::ref_ptr<osg::Drawable>> firstFaces;
    for (unsigned int i = 0; i < 6; ++i) firstFaces.push_back(mGeode->getDrawable(i));
    mGeode->removeDrawables(0, 6);
    for (const osg::ref_ptr<osg::Drawable>& face : firstFaces) mGeode->addDrawable(face.get());
    const std::vector<CulledDrawable> reordered = culledDrawables(mGroup.get());
    ASSERT_EQ(reordered.size(), 2u);
    EXPECT_EQ(reordered[0].drawable, second);
    EXPECT_EQ(reordered[1].drawable, first);
}

TEST_F(BoxMergingGeodeTest, OnlyPlainQuadsInAnEntityGeodeAreMerged) {
    // A plain geode, as a caller may hand the frame, keeps its faces.
    osg::ref_ptr<osg::Geode> plain = new osg::Geode();
    mFrame->setCurrentGeode(plain);
    ASSERT_TRUE(drawBox());
    EXPECT_EQ(plain->getNumDrawables(), 6u);
    EXPECT_EQ(culledDrawables(plain.get()).size(), 6u);

    // Fewer than six drawables, or six that are not plain quads, get nothing.
    osg::ref_ptr<BoxMergingGeode> lines = new BoxMergingGeode();
    EXPECT_FALSE(lines->addLastBox());
    for (int i = 0; i < 6; ++i) lines->addDrawable(line());
    EXPECT_FALSE(lines->addLastBox());
    EXPECT_EQ(lines->mergedFacesOf(lines->getDrawable(0)), nullptr);
    EXPECT_EQ(culledDrawables(lines.get()).size(), 6u);
}

TEST_F(BoxMergingGeodeTest, ASceneFileHoldsThePlainGeodeOfTheFaces) {
    ASSERT_TRUE(drawBox());
    ASSERT_NE(mGeode->mergedFacesOf(mGeode->getDrawable(0)), nullptr);
    TestFolder folder;
    auto bytesOf = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    };
    ASSERT_TRUE(writeSceneNode(*mGroup, folder.path() / "merging.osgb"));
    plainInstead();
    ASSERT_TRUE(writeSceneNode(*mGroup, folder.path() / "plain.osgb"));
    const std::string merging = bytesOf(folder.path() / "merging.osgb");
    EXPECT_FALSE(merging.empty());
    EXPECT_EQ(merging, bytesOf(folder.path() / "plain.osgb"));

    osg::ref_ptr<osg::Node> read = readSceneFile(folder.path() / "merging.osgb");
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->asGroup(), nullptr);
    ASSERT_GE(read->asGroup()->getNumChildren(), 1u);
    osg::Geode* geode = read->asGroup()->getChild(0)->asGeode();
    ASSERT_NE(geode, nullptr);
    EXPECT_EQ(std::string(geode->className()), "Geode");
    EXPECT_EQ(geode->getNumDrawables(), 6u);
}

}  // namespace

