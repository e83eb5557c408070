// Measuring, drawing and picking of points, lines, circles and arcs.

#include "drawing/PlaneSpaceUtils.h"
#include "drawing/model/AcadEntities.h"
#include "drawing/model/AcadTable.h"
#include "drawing/view/CClipDC.h"
#include "drawing/view/CFCoor.h"
#include "drawing/view/CFRegion.h"
#include "drawing/view/EntityDrawing.h"
#include "drawing/view/LTypeDisplay.h"
#include "platform/draw/GlCalls.h"

#include <cmath>

namespace drawing {

namespace {

using platform::draw::ColorRef;
using platform::draw::DrawContext;
using platform::draw::Point;

// Entities keep their angles in degrees, while the curve arrays and the trigonometric functions
// take radians.
constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

// The stored point replaced by its view-plane image (z 0).
void projectStoredPoint(DxfPoint3& p, double rotation, double tilt) {
    // The height takes part in the projection but is then lost, as z becomes 0. Callers therefore
    // project a copy or a local point and leave the stored entity as it is.
    float u = 0, v = 0;
    ProjectToView(float(p.x), float(p.y), float(p.z), float(rotation), float(tilt), &u, &v);
    p = {u, v, 0.0};
}

// Callers add their offsets in double; the sum is narrowed to float only here.
Point deviceOf(const CFCoor& coor, double x, double y) {
    const float view[2] = {float(x), float(y)};
    Point p;
    coor.ViewToScreen(view, p);
    return p;
}

// The arc's sweep in radians: end − start, plus a full turn when negative.
double arcSweepRadians(const ACAD_ARC& arc) {
    double sweep = (arc.endAngle - arc.startAngle) * kDegreesToRadians;
    // An arc across the zero angle has an end below its start: from 350 to 10 degrees the
    // difference is -340, and a full turn makes it 20. Equal angles give a sweep of 0.
    if (sweep < 0) sweep += 2 * 3.14159265358979323846;
    return sweep;
}

// Fills the array shared by measuring and picking: centre x and y, a zero height, radius, start
// angle and sweep, both in radians. The last value is the sweep and not the end angle. The
// circle's picking code writes the same layout by hand, so the two must stay in step.
void arcCurve(const ACAD_ARC& arc, float out[kCurveValues]) {
    out[0] = float(arc.centre.x);
    out[1] = float(arc.centre.y);
    out[2] = 0.0f;
    out[3] = float(arc.radius);
    out[4] = float(arc.startAngle * kDegreesToRadians);
    out[5] = float(arcSweepRadians(arc));
}

// Draws a line, circle or arc outline with the linetype's dash pattern and
// the entity's pen style on g_clipDC.
class StrokeScope {
public:
    // Sets the style on the shared g_clipDC for as long as the scope lives; the strokes themselves
    // are made by the caller.
    explicit StrokeScope(const ACAD_ENTITY& entity) { g_clipDC.m_nPenStyle = entity.GetPenStyle(); }
    // Goes back to 0 and not to the earlier style, so a scope nested in another would end the
    // outer one's style early. A copied scope would do the same, hence the deleted copy
    // operations.
    ~StrokeScope() { g_clipDC.m_nPenStyle = 0; }
    StrokeScope(const StrokeScope&) = delete;
    StrokeScope& operator=(const StrokeScope&) = delete;
};

// The pointer refers into the vector, which must stay alive and unchanged during the drawing call.
// An empty pattern goes out as null with a count of 0.
const int* patternData(const std::vector<int>& pattern) { return pattern.empty() ? nullptr : pattern.data(); }

// The device box of the circle about (cx, cy).
platform::draw::Rect circleBox(const CFCoor& coor, double cx, double cy, double r) {
    platform::draw::Rect box;
    coor.ViewRectToScreen(CFRect(float(cx - r), float(cy - r), float(cx + r), float(cy + r)), box);
    return box;
}

// One arc of the box's circle from `from` to `to` (counter-clockwise on the
// screen) with the entity's pen style.
void strokeArc(const ACAD_ENTITY& entity, const platform::draw::Rect& box, Point from, Point to, ColorRef colour,
               const std::vector<int>& pattern) {
    // The style holds just for this arc and is back to 0 when the function returns, before a
    // caller draws its grips.
    StrokeScope stroke(entity);
    g_clipDC.StyledArc(&box, from, to, colour, int(pattern.size()), patternData(pattern), 0, 0);
}

void gripsWhenHighlighted(const ACAD_ENTITY& entity, DrawContext* dc, std::initializer_list<Point> points) {
    if (entity.highlight == 0) return;
    for (const Point& p : points) DrawGripMark(dc, p);
}

}  // namespace

// ---- POINT ------------------------------------------------------------------------

CFRect ACAD_POINT::GetExtents() const {
    // A point has no size of its own, so it gets a box reaching 10 drawing units to each side: a
    // point at (50, 20) gives 40, 10, 60, 30.
    return {float(position.x - 10), float(position.y - 10), float(position.x + 10), float(position.y + 10)};
}

CFRect ACAD_POINT::GetViewExtents(double rotation, double tilt) const {
    ACAD_POINT copy(*this);
    projectStoredPoint(copy.position, rotation, tilt);
    // The qualified call runs this class's own version without virtual dispatch, on a copy that
    // already lies in the view plane.
    return copy.ACAD_POINT::GetExtents();
}

void ACAD_POINT::Draw(DrawContext* dc, CFCoor* coor, double dx, double dy) {
    const ColorRef colour = EntityDrawColour(*this, 7);
    // The offset is in drawing units and is added before the conversion to the screen. The pixel
    // goes to g_clipDC, while dc serves the grip mark.
    const Point p = deviceOf(*coor, position.x + dx, position.y + dy);
    g_clipDC.SetPixel(p, colour);
    gripsWhenHighlighted(*this, dc, {p});
}

void ACAD_POINT::DrawAtView(DrawContext* dc, CFCoor* coor, double rotation, double tilt) {
    ACAD_POINT copy(*this);
    projectStoredPoint(copy.position, rotation, tilt);
    copy.ACAD_POINT::Draw(dc, coor, 0, 0);
}

// The mode has no name because a point is either inside the region or not. The result is 1 or 0,
// and 0 without a region.
int ACAD_POINT::IsInRegion(const CFRegion* region, int, double rotation, double tilt) {
    if (region == nullptr) return 0;
    DxfPoint3 p = position;
    projectStoredPoint(p, rotation, tilt);
    const float q[3] = {float(p.x), float(p.y), 0.0f};
    return region->PtInRegion(q) ? 1 : 0;
}

// ---- LINE -------------------------------------------------------------------------

CFRect ACAD_LINE::GetExtents() const {
    // The ends are passed as stored, without sorting: a line from (5, 0) to (2, 3) passes 5, 0, 2,
    // 3.
    return {float(start.x), float(start.y), float(end.x), float(end.y)};
}

CFRect ACAD_LINE::GetViewExtents(double rotation, double tilt) const {
    ACAD_LINE copy(*this);
    projectStoredPoint(copy.start, rotation, tilt);
    projectStoredPoint(copy.end, rotation, tilt);
    return copy.ACAD_LINE::GetExtents();
}

void ACAD_LINE::Draw(DrawContext* dc, CFCoor* coor, double dx, double dy) {
    const ColorRef colour = EntityDrawColour(*this, color);
    const ACAD_LTYPE* lt = FindLType(lineType);
    // A line whose linetype is not found is not drawn at all, and its grips are left out too.
    if (lt == nullptr) return;
    // These linetypes have a drawing routine of their own, which receives the raw end points and
    // the offset separately. The dash pattern and the grip call below are not reached.
    if (IsDisplayLType(lineType.c_str()) != 0) {
        DrawDisplayLinetypeSegment(*this, dc, coor, start.x, start.y, end.x, end.y, ltScale, colour, dx, dy);
        return;
    }
    // Worked out anew at each draw, since it depends on the coordinate mapping as well as on the
    // linetype and its scale.
    const std::vector<int> pattern = GetDashPattern(*lt, *coor, ltScale);
    const Point s1 = deviceOf(*coor, start.x + dx, start.y + dy);
    const Point s2 = deviceOf(*coor, end.x + dx, end.y + dy);
    {
        // The inner block ends the scope before the grips, so they are drawn with the pen style
        // back at 0.
        StrokeScope stroke(*this);
        g_clipDC.StyledLine(s1, s2, colour, int(pattern.size()), patternData(pattern), 0, 0);
    }
    gripsWhenHighlighted(*this, dc, {s1, s2});
}

void ACAD_LINE::DrawAtView(DrawContext* dc, CFCoor* coor, double rotation, double tilt) {
    ACAD_LINE copy(*this);
    projectStoredPoint(copy.start, rotation, tilt);
    projectStoredPoint(copy.end, rotation, tilt);
    // The offset is 0 because the projected ends are already the positions to draw.
    copy.ACAD_LINE::Draw(dc, coor, 0, 0);
}

int ACAD_LINE::IsInRegion(const CFRegion* region, int mode, double rotation, double tilt) {
    if (region == nullptr) return 0;
    DxfPoint3 a = start, b = end;
    projectStoredPoint(a, rotation, tilt);
    projectStoredPoint(b, rotation, tilt);
    const float p1[3] = {float(a.x), float(a.y), 0}, p2[3] = {float(b.x), float(b.y), 0};
    float curve[kCurveValues];
    // Puts the segment into the same array form as arcs and circles, so that one region test
    // serves all three; the mode is passed on unchanged.
    MakeSegmentCurve(curve, p1, p2);
    return CurveInRegion(*region, curve, mode) ? 1 : 0;
}

// ---- CIRCLE -----------------------------------------------------------------------

CFRect ACAD_CIRCLE::GetExtents() const {
    return {float(centre.x - radius), float(centre.y - radius), float(centre.x + radius), float(centre.y + radius)};
}

CFRect ACAD_CIRCLE::GetViewExtents(double rotation, double tilt) const {
    ACAD_CIRCLE copy(*this);
    // Only the centre is projected and the radius stays, so a tilted view still gives a full
    // circle and no ellipse. Drawing and picking do the same, which keeps the box, the picture and
    // the hit test in agreement.
    projectStoredPoint(copy.centre, rotation, tilt);
    return copy.ACAD_CIRCLE::GetExtents();
}

void ACAD_CIRCLE::Draw(DrawContext* dc, CFCoor* coor, double dx, double dy) {
    const ColorRef colour = EntityDrawColour(*this, color);
    const ACAD_LTYPE* lt = FindLType(lineType);
    if (lt == nullptr) return;
    const std::vector<int> pattern = GetDashPattern(*lt, *coor, ltScale);
    const double cx = centre.x + dx, cy = centre.y + dy;
    const platform::draw::Rect box = circleBox(*coor, cx, cy, radius);
    const Point right = deviceOf(*coor, cx + radius, cy);
    const Point left = deviceOf(*coor, cx - radius, cy);
    // The outline is made of two half circles, from the right point to the left one and back. With
    // the centre at (10, 5) and radius 3 they meet at (13, 5) and (7, 5), which also carry the
    // grips.
    strokeArc(*this, box, right, left, colour, pattern);
    strokeArc(*this, box, left, right, colour, pattern);
    gripsWhenHighlighted(*this, dc, {right, left});
}

void ACAD_CIRCLE::DrawAtView(DrawContext* dc, CFCoor* coor, double rotation, double tilt) {
    ACAD_CIRCLE copy(*this);
    projectStoredPoint(copy.centre, rotation, tilt);
    copy.ACAD_CIRCLE::Draw(dc, coor, 0, 0);
}

int ACAD_CIRCLE::IsInRegion(const CFRegion* region, int mode, double rotation, double tilt) {
    if (region == nullptr) return 0;
    DxfPoint3 c = centre;
    projectStoredPoint(c, rotation, tilt);
    // Laid out as in arcCurve(): start angle 0 and a sweep of 2π, a full turn.
    const float curve[kCurveValues] = {float(c.x), float(c.y), 0.0f, float(radius), 0.0f, 6.2831855f};
    return CurveInRegion(*region, curve, mode) ? 1 : 0;
}

// ---- ARC --------------------------------------------------------------------------

CFRect ACAD_ARC::GetExtents() const {
    float curve[kCurveValues], lo[2], hi[2];
    arcCurve(*this, curve);
    CurveBounds(curve, lo, hi);
    return {lo[0], lo[1], hi[0], hi[1]};
}

CFRect ACAD_ARC::GetViewExtents(double rotation, double tilt) const {
    ACAD_ARC copy(*this);
    // The centre alone moves; radius and angles keep their stored values, as in drawing and
    // picking.
    projectStoredPoint(copy.centre, rotation, tilt);
    return copy.ACAD_ARC::GetExtents();
}

void ACAD_ARC::Draw(DrawContext* dc, CFCoor* coor, double dx, double dy) {
    const ColorRef colour = EntityDrawColour(*this, color);
    const ACAD_LTYPE* lt = FindLType(lineType);
    if (lt == nullptr) return;
    const std::vector<int> pattern = GetDashPattern(*lt, *coor, ltScale);
    const double cx = centre.x + dx, cy = centre.y + dy;
    // No full turn has to be added here: the angles only give the two end points, and the
    // counter-clockwise direction settles which part of the circle is drawn. With radius 10 about
    // the origin, 0 to 90 degrees runs from (10, 0) to (0, 10).
    const double a0 = startAngle * kDegreesToRadians, a1 = endAngle * kDegreesToRadians;
    const Point s = deviceOf(*coor, cx + float(radius * std::cos(a0)), cy + float(radius * std::sin(a0)));
    const Point e = deviceOf(*coor, cx + float(radius * std::cos(a1)), cy + float(radius * std::sin(a1)));
    strokeArc(*this, circleBox(*coor, cx, cy, radius), s, e, colour, pattern);
    gripsWhenHighlighted(*this, dc, {s, e});
}

void ACAD_ARC::DrawAtView(DrawContext* dc, CFCoor* coor, double rotation, double tilt) {
    ACAD_ARC copy(*this);
    projectStoredPoint(copy.centre, rotation, tilt);
    copy.ACAD_ARC::Draw(dc, coor, 0, 0);
}

int ACAD_ARC::IsInRegion(const CFRegion* region, int mode, double rotation, double tilt) {
    if (region == nullptr) return 0;
    // A whole copy is needed and not just the centre, because arcCurve() reads its values from an
    // arc.
    ACAD_ARC copy(*this);
    projectStoredPoint(copy.centre, rotation, tilt);
    float curve[kCurveValues];
    arcCurve(copy, curve);
    return CurveInRegion(*region, curve, mode) ? 1 : 0;
}

// ---- OpenGL -----------------------------------------------------------------------

void ACAD_POINT::DrawGL() {
    // Nothing is sent to OpenGL when this fails. The vertices below are the stored coordinates
    // with their height, without ProjectToView().
    if (!GlBeginEntity(*this, color)) return;
    const platform::draw::GlCalls* gl = platform::draw::glCalls();
    gl->pointSize(2.0f);
    gl->enable(platform::draw::kGlPointSmooth);
    gl->begin(platform::draw::kGlPoints);
    GlWorldVertex(position.x, position.y, position.z);
    gl->end();
}

void ACAD_LINE::DrawGL() {
    const ACAD_LTYPE* lt = FindLType(lineType);
    // The linetype is tested first, so GlBeginEntity() does not run for a line that cannot be
    // drawn.
    if (lt == nullptr || !GlBeginEntity(*this, color)) return;
    const platform::draw::GlCalls* gl = platform::draw::glCalls();
    // Stipple, width and smoothing must be set before begin(), since OpenGL accepts no such state
    // changes between begin and end.
    GlStippleFor(*lt);
    gl->lineWidth(1.0f);
    gl->enable(platform::draw::kGlLineSmooth);
    gl->begin(platform::draw::kGlLines);
    GlWorldVertex(start.x, start.y, start.z);
    GlWorldVertex(end.x, end.y, end.z);
    gl->end();
}

void ACAD_ARC::DrawGL() {
    const ACAD_LTYPE* lt = FindLType(lineType);
    if (lt == nullptr || !GlBeginEntity(*this, color)) return;
    const platform::draw::GlCalls* gl = platform::draw::glCalls();
    GlStippleFor(*lt);
    gl->lineWidth(1.0f);
    gl->enable(platform::draw::kGlLineSmooth);
    // A strip in 10 degree steps from the start angle, then the end angle;
    // at most 72 points.
    const double last = endAngle < startAngle ? endAngle + 360.0 : endAngle;
    gl->begin(platform::draw::kGlLineStrip);
    int count = 0;
    // From 0 to 25 degrees this gives 0, 10 and 20, and the vertex after the loop adds 25. The cap
    // matters only for spans of more than 700 degrees, as 71 steps reach that far; the strip then
    // jumps straight to the end.
    for (double a = startAngle; a <= last && count < 71; a += 10.0, ++count) {
        GlWorldVertex(centre.x + radius * std::cos(a * kDegreesToRadians),
                      centre.y + radius * std::sin(a * kDegreesToRadians), centre.z);
    }
    // Closes the strip exactly at the end angle, which the steps mostly miss. When they do hit it,
    // the point is simply sent twice.
    GlWorldVertex(centre.x + radius * std::cos(last * kDegreesToRadians),
                  centre.y + radius * std::sin(last * kDegreesToRadians), centre.z);
    gl->end();
}

}  // namespace drawing
