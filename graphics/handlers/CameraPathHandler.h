#pragma once

#include "geometry/RkGePoint.h"
#include "graphics/VistacoreExport.h"
#include "runtime/KtArray.h"

#include <osgGA/AnimationPathManipulator>
#include <osgViewer/View>
#include <osgViewer/ViewerEventHandlers>

#include <functional>
#include <string>

class CHandleStatusControl;

// The playback manipulator of the camera-path recorder: an animation-path
// manipulator made without a path, with the base's behaviour and identity.
class VISTACORE_API CameraPathManipulator : public osgGA::AnimationPathManipulator {
public:
    CameraPathManipulator() = default;

protected:
    ~CameraPathManipulator() override = default;
};

// Records the camera's movement as a timed path while the user moves through
// the model. Recording starts and stops on the status control's auxValue
// (1 start, 2 stop), read at every event; frames are sampled every 1/fps
// seconds of added frame intervals (the sampling frame's own interval is not
// added) and each control point is appended to the path and, when a file
// name is set, written to the file ("t x y z qx qy qz qw", 15 significant
// digits) and flushed. The clock answers seconds; by default the seconds
// since the handler was made, by the scene library's timer.
class VISTACORE_API CameraPathHandler : public osgViewer::RecordCameraPathHandler {
public:
    using Clock = std::function<double()>;

    explicit CameraPathHandler(const std::string& fileName = "saved_animation.path", float fps = 25.0f,
                               Clock clock = {});

    void setEnabled(bool enabled) { mEnabled = enabled; }
    bool enabled() const { return mEnabled; }
    void setView(osgViewer::View* view) { mView = view; }
    void setStatusControl(CHandleStatusControl* control) { mStatusControl = control; }
    void setPlaybackManipulator(osgGA::AnimationPathManipulator* manipulator) {
        _animPathManipulator = manipulator;
    }
    osgGA::AnimationPathManipulator* playbackManipulator() const { return _animPathManipulator.get(); }

    // The file of the next recording (UTF-8); empty: memory only.
    void setFileName(const std::string& name) { _filename = name; }
    const std::string& fileName() const { return _filename; }
    // Numbers the files "_00", "_01", … from `first`; −1 turns numbering off.
    void setAutoIncrement(int first) { _autoinc = first; }

    bool recording() const { return _currentlyRecording; }
    bool stopped() const { return mStopped; }
    // The recorded path (kept after a stop until the next start).
    osg::AnimationPath* path() const { return _animPath.get(); }
    // The file of the recording in progress or of the last one; empty for memory only.
    const std::string& outputFile() const { return mOutputFile; }

    // True for a processed FRAME event, false otherwise.
    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
    using osgGA::GUIEventHandler::handle;

    // Ends any recording and starts a new one with a new path; keeps the stopped flag.
    void restartRecording();
    // Appends eye, look-at point one unit ahead and up of each control point
    // (in time order) to `points`; true when `points` is not empty after.
    bool getPathPoints(KtArray<RkGePoint>& points);

protected:
    ~CameraPathHandler() override;

private:
    void startRecording();
    void stopRecording();
    void openOutputFile();
    void recordFrame(osgViewer::View& view);

    Clock mClock;
    bool mEnabled = false;
    osgViewer::View* mView = nullptr;
    CHandleStatusControl* mStatusControl = nullptr;
    KtArray<RkGePoint> mPathPoints;
    bool mStopped = false;
    double mStartTime = 0.0;
    double mLastFrameTime = 0.0;
    std::string mOutputFile;
};
