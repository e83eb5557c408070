// Measuring, drawing and picking of hatches.
//
// A hatch is drawn in device space: its boundary becomes a polygon clip
// region, then the region is filled or crossed by the pattern's families of
// dashed parallels, which the clip cuts to the boundary.

#include "drawing/DlgPrompt.h"
#include "drawing/PlaneGeometry.h"
#include "drawing/model/AcadHatch.h"
#include "drawing/view/CFCoor.h"
#include "drawing/view/CFRegion.h"
#include "drawing/view/EntityDrawing.h"
#include "platform/draw/Region.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace drawing {

namespace {

using platform::draw::DrawContext;
using platform::draw::Point;

constexpr double kHatchPi = 3.141592653589793;
// Points of a bulged segment's arc between its two vertices.
constexpr int kHatchArcPoints = 29;

// The boundary with each bulged segment replaced by the points of its arc.
void hatchBoundaryPolygon(const HATCH_POLYLINE_DATA& poly, std::vector<float>& xs, std::vector<float>& ys) {
    // Coordinates without a partner in the other array are ignored.
    const size_t n = std::min(poly.x.size(), poly.y.size());
    for (size_t i = 0; i < n; ++i) {
        xs.push_back(float(poly.x[i]));
        ys.push_back(float(poly.y[i]));
        const double b = poly.hasBulge != 0 && i < poly.bulge.size() ? poly.bulge[i] : 0.0;
        if (b == 0.0) continue;
        // The last vertex's segment runs back to the first, so a bulge on it rounds the closing
        // edge.
        const size_t j = i + 1 < n ? i + 1 : 0;
        const float pi[3] = {float(poly.x[i]), float(poly.y[i]), 0.0f};
        const float pj[3] = {float(poly.x[j]), float(poly.y[j]), 0.0f};
        const float c = Distance2f(pi[0], pi[1], pj[0], pj[1]);
        const double theta = LineAngle2d(pi[0], pi[1], pj[0], pj[1]);
        // A positive bulge turns counter-clockwise, so its middle lies right of the chord.
        const double side = b > 0 ? -kHatchPi / 2 : kHatchPi / 2;
        // A bulge is the arc's height over half its chord. From (0, 0) to (10, 0) with bulge 1, c
        // is 10 and h is 5, so the arc's middle is (5, -5): a half circle below the chord.
        const double h = std::fabs(b) * c / 2;
        const float mid[3] = {float((pi[0] + pj[0]) / 2.0 + h * std::cos(theta + side)),
                              float((pi[1] + pj[1]) / 2.0 + h * std::sin(theta + side)), 0.0f};
        float curve[kCurveValues];
        ArcThrough3Points(curve, pi, pj, mid);
        // The code below reads the centre from curve[0] and curve[1], the radius from curve[3],
        // the start angle from curve[4] and the sweep from curve[5]. A sweep of zero means no arc
        // was found, and the end vertex stands in for its points.
        const bool straight = curve[5] == 0.0f;
        const float r = std::fabs(curve[3]);
        const float alpha = curve[4], beta = curve[4] + curve[5];
        for (int k = 1; k <= kHatchArcPoints; ++k) {
            if (straight) {
                xs.push_back(pj[0]);
                ys.push_back(pj[1]);
                continue;
            }
            // The steps run from 1/30 to 29/30 of the sweep, leaving out both ends because they
            // are boundary vertices already. The divisor is kHatchArcPoints + 1 and must change
            // with it.
            const float t = beta - (beta - alpha) * float(k) / 30.0f;
            xs.push_back(curve[0] + r * std::cos(t));
            ys.push_back(curve[1] + r * std::sin(t));
        }
    }
}

// Draws from a to b (drawing units, shifted by dx, dy) with the selected pen.
void hatchStroke(DrawContext* dc, const CFCoor& coor, double ax, double ay, double bx, double by, double dx,
                 double dy, bool penDown) {
    // The start is moved to even for a gap, so a stroke does not depend on where the last one
    // ended.
    dc->moveTo(ViewPointToDevice(coor, ax + dx, ay + dy));
    const Point end = ViewPointToDevice(coor, bx + dx, by + dy);
    if (penDown) {
        dc->lineTo(end);
    } else {
        dc->moveTo(end);
    }
}

}  // namespace

// Rounds to the nearest integer with halves going down: 2.6 gives 3, 2.5 gives 2 and -2.5 gives
// -3.
int ACAD_HATCH::NearestInt(double v) {
    const double t = std::trunc(v);
    const double f = v - t;
    double r = t;
    if (v > 0 && f > 0.5) r = t + 1;
    if (v <= 0 && f <= -0.5) r = t - 1;
    // Written as a negated test so that NaN lands here too. Both limits are settled before the
    // cast, since casting a value outside int's range is undefined.
    if (!(r > -2147483648.0)) return INT32_MIN;
    if (!(r < 2147483647.0)) return INT32_MAX;
    return int(r);
}

CFRect ACAD_HATCH::GetExtents() const {
    const HATCH_POLYLINE_DATA& poly = boundary.polyline;
    // A temporary polyline with the same vertices and bulges does the measuring, so a hatch and a
    // polyline of the same shape are measured by the same code.
    ACAD_POLYLINE outline;
    const size_t n = std::min(poly.x.size(), poly.y.size());
    for (size_t i = 0; i < n; ++i) {
        ACAD_POLYLINE::VERTEX_DATA v;
        v.x = float(poly.x[i]);
        v.y = float(poly.y[i]);
        v.bulge = poly.hasBulge != 0 && i < poly.bulge.size() ? float(poly.bulge[i]) : 0.0f;
        outline.vertices.push_back(v);
    }
    return outline.ACAD_POLYLINE::GetExtents();
}

int ACAD_HATCH::IsInRegion(const CFRegion* region, int mode, double, double) {
    if (region == nullptr) return 0;
    const HATCH_POLYLINE_DATA& poly = boundary.polyline;
    const size_t n = std::min(poly.x.size(), poly.y.size());
    std::vector<float> points;
    points.reserve(3 * n);
    // The region takes x, y, z triples. Only the vertices go in, so a bulged edge is tested as its
    // straight chord, and the rotation and tilt arguments have no effect.
    for (size_t i = 0; i < n; ++i) {
        points.push_back(float(poly.x[i]));
        points.push_back(float(poly.y[i]));
        points.push_back(0.0f);
    }
    const CFRegion polygon(points.data(), int(n));
    return PointsInRegion(*region, polygon, mode) ? 1 : 0;
}

void ACAD_HATCH::Draw(DrawContext* dc, CFCoor* coor, double dx, double dy) {
    if (dc == nullptr || coor == nullptr) return;
    const platform::draw::ColorRef colour = EntityDrawColour(*this, color);
    // Hatches are left out of metafiles altogether.
    if (dc->isMetafile()) return;

    std::vector<float> xs, ys;
    hatchBoundaryPolygon(boundary.polyline, xs, ys);
    // No region can be made of fewer than three points.
    if (xs.size() < 3) return;

    const CFRect extents = GetExtents();
    // For a hatch, dx and dy are a shift in drawing units. It is added here, to the boundary and
    // to each stroke alike, so that clip and pattern stay aligned.
    const Point c1 = ViewPointToDevice(*coor, extents.xMin + dx, extents.yMin + dy);
    const Point c2 = ViewPointToDevice(*coor, extents.xMax + dx, extents.yMax + dy);
    const int horz = dc->deviceCaps(platform::draw::HORZRES);
    const int vert = dc->deviceCaps(platform::draw::VERTRES);
    // The minimum and maximum make the test independent of which way the axes run on the device. A
    // hatch wholly outside the surface ends here, before any clip is set.
    if (std::min(c1.x, c2.x) > horz || std::max(c1.x, c2.x) < 0 || std::min(c1.y, c2.y) > vert ||
        std::max(c1.y, c2.y) < 0) {
        return;
    }
    std::vector<Point> device(xs.size());
    for (size_t i = 0; i < xs.size(); ++i) device[i] = ViewPointToDevice(*coor, xs[i] + dx, ys[i] + dy);
    const platform::draw::Region screen = platform::draw::Region::fromRect({0, 0, horz, vert});
    const platform::draw::Region area = platform::draw::Region::fromPolygon(device, platform::draw::WINDING);
    // From here on, each way out must select the screen region again; otherwise whatever is drawn
    // next would be cut to this hatch.
    dc->selectClipRegion(area);

    std::string lowered = patternName;
    for (char& ch : lowered) ch = (ch >= 'A' && ch <= 'Z') ? char(ch + 32) : ch;
    if (lowered == "solid") {
        dc->fillRegion(area, platform::draw::Brush::solid(colour));
        dc->selectClipRegion(screen);
        return;
    }
    for (const auto& stored : patternLines) {
        // Works on a copy: the offsets are rewritten below, and changing the stored line would
        // turn them again at each redraw.
        HATCH_PATTERN_DATA w = *stored;
        const double t = w.angle * kHatchPi / 180.0;
        const float a0 = float(-w.offsetX), b0 = float(-w.offsetY);
        const float ct = float(std::cos(t)), st = float(std::sin(t));
        // Turns the negated offset into the line's own frame: a runs along the line and b across
        // it. At 90 degrees an offset of (-5, 0) gives a = 0 and b = -5, so the parallels lie 5
        // apart.
        const float a = a0 * ct + b0 * st;
        const float b = b0 * ct - a0 * st;
        const float spacing = std::fabs(b * float(patternScale));
        // The negated comparison also catches a NaN spacing. One family that is too dense ends the
        // whole hatch, though families drawn before it stay.
        if (!(spacing >= 0.1f) || !std::isfinite(a)) {
            ShowPromptF(0, "%s", "注意：显示比例太小！");
            dc->selectClipRegion(screen);
            return;
        }
        w.offsetX = a;
        w.offsetY = b;
        const platform::draw::Pen old = dc->selectPen({GetPenStyle(), 1, colour});
        // Lines closer than a device pixel cover the area: fill it instead of
        // drawing millions of lines into the same pixels.
        if (coor->LenToScreen(std::fabs(b)) < 1.0) {
            dc->fillRegion(area, platform::draw::Brush::solid(colour));
        } else {
            DrawPatternFamily(dc, w, extents, coor, dx, dy);
            if (patternDouble == 1) {
                w.angle = 180.0 - w.angle;
                DrawPatternFamily(dc, w, extents, coor, dx, dy);
            }
        }
        dc->selectPen(old);
    }
    dc->selectClipRegion(screen);
}

void ACAD_HATCH::DrawPatternFamily(DrawContext* dc, const HATCH_PATTERN_DATA& w, const CFRect& e, CFCoor* coor,
                                   double dx, double dy) {
    const float width = e.Width(), height = e.Height();
    const float diag = std::sqrt(width * width + height * height);
    // The cap keeps the cast within int's range for huge extents.
    const int d = int(std::min(std::fabs(diag), 2.0e9f));
    const double spacing = std::fabs(w.offsetY);
    if (!(spacing > 0.0)) return;
    // Lines are counted to each side of the centre. A diagonal of 100 at spacing 10 gives 10 / 2 +
    // 1 = 6, so k runs from -6 to 6 and the outer lines lie 60 away, beyond the half diagonal of
    // 50.
    const int n = NearestInt(d / spacing) / 2 + 1;
    const double t = w.angle * kHatchPi / 180.0;
    const float cx = (e.xMin + e.xMax) * 0.5f, cy = (e.yMin + e.yMax) * 0.5f;
    for (int k = -n; k <= n; ++k) {
        const double dist = k * spacing;
        // Steps at right angles to the line direction. At angle 0, k = 1 lies one spacing below
        // the centre line and k = -1 one above.
        const float px = float(cx + w.baseX + dist * std::sin(t));
        const float py = float(cy + w.baseY - dist * std::cos(t));
        DrawPatternLine(dc, px, py, w.angle, e, k, w, coor, n, dx, dy);
    }
}

void ACAD_HATCH::DrawPatternLine(DrawContext* dc, double px, double py, double angle, const CFRect& e, int k,
                                 const HATCH_PATTERN_DATA& w, CFCoor* coor, int n, double dx, double dy) {
    const double ox = w.offsetX, oy = w.offsetY;
    // Zero dashes, or a negative count, means a continuous line, and w.dashes is then never
    // indexed.
    const int m = std::min(int(w.dashes.size()), std::max(0, w.dashCount));
    const double t = angle * kHatchPi / 180.0;
    const double ux = std::cos(t), uy = std::sin(t);
    const double along = std::fabs(ox);
    // Extra lengths for the slide of the start point below. With n = 6, k = 4 and an along-offset
    // of 2 they are 8 and 4; for each k the two add up to n times that offset.
    const double nearExt = std::abs(k) * along;               // A
    const double farExt = (std::abs(n) - std::abs(k)) * along;  // B
    double ef = 0, eb = 0;
    if (oy > 0) {
        ef = k <= 0 ? nearExt : farExt;
        eb = k < 0 ? farExt : nearExt;
    } else if (oy == 0) {
        ef = eb = k <= 0 ? nearExt : farExt;
    } else {
        ef = k < 0 ? farExt : nearExt;
        eb = k <= 0 ? nearExt : farExt;
    }
    const float width = e.Width(), height = e.Height();
    const float diag = std::sqrt(width * width + height * height);
    // A full diagonal each way spans the extents from a start point anywhere inside them; the clip
    // region cuts off the excess.
    const double lf = diag + ef, lb = diag + eb;
    double sx = px, sy = py;
    if (m > 0) {
        // Slides the start so that dashes are staggered from line to line. With ox = 2, oy = -5
        // and k = 3, s is -2 and the start moves 6 units forward. A continuous line has no dashes
        // to stagger and needs no slide.
        const double s = oy <= 0 ? -ox : ox;
        sx -= k * s * ux;
        sy -= k * s * uy;
    }
    const double pixel = coor->LenToWorld(1);
    // A piece's length: the dash's, one pixel for a dot, the rest without dashes.
    const auto pieceEnd = [&](double pos, int i, double limit) {
        if (m == 0) return limit;
        const double len = std::fabs(w.dashes[size_t(i)]);
        const double step = len >= 1e-5 ? len : pixel;
        // A step lost below the position's precision would never end the line.
        if (!(pos + step > pos)) return limit;
        return std::min(pos + step, limit);
    };
    double pos = 0;
    int i = 0;
    // Walks forward from the start point, taking the dashes in order and repeating them. A
    // negative length is a gap: 5, -2 draws from 0 to 5 and skips from 5 to 7.
    while (pos < lf) {
        const double end = pieceEnd(pos, i, lf);
        const bool down = m == 0 || w.dashes[size_t(i)] >= 0;
        hatchStroke(dc, *coor, sx + pos * ux, sy + pos * uy, sx + end * ux, sy + end * uy, dx, dy, down);
        if (m > 0) i = (i + 1) % m;
        pos = end;
    }
    pos = 0;
    // The backward walk begins with the last dash and goes down the list, so the pattern runs
    // unbroken through the start point: 5, -2 skips back to -2, then draws to -7.
    i = m > 0 ? m - 1 : 0;
    while (pos < lb) {
        const double end = pieceEnd(pos, i, lb);
        const bool down = m == 0 || w.dashes[size_t(i)] >= 0;
        hatchStroke(dc, *coor, sx - pos * ux, sy - pos * uy, sx - end * ux, sy - end * uy, dx, dy, down);
        if (m > 0) i = i == 0 ? m - 1 : i - 1;
        pos = end;
    }
}

}  // namespace drawing
