/*
 * Drives an orthographic camera from a fixed look-at and a view box. The box and the client
 * rectangle last read from the window are the shared state: together they define the linear map
 * between pixels and view coordinates. Wheel, pan, resize and fit each convert pixels through that
 * map, work out new box sides and pass them to applyOrtho, which updates camera and box together.
 * A conversion is therefore valid only for the rectangle and box stored at that moment, and code
 * that replaces either must finish its conversions first.
 */
#include "graphics/handlers/CustomManipulatorOrtho3D.h"

#include <algorithm>
#include <cmath>

namespace {

// The factors scale the box sides, so below 1 magnifies. They are not reciprocal: one step in and
// one step out leaves 0.9 * 1.1 = 0.99 of the former size.
constexpr double kWheelInFactor = 0.9;
constexpr double kWheelOutFactor = 1.1;
// The depth range of every projection but setOrthoSize's.
constexpr double kOrthoNear = 0.0;
constexpr double kOrthoFar = 10000.0;

// The difference is signed, so a reversed rectangle gives a negative size, which hasClientArea
// treats as empty just like zero.
int32_t rectWidth(const RkGsRect& rect) { return rect.right - rect.left; }
int32_t rectHeight(const RkGsRect& rect) { return rect.bottom - rect.top; }

}  // namespace

// Converts both corners in place and returns the same rectangle, so a caller that still needs the
// client form must copy it first.
RkGsRect& clientRectToScreen(const ViewWindowGeometry& window, RkGsRect& rect) {
    window.clientToScreen(rect.left, rect.top);
    window.clientToScreen(rect.right, rect.bottom);
    return rect;
}

CustomManipulatorOrtho3D::CustomManipulatorOrtho3D()
    : CustomManipulatorBase(UPDATE_MODEL_SIZE | PROCESS_MOUSE_WHEEL) {
    // With throw off, the base's release handler ends a drag without repeating the last movement.
    setAllowThrow(false);
}

CustomManipulatorOrtho3D::~CustomManipulatorOrtho3D() = default;

// Both matrices are built from the stored look-at, so the centre, distance and rotation held by
// the trackball base have no influence on this view.
osg::Matrixd CustomManipulatorOrtho3D::getMatrix() const {
    return osg::Matrixd::inverse(osg::Matrixd::lookAt(mEye, mCentre, mUp));
}

osg::Matrixd CustomManipulatorOrtho3D::getInverseMatrix() const { return osg::Matrixd::lookAt(mEye, mCentre, mUp); }

void CustomManipulatorOrtho3D::setHomeByDirection(const osg::Vec3f& eye, const osg::Vec3f& direction,
                                                  const osg::Vec3f& up) {
    // The sum is formed in single precision, so a short direction can vanish beside a large eye
    // coordinate: 50000 + 0.001 is still 50000 as a float. The direction must be long enough to
    // keep eye and centre apart, or the look-at has no viewing direction.
    setHomeLookAt(eye, eye + direction, up);
}

void CustomManipulatorOrtho3D::setHomeLookAt(const osg::Vec3d& eye, const osg::Vec3d& centre, const osg::Vec3d& up) {
    // This manipulator holds its look-at in single precision.
    mEye = osg::Vec3f(eye);
    mCentre = osg::Vec3f(centre);
    mUp = osg::Vec3f(up);
}

void CustomManipulatorOrtho3D::setWindow(ViewWindowGeometry* window) {
    // The window is not owned and is used again by later events, so it must outlive this binding.
    // Passing null keeps the rectangles last read.
    mWindow = window;
    readWindowRects();
}

void CustomManipulatorOrtho3D::readWindowRects() {
    if (!mWindow) return;
    mClientRect = mWindow->clientRect();
    mScreenRect = mClientRect;
    clientRectToScreen(*mWindow, mScreenRect);
}

bool CustomManipulatorOrtho3D::hasClientArea() const {
    // The pixel conversions divide by these sizes, so they check this first.
    return rectWidth(mClientRect) > 0 && rectHeight(mClientRect) > 0;
}

void CustomManipulatorOrtho3D::applyOrtho(double left, double right, double bottom, double top, double zNear,
                                          double zFar) {
    if (mViewer) mViewer->getCamera()->setProjectionMatrix(osg::Matrixd::ortho(left, right, bottom, top, zNear, zFar));
    // The box is stored even without a viewer, so conversions and later zooms work before one is
    // bound. The near and far distances go into its z values, where panning reads them back.
    mOrthoBox = RkGeBox(left, bottom, zNear, right, top, zFar);
}

int CustomManipulatorOrtho3D::setOrthoSize(double width, double height) {
    if (width > 0.0 && height > 0.0) applyOrtho(-width / 2.0, width / 2.0, -height / 2.0, height / 2.0, 1.0, 1000.0);
    return 0;
}

int CustomManipulatorOrtho3D::worldLengthToPixels(double) { return 0; }

void CustomManipulatorOrtho3D::worldToScreen(const RkGePoint& point, int32_t& x, int32_t& y) {
    x = 0;
    y = 0;
    const RkGePoint low = mOrthoBox.Nearest();
    const RkGePoint high = mOrthoBox.Furthest();
    // A box without width or height would divide by zero below; the outputs are already 0 by then.
    if (!hasClientArea() || high.x == low.x || high.y == low.y) return;
    const double ndcX = (point.x - low.x) * 2.0 / (high.x - low.x) - 1.0;
    const double ndcY = (point.y - low.y) * 2.0 / (high.y - low.y) - 1.0;
    x = static_cast<int32_t>(mClientRect.left + (ndcX + 1.0) / 2.0 * rectWidth(mClientRect));
    // Starting at the bottom and scaling by the negative top - bottom flips y. With an 800 x 600
    // client area at (0, 0) and a box of ±400 by ±300, the point (100, 150) has ndc (0.25, 0.5)
    // and lands on pixel (500, 150).
    y = static_cast<int32_t>(mClientRect.bottom + (ndcY + 1.0) / 2.0 * (mClientRect.top - mClientRect.bottom));
}

RkGePoint CustomManipulatorOrtho3D::screenToWorld(int32_t x, int32_t y) {
    if (!hasClientArea()) return RkGePoint(0.0, 0.0, 0.0);
    const RkGePoint low = mOrthoBox.Nearest();
    const RkGePoint high = mOrthoBox.Furthest();
    const double ndcX = (x - mClientRect.left) * 2.0 / rectWidth(mClientRect) - 1.0;
    // The divisor is negative, which undoes the flip in worldToScreen: the bottom pixel row gives
    // -1 and the top gives 1. Pixels outside the client area extrapolate linearly, which resizing
    // relies on.
    const double ndcY = (y - mClientRect.bottom) * 2.0 / (mClientRect.top - mClientRect.bottom) - 1.0;
    return RkGePoint(low.x + (ndcX + 1.0) / 2.0 * (high.x - low.x), low.y + (ndcY + 1.0) / 2.0 * (high.y - low.y),
                     0.0);
}

RkGsRect CustomManipulatorOrtho3D::worldRectToScreen(const OrthoViewRect& rect) {
    RkGsRect result;
    // The first corner goes to left and bottom because the smaller view y is the larger pixel y;
    // screenRectToWorld pairs the corners the same way.
    worldToScreen(RkGePoint(rect.x1, rect.y1, 0.0), result.left, result.bottom);
    worldToScreen(RkGePoint(rect.x2, rect.y2, 0.0), result.right, result.top);
    return result;
}

OrthoViewRect CustomManipulatorOrtho3D::screenRectToWorld(const RkGsRect& rect) {
    const RkGePoint first = screenToWorld(rect.left, rect.bottom);
    const RkGePoint second = screenToWorld(rect.right, rect.top);
    return OrthoViewRect{static_cast<float>(first.x), static_cast<float>(first.y), static_cast<float>(second.x),
                         static_cast<float>(second.y)};
}

double CustomManipulatorOrtho3D::pixelsToWorldLength(int n) {
    if (n == 0) return 0.0;
    const RkGePoint origin = screenToWorld(0, 0);
    // Measured along x, so this is the horizontal scale. With 400 units across 800 pixels, n = -10
    // measures 5 and returns -5. Without a client area both points are the origin and the result
    // is 0.
    const double length = origin.distanceTo(screenToWorld(n, 0));
    return n < 0 ? -length : length;
}

void CustomManipulatorOrtho3D::fitRectToWindow(OrthoViewRect& rect) {
    readWindowRects();
    if (!hasClientArea()) return;
    const float x1 = std::min(rect.x1, rect.x2);
    const float x2 = std::max(rect.x1, rect.x2);
    const float y1 = std::min(rect.y1, rect.y2);
    const float y2 = std::max(rect.y1, rect.y2);
    double w = x2 - x1;
    double h = y2 - y1;
    const double cx = (x1 + x2) / 2.0;
    const double cy = (y1 + y2) / 2.0;
    const double windowWidth = rectWidth(mClientRect);
    const double windowHeight = rectHeight(mClientRect);
    // One side is kept and the other computed from the window's aspect: a 100 x 100 rectangle in
    // an 800 x 400 window becomes 200 x 100 about the same centre.
    if (windowWidth <= windowHeight) {
        h = windowHeight / windowWidth * w;
    } else {
        w = windowWidth / windowHeight * h;
    }
    rect = OrthoViewRect{static_cast<float>(cx - w / 2.0), static_cast<float>(cy - h / 2.0),
                         static_cast<float>(cx + w / 2.0), static_cast<float>(cy + h / 2.0)};
}

void CustomManipulatorOrtho3D::showWorldRect(const OrthoViewRect& rect) {
    OrthoViewRect fitted = rect;
    // Fitting also re-reads the window's rectangles, so the check below sees the current size.
    fitRectToWindow(fitted);
    if (!hasClientArea()) return;
    applyOrtho(std::min(fitted.x1, fitted.x2), std::max(fitted.x1, fitted.x2), std::min(fitted.y1, fitted.y2),
               std::max(fitted.y1, fitted.y2), kOrthoNear, kOrthoFar);
}

void CustomManipulatorOrtho3D::showScreenRect(const RkGsRect& rect) {
    // Without this check the conversion would return an all-zero rectangle, which showWorldRect
    // could apply if the window has gained a size since the last read.
    if (!hasClientArea()) return;
    showWorldRect(screenRectToWorld(rect));
}

bool CustomManipulatorOrtho3D::handleResize(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter& us) {
    if (!mWindow) return true;
    const RkGsRect client = mWindow->clientRect();
    // An empty size leaves the stored rectangles alone, so restoring a minimised window is
    // measured against its last real size.
    if (rectWidth(client) <= 0 || rectHeight(client) <= 0) return true;
    RkGsRect screen = client;
    clientRectToScreen(*mWindow, screen);
    if (!hasClientArea()) {
        // The first size the window gets: show the box as it stands, fitted.
        mClientRect = client;
        mScreenRect = screen;
        const RkGePoint low = mOrthoBox.Nearest();
        const RkGePoint high = mOrthoBox.Furthest();
        showWorldRect(OrthoViewRect{static_cast<float>(low.x), static_cast<float>(low.y), static_cast<float>(high.x),
                                    static_cast<float>(high.y)});
        us.requestRedraw();
        return true;
    }
    // The new rectangle relative to the old one's top-left corner on screen.
    const int32_t left = screen.left - mScreenRect.left;
    const int32_t top = screen.top - mScreenRect.top;
    // These conversions need the old client rectangle and box, so both stored rectangles are
    // replaced only afterwards. Widening an 800 x 600 window to 1000 x 600 at the same corner,
    // with a box of 0..800 by 0..600, gives a = (0, 600) and b = (1000, 0), still one unit per
    // pixel.
    const RkGePoint a = screenToWorld(left, top);
    const RkGePoint b = screenToWorld(left + rectWidth(screen), top + rectHeight(screen));
    applyOrtho(a.x, b.x, b.y, a.y, kOrthoNear, kOrthoFar);
    mClientRect = client;
    mScreenRect = screen;
    us.requestRedraw();
    return true;
}

bool CustomManipulatorOrtho3D::handleMouseWheel(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& us) {
    const osgGA::GUIEventAdapter::ScrollingMotion motion = ea.getScrollingMotion();
    if (motion != osgGA::GUIEventAdapter::SCROLL_UP && motion != osgGA::GUIEventAdapter::SCROLL_DOWN) return false;
    if (!mWindow || !hasClientArea()) return true;
    const double factor = motion == osgGA::GUIEventAdapter::SCROLL_UP ? kWheelInFactor : kWheelOutFactor;
    int32_t x = 0, y = 0;
    mWindow->cursorPos(x, y);
    int32_t originX = 0, originY = 0;
    mWindow->clientToScreen(originX, originY);
    // Subtracting the screen position of client point (0, 0) turns the cursor position into client
    // pixels.
    const RkGePoint c = screenToWorld(x - originX, y - originY);
    const RkGePoint low = mOrthoBox.Nearest();
    const RkGePoint high = mOrthoBox.Furthest();
    // Scaling each side's distance from c keeps c under the cursor. For x from 0 to 100 and c.x =
    // 25, a step in gives 2.5 to 92.5, where 25 is still a quarter of the way across.
    applyOrtho(c.x + factor * (low.x - c.x), c.x + factor * (high.x - c.x), c.y + factor * (low.y - c.y),
               c.y + factor * (high.y - c.y), kOrthoNear, kOrthoFar);
    us.requestRedraw();
    return true;
}

bool CustomManipulatorOrtho3D::performMovement() {
    if (!_ga_t0.valid() || !_ga_t1.valid()) return false;
    // The mask must equal the middle button alone, so holding another button with it stops the
    // pan.
    if (_ga_t1->getButtonMask() != osgGA::GUIEventAdapter::MIDDLE_MOUSE_BUTTON) return false;
    // Each position is truncated, not the difference, so successive steps add up without drift:
    // 10.6, 11.4, 12.2 become 10, 11, 12.
    const int32_t previousX = static_cast<int32_t>(_ga_t1->getX());
    const int32_t previousY = static_cast<int32_t>(_ga_t1->getY());
    const int32_t latestX = static_cast<int32_t>(_ga_t0->getX());
    const int32_t latestY = static_cast<int32_t>(_ga_t0->getY());
    if (previousX == latestX && previousY == latestY) return false;
    // Previous minus latest moves the box against the pointer, so the scene follows it. The
    // horizontal scale also serves dy, which is exact while the box has the window's aspect.
    const double dx = pixelsToWorldLength(previousX - latestX);
    const double dy = pixelsToWorldLength(previousY - latestY);
    const RkGePoint low = mOrthoBox.Nearest();
    const RkGePoint high = mOrthoBox.Furthest();
    // Unlike the wheel and resize, a pan passes on the depth range already in the box.
    applyOrtho(low.x + dx, high.x + dx, low.y + dy, high.y + dy, low.z, high.z);
    return true;
}
