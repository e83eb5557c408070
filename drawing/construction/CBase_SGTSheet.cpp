// The drawing furniture of the construction-drawing writer: sheets, title and
// countersign blocks, texts along geometry, break lines, section marks and
// reinforcement marks. Each operation that changes a setting restores it.

#include "drawing/construction/CBase_SGT.h"

#include "drawing/construction/SgtGeometry.h"
#include "drawing/PlaneGeometry.h"
#include "drawing/model/AcadEntities.h"
#include "drawing/view/TextEngine.h"
#include "drawing/view/TextMeasure.h"

#include <algorithm>
#include <cmath>

namespace drawing {

namespace {

// Sheet sizes in paper mm: short side, long side, binding margin, other
// margins, frame line width.
struct SheetSize {
    // DrawingFrame multiplies all five values by paperScale, so a table entry stays unscaled.
    float shortSide, longSide, binding, margin, frameWidth;
};
// Indexed by the size argument of DrawingFrame, largest sheet first. The clamp there ends at 3, so
// a further row needs a wider clamp as well.
constexpr SheetSize kSheetSizes[4] = {
    {841, 1189, 25, 10, 2.4f},
    {594, 841, 25, 10, 2.4f},
    {420, 594, 25, 10, 1.0f},
    {297, 420, 25, 5, 1.0f},
};

// The point at `fraction` of the segment P1-P2, `offset` to its left, and
// the segment's direction in degrees.
struct LinePlace {
    float x, y, degrees;
};
// Works in the segment's own frame, with u along it and v to its left, and lets sgt::turnAndMove
// turn that into plane coordinates. For (0,0)-(10,0), fraction 0.5 and offset 2 the result is
// (5,2) at 0 degrees. A fraction outside 0..1 lands on the segment's extension.
LinePlace pointAtFraction(float x1, float y1, float x2, float y2, float fraction, float offset) {
    const double a = LineAngle2d(x1, y1, x2, y2);
    const auto p = sgt::turnAndMove(Distance2f(x1, y1, x2, y2) * fraction, offset, a, x1, y1);
    return {p[0], p[1], float(sgt::toDegrees(a))};
}

}  // namespace

// ---- sheets ---------------------------------------------------------------------------

void CBase_SGT::TitleBlock(float x, float y, float lineWidth) {
    // (x, y) is the lower right corner, because the block sits in that corner of the frame; it
    // grows 180 paper mm to the left and 40 up. The grid is 8 columns of 22.5 by 4 rows of 10.
    const float s = paperScale;
    const float w = 180 * s;
    const float h = 40 * s;
    const float c = w / 8;
    const float r = h / 4;
    const float x0 = x - w;
    WideRect(w, h, x0, y, 0, lineWidth);
    Line(x0, y + r, x, y + r, 1);
    Line(x0, y + 2 * r, x, y + 2 * r, 1);
    // Stops at the middle, which leaves the upper left quarter as one undivided field.
    Line(x - w / 2, y + 3 * r, x, y + 3 * r, 1);
    // The column rules end at half height; above it, the right half has two rules of its own that
    // part a label cell from a long value cell.
    for (int i = 1; i <= 7; ++i) Line(x0 + float(i) * c, y, x0 + float(i) * c, y + 2 * r, 1);
    Line(x - w / 2, y + 2 * r, x - w / 2, y + 4 * r, 1);
    Line(x - w / 2 + c, y + 2 * r, x - w / 2 + c, y + 4 * r, 1);

    PushSettings();
    SetTextStyle("HZ");
    // Inset of a label from the left and lower rule of its cell. Labels fill columns 0, 2, 4 and
    // 6, and the cells between them stay empty for the values.
    const float e = 0.75f * s;
    const float th = textHeights[3];
    const char* bottom[4] = {"专业负责", "设计", "审核", "图号"};
    const char* second[4] = {"项目负责", "校对", "审定", "日期"};
    for (int i = 0; i < 4; ++i) {
        Text(x0 + e + float(2 * i) * c, y + e, th, 0, bottom[i]);
        Text(x0 + e + float(2 * i) * c, y + e + r, th, 0, second[i]);
    }
    Text(x - w / 2 + e, y + e + 3 * r, th, 0, "工程名称");
    Text(x - w / 2 + e, y + e + 2 * r, th, 0, "图名");
    PopSettings();
}

// In its own frame the block reaches 75 paper mm to the left of (x, y) and 20 up, with four rows
// of 5 and three columns of 25. (x, y) is also the pivot of the turn, so it stays a corner of the
// block at any angle.
void CBase_SGT::CountersignBlock(float x, float y, float blockAngle) {
    const float l = 75 * paperScale;
    const float h = 20 * paperScale;
    // Turned clockwise by the angle: counter-clockwise by its negative.
    const double t = -double(blockAngle) * sgt::kPi / 180.0;
    // Turns both ends before drawing, so the grid loops below can work as if the block were
    // upright.
    auto strip = [&](float ax, float ay, float bx, float by) {
        const auto a = sgt::turnAndMove(ax, ay, t, x, y);
        const auto b = sgt::turnAndMove(bx, by, t, x, y);
        const float px[2] = {a[0], b[0]};
        const float py[2] = {a[1], b[1]};
        LineStrip(2, px, py);
    };
    for (int i = 0; i <= 4; ++i) strip(0, h * float(i) / 4, -l, h * float(i) / 4);
    for (int i = 0; i <= 3; ++i) strip(-l * float(i) / 3, 0, -l * float(i) / 3, h);
}

// (x, y) is the sheet's lower left corner, and extra lengthens the long side in paper mm. The
// binding margin is on the left of a landscape sheet and at the top of a portrait one. Size 3 in
// landscape at scale 1 with extra 0 gives a 420 x 297 sheet and a 390 x 287 frame starting at (25,
// 5).
void CBase_SGT::DrawingFrame(float x, float y, int size, int extra, int portrait) {
    // A size outside 0..3 takes the nearest entry instead of reading past the table.
    const SheetSize& sheet = kSheetSizes[std::clamp(size, 0, 3)];
    const float s = paperScale;
    const float b = sheet.shortSide * s;
    const float lg = (sheet.longSide + float(extra)) * s;
    const float a = sheet.binding * s;
    const float m = sheet.margin * s;
    const float fw = sheet.frameWidth * s;
    const float tw = 0.7f * s;
    PushSettings();
    if (portrait != 0) {
        Rect(b, lg, x, y, 0);
        WideRect(b - 2 * m, lg - a - m, x + m, y + m, 0, fw);
        TitleBlock(x + b - m, y + m, tw);
        // Starts at the frame's top right corner and rises 20 mm into the 25 mm binding margin
        // above it.
        CountersignBlock(x + b - m, y + lg - a, 0);
    } else {
        Rect(lg, b, x, y, 0);
        WideRect(lg - a - m, b - 2 * m, x + a, y + m, 0, fw);
        TitleBlock(x + lg - m, y + m, tw);
        // The angle -90 becomes a quarter turn counter-clockwise, so from the frame's top left
        // corner the block runs 75 mm down and 20 mm left, inside the 25 mm binding margin.
        CountersignBlock(x + a, y + b - m, -90);
    }
    PopSettings();
}

// ---- texts along geometry ------------------------------------------------------------------

ACAD_TEXT* CBase_SGT::TextAlongLine(float x1, float y1, float x2, float y2, int n, int i, const char* text,
                                    float height, float offset) {
    // n divides the segment and i picks the division point, so n = 0 has no place to offer and
    // would divide by zero. With n = 2 and i = 1 the text starts at the midpoint.
    if (n == 0) return nullptr;
    const auto at = pointAtFraction(x1, y1, x2, y2, float(i) / float(n), offset);
    return Text(at.x, at.y, height, at.degrees, text);
}

ACAD_TEXT* CBase_SGT::TextAcrossLine(float x1, float y1, float x2, float y2, int n, int i, const char* text,
                                     float height, float offset) {
    if (n == 0) return nullptr;
    const auto at = pointAtFraction(x1, y1, x2, y2, float(i) / float(n), offset);
    // The place is found as in TextAlongLine; the extra quarter turn makes the text read away from
    // the line, towards its left side.
    return Text(at.x, at.y, height, at.degrees + 90, text);
}

// Shifts the start of the text back along the line by its measured width. On a line of length 20
// with fraction 0.5 and a text 6 wide, alignment 0 starts at 7 (centred), 1 starts at 4 (ends at
// the point), and other values start at 10.
ACAD_TEXT* CBase_SGT::TextAlongLineAligned(float x1, float y1, float x2, float y2, float fraction, int alignment,
                                           const char* text, float height, float offset) {
    const double a = LineAngle2d(x1, y1, x2, y2);
    float u = Distance2f(x1, y1, x2, y2) * fraction;
    // Measured with the current text style, so the style has to be set before the call for the
    // shift to fit the drawn text.
    const float w = MeasureTextWidth(this, text, height, 0.75f, textStyle.c_str());
    if (alignment == 0) u -= w / 2;
    if (alignment == 1) u -= w;
    const auto p = sgt::turnAndMove(u, offset, a, x1, y1);
    return Text(p[0], p[1], height, float(a * 180.0 / sgt::kPi), text);
}

// Angles are in radians here, unlike the degrees taken by the rectangle methods. The text runs
// along the counter-clockwise tangent, centred on its division point, and a positive offset moves
// it towards the centre of the arc.
ACAD_TEXT* CBase_SGT::TextOnArc(float x, float y, float radius, float startAngle, float endAngle, int n, int i,
                                const char* text, float height, float offset) {
    if (n == 0) return nullptr;
    const double t = startAngle + double(endAngle - startAngle) * i / n;
    const float w = g_textEngine.TextWidth(text, height, 0.75f);
    const double r = double(radius) - offset;
    // The clockwise tangent, which is opposite to the reading direction; going back half the width
    // along it centres the text. At t = 0 the text reads upwards, so its start moves down by w /
    // 2.
    const double back = t + 1.5 * sgt::kPi;  // t + 270 degrees
    const float px = float(x + r * std::cos(t) + w / 2 * std::cos(back));
    const float py = float(y + r * std::sin(t) + w / 2 * std::sin(back));
    return Text(px, py, height, float(t * 180.0 / sgt::kPi + 90.0), text);
}

// ---- break lines and section marks -------------------------------------------------------------

void CBase_SGT::BreakLine(float x1, float y1, float x2, float y2, float extension, float height, float width) {
    // The ends go through ToDrawing while origin, scale and angle are still in force; these are
    // then neutralised so that LineStrip does not apply them a second time. Extension, height and
    // width are therefore lengths in drawing units, untouched by scale.
    PushSettings();
    ToDrawing(x1, y1);
    ToDrawing(x2, y2);
    const double a = LineAngle2d(x1, y1, x2, y2);
    const float l = Distance2f(x1, y1, x2, y2);
    originX = originY = 0;
    scale = 1;
    angle = 0;
    // The zigzag sits at the middle of the line. For l = 20, width 2 and height 4 the path leaves
    // the axis at 8, peaks at (9, 2), dips to (11, -2) and returns at 12.
    const float local[6][2] = {{-extension, 0},
                               {l / 2 - width, 0},
                               {l / 2 - width / 2, height / 2},
                               {l / 2 + width / 2, -height / 2},
                               {l / 2 + width, 0},
                               {l + extension, 0}};
    float px[6], py[6];
    for (int i = 0; i < 6; ++i) {
        const auto p = sgt::turnAndMove(local[i][0], local[i][1], a, x1, y1);
        px[i] = p[0];
        py[i] = p[1];
    }
    LineStrip(6, px, py);
    PopSettings();
}

void CBase_SGT::BreakLineStd(float x1, float y1, float x2, float y2) {
    BreakLine(x1, y1, x2, y2, breakExtension, breakHeight, breakWidth);
}

// Puts a wide stroke and the same text at both ends of the section line. The strokes lie along the
// line and are centred on its ends, so half of each reaches beyond.
void CBase_SGT::SectionMark(float x1, float y1, float x2, float y2, const char* text, float strokeLength,
                            float strokeWidth, float textHeight, int along, int above) {
    PushSettings();
    // As in BreakLine, converting must come before the reset below, and the angle is taken from
    // the converted points so that it contains the drawing's own rotation.
    ToDrawing(x1, y1);
    ToDrawing(x2, y2);
    const double a = LineAngle2d(x1, y1, x2, y2);
    const float textAngle = float(a * 180.0 / sgt::kPi) + (along != 0 ? 0.0f : 90.0f);
    originX = originY = 0;
    scale = 1;
    angle = 0;
    // Distance of the text from the line, positive to the left. Below the line the text's own
    // extent has to be cleared too: with stroke width 1 and text height 5 the values are 1 above,
    // -6 below for text along the line and -4.5 below for text across it.
    const float d = above != 0 ? strokeWidth : along != 0 ? -strokeWidth - textHeight : -strokeWidth - 0.7f * textHeight;
    for (const auto& [px, py] : {std::array<float, 2>{x1, y1}, std::array<float, 2>{x2, y2}}) {
        const auto s0 = sgt::turnAndMove(-strokeLength / 2, 0, a, px, py);
        const auto s1 = sgt::turnAndMove(strokeLength / 2, 0, a, px, py);
        WideLine(s0[0], s0[1], s1[0], s1[1], strokeWidth, strokeWidth, 1);
        const auto t = sgt::turnAndMove(0, d, a, px, py);
        Text(t[0], t[1], textHeight, textAngle, text);
    }
    PopSettings();
}

void CBase_SGT::SectionMarkStd(float x1, float y1, float x2, float y2, const char* text, int along, int above) {
    SectionMark(x1, y1, x2, y2, text, sectionStrokeLength, sectionStrokeWidth, sectionTextHeight, along, above);
}

// ---- broken rectangles -------------------------------------------------------------------------

void CBase_SGT::BrokenRect(float width, float height, float centreX, float centreY, float rectAngle,
                           float lineWidth, float position, float gap) {
    // Draws two rectangles with the edges facing the gap left out. Position is the height of the
    // gap's middle above the bottom edge, and a negative lineWidth selects the thin outline. The
    // gap is expected to lie within the height, otherwise a part gets a negative height.
    const double t = double(rectAngle) * sgt::kPi / 180.0;
    // In the rectangle's frame about its centre, the bottom edge at -height/2.
    const float bottom = -height / 2;
    // For height 100, position 40 and gap 10 the lower part spans -50 to -15 and the upper one -5
    // to 50, so the heights 35 and 55 plus the gap make up 100 again.
    const float lowerTop = bottom + position - gap / 2;
    const float upperBottom = bottom + position + gap / 2;
    const float top = height / 2;
    struct Part {
        float y0, y1;
        std::size_t openEdge;  // the edge at the gap
        float breakY;
        int32_t breakFlag;
    };
    // Edge 2 is the top of the lower part and edge 0 the bottom of the upper part.
    const Part parts[2] = {{bottom, lowerTop, 2, lowerTop, breakFlagLower},
                           {upperBottom, top, 0, upperBottom, breakFlagUpper}};
    for (const Part& part : parts) {
        const auto centre = sgt::turnAndMove(0, (part.y0 + part.y1) / 2, t, centreX, centreY);
        // Saved and restored per part, so the edge switched off for the lower part is back when
        // the upper one is drawn.
        PushSettings();
        edgeFlags[part.openEdge] = 0;
        if (lineWidth < 0) {
            RectCentred(width, part.y1 - part.y0, centre[0], centre[1], rectAngle);
        } else {
            WideRectCentred(width, part.y1 - part.y0, centre[0], centre[1], rectAngle, lineWidth);
        }
        PopSettings();
        // A part whose break flag is zero keeps a plainly open end at the gap.
        if (part.breakFlag != 0) {
            const auto left = sgt::turnAndMove(-width / 2, part.breakY, t, centreX, centreY);
            const auto right = sgt::turnAndMove(width / 2, part.breakY, t, centreX, centreY);
            BreakLineStd(left[0], left[1], right[0], right[1]);
        }
    }
}

void CBase_SGT::RectBrokenCentred(float width, float height, float centreX, float centreY, float rectAngle,
                                  float position, float gap) {
    BrokenRect(width, height, centreX, centreY, rectAngle, -1, position, gap);
}

void CBase_SGT::RectBroken(float width, float height, float cornerX, float cornerY, float rectAngle, float position,
                           float gap) {
    const auto c = CentreFromCorner(width, height, cornerX, cornerY, rectAngle);
    BrokenRect(width, height, c[0], c[1], rectAngle, -1, position, gap);
}

void CBase_SGT::WideRectBrokenCentred(float width, float height, float centreX, float centreY, float rectAngle,
                                      float lineWidth, float position, float gap) {
    // The clamp keeps a negative width from reaching BrokenRect, where it would mean the thin
    // outline.
    BrokenRect(width, height, centreX, centreY, rectAngle, std::max(lineWidth, 0.0f), position, gap);
}

void CBase_SGT::WideRectBroken(float width, float height, float cornerX, float cornerY, float rectAngle,
                               float lineWidth, float position, float gap) {
    const auto c = CentreFromCorner(width, height, cornerX, cornerY, rectAngle);
    BrokenRect(width, height, c[0], c[1], rectAngle, std::max(lineWidth, 0.0f), position, gap);
}

// ---- reinforcement marks ------------------------------------------------------------------------

void CBase_SGT::RebarLine(float x1, float y1, float x2, float y2) {
    PushSettings();
    colour = rebarColour;
    WideLine(x1, y1, x2, y2, rebarLineWidth, rebarLineWidth, 1);
    PopSettings();
}

void CBase_SGT::RebarPolyline(int n, float* x, float* y) {
    static constexpr int kMaxRebarPoints = 20;
    // The cap must come before the fill, because the widths array has room for 20 entries. Points
    // past the twentieth are not drawn, and fewer than two draw nothing.
    n = std::min(n, kMaxRebarPoints);
    if (n < 2) return;
    float widths[kMaxRebarPoints];
    std::fill_n(widths, n, rebarLineWidth);
    PushSettings();
    colour = rebarColour;
    Polyline(n, x, y, nullptr, 0, widths, widths, 1);
    PopSettings();
}

// A closed polyline of two opposite points on the middle radius. Bulge 1 makes a half circle of
// each side, and the line width fills the space between the radii: 4 and 6 give radius 5 and width
// 2. Swapped radii give the same ring.
ACAD_POLYLINE* CBase_SGT::Ring(float x, float y, float r1, float r2) {
    const float mid = (r1 + r2) / 2;
    float px[2] = {x, x};
    float py[2] = {y + mid, y - mid};
    const float bulge[2] = {1, 1};
    float widths[2] = {std::fabs(r2 - r1), std::fabs(r2 - r1)};
    return Polyline(2, px, py, bulge, 1, widths, widths, 1);
}

ACAD_POLYLINE* CBase_SGT::RingByWidth(float x, float y, float radius, float width) {
    return Ring(x, y, radius - width / 2, radius + width / 2);
}

// With an inner radius of 0 the line runs at half the radius and is as wide as the radius, so it
// covers the circle to its centre.
ACAD_POLYLINE* CBase_SGT::Disc(float x, float y, float radius) { return Ring(x, y, 0, radius); }

// dx and dy count in dot radii, not in drawing lengths. With dx = 1 and dy = 0 the dot touches the
// vertical through (x, y) from the right, which places a bar against a stirrup side.
void CBase_SGT::RebarDotAt(float x, float y, float dx, float dy) {
    const float r = rebarDotDiameter / 2;
    PushSettings();
    colour = rebarColour;
    Ring(x + dx * r, y + dy * r, 0, r);
    PopSettings();
}

void CBase_SGT::RebarDot(float x, float y, float r1, float r2) {
    PushSettings();
    colour = rebarColour;
    Ring(x, y, r1, r2);
    PopSettings();
}

// Width and height shrink by k bar widths, so each side moves in by half of that: with k = 1 and a
// bar width of 10, a width of 300 becomes 290.
void CBase_SGT::StirrupCentred(float width, float height, float centreX, float centreY, float rectAngle, float k) {
    const float t = rebarLineWidth;
    PushSettings();
    colour = rebarColour;
    WideRectCentred(width - k * t, height - k * t, centreX, centreY, rectAngle, t);
    PopSettings();
}

void CBase_SGT::Stirrup(float width, float height, float cornerX, float cornerY, float rectAngle) {
    PushSettings();
    colour = rebarColour;
    WideRect(width, height, cornerX, cornerY, rectAngle, rebarLineWidth);
    PopSettings();
}

// The outline shrinks as in StirrupCentred, and position then counts from the shortened outline's
// bottom edge, which lies k * t / 2 inside the given one.
void CBase_SGT::StirrupBrokenCentred(float width, float height, float centreX, float centreY, float rectAngle,
                                     float position, float gap, float k) {
    const float t = rebarLineWidth;
    PushSettings();
    colour = rebarColour;
    WideRectBrokenCentred(width - k * t, height - k * t, centreX, centreY, rectAngle, t, position, gap);
    PopSettings();
}

// Takes the outline as given, without the k reduction of the centred form.
void CBase_SGT::StirrupBroken(float width, float height, float cornerX, float cornerY, float rectAngle,
                              float position, float gap) {
    PushSettings();
    colour = rebarColour;
    WideRectBroken(width, height, cornerX, cornerY, rectAngle, rebarLineWidth, position, gap);
    PopSettings();
}

}  // namespace drawing
