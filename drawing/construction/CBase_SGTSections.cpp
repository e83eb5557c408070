// Reinforced sections of the construction-drawing writer and the marks they
// are built from: leaders with circled mark numbers, group leaders, bar,
// stirrup and strand notation, cross ties, axis bubbles and bar labels.

#include "drawing/construction/CBase_SGT.h"

#include "drawing/construction/SgtGeometry.h"
#include "drawing/PlaneGeometry.h"
#include "drawing/view/TextEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace drawing {

namespace {

// Draws a reinforced section with its stirrup, bar dots, mark leaders and outer dimensions, and
// offers the single marks for use alone. ReinforcedSection moves the origin to the section's
// corner, scales the sizes, draws outline and stirrup, then walks the layers of each side: dots
// first, then one GroupLeader per distinct mark. MarkLeader, GroupLeader and AxisBubble open with
// BeginUpright, which resets origin, scale and angle, and must reach PopSettings to undo it. Sizes
// fixed on paper, such as circle radii, are multiplied by paperScale.
bool sectionTextEmpty(const char* text) { return text == nullptr || text[0] == '\0'; }

// Grades 1 to 14 become the character codes 130 to 143 in the labels, so 4 bars of grade 2 and
// diameter 20 read 4, character 131, 20. Another grade leaves the output string as it was.
bool validGrade(int grade) { return grade >= 1 && grade <= 14; }

}  // namespace

// ---- notation ---------------------------------------------------------------------------------

void CBase_SGT::FormatBarGroup(std::string& out, int count, int grade, int diameter) {
    if (!validGrade(grade)) return;
    char text[64];
    std::snprintf(text, sizeof text, "%d%c%d", count, char(129 + grade), diameter);
    out = text;
}

void CBase_SGT::FormatStirrup(std::string& out, int grade, int diameter, int spacing) {
    if (!validGrade(grade)) return;
    char text[64];
    std::snprintf(text, sizeof text, "%c%d@%d", char(129 + grade), diameter, spacing);
    out = text;
}

void CBase_SGT::FormatStrand(std::string& out, int count, int strandClass) {
    char text[64];
    std::snprintf(text, sizeof text, "%d-7%c", count, char(130));
    out = text;
    // Classes other than 9, 12 and 15 get no suffix.
    if (strandClass == 9) out += '3';
    if (strandClass == 12) out += '4';
    if (strandClass == 15) out += '5';
}

void CBase_SGT::CollectLayerMarks(SectionBarLayer& layer) {
    layer.markCount = 0;
    const int bars = std::clamp(layer.barCount, 0, SectionBarLayer::kMaxBars);
    for (int i = 0; i < bars; ++i) {
        const int32_t mark = layer.bars[std::size_t(i)].mark;
        const auto end = layer.marks.begin() + layer.markCount;
        // Searching only the part filled so far keeps the first-seen order without repeats: marks
        // 3, 1, 3, 2 give 3, 1, 2.
        if (std::find(layer.marks.begin(), end, mark) == end) layer.marks[std::size_t(layer.markCount++)] = mark;
    }
}

// ---- leaders -------------------------------------------------------------------------------------

void CBase_SGT::BeginUpright(float& x, float& y) {
    // Leaves a PushSettings open that the caller has to close. The point is converted before
    // origin, scale and angle are reset, because afterwards ToDrawing could no longer apply the
    // caller's placement. Later drawing calls then take drawing coordinates, and text stays level.
    PushSettings();
    colour = annotationColour;
    ToDrawing(x, y);
    originX = originY = 0;
    scale = textScale = widthScale = 1;
    angle = 0;
}

void CBase_SGT::LeaderCircle(float x, float y, int number) {
    const float h = dimTextHeight;
    Circle(x, y, 2.5f * paperScale, 1);
    const std::string text = std::to_string(number);
    Text(x - float(text.size()) * h / 2, y - h / 2, h, 0, text.c_str());
}

void CBase_SGT::MarkLeader(float x, float y, float dx, float dy, float len, int mark, const char* text) {
    BeginUpright(x, y);
    const float s = paperScale;
    dx *= s;
    dy *= s;
    len *= s;
    const float x1 = x + dx, y1 = y + dy;
    const float r = 2.5f * s;
    const float h = dimTextHeight;
    Line(x, y, x1, y1, 1);
    const float tw = std::max(sgt::textChars(text) * h, 10 * s);
    // The sign of len picks the side of the shelf, which is as long as len and the text width
    // together. With s = 1, len = 5, tw = 10 and x1 = 0 it ends at 15, the text starts at 5 and
    // the circle is centred at 17.5, touching the shelf's end.
    if (len > 0.00001f) {
        const float x2 = x1 + len + tw;
        Line(x1, y1, x2, y1, 1);
        if (!sectionTextEmpty(text)) Text(x2 - tw, y1 + dimTextGap, h, 0, text);
        if (mark >= 1) LeaderCircle(x2 + r, y1, mark);
    } else if (len < -0.00001f) {
        const float x2 = x1 + len - tw;
        Line(x1, y1, x2, y1, 1);
        if (!sectionTextEmpty(text)) Text(x2 + s, y1 + dimTextGap, h, 0, text);
        if (mark >= 1) LeaderCircle(x2 - r, y1, mark);
    } else if (mark >= 1) {
        // Without a shelf the circle continues the leader's own direction, its centre one radius
        // past the end, and the text is not drawn.
        const double l = std::hypot(double(dx), double(dy));
        const double t = LineAngle2d(0, 0, dx, dy);
        LeaderCircle(float(x + (l + r) * std::cos(t)), float(y + (l + r) * std::sin(t)), mark);
    }
    PopSettings();
}

void CBase_SGT::GroupLeader(float x, float y, int n, float* barX, float* barY, float leaderAngle, int mode, int flip,
                            int mark, const char* text) {
    if (mode < 1 || mode > 4 || n < 1 || barX == nullptr || barY == nullptr) return;
    // Converts the caller's arrays in place, and has to come before BeginUpright resets the
    // placement.
    for (int i = 0; i < n; ++i) ToDrawing(barX[i], barY[i]);
    BeginUpright(x, y);
    const float s = paperScale;
    const float r = 2.5f * s;
    const float g = 5 * s;
    const float h = dimTextHeight;
    const float tw = std::max(sgt::textChars(text) * h, 10 * s);
    // Modes 1 and 3 collect on a vertical line with the mark at its bottom or top, modes 2 and 4
    // on a horizontal line with the mark at its right or left.
    const bool vertical = mode == 1 || mode == 3;
    double alpha = leaderAngle;
    const double sinAlpha = std::sin(alpha * sgt::kPi / 180.0);
    // A leader parallel to the collector would not meet it, and tan or the division by sin would
    // blow up. Such angles fall back to 0 for a vertical collector and to 90 for a horizontal one.
    if (vertical && std::fabs(std::fabs(sinAlpha) - 1) < 0.0001) alpha = 0;
    if (!vertical && std::fabs(sinAlpha) < 0.0001) alpha = 90;

    float lo = 1e30f, hi = -1e30f;  // extreme leader ends along the collector
    for (int i = 0; i < n; ++i) {
        double beta;
        float ex, ey;
        if (vertical) {
            const double dx = x - barX[i];
            // For angles between 0 and 90 the leader slopes towards the mark's end from either
            // side of the collector; flip = 1 reverses that. Mode 1 with alpha 45 and a bar at (0,
            // 10) gives beta -45 for x = 20 and -135 for x = -20, and ey = -10 both times.
            beta = mode == 1 ? (dx > 0 ? -alpha : alpha - 180) : (dx > 0 ? alpha : 180 - alpha);
            if (flip == 1) beta = -beta;
            ex = x;
            ey = float(barY[i] + dx * std::tan(beta * sgt::kPi / 180.0));
            lo = std::min(lo, ey);
            hi = std::max(hi, ey);
        } else {
            const double dy = y - barY[i];
            // The same rule along x: in mode 2 with alpha 45, a bar 5 above or below the collector
            // meets it 5 to the right.
            beta = mode == 2 ? (dy > 0 ? alpha : 180 - alpha) : (dy > 0 ? 180 - alpha : alpha);
            if (flip == 1) beta = -beta;
            const double b = beta * sgt::kPi / 180.0;
            ex = float(barX[i] + dy / std::sin(b) * std::cos(b));
            ey = y;
            lo = std::min(lo, ex);
            hi = std::max(hi, ex);
        }
        Line(barX[i], barY[i], ex, ey, 1);
    }
    const bool hasText = !sectionTextEmpty(text);
    // The mark moves outwards if needed, to stand a gap and a radius past the last leader end, and
    // the collector stops at the circle's edge. In mode 2 with s = 1 and hi = 100, x = 95 becomes
    // 107.5 and the line ends at 105.
    switch (mode) {
    case 1:
        y = std::min(y, lo - r - g);
        Line(x, hi, x, y + r, 1);
        if (hasText) Text(x - dimTextGap, y + r + s, h, 90, text);
        break;
    case 2:
        x = std::max(x, hi + r + g);
        Line(lo, y, x - r, y, 1);
        if (hasText) Text(x - r - tw, y + dimTextGap, h, 0, text);
        break;
    case 3:
        y = std::max(y, hi + r + g);
        Line(x, lo, x, y - r, 1);
        if (hasText) Text(x - dimTextGap, y - r - tw, h, 90, text);
        break;
    default:
        x = std::min(x, lo - r - g);
        Line(x + r, y, hi, y, 1);
        if (hasText) Text(x + r + s, y + dimTextGap, h, 0, text);
        break;
    }
    if (mark > 0) LeaderCircle(x, y, mark);
    PopSettings();
}

// ---- other marks ----------------------------------------------------------------------------------

void CBase_SGT::CrossTie(float x1, float y1, float x2, float y2, int mirrored) {
    const double m = (double(rebarDotDiameter) + rebarLineWidth) / 2;
    const double l = Distance2f(x1, y1, x2, y2);
    // The square of the leg that passes the two bars on opposite sides, at distance m from their
    // centres: l = 10 and m = 3 give 64, so half becomes 4.
    const double inside = l * l - 4 * m * m;
    // Bars closer than the hooks allow have no tie.
    if (!(inside >= 0)) return;
    const double half = std::sqrt(inside) / 2;
    const double sign = mirrored == 1 ? -1 : 1;
    const double local[6][2] = {{-half + m, 2 * m}, {-half - m, 2 * m}, {-half - m, 0},
                                {half + m, 0},      {half + m, -2 * m}, {half - m, -2 * m}};
    // The angle between the leg and the line through the bar centres, about 36.9 degrees for m = 3
    // and half = 4. Mirroring has to flip both this tilt and the local y below, or the hooks would
    // miss the bars.
    const double tilt = half > 0 ? std::atan(m / half) : sgt::kPi / 2;
    const double theta = LineAngle2d(x1, y1, x2, y2) + sign * tilt;
    float px[6], py[6];
    for (int i = 0; i < 6; ++i) {
        const auto p = sgt::turnAndMove(local[i][0], sign * local[i][1], theta, (x1 + x2) / 2.0, (y1 + y2) / 2.0);
        px[i] = p[0];
        py[i] = p[1];
    }
    RebarPolyline(6, px, py);
}

void CBase_SGT::AxisBubble(float x1, float y1, float x2, float y2, const char* text) {
    BeginUpright(x1, y1);
    ToDrawing(x2, y2);
    const float bigR = 4 * paperScale;
    const float h = dimTextHeight;
    Line(x1, y1, x2, y2, 1);
    const double l = Distance2f(x1, y1, x2, y2);
    const double t = LineAngle2d(x1, y1, x2, y2);
    // The centre lies one radius past the line's end, so the line stops on the circle.
    const float cx = float(x1 + (l + bigR) * std::cos(t));
    const float cy = float(y1 + (l + bigR) * std::sin(t));
    Circle(cx, cy, bigR, 1);
    if (!sectionTextEmpty(text)) {
        const float tw = g_textEngine.TextWidth(text, h, 0.75f);
        Text(cx - tw / 2, cy - h / 2, h, 0, text);
    }
    PopSettings();
}

void CBase_SGT::BarLabelAlong(float x1, float y1, float x2, float y2, int mark, int n, int i, const char* text,
                              float offset) {
    if (n == 0) return;
    const double l = Distance2f(x1, y1, x2, y2);
    const double t = LineAngle2d(x1, y1, x2, y2);
    // The label starts at i of n equal parts: l = 20, i = 1, n = 4 gives 5. The circle sits one
    // radius back from there and one radius up.
    const double u = l * i / n;
    const float r = 2.5f * paperScale;
    const auto at = sgt::turnAndMove(u, offset, t, x1, y1);
    const auto centre = sgt::turnAndMove(u - r, r + offset, t, x1, y1);
    PushSettings();
    colour = annotationColour;
    Text(at[0], at[1], dimTextHeight, float(t * 180.0 / sgt::kPi), text);
    CircledNumber(centre[0], centre[1], float(t * 180.0 / sgt::kPi), mark);
    PopSettings();
}

void CBase_SGT::CircledNumber(float x, float y, float numberAngle, int number) {
    const float h = dimTextHeight;
    const std::string text = std::to_string(number);
    // The text's start is turned about the centre together with the text, which keeps the number
    // centred at any angle.
    const auto at = sgt::turnAndMove(-float(text.size()) * h / 2, -h / 2, numberAngle * sgt::kPi / 180.0, x, y);
    PushSettings();
    colour = annotationColour;
    Circle(x, y, 2.5f * paperScale, 1);
    Text(at[0], at[1], h, numberAngle, text.c_str());
    PopSettings();
}

// ---- the section ----------------------------------------------------------------------------------

int CBase_SGT::ReinforcedSection(float x, float y, float m, float width, float height, float a, float b, float c,
                                 float d, int leftBreak, int rightBreak, const char* name, SectionSide* top,
                                 SectionSide* bottom, SectionSide* left, SectionSide* right,
                                 const SectionStirrup* stirrup) {
    // m divides the scale below, so zero, a negative or NaN returns before any setting is pushed.
    if (!(m > 0)) return 0;
    ToDrawing(x, y);
    PushSettings();
    originX = x;
    originY = y;
    const float s = paperScale;
    // With paperScale 1 and m = 20, a width of 400 is drawn 20 wide.
    const float k = s / m;
    const float w = width * k, h = height * k;
    a *= k;
    b *= k;
    c *= k;
    d *= k;

    // Outline with the flanges along the top.
    if (b > 1 && a > 1) {
        // The test uses the scaled sizes: a flange of 1 drawing unit or less in either direction
        // is left out and the side runs straight up.
        Line(0, 0, 0, h - b, 1);
        Line(0, h - b, -a, h - b, 1);
        Line(0, h, -a, h, 1);
        if (leftBreak != 0) BreakLineStd(-a, h - b, -a, h); else Line(-a, h - b, -a, h, 1);
    } else {
        Line(0, 0, 0, h, 1);
    }
    if (d > 1 && c > 1) {
        Line(w, 0, w, h - d, 1);
        Line(w, h - d, w + c, h - d, 1);
        Line(w, h, w + c, h, 1);
        if (rightBreak != 0) BreakLineStd(w + c, h - d, w + c, h); else Line(w + c, h - d, w + c, h, 1);
    } else {
        Line(w, 0, w, h, 1);
    }
    Line(0, 0, w, 0, 1);
    Line(0, h, w, h, 1);

    AxisBubble(w / 2, 1.1f * h, w / 2, -15 * s, name);
    const float bar = rebarLineWidth;
    StirrupCentred(w - 3 * bar, h - 3 * bar, w / 2, h / 2, 0, 0);
    if (stirrup != nullptr) {
        std::string label;
        FormatStirrup(label, stirrup->grade, stirrup->diameter, stirrup->spacing);
        MarkLeader(w - 1.5f * bar, h / 4, 5, 0, 5, stirrup->mark, label.c_str());
    }

    // Bars side by side: layer 0 from the start to the end corner, further
    // layers one dot diameter further inside.
    const float dot = rebarDotDiameter;
    // The stirrup lies 1.5 bar inside the outline. Half its line width and the dot's radius on top
    // of that set the outer bars against its inner face.
    const float e = 2 * bar + dot / 2;
    struct SideRun {
        SectionSide* side;
        std::array<float, 4> run;    // start x, y, end x, y of layer 0
        std::array<float, 2> inward; // shift of each further layer
        int labelledLayers;
        bool topOrBottom;
        bool isTop;
        bool isLeft;
    };
    const SideRun runs[4] = {
        {top, {e, h - e, w - e, h - e}, {0, -dot}, 2, true, true, false},
        {bottom, {e, e, w - e, e}, {0, dot}, 2, true, false, false},
        {left, {e, e, e, h - e}, {dot, 0}, 1, false, false, true},
        {right, {w - e, e, w - e, h - e}, {-dot, 0}, 1, false, false, false},
    };
    for (const SideRun& run : runs) {
        if (run.side == nullptr) continue;
        SectionSide& side = *run.side;
        // Written back to the caller's data. At least 2 positions keep the division by positions -
        // 1 below from being one by zero.
        side.positions = std::max(side.positions, 2);
        std::array<float, 4> line = run.run;
        for (std::size_t j = 0; j < side.layers.size(); ++j) {
            // The shift follows the layer's index, so an empty layer still takes up its depth.
            if (j > 0) {
                line[0] += run.inward[0];
                line[1] += run.inward[1];
                line[2] += run.inward[0];
                line[3] += run.inward[1];
            }
            SectionBarLayer& layer = side.layers[j];
            const int bars = std::clamp(layer.barCount, 0, SectionBarLayer::kMaxBars);
            std::array<std::array<float, 2>, SectionBarLayer::kMaxBars> at{};
            for (int i = 0; i < bars; ++i) {
                // Of 5 positions, position 1 gives f = 0.25. A position out of range goes to the
                // nearer corner.
                const int q = std::clamp(layer.bars[std::size_t(i)].position, 0, side.positions - 1);
                const float f = float(q) / float(side.positions - 1);
                at[std::size_t(i)] = {line[0] + (line[2] - line[0]) * f, line[1] + (line[3] - line[1]) * f};
                RebarDotAt(at[std::size_t(i)][0], at[std::size_t(i)][1], 0, 0);
            }
            CollectLayerMarks(layer);
            // Deeper layers keep their dots and collected marks and lose only the leaders.
            if (int(j) >= run.labelledLayers) continue;
            float tx, ty, leaderAngle;
            int mode;
            if (run.topOrBottom) {
                tx = w + 20 * s;
                // The second layer's leaders collect further out and at a steeper angle than the
                // first layer's, which keeps the two collectors apart.
                ty = run.isTop ? h + (j == 0 ? 5 : 12) * s : -(j == 0 ? 5.0f : 12.0f) * s;
                leaderAngle = j == 0 ? 45 : 60;
                mode = 2;
            } else {
                tx = run.isLeft ? -23 * s : w + 23 * s;
                ty = h / 2;
                leaderAngle = 60;
                mode = run.isLeft ? 4 : 2;
            }
            for (int mi = 0; mi < layer.markCount; ++mi) {
                const int32_t mark = layer.marks[std::size_t(mi)];
                // Filled anew for each mark, because GroupLeader overwrites the points it gets.
                float gx[SectionBarLayer::kMaxBars], gy[SectionBarLayer::kMaxBars];
                int n = 0;
                const SectionBar* last = nullptr;
                for (int i = 0; i < bars; ++i) {
                    if (layer.bars[std::size_t(i)].mark != mark) continue;
                    gx[n] = at[std::size_t(i)][0];
                    gy[n] = at[std::size_t(i)][1];
                    ++n;
                    last = &layer.bars[std::size_t(i)];
                }
                std::string label;
                // The mark was collected from these same bars, so n is at least 1 and last is set.
                // Grade and diameter come from the last bar with the mark, so the label holds for
                // the group only if its bars agree in both.
                FormatBarGroup(label, n, last->grade, last->diameter);
                GroupLeader(tx, ty, n, gx, gy, leaderAngle, mode, 0, mark, label.c_str());
            }
        }
    }

    dimExtLength1 = dimExtLength2 = 7 * s;
    // The drawn length is scaled, so the text is passed in: h / k gives back the caller's height.
    // The last argument points the extension lines at the section, to the right here and upwards
    // for the width below.
    DimAlignedText(-25 * s, 0, -25 * s, h, FormatNumber(h / k, 0).c_str(), 1, 0);
    DimAlignedText(0, -30 * s, w, -30 * s, FormatNumber(w / k, 0).c_str(), 1, 1);
    return PopSettings();
}

}  // namespace drawing
