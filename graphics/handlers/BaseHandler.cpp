/*
 * Gives the view handlers their shared mode test and carries out the view-wide operations. On each
 * event BaseOperHandler first brings the camera manipulator in line with the status control, then
 * treats pointer moves and key presses. It checks the kernel pointer once in handle, and the
 * pointer report and key handling rely on that check. Selection changes go through the database's
 * command-line functions, light changes straight to the viewer's light and camera state.
 */
#include "graphics/handlers/BaseHandler.h"

#include "database/HvApInterface.h"
#include "database/HvRxDocClient.h"
#include "graphics/handlers/CHandleStatusControl.h"
#include "graphics/handlers/CustomManipulator.h"
#include "graphics/handlers/ScenePicks.h"
#include "runtime/HvEdCommandLine.h"

#include <osg/LightModel>

#include <iterator>

namespace {

// The list numbers of the manipulator modes 0 to 4.
constexpr int kManipulatorOfMode[] = {1, 3, 2, 5, 6};
// What one light-tuning key press adds to or takes from a colour.
constexpr float kLightStep = 0.1f;
constexpr int kSelectAllKey = 1;

// Alpha is kept: a grey of 0.5 goes to 0.6 or 0.4 with its opacity unchanged.
osg::Vec4 shiftedColour(const osg::Vec4& colour, float step) {
    return osg::Vec4(colour.r() + step, colour.g() + step, colour.b() + step, colour.a());
}

void clearSelectionNow() {
    HvDbObjectIdArray ids;
    acedGetCurrentSelectionSet(ids);
    hvedSSFree(ids);
    HvUpdateElementEffect1(nullptr);
}

}  // namespace

BaseHandler::~BaseHandler() = default;

bool BaseHandler::handle(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter&) { return false; }

bool BaseHandler::actsInMode(int mode) const {
    // The pointer tests come first because the mode is read through the status control.
    return mEnabled && mKernel && mStatusControl && *mStatusControl->GetOperationModePtr() == mode;
}

BaseOperHandler::~BaseOperHandler() = default;

void BaseOperHandler::switchManipulator(int number) {
    if (!mKernel || !mManipulators || number == mCurrentManipulator || mManipulators->empty()) return;
    // Numbers start at 1, so number 3 is the list entry with index 2.
    if (number < 1 || number > static_cast<int>(mManipulators->size())) return;
    osgGA::CameraManipulator* next = (*mManipulators)[number - 1].get();
    if (!next) return;
    const osgGA::CameraManipulator* current = mKernel->getCameraManipulator();
    // A manipulator's matrix is the inverse of the view matrix, so without a manipulator the
    // camera's view matrix is inverted to give the same kind of matrix.
    const osg::Matrixd camera =
        current ? current->getMatrix() : osg::Matrixd::inverse(mKernel->getCamera()->getViewMatrix());
    next->setByMatrix(camera);
    mKernel->setCameraManipulator(next, true);
    // Passing true above makes the viewer send the new manipulator to its home position, so the
    // camera is put back once more.
    next->setByMatrix(camera);
    mCurrentManipulator = number;
}

void BaseOperHandler::followManipulatorMode() {
    if (!mManipulators || !mStatusControl) return;
    const int mode = mStatusControl->GetManipulatorMode();
    // The mode indexes the table, so values outside 0 to 4 leave the manipulator as it is. Mode 1
    // gives number 3, and no mode leads to number 4.
    if (mode < 0 || mode >= static_cast<int>(std::size(kManipulatorOfMode))) return;
    switchManipulator(kManipulatorOfMode[mode]);
}

void BaseOperHandler::selectAll() {
    HvDbObjectIdArray ids;
    acedGetCurrentUnSelectionSet(ids);
    hvedSSel(ids);
    HvUpdateElementEffect1(nullptr);
    // Announced as a pick is, so that the host's panes show the new selection.
    hvedCommand(L"SelectedCmds");
}

void BaseOperHandler::reportPointUnderPointer(const osgGA::GUIEventAdapter& ea) {
    // The cast also gives null when the view has no manipulator, and nothing is reported then.
    auto* main = dynamic_cast<CustomManipulator*>(mKernel->getCameraManipulator());
    if (!main) return;
    main->setMarkerNodeMask(0);
    osg::Vec3f point(0.0f, 0.0f, 0.0f);
    pointUnderPointer(ea, mKernel, point);
    acedSetPoint(point.x(), point.y(), point.z());
}

void BaseOperHandler::handleKey(int key) {
    using Event = osgGA::GUIEventAdapter;
    if (key == Event::KEY_Escape) {
        // The action is read at the key press, so with any other escape action this handler leaves
        // the key alone.
        if (!mStatusControl || *mStatusControl->GetEscapeActionPtr() != CHandleStatusControl::kEscapeClears) return;
        clearSelectionNow();
        hvedCommand(L"EscapeKey");
        return;
    }
    if (key == Event::KEY_Delete) {
        HvDbObjectIdArray ids;
        hvedSSGet(ids);
        cDeldDbGet(ids);
        HvUpdateElementEffect1(nullptr);
        // The erased entities were the selection: the host's panes hear that
        // nothing is selected now, as after a pick.
        if (!ids.isEmpty()) hvedCommand(L"SelectedCmds");
        return;
    }
    // This switch picks the sign of the step and turns away keys that tune nothing, so just ten
    // letters get past it.
    float step = 0.0f;
    switch (key) {
    case 'z': case 'b': case 'c': case 'm': case 'o': step = kLightStep; break;
    case 'a': case 'v': case 'x': case 'n': case 'p': step = -kLightStep; break;
    default: return;
    }
    if (key == 'z' || key == 'a') {
        // The attribute is null when the camera's state set holds no light model; the key then
        // does nothing.
        auto* lightModel = dynamic_cast<osg::LightModel*>(
            mKernel->getCamera()->getOrCreateStateSet()->getAttribute(osg::StateAttribute::LIGHTMODEL));
        if (lightModel) lightModel->setAmbientIntensity(shiftedColour(lightModel->getAmbientIntensity(), step));
        return;
    }
    osg::Light* light = mKernel->getLight();
    if (!light) return;
    switch (key) {
    case 'b': case 'v': light->setAmbient(shiftedColour(light->getAmbient(), step)); break;
    case 'c': case 'x': light->setSpecular(shiftedColour(light->getSpecular(), step)); break;
    case 'm': case 'n': light->setDiffuse(shiftedColour(light->getDiffuse(), step)); break;
    // Only o and p are left here; they move the light 0.1 up or down its y coordinate.
    default: {
        osg::Vec4 position = light->getPosition();
        position.y() += step;
        light->setPosition(position);
    }
    }
}

bool BaseOperHandler::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter&) {
    if (!mEnabled || !mKernel) return false;
    // Done for every event type, so a mode set elsewhere takes effect with the next event,
    // whatever it is.
    followManipulatorMode();
    using Event = osgGA::GUIEventAdapter;
    if (ea.getEventType() == Event::KEYDOWN && ea.getKey() == kSelectAllKey) {
        selectAll();
        return false;
    }
    if (ea.getEventType() == Event::MOVE) {
        reportPointUnderPointer(ea);
    } else if (ea.getEventType() == Event::KEYDOWN) {
        handleKey(ea.getKey());
    }
    return false;
}
