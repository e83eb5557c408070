/*
 * Draws in local coordinates: a primitive maps its points with ToDrawing (turn, scale, shift) and
 * hands them to an Add call with the current layer and, for most kinds, colour and line type. The
 * pen and the shapes build on these primitives and stay local, so that a point is mapped once. The
 * settings form one record, SgtSettings, which the reset, the stack and TakeSettings copy as a
 * whole. SetPaperScale works out text heights, line widths and mark sizes from the line width
 * base, so the width grade has to be chosen before it.
 */
#include "drawing/construction/CBase_SGT.h"

#include "drawing/construction/SgtGeometry.h"
#include "drawing/DlgPrompt.h"
#include "drawing/NumericLocale.h"
#include "drawing/model/AcadEntities.h"
#include "drawing/model/AcadHatch.h"
#include "drawing/model/DxfLineIo.h"
#include "drawing/view/TextEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace drawing {

namespace {

// Text fields are 100-byte buffers: a value of 99 or more characters is refused.
constexpr std::size_t kSgtTextLimit = 99;

// A refused text leaves the field as it was and gives the caller no sign; 98 characters is the
// longest accepted.
void setSgtText(std::string& field, const char* text) {
    if (text == nullptr || std::strlen(text) >= kSgtTextLimit) return;
    field = text;
}

// (x, y) turned counter-clockwise by `degrees`.
std::array<float, 2> turnSgtPoint(float x, float y, float degrees) {
    return sgt::turnAndMove(x, y, sgt::toRadians(degrees));
}

}  // namespace

// Builds the format first, then prints with it: 2 decimals make "%.2f", and 3.14159 becomes
// "3.14". The C locale keeps the decimal mark a point. Results are cut at 299 characters.
std::string CBase_SGT::FormatNumber(double value, int decimals) {
    char format[32];
    std::snprintf(format, sizeof format, "%%.%df", std::clamp(decimals, 0, 99));
    char text[300];
    ScopedCLocale cLocale;
    std::snprintf(text, sizeof text, format, value);
    return text;
}

CBase_SGT::CBase_SGT() {
    // The reset carries sizes such as breakWidth and arrowLength over as they are, so
    // SetPaperScale must follow to give them their values.
    ResetSettings();
    SetPaperScale(100.0f);
    penX = penY = 0.0f;
}

CBase_SGT::~CBase_SGT() = default;

// Gives null when the object gets no memory or NewDxf fails. The tick block passes through
// ToDrawing, so the model's settings are taken last and the block is made with the writer's own. A
// null model leaves those fresh settings in place.
std::unique_ptr<CBase_SGT> CBase_SGT::NewLike(CBase_SGT* model) {
    std::unique_ptr<CBase_SGT> writer(new (std::nothrow) CBase_SGT());
    if (!writer) return nullptr;
    // Every later step needs the tables; the model has shown its prompt.
    if (!writer->NewDxf()) return nullptr;
    writer->AddStyle("HZ", "txt", "hztxt", 0.0, 0.75);
    writer->AddTickBlock("ARCHITECTURE", 0.5f, 2.0f, 0, 0.0f, 0.0f, 0.0f, "0", writer->colour.c_str(), "BYLAYER");
    writer->AddDimStyle("RK", 0.0, 2.0, 0.0, 0.7, 1.0, 0, "STANDARD", 3.0, "ARCHITECTURE", 100.0, 1.0, 1.0, 7);
    writer->TakeSettings(model);
    return writer;
}

// Makes a block of one 45-degree stroke through the base point. The names are checked before
// anything changes; a null block name brings up the layer prompt. The stroke takes
// annotationColour, which stays the current colour afterwards.
int CBase_SGT::AddTickBlock(const char* name, float width, float size, int flags, float baseX, float baseY,
                            float baseZ, const char* layerName, const char* /*color*/, const char* lineTypeName) {
    if (name == nullptr || layerName == nullptr || FindLayerIndex(layerName) < 0) {
        ShowPrompt(301, "Layer Name Error !");
        return 0;
    }
    if (lineTypeName == nullptr ||
        (std::strcmp(lineTypeName, "BYLAYER") != 0 && FindLTypeIndex(lineTypeName) < 0)) {
        ShowPrompt(301, "LType Name Error !");
        return 0;
    }
    // Half the stroke's reach along each axis: size 2 gives k = 0.7071, a stroke from (-0.7071,
    // -0.7071) to (0.7071, 0.7071) about the base, 2 long.
    const float k = float(size * std::sqrt(2.0) / 4.0);
    // The ends are worked out while the base point is still local; taken after its mapping below,
    // they would be mapped twice.
    float px = baseX - k, py = baseY - k;
    float qx = baseX + k, qy = baseY + k;
    colour = annotationColour;
    ToDrawing(baseX, baseY);
    ToDrawing(px, py);
    ToDrawing(qx, qy);
    width *= scale;

    auto mark = std::make_unique<ACAD_POLYLINE>();
    SetDxfField(mark->layer, layerName);
    SetDxfField(mark->lineType, lineTypeName);
    mark->color = DxfColorFromText(colour.c_str());
    mark->startWidth = mark->endWidth = width;
    for (auto [x, y] : {std::array<float, 2>{px, py}, std::array<float, 2>{qx, qy}}) {
        ACAD_POLYLINE::VERTEX_DATA v;
        v.x = x;
        v.y = y;
        v.z = baseZ;
        v.startWidth = v.endWidth = width;
        v.layer = mark->layer;
        v.lineType = mark->lineType;
        v.color = mark->color;
        mark->vertices.push_back(v);
    }
    auto block = std::make_unique<ACAD_BLOCK>();
    SetDxfField(block->name, name);
    block->color = mark->color;
    block->flags = flags;
    block->basePoint = {baseX, baseY, baseZ};
    block->entities.push_back(std::move(mark));
    blocks.push_back(std::move(block));
    return 1;
}

// ---- settings -------------------------------------------------------------------

void CBase_SGT::SetLineWidthGrade(int grade) {
    // Only the base changes here; the thick, medium and thin widths follow at the next
    // SetPaperScale. Grade 3 at scale 100 gives 100, 50 and 35. A grade outside 0 to 5 is ignored.
    static constexpr float kGradeWidths[6] = {0.35f, 0.5f, 0.7f, 1.0f, 1.4f, 2.0f};
    if (grade < 0 || grade > 5) return;
    lineWidthBase = kGradeWidths[grade];
}

// Multiplies paper millimetres by s: at 100 the text heights are 250, 350, 500, 700, 1000 and
// 1400. Line widths and text heights come first because the marks below copy them. Sizes set by
// hand before the call are overwritten.
void CBase_SGT::SetPaperScale(float s) {
    static constexpr float kTextMm[6] = {2.5f, 3.5f, 5.0f, 7.0f, 10.0f, 14.0f};
    static constexpr float kSmallTextMm[6] = {1.8f, 2.5f, 3.5f, 5.0f, 7.0f, 10.0f};
    paperScale = s;
    lineWidthThick = lineWidthBase * s;
    lineWidthMedium = 0.5f * lineWidthBase * s;
    lineWidthThin = 0.35f * lineWidthBase * s;
    for (std::size_t i = 0; i < 6; ++i) {
        textHeights[i] = kTextMm[i] * s;
        smallTextHeights[i] = kSmallTextMm[i] * s;
    }
    chartDecimalsX = chartDecimalsY = 2;

    // The pen returns to the local origin with each call, so a position has to be set again after
    // a change of scale.
    penX = penY = 0.0f;
    dimTextPlacement = 0;
    dimLineOffset = 100.0f;  // drawing units, not paper mm
    dimExtLength1 = dimExtLength2 = 20.0f * s;
    dimTickSize = 2.0f * s;
    dimTickWidth = lineWidthThick;
    dimTextHeight = textHeights[0];
    dimExtOvershoot = 2.5f * s;
    dimTextGap = 0.5f * s;
    dimPrecision = 0;
    breakExtension = 2.5f * s;
    breakHeight = 4.0f * s;
    breakWidth = 0.75f * s;
    sectionStrokeLength = 10.0f * s;
    sectionStrokeWidth = lineWidthThick;
    sectionTextHeight = textHeights[2];
    titleTextHeight = textHeights[3];
    titleLineWidth = lineWidthThick;
    rebarDotDiameter = 1.5f * lineWidthThick;
    rebarLineWidth = lineWidthThick;
    arrowLength = 2.5f * s;
    arrowHalfWidth = 0.8f * s;
}

void CBase_SGT::ResetSettings() {
    // The defaults of the record, keeping the fields that a reset leaves alone.
    SgtSettings defaults;
    // A field added to SgtSettings falls back to its default on a reset unless it is also copied
    // in this list.
    defaults.penX = penX;
    defaults.penY = penY;
    defaults.breakExtension = breakExtension;
    defaults.breakHeight = breakHeight;
    defaults.breakWidth = breakWidth;
    defaults.sectionStrokeLength = sectionStrokeLength;
    defaults.sectionStrokeWidth = sectionStrokeWidth;
    defaults.sectionTextHeight = sectionTextHeight;
    defaults.titleTextHeight = titleTextHeight;
    defaults.titleLineWidth = titleLineWidth;
    defaults.rebarDotDiameter = rebarDotDiameter;
    defaults.rebarLineWidth = rebarLineWidth;
    defaults.bandX1 = bandX1;
    defaults.bandX2 = bandX2;
    defaults.bandY1 = bandY1;
    defaults.bandY2 = bandY2;
    defaults.bandWidth = bandWidth;
    defaults.arrowLength = arrowLength;
    defaults.arrowHalfWidth = arrowHalfWidth;
    static_cast<SgtSettings&>(*this) = defaults;
}

void CBase_SGT::SetColor(const char* text) { setSgtText(colour, text); }

// The colour is held as text, so 7 becomes "7".
void CBase_SGT::SetColorIndex(int index) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", index);
    SetColor(text);
}

// These setters check the length alone; whether the drawing's tables hold the name is not looked
// at here.
void CBase_SGT::SetLayer(const char* text) { setSgtText(layer, text); }
void CBase_SGT::SetTextStyle(const char* text) { setSgtText(textStyle, text); }
void CBase_SGT::SetLineType(const char* text) { setSgtText(lineType, text); }

// ---- settings stack ---------------------------------------------------------------

int CBase_SGT::PushSettings() {
    // A copy goes on the stack and the current settings stay in force. When memory runs out the
    // answer is 0 and nothing was pushed, so the caller must not pop for it.
    try {
        m_stack.push_front(static_cast<const SgtSettings&>(*this));
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int CBase_SGT::PopSettings() {
    if (m_stack.empty()) return 0;
    // The front record is moved from, so it has to be dropped right after.
    static_cast<SgtSettings&>(*this) = std::move(m_stack.front());
    m_stack.pop_front();
    return 1;
}

int CBase_SGT::TakeSettings(CBase_SGT* other) {
    // Null and the object itself count as done: nothing changes and the answer is 1.
    if (other == nullptr || other == this) return 1;
    static_cast<SgtSettings&>(*this) = static_cast<const SgtSettings&>(*other);
    return 1;
}

// Turns, scales, then shifts, in place. With angle 90, scale 2 and origin (10, 20), the point (3,
// 0) goes to (0, 3), (0, 6) and finally (10, 26). Passing the same variable again would map it
// twice.
void CBase_SGT::ToDrawing(float& x, float& y) const {
    const float t = float(double(angle) * sgt::kPi / 180.0);
    const float c = std::cos(t);
    const float s = std::sin(t);
    // Both results wait in temporaries because ty still needs the old x.
    const float tx = (x * c - y * s) * scale + originX;
    const float ty = (x * s + y * c) * scale + originY;
    x = tx;
    y = ty;
}

// The same mapping for double arguments, as WideLine and HatchD pass them. Near 3000000 a float
// moves in steps of 0.25; a double keeps far finer ones.
void CBase_SGT::ToDrawing(double& x, double& y) const {
    const double t = double(angle) * sgt::kPi / 180.0;
    const double c = std::cos(t);
    const double s = std::sin(t);
    const double tx = (x * c - y * s) * scale + originX;
    const double ty = (x * s + y * c) * scale + originY;
    x = tx;
    y = ty;
}

// ---- primitives ----------------------------------------------------------------------

ACAD_POINT* CBase_SGT::Point(float x, float y) {
    ToDrawing(x, y);
    return AddPoint(x, y, 0.0, layer.c_str());
}

ACAD_LINE* CBase_SGT::Line(float x1, float y1, float x2, float y2, float ltScale) {
    ToDrawing(x1, y1);
    ToDrawing(x2, y2);
    return AddLine(x1, y1, 0.0, x2, y2, 0.0, ltScale, layer.c_str(), colour.c_str(), lineType.c_str());
}

ACAD_TEXT* CBase_SGT::Text(float x, float y, float height, float textAngle, const char* text) {
    // The height below goes by textScale, not by scale.
    ToDrawing(x, y);
    const float h = height * textScale;
    float a = textAngle + angle;
    // Text at 90 degrees stays as it is; text at 270 is turned to 450, which reads like 90.
    if (a > 91.0f && a <= 271.0f) {
        // Upside down: turn the text about its box so that it reads upright.
        const float w = g_textEngine.TextWidth(text, h, 0.75f);
        // The insertion point moves to the opposite corner of the text box: a text 100 wide and 10
        // high at 180 degrees shifts by (-100, -10), and drawn at 360 it fills the same box.
        const auto d = turnSgtPoint(w, h, a);
        x += d[0];
        y += d[1];
        a += 180.0f;
    }
    return AddText(x, y, 0.0, h, a, text, textStyle.c_str(), layer.c_str(), colour.c_str(), lineType.c_str());
}

ACAD_CIRCLE* CBase_SGT::Circle(float x, float y, float radius, float ltScale) {
    ToDrawing(x, y);
    return AddCircle(x, y, 0.0, radius * scale, ltScale, layer.c_str(), colour.c_str(), lineType.c_str());
}

// Both angles take the drawing's turn, as the centre does: with angle 30, an arc from 0 to 90 runs
// from 30 to 120.
ACAD_ARC* CBase_SGT::Arc(float x, float y, float radius, float startAngle, float endAngle, float ltScale) {
    ToDrawing(x, y);
    return AddArc(x, y, 0.0, radius * scale, startAngle + angle, endAngle + angle, ltScale, layer.c_str(),
                  colour.c_str(), lineType.c_str());
}

ACAD_POLYLINE* CBase_SGT::WideLine(double x1, double y1, double x2, double y2, float startWidth, float endWidth,
                                   float ltScale) {
    // The double overload is chosen here. The widths below go by widthScale, whereas Polyline
    // multiplies its widths by scale.
    ToDrawing(x1, y1);
    ToDrawing(x2, y2);
    return AddWideLine(x1, y1, 0.0, x2, y2, 0.0, startWidth * widthScale, endWidth * widthScale, ltScale,
                       layer.c_str(), colour.c_str(), lineType.c_str());
}

// Works in the caller's arrays: x, y and the widths come back mapped and scaled, so they must not
// be passed in again as local values. Bulges stay, since a turn and an even scale keep an arc's
// included angle. Fewer than two points, a null x or y, or no memory for z gives null with the
// arrays untouched.
ACAD_POLYLINE* CBase_SGT::Polyline(int n, float* x, float* y, const float* bulge, int closed, float* startWidth,
                                   float* endWidth, float ltScale) {
    if (n < 2 || x == nullptr || y == nullptr) return nullptr;
    std::vector<float> z;
    try {
        z.assign(std::size_t(n), 0.0f);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    for (int i = 0; i < n; ++i) {
        ToDrawing(x[i], y[i]);
        if (startWidth != nullptr) startWidth[i] *= scale;
        // WideCornerPolyline passes one array for both widths; the comparison keeps it from being
        // scaled twice.
        if (endWidth != nullptr && endWidth != startWidth) endWidth[i] *= scale;
    }
    return AddPolyline(n, x, y, z.data(), bulge, closed, startWidth, endWidth, ltScale, layer.c_str(),
                       colour.c_str(), lineType.c_str());
}

ACAD_POLYLINE* CBase_SGT::PolylineThin(int n, float* x, float* y, int closed, float ltScale) {
    return Polyline(n, x, y, nullptr, closed, nullptr, nullptr, ltScale);
}

// Stores the arc as two vertices and a bulge, the tangent of a quarter of the sweep: 0 to 90
// degrees gives -tan(22.5) = -0.4142, negative for clockwise. The first vertex lies at the end
// angle, so startWidth applies there. An arc across zero is given as 350 to 370; 350 to 10 would
// take the long way round.
ACAD_POLYLINE* CBase_SGT::WideArc(float x, float y, float radius, float startAngle, float endAngle,
                                  float startWidth, float endWidth) {
    ToDrawing(x, y);
    const double r = double(radius) * scale;
    const double a1 = double(startAngle + angle) * sgt::kPi / 180.0;
    const double a2 = double(endAngle + angle) * sgt::kPi / 180.0;
    // Drawn clockwise from the end angle back to the start angle.
    const float vx[2] = {float(x + r * std::cos(a2)), float(x + r * std::cos(a1))};
    const float vy[2] = {float(y + r * std::sin(a2)), float(y + r * std::sin(a1))};
    const float vz[2] = {0.0f, 0.0f};
    const float bulge[2] = {float(-std::tan((a2 - a1) / 4.0)), 0.0f};
    const float starts[2] = {startWidth, startWidth};
    const float ends[2] = {endWidth, endWidth};
    return AddPolyline(2, vx, vy, vz, bulge, 0, starts, ends, 1.0f, layer.c_str(), colour.c_str(),
                       lineType.c_str());
}

ACAD_SOLID* CBase_SGT::Solid(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
    ToDrawing(x1, y1);
    ToDrawing(x2, y2);
    ToDrawing(x3, y3);
    ToDrawing(x4, y4);
    return AddSolid(x1, y1, 0.0, x2, y2, 0.0, x3, y3, 0.0, x4, y4, 0.0, layer.c_str(), colour.c_str(),
                    lineType.c_str());
}

ACAD_3DFACE* CBase_SGT::Face3D(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
    ToDrawing(x1, y1);
    ToDrawing(x2, y2);
    ToDrawing(x3, y3);
    ToDrawing(x4, y4);
    return Add3DFace(x1, y1, 0.0, x2, y2, 0.0, x3, y3, 0.0, x4, y4, 0.0, layer.c_str(), colour.c_str(),
                     lineType.c_str());
}

ACAD_HATCH* CBase_SGT::HatchF(const std::vector<float>& x, const std::vector<float>& y,
                              const std::vector<float>& bulge, const char* patternFile, const char* patternName,
                              float patternAngle, float patternScale, bool patternDouble, bool associative,
                              int hatchStyle) {
    // Copies are mapped, so the caller's outline stays local, unlike in Polyline. If x and y
    // differ in length, only the common part is mapped. The pattern turns with the drawing, while
    // its scale is passed on as given.
    std::vector<float> mx = x;
    std::vector<float> my = y;
    for (std::size_t i = 0; i < mx.size() && i < my.size(); ++i) ToDrawing(mx[i], my[i]);
    return AddHatchF(mx, my, bulge, patternFile, patternName, patternAngle + angle, patternScale, patternDouble,
                     associative, hatchStyle, layer.c_str(), colour.c_str());
}

ACAD_HATCH* CBase_SGT::HatchD(const std::vector<double>& x, const std::vector<double>& y,
                              const std::vector<double>& bulge, const char* patternFile, const char* patternName,
                              double patternAngle, double patternScale, bool patternDouble, bool associative,
                              int hatchStyle) {
    std::vector<double> mx = x;
    std::vector<double> my = y;
    for (std::size_t i = 0; i < mx.size() && i < my.size(); ++i) ToDrawing(mx[i], my[i]);
    return AddHatchD(mx, my, bulge, patternFile, patternName, patternAngle + angle, patternScale, patternDouble,
                     associative, hatchStyle, layer.c_str(), colour.c_str());
}

// ---- pen ----------------------------------------------------------------------------

void CBase_SGT::MoveTo(float x, float y) {
    // The pen is kept in local coordinates and mapped when a line is drawn, so changing the angle,
    // scale or origin between two calls also moves the start of the next line.
    penX = x;
    penY = y;
}

void CBase_SGT::MoveRel(float dx, float dy) {
    penX += dx;
    penY += dy;
}

ACAD_LINE* CBase_SGT::LineTo(float x, float y) {
    ACAD_LINE* line = Line(penX, penY, x, y, 1.0f);
    // The pen moves on whatever Line returned, so a chain of calls keeps its positions.
    MoveTo(x, y);
    return line;
}

// With the pen at (10, 5), a step of (3, 0) draws to (13, 5) and leaves the pen there.
ACAD_LINE* CBase_SGT::LineRel(float dx, float dy) { return LineTo(penX + dx, penY + dy); }

ACAD_POLYLINE* CBase_SGT::WideLineTo(float x, float y, float startWidth, float endWidth) {
    ACAD_POLYLINE* line = WideLine(penX, penY, x, y, startWidth, endWidth, 1.0f);
    MoveTo(x, y);
    return line;
}

ACAD_POLYLINE* CBase_SGT::WideLineRel(float dx, float dy, float startWidth, float endWidth) {
    return WideLineTo(penX + dx, penY + dy, startWidth, endWidth);
}

// ---- shapes --------------------------------------------------------------------------

void CBase_SGT::LineStrip(int n, const float* x, const float* y) {
    if (x == nullptr || y == nullptr) return;
    // Gives n - 1 separate lines, none for n below 2. Line takes its coordinates by value, so the
    // arrays stay local; the pen does not move.
    for (int i = 1; i < n; ++i) Line(x[i - 1], y[i - 1], x[i], y[i], 1.0f);
}

// The corners run counter-clockwise from the lower left, an order that the edge numbers rely on.
// Width 4, height 2 and centre (10, 5) at angle 0 give (8, 4), (12, 4), (12, 6) and (8, 6).
std::array<std::array<float, 2>, 4> CBase_SGT::RectCorners(float width, float height, float centreX,
                                                           float centreY, float rectAngle) {
    const float hw = width / 2;
    const float hh = height / 2;
    const float local[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    std::array<std::array<float, 2>, 4> corners{};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto p = turnSgtPoint(local[i][0], local[i][1], rectAngle);
        corners[i] = {p[0] + centreX, p[1] + centreY};
    }
    return corners;
}

// The given corner is corner 0 of RectCorners, and the rectangle turns about it: 4 by 2 from (8,
// 4) at angle 0 has its centre at (10, 5).
std::array<float, 2> CBase_SGT::CentreFromCorner(float width, float height, float cornerX, float cornerY,
                                                 float rectAngle) {
    const auto d = turnSgtPoint(width / 2, height / 2, rectAngle);
    return {cornerX + d[0], cornerY + d[1]};
}

void CBase_SGT::RectCentred(float width, float height, float centreX, float centreY, float rectAngle) {
    const auto c = RectCorners(width, height, centreX, centreY, rectAngle);
    for (std::size_t i = 0; i < 4; ++i) {
        // Edge i runs from corner i to the next one. Before turning, 0 is the bottom, 1 the right
        // side, 2 the top and 3 the left, which the modulo leads back to corner 0.
        if (edgeFlags[i] == 0) continue;
        const auto& a = c[i];
        const auto& b = c[(i + 1) % 4];
        Line(a[0], a[1], b[0], b[1], 1.0f);
    }
}

void CBase_SGT::Rect(float width, float height, float cornerX, float cornerY, float rectAngle) {
    const auto centre = CentreFromCorner(width, height, cornerX, cornerY, rectAngle);
    RectCentred(width, height, centre[0], centre[1], rectAngle);
}

// The order may name at most four corners, the size of the arrays. They are local copies because
// Polyline overwrites what it is given, including the widths.
void CBase_SGT::WideCornerPolyline(const std::array<std::array<float, 2>, 4>& c, std::initializer_list<int> order,
                                   int closed, float lineWidth) {
    float x[4], y[4], widths[4];
    int n = 0;
    for (int i : order) {
        x[n] = c[std::size_t(i)][0];
        y[n] = c[std::size_t(i)][1];
        widths[n] = lineWidth;
        ++n;
    }
    Polyline(n, x, y, nullptr, closed, widths, widths, 1.0f);
}

// Joins neighbouring edges into one polyline, so that wide lines meet at the corners. With no edge
// switched on, nothing is drawn.
void CBase_SGT::WideRectCentred(float width, float height, float centreX, float centreY, float rectAngle,
                                float lineWidth) {
    const auto c = RectCorners(width, height, centreX, centreY, rectAngle);
    int count = 0;
    for (int f : edgeFlags) count += f != 0 ? 1 : 0;
    auto on = [&](int i) { return edgeFlags[std::size_t(i) % 4] != 0; };
    if (count == 4) {
        WideCornerPolyline(c, {0, 1, 2, 3}, 1, lineWidth);
        return;
    }
    if (count == 3) {
        // Start at the corner where the missing edge ends.
        for (int missing = 0; missing < 4; ++missing) {
            if (on(missing)) continue;
            // With edge 1 missing, s is 2 and the corners 2, 3, 0, 1 give the edges 2, 3 and 0 in
            // one open line.
            const int s = missing + 1;
            WideCornerPolyline(c, {s % 4, (s + 1) % 4, (s + 2) % 4, (s + 3) % 4}, 0, lineWidth);
        }
        return;
    }
    if (count == 2) {
        for (int first = 0; first < 4; ++first) {
            // The index wraps in the lambda, so edges 3 and 0 are found as neighbours too and
            // drawn through the corners 3, 0 and 1.
            if (on(first) && on(first + 1)) {
                WideCornerPolyline(c, {first, (first + 1) % 4, (first + 2) % 4}, 0, lineWidth);
                return;
            }
        }
    }
    // Reached by a single edge or by two opposite ones, which share no corner and so become
    // separate polylines.
    for (int i = 0; i < 4; ++i) {
        if (on(i)) WideCornerPolyline(c, {i, (i + 1) % 4}, 0, lineWidth);
    }
}

void CBase_SGT::WideRect(float width, float height, float cornerX, float cornerY, float rectAngle,
                         float lineWidth) {
    const auto centre = CentreFromCorner(width, height, cornerX, cornerY, rectAngle);
    WideRectCentred(width, height, centre[0], centre[1], rectAngle, lineWidth);
}

}  // namespace drawing
