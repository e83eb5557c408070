#pragma once

#include "graphics/VistacoreExport.h"

// The interaction modes of the 3-D view as text commands, group
// "HVSDK_VISTACORE": what the view's ribbon sends to choose what the mouse
// and the keys do. Each command sets the handler status control of the
// current document's graphics utilities (CHandleStatusControl) the way the
// view's handlers and its main camera manipulator read it, and then has the
// current device draw, so that the change shows at once:
//
//   ModeEngageRotate   a left drag turns the model about the vertical axis (14)
//   ModeDynamicRotate  a left drag turns the model freely (11)
//   ModePick           a left click adds or removes the entity under it (3)
//   ModeRaidoPick      a left click selects only the entity under it (16)
//   ModeFrameSaw       a left drag selects what the rectangle covers (4)
//   ModeFrameScale     a left drag zooms to the rectangle (13)
//   ModeTrans          a left drag pans (1)
//   ModeadjustEye      a left drag zooms towards the rotate point (5)
//
// Each of these also puts the main camera manipulator back on the view
// (manipulator mode 0), ends continuous drawing and keeps Escape clearing the
// selection (escape action 8), the one Escape action the view's handlers act on.
//
//   ModeShader         switches the scene between shaded and wireframe drawing
//   OPER_ZOOM          fits the camera to the whole model
//   Drag_Start         shows the section box around the model (clip-box state 1)
//   StartPlaneClip     the same: each face of the box is a section plane
//   Drag_Stop          takes the section box away (clip-box state 3)
//   Mode_3DWalk        walks: the drive manipulator, steered by the arrow keys
//   Mode_3DWALKBYPATH  follows the path loaded into the view from its start;
//                      with the argument 1 it first asks for a route-point
//                      file and follows the path made from it
//   Mode_3DWALKBYPATH_STOP / _CON / _HOME   pauses, continues, restarts it
//   CameraPath_Start / CameraPath_End       starts and stops recording the
//                      camera's path (camera-path request 1 and 2)
//   CameraPath_PlayBack / CameraPath_EndPlayBack   replays the recorded path
//                      with the camera-path manipulator, and ends the replay
//
// Walking, following and replaying draw continuously (the auxiliary flag)
// until a mode command of the first list ends them. Without a current
// document's graphics utilities a command does nothing.
class VISTACORE_API InteractionModeCommands {
public:
    // The group's name in the command stack.
    static const wchar_t* const kGroupName;

    // Adds the commands to the registry's "CAD_REGISTERED_COMMANDS" stack;
    // nothing when there is no stack or the group is there already.
    static void registerCommands();
    // Removes the group from that stack, when it exists.
    static void removeCommands();
};
