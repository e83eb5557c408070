// The view's camera commands: view directions, pan, zoom and orbit modes
// through their split buttons, look-around replies, zoom to the selection,
// zoom to everything and centring on the selection.
#include "viewer/view/tests/ViewCommandTestSupport.h"

#include "viewer/shell/CStrataviewApp.h"
#include "viewer/shell/CStrataviewDoc.h"
#include "viewer/view/CStrataviewView.h"
#include "viewer/view/PlacementDialogs.h"

#include "database/HvGsInterface.h"
#include "database/HvRxDocClient.h"
#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "graphics/handlers/CustomManipulatorBase.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/RibbonBar.h"
#include "runtime/HvEdCommandLine.h"

#include <osgGA/CameraManipulator>

#include <QElapsedTimer>
#include <QThread>

#include <cmath>

namespace {

class NavigationCommands : public ViewCommandTest {
protected:
    static RkVnOsgViewKernelGs& kernel() {
        auto* view = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
        EXPECT_NE(view, nullptr);
        return *view->kernel();
    }
    // The centre of what the main manipulator last framed: fitting a box
    // makes the box's centre its rotate point.
    static osg::Vec3d framedCentre() {
        // The manipulator is read while no frame of the redraw worker moves it.
        HvSceneChangeScope drawingHeld;
        auto* manipulator = dynamic_cast<CustomManipulatorBase*>(kernel().getCameraManipulator());
        EXPECT_NE(manipulator, nullptr);
        return manipulator ? manipulator->getRotatePoint() : osg::Vec3d();
    }
    static bool finite(const osg::Matrixd& matrix) {
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                if (!std::isfinite(matrix(row, column))) return false;
        return true;
    }
    static void expectNear(const osg::Vec3d& actual, const osg::Vec3d& expected) {
        EXPECT_NEAR(actual.x(), expected.x(), 1e-6);
        EXPECT_NEAR(actual.y(), expected.y(), 1e-6);
        EXPECT_NEAR(actual.z(), expected.z(), 1e-6);
    }
    // The data value and tool tip of the first split button of the id.
    std::pair<intptr_t, std::wstring> splitChoice(int splitId) {
        auto elements = ribbon().findElementsById(splitId);
        EXPECT_FALSE(elements.empty()) << splitId;
        if (elements.empty()) return {};
        return {elements.front()->data, elements.front()->toolTip};
    }
};

TEST_F(NavigationCommands, EachCommandSendsItsTextExactlyAndSplitButtonsRepeatTheLastChoice) {
    // An unused split button runs its default command.
    const std::pair<int, std::wstring> unused[] = {
        {33109, L"operView leftfront"}, {33116, L"ModeadjustEye"}, {33117, L"ModeEngageRotate"}};
    for (const auto& [split, line] : unused) {
        run(split);
        const std::vector<std::wstring> lines = takeLines();
        ASSERT_FALSE(lines.empty()) << split;
        EXPECT_EQ(lines.front(), line);
    }
    struct Case {
        int id;
        int split;
        std::wstring line;
        std::wstring toolTip;
    };
    const Case cases[] = {
        {32803, 33109, L"operView top", L"视图：俯视"},
        {32813, 33109, L"operView bottom", L"视图：仰视"},
        {32801, 33109, L"operView left", L"视图：左视"},
        {32814, 33109, L"operView right", L"视图：右视"},
        {32815, 33109, L"operView front", L"视图：前视"},
        {32816, 33109, L"operView back", L"视图：后视"},
        {32818, 33109, L"operView rightfront", L"视图：东南等轴测"},
        {32819, 33109, L"operView rightback", L"视图：东北等轴测视图"},
        {32820, 33109, L"operView leftback", L"视图：西北等轴测视图"},
        {32817, 33109, L"operView leftfront", L"视图：西南等轴测"},
        {32824, 33116, L"ModeFrameScale ", L"缩放窗口"},
        {32823, 33116, L"ModeadjustEye", L"放大/缩小"},
        {32828, 33117, L"ModeDynamicRotate", L"动态观察"},
        {32832, 33117, L"ModeEngageRotate", L"受约束的动态观察"},
    };
    for (const Case& c : cases) {
        run(c.id);
        std::vector<std::wstring> lines = takeLines();
        ASSERT_FALSE(lines.empty()) << c.id;
        EXPECT_EQ(lines.front(), c.line);
        EXPECT_EQ(splitChoice(c.split), std::make_pair(intptr_t(c.id), c.toolTip));
        // The split button sends the chosen command again.
        run(c.split);
        lines = takeLines();
        ASSERT_FALSE(lines.empty()) << c.split;
        EXPECT_EQ(lines.front(), c.line);
    }
    // Pan has no split button.
    run(32822);
    EXPECT_EQ(takeLines(), std::vector<std::wstring>{L"ModeTrans "});
}

TEST_F(NavigationCommands, InteractionModesThatNoModuleServesChangeNothing) {
    removeRecordingGroup();
    for (int id : {32822, 32824, 32823, 32832, 32828}) {
        run(id);
        EXPECT_TRUE(takeLines().empty()) << id;
    }
    // The button still records the choice.
    EXPECT_EQ(splitChoice(33116).first, 32823);
    EXPECT_TRUE(messageBoxes().empty());
}

TEST_F(NavigationCommands, LookAroundCommandsOnlySayTheyAreNotBuilt) {
    for (int id : {32833, 32835, 32836}) {
        run(id);
        EXPECT_EQ(splitChoice(33155).first, id);
        run(33155);
    }
    const auto boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 6u);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.text, L"建设中....请耐心等待。");
        EXPECT_EQ(box.caption, L"提示");
        EXPECT_EQ(box.icon, platform::MB_ICONINFORMATION);
    }
    EXPECT_TRUE(takeLines().empty());
}

TEST_F(NavigationCommands, ZoomToTheSelectionFramesItsBoxAndAFirstEntityWithoutBoundsKeepsTheUnitBox) {
    const DbObjectId hidden = addBox(RkGePoint(-20, -20, -20), 2);
    const DbObjectId near = addBox(RkGePoint(2.5, 2.5, 2), 1);  // (2,2,2)-(3,3,3)
    const DbObjectId far = addBox(RkGePoint(10, 10, 9), 2);     // (9,9,9)-(11,11,11)
    hvedSHide(idArray({hidden}));
    hvedCommand(L"redrawall");
    // Nothing selected: only the split button takes the command.
    const osg::Vec3d before = framedCentre();
    run(32826);
    EXPECT_EQ(splitChoice(33116).first, 32826);
    expectNear(framedCentre(), before);

    select({near, far});
    run(32826);
    expectNear(framedCentre(), osg::Vec3d(6.5, 6.5, 6.5));
    select({far});
    run(32826);
    expectNear(framedCentre(), osg::Vec3d(10, 10, 10));
    // A hidden first entity has no bounds: the unit box stays in.
    select({hidden, far});
    run(32826);
    expectNear(framedCentre(), osg::Vec3d(5.5, 5.5, 5.5));
}

TEST_F(NavigationCommands, ZoomAllFramesTheWholeModel) {
    addBox(RkGePoint(10, 10, 9), 2);
    addBox(RkGePoint(20, 10, 9), 2);
    hvedCommand(L"redrawall");
    run(32827);
    expectNear(framedCentre(), osg::Vec3d(15, 10, 10));
    EXPECT_EQ(splitChoice(33116).first, 32827);
}

TEST_F(NavigationCommands, CentreTurnsTheCameraToTheSelectionThenRedraws) {
    const DbObjectId box = addBox(RkGePoint(30, 5, 1), 2);
    hvedCommand(L"redrawall");
    takeLines();
    // The manipulator's view matrix, read while no frame moves the camera
    // (reading it also places the headlights, which frames draw).
    const auto viewOfTheManipulator = [] {
        HvSceneChangeScope drawingHeld;
        return kernel().getCameraManipulator()->getInverseMatrix();
    };
    const osg::Matrixd before = viewOfTheManipulator();
    run(32790);
    EXPECT_TRUE(takeLines().empty());
    EXPECT_EQ(viewOfTheManipulator(), before);
    select({box});
    run(32790);
    EXPECT_EQ(takeLines(), std::vector<std::wstring>{L"redrawall"});
    EXPECT_NE(viewOfTheManipulator(), before);
}

}  // namespace

namespace {

// As a user tries it on the sample: each view direction and zoom all change the picture.
TEST_F(NavigationCommands, OnTheSampleDirectionsAndZoomAllChangeThePicture) {
    openSample();
    run(32827);
    QImage before = picture();
    for (int id : {32803, 32815, 32801, 32817}) {
        run(id);
        const QImage after = pictureChangedFrom(before, 1000);
        EXPECT_GT(differingPixels(before, after), 1000) << id;
        before = after;
    }
    // Far away the model is a speck; zoom all brings it back.
    {
        HvSceneChangeScope drawingHeld;
        kernel().getCameraManipulator()->setHomePosition(osg::Vec3d(1e5, 1e5, 1e5), osg::Vec3d(2e5, 2e5, 2e5),
                                                         osg::Vec3d(0, 0, 1));
        kernel().home();
    }
    const QImage far = pictureChangedFrom(before, 1000);
    run(32827);
    EXPECT_GT(differingPixels(far, pictureChangedFrom(far, 1000)), 1000);
}

TEST_F(NavigationCommands, FramingAModelMovedBeyondWhatTheSceneCanHoldKeepsTheViewUsable) {
    openSample();
    run(32827);
    const QImage first = pictureChangedFrom(picture(), 1000);
    // Zoom all, zoom to the selection and centring on it, each after the
    // whole model moved as far as the move dialog takes, beyond a float's
    // magnitude: no camera of finite numbers frames it, and the camera stays.
    for (int command : {32827, 32826, 32790}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(app().document()->OnNewDocument());
        openSample();
        run(32827);
        const osg::Matrixd framed = kernel().getCameraManipulator()->getMatrix();
        HvDbObjectIdArray all;
        hvedDbGet(all);
        std::vector<DbObjectId> ids;
        for (int32_t i = 0; i < all.length(); ++i) ids.push_back(all[i]);
        select(ids);
        dialogs->queueAction([](QDialog& dialog) {
            EXPECT_TRUE(platform::ui::typeIntoItem(dialog, placement_ids::kMoveX, L"1e308"));
            EXPECT_TRUE(platform::ui::clickItem(dialog, platform::IDOK));
        });
        run(32861);
        select(ids);
        run(command);
        picture();
        // (A matrix with an entry that is no number compares equal to any.)
        EXPECT_TRUE(finite(kernel().getCameraManipulator()->getMatrix()));
        EXPECT_EQ(kernel().getCameraManipulator()->getMatrix(), framed);
        EXPECT_TRUE(finite(kernel().getCamera()->getProjectionMatrix()));
    }
    // The sample opened again (the moved model dropped unsaved) shows as at first.
    ASSERT_TRUE(app().document()->OnNewDocument());
    openSample();
    run(32827);
    // The frame arrives by another connection to the X server: the last look after 5 s counts.
    const int few = first.width() * first.height() / 100;
    QElapsedTimer clock;
    clock.start();
    QImage again = picture();
    while (differingPixels(first, again) >= few && clock.elapsed() < 5000) {
        QThread::msleep(20);
        again = picture();
    }
    EXPECT_LT(differingPixels(first, again), few);
}

}  // namespace
