// The handlers that a view may attach besides its standard set: the
// file-operation pair, the review-style handler and the tool-tip notice, on
// the view fixture's boxes. The shape module's selection commands are
// stood in for by commands of this test.
#include "ViewHandlerFixture.h"

#include "graphics/handlers/FileOperHandlers.h"
#include "graphics/handlers/ReviewHandlers.h"
#include "runtime/HvEdCommandLine.h"
#include "runtime/HvEdCommandStack.h"

#include <tuple>
#include <utility>

namespace {

using Event = osgGA::GUIEventAdapter;
// A handler with the name a failure reports it by.
using NamedHandler = std::pair<const char*, osgGA::GUIEventHandler*>;

constexpr unsigned kLeft = Event::LEFT_MOUSE_BUTTON;
constexpr int kCtrl = Event::MODKEY_LEFT_CTRL;
constexpr int kShift = Event::MODKEY_LEFT_SHIFT;
const wchar_t* const kStandInGroup = L"SPARE_HANDLER_TESTS";

// What the shape module's "_UnHighlightAll" does.
void unhighlightAllStandIn() {
    HvDbObjectIdArray ids;
    acedGetCurrentSelectionSet(ids);
    hvedSSFree(ids);
    HvUpdateElementEffect1(nullptr);
}
// "_HighlightAll" and "deleteselected" are only recorded.
void recordOnlyStandIn() {}

HvEdCommandStack* spareTestCommands() {
    return HvEdCommandStack::cast(hvrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
}

class SpareHandlersTest : public ViewHandlerTest {
protected:
    void SetUp() override {
        ViewHandlerTest::SetUp();
        HvEdCommandStack* stack = spareTestCommands();
        ASSERT_NE(stack, nullptr);
        stack->addCommand(kStandInGroup, L"UnHighlightAll", L"UnHighlightAll", 1, &unhighlightAllStandIn, nullptr,
                          -1, nullptr, nullptr);
        stack->addCommand(kStandInGroup, L"HighlightAll", L"HighlightAll", 1, &recordOnlyStandIn, nullptr, -1,
                          nullptr, nullptr);
        stack->addCommand(kStandInGroup, L"deleteselected", L"deleteselected", 1, &recordOnlyStandIn, nullptr, -1,
                          nullptr, nullptr);
        mBand = new osg::Geometry();
        mBand->setVertexArray(new osg::Vec3Array(4));
    }
    void TearDown() override {
        if (HvEdCommandStack* stack = spareTestCommands()) stack->removeGroup(kStandInGroup);
        ViewHandlerTest::TearDown();
    }
    // A press of the buttons (the event's button the left one when it is held).
    osg::ref_ptr<Event> press(const osg::Vec3d& at, int modifiers = 0, unsigned buttons = kLeft) const {
        osg::ref_ptr<Event> event = eventAt(Event::PUSH, at, buttons, modifiers);
        event->setButton(buttons & kLeft ? kLeft : buttons);
        return event;
    }
    osg::ref_ptr<Event> middleDoubleClick() const {
        osg::ref_ptr<Event> event = eventAt(Event::DOUBLECLICK, kOnNothing, Event::MIDDLE_MOUSE_BUTTON);
        event->setButton(Event::MIDDLE_MOUSE_BUTTON);
        return event;
    }
    std::vector<osg::Vec3> bandCorners() const {
        const auto* corners = static_cast<const osg::Vec3Array*>(mBand->getVertexArray());
        return std::vector<osg::Vec3>(corners->begin(), corners->end());
    }
    static std::vector<osg::Vec3> collapsed() { return std::vector<osg::Vec3>(4, osg::Vec3()); }
    // The rubber band's corners from the press to the event, as the handlers draw them.
    static std::vector<osg::Vec3> cornersBetween(const Event& from, const Event& to) {
        const float sx = from.getXnormalized(), sy = from.getYnormalized();
        const float x = to.getXnormalized(), y = to.getYnormalized();
        return {osg::Vec3(sx, 0, sy), osg::Vec3(sx, 0, y), osg::Vec3(x, 0, y), osg::Vec3(x, 0, sy)};
    }
    void clearSelection() {
        unhighlightAllStandIn();
        takeCommands();
    }

    osg::ref_ptr<osg::Geometry> mBand;
};

TEST_F(SpareHandlersTest, FileOperationClicksReplaceToggleAndAdd) {
    osg::ref_ptr<CFileOperHandler> files = handler<CFileOperHandler>();
    EXPECT_FALSE(feed(*files, *press(kOnLeft)));
    EXPECT_EQ(takeCommands(), (std::vector<std::wstring>{L"_UnHighlightAll", L"SelectedCmds"}));
    EXPECT_TRUE(selected(mLeft));
    // A plain click on another entity replaces the selection.
    feed(*files, *press(kOnMiddle));
    EXPECT_FALSE(mLeft->isHighlight());
    EXPECT_TRUE(selected(mMiddle));
    EXPECT_EQ(countSelected(), 1);
    // Shift adds, Ctrl toggles; neither clears first.
    feed(*files, *press(kOnLeft, kShift));
    EXPECT_TRUE(selected(mLeft));
    EXPECT_TRUE(selected(mMiddle));
    takeCommands();
    feed(*files, *press(kOnLeft, kCtrl));
    EXPECT_FALSE(mLeft->isHighlight());
    EXPECT_TRUE(selected(mMiddle));
    EXPECT_EQ(takeCommands(), std::vector<std::wstring>{L"SelectedCmds"});
    // With Ctrl and Shift together (mask 5) a click counts as plain.
    feed(*files, *press(kOnLeft, kCtrl | kShift));
    EXPECT_TRUE(selected(mLeft));
    EXPECT_FALSE(mMiddle->isHighlight());
}

TEST_F(SpareHandlersTest, PressesThatSelectNothing) {
    osg::ref_ptr<CFileOperHandler> files = handler<CFileOperHandler>();
    osg::ref_ptr<FCadHandles> cad = new FCadHandles(mKernel.get());
    cad->setStatusControl(&mControl);
    cad->setEnabled(true);
    osg::ref_ptr<CReviewOperHandler> review = handler<CReviewOperHandler>();
    struct Case {
        const char* what;
        int mode;
        unsigned buttons;
        int modifiers;
    };
    const Case cases[] = {
        {"a plain click outside the pick mode", CHandleStatusControl::kFrameSelect, kLeft, 0},
        {"the right button", CHandleStatusControl::kPick, Event::RIGHT_MOUSE_BUTTON, 0},
    };
    for (const Case& c : cases) {
        mControl.SetOperationMode(c.mode);
        for (const auto& [name, target] :
             {NamedHandler("files", files.get()), NamedHandler("cad", cad.get()), NamedHandler("review", review.get())}) {
            SCOPED_TRACE(std::string(c.what) + " for " + name);
            EXPECT_FALSE(feed(*target, *press(kOnLeft, c.modifiers, c.buttons)));
            EXPECT_EQ(countSelected(), 0);
            EXPECT_TRUE(takeCommands().empty());
        }
    }
    // The left button with the right one held picks for none but the
    // handler that looks at the event's button alone.
    mControl.SetOperationMode(CHandleStatusControl::kPick);
    for (const auto& [name, target] : {NamedHandler("files", files.get()), NamedHandler("review", review.get())}) {
        SCOPED_TRACE(name);
        feed(*target, *press(kOnLeft, 0, kLeft | Event::RIGHT_MOUSE_BUTTON));
        EXPECT_EQ(countSelected(), 0);
        EXPECT_TRUE(takeCommands().empty());
    }
    // Disabled or without a kernel: every event is ignored, Ctrl+A included.
    files->setEnabled(false);
    cad->setEnabled(false);
    review->setEnabled(false);
    osg::ref_ptr<CReviewOperHandler> detached = new CReviewOperHandler(nullptr);
    detached->setStatusControl(&mControl);
    detached->setEnabled(true);
    for (osgGA::GUIEventHandler* target : {static_cast<osgGA::GUIEventHandler*>(files.get()),
                                           static_cast<osgGA::GUIEventHandler*>(cad.get()),
                                           static_cast<osgGA::GUIEventHandler*>(review.get()),
                                           static_cast<osgGA::GUIEventHandler*>(detached.get())}) {
        EXPECT_FALSE(feed(*target, *press(kOnLeft)));
        EXPECT_FALSE(feed(*target, *keyDown(1)));
        EXPECT_FALSE(feed(*target, *keyDown(Event::KEY_Escape)));
    }
    EXPECT_EQ(countSelected(), 0);
    EXPECT_TRUE(takeCommands().empty());
}

TEST_F(SpareHandlersTest, TheTwoClickRectangleSelectsWhatItHoldsAndADragCancelsIt) {
    osg::ref_ptr<CFileOperHandler> files = handler<CFileOperHandler>();
    osg::ref_ptr<FCadHandles> cad = new FCadHandles(mKernel.get());
    cad->setStatusControl(&mControl);
    cad->setEnabled(true);
    // Around the left box only, on empty space at both corners.
    const osg::Vec3d topLeft(-8, 0, 3), bottomRight(-4, 0, -1);
    auto dragging = [&](const osgGA::GUIEventHandler* target) {
        return target == files.get() ? files->dragging() : cad->dragging();
    };
    for (const auto& [name, target] : {NamedHandler("files", files.get()), NamedHandler("cad", cad.get())}) {
        SCOPED_TRACE(name);
        if (target == files.get()) files->setRubberBand(mBand.get());
        else cad->setRubberBand(mBand.get());
        osg::ref_ptr<Event> start = press(topLeft);
        osg::ref_ptr<Event> move = eventAt(Event::MOVE, bottomRight);
        feed(*target, *start);
        EXPECT_TRUE(dragging(target));
        feed(*target, *move);
        EXPECT_EQ(bandCorners(), cornersBetween(*start, *move));
        feed(*target, *press(bottomRight));
        EXPECT_FALSE(dragging(target));
        EXPECT_EQ(bandCorners(), collapsed());
        EXPECT_TRUE(selected(mLeft));
        EXPECT_EQ(countSelected(), 1);
        clearSelection();

        // A drag cancels: the band stays as last drawn, the next press starts afresh.
        feed(*target, *start);
        feed(*target, *move);
        feed(*target, *eventAt(Event::DRAG, topLeft, kLeft));
        EXPECT_FALSE(dragging(target));
        EXPECT_EQ(bandCorners(), cornersBetween(*start, *move));
        feed(*target, *press(bottomRight));
        EXPECT_EQ(countSelected(), 0);
        EXPECT_TRUE(dragging(target));
        feed(*target, *press(bottomRight));
        clearSelection();

        // Without frameSelectOnEmpty a press on empty space starts nothing.
        mControl.SetFrameSelectOnEmpty(false);
        feed(*target, *start);
        EXPECT_FALSE(dragging(target));
        mControl.SetFrameSelectOnEmpty(true);
    }
    // Without its band the rectangle still selects.
    mBand = nullptr;
    feed(*files, *press(topLeft));
    feed(*files, *eventAt(Event::MOVE, bottomRight));
    feed(*files, *press(bottomRight));
    EXPECT_TRUE(selected(mLeft));
}

TEST_F(SpareHandlersTest, CadClicksAddAndKeysAreConsumed) {
    osg::ref_ptr<FCadHandles> cad = new FCadHandles(mKernel.get(), groupOf(mLeft));
    cad->setStatusControl(&mControl);
    cad->setEnabled(true);
    // In the pick mode a plain click adds, never clears or toggles.
    feed(*cad, *press(kOnLeft));
    feed(*cad, *press(kOnMiddle));
    feed(*cad, *press(kOnLeft));
    EXPECT_TRUE(selected(mLeft));
    EXPECT_TRUE(selected(mMiddle));
    EXPECT_EQ(takeCommands(), (std::vector<std::wstring>(3, L"SelectedCmds")));

    for (int key : {int(Event::KEY_Escape), int(Event::KEY_Delete), int('p'), int('a'), int('c'), int('e')}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(feed(*cad, *keyDown(key)));
    }
    EXPECT_FALSE(feed(*cad, *keyDown('q')));
    // Escape never closes the viewer.
    EXPECT_EQ(mKernel->getKeyEventSetsDone(), 0);
}

// Escape by the escape action and Delete by the delete action, for both
// handlers that take them.
TEST_F(SpareHandlersTest, EscapeAndDeleteFollowTheirActions) {
    osg::ref_ptr<FCadHandles> cad = new FCadHandles(mKernel.get());
    cad->setStatusControl(&mControl);
    cad->setEnabled(true);
    osg::ref_ptr<CReviewOperHandler> review = handler<CReviewOperHandler>();
    review->setRubberBand(mBand.get());
    osg::ref_ptr<CFPickHandler> pick = handler<CFPickHandler>();
    for (const auto& [name, target] : {NamedHandler("cad", cad.get()), NamedHandler("review", review.get())}) {
        SCOPED_TRACE(name);
        struct Case {
            int action;
            bool withSelection;
            std::vector<std::wstring> commands;
            bool toDefaultPick;
        };
        const Case cases[] = {
            {CHandleStatusControl::kEscapeClears, true, {L"_UnHighlightAll"}, false},
            {CHandleStatusControl::kEscapeDefaultPick, true, {}, true},
            {CHandleStatusControl::kEscapeClearsOrDefaultPick, false, {}, true},
            {CHandleStatusControl::kEscapeClearsOrDefaultPick, true, {L"_UnHighlightAll"}, false},
            {0, true, {}, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.action);
            clearSelection();
            if (c.withSelection) feed(*pick, *press(kOnMiddle));
            takeCommands();
            mControl.SetPickStyle(5);
            mControl.SetEscapeAction(c.action);
            mKernel->setKeyEventSetsDone(Event::KEY_Escape);
            osg::ref_ptr<osg::Vec3Array> drawn = new osg::Vec3Array(4);
            (*drawn)[2].set(1, 0, 1);
            mBand->setVertexArray(drawn);
            EXPECT_TRUE(feed(*target, *keyDown(Event::KEY_Escape)));
            EXPECT_EQ(takeCommands(), c.commands);
            EXPECT_EQ(mControl.GetPickStyle(), c.toDefaultPick ? 3 : 5);
            EXPECT_EQ(mKernel->getKeyEventSetsDone(), 0);
        }
        mControl.SetPickStyle(3);
        mControl.SetWorkMode(0);

        // Delete with action 0 is consumed and erases nothing.
        clearSelection();
        feed(*pick, *press(kOnMiddle));
        mControl.SetDeleteAction(0);
        EXPECT_TRUE(feed(*target, *keyDown(Event::KEY_Delete)));
        EXPECT_TRUE(selected(mMiddle));
        EXPECT_EQ(takeCommands(), std::vector<std::wstring>{L"SelectedCmds"});
    }
    // The review handler's Escape collapses its rectangle.
    EXPECT_EQ(bandCorners(), collapsed());

    // Delete with action 10: the file handler erases, the review handler
    // asks the shape module to.
    mControl.SetDeleteAction(CHandleStatusControl::kDeleteErases);
    feed(*review, *keyDown(Event::KEY_Delete));
    EXPECT_EQ(takeCommands(), std::vector<std::wstring>{L"deleteselected"});
    const DbObjectId middleId = mMiddle->objectId();
    feed(*cad, *keyDown(Event::KEY_Delete));
    RkDbEntity* opened = nullptr;
    EXPECT_NE(hvdbOpenEntityById(opened, middleId, 0), 0);
    if (opened) opened->close();
}

TEST_F(SpareHandlersTest, ReviewSelectAllAndClicks) {
    osg::ref_ptr<CReviewOperHandler> review = handler<CReviewOperHandler>();
    EXPECT_FALSE(feed(*review, *keyDown(1)));
    EXPECT_EQ(takeCommands(), std::vector<std::wstring>{L"_HighlightAll"});
    // A plain click clears the highlight first, over empty space too.
    feed(*review, *press(kOnLeft));
    feed(*review, *press(kOnMiddle));
    EXPECT_FALSE(mLeft->isHighlight());
    EXPECT_TRUE(selected(mMiddle));
    feed(*review, *press(kOnNothing));
    EXPECT_EQ(countSelected(), 0);
    takeCommands();
    // Ctrl alone and Shift alone add without clearing, even outside the pick mode.
    mControl.SetOperationMode(CHandleStatusControl::kPan);
    feed(*review, *press(kOnLeft, kCtrl));
    feed(*review, *press(kOnMiddle, kShift));
    EXPECT_TRUE(selected(mLeft));
    EXPECT_TRUE(selected(mMiddle));
    EXPECT_EQ(takeCommands(), (std::vector<std::wstring>(2, L"SelectedCmds")));
    // A plain click outside the pick mode does nothing.
    feed(*review, *press(kOnLeft));
    EXPECT_TRUE(takeCommands().empty());
    EXPECT_EQ(countSelected(), 2);
}

TEST_F(SpareHandlersTest, AMiddleDoubleClickFitsTheModelOnlyForActionSeven) {
    mKernel->setUpManipulators();
    ASSERT_TRUE(mKernel->selectManipulator(RkVnOsgViewKernelGs::kMainManipulator));
    auto* main = dynamic_cast<CustomManipulator*>(mKernel->getCameraManipulator());
    ASSERT_NE(main, nullptr);
    osg::ref_ptr<FCadHandles> cad = new FCadHandles(mKernel.get());
    cad->setStatusControl(&mControl);
    cad->setEnabled(true);
    osg::ref_ptr<CReviewOperHandler> review = handler<CReviewOperHandler>();
    for (const auto& [name, target] : {NamedHandler("cad", cad.get()), NamedHandler("review", review.get())}) {
        SCOPED_TRACE(name);
        main->setRotatePoint(osg::Vec3d(50, 50, 50));
        mControl.SetMiddleDoubleClickAction(0);
        EXPECT_FALSE(feed(*target, *middleDoubleClick()));
        EXPECT_EQ(main->getRotatePoint(), osg::Vec3d(50, 50, 50));
        mControl.SetMiddleDoubleClickAction(CHandleStatusControl::kMiddleDoubleClickFits);
        EXPECT_FALSE(feed(*target, *middleDoubleClick()));
        EXPECT_NE(main->getRotatePoint(), osg::Vec3d(50, 50, 50));
    }
}

TEST_F(SpareHandlersTest, CadFramingKeys) {
    mKernel->setUpManipulators();
    ASSERT_TRUE(mKernel->selectManipulator(RkVnOsgViewKernelGs::kMainManipulator));
    auto* main = dynamic_cast<CustomManipulator*>(mKernel->getCameraManipulator());
    ASSERT_NE(main, nullptr);
    main->setByInverseMatrix(mKernel->getCamera()->getViewMatrix());
    osg::ref_ptr<FCadHandles> cad = new FCadHandles(mKernel.get(), groupOf(mLeft));
    cad->setStatusControl(&mControl);
    cad->setEnabled(true);
    // 'p' frames the model root: the left box's centre becomes the rotate point.
    const osg::Vec3d leftCentre(-6, 0, 1);
    feed(*cad, *keyDown('p'));
    EXPECT_NEAR((main->getRotatePoint() - leftCentre).length(), 0.0, 1e-4);
    // 'c' looks from the front at the model root's centre, at the home eye's distance.
    feed(*cad, *keyDown('c'));
    osg::Vec3d eye, centre, up;
    main->getHomePosition(eye, centre, up);
    EXPECT_NEAR((centre - leftCentre).length(), 0.0, 1e-4);
    EXPECT_NEAR(eye.x(), -6.0, 1e-4);
    EXPECT_NEAR(eye.z(), 1.0, 1e-4);
    EXPECT_FALSE(main->getAutoComputeHomePosition());
    // Without a model root 'p' leaves the view alone.
    cad->setModelRoot(nullptr);
    main->setRotatePoint(osg::Vec3d(50, 50, 50));
    feed(*cad, *keyDown('p'));
    EXPECT_EQ(main->getRotatePoint(), osg::Vec3d(50, 50, 50));
}

TEST(ShowToolTipsHandlerTest, EveryPressIsPostedToTheWindow) {
    std::vector<std::tuple<uint32_t, uintptr_t, intptr_t>> posted;
    osg::ref_ptr<ShowToolTipsHandler> tips = new ShowToolTipsHandler(
        [&posted](uint32_t message, uintptr_t wParam, intptr_t lParam) { posted.emplace_back(message, wParam, lParam); });
    osg::ref_ptr<osgViewer::Viewer> viewer = new osgViewer::Viewer();
    for (unsigned button : {unsigned(Event::LEFT_MOUSE_BUTTON), unsigned(Event::MIDDLE_MOUSE_BUTTON),
                            unsigned(Event::RIGHT_MOUSE_BUTTON)}) {
        osg::ref_ptr<Event> push = new Event();
        push->setEventType(Event::PUSH);
        push->setButtonMask(button);
        EXPECT_FALSE(tips->handle(*push, *viewer));
    }
    for (Event::EventType other : {Event::RELEASE, Event::MOVE, Event::DRAG, Event::DOUBLECLICK, Event::KEYDOWN}) {
        osg::ref_ptr<Event> event = new Event();
        event->setEventType(other);
        EXPECT_FALSE(tips->handle(*event, *viewer));
    }
    EXPECT_EQ(posted, (std::vector<std::tuple<uint32_t, uintptr_t, intptr_t>>(3, {0x0401u, 0u, 0})));
    // Without a window nothing is told.
    osg::ref_ptr<ShowToolTipsHandler> silent = new ShowToolTipsHandler();
    osg::ref_ptr<Event> push = new Event();
    push->setEventType(Event::PUSH);
    EXPECT_FALSE(silent->handle(*push, *viewer));
}

}  // namespace
