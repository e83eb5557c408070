// The view's event handlers of the standard set and the entity drag.
#include "ViewHandlerFixture.h"

namespace {

using osgGA::GUIEventAdapter;

// The push sequence runs first in the operation mode a new status control starts with, because
// nothing sets one before kSinglePick. In that mode a push turns one box on or off and leaves the
// others alone; in the second mode it makes the pushed box the whole selection.
TEST_F(ViewHandlerTest, PickModeThreeTogglesAndModeSixteenReplaces) {
    osg::ref_ptr<CFPickHandler> pick = handler<CFPickHandler>();
    const unsigned left = GUIEventAdapter::LEFT_MOUSE_BUTTON;
    // The result is false although the push selects a box: the event stays unhandled, so the
    // handlers behind this one and the camera manipulator can still act on it.
    EXPECT_FALSE(feed(*pick, *eventAt(GUIEventAdapter::PUSH, kOnLeft, left)));
    EXPECT_TRUE(selected(mLeft));
    EXPECT_EQ(takeCommands(), std::vector<std::wstring>{L"SelectedCmds"});
    // The same push again takes the box out. Taking out is a change of the selection too, so it is
    // announced with the same command as picking.
    feed(*pick, *eventAt(GUIEventAdapter::PUSH, kOnLeft, left));
    EXPECT_FALSE(selected(mLeft));
    EXPECT_EQ(takeCommands(), std::vector<std::wstring>{L"SelectedCmds"});
    // This third push puts the left box back, so that the push on the middle box has something to
    // add to. If picking replaced the selection here, the left box would be gone afterwards.
    feed(*pick, *eventAt(GUIEventAdapter::PUSH, kOnLeft, left));
    feed(*pick, *eventAt(GUIEventAdapter::PUSH, kOnMiddle, left));
    EXPECT_TRUE(selected(mLeft));
    EXPECT_TRUE(selected(mMiddle));
    // An entity on a locked layer is never picked.
    feed(*pick, *eventAt(GUIEventAdapter::PUSH, kOnRight, left));
    EXPECT_FALSE(selected(mRight));

    // Two boxes are selected at this point, which is what lets the single pick show that it
    // replaces a selection.
    mControl.SetOperationMode(CHandleStatusControl::kSinglePick);
    // Drops the lines the earlier pushes recorded, so that the comparison at the end sees just
    // what the single pick ran.
    takeCommands();
    // The middle box is already selected. A toggle would take it out; replacing keeps it and
    // removes the left one, so the count falls from 2 to 1.
    feed(*pick, *eventAt(GUIEventAdapter::PUSH, kOnMiddle, left));
    EXPECT_FALSE(selected(mLeft));
    EXPECT_TRUE(selected(mMiddle));
    EXPECT_EQ(countSelected(), 1);
    EXPECT_EQ(takeCommands(), std::vector<std::wstring>{L"SelectedCmds"});
}

// One handler goes through the whole table, and each row relies on the rows before it having
// selected nothing. When one row fails by picking a box, the counts of the later rows can fail
// with it.
TEST_F(ViewHandlerTest, ClicksThatPickNothing) {
    osg::ref_ptr<CFPickHandler> pick = handler<CFPickHandler>();
    // The mode is the plain number given to SetOperationMode; the buttons and modifiers are the
    // masks the event carries.
    struct Case {
        const char* what;
        int mode;
        GUIEventAdapter::EventType type;
        unsigned buttons;
        int modifiers;
        osg::Vec3d at;
    };
    const unsigned left = GUIEventAdapter::LEFT_MOUSE_BUTTON;
    // Apart from the empty-space row, each row aims at the left box, so a missed target cannot be
    // the reason that nothing is picked: the button, the modifier, the event type or the mode is.
    // The empty-space row turns this round, with a valid push and nothing under it.
    const Case cases[] = {
        {"left and right together", 3, GUIEventAdapter::PUSH, left | GUIEventAdapter::RIGHT_MOUSE_BUTTON, 0, kOnLeft},
        {"with Ctrl alone", 3, GUIEventAdapter::PUSH, left, GUIEventAdapter::MODKEY_LEFT_CTRL, kOnLeft},
        {"with Shift alone", 16, GUIEventAdapter::PUSH, left, GUIEventAdapter::MODKEY_LEFT_SHIFT, kOnLeft},
        {"the right button", 3, GUIEventAdapter::PUSH, GUIEventAdapter::RIGHT_MOUSE_BUTTON, 0, kOnLeft},
        {"a release", 3, GUIEventAdapter::RELEASE, left, 0, kOnLeft},
        {"over empty space", 16, GUIEventAdapter::PUSH, left, 0, kOnNothing},
        {"in the frame-selection mode", 4, GUIEventAdapter::PUSH, left, 0, kOnLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mControl.SetOperationMode(c.mode);
        EXPECT_FALSE(feed(*pick, *eventAt(c.type, c.at, c.buttons, c.modifiers)));
        EXPECT_EQ(countSelected(), 0);
        // With nothing selected beforehand, even the push over empty space has no change to
        // announce. Taking the lines also empties the recorder for the next row.
        EXPECT_TRUE(takeCommands().empty());
    }
    // A disabled handler does nothing either.
    mControl.SetOperationMode(CHandleStatusControl::kPick);
    // Mode, button and position are now those of a push that picks, so the enabled flag alone
    // holds the handler back.
    pick->setEnabled(false);
    feed(*pick, *eventAt(GUIEventAdapter::PUSH, kOnLeft, left));
    EXPECT_EQ(countSelected(), 0);
}

// The clearing push is tried in each mode on a selection of two boxes, so it has to empty the
// whole set and not just drop the entity picked last.
TEST_F(ViewHandlerTest, AClickOnEmptySpaceClearsTheSelectionInBothPickModes) {
    osg::ref_ptr<CFPickHandler> pick = handler<CFPickHandler>();
    const unsigned left = GUIEventAdapter::LEFT_MOUSE_BUTTON;
    for (int mode : {CHandleStatusControl::kPick, CHandleStatusControl::kSinglePick}) {
        SCOPED_TRACE(mode);
        // The two boxes are collected in kPick whichever mode is under test, because a single pick
        // would keep just the second one. The mode under test is set afterwards and leaves the
        // selection as it is.
        mControl.SetOperationMode(CHandleStatusControl::kPick);
        feed(*pick, *eventAt(GUIEventAdapter::PUSH, kOnLeft, left));
        feed(*pick, *eventAt(GUIEventAdapter::PUSH, kOnMiddle, left));
        // The pushes toggle, so they give two boxes only when the pass began with an empty
        // selection. The second pass gets that from the clearing at the end of the first.
        ASSERT_EQ(countSelected(), 2);
        takeCommands();
        mControl.SetOperationMode(mode);
        // Ctrl or Shift with the click leave the selection.
        feed(*pick, *eventAt(GUIEventAdapter::PUSH, kOnNothing, left, GUIEventAdapter::MODKEY_LEFT_CTRL));
        EXPECT_EQ(countSelected(), 2);
        EXPECT_FALSE(feed(*pick, *eventAt(GUIEventAdapter::PUSH, kOnNothing, left)));
        EXPECT_EQ(countSelected(), 0);
        EXPECT_FALSE(selected(mLeft));
        // Exactly one line since the recorder was emptied: clearing two boxes is announced once,
        // and the push with Ctrl before it ran no command.
        EXPECT_EQ(takeCommands(), std::vector<std::wstring>{L"SelectedCmds"});
    }
}

// A push starts the band, a drag moves its free corner, and the release selects what lies inside
// and folds the band up. The handler gets the geometry from outside and has to work without it
// too.
TEST_F(ViewHandlerTest, TheRubberBandFollowsTheDragAndFrameSelectionWorksBothWays) {
    osg::ref_ptr<CFrameSawHandler> frame = handler<CFrameSawHandler>();
    mControl.SetOperationMode(CHandleStatusControl::kFrameSelect);
    osg::ref_ptr<osg::Geometry> band = new osg::Geometry();
    // The handler writes into these vertices, and the checks read corners 0 to 3, so the array has
    // to hold four from the start.
    band->setVertexArray(new osg::Vec3Array(4));
    // A plain pointer is handed over, while the test keeps the reference that it drops further
    // down to take the rectangle away.
    frame->setRubberBand(band.get());
    const unsigned left = GUIEventAdapter::LEFT_MOUSE_BUTTON;
    // Around the left box only, dragged either way.
    const osg::Vec3d topLeft(-8, 0, 3), bottomRight(-4, 0, -1);
    // The left box spans x from -7 to -5 and z from 0 to 2, inside the rectangle from -8 to -4 and
    // -1 to 3; the middle box starts at x = -1, outside it. Dragging the other way gives the
    // larger coordinate first in x or z, so the handler must not rely on the press being the upper
    // left corner.
    for (const auto& [from, to] : {std::pair(topLeft, bottomRight), std::pair(bottomRight, topLeft)}) {
        osg::ref_ptr<GUIEventAdapter> press = eventAt(GUIEventAdapter::PUSH, from, left);
        osg::ref_ptr<GUIEventAdapter> drag = eventAt(GUIEventAdapter::DRAG, to, left);
        feed(*frame, *press);
        EXPECT_TRUE(frame->dragging());
        feed(*frame, *drag);
        // Normalised coordinates run from -1 to 1 over the input range: with a width of 800, x =
        // 400 gives 0 and x = 600 gives 0.5. The band is kept in these units, which is why its
        // vertices can be compared exactly with the events' own values.
        const float sx = press->getXnormalized(), sy = press->getYnormalized();
        const float x = drag->getXnormalized(), y = drag->getYnormalized();
        const auto& corners = *static_cast<const osg::Vec3Array*>(band->getVertexArray());
        // The corners run round the rectangle: the press, the press's x at the pointer's y, the
        // pointer, and the pointer's x at the press's y. They lie in the x-z plane with y = 0.
        // Another order would cross the outline.
        EXPECT_EQ(corners[0], osg::Vec3(sx, 0, sy));
        EXPECT_EQ(corners[1], osg::Vec3(sx, 0, y));
        EXPECT_EQ(corners[2], osg::Vec3(x, 0, y));
        EXPECT_EQ(corners[3], osg::Vec3(x, 0, sy));
        feed(*frame, *eventAt(GUIEventAdapter::RELEASE, to, 0));
        EXPECT_FALSE(frame->dragging());
        // After the release all corners coincide at the origin, so no outline is left on the
        // screen.
        for (const osg::Vec3& corner : corners) EXPECT_EQ(corner, osg::Vec3());
        EXPECT_TRUE(selected(mLeft));
        EXPECT_FALSE(selected(mMiddle));
        EXPECT_EQ(countSelected(), 1);
        // Undoes the selection by hand, so that the pass in the other direction has to select the
        // left box itself.
        restoreNodeColor(groupOf(mLeft));
        ASSERT_EQ(countSelected(), 0);
    }
    // Without its rectangle the frame still selects.
    band = nullptr;
    feed(*frame, *eventAt(GUIEventAdapter::PUSH, topLeft, left));
    feed(*frame, *eventAt(GUIEventAdapter::DRAG, bottomRight, left));
    feed(*frame, *eventAt(GUIEventAdapter::RELEASE, bottomRight, 0));
    EXPECT_TRUE(selected(mLeft));
    // A release without a press does nothing.
    restoreNodeColor(groupOf(mLeft));
    // The release is at the place where the last frame ended. If the handler still used its old
    // starting corner, the left box would be selected again.
    feed(*frame, *eventAt(GUIEventAdapter::RELEASE, bottomRight, 0));
    EXPECT_EQ(countSelected(), 0);
}

// The zoom hands its rectangle to the main manipulator, so that one has to be on and hold the
// camera's view before any event is fed.
TEST_F(ViewHandlerTest, FrameZoomFitsTheDraggedRectangle) {
    mKernel->setUpManipulators();
    ASSERT_TRUE(mKernel->selectManipulator(RkVnOsgViewKernelGs::kMainManipulator));
    auto* main = dynamic_cast<CustomManipulator*>(mKernel->getCameraManipulator());
    ASSERT_NE(main, nullptr);
    // The fixture set the view on the camera directly. The manipulator has to take it over, or it
    // would fit the rectangle from a view of its own.
    main->setByInverseMatrix(mKernel->getCamera()->getViewMatrix());
    osg::ref_ptr<CFrameScaleHandler> zoom = handler<CFrameScaleHandler>();
    mControl.SetOperationMode(CHandleStatusControl::kFrameZoom);
    osg::ref_ptr<osg::Geometry> band = new osg::Geometry();
    band->setVertexArray(new osg::Vec3Array(4));
    zoom->setRubberBand(band.get());
    const unsigned left = GUIEventAdapter::LEFT_MOUSE_BUTTON;
    // Kept from before the zoom, both to show that the fit changed the projection and to start
    // each of the flat frames from the same camera.
    const osg::Matrixd projection = mKernel->getCamera()->getProjectionMatrix();
    // The rectangle's corners on the near plane span the box that is fitted.
    const auto onNearPlane = [&](const osg::Vec3d& world) {
        // Window depth is 0 on the near plane and 1 on the far one. Replacing the point's own
        // depth with 0 and going back to world space gives the point of the near plane that covers
        // the same pixel.
        const osg::Vec3d window = worldToWindow(*mKernel->getCamera(), world);
        return windowToWorld(*mKernel->getCamera(), osg::Vec3d(window.x(), window.y(), 0.0));
    };
    // Worked out before the events are fed, because the helper reads the camera and the zoom
    // changes it.
    const osg::Vec3d boxCentre = (onNearPlane(osg::Vec3d(-8, 0, 3)) + onNearPlane(osg::Vec3d(-4, 0, -1))) * 0.5;
    feed(*zoom, *eventAt(GUIEventAdapter::PUSH, osg::Vec3d(-8, 0, 3), left));
    feed(*zoom, *eventAt(GUIEventAdapter::DRAG, osg::Vec3d(-4, 0, -1), left));
    const auto* dragged = static_cast<const osg::Vec3Array*>(band->getVertexArray());
    // Corner 2 is the one that follows the pointer, so it has left the origin once the drag was
    // handled.
    EXPECT_NE((*dragged)[2], osg::Vec3());
    feed(*zoom, *eventAt(GUIEventAdapter::RELEASE, osg::Vec3d(-4, 0, -1), 0));
    const auto* released = static_cast<const osg::Vec3Array*>(band->getVertexArray());
    ASSERT_EQ(released->size(), 4u);
    for (const osg::Vec3& corner : *released) EXPECT_EQ(corner, osg::Vec3());
    EXPECT_FALSE(zoom->dragging());
    // The manipulator fitted the near-plane box of the rectangle.
    EXPECT_NE(mKernel->getCamera()->getProjectionMatrix(), projection);
    // The fit moves the rotation centre to the middle of the fitted box. The tolerance allows for
    // window positions that pass through the event as single-precision numbers.
    EXPECT_NEAR((main->getRotatePoint() - boxCentre).length(), 0.0, 1e-4);

    // A frame without an area (a click, a drag along a line) fits nothing:
    // the camera stays as it was.
    const struct {
        const char* what;
        osg::Vec3d press, release;
    } flat[] = {
        {"a click", {2, 0, 2}, {2, 0, 2}},
        {"a drag across", {2, 0, 2}, {5, 0, 2}},
        {"a drag down", {2, 0, 2}, {2, 0, -1}},
    };
    for (const auto& c : flat) {
        SCOPED_TRACE(c.what);
        // Projection and manipulator go back to the saved view in each pass. The comparisons below
        // are exact because a frame without an area must not touch these values at all, not even
        // by rounding.
        mKernel->getCamera()->setProjectionMatrix(projection);
        main->setByInverseMatrix(mKernel->getCamera()->getViewMatrix());
        const osg::Vec3d centre = main->getCenter();
        const double distance = main->getDistance();
        feed(*zoom, *eventAt(GUIEventAdapter::PUSH, c.press, left));
        feed(*zoom, *eventAt(GUIEventAdapter::DRAG, c.release, left));
        feed(*zoom, *eventAt(GUIEventAdapter::RELEASE, c.release, 0));
        EXPECT_FALSE(zoom->dragging());
        EXPECT_EQ(main->getCenter(), centre);
        EXPECT_EQ(main->getDistance(), distance);
        EXPECT_EQ(mKernel->getCamera()->getProjectionMatrix(), projection);
    }
}

// The kernel starts with the orthographic manipulator on. The handler changes to the one the
// manipulator mode asks for while it handles an event, and the new one takes over the camera's
// place and direction.
TEST_F(ViewHandlerTest, TheFirstEventPutsTheMainManipulatorOnWithoutMovingTheCamera) {
    mKernel->setUpManipulators();
    osg::ref_ptr<BaseOperHandler> operation = handler<BaseOperHandler>();
    // The handler gets the address of the kernel's own list, and switching works through it;
    // setting it to null later in the test stops the switching.
    operation->setManipulatorList(&mKernel->manipulators());
    const auto& set = mKernel->manipulators();
    const osg::Matrixd before = mKernel->getCameraManipulator()->getMatrix();
    // Manipulator numbers count from 1 and the list from 0, hence the - 1.
    ASSERT_EQ(mKernel->getCameraManipulator(), set[RkVnOsgViewKernelGs::kOrthoManipulator - 1].get());
    EXPECT_FALSE(feed(*operation, *eventAt(GUIEventAdapter::MOVE, kOnNothing)));
    EXPECT_EQ(mKernel->getCameraManipulator(), set[RkVnOsgViewKernelGs::kMainManipulator - 1].get());
    EXPECT_EQ(operation->currentManipulator(), 1);
    const osg::Matrixd after = mKernel->getCameraManipulator()->getMatrix();
    EXPECT_NEAR((after.getTrans() - before.getTrans()).length(), 0.0, 1e-6);
    // The rotations are compared as four plain numbers. A quaternion and its negative turn alike
    // but would differ here, so the sign has to match as well.
    EXPECT_NEAR((after.getRotate().asVec4() - before.getRotate().asVec4()).length(), 0.0, 1e-9);
    // Manipulator modes pick drive, flight, camera path and animation path;
    // others leave the manipulator.
    struct Case {
        int mode;
        unsigned number;
    };
    // The order of the rows matters. Mode -1 expects number 6 because mode 4 just put that one on
    // and -1 leaves it, and mode 0 comes last so that the main manipulator is on for the check
    // without a list.
    for (const Case& c : {Case{1, 3}, Case{2, 2}, Case{5, 2}, Case{3, 5}, Case{4, 6}, Case{-1, 6}, Case{0, 1}}) {
        SCOPED_TRACE(c.mode);
        mControl.SetManipulatorMode(c.mode);
        // Setting the mode alone switches nothing; the key press is there to give the handler an
        // event in which it reads the mode.
        feed(*operation, *keyDown('q'));
        EXPECT_EQ(mKernel->getCameraManipulator(), set[c.number - 1].get());
    }
    // Without the list nothing switches.
    operation->setManipulatorList(nullptr);
    // With the list this mode would bring manipulator 3, as the first row showed; without it
    // number 1 stays.
    mControl.SetManipulatorMode(1);
    feed(*operation, *keyDown('q'));
    EXPECT_EQ(mKernel->getCameraManipulator(), set[0].get());
}

// A box selection that selected anything is announced, whatever the box
// met last: here the box covers the middle box and the locked right one, and
// locked boxes in front of and behind the middle one.
TEST_F(ViewHandlerTest, ABoxSelectionThatSelectsIsAnnouncedWhateverItMetLast) {
    HvDbLayerTableRecord* layer = nullptr;
    const DbObjectId locked = addLayer(L"Locked2", 0, 0, 255, &layer);
    // One box stands 10 units in front of the middle box and one 10 behind it, both within the
    // rectangle. Whichever way the hits are ordered by depth, a locked box lies at either end.
    box(RkGePoint(0, -10, 0), 1, locked);
    box(RkGePoint(0, 10, 0), 1, locked);
    layer->setIsLocked(true);
    takeCommands();
    // The two events serve as carriers of window positions, so their type has no meaning here. The
    // rectangle from x = -2 to 8 takes in the middle box and the right one at 5 to 7, and leaves
    // out the left one, which ends at -5.
    osg::ref_ptr<osgGA::GUIEventAdapter> start = eventAt(GUIEventAdapter::PUSH, osg::Vec3d(-2, 0, 4));
    osg::ref_ptr<osgGA::GUIEventAdapter> end = eventAt(GUIEventAdapter::PUSH, osg::Vec3d(8, 0, -2));
    // The selection function is called directly, without a handler, so neither the operation mode
    // nor the enabled flag plays a part.
    boxSelect(start->getXnormalized(), start->getYnormalized(), mKernel, *end);
    EXPECT_TRUE(selected(mMiddle));
    EXPECT_FALSE(selected(mRight));
    EXPECT_EQ(takeCommands(), std::vector<std::wstring>{L"SelectedCmds"});
}

// Picks made by one handler are worked on by the other: both use the same current selection set,
// and the highlight of the entities has to change along with it.
TEST_F(ViewHandlerTest, SelectAllEscapeAndDelete) {
    osg::ref_ptr<BaseOperHandler> operation = handler<BaseOperHandler>();
    osg::ref_ptr<CFPickHandler> pick = handler<CFPickHandler>();
    // Escape clears the selection and runs "EscapeKey" only with the escape action 8.
    feed(*pick, *eventAt(GUIEventAdapter::PUSH, kOnMiddle, GUIEventAdapter::LEFT_MOUSE_BUTTON));
    ASSERT_TRUE(selected(mMiddle));
    for (int action : {CHandleStatusControl::kEscapeDefaultPick, CHandleStatusControl::kEscapeClearsOrDefaultPick}) {
        SCOPED_TRACE(action);
        mControl.SetEscapeAction(action);
        takeCommands();
        feed(*operation, *keyDown(GUIEventAdapter::KEY_Escape));
        EXPECT_TRUE(selected(mMiddle));
        EXPECT_TRUE(takeCommands().empty());
    }
    mControl.SetEscapeAction(CHandleStatusControl::kEscapeClears);
    feed(*operation, *keyDown(GUIEventAdapter::KEY_Escape));
    EXPECT_FALSE(mMiddle->isHighlight());
    EXPECT_EQ(countSelected(), 0);
    EXPECT_EQ(takeCommands(), std::vector<std::wstring>{L"EscapeKey"});

    // Key value 1 (Ctrl+A) highlights every entity not selected.
    feed(*pick, *eventAt(GUIEventAdapter::PUSH, kOnLeft, GUIEventAdapter::LEFT_MOUSE_BUTTON));
    feed(*pick, *eventAt(GUIEventAdapter::PUSH, kOnLeft, GUIEventAdapter::LEFT_MOUSE_BUTTON));
    ASSERT_EQ(GetCurrentUnSelectionSet()->count(mLeft->objectId()), 1u);
    ASSERT_FALSE(mLeft->isHighlight());
    takeCommands();
    // A key pressed with Ctrl arrives as a control character: 'A' is 65, and 65 - 64 = 1.
    EXPECT_FALSE(feed(*operation, *keyDown(1)));
    EXPECT_TRUE(mLeft->isHighlight());
    // The selection is announced, as a pick announces it.
    EXPECT_EQ(takeCommands(), std::vector<std::wstring>{L"SelectedCmds"});

    // Delete erases the highlighted entities.
    const DbObjectId leftId = mLeft->objectId();
    takeCommands();
    feed(*operation, *keyDown(GUIEventAdapter::KEY_Delete));
    EXPECT_EQ(countSelected(), 0);
    // The emptied selection is announced.
    EXPECT_EQ(takeCommands(), std::vector<std::wstring>{L"SelectedCmds"});
    RkDbEntity* opened = nullptr;
    // The erased box is looked up by the id saved before Delete, not through its old pointer. A
    // result other than 0 means that it could not be opened; the close after it keeps a failed
    // check from leaving the entity open.
    EXPECT_NE(hvdbOpenEntityById(opened, leftId, 0), 0);
    if (opened) opened->close();
    // The entity on the locked layer was never highlighted: Delete leaves it.
    ASSERT_FALSE(mRight->isHighlight());
    const DbObjectId rightId = mRight->objectId();
    feed(*operation, *keyDown(GUIEventAdapter::KEY_Delete));
    // Nothing was selected: nothing is announced.
    EXPECT_TRUE(takeCommands().empty());
    // Cleared first, so that the close below cannot act on a pointer from the earlier lookup.
    opened = nullptr;
    EXPECT_NE(hvdbOpenEntityById(opened, rightId, 0), 80);
    if (opened) opened->close();
}

// Keys come in pairs that raise and lower one value by 0.1. Two of them work on the light model in
// the camera's state set, the others on the view's own light.
TEST_F(ViewHandlerTest, LightTuningKeys) {
    osg::ref_ptr<BaseOperHandler> operation = handler<BaseOperHandler>();
    osg::ref_ptr<osg::LightModel> model = new osg::LightModel();
    model->setAmbientIntensity(osg::Vec4(0.2f, 0.2f, 0.2f, 1.0f));
    // Without a light model 'z' and 'a' do nothing.
    feed(*operation, *keyDown('z'));
    mKernel->getCamera()->getOrCreateStateSet()->setAttribute(model.get());
    // Ten steps of 0.1 lead from 0.2 to 1.2, which also shows that the value is not held at 1. The
    // alpha is left out of the steps and stays exactly 1.
    for (int i = 0; i < 10; ++i) feed(*operation, *keyDown('z'));
    const osg::Vec4 ambient = model->getAmbientIntensity();
    EXPECT_NEAR(ambient.r(), 1.2f, 1e-5);
    EXPECT_NEAR(ambient.g(), 1.2f, 1e-5);
    EXPECT_NEAR(ambient.b(), 1.2f, 1e-5);
    EXPECT_EQ(ambient.a(), 1.0f);
    osg::Light* light = mKernel->getLight();
    ASSERT_NE(light, nullptr);
    struct Case {
        int key;
        // The values compared are brought into the red channel, including the y of the position,
        // so that one comparison serves all rows.
        osg::Vec4 (*read)(const osg::Light&);
        float change;  // on red (or on the position's y)
    };
    const Case cases[] = {
        {'b', [](const osg::Light& l) { return l.getAmbient(); }, 0.1f},
        {'v', [](const osg::Light& l) { return l.getAmbient(); }, -0.1f},
        {'c', [](const osg::Light& l) { return l.getSpecular(); }, 0.1f},
        {'x', [](const osg::Light& l) { return l.getSpecular(); }, -0.1f},
        {'m', [](const osg::Light& l) { return l.getDiffuse(); }, 0.1f},
        {'n', [](const osg::Light& l) { return l.getDiffuse(); }, -0.1f},
        {'o', [](const osg::Light& l) { return osg::Vec4(l.getPosition().y(), 0, 0, 0); }, 0.1f},
        {'p', [](const osg::Light& l) { return osg::Vec4(l.getPosition().y(), 0, 0, 0); }, -0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<char>(c.key));
        // The change is measured against the value just before the key, so the light's starting
        // values do not matter and the rows do not depend on each other.
        const osg::Vec4 before = c.read(*light);
        feed(*operation, *keyDown(c.key));
        EXPECT_NEAR(c.read(*light).r() - before.r(), c.change, 1e-6);
    }
    // From 1.2 back to 1.1. It also shows that the light keys in between left the model's ambient
    // value alone.
    feed(*operation, *keyDown('a'));
    EXPECT_NEAR(model->getAmbientIntensity().r(), 1.1f, 1e-5);
}

TEST_F(ViewHandlerTest, AMovingPointerReportsThePointUnderItToTheHost) {
    mKernel->setUpManipulators();
    osg::ref_ptr<BaseOperHandler> operation = handler<BaseOperHandler>();
    double point[3] = {0, 0, 0};
    // A point that no pointer position here gives: if 7 is still read after the move, nothing was
    // reported.
    acedSetPoint(7, 7, 7);
    // Under the orthographic manipulator nothing is reported.
    feed(*operation, *eventAt(GUIEventAdapter::MOVE, kOnMiddle));
    acedGetPoint(nullptr, 0, point);
    EXPECT_EQ(point[0], 7.0);
    ASSERT_TRUE(mKernel->selectManipulator(RkVnOsgViewKernelGs::kMainManipulator));
    osg::ref_ptr<osg::MatrixTransform> marker = new osg::MatrixTransform();
    dynamic_cast<CustomManipulator*>(mKernel->getCameraManipulator())->setMarkerNode(marker.get());
    feed(*operation, *eventAt(GUIEventAdapter::MOVE, kOnMiddle));
    acedGetPoint(nullptr, 0, point);
    // The eye is at (0, -50, 1) and looks through (0, 0, 1), so the ray runs along y at height 1.
    // It meets the box, which spans y from -1 to 1, on its front face at (0, -1, 1).
    EXPECT_NEAR(point[1], -1.0, 1e-4);
    EXPECT_NEAR(point[2], 1.0, 1e-4);
    // A node mask of 0 takes the marker out of the traversals, so it is not drawn after a plain
    // move.
    EXPECT_EQ(marker->getNodeMask(), 0u);
    // Over empty space the point is the origin.
    feed(*operation, *eventAt(GUIEventAdapter::MOVE, kOnNothing));
    acedGetPoint(nullptr, 0, point);
    // The zeros are exact and differ from the last hit at y = -1 and z = 1, so the origin was
    // written and the old point did not just stay.
    EXPECT_EQ(point[0], 0.0);
    EXPECT_EQ(point[1], 0.0);
    EXPECT_EQ(point[2], 0.0);
}

}  // namespace

namespace {

// The drag handler takes a host group besides the kernel, so the base fixture's template cannot
// make it. The operation mode and the clip-box state set here are both needed before a push
// attaches anything.
class DragHandlerTest : public ViewHandlerTest {
protected:
    void SetUp() override {
        ViewHandlerTest::SetUp();
        mHost = new osg::Group();
        mDrag = new DragHandler(mKernel.get(), mHost);
        mDrag->setStatusControl(&mControl);
        mDrag->setEnabled(true);
        mControl.SetOperationMode(CHandleStatusControl::kDragEntity);
        mControl.SetClipBoxState(DragCliphandler::kClipStart);
    }
    // The cast holds because the fixture makes its entities as HvSpBox objects.
    RkGePoint centreOf(RkDbEntity* entity) const { return static_cast<HvSpBox*>(entity)->Center(); }

    osg::ref_ptr<osg::Group> mHost;
    osg::ref_ptr<DragHandler> mDrag;
};

// A push picks the entity and hangs a preview and a dragger into the scene. The dragger changes
// the preview's matrix, and the entity itself stays as it is until a release writes the movement.
TEST_F(DragHandlerTest, AMovedReleaseWritesTheChangeOfTranslationAndRedraws) {
    const unsigned left = GUIEventAdapter::LEFT_MOUSE_BUTTON;
    EXPECT_FALSE(feed(*mDrag, *eventAt(GUIEventAdapter::PUSH, kOnMiddle, left)));
    ASSERT_TRUE(mDrag->attached());
    EXPECT_EQ(mDrag->pickedEntity(), mMiddle->objectId());
    EXPECT_EQ(mDrag->previewTransform()->getNumChildren(), 1u);
    // containsNode looks at direct children only, so the dragger has to hang right under the host
    // group.
    EXPECT_TRUE(mHost->containsNode(mDrag->rotateDragger()));
    takeCommands();

    // A release without movement writes nothing.
    feed(*mDrag, *eventAt(GUIEventAdapter::RELEASE, kOnMiddle));
    EXPECT_EQ(centreOf(mMiddle), RkGePoint(0, 0, 0));
    EXPECT_TRUE(takeCommands().empty());

    // The dragger turned and moved the preview: only the move reaches the entity.
    mDrag->previewTransform()->setMatrix(osg::Matrixd::rotate(0.5, osg::Vec3d(0, 0, 1)) *
                                         osg::Matrixd::translate(3, 0, 0));
    // Matrices apply from left to right, so the preview is turned first and then moved, and the
    // translation part stays (3, 0, 0). The release is at the place of the push: the movement is
    // read from the preview, not from the pointer.
    feed(*mDrag, *eventAt(GUIEventAdapter::RELEASE, kOnMiddle));
    EXPECT_EQ(centreOf(mMiddle), RkGePoint(3, 0, 0));
    EXPECT_EQ(takeCommands(), std::vector<std::wstring>{L"redrawall"});
    // The scene draws the moved box where it now stands.
    mSession->handOver();
    // The bound is read after the hand-over, because the drag changed the entity and the scene
    // gets its new picture there.
    EXPECT_NEAR(groupOf(mMiddle)->getBound().center().x(), 3.0, 1e-4);
    // The next release writes the change since the last one.
    mDrag->previewTransform()->setMatrix(osg::Matrixd::rotate(0.5, osg::Vec3d(0, 0, 1)) *
                                         osg::Matrixd::translate(4, 0, 1));
    feed(*mDrag, *eventAt(GUIEventAdapter::RELEASE, kOnMiddle));
    // The preview went from (3, 0, 0) to (4, 0, 1), a change of (1, 0, 1), which added to the
    // centre (3, 0, 0) gives (4, 0, 1). Writing the whole translation again would give (7, 0, 1).
    EXPECT_EQ(centreOf(mMiddle), RkGePoint(4, 0, 1));

    // Ending takes the preview and the dragger down.
    mControl.SetClipBoxState(DragCliphandler::kClipEnd);
    // The end state is acted on when the next event arrives, and a frame event is enough for that.
    feed(*mDrag, *eventAt(GUIEventAdapter::FRAME, kOnMiddle));
    EXPECT_FALSE(mDrag->attached());
    EXPECT_EQ(mHost->getNumChildren(), 0u);
    EXPECT_EQ(mDrag->rotateDragger(), nullptr);
}

TEST_F(DragHandlerTest, PushesThatPickNothingAttachNothing) {
    struct Case {
        const char* what;
        osg::Vec3d at;
        unsigned buttons;
        int operationMode;
        int clipBoxState;
    };
    const unsigned left = GUIEventAdapter::LEFT_MOUSE_BUTTON;
    // Each row differs from a push that attaches in one point: the target, the buttons, the
    // operation mode or the clip-box state.
    const Case cases[] = {
        {"empty space", kOnNothing, left, CHandleStatusControl::kDragEntity, DragCliphandler::kClipStart},
        {"two buttons", kOnMiddle, left | GUIEventAdapter::RIGHT_MOUSE_BUTTON, CHandleStatusControl::kDragEntity,
         DragCliphandler::kClipStart},
        {"another operation", kOnMiddle, left, CHandleStatusControl::kPick, DragCliphandler::kClipStart},
        {"no clip-box start", kOnMiddle, left, CHandleStatusControl::kDragEntity, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mControl.SetOperationMode(c.operationMode);
        mControl.SetClipBoxState(c.clipBoxState);
        feed(*mDrag, *eventAt(GUIEventAdapter::PUSH, c.at, c.buttons));
        EXPECT_FALSE(mDrag->attached());
        // The host is checked besides the flag, so that a refused push cannot leave a dragger in
        // the scene.
        EXPECT_EQ(mHost->getNumChildren(), 0u);
    }
}

}  // namespace
