#pragma once

// GdipTextDrawer draws texts whose style names a Windows face (rotated by any
// angle, stretched by the width factor) and estimates their width without a
// drawing context. The drawing's text height is scaled to an em size by a
// ratio that depends on the face class, and the layout origin is offset from
// the insertion point by fixed fractions of the height:
//   face contains "GB"   em 1.34 h, estimate factor 1.026
//   face contains "黑体" em 1.42 h, estimate factor 1.015
//   any other face       em 1.40 h, estimate factor 1.015
// Faces are GBK. The four Windows faces a style can name ("宋体", "黑体",
// "楷体_GB2312", "仿宋_GB2312") are drawn with the installed CJK font; any
// other face is drawn only when a font family of that name is installed.

#include "drawing/view/CClipDC.h"

namespace drawing {

// The module's vector-text runtime, started when the module is loaded and
// stopped when it is unloaded; text is drawn only while it is started.
class GdiplusRuntime {
public:
    GdiplusRuntime();
    ~GdiplusRuntime();
    GdiplusRuntime(const GdiplusRuntime&) = delete;
    GdiplusRuntime& operator=(const GdiplusRuntime&) = delete;

    // Starts the runtime (idempotent); true when it runs.
    bool Startup();
    // Stops it (idempotent).
    void Shutdown();
    bool IsStarted() const { return m_started; }

private:
    bool m_started = false;
};

// The module's runtime.
extern GdiplusRuntime g_gdiplusRuntime;

class GdipTextDrawer {
public:
    // The module-wide drawer: null until first asked for, deleted when the
    // module is unloaded.
    static GdipTextDrawer* Holder;
    // The drawer of `holder`, made on first use.
    static GdipTextDrawer* Instance(GdipTextDrawer*& holder);

    // Draws the text (GBK) with its insertion point at pt (device units),
    // turned counter-clockwise on the screen by angle degrees, of character
    // height `height` (device units), stretched by widthFactor, in the face
    // and the colour. Nothing for a null text or face, a face that is not
    // installed, or while the runtime is stopped.
    void DrawText(CDC* dc, POINT pt, double angle, double height, double widthFactor, const char* face,
                  COLORREF color, const char* text);
    // Width of the text in the units of the height: em ratio x bytes x
    // height x widthFactor x estimate factor / 2 (0 for a null text).
    double EstimateTextWidth(float height, float widthFactor, const char* face, const char* text) const;
    // The em size of a text of that height in the face.
    double FontSize(double height, const char* face) const;

private:
    struct FaceClass {
        double emRatio;
        double estimateFactor;
    };
    static FaceClass ClassOf(const char* face);

    float m_originX = 0.0f;  // layout origin of the text being drawn
    float m_originY = 0.0f;
};

}  // namespace drawing
