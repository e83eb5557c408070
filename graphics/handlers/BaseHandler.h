#pragma once

#include "graphics/VistacoreExport.h"

#include <osgGA/CameraManipulator>
#include <osgGA/GUIEventHandler>
#include <osgViewer/Viewer>

#include <vector>

class CHandleStatusControl;

// The base of the 3-D view's event handlers: the view kernel (as the viewer
// it is), an enabled flag (off until the kernel turns it on) and the handler
// status control. Its own handling does nothing. The handlers keep the
// identity of their scene-library base and never consume an event, so every
// handler and the camera manipulator see every event.
class VISTACORE_API BaseHandler : public osgGA::GUIEventHandler {
public:
    explicit BaseHandler(osgViewer::Viewer* kernel) : mKernel(kernel) {}

    void setEnabled(bool enabled) { mEnabled = enabled; }
    bool enabled() const { return mEnabled; }
    void setStatusControl(CHandleStatusControl* control) { mStatusControl = control; }
    CHandleStatusControl* statusControl() const { return mStatusControl; }
    osgViewer::Viewer* kernel() const { return mKernel; }

    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
    using osgGA::GUIEventHandler::handle;

protected:
    ~BaseHandler() override;

    // Whether the handler acts: enabled, with a kernel and a status control
    // whose operation mode is `mode`.
    bool actsInMode(int mode) const;

    bool mEnabled = false;
    osgViewer::Viewer* mKernel = nullptr;
    CHandleStatusControl* mStatusControl = nullptr;
};

// The view-wide operations: keeps the view's camera manipulator in step with
// the status control's manipulator mode (0 main, 1 drive, 2 flight, 3 camera
// path, 4 animation path; the camera stays where it is), selects everything
// on Ctrl+A (key value 1) and runs "SelectedCmds", clears the selection and
// runs "EscapeKey" on Escape when the escape action is 8, erases the
// highlighted entities on Delete (and runs "SelectedCmds" when there were
// any), tunes the lights with the keys z/a b/v c/x m/n o/p (±0.1), and
// reports the model point under a moving pointer to the host while the main
// manipulator is the view's.
class VISTACORE_API BaseOperHandler : public BaseHandler {
public:
    using ManipulatorList = std::vector<osg::ref_ptr<osgGA::CameraManipulator>>;

    explicit BaseOperHandler(osgViewer::Viewer* kernel) : BaseHandler(kernel) {}

    // The kernel's manipulators, numbered from 1 in list order (not owned).
    void setManipulatorList(const ManipulatorList* list) { mManipulators = list; }
    // Puts list manipulator `number` on the view with the current camera
    // matrix; nothing for the current number or one outside the list.
    void switchManipulator(int number);
    // The number this handler last put on the view; −1 before any.
    int currentManipulator() const { return mCurrentManipulator; }

    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
    using BaseHandler::handle;

protected:
    ~BaseOperHandler() override;

private:
    void followManipulatorMode();
    void selectAll();
    void reportPointUnderPointer(const osgGA::GUIEventAdapter& ea);
    void handleKey(int key);

    const ManipulatorList* mManipulators = nullptr;
    int mCurrentManipulator = -1;
};
