/*
 * Draws entities given in a local coordinate system into a DXF drawing. Each drawing method turns,
 * scales and shifts its points by the current settings, then calls the matching Add method with
 * the current layer, colour and linetype. Settings can be saved and restored as a stack, so a
 * nested part can change them and return. The pen methods keep a current point in local
 * coordinates and draw through the same methods, so each point is transformed just once.
 */
#include "drawing/model/CDxf3D.h"

#include <cmath>
#include <cstring>
#include <string>

namespace drawing {

CDXF_3D::CDXF_3D() { InitSettings(); }

CDXF_3D::~CDXF_3D() = default;

// Resets the current settings only. The stack is left alone, so settings pushed earlier can still
// be popped.
void CDXF_3D::InitSettings() { m_settings = Settings{}; }

namespace {

// The current-attribute texts held 100 bytes with their terminator; a text
// that would not leave room for it is not taken.
void setDxf3DSetting(std::string& field, const char* text) {
    // A null or overlong text leaves the previous setting in force, and the caller is not told. An
    // empty text is accepted.
    if (text != nullptr && std::strlen(text) < 99) field = text;
}

}  // namespace

void CDXF_3D::SetColor(const char* text) { setDxf3DSetting(colourText, text); }
void CDXF_3D::SetLayer(const char* text) { setDxf3DSetting(layer, text); }
void CDXF_3D::SetTextStyle(const char* text) { setDxf3DSetting(style, text); }
void CDXF_3D::SetLineType(const char* text) { setDxf3DSetting(lineType, text); }
void CDXF_3D::SetColorIndex(int index) { SetColor(std::to_string(index).c_str()); }

// Saves a copy and leaves the current settings in force, so a nested part starts from those of its
// surroundings.
int CDXF_3D::PushSettings() {
    m_stack.push_back(m_settings);
    return 1;
}

// With nothing pushed it answers 0 and keeps the current settings, so one pop too many does no
// more than that.
int CDXF_3D::PopSettings() {
    if (m_stack.empty()) return 0;
    m_settings = m_stack.back();
    m_stack.pop_back();
    return 1;
}

namespace {

// scale · (rotation · p) + origin, computed in the precision of the point.
template <class T>
void toDrawing(const CDXF_3D::Settings& settings, T* x, T* y, T* z) {
    const float* r = settings.rotation;
    // All three coordinates are copied first, because each result needs all the old values and the
    // outputs overwrite the inputs.
    const T p[3] = {*x, *y, *z};
    T q[3];
    // The matrix is stored row by row. With rows (0,-1,0), (1,0,0), (0,0,1), scale 2 and origin
    // (10,0,0), the point (1,0,0) turns to (0,1,0) and ends at (10,2,0).
    for (int i = 0; i < 3; ++i) q[i] = T(r[3 * i]) * p[0] + T(r[3 * i + 1]) * p[1] + T(r[3 * i + 2]) * p[2];
    *x = T(settings.scale) * q[0] + T(settings.origin[0]);
    *y = T(settings.scale) * q[1] + T(settings.origin[1]);
    *z = T(settings.scale) * q[2] + T(settings.origin[2]);
}

}  // namespace

void CDXF_3D::ToDrawing(double* x, double* y, double* z) const { toDrawing(m_settings, x, y, z); }

void CDXF_3D::ToDrawingF(float* x, float* y, float* z) const { toDrawing(m_settings, x, y, z); }

ACAD_POINT* CDXF_3D::Point(double x, double y, double z) {
    ToDrawing(&x, &y, &z);
    return AddPoint(x, y, z, layer.c_str());
}

ACAD_LINE* CDXF_3D::Line(double x1, double y1, double z1, double x2, double y2, double z2, double lineScale) {
    ToDrawing(&x1, &y1, &z1);
    ToDrawing(&x2, &y2, &z2);
    return AddLine(x1, y1, z1, x2, y2, z2, lineScale, layer.c_str(), colourText.c_str(), lineType.c_str());
}

ACAD_TEXT* CDXF_3D::Text(double x, double y, double z, double height, double textRotation, const char* text) {
    ToDrawing(&x, &y, &z);
    // The matrix acts on points only, so the text's direction is turned by angle instead. Whoever
    // sets the rotation has to set angle to match, or texts and arcs will not turn with their
    // points. The height follows textScale, not scale.
    return AddText(x, y, z, height * double(textScale), textRotation + double(angle), text, style.c_str(),
                   layer.c_str(), colourText.c_str(), lineType.c_str());
}

ACAD_CIRCLE* CDXF_3D::Circle(double x, double y, double z, double radius, double lineScale) {
    ToDrawing(&x, &y, &z);
    return AddCircle(x, y, z, radius * double(scale), lineScale, layer.c_str(), colourText.c_str(),
                     lineType.c_str());
}

ACAD_ARC* CDXF_3D::Arc(double x, double y, double z, double radius, double startAngle, double endAngle,
                       double lineScale) {
    ToDrawing(&x, &y, &z);
    // Both ends get the same turn, so the sweep is unchanged: 0 to 90 with angle 30 becomes 30 to
    // 120.
    return AddArc(x, y, z, radius * double(scale), startAngle + double(angle), endAngle + double(angle), lineScale,
                  layer.c_str(), colourText.c_str(), lineType.c_str());
}

ACAD_POLYLINE* CDXF_3D::WideLine(double x1, double y1, double z1, double x2, double y2, double z2,
                                 double startWidth, double endWidth, double lineScale) {
    ToDrawing(&x1, &y1, &z1);
    ToDrawing(&x2, &y2, &z2);
    return AddWideLine(x1, y1, z1, x2, y2, z2, startWidth * double(widthScale), endWidth * double(widthScale),
                       lineScale, layer.c_str(), colourText.c_str(), lineType.c_str());
}

// Works in place: the caller's coordinate and width arrays hold the transformed values afterwards,
// so passing them again transforms them twice. Start and end widths need separate arrays, since a
// shared one would be scaled twice. Bulges stay as they are, because turning and even scaling do
// not change an arc's swept angle.
ACAD_POLYLINE* CDXF_3D::Polyline(int n, float* x, float* y, float* z, float* bulge, int flags, float* startWidth,
                                 float* endWidth, float lineScale) {
    if (n < 2 || x == nullptr || y == nullptr || z == nullptr) return nullptr;
    for (int i = 0; i < n; ++i) {
        ToDrawingF(&x[i], &y[i], &z[i]);
        if (startWidth != nullptr) startWidth[i] *= scale;
        if (endWidth != nullptr) endWidth[i] *= scale;
    }
    return AddPolyline(n, x, y, z, bulge, flags, startWidth, endWidth, lineScale, layer.c_str(), colourText.c_str(),
                       lineType.c_str());
}

ACAD_POLYLINE* CDXF_3D::ArcPolyline(float cx, float cy, float cz, float radius, float a1, float a2,
                                    float startWidth, float endWidth) {
    // Centre, radius and angles are brought into the drawing first and the vertices computed from
    // them. That is why AddPolyline is called below and not Polyline, which would transform them
    // again.
    ToDrawingF(&cx, &cy, &cz);
    radius *= scale;
    a1 += angle;
    a2 += angle;
    const float toRadians = float(3.14159265358979323846 / 180.0);
    // The vertices run from a2 back to a1, so for a1 below a2 the arc is drawn clockwise.
    float x[2] = {cx + radius * std::cos(a2 * toRadians), cx + radius * std::cos(a1 * toRadians)};
    float y[2] = {cy + radius * std::sin(a2 * toRadians), cy + radius * std::sin(a1 * toRadians)};
    float z[2] = {cz, cz};
    // A bulge is the tangent of a quarter of the swept angle, negative for clockwise. From 0 to 90
    // degrees it is -tan(22.5°), about -0.414. It belongs to the first vertex; the second starts
    // no segment and has 0.
    float bulge[2] = {-std::tan((a2 - a1) * toRadians / 4.0f), 0.0f};
    float starts[2] = {startWidth, startWidth};
    float ends[2] = {endWidth, endWidth};
    return AddPolyline(2, x, y, z, bulge, 0, starts, ends, 1.0f, layer.c_str(), colourText.c_str(),
                       lineType.c_str());
}

ACAD_SOLID* CDXF_3D::Solid(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3,
                           double z3, double x4, double y4, double z4) {
    ToDrawing(&x1, &y1, &z1);
    ToDrawing(&x2, &y2, &z2);
    ToDrawing(&x3, &y3, &z3);
    ToDrawing(&x4, &y4, &z4);
    return AddSolid(x1, y1, z1, x2, y2, z2, x3, y3, z3, x4, y4, z4, layer.c_str(), colourText.c_str(),
                    lineType.c_str());
}

ACAD_3DFACE* CDXF_3D::Face3D(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3,
                             double z3, double x4, double y4, double z4) {
    ToDrawing(&x1, &y1, &z1);
    ToDrawing(&x2, &y2, &z2);
    ToDrawing(&x3, &y3, &z3);
    ToDrawing(&x4, &y4, &z4);
    return Add3DFace(x1, y1, z1, x2, y2, z2, x3, y3, z3, x4, y4, z4, layer.c_str(), colourText.c_str(),
                     lineType.c_str());
}

// The pen stays in local coordinates. Changing the settings between two pen calls therefore moves
// where the same pen position falls in the drawing.
CDXF_3D* CDXF_3D::MoveTo(float x, float y, float z) {
    pen[0] = x, pen[1] = y, pen[2] = z;
    return this;
}

CDXF_3D* CDXF_3D::MoveRel(float dx, float dy, float dz) { return MoveTo(pen[0] + dx, pen[1] + dy, pen[2] + dz); }

// The pen moves on whatever Line returned, so a chain of calls continues from the requested point.
CDXF_3D* CDXF_3D::LineTo(float x, float y, float z) {
    Line(pen[0], pen[1], pen[2], x, y, z, 1.0);
    return MoveTo(x, y, z);
}

CDXF_3D* CDXF_3D::LineRel(float dx, float dy, float dz) { return LineTo(pen[0] + dx, pen[1] + dy, pen[2] + dz); }

CDXF_3D* CDXF_3D::WideLineTo(float x, float y, float z, float startWidth, float endWidth) {
    WideLine(pen[0], pen[1], pen[2], x, y, z, startWidth, endWidth, 1.0);
    return MoveTo(x, y, z);
}

CDXF_3D* CDXF_3D::WideLineRel(float dx, float dy, float dz, float startWidth, float endWidth) {
    return WideLineTo(pen[0] + dx, pen[1] + dy, pen[2] + dz, startWidth, endWidth);
}

// Draws separate line entities between neighbouring points and does not move the pen. The result
// is always n - 1, also when an array is null and nothing is drawn, so it is no count of lines
// made.
int CDXF_3D::Lines(int n, const float* xs, const float* ys, const float* zs) {
    if (xs == nullptr || ys == nullptr || zs == nullptr) return n - 1;
    for (int i = 0; i + 1 < n; ++i) Line(xs[i], ys[i], zs[i], xs[i + 1], ys[i + 1], zs[i + 1], 1.0);
    return n - 1;
}

std::unique_ptr<CDXF_3D> CreateDxf3D() {
    auto drawing = std::make_unique<CDXF_3D>();
    // A drawing that could not be set up is destroyed here, so callers have to check for null.
    if (drawing->NewDxf() != 1) return nullptr;
    drawing->AddStyle("HZ", "txt", "hztxt", 0, 0.75);
    return drawing;
}

}  // namespace drawing
