// What the program's view shows after the scene commands: the wireframe
// render mode, an entity moved by the move command, the section box that
// cuts the model, and roaming: a walk recorded with the walking keys and
// played back.
#include "viewer/view/tests/InteractionTestSupport.h"

#include "viewer/panes/CRkRoamView.h"
#include "viewer/shell/CMainFrame.h"
#include "viewer/shell/CStrataviewApp.h"
#include "viewer/shell/CStrataviewDoc.h"
#include "viewer/shell/DockingPanes.h"
#include "viewer/view/CStrataviewView.h"
#include "viewer/view/PlacementDialogs.h"

#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/handlers/CameraPathHandler.h"
#include "graphics/gs_osg/RkVnOsgModelObject.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "graphics/handlers/CHandleStatusControl.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/UiApplication.h"

#include <osg/ClipNode>
#include <osg/MatrixTransform>

#include <QApplication>
#include <QColorDialog>
#include <QMenu>
#include <QTimer>
#include <QTabBar>
#include <QToolButton>
#include <QTest>
#include <QTreeWidget>

#include <cmath>
#include <filesystem>

namespace {

using namespace ribbon_commands;
using Names = std::set<std::wstring>;
using platform::ui::clickItem;
using platform::ui::typeIntoItem;

constexpr int kRenderModeSplit = 33154;

class SceneModes : public InteractionTest {
protected:
    // Clicks the tab of the docked pane of that title, where panes share a place.
    void clickDockTab(const std::wstring& title) {
        const QString text = QString::fromStdWString(title);
        for (QTabBar* tabs : frame().findChildren<QTabBar*>()) {
            for (int index = 0; index < tabs->count(); ++index) {
                if (tabs->tabText(index) != text || !tabs->isVisible()) continue;
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
                return;
            }
        }
    }
};

TEST_F(SceneModes, TheWireframeRenderModeDrawsTheModelAsLinesAndShadedDrawsItFilledAgain) {
    lookFrom(kLookFromSouthWest);
    const QImage shaded = steadyPicture();
    run(kWireframe);
    EXPECT_EQ(graphicsView().workMode(), 2);
    const QImage wireframe = pictureChangedFrom(shaded, shaded.width() * shaded.height() / 10);
    EXPECT_GT(differingPixels(shaded, wireframe), shaded.width() * shaded.height() / 10);
    // The other render button, the same text: the model is filled again.
    run(kShaded);
    EXPECT_EQ(graphicsView().workMode(), 8);
    EXPECT_TRUE(waitFor([&] { return differingPixels(shaded, picture()) < shaded.width() * shaded.height() / 100; }));
}

// Picking 着色 or 线框 from the "渲染模式" menu of the 展示 tab draws the model
// that way, whatever the view drew before: 着色 on a shaded view keeps it
// filled and 线框 on a wire frame keeps the lines.
TEST_F(SceneModes, EachRenderModeOfTheMenuDrawsTheModelItsWayWhateverTheViewDrewBefore) {
    clickDockTab(L"展示");
    QToolButton* renderButton = nullptr;
    for (platform::ui::RibbonElement* element : frame().ribbonBar()->findElementsById(kRenderModeSplit))
        if (auto* button = qobject_cast<QToolButton*>(element->widget)) renderButton = button;
    ASSERT_NE(renderButton, nullptr);
    ASSERT_TRUE(renderButton->isVisible());
    auto pick = [&](const QString& text) {
        QAction* chosen = nullptr;
        for (QAction* action : renderButton->menu()->actions())
            if (action->text() == text) chosen = action;
        ASSERT_NE(chosen, nullptr) << text.toStdString();
        chosen->trigger();
    };
    lookFrom(kLookFromSouthWest);
    const QImage shaded = steadyPicture();
    const int tenth = shaded.width() * shaded.height() / 10;
    auto looksShaded = [&] { return differingPixels(shaded, steadyPicture()) < tenth / 10; };

    pick(QStringLiteral("着色"));
    EXPECT_NE(graphicsView().workMode(), 2);
    EXPECT_TRUE(looksShaded());

    pick(QStringLiteral("线框"));
    EXPECT_EQ(graphicsView().workMode(), 2);
    EXPECT_GT(differingPixels(shaded, pictureChangedFrom(shaded, tenth)), tenth);
    pick(QStringLiteral("线框"));
    EXPECT_EQ(graphicsView().workMode(), 2);
    // The split button itself runs the mode last chosen: still lines.
    clickRibbonButton(kRenderModeSplit);
    EXPECT_EQ(graphicsView().workMode(), 2);
    EXPECT_GT(differingPixels(shaded, steadyPicture()), tenth);

    pick(QStringLiteral("着色"));
    EXPECT_EQ(graphicsView().workMode(), 8);
    EXPECT_TRUE(waitFor(looksShaded));
}

TEST_F(SceneModes, TheMoveCommandMovesTheSelectedEntityOnScreen) {
    lookFrom(kLookFromSouthWest);
    run(kPickMode);
    const osg::Vec3d top(0, -15, 1.5);
    click(pixelOf(top));
    ASSERT_EQ(selectedNames(), Names{L"钻孔ZK2"});
    const QImage before = picture();
    dialogs->queueAction([](QDialog& dialog) {
        EXPECT_TRUE(typeIntoItem(dialog, placement_ids::kMoveZ, L"20"));
        EXPECT_TRUE(clickItem(dialog, platform::IDOK));
    });
    run(kMoveSelection);
    const RkDbExtents moved = extentsOf(entityNamed(L"钻孔ZK2"));
    EXPECT_NEAR(moved.maxPoint().z, 21.5, 1e-9);
    pictureChangedFrom(before, 200);
    // The view shows the borehole 20 units higher, where nothing was before:
    // a click there picks it.
    typeKey(Qt::Key_Escape);
    ASSERT_TRUE(selectedNames().empty());
    click(pixelOf({0, -15, 21.5}));
    EXPECT_EQ(selectedNames(), Names{L"钻孔ZK2"});
}

TEST_F(SceneModes, TheSectionBoxShowsAndCutsTheModelWhereItsFacesAreDragged) {
    lookFrom(kLookFromSouthWest);
    RkVnOsgModelObject& model = *kernel().modelObject();
    const QImage whole = steadyPicture();
    ASSERT_TRUE(ribbonButtonsUnticked(kSectionToggle));
    // The ribbon's button, which then shows its tick: the section is on.
    clickRibbonButton(kSectionToggle);
    EXPECT_TRUE(ribbonButtonsTicked(kSectionToggle));
    EXPECT_EQ(status().GetClipBoxState(), 1);
    EXPECT_EQ(*status().GetOperationModePtr(), CHandleStatusControl::kVerticalAxisRotate);
    // The box's handles show around the model.
    EXPECT_EQ(model.dragger()->getNodeMask(), 1u);
    const QImage boxed = pictureChangedFrom(whole, 500);
    EXPECT_GT(differingPixels(whole, boxed), 500);
    EXPECT_TRUE(model.clipTransform()->getMatrix().isIdentity());

    // Ctrl and a drag of the box's top face to the right: the box moves along
    // its top, and what lies outside it is cut away.
    // The box lies 0.1 outside the model, whose top is the boreholes' at 1.5.
    const QPoint topFace = pixelOf(osg::Vec3d(0, 0, 1.6));
    drag(topFace, topFace + QPoint(160, 0), Qt::LeftButton, Qt::ControlModifier, 4);
    const osg::Vec3d moved = model.clipTransform()->getMatrix().getTrans();
    EXPECT_GT(moved.length(), 5.0);
    EXPECT_NEAR(moved.z(), 0.0, 1e-6);
    const QImage cut = pictureChangedFrom(boxed, 2000);
    EXPECT_GT(differingPixels(boxed, cut), 2000);

    // The toggle again: no box, nothing cut, no tick.
    clickRibbonButton(kSectionToggle);
    EXPECT_TRUE(ribbonButtonsUnticked(kSectionToggle));
    EXPECT_EQ(status().GetClipBoxState(), 3);
    EXPECT_EQ(model.dragger()->getNodeMask(), 0u);
    EXPECT_TRUE(model.clipTransform()->getMatrix().isIdentity());
    EXPECT_TRUE(waitFor([&] { return differingPixels(whole, picture()) < whole.width() * whole.height() / 100; }));
}

// Once the section is off nothing is cut, whatever the model becomes: an
// entity moved above where the box stood shows and is picked there.
TEST_F(SceneModes, AfterTheSectionIsOffAnEntityMovedBeyondTheBoxsOldPlaceShows) {
    lookFrom(kLookFromSouthWest);
    run(kSectionToggle);
    ASSERT_EQ(status().GetClipBoxState(), 1);
    steadyPicture();
    run(kSectionToggle);
    ASSERT_EQ(status().GetClipBoxState(), 3);
    steadyPicture();

    run(kPickMode);
    click(pixelOf({0, -15, 1.5}));
    ASSERT_EQ(selectedNames(), Names{L"钻孔ZK2"});
    dialogs->queueAction([](QDialog& dialog) {
        EXPECT_TRUE(typeIntoItem(dialog, placement_ids::kMoveZ, L"20"));
        EXPECT_TRUE(clickItem(dialog, platform::IDOK));
    });
    run(kMoveSelection);
    ASSERT_NEAR(extentsOf(entityNamed(L"钻孔ZK2")).maxPoint().z, 21.5, 1e-9);
    steadyPicture();
    typeKey(Qt::Key_Escape);
    ASSERT_TRUE(selectedNames().empty());
    // The box stood 0.1 over the boreholes' tops; the borehole now stands 20 higher.
    click(pixelOf({0, -15, 21.5}));
    EXPECT_EQ(selectedNames(), Names{L"钻孔ZK2"});
}

// The section box stands around the model it was shown on. A project that
// replaces the model (新建, or 打开 of another file) ends the section: no
// box, nothing cut, no tick; the toggle then shows a box again. A file that
// cannot be opened leaves the model, and with it the section, as it was.
TEST_F(SceneModes, ANewOrOpenedProjectEndsTheSectionAndAFailedOpenKeepsIt) {
    namespace fs = std::filesystem;
    const fs::path other = folder / "other.hvp";
    fs::copy_file(platform::programFolder() / "samples" / "sample.hvp", other);
    const fs::path damaged = folder / "damaged.hvp";
    writeTestFile(damaged, "not a project at all");
    enum class Leave { New, Open, OpenDamaged };
    struct Case {
        const char* name;
        Leave leave;
        bool sectionEnds;
    };
    const Case cases[] = {
        {"新建", Leave::New, true}, {"打开", Leave::Open, true}, {"打开损坏的文件", Leave::OpenDamaged, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts on the other project, with the section on.
        dialogs->clear();
        dialogs->queueAnswer(platform::IDNO);
        ASSERT_TRUE(app().document()->OpenDocumentFile(platform::utf8ToWide(other.string())));
        platform::ui::processPendingEvents();
        if (!view().sectionActive()) clickRibbonButton(kSectionToggle);
        ASSERT_TRUE(ribbonButtonsTicked(kSectionToggle));
        ASSERT_EQ(status().GetClipBoxState(), 1);
        ASSERT_EQ(kernel().modelObject()->dragger()->getNodeMask(), 1u);

        // The file is chosen first, then the save question is answered No.
        dialogs->clear();
        if (c.leave != Leave::New)
            dialogs->queueFileName(platform::utf8ToWide((c.leave == Leave::Open ? other : damaged).string()));
        dialogs->queueAnswer(platform::IDNO);
        QTest::keyClick(&frame(), c.leave == Leave::New ? Qt::Key_N : Qt::Key_O, Qt::ControlModifier);
        platform::ui::processPendingEvents();
        ASSERT_FALSE(messageBoxes().empty());
        EXPECT_EQ(messageBoxes().front().caption, L"文档已经修改");

        if (c.sectionEnds) {
            EXPECT_FALSE(view().sectionActive());
            EXPECT_TRUE(ribbonButtonsUnticked(kSectionToggle));
            EXPECT_EQ(status().GetClipBoxState(), 3);
            EXPECT_EQ(kernel().modelObject()->dragger()->getNodeMask(), 0u);
            EXPECT_TRUE(kernel().modelObject()->clipTransform()->getMatrix().isIdentity());
            // One press of the toggle shows the box again.
            clickRibbonButton(kSectionToggle);
            EXPECT_TRUE(ribbonButtonsTicked(kSectionToggle));
            EXPECT_EQ(status().GetClipBoxState(), 1);
        } else {
            EXPECT_TRUE(view().sectionActive());
            EXPECT_TRUE(ribbonButtonsTicked(kSectionToggle));
            EXPECT_EQ(status().GetClipBoxState(), 1);
            EXPECT_EQ(kernel().modelObject()->dragger()->getNodeMask(), 1u);
        }
    }
    dialogs->clear();
}

// 背景颜色 of the 展示 tab, clicked: one colour dialog, the command's, whose
// colour becomes the view's background on OK.
TEST_F(SceneModes, TheBackgroundColourButtonAsksOnceAndTheChosenColourShows) {
    clickDockTab(L"展示");
    // The command's dialog is answered through the dialog runs: red and OK.
    dialogs->queueAction([](QDialog& dialog) {
        auto* colours = qobject_cast<QColorDialog*>(&dialog);
        ASSERT_NE(colours, nullptr);
        colours->setCurrentColor(QColor(255, 0, 0));
        dialog.accept();
    });
    // Any other colour dialog that shows is a second question: it is
    // cancelled and counted.
    int otherDialogs = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* shown : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QColorDialog*>(shown);
            if (!dialog || !dialog->isVisible()) continue;
            ++otherDialogs;
            dialog->reject();
        }
    });
    watch.start(100);
    clickRibbonButton(32998);
    watch.stop();
    EXPECT_EQ(otherDialogs, 0);
    const std::vector<platform::ui::ShownDialog> shown = dialogs->shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].className, "QColorDialog");
    EXPECT_EQ(shown[0].result, QDialog::Accepted);
    // A corner of the view, where no model is drawn, shows the background.
    EXPECT_TRUE(waitFor([&] {
        const QImage image = picture();
        const QColor corner = image.pixelColor(image.width() - 3, 3);
        return corner.red() > 200 && corner.green() < 60 && corner.blue() < 60;
    }));
}

// Ctrl and a short drag of the box's top face move the box along its top,
// near the viewer and far from it, also on a small view, where the
// trackball's invisible sphere stands out of the box in front of the face.
TEST_F(SceneModes, TheSectionBoxsTopFaceMovesAlongItselfWhereverItIsDragged) {
    lookFrom(kLookFromSouthWest);
    RkVnOsgModelObject& model = *kernel().modelObject();
    // Points of the top face (the box lies 0.1 above the boreholes' tops at
    // 1.5) that no ring of the trackball crosses on the screens the tests use.
    const osg::Vec2d points[] = {{-16, -10}, {-8, -2}, {4, 10}, {24, 6}, {16, -6}, {20, -10}};
    for (const osg::Vec2d& point : points) {
        SCOPED_TRACE(testing::Message() << "(" << point.x() << ", " << point.y() << ")");
        // A new box each time, around the model.
        run(kSectionToggle);
        ASSERT_EQ(status().GetClipBoxState(), 1);
        steadyPicture();
        ASSERT_TRUE(model.clipTransform()->getMatrix().isIdentity());
        const QPoint at = pixelOf(osg::Vec3d(point.x(), point.y(), 1.6));
        ASSERT_TRUE(view().rect().contains(at));
        drag(at, at + QPoint(12, 0), Qt::LeftButton, Qt::ControlModifier, 3);
        const osg::Matrixd moved = model.clipTransform()->getMatrix();
        EXPECT_GT(moved.getTrans().length(), 0.1);
        EXPECT_NEAR(moved.getTrans().z(), 0.0, 1e-6);
        EXPECT_GT(std::abs(moved.getRotate().w()), 0.99999) << "the box turned";
        EXPECT_NEAR((moved.getScale() - osg::Vec3d(1, 1, 1)).length(), 0.0, 1e-6) << "the box was resized";
        run(kSectionToggle);
        ASSERT_EQ(status().GetClipBoxState(), 3);
    }
}

TEST_F(SceneModes, AWalkRecordedWithTheWalkingKeysIsKeptAsARoamAndPlaysBack) {
    lookFrom(kLookFromSouthWest);
    frame().dockingPanes()->PaneWidget(DockingPanes::ClassTree)->setFocus();
    run(kRoamRecordStart);
    EXPECT_EQ(status().GetManipulatorMode(), 1);
    EXPECT_EQ(status().GetAuxValue(), 1);
    // The keys go to the view, wherever the focus was.
    ASSERT_EQ(frame().focusWidget(), &view());
    // The walk takes the keys: Up speeds it along the view, Left turns it.
    ASSERT_TRUE(waitFor([&] { return kernel().getCameraManipulator() == kernel().manipulators()[2].get(); }));
    const osg::Vec3d start = eye();
    osg::Vec3d startEye, lookAt, up;
    viewMatrix().getLookAt(startEye, lookAt, up);
    const osg::Vec3d heading = lookAt - startEye;
    keyDown(view(), Qt::Key_Up);
    EXPECT_TRUE(waitFor([&] { return (eye() - start).length() > 0.5; }));
    keyUp(view(), Qt::Key_Up);
    keyDown(view(), Qt::Key_Down);
    keyUp(view(), Qt::Key_Down);
    const osg::Vec3d walked = eye() - start;
    EXPECT_GT(walked * heading, 0.0) << "the walk goes the way the camera looks";
    keyDown(view(), Qt::Key_Left);
    EXPECT_TRUE(waitFor([&] {
        osg::Vec3d e, l, u;
        viewMatrix().getLookAt(e, l, u);
        const osg::Vec3d now = l - e;
        return (now ^ heading).length() > 0.05;
    }));
    keyUp(view(), Qt::Key_Left);

    // Ending the recording asks whether to keep it, and for its name.
    dialogs->queueAnswer(platform::IDYES);
    dialogs->queueAnswer(platform::IDOK);
    run(kRoamRecordEnd);
    EXPECT_EQ(status().GetManipulatorMode(), 0);
    EXPECT_EQ(status().GetAuxValue(), 2);
    CRkRoamView* roams = frame().dockingPanes()->RoamPane();
    ASSERT_NE(roams, nullptr);
    ASSERT_EQ(roams->RowCount(), 1);
    ASSERT_FALSE(roams->RecordOf(0)->GetPathData().empty());
    // Where the recording ended (the walk itself went on until the record end
    // put the orbiting camera back).
    const osg::AnimationPath::TimeControlPointMap& recorded =
        kernel().cameraPathHandler()->path()->getTimeControlPointMap();
    ASSERT_GE(recorded.size(), 2u);
    const osg::Vec3d first = recorded.begin()->second.getPosition();
    const osg::Vec3d last = recorded.rbegin()->second.getPosition();
    EXPECT_GT((last - first).length(), 0.3);

    // Played, the roam takes the camera back to the walk and along it to
    // where the recording ended.
    lookFrom(kLookFromTop);
    ASSERT_GT((eye() - last).length(), 10.0);
    // The roam pane, shown with its ribbon check box when hidden and brought
    // to the front with a click on its tab (it shares its place with the
    // viewpoint pane); the roam chosen with a click on its row.
    QTreeWidget& list = roams->List();
    if (!list.isVisible()) run(kRoamPane);
    clickDockTab(L"漫游管理");
    QTreeWidgetItem* item = list.topLevelItem(0);
    const auto rowShows = [&] { return list.viewport()->rect().contains(list.visualItemRect(item).center()); };
    ASSERT_TRUE(waitFor(rowShows));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(item).center());
    ASSERT_TRUE(item->isSelected());
    run(kRoamPlay);
    EXPECT_EQ(messageBoxes().size(), 1u) << "only the question whether to keep the walk";
    EXPECT_EQ(status().GetManipulatorMode(), 4);
    EXPECT_TRUE(waitFor([&] { return (eye() - last).length() < 1e-3; }, 10000));
    run(kRoamStop);
    EXPECT_EQ(status().GetManipulatorMode(), 0);
}

}  // namespace
