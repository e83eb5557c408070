// The interaction-mode texts that the view sends, served by the graphics
// library in the running program: each runs and leaves the handler status
// flags that the view's handlers and camera manipulator act on; the render
// mode takes turns, OPER_ZOOM fits the model, and the path follower and the
// camera-path replay start only with a path.
#include "viewer/view/tests/InteractionTestSupport.h"

#include "database/HvRxDocClient.h"
#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "graphics/handlers/CHandleStatusControl.h"
#include "graphics/handlers/CameraPathHandler.h"
#include "graphics/handlers/ScenePicks.h"
#include "platform/os/TextCodec.h"
#include "runtime/HvEdCommandLine.h"

#include <cmath>
#include <fstream>

namespace {

using Control = CHandleStatusControl;

class InteractionModeCommands : public InteractionTest {};

TEST_F(InteractionModeCommands, EachModeTextRunsAndSetsTheFlagsTheHandlersReadForIt) {
    struct Case {
        const wchar_t* line;
        int operationMode;
        int escapeAction;
        int manipulatorMode;
        bool continuous;
    };
    // The texts exactly as the view sends them (two with a trailing blank).
    const Case cases[] = {
        {L"ModePick", Control::kPick, Control::kEscapeClears, 0, false},
        {L"ModeRaidoPick", Control::kSinglePick, Control::kEscapeClears, 0, false},
        {L"ModeFrameSaw", Control::kFrameSelect, Control::kEscapeClears, 0, false},
        {L"ModeFrameScale ", Control::kFrameZoom, Control::kEscapeClears, 0, false},
        {L"ModeTrans ", Control::kPan, Control::kEscapeClears, 0, false},
        {L"ModeadjustEye", Control::kZoomToRotatePoint, Control::kEscapeClears, 0, false},
        {L"ModeDynamicRotate", Control::kFreeRotate, Control::kEscapeClears, 0, false},
        // Walking keeps the left button's operation and draws continuously.
        {L"Mode_3DWalk", Control::kFreeRotate, Control::kEscapeClears, 1, true},
        {L"ModeEngageRotate", Control::kVerticalAxisRotate, Control::kEscapeClears, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::wideToUtf8(c.line));
        EXPECT_EQ(hvedCommand(c.line), kHvedCommandRan);
        EXPECT_EQ(*status().GetOperationModePtr(), c.operationMode);
        EXPECT_EQ(*status().GetEscapeActionPtr(), c.escapeAction);
        EXPECT_EQ(status().GetManipulatorMode(), c.manipulatorMode);
        EXPECT_EQ(status().GetAuxFlag(), c.continuous);
        EXPECT_EQ(status().GetPickStyle(), 3);
    }

    // The section box, the camera-path recorder.
    const std::pair<const wchar_t*, int> clipCases[] = {
        {L"Drag_Start", 1}, {L"Drag_Stop", 3}, {L"StartPlaneClip", 1}, {L"Drag_Stop", 3}};
    for (const auto& [line, state] : clipCases) {
        EXPECT_EQ(hvedCommand(line), kHvedCommandRan);
        EXPECT_EQ(status().GetClipBoxState(), state) << platform::wideToUtf8(line);
    }
    EXPECT_EQ(hvedCommand(L"CameraPath_Start"), kHvedCommandRan);
    EXPECT_EQ(status().GetAuxValue(), 1);
    EXPECT_TRUE(status().GetAuxFlag());
    EXPECT_EQ(hvedCommand(L"CameraPath_End"), kHvedCommandRan);
    EXPECT_EQ(status().GetAuxValue(), 2);
    EXPECT_FALSE(status().GetAuxFlag());
    // The render mode takes turns: wireframe, then filled again.
    EXPECT_EQ(hvedCommand(L"ModeShader"), kHvedCommandRan);
    EXPECT_EQ(graphicsView().workMode(), 2);
    EXPECT_EQ(hvedCommand(L"ModeShader"), kHvedCommandRan);
    EXPECT_EQ(graphicsView().workMode(), 8);
    // A text no module serves still answers that no command has the name.
    EXPECT_EQ(hvedCommand(L"ModeNoSuchMode"), kHvedCommandUnknown);
}

TEST_F(InteractionModeCommands, OperZoomBringsTheWholeModelIntoTheView) {
    run(ribbon_commands::kLookFromSouthWest);
    run(ribbon_commands::kPanMode);
    const QPoint middle(view().width() / 2, view().height() / 2);
    drag(middle, middle + QPoint(view().width() / 2, 0), Qt::LeftButton, {}, 2);
    RkDbExtents model;
    ASSERT_TRUE(getModelExtents(model));
    const QRectF widget(0, 0, view().width(), view().height());
    ASSERT_FALSE(widget.contains(widgetRect(model)));
    EXPECT_EQ(hvedCommand(L"OPER_ZOOM"), kHvedCommandRan);
    EXPECT_TRUE(widget.adjusted(-1, -1, 1, 1).contains(widgetRect(model)));
}

TEST_F(InteractionModeCommands, PathsAreFollowedAndReplayedOnlyWhenThereIsOne) {
    // Nothing to follow or replay: the camera stays with the orbiting manipulator.
    EXPECT_EQ(hvedCommand(L"Mode_3DWALKBYPATH"), kHvedCommandRan);
    EXPECT_EQ(status().GetManipulatorMode(), 0);
    EXPECT_EQ(hvedCommand(L"CameraPath_PlayBack"), kHvedCommandRan);
    EXPECT_EQ(status().GetManipulatorMode(), 0);

    // A camera path recorded while the view pans replays with the camera-path
    // manipulator, which takes the camera onto it.
    run(ribbon_commands::kLookFromSouthWest);
    run(ribbon_commands::kPanMode);
    EXPECT_EQ(hvedCommand(L"CameraPath_Start"), kHvedCommandRan);
    // The recorder samples the frames that the view now draws continuously:
    // each step of the drag waits for one.
    const auto samples = [&] {
        // The rendering thread's frames add to the path: read between them.
        HvSceneChangeScope drawingHeld;
        return kernel().cameraPathHandler()->path()->getTimeControlPointMap().size();
    };
    const QPoint middle(view().width() / 2, view().height() / 2);
    press(middle, Qt::LeftButton);
    for (int step = 1; step <= 3; ++step) {
        const size_t before = samples();
        moveTo(middle + QPoint(60 * step, 0), Qt::LeftButton);
        EXPECT_TRUE(waitFor([&] { return samples() > before; }));
    }
    release(middle + QPoint(180, 0), Qt::LeftButton);
    EXPECT_EQ(hvedCommand(L"CameraPath_End"), kHvedCommandRan);
    const osg::AnimationPath::TimeControlPointMap recorded =
        kernel().cameraPathHandler()->path()->getTimeControlPointMap();
    ASSERT_GE(recorded.size(), 3u);
    const osg::Vec3d first = recorded.begin()->second.getPosition();
    const osg::Vec3d last = recorded.rbegin()->second.getPosition();
    ASSERT_GT((last - first).length(), 1.0);
    run(ribbon_commands::kLookFromTop);
    ASSERT_GT((eye() - first).length(), 10.0);
    EXPECT_EQ(hvedCommand(L"CameraPath_PlayBack"), kHvedCommandRan);
    EXPECT_EQ(status().GetManipulatorMode(), 3);
    // The replay runs along the recorded pan, between its ends.
    EXPECT_TRUE(waitFor([&] {
        return (eye() - first).length() + (eye() - last).length() < (last - first).length() + 1e-3;
    }));
    EXPECT_EQ(hvedCommand(L"CameraPath_EndPlayBack"), kHvedCommandRan);
    EXPECT_EQ(status().GetManipulatorMode(), 0);

    // A path of two control points, 100 s long.
    const std::filesystem::path file = folder / "path.path";
    std::ofstream(file) << "0 0 -60 5 0.7071067811865476 0 0 0.7071067811865476\n"
                           "100 0 60 5 0.7071067811865476 0 0 0.7071067811865476\n";
    graphicsView().loadTravelPath(file.string().c_str());
    EXPECT_EQ(hvedCommand(L"Mode_3DWALKBYPATH"), kHvedCommandRan);
    EXPECT_EQ(status().GetManipulatorMode(), 4);
    EXPECT_TRUE(status().GetAuxFlag());
    // The follower starts from the path's first point and runs on; it sets
    // the state in the rendering thread's frames, so it is read between them.
    const auto following = [&] {
        HvSceneChangeScope drawingHeld;
        return status().GetFollowState() == 3;
    };
    EXPECT_TRUE(waitFor(following));
    EXPECT_TRUE(waitFor([&] { return (eye() - osg::Vec3d(0, -60, 5)).length() < 2.0; }));
    const std::pair<const wchar_t*, int> requests[] = {
        {L"Mode_3DWALKBYPATH_STOP", 1}, {L"Mode_3DWALKBYPATH_CON", 2}};
    for (const auto& [line, state] : requests) {
        EXPECT_EQ(hvedCommand(line), kHvedCommandRan);
        EXPECT_EQ(status().GetFollowState(), state) << platform::wideToUtf8(line);
    }
    EXPECT_EQ(hvedCommand(L"Mode_3DWALKBYPATH_HOME"), kHvedCommandRan);
    EXPECT_EQ(status().GetManipulatorMode(), 4);
    EXPECT_TRUE(waitFor(following));
    // Any of the operation modes ends it.
    EXPECT_EQ(hvedCommand(L"ModeEngageRotate"), kHvedCommandRan);
    EXPECT_EQ(status().GetManipulatorMode(), 0);
    EXPECT_FALSE(status().GetAuxFlag());

    // With the argument 1 a route-point file is asked for first: cancelled,
    // nothing is followed; chosen, the camera follows the route made of it
    // (here along x = 10 at the height 3, where nothing else took it).
    dialogs->queueFileName(std::nullopt);
    EXPECT_EQ(hvedCommand(L"Mode_3DWALKBYPATH 1"), kHvedCommandRan);
    EXPECT_EQ(status().GetManipulatorMode(), 0);
    const std::filesystem::path route = folder / "route.txt";
    std::ofstream(route) << "10,-40,3\n10,40,3\n";
    dialogs->queueFileName(route.wstring());
    EXPECT_EQ(hvedCommand(L"Mode_3DWALKBYPATH 1"), kHvedCommandRan);
    const std::vector<platform::ui::ShownDialog> asked = dialogs->shown();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].kind, platform::ui::ModalKind::OpenFile);
    EXPECT_EQ(asked[1].fileName, route.wstring());
    EXPECT_EQ(status().GetManipulatorMode(), 4);
    EXPECT_TRUE(waitFor([&] {
        const osg::Vec3d at = eye();
        return std::abs(at.x() - 10) < 0.01 && std::abs(at.z() - 3) < 0.01 && std::abs(at.y()) <= 40.01;
    }));
    EXPECT_EQ(hvedCommand(L"ModeEngageRotate"), kHvedCommandRan);
}

}  // namespace
