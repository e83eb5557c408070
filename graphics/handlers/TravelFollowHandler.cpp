#include "graphics/handlers/TravelFollowHandler.h"

#include "graphics/handlers/CHandleStatusControl.h"
#include "platform/os/FileReplace.h"

#include <osg/Notify>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <iterator>
#include <cmath>
#include <fstream>
#include <locale>
#include <sstream>

namespace {

// Route files larger than this are not read.
constexpr std::streamoff kMaxRouteFileBytes = 256LL << 20;
constexpr float kQuarterTurn = 1.57f;

bool isRouteBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// One number as "%lf" reads it: blanks first, then the number (C locale).
bool readRouteNumber(const std::string& text, size_t& at, double& value) {
    while (at < text.size() && isRouteBlank(text[at])) ++at;
    size_t start = at;
    if (start < text.size() && text[start] == '+') ++start;
    const char* first = text.data() + start;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    if (error != std::errc()) return false;
    if (first != text.data() + at && *first == '-') return false;  // "+-1" is no number
    at = static_cast<size_t>(end - text.data());
    return true;
}

// The heading of a segment (radians about the vertical; 0 along +y, 1.57
// along +x); `previous` when the segment has no horizontal extent.
float segmentHeading(float dx, float dy, float previous) {
    if (dx > 0) {
        float h = kQuarterTurn - std::atan(dy / dx);
        if (h < 0) h = kQuarterTurn + h;
        return h;
    }
    if (dx < 0) {
        float h = -(kQuarterTurn + std::atan(dy / dx));
        if (h > 0) h = -(kQuarterTurn - h);
        return h;
    }
    if (dy > 0) return 0.0f;
    if (dy < 0) return static_cast<float>(osg::PI);
    return previous;
}

// The seconds the path takes from `p` to `q` at single precision, as the
// path's times are summed.
float segmentSeconds(const osg::Vec3& p, const osg::Vec3& q) {
    const float dx = q.x() - p.x();
    const float dy = q.y() - p.y();
    return std::sqrt(dx * dx + dy * dy) * static_cast<float>(TravelFollowHandler::kSecondsPerUnit);
}

}  // namespace

bool CustomAnimationPathManipulator::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter&) {
    if (!valid()) return false;
    if (ea.getEventType() == osgGA::GUIEventAdapter::FRAME) handleFrame(_isPaused ? _pauseTime : ea.getTime());
    return false;
}

void CustomAnimationPathManipulator::pause(double time) {
    if (_isPaused) return;
    _isPaused = true;
    _pauseTime = time;
}

void CustomAnimationPathManipulator::resume(double time) {
    if (!_isPaused) return;
    _isPaused = false;
    _timeOffset -= time - _pauseTime;
}

TravelFollowHandler::TravelFollowHandler(osgViewer::Viewer* kernel, CustomAnimationPathManipulator* manipulator)
    : BaseHandler(kernel), mRoutePoints(new osg::Vec3Array()), mManipulator(manipulator),
      mPath(new osg::AnimationPath()) {
    mPath->setLoopMode(osg::AnimationPath::NO_LOOPING);
}

TravelFollowHandler::~TravelFollowHandler() = default;

bool TravelFollowHandler::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
    if (!mEnabled || !mKernel || !mStatusControl || !mManipulator) return false;
    if (mStatusControl->GetManipulatorMode() != kFollowMode) return false;
    switch (mStatusControl->GetFollowState()) {
    case kGoToStart:
        goToStart(ea, aa);
        mStatusControl->SetFollowState(kRun);
        break;
    case kPause:
        if (!mManipulator->paused()) {
            mManipulator->pause(ea.getTime());
            aa.requestRedraw();
            aa.requestContinuousUpdate(false);
        }
        break;
    case kResume:
        if (mManipulator->paused()) {
            mManipulator->resume(ea.getTime());
            aa.requestRedraw();
            aa.requestContinuousUpdate(false);
        }
        break;
    case kRun:
        if (!mStarted && !mPath->empty()) {
            mManipulator->setAnimationPath(mPath.get());
            mManipulator->init(ea, aa);
            goToStart(ea, aa);
            mStarted = true;
        }
        break;
    default: break;
    }
    return false;
}

void TravelFollowHandler::goToStart(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
    mManipulator->setPaused(false);
    mManipulator->home(ea, aa);
    aa.requestRedraw();
    aa.requestContinuousUpdate(false);
}

void TravelFollowHandler::readRoutePoints(const std::string& routeFile) {
    mRoutePoints->clear();
    std::ifstream in(routeFile, std::ios::binary);
    if (!in) return;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxRouteFileBytes) {
        OSG_WARN << "Route file not read (too large): " << routeFile << std::endl;
        return;
    }
    in.seekg(0);
    std::string text(static_cast<size_t>(size), '\0');
    in.read(text.data(), size);
    text.resize(static_cast<size_t>(in.gcount()));
    size_t at = 0;
    // The time the route takes to its last point read.
    float seconds = 0.0f;
    for (;;) {
        double xyz[3];
        bool complete = true;
        for (int i = 0; i < 3 && complete; ++i) {
            if (i > 0) {
                complete = at < text.size() && text[at] == ',';
                if (complete) ++at;
            }
            complete = complete && readRouteNumber(text, at, xyz[i]);
        }
        if (!complete) break;
        // A point that is no finite number as the path keeps it (nan, inf,
        // beyond a float) or too far for a finite time to reach it ends the
        // route like any other damage: the followed camera would take
        // undefined values.
        if (!std::all_of(std::begin(xyz), std::end(xyz), [](double v) { return std::fabs(v) <= FLT_MAX; })) break;
        const osg::Vec3 point(static_cast<float>(xyz[0]), static_cast<float>(xyz[1]), static_cast<float>(xyz[2]));
        if (!mRoutePoints->empty()) {
            const float reached = seconds + segmentSeconds(mRoutePoints->back(), point);
            if (!std::isfinite(reached)) break;
            seconds = reached;
        }
        mRoutePoints->push_back(point);
    }
}

void TravelFollowHandler::buildPathFromPoints(const std::string& routeFile) {
    mRouteFile = routeFile;
    if (!mPath) return;
    readRoutePoints(routeFile);
    mPath->clear();
    const osg::Vec3Array& points = *mRoutePoints;
    if (points.size() < 2) return;
    float t = 0.0f;
    float heading = 0.0f;
    osg::Quat rotation;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const osg::Vec3& p = points[i];
        const osg::Vec3& q = points[i + 1];
        const float dx = q.x() - p.x();
        const float dy = q.y() - p.y();
        heading = segmentHeading(dx, dy, heading);
        rotation = osg::Quat(kQuarterTurn, osg::Vec3d(1, 0, 0)) * osg::Quat(-heading, osg::Vec3d(0, 0, 1));
        mPath->insert(t, osg::AnimationPath::ControlPoint(osg::Vec3d(p), rotation));
        t += segmentSeconds(p, q);
    }
    mPath->insert(t, osg::AnimationPath::ControlPoint(osg::Vec3d(points.back()), rotation));
}

bool TravelFollowHandler::convertPointsFile(const std::string& routeFile, const std::string& pathFile) {
    // A path file the user made read-only is kept as it is: it cannot be
    // opened for writing, so the path is built but not written.
    const bool keep = platform::isReadOnlyFile(pathFile);
    std::ofstream out;
    if (!keep) out.open(pathFile, std::ios::out | std::ios::trunc);
    buildPathFromPoints(routeFile);
    if (keep || !out) return false;
    out.imbue(std::locale::classic());
    mPath->write(out);
    out.close();
    return static_cast<bool>(out);
}

namespace {

// Whether a control point read from a path file can place the camera: its
// position finite and its rotation a quaternion of finite, non-zero length.
// The path's camera matrix divides by the quaternion's squared length, so a
// zero rotation (a damaged file's "0 0 0 0") would put undefined values into
// the camera.
bool isUsableControlPoint(double x, double y, double z, double qx, double qy, double qz, double qw) {
    const double length2 = qx * qx + qy * qy + qz * qz + qw * qw;
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(length2) && length2 > 1e-12;
}

}  // namespace

void TravelFollowHandler::setPathFile(const std::string& pathFile) {
    mPathFile = pathFile;
    mPath->clear();
    mStarted = false;
    // Read line by line: the scene library's own reader never ends on a
    // line that is not a control point. A line holds one control point or
    // several (a roam's stored path text is one line); reading stops at the
    // first text that is not a whole control point.
    std::ifstream in(pathFile);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        bool damaged = false;
        while (!(fields >> std::ws).eof()) {
            double time = 0, x = 0, y = 0, z = 0, qx = 0, qy = 0, qz = 0, qw = 0;
            if (!(fields >> time >> x >> y >> z >> qx >> qy >> qz >> qw) || !isUsableControlPoint(x, y, z, qx, qy, qz, qw)) {
                damaged = true;
                break;
            }
            mPath->insert(time, osg::AnimationPath::ControlPoint(osg::Vec3d(x, y, z), osg::Quat(qx, qy, qz, qw)));
        }
        if (damaged) {
            OSG_WARN << "Path file " << pathFile << ": reading stopped at \"" << line << "\"" << std::endl;
            break;
        }
    }
}
