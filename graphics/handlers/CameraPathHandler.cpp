/*
 * Samples a view's camera into a timed path and, when a file name is set, into a text file. At
 * each event handle turns the status control's request into a start or a stop, and each FRAME
 * event then goes to recordFrame, which adds up frame intervals until a sample is due. Sample
 * times count from the start of the recording, on the same clock that measures the intervals. A
 * stop leaves the path in place for getPathPoints.
 */
#include "graphics/handlers/CameraPathHandler.h"

#include "graphics/handlers/CHandleStatusControl.h"

#include <osg/Notify>
#include <osgDB/FileNameUtils>

#include <algorithm>
#include <cstdio>
#include <locale>

namespace {

constexpr int kStartRecording = 1;
constexpr int kStopRecording = 2;
constexpr int kPathFileDigits = 15;

}  // namespace

CameraPathHandler::CameraPathHandler(const std::string& fileName, float fps, Clock clock)
    : osgViewer::RecordCameraPathHandler(fileName, fps), mClock(std::move(clock)) {
    // Seconds from the handler's making. Not the timer's own seconds: every
    // viewer that is realized moves the shared timer's start, which would send
    // them back.
    if (!mClock) {
        const osg::Timer_t origin = osg::Timer::instance()->tick();
        mClock = [origin] { return osg::Timer::instance()->delta_s(origin, osg::Timer::instance()->tick()); };
    }
    mLastFrameTime = mClock();
    _animPath = new osg::AnimationPath();
    _animPath->setLoopMode(osg::AnimationPath::LOOP);
}

CameraPathHandler::~CameraPathHandler() = default;

bool CameraPathHandler::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
    auto* view = dynamic_cast<osgViewer::View*>(&aa);
    // The camera sampled is that of the view which sent the event; mView only has to be set.
    if (!mEnabled || !mView || !_animPath || !view) return false;
    const int request = mStatusControl ? mStatusControl->GetAuxValue() : 0;
    // The request value stays until someone changes it, so the recording and stopped flags make
    // each request act once.
    if (request == kStartRecording && !_currentlyRecording) {
        mStopped = false;
        startRecording();
    } else if (request == kStopRecording && !mStopped) {
        stopRecording();
    }
    if (ea.getEventType() != osgGA::GUIEventAdapter::FRAME) return false;
    recordFrame(*view);
    return true;
}

void CameraPathHandler::recordFrame(osgViewer::View& view) {
    const double now = mClock();
    // A clock that went back gives no interval rather than a negative one,
    // which would hold the sampling back for as long.
    const double frameInterval = std::max(0.0, now - mLastFrameTime);
    mLastFrameTime = now;
    // At 25 samples a second the interval is 0.04. With frames of 0.016 s the sum after a sample
    // grows to 0.016, 0.032 and 0.048, and the fourth frame takes the next sample, 0.064 s after
    // the last. The sum also grows between recordings, so a start after a pause samples at its
    // first frame.
    if (!_currentlyRecording || _delta < _interval) {
        _delta += frameInterval;
        return;
    }
    // The inverse of the view matrix is the camera's own position and rotation in the world.
    const osg::Matrixd position = osg::Matrixd::inverse(view.getCamera()->getViewMatrix());
    const double t = now - mStartTime;
    const osg::AnimationPath::ControlPoint point(position.getTrans(), position.getRotate());
    // The path is keyed by time, so a second sample with an equal time replaces the first.
    _animPath->insert(t, point);
    _delta = 0.0;
    if (!_fout.is_open()) return;
    const osg::Vec3d& p = point.getPosition();
    const osg::Quat& q = point.getRotation();
    _fout << t << ' ' << p.x() << ' ' << p.y() << ' ' << p.z() << ' ' << q.x() << ' ' << q.y() << ' ' << q.z()
          << ' ' << q.w() << '\n';
    _fout.flush();
}

void CameraPathHandler::startRecording() {
    // Opening a file stream that is still open fails, so the earlier file is closed first.
    if (_fout.is_open()) _fout.close();
    _currentlyRecording = true;
    // Emptied in place: a holder of path() sees its points go. restartRecording makes a new path
    // instead and leaves the old one to its holders.
    _animPath->clear();
    mStartTime = mClock();
    openOutputFile();
}

void CameraPathHandler::stopRecording() {
    mStopped = true;
    _currentlyRecording = false;
    _delta = 0.0;
    if (_fout.is_open()) _fout.close();
}

// Because the stopped flag is kept, a stop request that has already been carried out does not end
// the new recording.
void CameraPathHandler::restartRecording() {
    _currentlyRecording = false;
    _delta = 0.0;
    if (_fout.is_open()) _fout.close();
    _currentlyRecording = true;
    mStartTime = mClock();
    _animPath = new osg::AnimationPath();
    _animPath->setLoopMode(osg::AnimationPath::LOOP);
    openOutputFile();
}

void CameraPathHandler::openOutputFile() {
    // Stays empty when no name is set or the file cannot be opened; recording then goes on in
    // memory.
    mOutputFile.clear();
    if (_filename.empty()) return;
    std::string name = osgDB::getNameLessExtension(_filename);
    if (_autoinc != -1) {
        char number[16];
        // With the counter at 0, walk.path becomes walk_00.path and the next file walk_01.path;
        // from 100 on the number simply grows longer.
        std::snprintf(number, sizeof number, "_%02d", _autoinc++);
        name += number;
    }
    name += "." + osgDB::getFileExtension(_filename);
    OSG_NOTICE << "Recording camera path to file " << name << std::endl;
    _fout.clear();
    _fout.open(name.c_str(), std::ios::out | std::ios::trunc);
    if (!_fout.is_open()) return;
    // The classic locale keeps the decimal point a point, whatever the program's global locale is.
    _fout.imbue(std::locale::classic());
    _fout.precision(kPathFileDigits);
    mOutputFile = name;
}

bool CameraPathHandler::getPathPoints(KtArray<RkGePoint>& points) {
    if (!_animPath) return false;
    mPathPoints.removeAll();
    for (const auto& [time, control] : _animPath->getTimeControlPointMap()) {
        osg::Matrixd matrix;
        control.getMatrix(matrix);
        osg::Vec3d eye, centre, up;
        // The control point's matrix places the camera in the world, while getLookAt expects a
        // view matrix, hence the inverse.
        osg::Matrixd::inverse(matrix).getLookAt(eye, centre, up, 1.0);
        mPathPoints.append(RkGePoint(eye.x(), eye.y(), eye.z()));
        mPathPoints.append(RkGePoint(centre.x(), centre.y(), centre.z()));
        mPathPoints.append(RkGePoint(up.x(), up.y(), up.z()));
    }
    // Each control point adds three entries, so two samples append six after whatever the caller's
    // array already held.
    points.append(mPathPoints);
    return points.length() > 0;
}
