/*
 * Draws points, lines, arcs, styled strokes and region fills on a device context, cutting lines
 * and arcs to the screen or printed page first. Public calls refresh the clip area through
 * UpdateClip, as the device may have changed since the last one. Plain shapes come down to MoveTo
 * and LineTo, which keep their uncut position in m_ptCur. Styled strokes are clipped first and
 * then walked dash by dash, ending in thin lines or filled polygons. Metafiles have no such limits
 * and receive their shapes uncut.
 */
#include "drawing/view/CClipDC.h"

#include "drawing/PlaneGeometry.h"
#include "drawing/CircleIntersections.h"
#include "drawing/ShapeHitTests.h"
#include "drawing/TextLists.h"
#include "platform/ui/SystemMetrics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace drawing {

// Shared by the module. Until m_pDC is given a device, UpdateClip returns 0 and the drawing calls
// that ask it end without output.
CClipDC g_clipDC;

namespace {

using platform::draw::Brush;
using platform::draw::Pen;
using platform::draw::Region;

constexpr double kTwoPi = 2.0 * 3.14159265358979323846;
constexpr double kHalfPi = 3.14159265358979323846 / 2.0;
// Region fills whose box reaches beyond this are left out on raster devices.
constexpr int kRegionLimit = 30000;
// Bounds on the chords of one arc and the steps of one band, so that an arc
// far larger than the device (extreme zoom, unclipped metafile output) still
// ends in reasonable time.
constexpr double kMaxArcChords = 1 << 20;
// Also bounds the memory of a band, whose outline takes 2 * 65536 + 2 points at most.
constexpr double kMaxBandSteps = 1 << 16;
// Most dashes of one arc piece: the angular walk always advances at least
// sweep / kMaxArcDashes.
constexpr double kMaxArcDashes = 1 << 20;

// Converting a double outside int's range, or a NaN, to int is undefined in C++. The result here
// can be converted; NaN becomes 0 because std::clamp would pass it through.
double clampToInt(double v) {
    constexpr double lo = double(std::numeric_limits<int>::min());
    constexpr double hi = double(std::numeric_limits<int>::max());
    if (std::isnan(v)) return 0.0;
    return std::clamp(v, lo, hi);
}

// Selects a pen or brush for the scope and puts the previous one back.
class ScopedPen {
public:
    // Relies on selectPen returning the pen that was selected before. The context must outlive
    // this object, since the destructor selects into it again.
    ScopedPen(CDC* dc, const Pen& pen) : m_dc(dc), m_previous(dc->selectPen(pen)) {}
    ~ScopedPen() { m_dc->selectPen(m_previous); }
    // A copy would put the previous pen back a second time, possibly over one selected in between.
    ScopedPen(const ScopedPen&) = delete;
    ScopedPen& operator=(const ScopedPen&) = delete;

private:
    CDC* m_dc;
    Pen m_previous;
};

POINT truncPoint(double x, double y) { return POINT{DeviceTrunc(x), DeviceTrunc(y)}; }

}  // namespace

// For values from 0 up, halves go upwards: 2.5 gives 6, then 3, while 2.4 gives 5.8, cut to 5,
// then 2. The doubled value is what gets clamped, so results stay within about half of int's
// range.
int DeviceRound(double v) {
    const int twice = int(clampToInt(2.0 * v + 1.0));
    return twice / 2;
}

// Cuts towards zero, so 0.7 and -0.7 both give 0, and takes values beyond int to its nearest
// limit.
int DeviceTrunc(double v) { return int(clampToInt(v)); }

// The module-wide context is made at load time, when no screen may be asked
// for: its clip area stays empty until the first drawing call refreshes it.
CClipDC::CClipDC() = default;

// Starts with the screen as clip area. The drawing calls replace it through UpdateClip, which also
// knows about printers.
CClipDC::CClipDC(CDC* dc) : m_pDC(dc) {
    m_fClip[2] = float(platform::ui::systemMetric(platform::ui::SM_CXSCREEN));
    m_fClip[3] = float(platform::ui::systemMetric(platform::ui::SM_CYSCREEN));
}

bool CClipDC::onMetafile() const { return m_pDC != nullptr && m_pDC->isMetafile(); }

// Sets how finely curves are cut up: chords and band steps are about twice this long, 2 units for
// pen style 0 and 5 for the others.
double CClipDC::stepBase() const { return m_nPenStyle != 0 ? 2.5 : 1.0; }

// Returns 0, meaning draw solid, for a pattern too short to be seen. A pattern of 3 and -1 has
// length 4: enough for pen style 0, which needs 2, but not for the other styles, which need 5. The
// sum is kept in double so that neither the absolute value nor the total can overflow.
int CClipDC::usablePatternCount(int n, const int* pattern) const {
    if (pattern == nullptr || n <= 0) return 0;
    double total = 0.0;
    for (int i = 0; i < n; ++i) total += std::abs(double(pattern[i]));
    return total < 2.0 * stepBase() ? 0 : n;
}

Pen CClipDC::stylePen(COLORREF c) const { return Pen{m_nPenStyle, 1, c}; }

// Any pen style but 0 turns fills into a diagonal cross hatch, so wide strokes also show that a
// style is set.
Brush CClipDC::fillBrush(COLORREF c) const {
    return m_nPenStyle != 0 ? Brush::hatched(platform::draw::HS_DIAGCROSS, c) : Brush::solid(c);
}

// Does no clipping and leaves m_ptCur alone; callers pass points already cut to the area.
void CClipDC::thinLine(POINT from, POINT to, COLORREF c) {
    ScopedPen pen(m_pDC, stylePen(c));
    m_pDC->moveTo(from);
    m_pDC->lineTo(to);
}

// Needs at least one point, as pts[0] is read unchecked when the outline is drawn. That outline is
// added for styled pens, whose hatch alone has no edge, and on metafiles.
void CClipDC::fillPolygon(const POINT* pts, int n, COLORREF c) {
    if (m_nPenStyle != 0 || onMetafile()) {
        ScopedPen pen(m_pDC, stylePen(c));
        m_pDC->moveTo(pts[0]);
        for (int i = 1; i < n; ++i) m_pDC->lineTo(pts[i]);
        m_pDC->lineTo(pts[0]);
    }
    // The winding rule keeps an area filled where the outline runs round it twice in the same
    // direction, as a band overlapping itself can do.
    const Region region = Region::fromPolygon(std::span<const POINT>(pts, std::size_t(n)), platform::draw::WINDING);
    m_pDC->fillRegion(region, fillBrush(c));
}

// ---- clip area and clipping ----

int CClipDC::UpdateClip(float margin) {
    // The 0 returned without a device is the guard the public calls rely on before they touch
    // m_pDC. The margin widens the area on all four sides, so a wide stroke still counts when its
    // centre line lies just outside: 800 x 600 with margin 10 gives -10, -10, 810, 610.
    if (m_pDC == nullptr) return 0;
    float right = 0.0f;
    float bottom = 0.0f;
    if (m_pDC->isPrinting()) {
        right = float(m_pDC->deviceCaps(platform::draw::HORZRES));
        bottom = float(m_pDC->deviceCaps(platform::draw::VERTRES));
    } else {
        right = float(platform::ui::systemMetric(platform::ui::SM_CXSCREEN));
        bottom = float(platform::ui::systemMetric(platform::ui::SM_CYSCREEN));
    }
    m_fClip[0] = -margin;
    m_fClip[1] = -margin;
    m_fClip[2] = right + margin;
    m_fClip[3] = bottom + margin;
    return 1;
}

// Moves the ends in place and returns 0 when nothing is left to draw. It cuts against left and
// right first, then against top and bottom. After a 0 the coordinates may already have been
// changed, so callers must not go on using them.
int CClipDC::ClipSegment(float* x0, float* y0, float* x1, float* y1) const {
    if (onMetafile()) return 1;
    const float left = m_fClip[0];
    const float top = m_fClip[1];
    const float right = m_fClip[2];
    const float bottom = m_fClip[3];
    if ((*x0 < left && *x1 < left) || (*x0 > right && *x1 > right) || (*y0 < top && *y1 < top) ||
        (*y0 > bottom && *y1 > bottom))
        return 0;
    // A vertical line has no slope. It needs no cut here either: with both x equal, the test above
    // has already refused it if it lay to the left or right.
    if (*x0 != *x1) {
        const float m = (*y1 - *y0) / (*x1 - *x0);
        // The end that lies towards smaller x moves to `left`, the other to `right`.
        float* lowX = *x1 > *x0 ? x0 : x1;
        // The pointers pick the lower and higher end without swapping them, so start and end keep
        // their roles for the caller. With left = 0, the line (-100, 0)-(100, 200) has slope 1,
        // and its start becomes (0, 100).
        float* lowY = *x1 > *x0 ? y0 : y1;
        float* highX = *x1 > *x0 ? x1 : x0;
        float* highY = *x1 > *x0 ? y1 : y0;
        if (*lowX < left) {
            *lowY += std::trunc(m * (left - *lowX));
            *lowX = left;
        }
        if (*highX > right) {
            *highY += std::trunc(m * (right - *highX));
            *highX = right;
        }
    }
    // The first cut changed y, so a line that passes a corner of the area may only now turn out to
    // lie wholly above or below it.
    if ((*y0 < top && *y1 < top) || (*y0 > bottom && *y1 > bottom)) return 0;
    // Keeps the division below from a zero divisor; a horizontal line that got this far is inside
    // already.
    if (*y0 == *y1) return 1;
    // Computed from the ends as the first cut left them, not from the original ones.
    const float k = (*x1 - *x0) / (*y1 - *y0);
    float* lowY = *y1 > *y0 ? y0 : y1;
    float* lowX = *y1 > *y0 ? x0 : x1;
    float* highY = *y1 > *y0 ? y1 : y0;
    float* highX = *y1 > *y0 ? x1 : x0;
    if (*lowY < top) {
        *lowX += std::trunc(k * (top - *lowY));
        *lowY = top;
    }
    if (*highY > bottom) {
        *highX += std::trunc(k * (bottom - *highY));
        *highY = bottom;
    }
    return 1;
}

// Splits the arc where it crosses the edges of the area and keeps the pieces inside, in order of
// angle. starts and ends must have room for 8 entries. Expects a1 not below a0; a1 may exceed a
// full turn.
int CClipDC::ClipArc(float cx, float cy, float r, float a0, float a1, float* starts, float* ends) const {
    if (onMetafile()) {
        starts[0] = a0;
        ends[0] = a1;
        return 1;
    }
    constexpr float kTol = 1e-5f;
    std::vector<float> angles;
    // Both ends go into the list first, so an arc that crosses no edge still yields one piece to
    // test. The loop further down needs the list in ascending order.
    AddSortedUniqueFloat(&angles, a0, false, kTol);
    AddSortedUniqueFloat(&angles, a1, false, kTol);
    const float left = m_fClip[0];
    const float top = m_fClip[1];
    const float right = m_fClip[2];
    const float bottom = m_fClip[3];
    const float edges[4][4] = {
        {left, top, right, top}, {right, top, right, bottom}, {right, bottom, left, bottom}, {left, bottom, left, top}};
    for (const auto& e : edges) {
        float xs[2] = {};
        float ys[2] = {};
        const int found = SegmentArcIntersect2f(e[0], e[1], e[2], e[3], cx, cy, r, a0, a1, &xs[0], &ys[0], &xs[1],
                                                &ys[1], kTol);
        for (int i = 0; i < found && i < 2; ++i) {
            // The angle is lifted by a turn to fall between a0 and a1. A crossing right at a0 that
            // comes out slightly smaller lands beyond a1 this way and is set to a1, which the list
            // already has.
            double a = LineAngle2d(cx, cy, xs[i], ys[i]);
            if (a < a0) a += kTwoPi;
            if (a > a1) a = a1;
            AddSortedUniqueFloat(&angles, float(a), false, kTol);
        }
    }
    const float cornersX[4] = {left, right, right, left};
    const float cornersY[4] = {top, top, bottom, bottom};
    int count = 0;
    for (std::size_t i = 0; i + 1 < angles.size() && count < 8; ++i) {
        // No edge is crossed within a piece, so its middle point tells whether the whole piece is
        // inside.
        const double m = (double(angles[i]) + double(angles[i + 1])) / 2.0;
        const float px = float(cx + r * std::cos(m));
        const float py = float(cy + r * std::sin(m));
        if (PointInConvexPolygon2f(px, py, 4, cornersX, cornersY, kTol) == 0) continue;
        starts[count] = angles[i];
        ends[count] = angles[i + 1];
        ++count;
    }
    return count;
}

// ---- points and lines ----

COLORREF CClipDC::SetPixel(POINT pt, COLORREF c) { return SetPixel(pt.x, pt.y, c); }

// The edges of the area count as inside. The colour asked for is returned whether or not the point
// was drawn, and m_ptCur stays as it is.
COLORREF CClipDC::SetPixel(int x, int y, COLORREF c) {
    if (UpdateClip(0.0f) == 0) return c;
    const float fx = float(x);
    const float fy = float(y);
    if (onMetafile() || (fx >= m_fClip[0] && fx <= m_fClip[2] && fy >= m_fClip[1] && fy <= m_fClip[3])) {
        m_pDC->setPixel(POINT{x, y}, c);
    }
    return c;
}

// Only remembers the position; the device hears of it with the next LineTo.
POINT CClipDC::MoveTo(int x, int y) {
    m_ptCur = POINT{x, y};
    return m_ptCur;
}

POINT CClipDC::MoveTo(POINT pt) { return MoveTo(pt.x, pt.y); }

int CClipDC::LineTo(POINT pt) { return LineTo(pt.x, pt.y); }

int CClipDC::LineTo(int x, int y) {
    float x0 = float(m_ptCur.x);
    float y0 = float(m_ptCur.y);
    float x1 = float(x);
    float y1 = float(y);
    // Set to the uncut end before anything can return, so the next line starts from the true
    // corner even when this one was cut or not drawn at all.
    m_ptCur = POINT{x, y};
    if (UpdateClip(0.0f) == 0) return 0;
    if (ClipSegment(&x0, &y0, &x1, &y1) == 0) return 0;
    // The device is positioned anew for each line, since the cut start may differ from where its
    // last line ended.
    m_pDC->moveTo(POINT{DeviceTrunc(x0), DeviceTrunc(y0)});
    m_pDC->lineTo(POINT{DeviceTrunc(x1), DeviceTrunc(y1)});
    return 1;
}

// The index wraps round, so the last point joins the first. Null or an empty list draws nothing
// and still returns 1.
int CClipDC::Polygon(const POINT* pts, int n) {
    for (int i = 0; pts != nullptr && i < n; ++i) {
        MoveTo(pts[i]);
        LineTo(pts[(i + 1) % n]);
    }
    return 1;
}

// Draws the outline only, side by side, so each side is clipped on its own. The position ends at
// the first corner.
int CClipDC::Rectangle(int x1, int y1, int x2, int y2) {
    MoveTo(x1, y1);
    LineTo(x1, y2);
    LineTo(x2, y2);
    LineTo(x2, y1);
    LineTo(x1, y1);
    return 1;
}

int CClipDC::Rectangle(const RECT* rect) {
    if (rect == nullptr) return 1;
    return Rectangle(rect->left, rect->top, rect->right, rect->bottom);
}

// ---- arcs ----

void CClipDC::DrawArc(int cx, int cy, int r, float start, float sweep, int yUp) {
    // Walks the arc in chords of about 2 * stepBase units. A full circle of radius 100 in pen
    // style 0 has an angle of 0.02 per chord and thus 314 chords; small arcs get at least 5.
    if (r < 1) return;
    const double d = 2.0 * stepBase() / r;
    const double chords = std::min(std::fabs(double(sweep) / d), kMaxArcChords);
    const int n = std::max(5, DeviceRound(chords));
    double step = double(sweep) / n;
    if (yUp) step = -step;
    // Device y grows downwards. With yUp the angles count the other way: a start at a quarter turn
    // becomes three quarters, where the sine is -1, and the point lies above the centre.
    const double x = yUp ? kTwoPi - start : double(start);
    const auto pointAt = [&](double a) { return POINT{DeviceRound(cx + r * std::cos(a)), DeviceRound(cy + r * std::sin(a))}; };
    MoveTo(pointAt(x));
    for (int i = 0; i < n; ++i) LineTo(pointAt(x + i * step));
    // The loop ends one step short, and the last chord goes to the end angle computed directly, so
    // rounding in the steps cannot leave a gap there.
    LineTo(pointAt(yUp ? x - sweep : x + sweep));
}

// The box gives the centre and the early refusal when it lies wholly beyond one edge. The radius
// is the distance from the centre to the start point, so the curve drawn is part of a circle.
int CClipDC::Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    if (UpdateClip(0.0f) == 0) return 0;
    float x0 = float(l);
    float y0 = float(t);
    float x1 = float(r);
    float y1 = float(b);
    if (!onMetafile() && ((x0 < m_fClip[0] && x1 < m_fClip[0]) || (x0 > m_fClip[2] && x1 > m_fClip[2]) ||
                          (y0 < m_fClip[1] && y1 < m_fClip[1]) || (y0 > m_fClip[3] && y1 > m_fClip[3])))
        return 0;
    const float cx = float(l + r) / 2.0f;
    const float cy = float(t + b) / 2.0f;
    const float radius = Distance2f(cx, cy, float(xs), float(ys));
    // Negating y turns device coordinates into angles that grow counter-clockwise on the screen,
    // which is what the last argument of DrawArc below stands for.
    const double a0 = LineAngle2d(cx, -cy, xs, -ys);
    double a1 = LineAngle2d(cx, -cy, xe, -ye);
    // Coinciding directions make a full turn, as the system's arcs do.
    if (a0 >= a1) a1 += kTwoPi;
    DrawArc(DeviceRound(cx), DeviceRound(cy), DeviceRound(radius), float(a0), float(a1 - a0), 1);
    return 1;
}

int CClipDC::Arc(const RECT* box, POINT ps, POINT pe) {
    // Equal points are refused here, whereas the overload with single coordinates takes them as a
    // full turn.
    if (box == nullptr || ps == pe) return 0;
    return Arc(box->left, box->top, box->right, box->bottom, ps.x, ps.y, pe.x, pe.y);
}

int CClipDC::Ellipse(int x1, int y1, int x2, int y2) {
    const int ym = (y1 + y2) / 2;
    // Start and end are the same point at the middle of the left side, which makes Arc run a whole
    // turn. This has to be the overload with single coordinates, as the other one refuses equal
    // points.
    return Arc(x1, y1, x2, y2, x1, ym, x1, ym);
}

int CClipDC::Ellipse(const RECT* box) {
    if (box == nullptr) return 0;
    return Ellipse(box->left, box->top, box->right, box->bottom);
}

// ---- styled lines ----

int CClipDC::StyledLine(POINT p0, POINT p1, COLORREF c, int n, const int* pattern, int w0, int w1) {
    // The wider end serves as margin. The result is 1 even when the line lies outside or there is
    // no device.
    if (UpdateClip(float(std::max(w0, w1))) == 0) return 1;
    float x0 = float(p0.x);
    float y0 = float(p0.y);
    float x1 = float(p1.x);
    float y1 = float(p1.y);
    if (ClipSegment(&x0, &y0, &x1, &y1) == 0) return 1;
    const int count = usablePatternCount(n, pattern);
    DrawStyledSegment(x0, y0, x1, y1, c, count, count > 0 ? pattern : nullptr, float(w0), float(w1));
    return 1;
}

// Walks the line from its start, repeating the pattern: positive entries are strokes, negative
// ones gaps, and 0 is a dot, or a cross tick on wide lines. With length 10 and the pattern 4, -2
// it draws 0 to 4, skips to 6 and draws 6 to 10. Expects ends that are already clipped.
void CClipDC::DrawStyledSegment(float x0, float y0, float x1, float y1, COLORREF c, int n, const int* pattern,
                                float w0, float w1) {
    // The length is a divisor in the width below, so a line of practically no length ends here.
    const double len = Distance2f(x0, y0, x1, y1);
    if (m_pDC == nullptr || len < 1e-5) return;
    // A pattern without length would never end: it is drawn solid.
    bool hasLength = false;
    for (int i = 0; pattern != nullptr && i < n; ++i) hasLength = hasLength || pattern[i] != 0;
    if (!hasLength) {
        pattern = nullptr;
        n = 0;
    }
    const double theta = LineAngle2d(x0, y0, x1, y1);
    const double cosT = std::cos(theta);
    const double sinT = std::sin(theta);
    const bool thin = w0 <= 1.0f && w1 <= 1.0f;
    // The width changes evenly along the line: from 2 to 6 over a length of 10, the middle is 4
    // wide, so this gives 2.
    const auto halfWidth = [&](double at) { return (w0 + at * (w1 - w0) / len) / 2.0; };
    const auto alongPoint = [&](double at) {
        return POINT{DeviceTrunc(x0 + DeviceTrunc(at * cosT)), DeviceTrunc(y0 + DeviceTrunc(at * sinT))};
    };
    const auto sidePoint = [&](double at, double side) {
        const double h = halfWidth(at);
        return truncPoint(x0 + at * cosT + h * std::cos(theta + side), y0 + at * sinT + h * std::sin(theta + side));
    };
    const int count = pattern != nullptr ? n : 1;
    double prev = 0.0;
    double pos = 0.0;
    bool done = false;
    while (!done) {
        for (int i = 0; i < count && !done; ++i) {
            const double e = pattern != nullptr ? double(pattern[i]) : len;
            // A zero entry marks the current place without moving on. This is why a pattern needs
            // at least one other entry for the loop to end.
            if (e == 0.0) {
                if (thin) {
                    m_pDC->setPixel(alongPoint(prev), c);
                } else {
                    thinLine(sidePoint(prev, kHalfPi), sidePoint(prev, -kHalfPi), c);
                }
                continue;
            }
            pos += std::fabs(e);
            // The last entry is cut at the end of the line. A solid line has the full length as
            // its one entry and finishes in the first pass.
            if (pos >= len || pattern == nullptr) {
                pos = len;
                done = true;
            }
            if (e > 0.0 && thin) {
                if (pattern == nullptr) {
                    thinLine(truncPoint(x0, y0), truncPoint(x1, y1), c);
                } else {
                    thinLine(alongPoint(prev), alongPoint(pos), c);
                }
            } else if (e > 0.0) {
                // Runs along one side and back along the other, so the outline does not cross
                // itself.
                const POINT quad[4] = {sidePoint(prev, -kHalfPi), sidePoint(pos, -kHalfPi), sidePoint(pos, kHalfPi),
                                       sidePoint(prev, kHalfPi)};
                fillPolygon(quad, 4, c);
            }
            prev = pos;
        }
    }
}

// The arc runs from p1 to p0 with rising device angles, so w1 is the width where it starts and w0
// where it ends. Coinciding directions give no sweep and draw nothing.
int CClipDC::StyledArc(const RECT* box, POINT p0, POINT p1, COLORREF c, int n, const int* pattern, int w0, int w1) {
    if (box == nullptr || UpdateClip(float(std::max(w0, w1))) == 0) return 0;
    const float cx = float(box->left + box->right) / 2.0f;
    const float cy = float(box->top + box->bottom) / 2.0f;
    const float radius = Distance2f(cx, cy, float(p1.x), float(p1.y));
    const double a0 = LineAngle2d(cx, cy, p1.x, p1.y);
    double a1 = LineAngle2d(cx, cy, p0.x, p0.y);
    if (a0 > a1) a1 += kTwoPi;
    const double sweep = a1 - a0;
    if (sweep < 1e-5) return 0;
    float starts[8];
    float ends[8];
    // All pieces are worked out before any drawing, because the LineTo calls inside DrawArc reset
    // the clip area to one without margin.
    const int pieces = ClipArc(cx, cy, radius, float(a0), float(a1), starts, ends);
    const int count = usablePatternCount(n, pattern);
    for (int i = 0; i < pieces; ++i) {
        // Each piece gets the widths the whole arc has at its ends, so cutting does not alter the
        // taper. With w1 = 2, w0 = 4 and a sweep of 2, a piece starting 1 after a0 begins 3 wide.
        const double ws = w1 + (starts[i] - a0) * (w0 - w1) / sweep;
        const double we = w1 + (ends[i] - a0) * (w0 - w1) / sweep;
        DrawStyledArc(cx, cy, radius, starts[i], ends[i], c, count, count > 0 ? pattern : nullptr, float(ws),
                      float(we));
    }
    return 1;
}

// Follows the same pattern rules as DrawStyledSegment, with lengths along the curve turned into
// angles by dividing by the radius: 10 units at radius 50 are 0.2. Angles rise in device
// direction.
void CClipDC::DrawStyledArc(float cx, float cy, float r, float a0, float a1, COLORREF c, int n, const int* pattern,
                            float w0, float w1) {
    const double sweep = double(a1) - double(a0);
    // Written as a negated comparison so that a NaN radius is refused too.
    if (m_pDC == nullptr || sweep < 1e-10 || !(r > 0.0f)) return;
    bool hasLength = false;
    for (int i = 0; pattern != nullptr && i < n; ++i) hasLength = hasLength || pattern[i] != 0;
    if (!hasLength) {
        pattern = nullptr;
        n = 0;
    }
    const bool thin = w0 <= 1.0f && w1 <= 1.0f;
    const double minStep = sweep / kMaxArcDashes;
    const auto widthAt = [&](double a) { return w0 + (a - a0) * (w1 - w0) / sweep; };
    const int count = pattern != nullptr ? n : 1;
    double cur = a0;
    double next = a0;
    bool done = false;
    while (!done) {
        for (int i = 0; i < count && !done; ++i) {
            // Without a pattern the entry is 0 as well, so the tests below also ask for the
            // pattern to tell a solid arc from a dot.
            const double e = pattern != nullptr ? double(pattern[i]) : 0.0;
            if (pattern != nullptr && e == 0.0) {
                if (thin) {
                    m_pDC->setPixel(truncPoint(cx + r * std::cos(cur), cy + r * std::sin(cur)), c);
                } else {
                    const double w = widthAt(cur);
                    const double inner = r - w / 2.0;
                    const double outer = r + w / 2.0;
                    thinLine(truncPoint(cx + inner * std::cos(cur), cy + inner * std::sin(cur)),
                             truncPoint(cx + outer * std::cos(cur), cy + outer * std::sin(cur)), c);
                }
                continue;
            }
            // The least step guarantees progress on a huge radius, where a dash could be too small
            // an angle to change the sum.
            next = cur + std::max(std::fabs(e) / r, minStep);
            if (next >= a1 || pattern == nullptr) {
                next = a1;
                done = true;
            }
            if (pattern == nullptr || e > 0.0) {
                if (thin) {
                    // DrawArc selects no pen of its own, so the pen must be in place around the
                    // call.
                    ScopedPen pen(m_pDC, stylePen(c));
                    DrawArc(DeviceRound(cx), DeviceRound(cy), DeviceRound(r), float(cur), float(next - cur), 0);
                } else {
                    FillArcBand(cx, cy, r, float(cur), float(next), c, float(widthAt(cur)), float(widthAt(next)));
                }
            }
            cur = next;
        }
    }
}

// Approximates the band by one closed polygon, sampling the inner and outer edge at the same
// angles. A sweep of 0.5 at radius 100 and width 4 in pen style 0 takes 0.5 * 104 / 2 = 26 steps.
// A band shorter than one step is not drawn.
void CClipDC::FillArcBand(float cx, float cy, float r, float a0, float a1, COLORREF c, float w0, float w1) {
    const double sweep = double(a1) - double(a0);
    if (m_pDC == nullptr || sweep < 1e-5) return;
    const double steps = std::min(sweep * (r + std::max(w0, w1)) / (2.0 * stepBase()), kMaxBandSteps);
    const int n = DeviceTrunc(steps);
    if (n < 1) return;
    const double step = sweep / n;
    std::vector<POINT> points(std::size_t(2 * n + 2));
    for (int i = 0; i <= n; ++i) {
        const double a = a0 + i * step;
        const double w = w0 + (a - a0) * (w1 - w0) / sweep;
        const double inner = r - w / 2.0;
        const double outer = r + w / 2.0;
        // The inner edge fills the list from the front and the outer edge from the back: with n =
        // 2 the inner points are 0, 1, 2 and the outer ones 5, 4, 3. The outline thus goes out
        // along one edge and returns along the other.
        points[std::size_t(i)] = truncPoint(cx + inner * std::cos(a), cy + inner * std::sin(a));
        points[std::size_t(2 * n + 1 - i)] = truncPoint(cx + outer * std::cos(a), cy + outer * std::sin(a));
    }
    fillPolygon(points.data(), int(points.size()), c);
}

// ---- fills ----

int CClipDC::FillRgn(const Region* rgn, const Brush* brush) {
    // The region is never cut: it is filled whole or, on screens and printers, left out when it
    // misses the area or its box reaches beyond kRegionLimit. Metafiles skip both tests.
    if (UpdateClip(0.0f) == 0 || rgn == nullptr) return 0;
    const bool metafile = onMetafile();
    const RECT area{DeviceTrunc(m_fClip[0]), DeviceTrunc(m_fClip[1]), DeviceTrunc(m_fClip[2]),
                    DeviceTrunc(m_fClip[3])};
    if (!metafile && !rgn->intersects(area)) return 0;
    const RECT box = rgn->box();
    const auto outside = [](int v) { return v < -kRegionLimit || v > kRegionLimit; };
    if (!metafile && (outside(box.left) || outside(box.top) || outside(box.right) || outside(box.bottom))) return 0;
    // A null brush is allowed and stands for the empty brush; the call still returns 1.
    m_pDC->fillRegion(*rgn, brush != nullptr ? *brush : Brush::none());
    return 1;
}

}  // namespace drawing
