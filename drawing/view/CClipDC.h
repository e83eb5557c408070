#pragma once

// CClipDC: the clipping drawing context through which entity drawing, stroke
// text and the axis grid put lines, arcs, pixels and fills on a drawing
// context. Coordinates arrive in device units and may lie far outside the
// device; every line, arc, pixel and fill is clipped to the device area
// (screen size, or the printable area while printing) before the context
// sees it, and nothing is clipped on a metafile. Linetypes are drawn here as
// dash patterns of device lengths (positive dash, negative gap, 0 dot) with
// start and end widths that taper along the line or arc; m_nPenStyle != 0
// gives the highlighted look (dotted pens, cross-hatched fills, outlined wide
// shapes, coarser arc steps).
//
// Device coordinates are rounded as rnd(v) = trunc(2v + 1) / 2 with an
// integer division that truncates toward zero. One module-wide instance,
// g_clipDC, serves all drawing; it is used on the UI thread only.

#include "platform/draw/DrawContext.h"

namespace drawing {

using CDC = platform::draw::DrawContext;
using POINT = platform::draw::Point;
using RECT = platform::draw::Rect;
using COLORREF = platform::draw::ColorRef;

// rnd(v) = trunc(2v + 1) / 2, with v limited to the range of int.
int DeviceRound(double v);
// v truncated toward zero, limited to the range of int.
int DeviceTrunc(double v);

class CClipDC {
public:
    // A context without a device context (set m_pDC before drawing) and
    // with an empty clip area until the first drawing call.
    CClipDC();
    // A context on dc (not owned), its clip area the screen.
    explicit CClipDC(CDC* dc);

    // Sets the pixel when it lies in the clip area (edges included; always on
    // a metafile); answers c.
    COLORREF SetPixel(POINT pt, COLORREF c);
    COLORREF SetPixel(int x, int y, COLORREF c);
    // Sets the current point; draws nothing; answers the new current point.
    POINT MoveTo(int x, int y);
    POINT MoveTo(POINT pt);
    // Clips the segment from the current point to (x, y) and draws it with
    // the selected pen: 1 drawn, 0 nothing visible. The current point becomes
    // (x, y) in any case.
    int LineTo(int x, int y);
    int LineTo(POINT pt);
    // A dashed and/or wide line from p0 to p1 in colour c; always 1.
    int StyledLine(POINT p0, POINT p1, COLORREF c, int n, const int* pattern, int w0, int w1);
    // A dashed and/or wide circular arc of the circle in box, from the
    // direction of p0 counter-clockwise on the screen to the direction of p1
    // (width w0 at p0, w1 at p1): 0 when its sweep is under 1e-5, else 1.
    int StyledArc(const RECT* box, POINT p0, POINT p1, COLORREF c, int n, const int* pattern, int w0, int w1);
    // Fills the region with the brush when it touches the clip area and its
    // box lies within +-30000 (any region on a metafile): 1 filled, 0 not.
    int FillRgn(const platform::draw::Region* rgn, const platform::draw::Brush* brush);

    // A thin arc of the circle about the box's centre through the start
    // point, counter-clockwise on the screen from the start point's direction
    // to the end point's (a full turn when the two directions agree): 0 when
    // the box lies wholly outside the clip area, else 1.
    int Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye);
    // As above; 0 also when ps equals pe.
    int Arc(const RECT* box, POINT ps, POINT pe);
    // The arc of the box through (x1, (y1 + y2) / 2), as a full turn.
    int Ellipse(int x1, int y1, int x2, int y2);
    // The same for the box's corners.
    int Ellipse(const RECT* box);
    // Clipped lines around the polygon; 1.
    int Polygon(const POINT* pts, int n);
    // Clipped lines around the rectangle; 1.
    int Rectangle(int x1, int y1, int x2, int y2);
    int Rectangle(const RECT* rect);

    // Refreshes the clip area from the device context, widened by margin;
    // 0 without a device context.
    int UpdateClip(float margin);
    // Clips the segment to the clip area in place: 1 visible, 0 not.
    int ClipSegment(float* x0, float* y0, float* x1, float* y1) const;
    // The visible pieces of the arc a0..a1 (a0 < a1, at most 2 pi apart):
    // their count (at most 8) and their start and end angles.
    int ClipArc(float cx, float cy, float r, float a0, float a1, float* starts, float* ends) const;
    // The arc as chords about 2b device units long (at least 5), each clipped.
    void DrawArc(int cx, int cy, int r, float start, float sweep, int yUp);
    void FillArcBand(float cx, float cy, float r, float a0, float a1, COLORREF c, float w0, float w1);
    void DrawStyledArc(float cx, float cy, float r, float a0, float a1, COLORREF c, int n, const int* pattern,
                       float w0, float w1);
    void DrawStyledSegment(float x0, float y0, float x1, float y1, COLORREF c, int n, const int* pattern, float w0,
                           float w1);

    int m_nPenStyle = 0;    // 0 solid, 2 dotted (and the highlighted look)
    CDC* m_pDC = nullptr;   // the target; not owned
    POINT m_ptCur{};        // current point of MoveTo and LineTo
    float m_fClip[4] = {};  // clip area: left, top, right, bottom

private:
    bool onMetafile() const;
    // Step base: 1.0, or 2.5 for the highlighted look.
    double stepBase() const;
    // The pattern's count, or 0 when it is missing or its lengths add up to
    // less than 2b (drawn solid).
    int usablePatternCount(int n, const int* pattern) const;
    platform::draw::Pen stylePen(COLORREF c) const;
    platform::draw::Brush fillBrush(COLORREF c) const;
    void fillPolygon(const POINT* pts, int n, COLORREF c);
    void thinLine(POINT from, POINT to, COLORREF c);
};

// The module's shared clipping context.
extern CClipDC g_clipDC;

}  // namespace drawing
