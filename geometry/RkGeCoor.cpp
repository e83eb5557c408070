/*
 * Converts between world and device coordinates by an optional projection with azimuth and
 * elevation, followed by a shift to the origin, a scale and a possible flip of y; the way back
 * undoes these steps in reverse order. The scale is a divisor on the way back, so it must not be
 * 0. Rounding to whole device units makes a round trip approximate.
 */
#include "geometry/RkGeCoor.h"

#include "geometry/AngleHelpers.h"

#include <cmath>

namespace {

// 1e-7 taken in single precision: the edge-on threshold of the inverse projection.
constexpr double kEdgeOn = 1.0000000116860974e-7;

}  // namespace

RkGeCoor::RkGeCoor() = default;

RkGeCoor::RkGeCoor(const RkGePoint& origin, double scale, int reverseY)
    : m_elevation(0.0), m_origin(origin.x, origin.y, 0.0), m_scale(scale), m_reverseY(reverseY) {}

RkGeCoor::~RkGeCoor() = default;

// Both truncations go toward zero: 2.5 becomes 6 and then 3, while −2.6 becomes −4 and then −2.
int32_t RkGeCoor::toDevice(double t) const {
    return formkit_detail::truncToInt32(2.0 * t + 1.0) / 2;
}

RkGeCRect RkGeCoor::FPtoDP(const RkGeRect& r) {
    const RkGeCPoint a = FP2toDP(RkGePoint(r.minX(), r.minY(), 0.0));
    const RkGeCPoint b = FP2toDP(RkGePoint(r.maxX(), r.maxY(), 0.0));
    // With y reversed the larger world y is the smaller device y, which is why b.y comes before
    // a.y.
    return {a.x, b.y, b.x, a.y};
}

RkGeCPoint RkGeCoor::FPtoDP(const RkGePoint& p) {
    double u = 0.0;
    double v = 0.0;
    TouYing3Dto2D(p.x, p.y, p.z, m_azimuth, m_elevation, u, v);
    // With origin (10, 20), scale 2, y reversed and the default view straight down, (13, 15, 0)
    // lands on (6, 10).
    const double dy = m_reverseY ? (m_origin.y - v) : (v - m_origin.y);
    return {toDevice((u - m_origin.x) * m_scale), toDevice(dy * m_scale)};
}

double RkGeCoor::FPtoDP(double d) { return d * m_scale; }

RkGeCPoint RkGeCoor::FP2toDP(const RkGePoint& p) {
    const double dy = m_reverseY ? (m_origin.y - p.y) : (p.y - m_origin.y);
    return {toDevice((p.x - m_origin.x) * m_scale), toDevice(dy * m_scale)};
}

RkGeRect RkGeCoor::DPtoFP(const RkGeRawRect& /*r*/) { return RkGeRect(); }

double RkGeCoor::DPtoFP(int i) { return i / m_scale; }

RkGeRect RkGeCoor::DPtoFP(const RkGeCRect& r) {
    return RkGeRect(DPtoFP(RkGeCPoint(r.left, r.bottom)), DPtoFP(RkGeCPoint(r.right, r.top)));
}

RkGePoint RkGeCoor::DPtoFP(const RkGeCPoint& q) {
    const double y = m_reverseY ? m_origin.y - q.y / m_scale : m_origin.y + q.y / m_scale;
    return {m_origin.x + q.x / m_scale, y, m_origin.z};
}

RkGePoint RkGeCoor::DPtoFP3(const RkGeCPoint& q) {
    const double u = m_origin.x + q.x / m_scale;
    const double v = m_reverseY ? m_origin.y - q.y / m_scale : m_origin.y + q.y / m_scale;
    RkGePoint out;
    FanTouYing2Dto3D(u, v, m_azimuth, m_elevation, out.x, out.y, out.z);
    return out;
}

RkGeRect RkGeCoor::FPtoDPF(const RkGeRect& /*r*/) { return RkGeRect(); }

RkGePoint RkGeCoor::FPtoDPF(const RkGePoint& /*p*/) { return RkGePoint(); }

RkGePoint RkGeCoor::WPtoFP(const RkGePoint& /*p*/) { return RkGePoint(); }

RkGeCPoint RkGeCoor::WPtoDP(const RkGePoint& /*p*/) { return RkGeCPoint(); }

RkGePoint RkGeCoor::WPtoDPF(const RkGePoint& /*p*/) { return RkGePoint(); }

double RkGeCoor::getXnormalized(int x) {
    if (m_deviceRect.right == m_deviceRect.left) return 0.0;
    return 2.0 * (x - m_deviceRect.left) / static_cast<double>(m_deviceRect.right - m_deviceRect.left) - 1.0;
}

double RkGeCoor::getYnormalized(int y) {
    if (m_deviceRect.top == m_deviceRect.bottom) return 0.0;
    // Top may be less than bottom: with bottom 100 and top 0, y = 25 gives 2·(−75)/(−100) − 1 =
    // 0.5.
    return 2.0 * (y - m_deviceRect.bottom) / static_cast<double>(m_deviceRect.top - m_deviceRect.bottom) - 1.0;
}

int RkGeCoor::FPtoWP(const RkGeRect& /*r*/, const RkGePlane& /*plane*/, RkGeRegion& /*region*/) { return 0; }

int RkGeCoor::FPtoWP(const RkGePoint& /*p*/, const RkGePlane& /*plane*/, RkGePoint& /*out*/) { return 0; }

void RkGeCoor::Init(const RkGePoint& origin, double scale, int reverseY) {
    SetOrigin(origin);
    m_scale = scale;
    m_reverseY = reverseY;
}

// The origin's z is left alone; DPtoFP copies it into the points it returns.
void RkGeCoor::SetOrigin(const RkGePoint& origin) {
    m_origin.x = origin.x;
    m_origin.y = origin.y;
}

void RkGeCoor::TouYing3Dto2D(double x, double y, double z, double azimuth, double elevation, double& u,
                             double& v) const {
    const double c = std::cos(azimuth);
    const double s = std::sin(azimuth);
    u = c * x + s * y;
    v = std::sin(elevation) * (c * y - s * x) + std::cos(elevation) * z;
}

void RkGeCoor::FanTouYing2Dto3D(double u, double v, double azimuth, double elevation, double& x, double& y,
                                double& z) const {
    const double c = std::cos(azimuth);
    const double s = std::sin(azimuth);
    const double se = std::sin(elevation);
    // A view that is not edge-on is solved on the plane z = 0. y then follows from u = c·x + s·y,
    // unless s is near 0, where v has to supply it instead.
    if (std::fabs(se) > kEdgeOn) {
        x = c * u - s * v / se;
        y = (std::fabs(s) > kEdgeOn) ? (u - c * x) / s : v / (c * se);
        z = 0.0;
        return;
    }
    // Edge-on, v hardly depends on x and y, so the point is placed where c·y − s·x is 0, on a
    // vertical plane through the z axis, and v is taken as its height.
    x = c * u;
    y = s * u;
    z = v;
}

RkGePoint RkGeCoor::PointTouYing(RkGePoint p) {
    double u = 0.0;
    double v = 0.0;
    TouYing3Dto2D(p.x, p.y, p.z, m_azimuth, m_elevation, u, v);
    return {u, v, 0.0};
}
