// The clip-box handler on a kernel's scene roots (never realised): the
// handler reads the clip-box state of its own status control at each event.
#include "graphics/gs_osg/RkVnOsgModelObject.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "graphics/handlers/CHandleStatusControl.h"
#include "graphics/handlers/DragHandlers.h"

#include <gtest/gtest.h>

#include <osg/Geode>
#include <osg/ShapeDrawable>

namespace {

// The three sizes are full edge lengths, not half ones: centre (1, 2, 3) with 2, 4, 6 spans (0, 0,
// 0) to (2, 4, 6).
osg::ref_ptr<osg::Geode> clipTestBox(const osg::Vec3& centre, float dx, float dy, float dz) {
    osg::ref_ptr<osg::Geode> geode = new osg::Geode();
    geode->addDrawable(new osg::ShapeDrawable(new osg::Box(centre, dx, dy, dz)));
    return geode;
}

// Tests steer the handler only through mStatus and FRAME events, then read the result from the
// clip node and dragger it was given. Both are raw pointers fetched from the current kernel's
// model object, so SetUp has to fetch them again whenever it makes a new kernel.
class DragCliphandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        mKernel = new RkVnOsgViewKernelGs();
        mKernel->setUpScene();
        RkVnOsgModelObject* model = mKernel->modelObject();
        ASSERT_NE(model, nullptr);
        mClipNode = model->clipNode();
        mDragger = model->dragger();
        mHandler = new DragCliphandler(mKernel, model->sceneGroup(), mDragger, mClipNode);
        mHandler->setStatusControl(&mStatus);
        mHandler->setEnabled(true);
    }
    void TearDown() override { mKernel = nullptr; }

    // The state is stored before the event is sent, because the handler reads it while handling
    // the event. Sending the same state twice imitates a state that is held over several frames.
    // The event must come back unhandled (false).
    void frameWithState(int state) {
        mStatus.SetClipBoxState(state);
        osg::ref_ptr<osgGA::GUIEventAdapter> frame = new osgGA::GUIEventAdapter();
        frame->setEventType(osgGA::GUIEventAdapter::FRAME);
        EXPECT_FALSE(mHandler->handle(*frame, *mKernel));
    }
    // The six planes' coefficients, in plane-number order.
    std::vector<osg::Vec4d> planes() const {
        std::vector<osg::Vec4d> out;
        for (unsigned i = 0; i < mClipNode->getNumClipPlanes(); ++i) {
            // expectBox compares by index, so the plane at index i must also carry number i.
            EXPECT_EQ(mClipNode->getClipPlane(i)->getClipPlaneNum(), i);
            out.push_back(mClipNode->getClipPlane(i)->getClipPlane());
        }
        return out;
    }
    // A clip plane (a, b, c, d) keeps the points where ax + by + cz + d >= 0. With low x = -0.1
    // and high x = 2.1 the first pair is (1, 0, 0, 0.1) and (-1, 0, 0, 2.1), which keeps -0.1 <= x
    // <= 2.1.
    void expectBox(const osg::Vec3d& low, const osg::Vec3d& high) {
        const std::vector<osg::Vec4d> wanted = {{1, 0, 0, -low.x()}, {-1, 0, 0, high.x()}, {0, 1, 0, -low.y()},
                                                {0, -1, 0, high.y()}, {0, 0, 1, -low.z()}, {0, 0, -1, high.z()}};
        const std::vector<osg::Vec4d> got = planes();
        // The loop below indexes both lists by the wanted size, so a shorter result has to stop
        // here.
        ASSERT_EQ(got.size(), wanted.size());
        for (size_t i = 0; i < wanted.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR((got[i] - wanted[i]).length(), 0.0, 1e-5);
        }
        // OSG multiplies row vectors from the left, so the scale acts first and the move second.
        // For x from -0.1 to 2.1 the scale is 2.2 and the centre 1: a unit cube's face at 0.5
        // lands on 0.5 * 2.2 + 1 = 2.1.
        const osg::Matrixd expected = osg::Matrixd::scale(high - low) * osg::Matrixd::translate((low + high) / 2);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(mDragger->getMatrix()(r, c), expected(r, c), 1e-5);
    }

    osg::ref_ptr<RkVnOsgViewKernelGs> mKernel;
    CHandleStatusControl mStatus;
    osg::ClipNode* mClipNode = nullptr;
    osgManipulator::TabBoxTrackballDragger* mDragger = nullptr;
    osg::ref_ptr<DragCliphandler> mHandler;
};

TEST_F(DragCliphandlerTest, StartingPutsTheBoxJustOutsideTheModelOnceWhileTheStateIsHeld) {
    mKernel->sceneGroup()->addChild(clipTestBox(osg::Vec3(1, 2, 3), 2, 4, 6));
    frameWithState(DragCliphandler::kClipStart);
    EXPECT_TRUE(mHandler->started());
    // The model spans (0, 0, 0) to (2, 4, 6), and the box stands 0.1 outside it on each side.
    expectBox(osg::Vec3d(-0.1, -0.1, -0.1), osg::Vec3d(2.1, 4.1, 6.1));
    EXPECT_FALSE(mClipNode->isCullingActive());
    EXPECT_EQ(mClipNode->getNodeMask(), 1u);
    EXPECT_EQ(mDragger->getNodeMask(), 1u);

    // Held: the model grows, the box stays.
    mKernel->sceneGroup()->addChild(clipTestBox(osg::Vec3(20, 0, 0), 2, 2, 2));
    // Measuring again here would stretch the box to x = 21.1, so the unchanged box shows that a
    // held state does not restart it.
    frameWithState(DragCliphandler::kClipStart);
    expectBox(osg::Vec3d(-0.1, -0.1, -0.1), osg::Vec3d(2.1, 4.1, 6.1));

    // Ending puts the dragged box back and hides the dragger; starting again
    // measures the model as it is now.
    mClipNode->getParent(0)->asTransform()->asMatrixTransform()->setMatrix(osg::Matrixd::translate(5, 0, 0));
    frameWithState(DragCliphandler::kClipEnd);
    EXPECT_FALSE(mHandler->started());
    EXPECT_EQ(mDragger->getNodeMask(), 0u);
    EXPECT_TRUE(mClipNode->getParent(0)->asTransform()->asMatrixTransform()->getMatrix().isIdentity());
    // Nothing is cut any more: the planes are gone, and their modes with them.
    EXPECT_EQ(mClipNode->getNumClipPlanes(), 0u);
    // A state set answers INHERIT for a mode it does not hold, so this tells a removed mode from
    // one merely switched off.
    EXPECT_EQ(mClipNode->getStateSet()->getMode(GL_CLIP_PLANE0), osg::StateAttribute::INHERIT);
    // A repeated end must leave the dragger hidden.
    frameWithState(DragCliphandler::kClipEnd);
    EXPECT_EQ(mDragger->getNodeMask(), 0u);
    frameWithState(DragCliphandler::kClipStart);
    // The second box spans (19, -1, -1) to (21, 1, 1). Joined with the first, the model reaches
    // from (0, -1, -1) to (21, 4, 6), and the margin of 0.1 is added around that.
    expectBox(osg::Vec3d(-0.1, -1.1, -1.1), osg::Vec3d(21.1, 4.1, 6.1));
}

TEST_F(DragCliphandlerTest, AModelOfOnePointOrNoneGetsABoxOfTwiceTheMargin) {
    struct Case {
        const char* what;
        bool point;
        osg::Vec3d centre;
    };
    const Case cases[] = {{"one point", true, osg::Vec3d(4, 5, 6)}, {"empty", false, osg::Vec3d()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a scene without the previous case's geometry, so the kernel and handler
        // are replaced. mStatus is kept and still holds the start state after the first case; the
        // new handler has to start from it all the same.
        SetUp();
        if (c.point) {
            osg::ref_ptr<osg::Geometry> point = new osg::Geometry();
            osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
            vertices->push_back(osg::Vec3(c.centre));
            point->setVertexArray(vertices);
            point->addPrimitiveSet(new osg::DrawArrays(GL_POINTS, 0, 1));
            osg::ref_ptr<osg::Geode> geode = new osg::Geode();
            geode->addDrawable(point);
            mKernel->sceneGroup()->addChild(geode);
        }
        frameWithState(DragCliphandler::kClipStart);
        const osg::Vec3d margin(0.1, 0.1, 0.1);
        // With no extent to measure, the margin alone gives the size: the point at (4, 5, 6) gets
        // x from 3.9 to 4.1, and the empty model gets a box of edge 0.2 around the origin.
        expectBox(c.centre - margin, c.centre + margin);
    }
}

TEST_F(DragCliphandlerTest, WithoutStatusControlOrWhileOffNothingHappens) {
    mKernel->sceneGroup()->addChild(clipTestBox(osg::Vec3(), 2, 2, 2));
    mHandler->setEnabled(false);
    frameWithState(DragCliphandler::kClipStart);
    // The two conditions are tried apart: first off with a status control, then on without one.
    // The start state stays set in mStatus throughout, so only the handler's own settings hold it
    // back.
    mHandler->setEnabled(true);
    mHandler->setStatusControl(nullptr);
    frameWithState(DragCliphandler::kClipStart);
    EXPECT_FALSE(mHandler->started());
    EXPECT_EQ(mDragger->getNodeMask(), 0u);
    EXPECT_EQ(mClipNode->getNumClipPlanes(), 0u);
}

}  // namespace
