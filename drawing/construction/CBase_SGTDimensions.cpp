// Dimensions of the construction-drawing writer: ticked dimensions drawn from
// lines, and DIMENSION entities through a dimension style. Both leave the
// current colour at the annotation colour.

#include "drawing/construction/CBase_SGT.h"

#include "drawing/construction/SgtGeometry.h"
#include "drawing/DlgPrompt.h"
#include "drawing/PlaneGeometry.h"
#include "drawing/model/AcadDimension.h"
#include "drawing/model/AcadEntities.h"
#include "drawing/view/TextEngine.h"

#include <cmath>

namespace drawing {

namespace {

// Draws dimensions along two separate paths. DimLinearValue, DimAligned, DimAlignedText and
// DimChain reduce their input to start, length, angle and text and end in DimLinear, which builds
// the figure along the x axis and then turns it into place. The DimEntity methods end in
// StyledDimension, which looks up the style, converts the points to drawing coordinates and adds
// an entity. Where two points are given their order matters, because the angle runs from the first
// to the second.
constexpr float kDimTickFactor = 0.7071068f;

// Degrees brought into [0, 360).
double normaliseDimDegrees(double degrees) {
    // Whole turns are added or taken off: -90 becomes 270 and 450 becomes 90.
    double r = degrees * sgt::kPi / 180.0;
    while (r < 0) r += 2 * sgt::kPi;
    while (r >= 2 * sgt::kPi) r -= 2 * sgt::kPi;
    return r * 180.0 / sgt::kPi;
}

}  // namespace

void CBase_SGT::DimLinear(float x, float y, float length, const char* text, float dimAngle, int textSide,
                          int extSide) {
    // Too short a length returns before the colour changes. A negative length passes and runs the
    // figure the other way.
    if (std::fabs(length) < 0.0001f) return;
    colour = annotationColour;
    const float a = float(normaliseDimDegrees(dimAngle));
    const float l = length;
    const float e1 = dimExtLength1, e2 = dimExtLength2, o = dimExtOvershoot;
    // Half the tick's extent along each axis at 45 degrees, so the stroke from (-t, -t) to (t, t)
    // is dimTickSize long.
    const float t = 0.5f * dimTickSize * kDimTickFactor;
    // Segments in the dimension's frame: two extension lines, the dimension
    // line, then the two ticks.
    float seg[5][4] = {
        {0, -e1, 0, o}, {l, -e2, l, o}, {0, 0, l, 0}, {-t, -t, t, t}, {l - t, -t, l + t, t},
    };
    // By default the extension lines reach down by e1 and e2 and overshoot upwards by o; this
    // turns both over to the other side.
    if (extSide != 0) {
        seg[0][1] = -o;
        seg[0][3] = e1;
        seg[1][1] = -o;
        seg[1][3] = e2;
    }
    const float w = g_textEngine.TextWidth(text, dimTextHeight, 0.75f);
    const float c = l / 2 - w / 2;
    const float g = dimTextGap;
    const float h = dimTextHeight;
    float tx = c;
    // Both sides keep the same clearance: with gap 1 and height 3 the text starts at 1 above the
    // line or at -4 below it.
    float ty = textSide != 0 ? g : -g - h;
    // Only text that does not fit the line is moved, and a placement bit then overrides textSide.
    // The first bit found in the order 8, 4, 1, 2 wins, so 5 acts as 4.
    if (!(l > w) && dimTextPlacement != 0) {
        // Slightly more than the tick's reach t, by a factor of 0.6 against 0.5, so text beside
        // the line clears the tick.
        const float outside = 0.6f * dimTickSize * kDimTickFactor;
        if (dimTextPlacement & 8) {
            ty = -dimExtOvershoot - g - h;
        } else if (dimTextPlacement & 4) {
            ty = g + h;
        } else if (dimTextPlacement & 1) {
            tx = -w - outside;
            ty = g;
        } else if (dimTextPlacement & 2) {
            tx = l + outside;
            ty = g;
        }
    }
    // Lower by the line offset, turn by the angle and move to (x, y).
    const double r = a * sgt::kPi / 180.0;
    const double cs = std::cos(r), sn = std::sin(r);
    auto place = [&](float px, float py) {
        // Taken off before the turn, so the offset stays square to the dimension line: at 90
        // degrees an offset of 5 moves the figure 5 to the right.
        py -= dimLineOffset;
        return std::array<float, 2>{float(px * cs - py * sn + x), float(px * sn + py * cs + y)};
    };
    for (int i = 0; i < 5; ++i) {
        const auto p = place(seg[i][0], seg[i][1]);
        const auto q = place(seg[i][2], seg[i][3]);
        if (i < 3) {
            Line(p[0], p[1], q[0], q[1], 1);
        } else {
            WideLine(p[0], p[1], q[0], q[1], dimTickWidth, dimTickWidth, 1);
        }
    }
    const auto tp = place(tx, ty);
    Text(tp[0], tp[1], dimTextHeight, a, text);
}

void CBase_SGT::DimLinearValue(float x, float y, float length, float dimAngle, int textSide, int extSide) {
    DimLinear(x, y, length, FormatNumber(length, dimPrecision).c_str(), dimAngle, textSide, extSide);
}

void CBase_SGT::DimAligned(float x1, float y1, float x2, float y2, int textSide, int extSide) {
    const float l = Distance2f(x1, y1, x2, y2);
    DimAlignedText(x1, y1, x2, y2, FormatNumber(l, dimPrecision).c_str(), textSide, extSide);
}

void CBase_SGT::DimAlignedText(float x1, float y1, float x2, float y2, const char* text, int textSide,
                               int extSide) {
    const float l = Distance2f(x1, y1, x2, y2);
    // From (10, 0) to (0, 0) this is 180, which turns the text and both sides over.
    const float a = float(LineAngle2d(x1, y1, x2, y2) * 180.0 / sgt::kPi);
    DimLinear(x1, y1, l, text, a, textSide, extSide);
}

void CBase_SGT::DimChain(int n, const float* x, const float* y, int reverse, int textSide, int extSide) {
    if (x == nullptr || y == nullptr) return;
    for (int i = 1; i < n; ++i) {
        // Reversing swaps the ends within each pair, not the order of the pairs, and so puts text
        // and extension lines on the other side.
        if (reverse != 0) {
            DimAligned(x[i], y[i], x[i - 1], y[i - 1], textSide, extSide);
        } else {
            DimAligned(x[i - 1], y[i - 1], x[i], y[i], textSide, extSide);
        }
    }
}

ACAD_DIMENSION* CBase_SGT::StyledDimension(int dimType, float x1, float y1, float x2, float y2, float x3, float y3,
                                           float x4, float y4, const char* text, const char* styleName) {
    const int index = styleName != nullptr ? FindDimStyleIndex(styleName) : -1;
    if (index < 0) {
        ShowPromptF(0, "没有找到尺寸样式%s!", styleName != nullptr ? styleName : "");
        return nullptr;
    }
    ACAD_DIMSTYLE& style = dimStyles[std::size_t(index)];
    // Written into the shared style table, so it stays set for later uses of this style.
    style.DIMSCALE = textScale;
    // Angle and length are taken before ToDrawing overwrites the points. The text therefore shows
    // the length in the caller's units, and the current angle has to be added by hand: 300 plus 90
    // gives 30.
    const double a = normaliseDimDegrees(sgt::toDegrees(LineAngle2d(x1, y1, x2, y2)) + angle);
    const float l = Distance2f(x1, y1, x2, y2);
    const std::string measured = text != nullptr ? text : FormatNumber(l, style.DIMDEC);
    colour = annotationColour;
    ToDrawing(x1, y1);
    ToDrawing(x2, y2);
    ToDrawing(x3, y3);
    ToDrawing(x4, y4);
    return AddDimension(styleName, x3, y3, 0, x4, y4, 0, 0, 0, 0, dimType, measured.c_str(), x1, y1, 0, x2, y2, 0, 0, 0,
                        0, 0, 0, 0, 0, a, paperScale, 1, "TC", layer.c_str(), colour.c_str(), lineType.c_str());
}

ACAD_DIMENSION* CBase_SGT::DimEntity(float x1, float y1, float x2, float y2, float x3, float y3, const char* text,
                                     const char* styleName) {
    // The third point serves both as the place of the dimension line and as that of the text.
    return StyledDimension(1, x1, y1, x2, y2, x3, y3, x3, y3, text, styleName);
}

ACAD_DIMENSION* CBase_SGT::DimEntityAligned(float x1, float y1, float x2, float y2, const char* styleName,
                                            const char* text, int, int) {
    // The dimension line runs through the measured points, the text at their middle.
    return StyledDimension(0, x1, y1, x2, y2, x2, y2, (x1 + x2) / 2, (y1 + y2) / 2, text, styleName);
}

ACAD_DIMENSION* CBase_SGT::DimEntityAtAngle(float x, float y, float length, const char* styleName,
                                            const char* text, float dimAngle, int a, int b) {
    const auto end = sgt::turnAndMove(length, 0, sgt::toRadians(dimAngle), x, y);
    return DimEntityAligned(x, y, end[0], end[1], styleName, text, a, b);
}

void CBase_SGT::DimEntityChain(int n, const float* x, const float* y, const char* styleName, int reverse, int a,
                               int b) {
    if (x == nullptr || y == nullptr) return;
    // The null text makes each entity show its own measured length. An unknown style prompts once
    // per pair.
    for (int i = 1; i < n; ++i) {
        if (reverse != 0) {
            DimEntityAligned(x[i], y[i], x[i - 1], y[i - 1], styleName, nullptr, a, b);
        } else {
            DimEntityAligned(x[i - 1], y[i - 1], x[i], y[i], styleName, nullptr, a, b);
        }
    }
}

}  // namespace drawing
