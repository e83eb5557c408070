// The main frame's docking panes: made, docked and grouped as the frame's
// table says, toggled, and reached in the relay's order.
#include "viewer/shell/DockingPanes.h"

#include "viewer/panes/CClassView.h"
#include "viewer/panes/CComponentView.h"
#include "viewer/panes/CFieldscopeBaseCtrl.h"
#include "viewer/panes/CPropertiesWnd.h"
#include "viewer/panes/CRkRoamView.h"
#include "viewer/panes/CrkBimViewPointView.h"

#include "platform/ui/ControlId.h"
#include "platform/ui/UiApplication.h"

#include <QMainWindow>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A pane widget that records the entity sets it receives, by its name, in a
// log shared with the others.
class DockedRecordingPane : public QWidget, public CFieldscopeBaseCtrl {
public:
    // Keeps a reference to the caller's log, not a copy, so panes of one test write into one list
    // and their order can be compared.
    DockedRecordingPane(QWidget* parent, std::string name, std::vector<std::string>& log)
        : QWidget(parent), mName(std::move(name)), mLog(log) {}
    // Empty bodies keep these calls out of the log, so that it holds nothing but entity sets.
    void SetupPane() override {}
    void PaneHook2() override {}
    void PaneHook3() override {}
    void LayoutLinked(int32_t, int32_t) override {}
    // Writes the name and the flags in decimal, as in "classes 64" for ES_REFRESH. The set pointer
    // is not read, so a test may pass null for it.
    int64_t NotifyEntitySet(const void*, uint32_t flags, uint8_t, const CFieldscopeBaseCtrl*) override {
        mLog.push_back(mName + " " + std::to_string(flags));
        return 0;
    }

private:
    std::string mName;
    std::vector<std::string>& mLog;
};

// Indexed by DockingPanes::Kind, so the names must stand in the order of that enum. A new kind
// without a name here would leave a null pointer, from which fakeMakers cannot build a
// std::string.
const char* const kFakePaneNames[DockingPanes::KindCount] = {"classes", "components", "properties", "viewpoints",
                                                             "roams"};

// Each test gets a fresh window and an empty log. A DockingPanes made as a local of a test goes
// before mWindow; the last test turns that order round.
class DockingPanesTest : public ::testing::Test {
protected:
    // The window is a member, so the application comes first.
    static void SetUpTestSuite() { ASSERT_TRUE(platform::ui::ensureApplication()); }

    // Panes of every kind, recording into mLog.
    DockingPanes::PaneMakers fakeMakers() {
        DockingPanes::PaneMakers makers;
        for (int kind = 0; kind < DockingPanes::KindCount; ++kind) {
            const std::string name = kFakePaneNames[kind];
            // The name is copied because the loop's string ends with its pass, while the maker
            // runs later. The log is reached through the fixture, so a maker must not outlive it.
            makers[kind] = [this, name](QWidget* parent) -> QWidget* {
                return new DockedRecordingPane(parent, name, mLog);
            };
        }
        return makers;
    }

    // Members go in reverse order, so the log is destroyed before the window. A pane the window
    // still owns then holds a dead reference, and must not write to the log from a destructor.
    QMainWindow mWindow;
    std::vector<std::string> mLog;
};

TEST_F(DockingPanesTest, EachPaneGetsItsDockWithIdCaptionSideAndTheGrouping) {
    DockingPanes panes(&mWindow, fakeMakers());
    // The geometry compared below needs a real layout: a central widget, a size with room for the
    // 300-wide panes on both sides, and a shown window.
    mWindow.setCentralWidget(new QWidget(&mWindow));
    mWindow.resize(1200, 900);
    mWindow.show();
    struct Expected {
        DockingPanes::Kind kind;
        int id;
        const wchar_t* caption;
        Qt::DockWidgetArea area;
        int toggle;
    };
    // One row for each kind: the dock's control id, its caption, its side, and the command that
    // toggles it. The id and the command are different numbers, such as 329 and 139 for the
    // viewpoints.
    const Expected table[] = {
        {DockingPanes::ClassTree, 134, L"分类视图", Qt::LeftDockWidgetArea, 32791},
        {DockingPanes::ComponentList, 133, L"构件视图", Qt::LeftDockWidgetArea, 32792},
        {DockingPanes::Properties, 150, L"属性视图", Qt::RightDockWidgetArea, 32793},
        {DockingPanes::Viewpoints, 329, L"视点", Qt::BottomDockWidgetArea, 139},
        {DockingPanes::Roaming, 337, L"漫游管理", Qt::BottomDockWidgetArea, 33033},
    };
    for (const Expected& expected : table) {
        QDockWidget* dock = panes.Dock(expected.kind);
        ASSERT_NE(dock, nullptr) << expected.id;
        EXPECT_EQ(platform::ui::controlId(dock), expected.id);
        EXPECT_EQ(dock->windowTitle().toStdWString(), expected.caption);
        EXPECT_EQ(mWindow.dockWidgetArea(dock), expected.area) << expected.id;
        EXPECT_TRUE(dock->features().testFlags(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetFloatable |
                                               QDockWidget::DockWidgetMovable))
            << expected.id;
        EXPECT_EQ(dock->widget(), panes.PaneWidget(expected.kind));
        // The commands are not one run of numbers: three follow each other from 32791, but 139 and
        // 33033 lie apart. The kind therefore cannot be had as an offset from the first command.
        EXPECT_EQ(DockingPanes::KindOfToggle(expected.toggle), expected.kind);
    }
    // One below the class tree's command. An unknown command gives KindCount, which is one past
    // the last kind and must not be used as an index.
    EXPECT_EQ(DockingPanes::KindOfToggle(32790), DockingPanes::KindCount);
    // The component list lies below the class tree; the viewpoints are a tab of the roaming pane.
    EXPECT_LT(panes.Dock(DockingPanes::ClassTree)->geometry().bottom(),
              panes.Dock(DockingPanes::ComponentList)->geometry().top());
    // Qt lists the other docks of the tab group, without the one asked about, so the roaming dock
    // is asked for the viewpoints.
    const QList<QDockWidget*> tabs = mWindow.tabifiedDockWidgets(panes.Dock(DockingPanes::Roaming));
    EXPECT_TRUE(tabs.contains(panes.Dock(DockingPanes::Viewpoints)));
    // The class tree and the properties need room.
    EXPECT_EQ(panes.PaneWidget(DockingPanes::ClassTree)->minimumSize(), QSize(300, 100));
    EXPECT_EQ(panes.PaneWidget(DockingPanes::Properties)->minimumSize(), QSize(300, 100));

    // Normal work shows all but the roaming pane; roaming hides the class tree,
    // the component list and the properties.
    EXPECT_EQ(panes.SetMode(PaneGroup::kModeNormal), 1);
    // The return value tells whether the mode changed. The first call gave 1, so new panes do not
    // count as being in normal mode already; repeating the mode gives 0.
    EXPECT_EQ(panes.SetMode(PaneGroup::kModeNormal), 0);
    // Indexed by kind: class tree, component list, properties, viewpoints, roaming.
    const std::vector<bool> normal = {true, true, true, true, false};
    // Viewpoints and roaming are tabs of one group, of which one lies in front, yet both must
    // count as shown. IsShown thus does not mean that the pane can be seen at the moment.
    const std::vector<bool> roaming = {false, false, false, true, true};
    for (int kind = 0; kind < DockingPanes::KindCount; ++kind)
        EXPECT_EQ(panes.IsShown(DockingPanes::Kind(kind)), normal[kind]) << kFakePaneNames[kind];
    EXPECT_EQ(panes.SetMode(PaneGroup::kModeRoam), 1);
    for (int kind = 0; kind < DockingPanes::KindCount; ++kind)
        EXPECT_EQ(panes.IsShown(DockingPanes::Kind(kind)), roaming[kind]) << kFakePaneNames[kind];
}

TEST_F(DockingPanesTest, AToggleShowsAHiddenPaneAndHidesAShownOne) {
    // No mode is set in this test, so the panes are as the constructor leaves them: all five
    // shown, the roaming pane too.
    DockingPanes panes(&mWindow, fakeMakers());
    mWindow.show();
    QDockWidget* properties = panes.Dock(DockingPanes::Properties);
    ASSERT_TRUE(panes.IsShown(DockingPanes::Properties));
    ASSERT_TRUE(panes.Toggle(DockingPanes::Properties));
    EXPECT_FALSE(panes.IsShown(DockingPanes::Properties));
    // isHidden is the dock's own state, so this checks that the toggle hid the dock itself and did
    // not just change an answer of IsShown.
    EXPECT_TRUE(properties->isHidden());
    // A pane closed by its own close button comes back through its toggle.
    ASSERT_TRUE(panes.Toggle(DockingPanes::Properties));
    EXPECT_TRUE(panes.IsShown(DockingPanes::Properties));
    // Qt closes the dock here without a call to DockingPanes. IsShown must therefore follow the
    // dock's state; a remembered flag would make the next toggle hide a pane that is already
    // closed.
    panes.Dock(DockingPanes::ClassTree)->close();
    EXPECT_FALSE(panes.IsShown(DockingPanes::ClassTree));
    ASSERT_TRUE(panes.Toggle(DockingPanes::ClassTree));
    EXPECT_TRUE(panes.IsShown(DockingPanes::ClassTree));
    // A floating pane stays a shown pane.
    panes.Dock(DockingPanes::ComponentList)->setFloating(true);
    EXPECT_TRUE(panes.IsShown(DockingPanes::ComponentList));
    const std::vector<QWidget*> shown = panes.ShownPaneWidgets();
    // All five: the two panes that were hidden are back, the floating one counts, and no mode has
    // hidden the roaming pane.
    EXPECT_EQ(shown.size(), 5u);
}

TEST_F(DockingPanesTest, TheFrameHandsTheSetsToThePanesInTheRelaysOrder) {
    DockingPanes panes(&mWindow, fakeMakers());
    EntitySetReceivers receivers;
    // The receivers are set by name, so the order in the log comes from FanOutEntitySet and not
    // from these assignments.
    receivers.classView = panes.classView();
    receivers.componentView = panes.componentView();
    receivers.roamView = panes.roamView();
    receivers.viewPointView = panes.viewPointView();
    receivers.propertiesWnd = panes.propertiesWnd();
    FanOutEntitySet(receivers, EntitySetMessage{nullptr, ES_REFRESH, 0}, nullptr);
    // Differs from the order of the kinds: the properties are third there but come last here,
    // after the roams and the viewpoints.
    const std::vector<std::string> order = {"classes 64", "components 64", "roams 64", "viewpoints 64",
                                            "properties 64"};
    EXPECT_EQ(mLog, order);
}

TEST_F(DockingPanesTest, TheProgramsPanesAreTheOnesThatExist) {
    // Without makers the panes are the program's own classes, which the typed accessors used below
    // return.
    DockingPanes panes(&mWindow);
    ASSERT_NE(panes.ClassPane(), nullptr);
    ASSERT_NE(panes.ComponentPane(), nullptr);
    ASSERT_NE(panes.PropertiesPane(), nullptr);
    ASSERT_NE(panes.ViewPointPane(), nullptr);
    ASSERT_NE(panes.RoamPane(), nullptr);
    // The base part of a pane may lie at another address than the pane itself; the cast adjusts
    // the pointer before the two are compared.
    EXPECT_EQ(panes.classView(), static_cast<CFieldscopeBaseCtrl*>(panes.ClassPane()));
    EXPECT_EQ(panes.componentView(), static_cast<CFieldscopeBaseCtrl*>(panes.ComponentPane()));
    EXPECT_EQ(panes.propertiesWnd(), static_cast<CFieldscopeBaseCtrl*>(panes.PropertiesPane()));
    EXPECT_EQ(panes.viewPointView(), static_cast<CFieldscopeBaseCtrl*>(panes.ViewPointPane()));
    EXPECT_EQ(panes.roamView(), static_cast<CFieldscopeBaseCtrl*>(panes.RoamPane()));
    for (int kind = 0; kind < DockingPanes::KindCount; ++kind) {
        ASSERT_NE(panes.Dock(DockingPanes::Kind(kind)), nullptr) << kFakePaneNames[kind];
        EXPECT_EQ(panes.Dock(DockingPanes::Kind(kind))->widget(), panes.PaneWidget(DockingPanes::Kind(kind)));
    }
    mWindow.show();

    // Frame messages reach their panes; a reset empties them all.
    panes.LoadClassificationUnderRoot(
        L"<?xml version=\"1.0\" encoding=\"utf-8\"?><Project><Item Name=\"墙\" ID=\"1\"/></Project>", 0, kModelRoot);
    ASSERT_NE(panes.ClassPane()->ModelRoot(), nullptr);
    // The one Item below Project becomes the one top-level row; Project itself gets none.
    EXPECT_EQ(panes.ClassPane()->ClassTree().topLevelItemCount(), 1);
    panes.LoadViewpointsXml(L"<exchange><viewpoints><view id=\"v1\" name=\"入口\" type=\"0\"/></viewpoints></exchange>");
    ASSERT_EQ(panes.ViewPointPane()->Tree().topLevelItemCount(), 1);
    EXPECT_EQ(panes.ViewPointPane()->Tree().topLevelItem(0)->text(0), QStringLiteral("入口"));
    panes.LoadRoamXml(L"<exchange><Roams><roam name=\"北门\" id=\"r\" data=\"\" remarks=\"\"/></Roams></exchange>");
    EXPECT_EQ(panes.RoamPane()->RowCount(), 1);
    // The view's play command reads the selected roam; none without a selection.
    EXPECT_FALSE(panes.SelectedRoam().has_value());
    panes.RoamPane()->List().topLevelItem(0)->setSelected(true);
    ASSERT_TRUE(panes.SelectedRoam().has_value());
    EXPECT_EQ(panes.SelectedRoam()->GetName(), L"北门");
    // One null id: it gets a row in the list although no entity can be opened for it.
    HvDbObjectIdArray unopened;
    unopened.append(DbObjectId());
    panes.ComponentPane()->FillList(unopened);
    panes.ComponentPane()->List().topLevelItem(0)->setSelected(true);
    // The old text tells a name that was overwritten with an empty one from a name left untouched.
    // The result is true because a row is selected, even without a name to give.
    std::wstring name = L"old";
    EXPECT_TRUE(panes.SelectedComponentName(name));
    EXPECT_EQ(name, L"");
    // The delete command reaches the listed set and the rows.
    ASSERT_EQ(panes.ComponentIdSet(), &panes.ComponentPane()->IdSet());
    EXPECT_EQ(panes.ComponentIdSet()->length(), 1);
    panes.DeleteAllComponentItems();
    EXPECT_EQ(panes.ComponentPane()->List().topLevelItemCount(), 0);
    // The list is filled and selected once more, since the delete above emptied it; otherwise the
    // checks after the reset would pass without any work done.
    panes.ComponentPane()->FillList(unopened);
    panes.ComponentPane()->List().topLevelItem(0)->setSelected(true);
    panes.ResetPanes();
    EXPECT_EQ(panes.ClassPane()->ModelRoot(), nullptr);
    EXPECT_EQ(panes.ClassPane()->ClassTree().topLevelItemCount(), 0);
    EXPECT_EQ(panes.ViewPointPane()->Tree().topLevelItemCount(), 0);
    EXPECT_EQ(panes.RoamPane()->RowCount(), 0);
    EXPECT_EQ(panes.ComponentPane()->List().topLevelItemCount(), 0);
    // False now, unlike the true with an empty name above: no row is left to be selected.
    EXPECT_FALSE(panes.SelectedComponentName(name));
    // The edit flags of the class tree and the component list follow the frame; they start off.
    EXPECT_EQ(panes.ClassPane()->ClassTree().m_bStructureEditing, 0);
    EXPECT_EQ(panes.ComponentPane()->List().m_bDragEnabled, 0);
    panes.SetEditFlags(true);
    EXPECT_EQ(panes.ClassPane()->ClassTree().m_bStructureEditing, 1);
    EXPECT_EQ(panes.ComponentPane()->List().m_bDragEnabled, 1);
}

TEST_F(DockingPanesTest, ThePanesGoWithTheWindowOrBeforeIt) {
    // On the heap, so that the window can be destroyed while the DockingPanes still lives.
    auto* window = new QMainWindow();
    DockingPanes panes(window, fakeMakers());
    // The window takes its docks and their panes with it. The accessors must then give null
    // instead of stale pointers, and the destructor of DockingPanes, which runs after this, must
    // not delete them again.
    delete window;
    EXPECT_EQ(panes.Dock(DockingPanes::ClassTree), nullptr);
    EXPECT_EQ(panes.classView(), nullptr);
}

}  // namespace
