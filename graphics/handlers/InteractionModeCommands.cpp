#include "graphics/handlers/InteractionModeCommands.h"

#include "database/HvGsInterface.h"
#include "database/HvRxDocClient.h"
#include "database/RkGsDevice.h"
#include "database/RkGsUtils.h"
#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "graphics/handlers/CHandleStatusControl.h"
#include "graphics/handlers/CameraPathHandler.h"
#include "graphics/handlers/TravelFollowHandler.h"
#include "platform/os/PrivateTempFolder.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "runtime/HvEdCommandLine.h"
#include "runtime/HvEdCommandStack.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"

#include <string>

const wchar_t* const InteractionModeCommands::kGroupName = L"HVSDK_VISTACORE";

namespace {

using Control = CHandleStatusControl;

// The flags of the commands: none has the command stack redraw afterwards;
// each draws what it changed itself.
constexpr int kPlainCommand = 1;

// The view's manipulator modes (BaseOperHandler) and requests of the
// recorder, the path follower and the section box.
constexpr int kMainManipulatorMode = 0;
constexpr int kWalkManipulatorMode = 1;
constexpr int kCameraPathManipulatorMode = 3;
constexpr int kFollowManipulatorMode = 4;
constexpr int kRecordStart = 1;
constexpr int kRecordStop = 2;
constexpr int kFollowFromStart = 0;
constexpr int kFollowPause = 1;
constexpr int kFollowResume = 2;
constexpr int kClipStart = 1;
constexpr int kClipEnd = 3;
// The view's render work modes: wireframe and filled drawing.
constexpr int kWireframeWorkMode = 2;
constexpr int kFilledWorkMode = 8;
// Where a path made from a chosen route-point file is kept.
constexpr const char* kRoutePathFile = "RoutePath.path";

HvEdCommandStack* commandStack() {
    return HvEdCommandStack::cast(hvrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
}

// The status control of the current document's graphics utilities, or null.
Control* statusControl() {
    RkGsUtils* utils = hvgsGetGsUtils(nullptr);
    return utils ? dynamic_cast<Control*>(utils->GetStatusHandlesControl()) : nullptr;
}

// The current document's first graphics view of this library, or null.
RkGsOsgView* graphicsView() { return dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0)); }

RkVnOsgViewKernelGs* viewKernel() {
    RkGsOsgView* view = graphicsView();
    return view ? view->kernel() : nullptr;
}

// Has the current device show the changed modes: one frame, or the
// rendering thread while drawing continuously. Nothing while this thread
// draws a frame already (a command run by an event handler).
void showChanges() {
    if (HvFrameDrawingScope::active()) return;
    RkGsDevice* device = hvCurrentGsDevice();
    Control* control = statusControl();
    if (!device || !control) return;
    if (control->GetAuxFlag()) {
        if (RkGsView* view = device->viewAt(0)) view->startRendering();
        return;
    }
    device->update();
}

// Changes the current status control, when there is one, and shows it.
template <typename Change>
void changeStatus(Change change) {
    Control* control = statusControl();
    if (!control) return;
    {
        // The handlers of a frame read the flags (the manipulator mode among
        // them picks the manipulator that moves the camera): they change
        // between frames.
        HvSceneChangeScope drawingHeld;
        change(*control);
    }
    showChanges();
}

// Puts the main manipulator back, ends continuous drawing and applies the
// work mode's row of flags; `operationMode` then replaces the row's
// operation. Escape keeps clearing the selection.
void enterOperationMode(int workMode, int operationMode) {
    changeStatus([&](Control& control) {
        // Work mode 0 takes the row of the pick style, which must not stay 0
        // (a pick style of 0 freezes every work mode).
        control.SetPickStyle(3);
        control.SetWorkMode(workMode);
        control.SetOperationMode(operationMode);
        control.SetEscapeAction(Control::kEscapeClears);
        control.SetManipulatorMode(kMainManipulatorMode);
        control.SetAuxFlag(false);
    });
}

void cmdEngageRotate() { enterOperationMode(1, Control::kVerticalAxisRotate); }
void cmdDynamicRotate() { enterOperationMode(1, Control::kFreeRotate); }
void cmdPick() { enterOperationMode(0, Control::kPick); }
void cmdSinglePick() { enterOperationMode(0, Control::kSinglePick); }
void cmdFrameSelect() { enterOperationMode(0, Control::kFrameSelect); }
void cmdFrameZoom() { enterOperationMode(4, Control::kFrameZoom); }
void cmdPan() { enterOperationMode(3, Control::kPan); }
void cmdAdjustEye() { enterOperationMode(6, Control::kZoomToRotatePoint); }

// Scene and camera changes wait for the frame in progress, the redraw
// worker's or the rendering thread's, which draw the same scene; without a
// document client only the rendering threads are stopped.
template <typename Change>
void changeScene(RkGsOsgView& view, Change change) {
    HvSceneChangeScope drawingHeld;
    RkGsDevice* device = drawingHeld.holds() ? nullptr : view.device();
    if (device) device->stopRendering();
    change();
    if (device) device->resumeRendering();
}

// Shaded and wireframe drawing take turns: both render buttons send this one
// command, and each press shows the other of the two.
void cmdShader() {
    RkGsOsgView* view = graphicsView();
    if (!view) return;
    const int next = view->workMode() == kWireframeWorkMode ? kFilledWorkMode : kWireframeWorkMode;
    changeScene(*view, [&] { view->setWorkMode(next); });
    showChanges();
}

void cmdZoomAll() {
    RkGsOsgView* view = graphicsView();
    if (!view) return;
    changeScene(*view, [&] { view->home(1.0); });
    showChanges();
}

void setClipBoxState(int state) {
    changeStatus([state](Control& control) { control.SetClipBoxState(state); });
}

void cmdClipStart() { setClipBoxState(kClipStart); }
void cmdClipStop() { setClipBoxState(kClipEnd); }

// Moves the camera with another manipulator, drawing continuously.
void enterManipulatorMode(int mode) {
    changeStatus([mode](Control& control) {
        control.SetManipulatorMode(mode);
        control.SetAuxFlag(true);
    });
}

void cmdWalk() { enterManipulatorMode(kWalkManipulatorMode); }

// Whether the view's path follower holds a path to follow.
bool hasFollowPath() {
    RkVnOsgViewKernelGs* kernel = viewKernel();
    TravelFollowHandler* follower = kernel ? kernel->travelFollowHandler() : nullptr;
    return follower && follower->path() && !follower->path()->empty();
}

// Follows the loaded path from its start.
void followFromStart() {
    if (!hasFollowPath()) return;
    changeStatus([](Control& control) {
        control.SetFollowState(kFollowFromStart);
        control.SetManipulatorMode(kFollowManipulatorMode);
        control.SetAuxFlag(true);
    });
}

// Asks for a route-point file, makes a path of it and loads that path; false
// when cancelled or when the path cannot be written.
bool chooseRoute() {
    RkVnOsgViewKernelGs* kernel = viewKernel();
    TravelFollowHandler* follower = kernel ? kernel->travelFollowHandler() : nullptr;
    const std::filesystem::path folder = platform::privateTempFolder();
    if (!follower || folder.empty()) return false;
    platform::FileDialogRequest request;
    request.filter = L"路径点文件 (*.txt)|*.txt|所有文件 (*.*)|*.*||";
    request.defaultExtension = L"txt";
    const std::optional<std::wstring> route = platform::askFileName(request);
    if (!route || route->empty()) return false;
    const std::string pathFile = (folder / kRoutePathFile).string();
    if (!follower->convertPointsFile(platform::wideToUtf8(*route), pathFile)) return false;
    follower->setPathFile(pathFile);
    return true;
}

void cmdFollowPath() {
    int argument = 0;
    hvedGetInt(0, argument);
    if (argument == 1 && !chooseRoute()) return;
    followFromStart();
}

void setFollowState(int state) {
    changeStatus([state](Control& control) { control.SetFollowState(state); });
}

void cmdFollowPause() { setFollowState(kFollowPause); }
void cmdFollowResume() { setFollowState(kFollowResume); }
void cmdFollowHome() { followFromStart(); }

void cmdRecordStart() {
    changeStatus([](Control& control) {
        control.SetAuxValue(kRecordStart);
        // Frames are sampled as they are drawn: draw them continuously.
        control.SetAuxFlag(true);
    });
}

void cmdRecordEnd() {
    changeStatus([](Control& control) {
        control.SetAuxValue(kRecordStop);
        // Walking and following go on drawing; the main manipulator draws on demand.
        if (control.GetManipulatorMode() == kMainManipulatorMode) control.SetAuxFlag(false);
    });
}

// Replays the recorded path, when there is one, with the camera-path
// manipulator: a copy, so that a recording still under way does not take in
// the replayed camera.
void cmdPlayBack() {
    RkVnOsgViewKernelGs* kernel = viewKernel();
    CameraPathHandler* recorder = kernel ? kernel->cameraPathHandler() : nullptr;
    osgGA::AnimationPathManipulator* player = recorder ? recorder->playbackManipulator() : nullptr;
    const osg::AnimationPath* path = recorder ? recorder->path() : nullptr;
    if (!player || !path || path->empty()) return;
    osg::ref_ptr<osg::AnimationPath> copy = new osg::AnimationPath(*path);
    changeScene(*graphicsView(), [&] { player->setAnimationPath(copy.get()); });
    enterManipulatorMode(kCameraPathManipulatorMode);
}

void cmdEndPlayBack() {
    changeStatus([](Control& control) {
        if (control.GetManipulatorMode() != kCameraPathManipulatorMode) return;
        control.SetManipulatorMode(kMainManipulatorMode);
        control.SetAuxFlag(false);
    });
}

struct ModeCommand {
    const wchar_t* globalName;
    const wchar_t* localName;
    HvEdCommandFunction function;
};

const ModeCommand kModeCommands[] = {
    {L"HVSDK_ModeEngageRotate", L"ModeEngageRotate", &cmdEngageRotate},
    {L"HVSDK_ModeDynamicRotate", L"ModeDynamicRotate", &cmdDynamicRotate},
    {L"HVSDK_ModePick", L"ModePick", &cmdPick},
    {L"HVSDK_ModeRaidoPick", L"ModeRaidoPick", &cmdSinglePick},
    {L"HVSDK_ModeFrameSaw", L"ModeFrameSaw", &cmdFrameSelect},
    {L"HVSDK_ModeFrameScale", L"ModeFrameScale", &cmdFrameZoom},
    {L"HVSDK_ModeTrans", L"ModeTrans", &cmdPan},
    {L"HVSDK_ModeadjustEye", L"ModeadjustEye", &cmdAdjustEye},
    {L"HVSDK_ModeShader", L"ModeShader", &cmdShader},
    {L"HVSDK_OPER_ZOOM", L"OPER_ZOOM", &cmdZoomAll},
    {L"HVSDK_Drag_Start", L"Drag_Start", &cmdClipStart},
    {L"HVSDK_Drag_Stop", L"Drag_Stop", &cmdClipStop},
    {L"HVSDK_StartPlaneClip", L"StartPlaneClip", &cmdClipStart},
    {L"HVSDK_Mode_3DWalk", L"Mode_3DWalk", &cmdWalk},
    {L"HVSDK_Mode_3DWALKBYPATH", L"Mode_3DWALKBYPATH", &cmdFollowPath},
    {L"HVSDK_Mode_3DWALKBYPATH_STOP", L"Mode_3DWALKBYPATH_STOP", &cmdFollowPause},
    {L"HVSDK_Mode_3DWALKBYPATH_CON", L"Mode_3DWALKBYPATH_CON", &cmdFollowResume},
    {L"HVSDK_Mode_3DWALKBYPATH_HOME", L"Mode_3DWALKBYPATH_HOME", &cmdFollowHome},
    {L"HVSDK_CameraPath_Start", L"CameraPath_Start", &cmdRecordStart},
    {L"HVSDK_CameraPath_End", L"CameraPath_End", &cmdRecordEnd},
    {L"HVSDK_CameraPath_PlayBack", L"CameraPath_PlayBack", &cmdPlayBack},
    {L"HVSDK_CameraPath_EndPlayBack", L"CameraPath_EndPlayBack", &cmdEndPlayBack},
};

}  // namespace

void InteractionModeCommands::registerCommands() {
    HvEdCommandStack* stack = commandStack();
    if (!stack) return;
    for (const ModeCommand& command : kModeCommands)
        stack->addCommand(kGroupName, command.globalName, command.localName, kPlainCommand, command.function, nullptr,
                          -1, nullptr, nullptr);
}

void InteractionModeCommands::removeCommands() {
    if (HvEdCommandStack* stack = commandStack()) stack->removeGroup(kGroupName);
}
