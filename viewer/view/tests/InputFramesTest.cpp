// The frames that input to the 3-D view draws, counted at the main camera's
// last draw: a click that picks an entity and Escape draw one frame each (the
// press's; letting go of the button or the key changes nothing), and that
// frame is the picture the view shows when drawn anew. Input that changes the
// view as it ends still draws on the release: the rubber band of a box
// selection goes and the caught entities show selected, the section box's
// dragger lets go; an orbit drag draws at every step and its last frame is
// the view as it stands.
#include "viewer/view/tests/InteractionTestSupport.h"

#include "viewer/view/CStrataviewView.h"

#include "graphics/gs_osg/RkVnOsgModelObject.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "graphics/handlers/CHandleStatusControl.h"

#include <osg/Camera>
#include <osg/Image>
#include <osg/RenderInfo>

#include <mutex>

namespace {

using namespace ribbon_commands;

using Names = std::set<std::wstring>;

// Counts the main camera's frames and keeps the picture of the last one.
class FrameRecorder : public osg::Camera::DrawCallback {
public:
    void operator()(osg::RenderInfo& info) const override {
        std::lock_guard<std::mutex> lock(mMutex);
        ++mFrames;
        const osg::Camera* camera = info.getCurrentCamera();
        const osg::Viewport* viewport = camera ? camera->getViewport() : nullptr;
        if (!viewport) return;
        mLast = new osg::Image();
        mLast->readPixels(int(viewport->x()), int(viewport->y()), int(viewport->width()), int(viewport->height()),
                          GL_RGB, GL_UNSIGNED_BYTE);
    }
    int frames() const {
        std::lock_guard<std::mutex> lock(mMutex);
        return mFrames;
    }
    // The last frame's picture, top row first; null before one was drawn.
    QImage last() const {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLast ? pictureOfFrame(*mLast) : QImage();
    }

private:
    mutable std::mutex mMutex;
    mutable int mFrames = 0;
    mutable osg::ref_ptr<osg::Image> mLast;
};

class InputFrames : public InteractionTest {
protected:
    void SetUp() override {
        InteractionTest::SetUp();
        if (HasFatalFailure()) return;
        mRecorder = new FrameRecorder();
        kernel().getCamera()->addFinalDrawCallback(mRecorder);
    }
    void TearDown() override {
        if (mRecorder) kernel().getCamera()->removeFinalDrawCallback(mRecorder);
        InteractionTest::TearDown();
    }

    // The frames drawn while `input` is given and handled.
    int framesOf(const std::function<void()>& input) {
        const int before = mRecorder->frames();
        input();
        return mRecorder->frames() - before;
    }
    // The last frame the input drew is what the view shows drawn anew.
    void expectLastFrameIsTheView() {
        const QImage shown = mRecorder->last();
        ASSERT_FALSE(shown.isNull());
        const QImage drawn = picture();
        EXPECT_EQ(differingPixels(shown, drawn), 0);
    }

    osg::ref_ptr<FrameRecorder> mRecorder;
};

TEST_F(InputFrames, AClickThatPicksAnEntityDrawsOneFrameShowingItSelected) {
    struct Case {
        const char* what;
        int mode;
        osg::Vec3d point;
        Names selected;
    };
    const Case cases[] = {
        {"pick mode, a borehole", kPickMode, {0, 15, 1.5}, {L"钻孔ZK5"}},
        {"pick mode, a second borehole joins", kPickMode, {0, -15, 1.5}, {L"钻孔ZK5", L"钻孔ZK2"}},
        {"single pick, a wall alone", kSinglePickMode, {0, 6, 1.0}, {L"基坑北墙"}},
    };
    lookFrom(kLookFromTop);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run(c.mode);
        const QPoint at = pixelOf(c.point);
        EXPECT_EQ(framesOf([&] { press(at, Qt::LeftButton); }), 1);
        EXPECT_EQ(framesOf([&] { release(at, Qt::LeftButton); }), 0);
        EXPECT_EQ(selectedNames(), c.selected);
        expectLastFrameIsTheView();
    }
}

TEST_F(InputFrames, EscapeDrawsOneFrameShowingNothingSelected) {
    lookFrom(kLookFromTop);
    run(kPickMode);
    click(pixelOf({0, 15, 1.5}));
    click(pixelOf({0, -15, 1.5}));
    ASSERT_EQ(selectedNames(), (Names{L"钻孔ZK5", L"钻孔ZK2"}));
    view().setFocus();
    EXPECT_EQ(framesOf([&] { keyDown(view(), Qt::Key_Escape); }), 1);
    EXPECT_EQ(framesOf([&] { keyUp(view(), Qt::Key_Escape); }), 0);
    EXPECT_TRUE(selectedNames().empty());
    expectLastFrameIsTheView();
}

TEST_F(InputFrames, ABoxSelectionDrawsOnTheReleaseWithoutItsBand) {
    lookFrom(kLookFromTop);
    run(kFrameSelectMode);
    QRectF box = widgetRect(extentsOf(entityNamed(L"钻孔ZK1"))).united(widgetRect(extentsOf(entityNamed(L"钻孔ZK4"))));
    box.adjust(-8, -8, 8, 8);
    const QPoint from = box.topLeft().toPoint();
    const QPoint to = box.bottomRight().toPoint();
    press(from, Qt::LeftButton);
    moveTo((from + to) / 2, Qt::LeftButton);
    moveTo(to, Qt::LeftButton);
    const QImage withBand = mRecorder->last();
    EXPECT_EQ(framesOf([&] { release(to, Qt::LeftButton); }), 1);
    EXPECT_EQ(selectedNames(), (Names{L"钻孔ZK1", L"钻孔ZK4"}));
    EXPECT_GT(differingPixels(withBand, mRecorder->last()), 0);
    expectLastFrameIsTheView();
}

TEST_F(InputFrames, ADragOfTheSectionBoxDrawsOnTheReleaseAndEndsOnTheViewAsItStands) {
    lookFrom(kLookFromSouthWest);
    clickRibbonButton(kSectionToggle);
    ASSERT_EQ(status().GetClipBoxState(), 1);
    // Ctrl and a drag of the box's top face (0.1 above the boreholes' tops)
    // to the right: the box moves along its top and cuts the model.
    const QPoint from = pixelOf(osg::Vec3d(0, 0, 1.6));
    const QPoint to = from + QPoint(160, 0);
    constexpr int kSteps = 4;
    press(from, Qt::LeftButton, Qt::ControlModifier);
    for (int step = 1; step <= kSteps; ++step)
        moveTo(from + (to - from) * step / kSteps, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(framesOf([&] { release(to, Qt::LeftButton, Qt::ControlModifier); }), 1);
    EXPECT_GT(kernel().modelObject()->clipTransform()->getMatrix().getTrans().length(), 5.0);
    expectLastFrameIsTheView();
}

TEST_F(InputFrames, AnOrbitDragDrawsEveryStepAndEndsOnTheViewAsItStands) {
    lookFrom(kLookFromSouthWest);
    run(kConstrainedOrbit);
    ASSERT_EQ(*status().GetOperationModePtr(), CHandleStatusControl::kVerticalAxisRotate);
    const QPoint centre(view().width() / 2, view().height() / 2);
    const osg::Matrixd before = viewMatrix();
    constexpr int kSteps = 4;
    EXPECT_GE(framesOf([&] { drag(centre, centre + QPoint(100, 0), Qt::LeftButton, {}, kSteps); }), 1 + kSteps);
    EXPECT_NE(viewMatrix(), before);
    expectLastFrameIsTheView();
}

}  // namespace
