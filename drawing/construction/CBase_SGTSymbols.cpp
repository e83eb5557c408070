// Annotation symbols of the construction-drawing writer: hatched lines,
// elevation marks, view titles, angle marks, arrows and lines masked by a
// band. Each leaves the settings as it found them.

#include "drawing/construction/CBase_SGT.h"

#include "drawing/construction/SgtGeometry.h"
#include "drawing/PlaneGeometry.h"
#include "drawing/model/AcadEntities.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace drawing {

// Draws the line and a row of 45 degree ticks on its right side, seen from the first point to the
// second.
void CBase_SGT::HatchedLine(float x1, float y1, float x2, float y2, float pitch, int widthClass) {
    // Keeps the division below from meeting a zero or negative pitch.
    pitch = std::max(pitch, 0.0001f);
    const float width = widthClass == 0 ? lineWidthThick : widthClass == 1 ? lineWidthMedium : lineWidthThin;
    WideLine(x1, y1, x2, y2, width, width, 1);
    const double theta = LineAngle2d(x1, y1, x2, y2);
    // Rounded down, so a rest shorter than one pitch stays without a tick. Length 10 with pitch 3
    // gives three ticks, the first from (0, -3) to (3, 0) and the last ending at 9.
    const int n = int(Distance2f(x1, y1, x2, y2) / pitch);
    for (int i = 0; i < n; ++i) {
        const auto a = sgt::turnAndMove(double(i) * pitch, -pitch, theta, x1, y1);
        const auto b = sgt::turnAndMove(double(i + 1) * pitch, 0, theta, x1, y1);
        Line(a[0], a[1], b[0], b[1], 1);
    }
}

// The tip of the triangle is at (x, y), with its top edge 3 paper mm higher. That edge is
// lengthened by the estimated text width to carry the number, to the right or, when left is set,
// to the left.
void CBase_SGT::ElevationMark(float x, float y, float elevation, int left) {
    char text[64];
    // Values that count as zero get an extra leading character before the number. The tolerance
    // also catches small rounding rests of either sign.
    if (std::fabs(elevation) < 0.0001f) {
        std::snprintf(text, sizeof text, "%c%s", char(0x80), FormatNumber(elevation, 3).c_str());
    } else {
        std::snprintf(text, sizeof text, "%s", FormatNumber(elevation, 3).c_str());
    }
    const float tw = sgt::textChars(text) * textHeights[0] * 0.85f;
    const float s = paperScale;
    PushSettings();
    colour = annotationColour;
    Line(x, y, x - 3 * s, y + 3 * s, 1);
    Line(x, y, x + 3 * s, y + 3 * s, 1);
    if (left == 0) {
        Line(x - 3 * s, y + 3 * s, x + 3 * s + tw, y + 3 * s, 1);
        Text(x, y + 3 * s + dimTextGap, dimTextHeight, 0, text);
    } else {
        Line(x + 3 * s, y + 3 * s, x - 3 * s - tw, y + 3 * s, 1);
        Text(x - 3 * s - tw, y + 3 * s + dimTextGap, dimTextHeight, 0, text);
    }
    PopSettings();
}

// Centres title and underlines on x by an estimated width of half a text height per character, so
// the width is no exact measure.
void CBase_SGT::ViewTitle(float x, float y, const char* text, int thickLine, int thinLine) {
    PushSettings();
    ToDrawing(x, y);
    // With the point already converted, position and sizes are taken as drawing units from here
    // on.
    originX = originY = 0;
    scale = textScale = widthScale = 1;
    angle = 0;
    const float l = sgt::textChars(text) * titleTextHeight * 0.5f;
    const float x1 = x - l / 2;
    const float x2 = x + l / 2;
    if (thickLine != 0) WideLine(x1, y, x2, y, titleLineWidth, titleLineWidth, 1);
    if (thinLine != 0) Line(x1, y - 1.2f * paperScale, x2, y - 1.2f * paperScale, 1);
    SetTextStyle("HZ");
    // Starts 5% of the width in from the underline's left end and clears the upper half of the
    // thick line.
    Text(x1 + 0.05f * l, y + dimTextGap + titleLineWidth / 2, titleTextHeight, 0, text);
    PopSettings();
}

// Angles are in degrees and r in paper mm. The arc has radius r - 3, so the legs reach 3 mm beyond
// it and r should exceed 3.
void CBase_SGT::AngleMark(float x, float y, float a1, float a2, const char* text, float r) {
    // Has to stay ahead of BeginUpright, whose settings the PopSettings at the end restores.
    if (std::fabs(a2 - a1) < 1) return;
    BeginUpright(x, y);
    const float rho = (r - 3) * paperScale;
    const float big = r * paperScale;
    Arc(x, y, rho, a1, a2, 1);
    const double r1 = a1 * sgt::kPi / 180.0;
    const double r2 = a2 * sgt::kPi / 180.0;
    Line(x, y, float(x + big * std::cos(r1)), float(y + big * std::sin(r1)), 1);
    Line(x, y, float(x + big * std::cos(r2)), float(y + big * std::sin(r2)), 1);
    const double m = (r1 + r2) / 2;
    float qx = float(x + rho * std::cos(m));
    const float qy = float(y + rho * std::sin(m));
    const double direction = LineAngle2d(x, y, qx, qy);
    // For a bisector pointing between 135 and 225 degrees, text starting on the arc would run back
    // over the vertex. It is moved left by about its own length to end near the arc instead.
    if (direction > 0.75 * sgt::kPi && direction < 1.25 * sgt::kPi) qx -= sgt::textChars(text) * dimTextHeight;
    Text(qx, qy, dimTextHeight, 0, text);
    PopSettings();
}

void CBase_SGT::AnnotationLine(float x1, float y1, float x2, float y2) {
    PushSettings();
    colour = annotationColour;
    Line(x1, y1, x2, y2, 1);
    PopSettings();
}

// ---- masked lines ------------------------------------------------------------------------------

void CBase_SGT::SetMaskBand(float x1, float y1, float x2, float y2, float width) {
    // The band is kept as its axis and full width, in the same coordinates as the lines passed to
    // the masked methods. MaskedPieces reads it at each call, so it must be set before them.
    bandX1 = x1;
    bandY1 = y1;
    bandX2 = x2;
    bandY2 = y2;
    bandWidth = width;
}

// Takes band coordinates, p along the axis and q across it, and undoes the turn that MaskedPieces
// applied. Theta is in radians.
ACAD_LINE* CBase_SGT::BandLine(float theta, float ox, float oy, float p1, float q1, float p2, float q2) {
    const auto a = sgt::turnAndMove(p1, q1, theta, ox, oy);
    const auto b = sgt::turnAndMove(p2, q2, theta, ox, oy);
    return Line(a[0], a[1], b[0], b[1], 1);
}

ACAD_POLYLINE* CBase_SGT::BandWideLine(float theta, float ox, float oy, float p1, float q1, float p2, float q2,
                                       float width) {
    const auto a = sgt::turnAndMove(p1, q1, theta, ox, oy);
    const auto b = sgt::turnAndMove(p2, q2, theta, ox, oy);
    return WideLine(a[0], a[1], b[0], b[1], width, width, 1);
}

// Hands the visible pieces of a segment to draw. Just the distance q from the axis is tested, so
// the band acts as endless in its length. With half width 5, a segment from q = 10 to q = -10
// yields the pieces 10 to 5 and -10 to -5.
template <class PieceDrawer>
void CBase_SGT::MaskedPieces(float x1, float y1, float x2, float y2, PieceDrawer draw) {
    const float theta = float(LineAngle2d(bandX1, bandY1, bandX2, bandY2));
    const float hw = bandWidth / 2;
    // Band coordinates: relative to A, turned back by the axis direction.
    auto toBand = [&](float x, float y) { return sgt::turnAndMove(x - bandX1, y - bandY1, -theta, 0, 0); };
    const auto e1 = toBand(x1, y1);
    const auto e2 = toBand(x2, y2);
    // The crossing of the segment's line with the edge q = edge. When the
    // two are almost parallel the line intersection reports none; the
    // crossing is then found along the segment itself, whose ends lie on
    // either side of the edge.
    auto crossing = [&](const std::array<float, 2>& from, const std::array<float, 2>& to, float edge) {
        float cx = to[0], cy = to[1];
        // The edge is passed as the line through (0, edge) and (100, edge).
        if (IntersectLines2f(from[0], from[1], to[0], to[1], 0, edge, 100, edge, &cx, &cy) != 0)
            return std::array<float, 2>{cx, cy};
        // Equal distances would divide by zero in the next step.
        if (from[1] == to[1]) return to;
        // The share of the way at which the edge is met: from q = 10 to -10 with the edge at 5 it
        // is 5 / 20 = 0.25.
        const float t = (edge - from[1]) / (to[1] - from[1]);
        return std::array<float, 2>{from[0] + t * (to[0] - from[0]), edge};
    };
    auto piece = [&](const std::array<float, 2>& a, const std::array<float, 2>& b) {
        draw(theta, a[0], a[1], b[0], b[1]);
    };
    // An end exactly on an edge counts as outside.
    const bool above1 = e1[1] >= hw, below1 = e1[1] <= -hw;
    const bool above2 = e2[1] >= hw, below2 = e2[1] <= -hw;
    // Segments wholly on one side are drawn whole, and so are those with both ends within the
    // band: the mask cuts just lines that pass an edge.
    if ((above1 && above2) || (below1 && below2) || (!above1 && !below1 && !above2 && !below2)) {
        piece(e1, e2);
    } else if ((above1 && below2) || (below1 && above2)) {
        const auto& up = above1 ? e1 : e2;
        const auto& down = above1 ? e2 : e1;
        piece(up, crossing(up, down, hw));
        // The second piece also runs from its outer end inwards, so with swapped ends it is drawn
        // against the segment's direction.
        piece(down, crossing(down, up, -hw));
    } else {
        // One end outside the band, the other within it.
        const bool firstOutside = above1 || below1;
        const auto& out = firstOutside ? e1 : e2;
        const auto& in = firstOutside ? e2 : e1;
        // The sign of q at the outer end tells which edge is crossed.
        piece(out, crossing(out, in, out[1] >= hw ? hw : -hw));
    }
}

void CBase_SGT::MaskedLine(float x1, float y1, float x2, float y2) {
    MaskedPieces(x1, y1, x2, y2, [&](float theta, float p1, float q1, float p2, float q2) {
        BandLine(theta, bandX1, bandY1, p1, q1, p2, q2);
    });
}

void CBase_SGT::MaskedWideLine(float x1, float y1, float x2, float y2, float width) {
    MaskedPieces(x1, y1, x2, y2, [&](float theta, float p1, float q1, float p2, float q2) {
        BandWideLine(theta, bandX1, bandY1, p1, q1, p2, q2, width);
    });
}

void CBase_SGT::MaskedRebarLine(float x1, float y1, float x2, float y2) {
    PushSettings();
    colour = rebarColour;
    MaskedWideLine(x1, y1, x2, y2, rebarLineWidth);
    PopSettings();
}

// ---- arrows -------------------------------------------------------------------------------------

void CBase_SGT::ArrowHead(float x, float y, float direction) {
    // Direction is in degrees and points towards the tip at (x, y). Both strokes start there and
    // go back by arrowLength and sideways by arrowHalfWidth: with direction 0, length 3 and half
    // width 1 they end at (-3, 1) and (-3, -1) from the tip.
    const double phi = direction * sgt::kPi / 180.0;
    const double dx = std::cos(phi), dy = std::sin(phi);
    const double l = arrowLength, a = arrowHalfWidth;
    Line(x, y, float(x - l * dx - a * dy), float(y - l * dy + a * dx), 1);
    Line(x, y, float(x - l * dx + a * dy), float(y - l * dy - a * dx), 1);
}

void CBase_SGT::ArrowLine(float x1, float y1, float x2, float y2) {
    Line(x1, y1, x2, y2, 1);
    ArrowHead(x2, y2, float(LineAngle2d(x1, y1, x2, y2) * 180.0 / sgt::kPi));
}

// Leaves the pen at the tip, so repeated calls form a chain of arrows.
void CBase_SGT::ArrowLineTo(float x, float y) {
    ArrowLine(penX, penY, x, y);
    MoveTo(x, y);
}

void CBase_SGT::ArrowLineRel(float dx, float dy) { ArrowLineTo(penX + dx, penY + dy); }

void CBase_SGT::ArcArrow(float x, float y, float radius, float a1, float a2, int atStart) {
    Arc(x, y, radius, a1, a2, 1);
    const float at = atStart != 0 ? a1 : a2;
    const double t = at * sgt::kPi / 180.0;
    // The tangent would be a2 + 90, or a1 - 90 at the start. Ten degrees less leans the head
    // outwards, so its strokes trail inwards with the curve: at a2 = 90 it points to 170 rather
    // than 180.
    ArrowHead(float(x + radius * std::cos(t)), float(y + radius * std::sin(t)), atStart != 0 ? a1 - 80 : a2 + 80);
}

}  // namespace drawing
