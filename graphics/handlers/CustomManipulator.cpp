#include "graphics/handlers/CustomManipulator.h"

#include "database/HvApInterface.h"
#include "database/RkDbExtents.h"
#include "geometry/RkGeBox.h"
#include "graphics/handlers/CHandleStatusControl.h"
#include "graphics/handlers/ScenePicks.h"

#include <osg/LightSource>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Each wheel step covers this share of the eye's distance to the rotate point.
constexpr double kWheelStep = 0.2;
// Within this distance (on every axis) of its point the wheel aims at the next hit.
constexpr double kPassThroughDistance = 5.0;
// A first hit that moved at least this much (on some axis) restarts the wheel's hits.
constexpr double kSameHitTolerance = 0.1;
// Host points below this on every axis count as no point.
constexpr double kNoPointTolerance = 1e-5;
// A fit that would move the camera's centre by less than this share of the
// scene's size, and its distance by less than this share of it, leaves the
// camera as it is: it is fitted already, and what remains is rounding.
constexpr double kFittedTolerance = 1e-9;
constexpr int kPitchTries = 20;

// Whether a lies within a `tolerance` share of `scale` of b on every axis.
bool nearlyAt(const osg::Vec3d& a, const osg::Vec3d& b, double scale, double tolerance = kFittedTolerance) {
    const osg::Vec3d d = a - b;
    const double limit = tolerance * scale;
    return std::fabs(d.x()) <= limit && std::fabs(d.y()) <= limit && std::fabs(d.z()) <= limit;
}

bool withinOnEveryAxis(const osg::Vec3d& v, double limit) {
    return std::fabs(v.x()) < limit && std::fabs(v.y()) < limit && std::fabs(v.z()) < limit;
}

osg::Vec3d toVec(const RkGePoint& p) { return osg::Vec3d(p.x, p.y, p.z); }

bool finitePoint(const RkGePoint& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// A point the scene, whose vertices are floats, can hold: finite and within
// a float's magnitude on every axis.
bool drawablePoint(const RkGePoint& p) {
    constexpr double kLargest = std::numeric_limits<float>::max();
    return finitePoint(p) && std::fabs(p.x) <= kLargest && std::fabs(p.y) <= kLargest && std::fabs(p.z) <= kLargest;
}

// A headlight rig: a group holding a light source whose light it switches on.
osg::ref_ptr<osg::Group> makeHeadlightRig(int number, const osg::Vec3f& towards, const osg::Vec4& diffuse) {
    osg::ref_ptr<osg::Light> light = new osg::Light(number);
    light->setPosition(osg::Vec4(-towards, 0.0f));
    light->setDiffuse(diffuse);
    osg::ref_ptr<osg::LightSource> source = new osg::LightSource();
    source->setLight(light);
    source->setLocalStateSetModes(osg::StateAttribute::ON);
    osg::ref_ptr<osg::Group> rig = new osg::Group();
    rig->addChild(source);
    source->setStateSetModes(*rig->getOrCreateStateSet(), osg::StateAttribute::ON);
    return rig;
}

osg::LightSource* rigLightSource(osg::Group* group, unsigned index) {
    if (index >= group->getNumChildren()) return nullptr;
    osg::Group* rig = group->getChild(index)->asGroup();
    if (!rig || rig->getNumChildren() == 0) return nullptr;
    return dynamic_cast<osg::LightSource*>(rig->getChild(0));
}

osg::Vec3f secondLightDirection(const osg::Vec3f& dir) {
    const float third = static_cast<float>(-1.0 / std::sqrt(3.0));
    osg::Vec3f second = dir + osg::Vec3f(third, third, third);
    second.normalize();
    return second;
}

}  // namespace

CustomManipulator::CustomManipulator(int flags) : CustomManipulatorBase(flags) {
    setTrackballSize(0.3);
    setVerticalAxisFixed(true);
    setAllowThrow(false);
    mRotatePoint = _center;
}

CustomManipulator::~CustomManipulator() = default;

void CustomManipulator::setStatusControl(CHandleStatusControl* control) {
    mStatusControl = control;
    mOperationMode = control ? control->GetOperationModePtr() : nullptr;
}

void CustomManipulator::setMarkerNodeMask(unsigned int mask) {
    if (mMarker) mMarker->setNodeMask(mask & 0xFFu);
}

void CustomManipulator::moveCenterBy(float dx, float dy, float dz) { _center -= osg::Vec3d(dx, dy, dz); }

osg::Matrixd CustomManipulator::getInverseMatrix() const {
    const osg::Matrixd view = osgGA::TrackballManipulator::getInverseMatrix();
    updateHeadlights(view);
    return view;
}

void CustomManipulator::updateHeadlights(const osg::Matrixd& view) const {
    if (!mLightGroup) return;
    osg::Vec3d eye, lookAt, up;
    view.getLookAt(eye, lookAt, up, 1.0);
    osg::Vec3f dir = osg::Vec3f(lookAt) - osg::Vec3f(eye);
    dir.normalize();
    const osg::Vec3f second = secondLightDirection(dir);
    if (mLightGroup->getNumChildren() == 0) {
        mLightGroup->addChild(makeHeadlightRig(0, dir, osg::Vec4(0.7176471f, 0.7176471f, 0.8078431f, 1.0f)));
        mLightGroup->addChild(makeHeadlightRig(1, second, osg::Vec4(0.2f, 0.2f, 0.2f, 1.0f)));
        return;
    }
    const osg::Vec3f directions[2] = {dir, second};
    for (unsigned i = 0; i < 2; ++i) {
        osg::LightSource* source = rigLightSource(mLightGroup, i);
        if (!source || !source->getLight()) return;
        source->getLight()->setPosition(osg::Vec4(-directions[i], 0.0f));
    }
}

void CustomManipulator::showMarkerAtRotatePoint() {
    if (!mMarker) return;
    mMarker->setNodeMask(1);
    mMarker->setMatrix(osg::Matrixd::translate(mRotatePoint));
}

void CustomManipulator::shiftEye(const osg::Vec3d& offset) {
    osg::Vec3d eye, lookAt, up;
    getInverseMatrix().getLookAt(eye, lookAt, up, 1.0);
    setByInverseMatrix(osg::Matrixd::lookAt(eye + offset, lookAt + offset, up));
}

bool CustomManipulator::handleMouseWheel(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& us) {
    const osgGA::GUIEventAdapter::ScrollingMotion motion = ea.getScrollingMotion();
    if (motion != osgGA::GUIEventAdapter::SCROLL_UP && motion != osgGA::GUIEventAdapter::SCROLL_DOWN) return false;
    auto* viewer = dynamic_cast<osgViewer::Viewer*>(&us);
    if (!viewer) viewer = mViewer;
    if (!viewer) return false;
    const osg::Vec3d farPoint = windowToWorld(*viewer->getCamera(), osg::Vec3d(ea.getX(), ea.getY(), 1.0));
    osg::Vec3d eye, lookAt, up;
    if (motion == osgGA::GUIEventAdapter::SCROLL_UP) {
        KtArray<RkGePoint> fresh(1000, 1000);
        if (!collectPointerHits(ea, viewer, fresh) && fresh.length() > 0) {
            if (mWheelHits.isEmpty() || !withinOnEveryAxis(toVec(fresh[0]) - toVec(mWheelHits[0]), kSameHitTolerance)) {
                mWheelHits = fresh;
                mWheelHitIndex = 0;
            }
            mRotatePoint = mWheelHitIndex < mWheelHits.length() ? toVec(mWheelHits[mWheelHitIndex]) : farPoint;
        }
        getInverseMatrix().getLookAt(eye, lookAt, up, 1.0);
        osg::Vec3d e = eye - mRotatePoint;
        if (withinOnEveryAxis(e, kPassThroughDistance) && mWheelHitIndex + 1 < mWheelHits.length()) {
            mRotatePoint = toVec(mWheelHits[++mWheelHitIndex]);
            e = eye - mRotatePoint;
        }
        shiftEye(-e * kWheelStep);
    } else {
        const bool overModel = !collectPointerHits(ea, viewer, mWheelHits) && mWheelHits.length() > 0;
        if (overModel && toVec(mWheelHits[0]) != mRotatePoint) {
            mWheelHitIndex = 0;
            mRotatePoint = toVec(mWheelHits[0]);
        }
        getInverseMatrix().getLookAt(eye, lookAt, up, 1.0);
        osg::Vec3d e = eye - mRotatePoint;
        if (mWheelHitIndex > 0 && withinOnEveryAxis(e, kPassThroughDistance) &&
            mWheelHitIndex + 1 < mWheelHits.length()) {
            mRotatePoint = toVec(mWheelHits[--mWheelHitIndex]);
            e = eye - mRotatePoint;
        }
        shiftEye(e * kWheelStep);
    }
    showMarkerAtRotatePoint();
    us.requestRedraw();
    return true;
}

bool CustomManipulator::dragMovement(osg::Vec3d& movement) {
    if (!mViewer || !mViewer->getCamera()->getViewport()) return false;
    const osg::Camera& camera = *mViewer->getCamera();
    osg::Vec3d reference = mRotatePoint;
    collectPointerHits(*_ga_t1, mViewer, mDragHits);
    if (mDragHits.length() > 0) {
        reference = toVec(mDragHits[0]);
    } else {
        double host[3] = {0.0, 0.0, 0.0};
        acedGetPoint(nullptr, 0, host);
        const osg::Vec3d hostPoint(host[0], host[1], host[2]);
        if (!withinOnEveryAxis(hostPoint, kNoPointTolerance)) reference = hostPoint;
    }
    const double depth = worldToWindow(camera, reference).z();
    const osg::Vec3d previous = windowToWorld(camera, osg::Vec3d(_ga_t1->getX(), _ga_t1->getY(), depth));
    const osg::Vec3d latest = windowToWorld(camera, osg::Vec3d(_ga_t0->getX(), _ga_t0->getY(), depth));
    movement = latest - previous;
    return true;
}

bool CustomManipulator::performMovement() {
    if (!_ga_t0.valid() || !_ga_t1.valid()) return false;
    double eventTimeDelta = _ga_t0->getTime() - _ga_t1->getTime();
    if (eventTimeDelta < 0.0) {
        OSG_WARN << "Manipulator warning: eventTimeDelta = " << eventTimeDelta << std::endl;
        eventTimeDelta = 0.0;
    }
    const float dx = _ga_t0->getXnormalized() - _ga_t1->getXnormalized();
    const float dy = _ga_t0->getYnormalized() - _ga_t1->getYnormalized();
    if (dx == 0.0f && dy == 0.0f) return false;
    osg::Vec3d movement;
    const bool located = dragMovement(movement);
    const auto moveWithCursor = [&]() {
        if (!located) return false;
        moveCenterBy(static_cast<float>(movement.x()), static_cast<float>(movement.y()),
                     static_cast<float>(movement.z()));
        return true;
    };
    using Event = osgGA::GUIEventAdapter;
    const unsigned buttons = _ga_t1->getButtonMask();
    if (buttons == Event::LEFT_MOUSE_BUTTON) {
        if (!mOperationMode) return false;
        switch (*mOperationMode) {
        case CHandleStatusControl::kPan:
            return moveWithCursor();
        case CHandleStatusControl::kZoomToRotatePoint:
            return performMovementRightMouseButton(eventTimeDelta, dx, dy);
        case CHandleStatusControl::kFreeRotate:
            setVerticalAxisFixed(false);
            return performMovementLeftMouseButton(eventTimeDelta, dx, dy);
        case CHandleStatusControl::kVerticalAxisRotate:
            setVerticalAxisFixed(true);
            return performMovementLeftMouseButton(eventTimeDelta, dx, dy);
        default:
            return false;
        }
    }
    if (buttons == Event::MIDDLE_MOUSE_BUTTON || buttons == (Event::LEFT_MOUSE_BUTTON | Event::RIGHT_MOUSE_BUTTON)) {
        return moveWithCursor();
    }
    return buttons == Event::RIGHT_MOUSE_BUTTON;
}

bool CustomManipulator::performMovementRightMouseButton(double, double, double dy) {
    osg::Vec3d eye, lookAt, up;
    getInverseMatrix().getLookAt(eye, lookAt, up, 1.0);
    const osg::Vec3d e = eye - mRotatePoint;
    shiftEye(dy > 0.0 ? -e * kWheelStep : e * kWheelStep);
    return true;
}

void CustomManipulator::trackball(osg::Vec3d& axis, float& angle, float p1x, float p1y, float p2x, float p2y) {
    osgGA::TrackballManipulator::trackball(axis, angle, p1x, p1y, p2x, p2y);
}

void CustomManipulator::rotateTrackball(float px0, float py0, float px1, float py1, float) {
    if (mMarker) mMarker->setNodeMask(1);
    osg::Vec3d axis;
    float angle = 0.0f;
    trackball(axis, angle, px1, py1, px0, py0);
    const osg::Quat turn(angle, axis);
    _rotation = _rotation * turn;
    _center = mRotatePoint + turn * (_center - mRotatePoint);
}

void CustomManipulator::rotateWithFixedVertical(float dx, float dy) {
    const osg::Vec3d localUp = getUpVector(getCoordinateFrame(_center));
    if (mMarker) mMarker->setNodeMask(1);
    const bool hasUp = localUp.length2() > 0.0;
    if (hasUp) fixVerticalAxis(_rotation, localUp, true);
    const osg::Vec3d yawAxis = hasUp ? localUp : _rotation * osg::Vec3d(0.0, 1.0, 0.0);
    const osg::Quat yaw(-dx, yawAxis);
    const osg::Vec3d cameraRight = _rotation * osg::Vec3d(1.0, 0.0, 0.0);
    double pitchAngle = dy;
    for (int attempt = 0; attempt < kPitchTries; ++attempt) {
        const osg::Quat pitch(pitchAngle, cameraRight);
        osg::Quat candidate = _rotation * yaw * pitch;
        if (getVerticalAxisFixed()) fixVerticalAxis(candidate, localUp, false);
        if ((candidate * osg::Vec3d(0.0, 1.0, 0.0)) * localUp > 0.0) {
            _rotation = candidate;
            _center = mRotatePoint + (yaw * pitch) * (_center - mRotatePoint);
            return;
        }
        pitchAngle /= 2.0;
    }
    _rotation = _rotation * yaw;
    const osg::Vec3f arm = osg::Vec3f(_center) - osg::Vec3f(mRotatePoint);
    _center = osg::Vec3d(osg::Vec3f(mRotatePoint) + osg::Quat(yaw) * arm);
}

void CustomManipulator::setHomeByDirection(const osg::Vec3f& eye, const osg::Vec3f& direction, const osg::Vec3f& up) {
    setHomeLookAt(eye, eye + direction, up);
}

void CustomManipulator::setHomeLookAt(const osg::Vec3d& eye, const osg::Vec3d& centre, const osg::Vec3d& up) {
    setHomePosition(eye, centre, up, false);
}

void CustomManipulator::setTransformation(const osg::Vec3d& eye, const osg::Vec3d& centre, const osg::Vec3d& up) {
    osgGA::TrackballManipulator::setTransformation(eye, centre, up);
    // The look-at is read back as given only where the orbit state shows
    // that camera: an up vector across the line of sight or a roll that the
    // fixed vertical axis took out gives another camera, read from the state.
    osg::Vec3d stateEye, stateCentre, stateUp;
    osgGA::TrackballManipulator::getTransformation(stateEye, stateCentre, stateUp);
    const double scale = centre.length() + _distance;
    mGivenLookAt.valid = std::isfinite(scale) && stateCentre == centre && nearlyAt(stateEye, eye, scale) &&
                         nearlyAt(stateUp, up, 1.0);
    if (!mGivenLookAt.valid) return;
    mGivenLookAt.eye = eye;
    mGivenLookAt.centre = centre;
    mGivenLookAt.up = up;
    mGivenLookAt.stateCentre = _center;
    mGivenLookAt.stateRotation = _rotation;
    mGivenLookAt.stateDistance = _distance;
}

void CustomManipulator::getTransformation(osg::Vec3d& eye, osg::Vec3d& centre, osg::Vec3d& up) const {
    if (mGivenLookAt.valid && _center == mGivenLookAt.stateCentre && _rotation == mGivenLookAt.stateRotation &&
        _distance == mGivenLookAt.stateDistance) {
        eye = mGivenLookAt.eye;
        centre = mGivenLookAt.centre;
        up = mGivenLookAt.up;
        return;
    }
    osgGA::TrackballManipulator::getTransformation(eye, centre, up);
}

void CustomManipulator::setFrustum(double left, double right, double bottom, double top, double zNear, double zFar) {
    if (mViewer) mViewer->getCamera()->setProjectionMatrixAsFrustum(left, right, bottom, top, zNear, zFar);
}

void CustomManipulator::setPerspective(double fovy, double aspect, double zNear, double zFar) {
    if (mViewer) mViewer->getCamera()->setProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar);
}

bool CustomManipulator::getPerspective(double& fovy, double& aspect, double& zNear, double& zFar) {
    return mViewer && mViewer->getCamera()->getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar);
}

bool CustomManipulator::getFrustum(double& left, double& right, double& bottom, double& top, double& zNear,
                                   double& zFar) {
    return mViewer &&
           mViewer->getCamera()->getProjectionMatrixAsFrustum(left, right, bottom, top, zNear, zFar);
}

void CustomManipulator::getProjectionMatrix(osg::Matrixd& matrix) {
    if (mViewer) matrix = mViewer->getCamera()->getProjectionMatrix();
}

void CustomManipulator::getViewMatrix(osg::Matrixd& matrix) { matrix = getInverseMatrix(); }

void CustomManipulator::getEyeDirectionUp(osg::Vec3f& eye, osg::Vec3f& direction, osg::Vec3f& up) {
    osg::Vec3d eyePoint, lookAt, upVector;
    getInverseMatrix().getLookAt(eyePoint, lookAt, upVector, 1.0);
    eye = eyePoint;
    direction = lookAt - eyePoint;
    direction.normalize();
    up = upVector;
}

bool CustomManipulator::hasSymmetricPerspective() {
    double left = 0.0, right = 0.0, bottom = 0.0, top = 0.0, zNear = 0.0, zFar = 0.0;
    if (!getFrustum(left, right, bottom, top, zNear, zFar)) return false;
    constexpr double kTolerance = 1e-9;
    return std::fabs(left + right) <= kTolerance * std::fabs(right - left) &&
           std::fabs(bottom + top) <= kTolerance * std::fabs(top - bottom);
}

bool CustomManipulator::fittedFrustum(double w, double h, double frustum[6], double& distance) {
    double fovy = 0.0, aspect = 0.0, zNear = 0.0, zFar = 0.0;
    // Without a symmetric perspective there is no field of view to keep: the camera stays.
    if (!hasSymmetricPerspective() || !getPerspective(fovy, aspect, zNear, zFar) || !(aspect > 0.0)) return false;
    if (!std::isfinite(w) || !std::isfinite(h) || w < 0.0 || h < 0.0) return false;
    const double depth = zFar - zNear;
    // The field of view is kept as the camera has it: the half angle's
    // tangent with pi to the precision of a double. With pi cut to 3.1415926
    // every fit narrowed the view by a part in 60 million, and the eye went
    // back a little further with each one.
    const double t = std::tan(osg::DegreesToRadians(fovy / 2.0));
    double s = std::max(w, h);
    // An empty rectangle gives no window to fit.
    if (!(s > 0.0)) return false;
    double windowHeight = 0.0;
    // Sides equal but for rounding count as a square, which is fitted as a
    // wide rectangle: which of the two rules a square box met otherwise
    // depended on the last bit of the camera's rotation.
    if (w >= h * (1.0 - kFittedTolerance)) {
        while (h > s / aspect) s += w / 10.0;
        windowHeight = s / aspect;
    } else {
        while (w > aspect * s) s += h / 10.0;
        windowHeight = s;
    }
    const double nearPlane = (windowHeight / 2.0) / t;
    // A rectangle too large for a frustum of finite planes leaves the camera as it is.
    if (!std::isfinite(windowHeight * aspect) || !std::isfinite(nearPlane + depth)) return false;
    frustum[0] = -windowHeight * aspect / 2.0;
    frustum[1] = windowHeight * aspect / 2.0;
    frustum[2] = -windowHeight / 2.0;
    frustum[3] = windowHeight / 2.0;
    frustum[4] = nearPlane;
    frustum[5] = nearPlane + depth;
    distance = nearPlane;
    return true;
}

void CustomManipulator::zoomToRectangle(const RkGePoint& min, const RkGePoint& max) {
    double frustum[6];
    double distance = 0.0;
    if (!fittedFrustum(max.x - min.x, max.y - min.y, frustum, distance)) return;
    setFrustum(frustum[0], frustum[1], frustum[2], frustum[3], frustum[4], frustum[5]);
    _distance = distance;
}

void CustomManipulator::zoomToExtents(const RkDbExtents& extents) {
    // Extents with a corner at no finite point (a model whose coordinates
    // are infinite or no number) give no place to look from: the camera
    // stays as it is rather than taking that corner, which would leave every
    // later fit, and so the view, at no number. So do extents with a corner
    // beyond a float's magnitude on any axis (a model moved that far): the
    // frustum that frames them has an infinite near plane, and every later
    // fit starts from that frustum.
    const RkGePoint minPoint = extents.minPoint();
    const RkGePoint maxPoint = extents.maxPoint();
    if (!extents.isValidExtends() || !drawablePoint(minPoint) || !drawablePoint(maxPoint)) return;
    // Reading the view matrix aims the headlights along the view, as every
    // fit does: an off-screen picture of the model is lit by them.
    getInverseMatrix();
    std::vector<RkGePoint> corners;
    RkGeBox(minPoint, maxPoint).GetCornerPointArray(corners);
    // The box in the camera's axes (right, up and back towards the eye),
    // measured from the box's centre: its rectangle across the view and the
    // depth of its corner nearest the eye. Only the viewing direction enters,
    // never the camera's place, so a camera fitted to the box finds the same
    // fit again.
    const osg::Vec3d boxCentre = toVec(extents.mcenter());
    osg::Vec3d right = _rotation * osg::Vec3d(1.0, 0.0, 0.0);
    osg::Vec3d upward = _rotation * osg::Vec3d(0.0, 1.0, 0.0);
    osg::Vec3d back = _rotation * osg::Vec3d(0.0, 0.0, 1.0);
    // At unit length, whatever the rotation's own rounding.
    right.normalize();
    upward.normalize();
    back.normalize();
    osg::Vec3d low, high;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const osg::Vec3d offset = toVec(corners[i]) - boxCentre;
        const osg::Vec3d inView(offset * right, offset * upward, offset * back);
        if (i == 0) low = high = inView;
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], inView[axis]);
            high[axis] = std::max(high[axis], inView[axis]);
        }
    }
    // The middle of the box's face nearest the eye becomes the orbit centre.
    const osg::Vec3d centre =
        boxCentre + right * ((low.x() + high.x()) / 2.0) + upward * ((low.y() + high.y()) / 2.0) + back * high.z();
    // Extents beyond a float's magnitude give a centre at no finite point too.
    if (!centre.valid()) return;
    const double scale = boxCentre.length() + (high - low).length() + std::fabs(_distance);
    const bool centreFitted = std::isfinite(scale) && nearlyAt(centre, _center, scale);
    if (std::fabs(high.x() - low.x()) <= 0.0001) {
        if (!centreFitted) _center = centre;
        return;
    }
    double frustum[6];
    double distance = 0.0;
    const bool framed = fittedFrustum(high.x() - low.x(), high.y() - low.y(), frustum, distance);
    // A camera fitted to the box already stays exactly where it is. Its
    // frustum keeps the field of view and the aspect the fit keeps; only its
    // near and far planes differ from the fit's, and every frame sets those
    // again from the scene's bounds.
    const bool fitted = centreFitted && (!framed || std::fabs(distance - _distance) <= kFittedTolerance * distance);
    if (!fitted) {
        _center = centre;
        if (framed) {
            setFrustum(frustum[0], frustum[1], frustum[2], frustum[3], frustum[4], frustum[5]);
            _distance = distance;
        }
    }
    mRotatePoint = boxCentre;
}

void CustomManipulator::zoomAll() {
    RkDbExtents extents;
    getModelExtents(extents);
    zoomToExtents(extents);
}
