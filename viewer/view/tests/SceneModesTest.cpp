// What the program's view shows after the scene commands: the wireframe
// render mode, an entity moved by the move command, the section box that
// cuts the model, and roaming: a walk recorded with the walking keys and
// played back.
#include "viewer/view/tests/InteractionTestSupport.h"

#include "viewer/panes/CRkRoamView.h"
#include "viewer/shell/CMainFrame.h"
#include "viewer/shell/DockingPanes.h"
#include "viewer/view/CStrataviewView.h"
#include "viewer/view/PlacementDialogs.h"

#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/gs_osg/RkVnOsgModelObject.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "graphics/handlers/CHandleStatusControl.h"

#include <osg/ClipNode>
#include <osg/MatrixTransform>

#include <QTreeWidget>

namespace {

using namespace ribbon_commands;
using Names = std::set<std::wstring>;
using platform::ui::clickItem;
using platform::ui::typeIntoItem;

class SceneModes : public InteractionTest {};

TEST_F(SceneModes, TheWireframeRenderModeDrawsTheModelAsLinesAndShadedDrawsItFilledAgain) {
    lookFrom(kLookFromSouthWest);
    const QImage shaded = picture();
    run(kWireframe);
    EXPECT_EQ(graphicsView().workMode(), 2);
    const QImage wireframe = pictureChangedFrom(shaded, shaded.width() * shaded.height() / 10);
    EXPECT_GT(differingPixels(shaded, wireframe), shaded.width() * shaded.height() / 10);
    // The other render button, the same text: the model is filled again.
    run(kShaded);
    EXPECT_EQ(graphicsView().workMode(), 8);
    const QImage filled = pictureChangedFrom(wireframe, shaded.width() * shaded.height() / 10);
    EXPECT_LT(differingPixels(shaded, filled), shaded.width() * shaded.height() / 100);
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

}  // namespace
