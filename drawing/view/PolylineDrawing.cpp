// Measuring, drawing and picking of polylines, solids and 3-D faces.

#include "drawing/PlaneGeometry.h"
#include "drawing/PlaneSpaceUtils.h"
#include "drawing/model/AcadEntities.h"
#include "drawing/model/AcadTable.h"
#include "drawing/view/CClipDC.h"
#include "drawing/view/CFCoor.h"
#include "drawing/view/CFRegion.h"
#include "drawing/view/EntityDrawing.h"
#include "drawing/view/LTypeDisplay.h"
#include "platform/draw/GlCalls.h"
#include "platform/draw/Region.h"

#include <algorithm>
#include <cmath>

namespace drawing {

namespace {

using platform::draw::ColorRef;
using platform::draw::DrawContext;
using platform::draw::Point;
using Vertex = ACAD_POLYLINE::VERTEX_DATA;

// One segment of the walk: its ends and, for an arc, its curve record.
struct PolySegment {
    const Vertex* from = nullptr;
    const Vertex* to = nullptr;
    bool isArc = false;
    float curve[kCurveValues] = {};
};

bool vertexTakesPart(const ACAD_POLYLINE& p, const Vertex& v) {
    if (p.flags == 2) return v.flags == 1;
    // A polyface mesh from another program: its face records (flag 128
    // without 64) hold vertex numbers, not points.
    if ((p.flags & 64) != 0) return (v.flags & 64) != 0;
    // A spline-fit polyline, closed, 3-D or with linetype generation too:
    // its curve is the spline vertices (8), not its frame (16).
    if ((p.flags & 4) != 0) return (v.flags & 8) != 0;
    return true;
}

// The arc of a bulged segment from v to w as a curve record.
void bulgeArcCurve(const Vertex& v, const Vertex& w, float bulge, float* out) {
    const float c = std::fabs(bulge);
    const float h = Distance2f(float(v.x), float(v.y), float(w.x), float(w.y)) / 2;
    const float a = float(LineAngle2d(v.x, v.y, w.x, w.y));
    const float s = c * h;
    const float k = std::sqrt(s * s + h * h);
    const float t = (k / 2) / c;
    const float r = std::sqrt(k * k / 4 + t * t);
    const float y0 = bulge > 0 ? r - s : s - r;
    const float cx = float((v.x + w.x) / 2) - y0 * std::sin(a);
    const float cy = float((v.y + w.y) / 2) + y0 * std::cos(a);
    const float a1 = float(LineAngle2d(cx, cy, v.x, v.y));
    float a2 = float(LineAngle2d(cx, cy, w.x, w.y));
    if (a2 < a1) a2 += 6.2831855f;
    out[0] = cx;
    out[1] = cy;
    out[2] = 0.0f;
    out[3] = r;
    out[4] = bulge > 0 ? a1 : a2;
    out[5] = bulge > 0 ? a2 - a1 : a1 + 6.2831855f - a2;
}

// True for a polygon mesh (16) whose M x N vertices are all there.
bool isWholePolygonMesh(const ACAD_POLYLINE& p) {
    return (p.flags & 16) != 0 && (p.flags & 64) == 0 && p.meshCountM > 0 && p.meshCountN > 0 &&
           size_t(p.meshCountM) * size_t(p.meshCountN) <= p.vertices.size();
}

// Calls f(segment) for the edges of a polygon mesh, row by row: vertex
// (i, j) is vertices[i N + j]; each joins its neighbour along N and along M,
// and across the mesh where it is closed in that direction (32 for N, 1 for
// M). Straight edges; false once f answered false.
template <class F>
bool walkMeshSegments(const ACAD_POLYLINE& p, F& f) {
    const size_t m = size_t(p.meshCountM), n = size_t(p.meshCountN);
    auto edge = [&](size_t from, size_t to) {
        PolySegment seg;
        seg.from = &p.vertices[from];
        seg.to = &p.vertices[to];
        return f(seg);
    };
    for (size_t i = 0; i < m; ++i) {
        for (size_t j = 0; j < n; ++j) {
            const size_t at = i * n + j;
            if (n > 1 && (j + 1 < n || (p.flags & 32) != 0) && !edge(at, i * n + (j + 1) % n)) return false;
            if (m > 1 && (i + 1 < m || (p.flags & 1) != 0) && !edge(at, ((i + 1) % m) * n + j)) return false;
        }
    }
    return true;
}

// True for a polyface mesh (64) with a face record that names corners;
// one without is drawn through its mesh vertices in turn.
bool isFacedPolyface(const ACAD_POLYLINE& p) {
    if ((p.flags & 64) == 0) return false;
    return std::any_of(p.vertices.begin(), p.vertices.end(),
                       [](const Vertex& v) { return v.IsFaceRecord() && v.HasFaceCorners(); });
}

// Calls f(segment) for the visible edges of a polyface mesh's faces: each
// face record joins its corners (1-based numbers of the mesh vertices, in
// list order) in turn, the last back to the first; a corner given negative
// starts an invisible edge, and a number that names no mesh vertex ends the
// face's corners. Straight edges; false once f answered false.
template <class F>
bool walkPolyfaceSegments(const ACAD_POLYLINE& p, F& f) {
    std::vector<const Vertex*> mesh;
    for (const Vertex& v : p.vertices)
        if (!v.IsFaceRecord()) mesh.push_back(&v);
    for (const Vertex& face : p.vertices) {
        if (!face.IsFaceRecord()) continue;
        const Vertex* corners[4] = {};
        bool visible[4] = {};
        size_t count = 0;
        for (int32_t number : face.faceCorners) {
            const int64_t index = number < 0 ? -int64_t(number) : int64_t(number);
            if (index < 1 || index > int64_t(mesh.size())) break;
            corners[count] = mesh[size_t(index - 1)];
            visible[count] = number > 0;
            ++count;
        }
        if (count < 2) continue;
        for (size_t k = 0; k < count; ++k) {
            // A face of two corners is one edge, not two.
            if (count == 2 && k == 1) break;
            if (!visible[k]) continue;
            PolySegment seg;
            seg.from = corners[k];
            seg.to = corners[(k + 1) % count];
            if (!f(seg)) return false;
        }
    }
    return true;
}

// Calls f(segment) for every segment of the walk while f answers true.
template <class F>
void walkSegments(const ACAD_POLYLINE& p, F f) {
    if (isWholePolygonMesh(p)) {
        walkMeshSegments(p, f);
        return;
    }
    if (isFacedPolyface(p)) {
        walkPolyfaceSegments(p, f);
        return;
    }
    const size_t n = p.vertices.size();
    for (size_t i = 0; i < n; ++i) {
        const Vertex& v = p.vertices[i];
        if (!vertexTakesPart(p, v)) continue;
        // Only the closed bit (1) closes a polyline: an open 3-D polyline
        // (8), one with linetype generation (128) or a fitted one is open.
        if (i + 1 == n && (p.flags & 1) == 0) continue;
        const Vertex& w = i + 1 == n ? p.vertices[0] : p.vertices[i + 1];
        if (!vertexTakesPart(p, w)) continue;
        PolySegment seg;
        seg.from = &v;
        seg.to = &w;
        const float bulge = float(v.bulge);
        seg.isArc = std::fabs(bulge) >= 0.0001f;
        if (seg.isArc) bulgeArcCurve(v, w, bulge, seg.curve);
        if (!f(seg)) return;
    }
}

// The band of a straight segment: half the start width to either side.
CFRegion segmentBand(const Vertex& v, const Vertex& w) {
    const float a = float(LineAngle2d(v.x, v.y, w.x, w.y));
    const float h = float(v.startWidth / 2);
    const float px = std::cos(a + 1.5707964f), py = std::sin(a + 1.5707964f);
    const float mx = std::cos(a - 1.5707964f), my = std::sin(a - 1.5707964f);
    const float points[12] = {float(v.x) + h * px, float(v.y) + h * py, 0, float(v.x) + h * mx, float(v.y) + h * my, 0,
                              float(w.x) + h * mx, float(w.y) + h * my, 0, float(w.x) + h * px, float(w.y) + h * py, 0};
    return CFRegion(points, 4);
}

CFRect segmentBox(const PolySegment& seg) {
    float lo[2] = {0, 0}, hi[2] = {0, 0};
    if (seg.isArc) {
        CurveBounds(seg.curve, lo, hi);
    } else {
        segmentBand(*seg.from, *seg.to).RegionBounds(lo, hi);
    }
    return {lo[0], lo[1], hi[0], hi[1]};
}

Point polyDevice(const CFCoor& coor, double x, double y) {
    const float view[2] = {float(x), float(y)};
    Point p;
    coor.ViewToScreen(view, p);
    return p;
}

void projectPolyline(ACAD_POLYLINE& p, double rotation, double tilt) {
    for (Vertex& v : p.vertices) {
        float u = 0, w = 0;
        ProjectToView(float(v.x), float(v.y), float(v.z), float(rotation), float(tilt), &u, &w);
        v.x = u;
        v.y = w;
        v.z = 0;
    }
}

void projectCorners(DxfPoint3 (&corners)[4], double rotation, double tilt) {
    for (DxfPoint3& c : corners) {
        float u = 0, w = 0;
        ProjectToView(float(c.x), float(c.y), float(c.z), float(rotation), float(tilt), &u, &w);
        c = {u, w, 0.0};
    }
}

// Corner indices in outline order: 1, 2, 4, 3 for a solid, 1, 2, 3, 4 otherwise.
const int* cornerOrder(const AcadCornerEntity& e) {
    static const int solidOrder[4] = {0, 1, 3, 2};
    static const int faceOrder[4] = {0, 1, 2, 3};
    return e.GetType() == kAcadSolid ? solidOrder : faceOrder;
}

}  // namespace

// ---- POLYLINE ---------------------------------------------------------------------

CFRect ACAD_POLYLINE::GetExtents() const {
    CFRect box;
    bool started = false;
    if (!vertices.empty() && vertexTakesPart(*this, vertices[0])) {
        box.Set(float(vertices[0].x), float(vertices[0].y), float(vertices[0].x), float(vertices[0].y));
        started = true;
    }
    walkSegments(*this, [&](const PolySegment& seg) {
        const CFRect b = segmentBox(seg);
        box = started ? (box | b) : b;
        started = true;
        return true;
    });
    return box;
}

CFRect ACAD_POLYLINE::GetViewExtents(double rotation, double tilt) const {
    ACAD_POLYLINE copy;
    copy.CopyAll(*this);
    projectPolyline(copy, rotation, tilt);
    return copy.ACAD_POLYLINE::GetExtents();
}

void ACAD_POLYLINE::Draw(DrawContext* dc, CFCoor* coor, double dx, double dy) {
    const ColorRef colour = EntityDrawColour(*this, color);
    const ACAD_LTYPE* lt = FindLType(lineType);
    if (lt == nullptr) return;
    const std::vector<int> pattern = GetDashPattern(*lt, *coor, ltScale);
    const int count = int(pattern.size());
    const int* dashes = pattern.empty() ? nullptr : pattern.data();
    const bool display = IsDisplayLType(lineType.c_str()) != 0;
    walkSegments(*this, [&](const PolySegment& seg) {
        if (display && !seg.isArc) {
            DrawDisplayLinetypeSegment(*this, dc, coor, seg.from->x, seg.from->y, seg.to->x, seg.to->y, ltScale,
                                       colour, dx, dy);
            return true;
        }
        const int w1 = DeviceTrunc(coor->LenToScreen(seg.from->startWidth));
        const int w2 = DeviceTrunc(coor->LenToScreen(seg.from->endWidth));
        const Point s1 = polyDevice(*coor, seg.from->x + dx, seg.from->y + dy);
        const Point s2 = polyDevice(*coor, seg.to->x + dx, seg.to->y + dy);
        g_clipDC.m_nPenStyle = GetPenStyle();
        if (seg.isArc) {
            const float cx = float(seg.curve[0] + dx), cy = float(seg.curve[1] + dy), r = seg.curve[3];
            platform::draw::Rect box;
            coor->ViewRectToScreen(CFRect(cx - r, cy - r, cx + r, cy + r), box);
            if (seg.from->bulge > 0) {
                g_clipDC.StyledArc(&box, s1, s2, colour, count, dashes, w1, w2);
            } else {
                g_clipDC.StyledArc(&box, s2, s1, colour, count, dashes, w2, w1);
            }
        } else {
            g_clipDC.StyledLine(s1, s2, colour, count, dashes, w1, w2);
        }
        g_clipDC.m_nPenStyle = 0;
        if (highlight != 0) {
            DrawGripMark(dc, s1);
            DrawGripMark(dc, s2);
        }
        return true;
    });
}

void ACAD_POLYLINE::DrawAtView(DrawContext* dc, CFCoor* coor, double rotation, double tilt) {
    ACAD_POLYLINE copy;
    copy.CopyAll(*this);
    projectPolyline(copy, rotation, tilt);
    copy.ACAD_POLYLINE::Draw(dc, coor, 0, 0);
}

int ACAD_POLYLINE::IsInRegion(const CFRegion* region, int mode, double rotation, double tilt) {
    if (region == nullptr) return 0;
    ACAD_POLYLINE copy;
    copy.CopyAll(*this);
    projectPolyline(copy, rotation, tilt);
    int result = mode != 0 ? 1 : 0;
    walkSegments(copy, [&](const PolySegment& seg) {
        const bool selected = seg.isArc ? CurveInRegion(*region, seg.curve, mode)
                                        : PointsInRegion(*region, segmentBand(*seg.from, *seg.to), mode);
        if (mode != 0 && !selected) {
            result = 0;
            return false;
        }
        if (mode == 0 && selected) {
            result = 1;
            return false;
        }
        return true;
    });
    return result;
}

// ---- SOLID and 3DFACE -------------------------------------------------------------

CFRect AcadCornerEntity::GetExtents() const {
    CFRect box(float(corners[0].x), float(corners[0].y), float(corners[0].x), float(corners[0].y));
    for (const DxfPoint3& c : corners) box = box | CFRect(float(c.x), float(c.y), float(c.x), float(c.y));
    return box;
}

CFRect AcadCornerEntity::GetViewExtents(double rotation, double tilt) const {
    AcadCornerEntity copy(*this);
    projectCorners(copy.corners, rotation, tilt);
    return copy.AcadCornerEntity::GetExtents();
}

void AcadCornerEntity::DrawAtView(DrawContext* dc, CFCoor* coor, double rotation, double tilt) {
    // Drawn from projected corners in place; the stored corners come back after.
    DxfPoint3 stored[4] = {corners[0], corners[1], corners[2], corners[3]};
    projectCorners(corners, rotation, tilt);
    Draw(dc, coor, 0, 0);
    for (int i = 0; i < 4; ++i) corners[i] = stored[i];
}

int AcadCornerEntity::IsInRegion(const CFRegion* region, int mode, double rotation, double tilt) {
    if (region == nullptr) return 0;
    DxfPoint3 projected[4] = {corners[0], corners[1], corners[2], corners[3]};
    projectCorners(projected, rotation, tilt);
    const int* order = cornerOrder(*this);
    float points[12];
    for (int i = 0; i < 4; ++i) {
        points[3 * i] = float(projected[order[i]].x);
        points[3 * i + 1] = float(projected[order[i]].y);
        points[3 * i + 2] = 0.0f;
    }
    const float gap = Distance2f(float(projected[2].x), float(projected[2].y), float(projected[3].x),
                                 float(projected[3].y));
    const CFRegion polygon(points, gap < 1e-5f ? 3 : 4);
    return PointsInRegion(*region, polygon, mode) ? 1 : 0;
}

void ACAD_SOLID::Draw(DrawContext* dc, CFCoor* coor, double dx, double dy) {
    const ColorRef colour = EntityDrawColour(*this, color);
    const int* order = cornerOrder(*this);
    Point device[4];
    for (int i = 0; i < 4; ++i) {
        device[i] = polyDevice(*coor, corners[order[i]].x + dx, corners[order[i]].y + dy);
    }
    const platform::draw::Region region = platform::draw::Region::fromPolygon(device, platform::draw::WINDING);
    const platform::draw::Brush brush = highlight != 0
                                            ? platform::draw::Brush::hatched(platform::draw::HS_DIAGCROSS, colour)
                                            : platform::draw::Brush::solid(colour);
    g_clipDC.FillRgn(&region, &brush);
    if (highlight == 0) return;
    for (const Point& p : device) DrawGripMark(dc, p);
}

void ACAD_3DFACE::Draw(DrawContext* dc, CFCoor* coor, double dx, double dy) {
    const ColorRef colour = EntityDrawColour(*this, color);
    Point device[4];
    for (int i = 0; i < 4; ++i) device[i] = polyDevice(*coor, corners[i].x + dx, corners[i].y + dy);
    platform::draw::DrawContext* target = g_clipDC.m_pDC;
    platform::draw::Pen old;
    if (target != nullptr) old = target->selectPen({GetPenStyle(), 1, colour});
    g_clipDC.MoveTo(device[0]);
    for (int i = 1; i <= 4; ++i) {
        // An invisible edge is passed over.
        if (EdgeVisible(i - 1))
            g_clipDC.LineTo(device[i % 4]);
        else
            g_clipDC.MoveTo(device[i % 4]);
    }
    if (target != nullptr) target->selectPen(old);
    if (highlight == 0) return;
    for (const Point& p : device) DrawGripMark(dc, p);
}

// ---- OpenGL -----------------------------------------------------------------------

void ACAD_POLYLINE::DrawGL() {
    const ACAD_LTYPE* lt = FindLType(lineType);
    if (lt == nullptr) return;
    const platform::draw::GlCalls* gl = platform::draw::glCalls();
    if (gl == nullptr) return;
    GlStippleFor(*lt);
    GlBeginEntity(*this, color);
    // The segments that the plan drawing draws (a closed polyline's
    // closing one too, never a polyface mesh's face records or a spline's
    // frame), each a straight line: no arcs, no widths.
    walkSegments(*this, [gl](const PolySegment& segment) {
        gl->begin(platform::draw::kGlLines);
        GlWorldVertex(segment.from->x, segment.from->y, segment.from->z);
        GlWorldVertex(segment.to->x, segment.to->y, segment.to->z);
        gl->end();
        return true;
    });
}

namespace {

void cornerLoopGl(const AcadCornerEntity& e) {
    const platform::draw::GlCalls* gl = platform::draw::glCalls();
    const int* order = cornerOrder(e);
    gl->begin(platform::draw::kGlLineLoop);
    for (int i = 0; i < 4; ++i) GlWorldVertex(e.corners[order[i]].x, e.corners[order[i]].y, e.corners[order[i]].z);
    gl->end();
}

}  // namespace

void ACAD_SOLID::DrawGL() {
    if (!GlBeginEntity(*this, color)) return;
    platform::draw::glCalls()->lineWidth(1.0f);
    platform::draw::glCalls()->enable(platform::draw::kGlLineSmooth);
    cornerLoopGl(*this);
}

void ACAD_3DFACE::DrawGL() {
    if (!GlBeginEntity(*this, color)) return;
    if (invisibleEdges == 0) {
        cornerLoopGl(*this);
        return;
    }
    const platform::draw::GlCalls* gl = platform::draw::glCalls();
    gl->begin(platform::draw::kGlLines);
    for (int i = 0; i < 4; ++i) {
        if (!EdgeVisible(i)) continue;
        const DxfPoint3& from = corners[i];
        const DxfPoint3& to = corners[(i + 1) % 4];
        GlWorldVertex(from.x, from.y, from.z);
        GlWorldVertex(to.x, to.y, to.z);
    }
    gl->end();
}

}  // namespace drawing
