// Moving entities: rotation, then scale, then offset, with the lengths and
// angles that each class keeps. The merge of drawings moves its copies so.

#include "drawing/PlaneGeometry.h"
#include "drawing/model/AcadBlock.h"
#include "drawing/model/AcadDimension.h"
#include "drawing/model/AcadHatch.h"

#include <cmath>

namespace drawing {

namespace {

constexpr double kPi = 3.141592653589793;

template <class M>
void transformPoint(double* x, double* y, double* z, const M* rotation, const M* offset, const M* scale) {
    double p[3] = {*x, *y, *z};
    auto apply = [&p](const M* m) {
        const double q[3] = {double(m[0]) * p[0] + double(m[1]) * p[1] + double(m[2]) * p[2],
                             double(m[3]) * p[0] + double(m[4]) * p[1] + double(m[5]) * p[2],
                             double(m[6]) * p[0] + double(m[7]) * p[1] + double(m[8]) * p[2]};
        p[0] = q[0], p[1] = q[1], p[2] = q[2];
    };
    if (rotation != nullptr) apply(rotation);
    if (scale != nullptr) apply(scale);
    if (offset != nullptr) {
        p[0] += double(offset[0]);
        p[1] += double(offset[1]);
        p[2] += double(offset[2]);
    }
    *x = p[0], *y = p[1], *z = p[2];
}

template <class M>
void movePoint(DxfPoint3& p, const M* rotation, const M* offset, const M* scale) {
    transformPoint(&p.x, &p.y, &p.z, rotation, offset, scale);
}

// The turn of a rotation matrix about z, in degrees: the direction of
// (R[0], -R[1]) in single precision.
template <class M>
double matrixAngleDegrees(const M* rotation) {
    const float angle = float(LineAngle2d(0.0, 0.0, double(rotation[0]), -double(rotation[1])));
    return double(angle * 180.0f) / kPi;
}

// Brings an angle once back into range: above 360 less 360, below 0 plus 360.
double wrapOnce(double degrees) {
    if (degrees > 360.0) return degrees - 360.0;
    if (degrees < 0.0) return degrees + 360.0;
    return degrees;
}

template <class M>
bool turnsAboutZ(const M* rotation) {
    return rotation != nullptr && std::fabs(double(rotation[8]) - 1.0) < 1e-5;
}

// The factor of the lengths that scale (radii, widths, heights, linetype
// scales): the scale's first element, without its sign, since a negative
// scale mirrors the entity and leaves its lengths as long as they were.
template <class M>
double lengthFactor(const M* scale) {
    return std::fabs(double(scale[0]));
}

// Whether a scale matrix turns an axis of the plane around (a reference
// with a negative scale: a mirrored block), so that directions in the plane
// are mirrored too.
template <class M>
bool scaleFlipsAxis(const M* scale) {
    return scale != nullptr && (double(scale[0]) < 0.0 || double(scale[4]) < 0.0);
}

// Whether a scale matrix mirrors the plane: counter-clockwise becomes
// clockwise.
template <class M>
bool scaleMirrors(const M* scale) {
    return scale != nullptr && double(scale[0]) * double(scale[4]) < 0.0;
}

// The direction, in degrees in [0, 360), of the direction at `degrees`
// after the scale's axes flipped: x by the sign of S[0], y by that of S[4].
template <class M>
double flippedAngle(double degrees, const M* scale) {
    const double a = degrees * kPi / 180.0;
    const double x = std::cos(a) * (double(scale[0]) < 0.0 ? -1.0 : 1.0);
    const double y = std::sin(a) * (double(scale[4]) < 0.0 ? -1.0 : 1.0);
    double flipped = std::atan2(y, x) * 180.0 / kPi;
    if (flipped < 0.0) flipped += 360.0;
    flipped = double(float(flipped));
    return flipped >= 360.0 ? 0.0 : flipped;
}

template <class M>
int movePointEntity(ACAD_POINT& e, const M* r, const M* o, const M* s) {
    movePoint(e.position, r, o, s);
    return 1;
}

template <class M>
int moveLine(ACAD_LINE& e, const M* r, const M* o, const M* s) {
    movePoint(e.start, r, o, s);
    movePoint(e.end, r, o, s);
    if (s != nullptr) e.ltScale *= lengthFactor(s);
    return 1;
}

template <class M>
int moveText(ACAD_TEXT& e, const M* r, const M* o, const M* s) {
    movePoint(e.insertion, r, o, s);
    movePoint(e.alignPoint, r, o, s);
    if (turnsAboutZ(r)) e.rotation = wrapOnce(e.rotation + matrixAngleDegrees(r));
    // A mirrored text runs the other way along its baseline; its glyphs
    // are not mirrored.
    if (scaleFlipsAxis(s)) e.rotation = flippedAngle(e.rotation, s);
    if (s != nullptr) e.height *= lengthFactor(s);
    return 1;
}

template <class M>
int moveCircle(ACAD_CIRCLE& e, const M* r, const M* o, const M* s) {
    movePoint(e.centre, r, o, s);
    if (s != nullptr) e.radius *= lengthFactor(s);
    return 1;
}

template <class M>
int moveArc(ACAD_ARC& e, const M* r, const M* o, const M* s) {
    movePoint(e.centre, r, o, s);
    if (turnsAboutZ(r)) {
        const double turn = matrixAngleDegrees(r);
        e.startAngle = wrapOnce(e.startAngle + turn);
        e.endAngle = wrapOnce(e.endAngle + turn);
    }
    if (scaleFlipsAxis(s)) {
        // Mirrored, the arc runs from its end to its start.
        const double start = flippedAngle(e.startAngle, s);
        const double end = flippedAngle(e.endAngle, s);
        e.startAngle = scaleMirrors(s) ? end : start;
        e.endAngle = scaleMirrors(s) ? start : end;
    }
    if (s != nullptr) e.radius *= lengthFactor(s);
    return 1;
}

// Whether a rotation matrix mirrors, so that arcs change direction.
template <class M>
bool mirrors(const M* r) {
    using T = M;
    int m = (r[3] > 0) + (r[4] > 0) + (r[5] > 0);
    if (r[4] - T(1) < T(1e-6)) m = 2;
    T planar = std::sqrt(r[3] * r[3] + r[4] * r[4]);
    if (m % 2 == 1) planar = -planar;
    const T alpha = std::atan2(r[5], planar);
    const T beta = std::atan2(-r[2] / std::cos(alpha), r[8] / std::cos(alpha));
    const T limit = T(1.5707964f);
    return std::fabs(alpha) > limit || std::fabs(beta) > limit;
}

template <class M>
int movePolyline(ACAD_POLYLINE& e, const M* r, const M* o, const M* s) {
    // Turned or scaled, it no longer lies in the plane it was read in.
    if (r != nullptr || s != nullptr) e.readPlane = {};
    if (s != nullptr) {
        e.startWidth *= lengthFactor(s);
        e.endWidth *= lengthFactor(s);
        e.ltScale *= lengthFactor(s);
    }
    // A mirroring rotation and a mirroring scale each turn the arcs.
    const bool mirrored = (r != nullptr && mirrors(r)) != scaleMirrors(s);
    for (ACAD_POLYLINE::VERTEX_DATA& v : e.vertices) {
        transformPoint(&v.x, &v.y, &v.z, r, o, s);
        if (mirrored) v.bulge = -v.bulge;
        if (s != nullptr) {
            v.startWidth *= lengthFactor(s);
            v.endWidth *= lengthFactor(s);
        }
    }
    return 1;
}

template <class M>
int moveCorners(AcadCornerEntity& e, const M* r, const M* o, const M* s) {
    for (DxfPoint3& corner : e.corners) movePoint(corner, r, o, s);
    return 1;
}

template <class M>
int moveInsert(ACAD_INSERT& e, const M* r, const M* o, const M* s) {
    movePoint(e.insertPoint, r, o, s);
    if (r != nullptr) e.rotation += matrixAngleDegrees(r);
    if (s != nullptr) {
        e.scaleX *= double(s[0]);
        e.scaleY *= double(s[4]);
    }
    return 1;
}

template <class M>
int moveDimension(ACAD_DIMENSION& e, const M* r, const M* o, const M* s) {
    for (DxfPoint3* p : {&e.point10, &e.point11, &e.point13, &e.point14, &e.point15}) movePoint(*p, r, o, s);
    if (r != nullptr) {
        e.angle += matrixAngleDegrees(r);
        // Bounded: a not-a-number or huge angle is left as it is.
        for (int i = 0; i < 1000 && e.angle > 360.0; ++i) e.angle -= 360.0;
        for (int i = 0; i < 1000 && e.angle < 0.0; ++i) e.angle += 360.0;
    }
    // A mirroring scale turns the direction as it turns the points, and
    // leaves the lengths of arrows and texts as long as they were.
    if (scaleFlipsAxis(s) && std::isfinite(e.angle)) e.angle = flippedAngle(e.angle, s);
    if (s != nullptr) e.dimScale *= lengthFactor(s);
    return 1;
}

template <class M>
int moveHatch(ACAD_HATCH& e, const M* r, const M* o, const M* s) {
    HATCH_POLYLINE_DATA& path = e.boundary.polyline;
    for (std::size_t i = 0; i < path.x.size() && i < path.y.size(); ++i) {
        double z = 0.0;
        transformPoint(&path.x[i], &path.y[i], &z, r, o, s);
    }
    // A mirroring scale (a mirrored block) turns the boundary's arcs.
    if (scaleMirrors(s))
        for (double& bulge : path.bulge) bulge = -bulge;
    if (s != nullptr) {
        const double k = double(s[0]);
        for (auto& line : e.patternLines) {
            line->baseX *= k;
            line->baseY *= k;
            line->offsetX *= k;
            line->offsetY *= k;
            for (double& dash : line->dashes) dash *= k;
        }
    }
    return 1;
}

}  // namespace

int ACAD_ENTITY::TransformD(const double*, const double*, const double*) { return 0; }
int ACAD_ENTITY::TransformF(const float*, const float*, const float*) { return 0; }

int ACAD_ENTITY::TransformPointD(double* x, double* y, double* z, const double* rotation, const double* offset,
                                 const double* scale) {
    transformPoint(x, y, z, rotation, offset, scale);
    return 1;
}

int ACAD_ENTITY::TransformPointDF(double* x, double* y, double* z, const float* rotation, const float* offset,
                                  const float* scale) {
    transformPoint(x, y, z, rotation, offset, scale);
    return 1;
}

#define STRATA_ENTITY_TRANSFORMS(Class, mover)                                                 \
    int Class::TransformD(const double* r, const double* o, const double* s) {                 \
        return mover(*this, r, o, s);                                                          \
    }                                                                                          \
    int Class::TransformF(const float* r, const float* o, const float* s) { return mover(*this, r, o, s); }

STRATA_ENTITY_TRANSFORMS(ACAD_POINT, movePointEntity)
STRATA_ENTITY_TRANSFORMS(ACAD_LINE, moveLine)
STRATA_ENTITY_TRANSFORMS(ACAD_TEXT, moveText)
STRATA_ENTITY_TRANSFORMS(ACAD_CIRCLE, moveCircle)
STRATA_ENTITY_TRANSFORMS(ACAD_ARC, moveArc)
STRATA_ENTITY_TRANSFORMS(ACAD_POLYLINE, movePolyline)
STRATA_ENTITY_TRANSFORMS(AcadCornerEntity, moveCorners)
STRATA_ENTITY_TRANSFORMS(ACAD_INSERT, moveInsert)
STRATA_ENTITY_TRANSFORMS(ACAD_DIMENSION, moveDimension)
STRATA_ENTITY_TRANSFORMS(ACAD_HATCH, moveHatch)

#undef STRATA_ENTITY_TRANSFORMS

}  // namespace drawing
