#pragma once

// CDXF_3D: the drawing in which a drawing object keeps its own picture. A
// DXF with current settings (colour, layer, text style, linetype and a local
// coordinate system: origin, uniform scale, rotation matrix and an angle for
// texts and arcs) and a pen position, a stack to save and restore them, and
// Add operations that take local coordinates. A local point p becomes
// scale · (rotation · p) + origin in the drawing.

#include "drawing/model/Dxf.h"

#include <memory>
#include <string>
#include <vector>

namespace drawing {

class CDXF_3D : public DXF {
public:
    CDXF_3D();
    ~CDXF_3D() override;

    // Every setting to its default; the stack is left alone.
    void InitSettings();
    // Saves the settings on the stack; 1.
    int PushSettings();
    // Restores the newest saved settings; 0 when none are saved.
    int PopSettings();

    // Each takes a text shorter than 99 bytes into its current setting and
    // ignores a longer one (or null).
    void SetColor(const char* text);
    void SetLayer(const char* text);
    void SetTextStyle(const char* text);
    void SetLineType(const char* text);
    // SetColor of the number in decimal.
    void SetColorIndex(int index);

    // Converts a local point to drawing coordinates in place.
    void ToDrawing(double* x, double* y, double* z) const;
    void ToDrawingF(float* x, float* y, float* z) const;

    // The Add operations of DXF at local coordinates with the current
    // settings; their results and failures are those of DXF.
    ACAD_POINT* Point(double x, double y, double z);
    ACAD_LINE* Line(double x1, double y1, double z1, double x2, double y2, double z2, double lineScale);
    ACAD_TEXT* Text(double x, double y, double z, double height, double rotation, const char* text);
    ACAD_CIRCLE* Circle(double x, double y, double z, double radius, double lineScale);
    ACAD_ARC* Arc(double x, double y, double z, double radius, double startAngle, double endAngle,
                  double lineScale);
    // Widths are multiplied by widthScale.
    ACAD_POLYLINE* WideLine(double x1, double y1, double z1, double x2, double y2, double z2, double startWidth,
                            double endWidth, double lineScale);
    // Converts the caller's vertices and multiplies its widths by scale, in
    // place, then adds the polyline; nothing for fewer than 2 vertices.
    ACAD_POLYLINE* Polyline(int n, float* x, float* y, float* z, float* bulge, int flags, float* startWidth,
                            float* endWidth, float lineScale);
    // The arc from a1 to a2 (degrees) as a two-vertex polyline from the end
    // point back to the start point; widths not scaled.
    ACAD_POLYLINE* ArcPolyline(float cx, float cy, float cz, float radius, float a1, float a2, float startWidth,
                               float endWidth);
    ACAD_SOLID* Solid(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3,
                      double z3, double x4, double y4, double z4);
    ACAD_3DFACE* Face3D(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3,
                        double z3, double x4, double y4, double z4);

    // Pen moves and lines from the pen (ltScale 1).
    CDXF_3D* MoveTo(float x, float y, float z);
    CDXF_3D* MoveRel(float dx, float dy, float dz);
    CDXF_3D* LineTo(float x, float y, float z);
    CDXF_3D* LineRel(float dx, float dy, float dz);
    CDXF_3D* WideLineTo(float x, float y, float z, float startWidth, float endWidth);
    CDXF_3D* WideLineRel(float dx, float dy, float dz, float startWidth, float endWidth);
    // Lines from point i to point i + 1; n - 1.
    int Lines(int n, const float* xs, const float* ys, const float* zs);

    struct Settings {
        std::string colourText = "7";
        std::string layer = "0";
        std::string style = "STANDARD";
        std::string lineType = "BYLAYER";
        float textScale = 1;
        float widthScale = 1;
        float origin[3] = {0, 0, 0};
        float scale = 1;
        float angle = 0;  // degrees, added to text rotations and arc angles
        float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        float pen[3] = {0, 0, 0};
    };

private:
    Settings m_settings;  // declared before the names below, which refer to it

public:
    // The current settings; the fields are the interface.
    std::string& colourText = m_settings.colourText;
    std::string& layer = m_settings.layer;
    std::string& style = m_settings.style;
    std::string& lineType = m_settings.lineType;
    float& textScale = m_settings.textScale;
    float& widthScale = m_settings.widthScale;
    float* const origin = m_settings.origin;
    float& scale = m_settings.scale;
    float& angle = m_settings.angle;
    float* const rotation = m_settings.rotation;
    float* const pen = m_settings.pen;

private:
    std::vector<Settings> m_stack;  // newest last
};

// A new CDXF_3D in memory mode with the text style "HZ" (txt, hztxt, width
// factor 0.75); null when the drawing cannot be started.
std::unique_ptr<CDXF_3D> CreateDxf3D();

}  // namespace drawing
