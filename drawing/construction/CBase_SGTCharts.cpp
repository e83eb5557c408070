// Charts of the construction-drawing writer: a frame with a grey grid at
// one-digit steps, curves and step curves plotted into it, and the value
// curve with its limit line.

#include "drawing/construction/CBase_SGT.h"

#include "drawing/NumericLocale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace drawing {

namespace {

// Maps data linearly onto a rectangle of the drawing and draws axes, grid and curves in it.
// ChartCurve and ChartStepCurve plot through ChartScale, whose factors match those that ChartFrame
// works out for itself, so curve and grid line up only when both get the same limits and sizes. An
// axis exchange is done in two places, by swapped arguments to the frame and by swapped formulas
// in the scale, and the two must change together. ValueCurve stands apart: it clamps its values,
// plots them around a base line and multiplies its coordinates by 1000.
constexpr float kChartMinRange = 0.00001f;

// The step rounded to one significant digit by printing it with "%.0e".
double oneDigitStep(double step) {
    char text[64];
    ScopedCLocale cLocale;
    // One digit gives round tick values: 2.34 prints as 2e+00 and becomes 2, 0.026 prints as 3e-02
    // and becomes 0.03.
    std::snprintf(text, sizeof text, "%.0e", step);
    return StrToDoubleC(text);
}

// The label decimals of an axis: 0, 1, 3, 4 or 5 as set, anything else 2.
int chartLabelDecimals(int decimals) {
    return decimals == 0 || decimals == 1 || (decimals >= 3 && decimals <= 5) ? decimals : 2;
}

// The chart's plot point of (x, y), axes exchanged when asked.
struct ChartScale {
    float x0, y0, xmin, ymin, kx, ky;
    int exchange;
    std::array<float, 2> plot(float x, float y) const {
        // Each factor stays with its quantity and only the direction changes: with kx = 2, ky = 10
        // and zero minima, (3, 4) lands 40 right of x0 and 6 above y0.
        if (exchange != 0) return {x0 + (y - ymin) * ky, y0 + (x - xmin) * kx};
        return {x0 + (x - xmin) * kx, y0 + (y - ymin) * ky};
    }
};

ChartScale chartScaleOf(float x0, float y0, float xmin, float xmax, float ymin, float ymax, float width,
                        float height, int exchange) {
    // Equal or reversed limits fall back to a range of 0.00001, which avoids a division by zero
    // and a negative factor.
    const float rx = std::max(xmax - xmin, kChartMinRange);
    const float ry = std::max(ymax - ymin, kChartMinRange);
    return {x0, y0, xmin, ymin, width / rx, height / ry, exchange};
}

}  // namespace

void CBase_SGT::ChartFrame(float x0, float y0, float xmin, float xmax, float ymin, float ymax, float width,
                           float height, int nx, int ny, const char* topTitle, const char* leftTitle) {
    nx = std::max(nx, 1);
    ny = std::max(ny, 1);
    const float rx = std::max(xmax - xmin, kChartMinRange);
    const float ry = std::max(ymax - ymin, kChartMinRange);
    const float kx = width / rx;
    const float ky = height / ry;
    const float th = 0.3f * (height > width ? width : height) / float(ny);

    // One axis: its grid lines and labels at the steps inside [lo, hi].
    auto axis = [&](float lo, float hi, double step, int divisions, int decimals, bool vertical) {
        // Tick indices in double: a large ratio of minimum to step stays exact.
        const double j0 = std::trunc(double(lo) / step) - 1;
        // Starts one multiple below the truncated one and lets the range test drop what lies
        // outside: for 0 to 10 with step 2 and 5 divisions the candidates run from -2 to 16, and 0
        // to 10 are drawn. Reversed limits leave no tick.
        for (int j = 0; j < 2 * divisions; ++j) {
            const double v = (j0 + j) * step;
            if (v < lo || v > hi) continue;
            const float d = float(v - lo);
            const std::string label = FormatNumber(v, chartLabelDecimals(decimals));
            if (vertical) {
                PushSettings();
                SetColor("8");
                Line(x0 + d * kx, y0, x0 + d * kx, y0 + height, 1);
                PopSettings();
                Text(x0 + d * kx, y0 - 2 * th, th, 0, label.c_str());
            } else {
                PushSettings();
                SetColor("8");
                Line(x0, y0 + d * ky, x0 + width, y0 + d * ky, 1);
                PopSettings();
                Text(x0 + width + th, y0 + d * ky, th, 0, label.c_str());
            }
        }
    };
    // The decimals belong to the direction on paper, so with exchanged axes chartDecimalsX formats
    // the y values.
    axis(xmin, xmax, oneDigitStep(rx / float(nx)), nx, chartDecimalsX, true);
    axis(ymin, ymax, oneDigitStep(ry / float(ny)), ny, chartDecimalsY, false);

    MoveTo(x0, y0);
    LineRel(width, 0);
    LineRel(0, height);
    LineRel(-width, 0);
    LineRel(0, -height);

    PushSettings();
    SetTextStyle("HZ");
    // Titles are centred by an estimate of 0.8 * th per byte, half of it taken off the middle: 10
    // bytes shift the start by 4 * th. strlen counts bytes, so a multi-byte character counts more
    // than once.
    const float top = topTitle != nullptr ? float(std::strlen(topTitle)) : 0.0f;
    const float left = leftTitle != nullptr ? float(std::strlen(leftTitle)) : 0.0f;
    if (topTitle != nullptr) Text(x0 + 0.5f * width - 0.4f * th * top, y0 + height + th, 2 * th, 0, topTitle);
    if (leftTitle != nullptr) Text(x0 - th, y0 + 0.5f * height - 0.4f * th * left, 2 * th, 90, leftTitle);
    PopSettings();
}

void CBase_SGT::ChartCurve(float x0, float y0, int n, const float* x, const float* y, float xmin, float xmax,
                           float ymin, float ymax, float width, float height, int nx, int ny, const char* xTitle,
                           const char* yTitle, int frame, int curve, int exchange) {
    if (frame != 0) {
        if (exchange != 0) {
            ChartFrame(x0, y0, ymin, ymax, xmin, xmax, height, width, ny, nx, yTitle, xTitle);
        } else {
            ChartFrame(x0, y0, xmin, xmax, ymin, ymax, width, height, nx, ny, xTitle, yTitle);
        }
    }
    if (curve == 0 || x == nullptr || y == nullptr) return;
    const ChartScale chart = chartScaleOf(x0, y0, xmin, xmax, ymin, ymax, width, height, exchange);
    // Nothing is clipped: points outside the limits land outside the frame. Fewer than two points
    // draw nothing.
    for (int i = 0; i + 1 < n; ++i) {
        const auto p = chart.plot(x[i], y[i]);
        const auto q = chart.plot(x[i + 1], y[i + 1]);
        MoveTo(p[0], p[1]);
        LineTo(q[0], q[1]);
    }
}

void CBase_SGT::ChartStepCurve(float x0, float y0, int n, const float* x, const float* before, const float* after,
                               float xmin, float xmax, float ymin, float ymax, float width, float height, int nx,
                               int ny, const char* xTitle, const char* yTitle, int frame, int curve, int exchange) {
    ChartCurve(x0, y0, 0, nullptr, nullptr, xmin, xmax, ymin, ymax, width, height, nx, ny, xTitle, yTitle, frame, 0,
               exchange);
    if (curve == 0 || x == nullptr || before == nullptr || after == nullptr) return;
    const ChartScale chart = chartScaleOf(x0, y0, xmin, xmax, ymin, ymax, width, height, exchange);
    auto segment = [&](float xa, float ya, float xb, float yb) {
        const auto p = chart.plot(xa, ya);
        const auto q = chart.plot(xb, yb);
        MoveTo(p[0], p[1]);
        LineTo(q[0], q[1]);
    };
    for (int i = 0; i + 1 < n; ++i) {
        // A vertical jump at x[i], then a straight line to the next arrival value: x {0, 2},
        // before {0, 5}, after {3, 7} gives (0, 0) to (0, 3) and (0, 3) to (2, 5).
        segment(x[i], before[i], x[i], after[i]);
        segment(x[i], after[i], x[i + 1], before[i + 1]);
    }
}

int CBase_SGT::ValueCurve(const float params[6], const std::vector<float>& x, const std::vector<float>& values) {
    const float labelFactor = params[0];
    const float limitValue = params[1];
    const float xOffset = params[2];
    const float baseY = params[3];
    const float clampValue = params[4];
    const float halfHeight = params[5];
    const std::size_t n = std::min(x.size(), values.size());
    // A clamp value <= 0 has no range to plot in (and would divide by zero).
    if (n < 2 || !(clampValue > 0)) return 0;

    // clampValue maps to halfHeight: with clampValue 50, halfHeight 2 and baseY 1, a value of 80
    // counts as 50 and lands at 3, which is drawn at 3000.
    auto plotY = [&](float v) { return std::clamp(v, -clampValue, clampValue) * halfHeight / clampValue + baseY; };
    auto plotX = [&](float ax) { return ax + xOffset; };
    const float labelHeight = halfHeight / 8 * 1000;
    auto label = [&](std::size_t i) {
        const float y = plotY(values[i]);
        // Values on the base line, such as zero, get no label.
        if (!(std::fabs(y - baseY) > 1e-7f)) return;
        const float clamped = std::clamp(values[i], -clampValue, clampValue);
        Text(plotX(x[i]) * 1000, y * 1000, labelHeight, 0, FormatNumber(clamped * labelFactor, 2).c_str());
    };

    label(0);
    for (std::size_t i = 1; i < n; ++i) {
        Line(plotX(x[i - 1]) * 1000, plotY(values[i - 1]) * 1000, plotX(x[i]) * 1000, plotY(values[i]) * 1000, 1);
        if (i + 1 < n) {
            const float p = plotY(values[i - 1]);
            const float c = plotY(values[i]);
            const float q = plotY(values[i + 1]);
            // Compared after clamping and with equality allowed on one side, so a plateau is
            // labelled at both ends and not between: with clampValue 50, the values 20, 60, 70,
            // 80, 10 get labels at 60 and 80, both printing the clamped 50 times the factor.
            const bool peak = (c > p && c >= q) || (c >= p && c > q);
            const bool valley = (p > c && q >= c) || (p >= c && q > c);
            if (peak || valley) label(i);
        }
    }
    label(n - 1);

    if (limitValue == 0) return 1;
    PushSettings();
    const float first = plotX(x[0]) * 1000;
    const float last = plotX(x[n - 1]) * 1000;
    // The line is clamped like the curve, while its label prints the unclamped limit.
    const float limitY = plotY(limitValue);
    SetColor("1");
    Line(first, limitY * 1000, last, limitY * 1000, 1);
    SetColor("3");
    Text((first + last) / 2, (limitY - halfHeight / 16) * 1000, labelHeight, 0,
         FormatNumber(limitValue * labelFactor, 2).c_str());
    PopSettings();
    return 1;
}

}  // namespace drawing
