#include "drawing/model/DxfObjectCoordinates.h"

#include "drawing/model/DxfLineIo.h"

#include <cfloat>
#include <cmath>

namespace drawing {

namespace {

constexpr double kPi = 3.141592653589793;
// Below this share of a unit the normal's x and y make no tilt worth
// converting: the plane is the world's.
constexpr double kWorldTolerance = 1e-9;
// DXF's bound of the arbitrary axis algorithm: a normal this close to the
// world's z axis takes its x axis from the world's y axis.
constexpr double kArbitraryAxisBound = 1.0 / 64.0;

void cross(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

bool normalise(double v[3]) {
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 1e-12) || !std::isfinite(length)) return false;
    for (int i = 0; i < 3; ++i) v[i] /= length;
    return true;
}

// Converted values stay within the float range, as the readers keep the
// values they read.
double inRange(double value) {
    if (std::isnan(value)) return 0.0;
    if (value > double(FLT_MAX)) return double(FLT_MAX);
    if (value < -double(FLT_MAX)) return -double(FLT_MAX);
    return value;
}

}  // namespace

bool DxfExtrusion::ReadGroup(int32_t code, std::string_view value) {
    if (code == 210)
        x = DxfReal(value);
    else if (code == 220)
        y = DxfReal(value);
    else if (code == 230)
        z = DxfReal(value);
    else
        return false;
    return true;
}

DxfObjectCoordinates DxfObjectCoordinates::FromExtrusion(const DxfExtrusion& extrusion) {
    DxfObjectCoordinates system;
    double n[3] = {extrusion.x, extrusion.y, extrusion.z};
    if (!normalise(n)) return system;
    if (std::fabs(n[0]) < kWorldTolerance && std::fabs(n[1]) < kWorldTolerance && n[2] > 0.0) return system;
    static constexpr double kWorldY[3] = {0.0, 1.0, 0.0};
    static constexpr double kWorldZ[3] = {0.0, 0.0, 1.0};
    double ax[3];
    if (std::fabs(n[0]) < kArbitraryAxisBound && std::fabs(n[1]) < kArbitraryAxisBound)
        cross(kWorldY, n, ax);
    else
        cross(kWorldZ, n, ax);
    if (!normalise(ax)) return system;
    double ay[3];
    cross(n, ax, ay);
    if (!normalise(ay)) return system;
    system.m_world = false;
    for (int i = 0; i < 3; ++i) {
        system.m_ax[i] = ax[i];
        system.m_ay[i] = ay[i];
        system.m_az[i] = n[i];
    }
    return system;
}

DxfPoint3 DxfObjectCoordinates::ToWorld(const DxfPoint3& p) const {
    if (m_world) return p;
    return {inRange(p.x * m_ax[0] + p.y * m_ay[0] + p.z * m_az[0]), inRange(p.x * m_ax[1] + p.y * m_ay[1] + p.z * m_az[1]),
            inRange(p.x * m_ax[2] + p.y * m_ay[2] + p.z * m_az[2])};
}

DxfPoint3 DxfObjectCoordinates::ToObject(const DxfPoint3& p) const {
    if (m_world) return p;
    // The axes are orthonormal: the inverse is the transpose.
    return {p.x * m_ax[0] + p.y * m_ax[1] + p.z * m_ax[2], p.x * m_ay[0] + p.y * m_ay[1] + p.z * m_ay[2],
            p.x * m_az[0] + p.y * m_az[1] + p.z * m_az[2]};
}

double DxfObjectCoordinates::AngleToWorld(double degrees) const {
    if (m_world || !std::isfinite(degrees)) return degrees;
    const double a = degrees * kPi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const double x = c * m_ax[0] + s * m_ay[0];
    const double y = c * m_ax[1] + s * m_ay[1];
    // A plane standing upright shows its directions edge-on; the x axis's
    // own direction stands for them.
    double world = (std::fabs(x) < 1e-12 && std::fabs(y) < 1e-12) ? std::atan2(m_ax[1], m_ax[0]) : std::atan2(y, x);
    world = world * 180.0 / kPi;
    if (world < 0.0) world += 360.0;
    world = inRange(world);
    return world >= 360.0 ? 0.0 : world;
}

}  // namespace drawing
