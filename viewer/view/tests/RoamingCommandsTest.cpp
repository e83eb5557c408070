// The view's roaming commands: the roaming category, recording into the
// roam folder, playing the roaming pane's chosen roam, pause and continue,
// the update handlers, and a recorded path played back in the program.
#include "viewer/view/tests/ViewCommandTestSupport.h"

#include "viewer/shell/CMainFrame.h"
#include "viewer/shell/CStrataviewApp.h"
#include "viewer/view/CStrataviewView.h"

#include "database/HvGsInterface.h"
#include "database/HvRxDocClient.h"
#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "graphics/handlers/CHandleStatusControl.h"
#include "graphics/handlers/CameraPathHandler.h"
#include "graphics/handlers/TravelFollowHandler.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/RibbonBar.h"
#include "runtime/HvEdCommandLine.h"

#include <QElapsedTimer>
#include <QThread>

#include <osg/Camera>

namespace {

class RoamingCommands : public ViewCommandTest {
protected:
    static RkVnOsgViewKernelGs* kernel() {
        auto* view = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
        return view ? view->kernel() : nullptr;
    }
    platform::ui::RibbonCategory* roamCategory() {
        for (int i = 1; i < ribbon().categoryCount(); ++i)
            if (ribbon().category(i)->contextId() == 33008) return ribbon().category(i);
        ADD_FAILURE() << "no roaming category";
        return nullptr;
    }
    bool roamShown() {
        platform::ui::RibbonCategory* category = roamCategory();
        return category && category->isVisible();
    }
    platform::ui::RibbonElement* button(int id) {
        auto elements = ribbon().findElementsById(id);
        EXPECT_FALSE(elements.empty()) << id;
        return elements.empty() ? nullptr : elements.front();
    }
    std::filesystem::path roamFolder() { return platform::wideToUtf8(app().m_strRoamFolder); }
    // The calls the panes received, forgetting them.
    std::vector<std::wstring> takePaneCalls() { return std::exchange(panes.calls, {}); }
};

TEST_F(RoamingCommands, TheToggleShowsAndHidesTheRoamingCategory) {
    ASSERT_FALSE(roamShown());
    run(32837);
    EXPECT_TRUE(roamShown());
    EXPECT_EQ(ribbon().activeCategory(), roamCategory());
    EXPECT_TRUE(takeLines().empty());
    run(32837);
    EXPECT_FALSE(roamShown());
    EXPECT_EQ(takeLines(), std::vector<std::wstring>{L"ModeEngageRotate"});

    // The split button runs the roam toggle unless fly was chosen; fly only replies.
    run(33118);
    EXPECT_TRUE(roamShown());
    run(32839);
    EXPECT_TRUE(roamShown());
    ASSERT_EQ(messageBoxes().size(), 1u);
    EXPECT_EQ(messageBoxes()[0].text, L"建设中....请耐心等待。");
    EXPECT_EQ(messageBoxes()[0].caption, L"提示");
    EXPECT_EQ(button(33118)->data, 32839);
}

TEST_F(RoamingCommands, RecordingDeletesTheOldFileHandsItToTheRecorderAndTheEndLetsThePaneKeepIt) {
    const std::filesystem::path file = roamFolder() / "RoamDefault.path";
    writeTestFile(file, "0 1 2 3 0 0 0 1\n");
    // The end without a recording is disabled and does nothing: the file
    // there is not offered to the pane.
    takePaneCalls();
    run(33169);
    EXPECT_FALSE(button(33169)->enabled);
    EXPECT_TRUE(takeLines().empty());
    EXPECT_TRUE(takePaneCalls().empty());
    EXPECT_TRUE(std::filesystem::exists(file));
    run(33168);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(view().roamRecording());
    EXPECT_EQ(takeLines(), (std::vector<std::wstring>{L"CameraPath_Start", L"Mode_3DWalk"}));
    ASSERT_NE(kernel(), nullptr);
    EXPECT_EQ(kernel()->cameraPathHandler()->fileName(), file.string());
    EXPECT_EQ(view().recordedRoamFile(), file.wstring());

    takePaneCalls();
    run(33169);
    EXPECT_FALSE(view().roamRecording());
    EXPECT_EQ(takeLines(), (std::vector<std::wstring>{L"CameraPath_End", L"ModeEngageRotate"}));
    EXPECT_EQ(takePaneCalls(), std::vector<std::wstring>{L"save roam " + file.wstring()});
}

TEST_F(RoamingCommands, LeavingRoamingWhileRecordingEndsTheRecordingWithTheQuestion) {
    // With the toggle.
    run(32837);
    run(33168);
    takeLines();
    takePaneCalls();
    run(32837);
    EXPECT_FALSE(view().roamRecording());
    EXPECT_FALSE(roamShown());
    EXPECT_EQ(takeLines(), (std::vector<std::wstring>{L"CameraPath_End", L"ModeEngageRotate", L"ModeEngageRotate"}));
    std::vector<std::wstring> calls = takePaneCalls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::wstring& c) { return c.starts_with(L"save roam"); }),
              1);

    // By choosing another category.
    run(32837);
    run(33168);
    takeLines();
    takePaneCalls();
    ribbon().setActiveCategory(ribbon().category(1));
    EXPECT_FALSE(view().roamRecording());
    EXPECT_FALSE(roamShown());
    calls = takePaneCalls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::wstring& c) { return c.starts_with(L"save roam"); }),
              1);
    const std::vector<std::wstring> lines = takeLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), L"CameraPath_End");
    EXPECT_EQ(lines.back(), L"ModeEngageRotate");
}

TEST_F(RoamingCommands, PauseAndContinueAlternateAndTheButtonTextFollows) {
    run(33171);
    EXPECT_EQ(takeLines(), std::vector<std::wstring>{L"Mode_3DWALKBYPATH_STOP"});
    EXPECT_EQ(button(33171)->text, L"继续");
    EXPECT_TRUE(button(33171)->checked);
    run(33171);
    EXPECT_EQ(takeLines(), std::vector<std::wstring>{L"Mode_3DWALKBYPATH_CON"});
    EXPECT_EQ(button(33171)->text, L"暂停");

    // Replay and stop set and clear the playing flag; the paused flag stays.
    run(33171);
    run(33172);
    EXPECT_TRUE(view().roamPlaying());
    run(33173);
    EXPECT_FALSE(view().roamPlaying());
    EXPECT_TRUE(view().roamPaused());
    EXPECT_EQ(takeLines(), (std::vector<std::wstring>{L"Mode_3DWALKBYPATH_STOP", L"Mode_3DWALKBYPATH_HOME",
                                                       L"ModeEngageRotate"}));
}

TEST_F(RoamingCommands, CameraPathTestButtonsAlternate) {
    for (int i = 0; i < 2; ++i) {
        run(32879);
        run(32880);
    }
    EXPECT_EQ(takeLines(), (std::vector<std::wstring>{L"CameraPath_Start", L"CameraPath_PlayBack", L"CameraPath_End",
                                                       L"CameraPath_EndPlayBack"}));
}

TEST_F(RoamingCommands, PlayWithoutAChosenRoamSaysSoButShowsTheCategory) {
    run(33170);
    const auto boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"请在列表中选择一个漫游进行播放。");
    EXPECT_EQ(boxes[0].caption, L"错误");
    EXPECT_EQ(boxes[0].icon, platform::MB_ICONERROR);
    EXPECT_FALSE(view().roamPlaying());
    EXPECT_FALSE(view().roamRecording());
    EXPECT_TRUE(roamShown());
    EXPECT_TRUE(takeLines().empty());

    // A chosen roam without a path is no roam to play either.
    panes.selectedRoam = RoamPathData(L"empty", L"", L"");
    run(33170);
    EXPECT_EQ(messageBoxes().size(), 2u);
    EXPECT_FALSE(view().roamPlaying());
}

TEST_F(RoamingCommands, UpdateHandlersKeepRecordingAndPlayingApart) {
    struct Expect {
        int id;
        bool enabled;
        bool checked;
    };
    // Before anything plays, the pause button reads as its update handler
    // has it from start-up on.
    EXPECT_EQ(button(33171)->text, L"暂停");
    // Recording: the play buttons are disabled, record start ticked.
    run(33168);
    for (const Expect& e : {Expect{33168, true, true}, Expect{33169, true, false}, Expect{33170, false, false},
                            Expect{33171, false, false}, Expect{33172, false, false}, Expect{33173, false, false}}) {
        EXPECT_EQ(button(e.id)->enabled, e.enabled) << e.id;
        EXPECT_EQ(button(e.id)->checked, e.checked) << e.id;
    }
    EXPECT_EQ(button(33171)->text, L"暂停") << "the handler gives no text while recording: the text stays";
    run(33169);
    // Playing: the record buttons are disabled, play ticked.
    run(33172);
    for (const Expect& e : {Expect{33168, false, false}, Expect{33169, false, false}, Expect{33170, true, true},
                            Expect{33171, true, false}, Expect{33172, true, false}, Expect{33173, true, false}}) {
        EXPECT_EQ(button(e.id)->enabled, e.enabled) << e.id;
        EXPECT_EQ(button(e.id)->checked, e.checked) << e.id;
    }
}

// A new user's walk: a recorded path is chosen in the roaming pane and
// played; the camera follows it in the running program. No module serves
// the path-following mode, so the test sets it in the status flags.
TEST_F(RoamingCommands, AChosenRoamPlaysBackInTheRunningProgram) {
    addBox(RkGePoint(0, 0, 0), 10);
    const std::filesystem::path recorded = folder / "walk.path";
    writeTestFile(recorded, "0 0 -200 5 0 0 0 1\n1 0 -100 5 0 0 0 1\n2 0 -50 5 0 0 0 1\n");
    RoamPathData roam(L"walk", L"", L"");
    roam.ReadPathFile(recorded);
    ASSERT_FALSE(roam.GetPathData().empty());
    panes.selectedRoam = roam;

    RkVnOsgViewKernelGs* graphics = kernel();
    ASSERT_NE(graphics, nullptr);
    run(33170);
    EXPECT_TRUE(view().roamPlaying());
    EXPECT_TRUE(messageBoxes().empty());
    EXPECT_EQ(takeLines(), (std::vector<std::wstring>{L"ModeEngageRotate", L"Mode_3DWALKBYPATH"}));
    // The whole path was handed over, each control point.
    ASSERT_NE(graphics->travelFollowHandler()->path(), nullptr);
    EXPECT_EQ(graphics->travelFollowHandler()->path()->getTimeControlPointMap().size(), 3u);

    {
        // The manipulator and the flags change while no frame reads them.
        HvSceneChangeScope drawingHeld;
        graphics->selectManipulator(RkVnOsgViewKernelGs::kAnimationPathManipulator);
        graphics->statusControl()->SetManipulatorMode(TravelFollowHandler::kFollowMode);
        graphics->statusControl()->SetFollowState(TravelFollowHandler::kRun);
    }
    // Frames until the camera has reached the path's end (about 2 s).
    QElapsedTimer clock;
    clock.start();
    osg::Vec3d eye, centre, up;
    do {
        hvedCommand(L"redrawall");
        QThread::msleep(50);
        // The worker's frame woken above moves the camera: read between frames.
        HvSceneChangeScope drawingHeld;
        graphics->getCamera()->getViewMatrixAsLookAt(eye, centre, up);
    } while ((eye - osg::Vec3d(0, -50, 5)).length() > 1e-3 && clock.elapsed() < 10000);
    EXPECT_TRUE(graphics->travelFollowHandler()->started());
    EXPECT_NEAR((eye - osg::Vec3d(0, -50, 5)).length(), 0.0, 1e-3);
}

}  // namespace
