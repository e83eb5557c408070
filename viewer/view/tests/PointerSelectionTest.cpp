// Selecting in the 3-D view of the program with the mouse and the keys: a
// click picks the entity under the pointer from above, from the front and
// from an oblique view; a click on the background clears the selection; a
// box dragged in the frame-selection mode selects what lies wholly inside
// it; Escape, wherever the focus is, and the ribbon's "取消" clear the selection;
// a picked entity can be deleted with the ribbon's button straight away;
// the panes show the selection that a click or a selection command leaves.
#include "viewer/view/tests/InteractionTestSupport.h"

#include "viewer/panes/CClassView.h"
#include "viewer/panes/CComponentView.h"
#include "viewer/panes/CPropertiesWnd.h"
#include "viewer/shell/CMainFrame.h"
#include "viewer/shell/DockingPanes.h"
#include "viewer/view/CStrataviewView.h"

#include "database/HvDbCmColor.h"
#include "database/RkDbEntity.h"
#include "graphics/gs_osg/RkGsOsgNode.h"
#include "graphics/gs_osg/RkVnOsgModelObject.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "graphics/handlers/CHandleStatusControl.h"
#include "graphics/handlers/PickSelection.h"
#include "graphics/handlers/SceneNodeUtils.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/PropertyGrid.h"
#include "platform/ui/QtOsgEvents.h"
#include "platform/ui/RibbonBar.h"

#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osgManipulator/TabBoxTrackballDragger>

#include <QComboBox>
#include <QTest>


namespace {

using namespace ribbon_commands;

using Names = std::set<std::wstring>;


class PointerSelection : public InteractionTest {
protected:
    // Clicks two boreholes seen from above in the pick mode.
    void selectTwoBoreholes() {
        lookFrom(kLookFromTop);
        run(kPickMode);
        click(pixelOf({0, 15, 1.5}));
        click(pixelOf({0, -15, 1.5}));
        ASSERT_EQ(selectedNames(), (Names{L"钻孔ZK5", L"钻孔ZK2"}));
    }

    // The names of the component list's rows.
    Names componentNames() {
        CComponentViewList& list = frame().dockingPanes()->ComponentPane()->List();
        Names names;
        for (int row = 0; row < list.topLevelItemCount(); ++row)
            names.insert(list.topLevelItem(row)->text(2).toStdWString());
        return names;
    }
    // The names the properties pane offers in its combo box.
    Names propertyNames() {
        QComboBox& combo = frame().dockingPanes()->PropertiesPane()->Combo();
        Names names;
        for (int i = 0; i < combo.count(); ++i) names.insert(combo.itemText(i).toStdWString());
        return names;
    }
    // The labels of the classes selected in the class tree.
    Names selectedClasses() {
        CTreeCtrlEx& tree = frame().dockingPanes()->ClassPane()->ClassTree();
        Names names;
        for (QTreeWidgetItem* item = tree.GetFirstSelectedItem(); item; item = tree.GetNextSelectedItem(item))
            names.insert(item->text(0).toStdWString());
        return names;
    }
    // The names of every entity of the sample.
    static Names allNames() {
        HvDbObjectIdArray all;
        hvedDbGet(all);
        Names names;
        for (int32_t i = 0; i < all.length(); ++i) {
            std::wstring text;
            GetEntityXDataText(all[i], L"名称", text);
            names.insert(text);
        }
        return names;
    }
    // The panes list the entities the view shows selected, and the class tree
    // selects the classes that hold them.
    void expectPanesShow(const Names& entities, const Names& classes) {
        EXPECT_EQ(selectedNames(), entities);
        EXPECT_TRUE(waitFor([&] { return componentNames() == entities; }))
            << componentNames().size() << " rows for " << entities.size();
        EXPECT_EQ(propertyNames(), entities);
        EXPECT_EQ(selectedClasses(), classes);
    }
};

// The scene draws into the view's native window, whose pixels are the
// screen's: on a scaled screen it must still fill the whole view, before and
// after the window is resized.
TEST_F(PointerSelection, TheSceneFillsTheViewAtTheScreensScale) {
    const auto expectFilled = [&](const char* when) {
        SCOPED_TRACE(when);
        const double scale = view().devicePixelRatioF();
        const osg::Viewport* viewport = kernel().getCamera()->getViewport();
        ASSERT_NE(viewport, nullptr);
        EXPECT_EQ(int(viewport->x()), 0);
        EXPECT_EQ(int(viewport->y()), 0);
        EXPECT_EQ(int(viewport->width()), platform::ui::devicePixels(view().width(), scale));
        EXPECT_EQ(int(viewport->height()), platform::ui::devicePixels(view().height(), scale));
    };
    expectFilled("opened");
    const QSize before = view().size();
    frame().resize(frame().width() - 120, frame().height() - 90);
    ASSERT_TRUE(waitFor([&] { return view().size() != before; }));
    expectFilled("resized");
    // A click still picks what shows under the pointer.
    lookFrom(kLookFromTop);
    run(kPickMode);
    click(pixelOf({0, 15, 1.5}));
    EXPECT_EQ(selectedNames(), (Names{L"钻孔ZK5"}));
}

TEST_F(PointerSelection, AClickPicksTheEntityUnderThePointerFromAboveFromTheFrontAndObliquely) {
    run(kPickMode);
    EXPECT_EQ(*status().GetOperationModePtr(), CHandleStatusControl::kPick);
    struct Case {
        int direction;
        const wchar_t* name;
        osg::Vec3d point;  // a point of the entity that nothing hides from that direction
    };
    const Case cases[] = {
        // From above the boreholes stand out of the ground; the north one is ZK5.
        {kLookFromTop, L"钻孔ZK5", {0, 15, 1.5}},
        {kLookFromTop, L"钻孔ZK2", {0, -15, 1.5}},
        {kLookFromTop, L"基坑北墙", {0, 6, 1.0}},
        // From the front the strata show their southern faces.
        {kLookFromFront, L"素填土", {-10, -20, -1.75}},
        {kLookFromFront, L"中风化砂岩", {10, -20, -15}},
        {kLookFromSouthWest, L"钻孔ZK1", {-22, -14, 1.5}},
        {kLookFromSouthWest, L"钻孔ZK6", {22, 14, 1.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::wideToUtf8(c.name));
        lookFrom(c.direction);
        ASSERT_TRUE(selectedNames().empty());
        click(pixelOf(c.point));
        EXPECT_EQ(selectedNames(), Names{c.name});
        // A second click on it takes it out of the selection again.
        click(pixelOf(c.point));
        EXPECT_TRUE(selectedNames().empty());
    }
}

TEST_F(PointerSelection, AClickOnTheBackgroundClearsTheSelection) {
    selectTwoBoreholes();
    // The corner of the view shows no model from above.
    const QPoint background(4, 4);
    click(background);
    EXPECT_TRUE(selectedNames().empty());
    // In the single-pick mode, too; a click on an entity selects only it.
    run(kSinglePickMode);
    click(pixelOf({0, 15, 1.5}));
    click(pixelOf({0, -15, 1.5}));
    EXPECT_EQ(selectedNames(), Names{L"钻孔ZK2"});
    click(background);
    EXPECT_TRUE(selectedNames().empty());
}

TEST_F(PointerSelection, AClickedEntityCanBeDeletedWithTheRibbonsButtonAtOnce) {
    // "删除" of "常用" acts on what the component list shows, which a pick fills.
    const std::vector<platform::ui::RibbonElement*> buttons = frame().ribbonBar()->findElementsById(kDeleteSubModel);
    ASSERT_FALSE(buttons.empty());
    auto buttonEnabled = [&] { return buttons.front()->enabled; };
    ASSERT_FALSE(buttonEnabled());
    lookFrom(kLookFromTop);
    run(kPickMode);
    click(pixelOf({0, 15, 1.5}));
    ASSERT_EQ(selectedNames(), Names{L"钻孔ZK5"});
    EXPECT_TRUE(waitFor(buttonEnabled)) << "the button follows the pick without another command first";
    // A click beside the model empties the list and the button goes grey again.
    click(QPoint(4, 4));
    ASSERT_TRUE(selectedNames().empty());
    EXPECT_TRUE(waitFor([&] { return !buttonEnabled(); }));
    // Picked again and deleted with the button, after its question.
    click(pixelOf({0, 15, 1.5}));
    ASSERT_TRUE(waitFor(buttonEnabled));
    const DbObjectId picked = entityNamed(L"钻孔ZK5");
    dialogs->queueAnswer(platform::IDYES);
    run(kDeleteSubModel);
    ASSERT_EQ(messageBoxes().size(), 1u);
    EXPECT_EQ(messageBoxes()[0].text, L"删除不可恢复，您确定更要继续吗？");
    RkDbObject* object = nullptr;
    EXPECT_EQ(hvdbOpenRkDbEntity(object, picked, KtDb::kForRead, false), Vand::eWasErased);
    EXPECT_FALSE(buttonEnabled());
}

// Whatever changes the selection, a click or a command of the ribbon's
// "选择和搜索", the class tree, the component list and the properties pane show
// the entities the view shows selected.
TEST_F(PointerSelection, ThePanesShowTheSelectionAClickAndEachSelectionCommandLeave) {
    constexpr int kSelectAll = 32782, kClearAll = 32783, kInvert = 32784, kQuitSelection = 33151;
    constexpr int kSelectAllSplit = 33108;
    const Names boreholes{L"钻孔ZK5", L"钻孔ZK2"};
    const Names everything = allNames();
    const Names classes{L"地表", L"地层", L"基坑", L"钻孔"};
    Names others = everything;
    for (const std::wstring& name : boreholes) others.erase(name);
    ASSERT_EQ(others.size() + 2, everything.size());

    selectTwoBoreholes();
    {
        SCOPED_TRACE("two clicks");
        expectPanesShow(boreholes, {L"钻孔"});
    }
    struct Step {
        const char* what;
        int command;
        Names entities;
        Names classes;
    };
    const Step steps[] = {
        {"反向选择 of the two boreholes", kInvert, others, classes},
        {"反向选择 again", kInvert, boreholes, {L"钻孔"}},
        {"取消全选", kClearAll, {}, {}},
        {"全部选择", kSelectAll, everything, classes},
        {"反向选择 of everything", kInvert, {}, {}},
        {"反向选择 of nothing", kInvert, everything, classes},
        {"反向选择 repeated by its split button", kSelectAllSplit, {}, {}},
        {"全部选择 again", kSelectAll, everything, classes},
        {"取消全选 of everything", kClearAll, {}, {}},
        {"退出选择", kQuitSelection, {}, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        run(step.command);
        expectPanesShow(step.entities, step.classes);
    }
    // "取消" of the pick modes clears the panes as well.
    selectTwoBoreholes();
    run(kCancelSelection);
    {
        SCOPED_TRACE("取消");
        expectPanesShow({}, {});
    }
    // Ctrl+A in the view selects everything, Escape nothing.
    selectTwoBoreholes();
    view().setFocus();
    typeKey(Qt::Key_A, Qt::ControlModifier);
    {
        SCOPED_TRACE("Ctrl+A");
        expectPanesShow(everything, classes);
    }
    typeKey(Qt::Key_Escape);
    SCOPED_TRACE("Escape");
    expectPanesShow({}, {});
}

// 全部选择 shows every entity in the highlight blend of its own colour, also
// one whose colour changes while it is selected; 取消选定 gives each its own
// look back: the view draws the same picture as before, each entity's group
// holds a state set of the content it had.
TEST_F(PointerSelection, DeselectingAfterSelectingAllGivesEveryEntityItsOwnLookBack) {
    constexpr int kSelectAll = 32782, kClearAll = 32783;
    const HvDbCmColor wink(kWinkRed, kWinkGreen, kWinkBlue);
    HvDbObjectIdArray all;
    hvedDbGet(all);
    ASSERT_GT(all.length(), 5);
    auto groupOf = [](const DbObjectId& id) -> osg::Group* {
        auto* node = dynamic_cast<RkGsOsgNode*>(id.object() ? id.object()->gsNode() : nullptr);
        return node ? node->getOsgGroup() : nullptr;
    };
    // The colour each entity shows unselected (its own, or its layer's).
    auto shownColour = [&](const DbObjectId& id) {
        HvDbCmColor colour;
        osg::Group* group = groupOf(id);
        EXPECT_TRUE(group && getNodeMaterialColor(group, colour));
        return colour;
    };
    auto sameContent = [](const osg::StateSet* a, const osg::StateSet* b) {
        return a && b && a->compare(*b, true) == 0 && a->getBinNumber() == b->getBinNumber() &&
               a->getBinName() == b->getBinName() && a->getRenderingHint() == b->getRenderingHint();
    };
    auto recolour = [](const DbObjectId& id, const HvDbCmColor& colour) {
        RkDbObject* object = nullptr;
        hvdbOpenRkDbEntity(object, id, KtDb::kForWrite, false);
        RkDbEntity* entity = RkDbEntity::cast(object);
        ASSERT_NE(entity, nullptr);
        entity->setColor(colour);
        entity->close();
        // As a command that changed an entity ends: the scene takes the change.
        hvedCommand(L"redrawall");
    };
    lookFrom(kLookFromSouthWest);
    const DbObjectId recoloured = entityNamed(L"钻孔ZK1");
    ASSERT_FALSE(recoloured.isNull());
    const HvDbCmColor ownColour = shownColour(recoloured);
    const HvDbCmColor otherColour(ownColour.red() ^ 0x80, ownColour.green(), ownColour.blue() ^ 0x40);

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const QImage before = steadyPicture();
        std::vector<HvDbCmColor> colours;
        std::vector<osg::ref_ptr<osg::StateSet>> states;
        for (int32_t i = 0; i < all.length(); ++i) {
            colours.push_back(shownColour(all[i]));
            states.emplace_back(groupOf(all[i]) ? groupOf(all[i])->getStateSet() : nullptr);
        }

        run(kSelectAll);
        ASSERT_EQ(selectedNames(), allNames());
        for (int32_t i = 0; i < all.length(); ++i) {
            HvDbCmColor blend;
            blendHighlightColor(blend, colours[size_t(i)], wink);
            EXPECT_EQ(shownColour(all[i]), blend) << i;
        }
        EXPECT_GT(differingPixels(before, steadyPicture()), 100) << "the selection shows";

        // A colour changed while selected shows in the highlight, and stays
        // when deselected; changed back, the entity looks as before.
        recolour(recoloured, otherColour);
        HvDbCmColor blend;
        blendHighlightColor(blend, otherColour, wink);
        EXPECT_EQ(shownColour(recoloured), blend);
        run(kClearAll);
        ASSERT_TRUE(selectedNames().empty());
        EXPECT_EQ(shownColour(recoloured), otherColour);
        recolour(recoloured, ownColour);

        EXPECT_EQ(differingPixels(before, steadyPicture()), 0);
        for (int32_t i = 0; i < all.length(); ++i) {
            EXPECT_EQ(shownColour(all[i]), colours[size_t(i)]) << i;
            osg::Group* group = groupOf(all[i]);
            EXPECT_TRUE(group && sameContent(group->getStateSet(), states[size_t(i)].get())) << i;
        }
    }
}

// "删除" erases what the component list shows: after 反向选择 that is the
// inverted selection the view shows, never the entities selected before.
TEST_F(PointerSelection, DeleteAfterInvertingErasesTheEntitiesTheViewShowsSelected) {
    selectTwoBoreholes();
    const DbObjectId north = entityNamed(L"钻孔ZK5");
    const DbObjectId south = entityNamed(L"钻孔ZK2");
    const DbObjectId wall = entityNamed(L"基坑北墙");
    run(32784);
    ASSERT_EQ(selectedNames().count(L"基坑北墙"), 1u);
    ASSERT_TRUE(waitFor([&] { return componentNames().count(L"基坑北墙") == 1; }));
    dialogs->queueAnswer(platform::IDYES);
    run(kDeleteSubModel);
    ASSERT_EQ(messageBoxes().size(), 1u);
    auto erased = [](const DbObjectId& id) {
        RkDbObject* object = nullptr;
        const auto status = hvdbOpenRkDbEntity(object, id, KtDb::kForRead, false);
        if (object) object->close();
        return status == Vand::eWasErased;
    };
    EXPECT_FALSE(erased(north));
    EXPECT_FALSE(erased(south));
    EXPECT_TRUE(erased(wall));

    // After 取消全选 the list is empty: nothing is asked and nothing erased.
    click(pixelOf({0, 15, 1.5}));
    ASSERT_EQ(selectedNames(), Names{L"钻孔ZK5"});
    run(32783);
    run(kDeleteSubModel);
    EXPECT_EQ(messageBoxes().size(), 1u);
    EXPECT_FALSE(erased(north));
}

// The Delete key in the view erases the selection: the panes let go of it,
// and "删除" then finds nothing listed to erase and asks nothing.
TEST_F(PointerSelection, AfterTheDeleteKeyThePanesListNothingAndDeleteAsksNothing) {
    selectTwoBoreholes();
    expectPanesShow({L"钻孔ZK5", L"钻孔ZK2"}, {L"钻孔"});
    const int before = [] {
        HvDbObjectIdArray all;
        hvedDbGet(all);
        return all.length();
    }();
    view().setFocus();
    typeKey(Qt::Key_Delete);
    HvDbObjectIdArray all;
    hvedDbGet(all);
    EXPECT_EQ(all.length(), before - 2);
    expectPanesShow({}, {});
    run(kDeleteSubModel);
    EXPECT_TRUE(messageBoxes().empty());

    // The borehole class, clicked afterwards, lists only the boreholes still
    // there (the erased two are no blank rows), and 删除 asks of those.
    CTreeCtrlEx& tree = frame().dockingPanes()->ClassPane()->ClassTree();
    const QList<QTreeWidgetItem*> found = tree.findItems(QStringLiteral("钻孔"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    tree.scrollToItem(found.front());
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(found.front()).topLeft() + QPoint(8, 5));
    Names left;
    for (const std::wstring& name : allNames())
        if (name.starts_with(L"钻孔")) left.insert(name);
    ASSERT_FALSE(left.empty());
    EXPECT_FALSE(left.count(L"钻孔ZK5") || left.count(L"钻孔ZK2"));
    EXPECT_TRUE(waitFor([&] { return componentNames() == left; })) << componentNames().size() << " rows";
}

// After "删除" the properties pane shows none of the erased entities: an
// edit there would be taken for an entity that is gone.
TEST_F(PointerSelection, AfterDeleteThePanesShowNoErasedEntity) {
    selectTwoBoreholes();
    expectPanesShow({L"钻孔ZK5", L"钻孔ZK2"}, {L"钻孔"});
    ASSERT_NE(frame().dockingPanes()->PropertiesPane()->Grid().findItemByName(QStringLiteral("名称")), nullptr);
    dialogs->queueAnswer(platform::IDYES);
    run(kDeleteSubModel);
    ASSERT_EQ(messageBoxes().size(), 1u);
    expectPanesShow({}, {});
    EXPECT_EQ(frame().dockingPanes()->PropertiesPane()->Grid().findItemByName(QStringLiteral("名称")), nullptr);
}

TEST_F(PointerSelection, ABoxDraggedInTheFrameSelectionModeSelectsExactlyWhatItCovers) {
    lookFrom(kLookFromTop);
    run(kFrameSelectMode);
    EXPECT_EQ(*status().GetOperationModePtr(), CHandleStatusControl::kFrameSelect);
    // A box around the two western boreholes, drawn from its upper left corner.
    QRectF box = widgetRect(extentsOf(entityNamed(L"钻孔ZK1"))).united(widgetRect(extentsOf(entityNamed(L"钻孔ZK4"))));
    box.adjust(-8, -8, 8, 8);
    ASSERT_FALSE(box.contains(widgetRect(extentsOf(entityNamed(L"基坑西墙")))));
    const QPoint from = box.topLeft().toPoint();
    const QPoint to = box.bottomRight().toPoint();
    moveTo(from, Qt::NoButton);
    press(from, Qt::LeftButton);
    moveTo((from + to) / 2, Qt::LeftButton);
    moveTo(to, Qt::LeftButton);
    // The rubber band follows the pointer: its corners are the press and the
    // pointer in normalized window coordinates (y up).
    auto* band = dynamic_cast<osg::Vec3Array*>(kernel().frameSelectRectangle()->getVertexArray());
    ASSERT_NE(band, nullptr);
    const double width = view().width();
    const double height = view().height();
    EXPECT_NEAR((*band)[0].x(), 2.0 * from.x() / width - 1.0, 0.01);
    EXPECT_NEAR((*band)[0].z(), 1.0 - 2.0 * from.y() / height, 0.01);
    EXPECT_NEAR((*band)[2].x(), 2.0 * to.x() / width - 1.0, 0.01);
    EXPECT_NEAR((*band)[2].z(), 1.0 - 2.0 * to.y() / height, 0.01);
    release(to, Qt::LeftButton);
    EXPECT_EQ((*band)[2], osg::Vec3(0, 0, 0));
    EXPECT_EQ(selectedNames(), (Names{L"钻孔ZK1", L"钻孔ZK4"}));

    // From right to left around the eastern ones: they join the selection.
    QRectF east = widgetRect(extentsOf(entityNamed(L"钻孔ZK3"))).united(widgetRect(extentsOf(entityNamed(L"钻孔ZK6"))));
    east.adjust(-8, -8, 8, 8);
    drag(east.bottomRight().toPoint(), east.topLeft().toPoint());
    EXPECT_EQ(selectedNames(), (Names{L"钻孔ZK1", L"钻孔ZK4", L"钻孔ZK3", L"钻孔ZK6"}));
    // A box over the pit takes no wall, each reaching beyond it.
    drag(pixelOf({-8, 4, 1}), pixelOf({8, -4, 1}));
    EXPECT_EQ(selectedNames().size(), 4u);
}

TEST_F(PointerSelection, EscapeWhereverTheFocusIsAndTheRibbonsCancelClearTheSelection) {
    selectTwoBoreholes();
    view().setFocus();
    typeKey(Qt::Key_Escape);
    EXPECT_TRUE(selectedNames().empty());
    // With a pane holding the focus, the pointer away from the view.
    selectTwoBoreholes();
    QWidget* pane = frame().dockingPanes()->PaneWidget(DockingPanes::ClassTree);
    ASSERT_NE(pane, nullptr);
    pane->setFocus();
    QWidget* focus = frame().focusWidget();
    ASSERT_TRUE(focus == pane || pane->isAncestorOf(focus));
    typeKey(Qt::Key_Escape);
    EXPECT_TRUE(selectedNames().empty());

    // "取消" clears it too and ends the pick mode: a click then turns the view.
    selectTwoBoreholes();
    run(kCancelSelection);
    EXPECT_TRUE(selectedNames().empty());
    EXPECT_EQ(*status().GetOperationModePtr(), CHandleStatusControl::kVerticalAxisRotate);
    click(pixelOf({0, 15, 1.5}));
    EXPECT_TRUE(selectedNames().empty());
}

// While the section box cuts the model, a click picks what the view shows
// under the pointer: a part that the box cut away is passed over, for the
// entity behind it that lies in the box.
TEST_F(PointerSelection, InASectionAClickPassesOverWhatTheBoxCutAwayForWhatTheViewShows) {
    lookFrom(kLookFromSouthWest);
    run(kSectionToggle);
    RkVnOsgModelObject& model = *kernel().modelObject();
    ASSERT_EQ(model.dragger()->getNodeMask(), 1u);
    steadyPicture();
    // The box lies 0.1 outside the model: its top at 1.6, over the boreholes'
    // tops at 1.5. Ctrl and a drag down the box's south face move the box
    // down until its top lies between the pit walls' tops (1.0) and the
    // boreholes' tops.
    const osg::Vec3d southFace = osg::Vec3d(0, -0.5, 0) * model.dragger()->getMatrix();
    const osg::Vec3d from(-20, southFace.y(), -15);
    drag(pixelOf(from), pixelOf(from - osg::Vec3d(0, 0, 0.35)), Qt::LeftButton, Qt::ControlModifier, 4);
    // The box's handles moved with it: its top is where the dragger's box shows it.
    EXPECT_LT(model.clipTransform()->getMatrix().getTrans().z(), -0.1);
    const osg::Vec3d top = osg::Vec3d(0, 0, 0.5) * model.dragger()->getMatrix();
    ASSERT_GT(top.z(), 1.1);
    ASSERT_LT(top.z(), 1.4);
    steadyPicture();

    lookFrom(kLookFromTop);
    run(kPickMode);
    // A pit wall's top lies in the box and is picked as ever.
    click(pixelOf({0, -6, 1.0}));
    EXPECT_EQ(selectedNames(), Names{L"基坑南墙"});
    typeKey(Qt::Key_Escape);
    ASSERT_TRUE(selectedNames().empty());
    // Above borehole ZK2 the box cut its top away: the view shows the ground
    // there, inside the hollow the cut opened.
    click(pixelOf({0, -15, 1.5}));
    EXPECT_EQ(selectedNames(), Names{L"地表面"});
    typeKey(Qt::Key_Escape);

    // Without the box the borehole's top is picked again.
    run(kSectionToggle);
    ASSERT_EQ(model.dragger()->getNodeMask(), 0u);
    run(kPickMode);
    click(pixelOf({0, -15, 1.5}));
    EXPECT_EQ(selectedNames(), Names{L"钻孔ZK2"});
}

// While the section box cuts the model, a box dragged in the frame-selection
// mode takes no entity that the section box cut away wholly.
TEST_F(PointerSelection, InASectionABoxSelectsNothingTheSectionBoxCutAwayWholly) {
    lookFrom(kLookFromTop);
    run(kSectionToggle);
    RkVnOsgModelObject& model = *kernel().modelObject();
    ASSERT_EQ(model.dragger()->getNodeMask(), 1u);
    steadyPicture();
    // Ctrl and a drag of the box's top face (0.1 over the boreholes' tops)
    // towards the south move the box 8 units south: the northern boreholes
    // (y 14 and 15, radius 0.6) lie wholly outside it.
    const osg::Vec3d from(-20, -8, 1.6);
    drag(pixelOf(from), pixelOf(from - osg::Vec3d(0, 8, 0)), Qt::LeftButton, Qt::ControlModifier, 4);
    const osg::Vec3d north = osg::Vec3d(0, 0.5, 0) * model.dragger()->getMatrix();
    ASSERT_LT(north.y(), 13.0);
    ASSERT_GT(north.y(), 10.0);
    steadyPicture();

    run(kFrameSelectMode);
    // A box around the two western boreholes: the southern one lies in the
    // section box, the northern one was cut away.
    QRectF box = widgetRect(extentsOf(entityNamed(L"钻孔ZK1"))).united(widgetRect(extentsOf(entityNamed(L"钻孔ZK4"))));
    box.adjust(-8, -8, 8, 8);
    drag(box.topLeft().toPoint(), box.bottomRight().toPoint());
    EXPECT_EQ(selectedNames(), Names{L"钻孔ZK1"});
}

}  // namespace
