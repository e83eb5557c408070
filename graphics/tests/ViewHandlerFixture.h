#pragma once

// A fixture for the view's event handlers: a view kernel that is never
// realised, three boxes (the right one on a locked layer) seen from the
// front in an 800 × 600 viewport, events made at the window positions of
// world points, and the text commands the handlers run recorded by an
// editor reactor.
#include "GraphicsTestSupport.h"

#include "database/HvApInterface.h"
#include "database/HvDbLayerTableRecord.h"
#include "graphics/gs_osg/RkGsOsgModel.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "graphics/handlers/BaseHandler.h"
#include "graphics/handlers/CHandleStatusControl.h"
#include "graphics/handlers/CustomManipulator.h"
#include "graphics/handlers/CustomManipulatorOrtho3D.h"
#include "graphics/handlers/DragHandlers.h"
#include "graphics/handlers/PickHandlers.h"
#include "graphics/handlers/PickSelection.h"
#include "graphics/handlers/ScenePicks.h"
#include "runtime/HvEditor.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"
#include "shapes/HvSpBox.h"

#include <osg/LightModel>

class HandlerCommandRecorder : public HvRxEventReactor {
public:
    void commandWillStart(const wchar_t* line) override { lines.emplace_back(line); }
    std::vector<std::wstring> lines;
};

inline HvImpEditor* handlerTestEditor() { return HvImpEditor::cast(hvrxSysRegistry()->at(L"HvEditor")); }

// A view kernel that is never realised, looking at the origin from the front
// in an 800 × 600 viewport, its scene shown by the session's model.
class FrontViewKernelTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        mKernel = new RkVnOsgViewKernelGs();
        mKernel->setViewArea(0, 0, 800, 600);
        mKernel->setUpMainCamera();
        mKernel->setUpScene();
        mKernel->getCamera()->setViewMatrixAsLookAt(osg::Vec3d(0, -50, 1), osg::Vec3d(0, 0, 1), osg::Vec3d(0, 0, 1));
        mSession->model()->addSceneGraphRoot(mKernel->sceneGroup());
    }
    void TearDown() override {
        mKernel = nullptr;
        SessionTest::TearDown();
    }
    // A box of the edge with its base centre at `at`, handed over to the scene.
    RkDbEntity* box(const RkGePoint& at, double edge = 2, const DbObjectId& layer = DbObjectId()) {
        auto* solid = new HvSpBox();
        solid->Center(at);
        solid->LengthX(edge);
        solid->LengthY(edge);
        solid->LengthZ(edge);
        addEntity(solid, layer);
        mSession->handOver();
        return solid;
    }
    RkDbEntity* box(const RkGePoint& at, const DbObjectId& layer) { return box(at, 2, layer); }
    static bool selected(const RkDbEntity* entity) {
        return entity->isHighlight() && GetCurrentSelectionSet()->count(entity->objectId()) == 1;
    }

    osg::ref_ptr<RkVnOsgViewKernelGs> mKernel;
};

class ViewHandlerTest : public FrontViewKernelTest {
protected:
    void SetUp() override {
        FrontViewKernelTest::SetUp();
        HvDbLayerTableRecord* layer = nullptr;
        const DbObjectId locked = addLayer(L"Locked", 255, 0, 0, &layer);
        mLeft = box(RkGePoint(-6, 0, 0));
        mMiddle = box(RkGePoint(0, 0, 0));
        mRight = box(RkGePoint(6, 0, 0), locked);
        layer->setIsLocked(true);
        ASSERT_NE(handlerTestEditor(), nullptr);
        handlerTestEditor()->addReactor(&mCommands);
    }
    void TearDown() override {
        if (HvImpEditor* editor = handlerTestEditor()) editor->removeReactor(&mCommands);
        FrontViewKernelTest::TearDown();
    }
    template <typename Handler>
    osg::ref_ptr<Handler> handler() {
        osg::ref_ptr<Handler> made = new Handler(mKernel.get());
        made->setStatusControl(&mControl);
        made->setEnabled(true);
        return made;
    }
    // An event at the window position of the world point.
    osg::ref_ptr<osgGA::GUIEventAdapter> eventAt(osgGA::GUIEventAdapter::EventType type, const osg::Vec3d& world,
                                          unsigned buttons = 0, int modifiers = 0) const {
        const osg::Vec3d window = worldToWindow(*mKernel->getCamera(), world);
        osg::ref_ptr<osgGA::GUIEventAdapter> event = new osgGA::GUIEventAdapter();
        event->setEventType(type);
        event->setInputRange(0, 0, 800, 600);
        event->setMouseYOrientation(osgGA::GUIEventAdapter::Y_INCREASING_UPWARDS);
        event->setX(window.x());
        event->setY(window.y());
        event->setButtonMask(buttons);
        event->setModKeyMask(modifiers);
        return event;
    }
    osg::ref_ptr<osgGA::GUIEventAdapter> keyDown(int key) const {
        osg::ref_ptr<osgGA::GUIEventAdapter> event = new osgGA::GUIEventAdapter();
        event->setEventType(osgGA::GUIEventAdapter::KEYDOWN);
        event->setKey(key);
        return event;
    }
    bool feed(osgGA::GUIEventHandler& target, const osgGA::GUIEventAdapter& event) {
        return target.handle(event, *mKernel);
    }
    std::vector<std::wstring> takeCommands() {
        std::vector<std::wstring> lines;
        lines.swap(mCommands.lines);
        return lines;
    }

    CHandleStatusControl mControl;
    HandlerCommandRecorder mCommands;
    RkDbEntity* mLeft = nullptr;
    RkDbEntity* mMiddle = nullptr;
    RkDbEntity* mRight = nullptr;
};

inline const osg::Vec3d kOnLeft(-6, 0, 1);
inline const osg::Vec3d kOnMiddle(0, 0, 1);
inline const osg::Vec3d kOnRight(6, 0, 1);
inline const osg::Vec3d kOnNothing(0, 0, 20);
