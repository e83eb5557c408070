// Measuring, drawing and picking of texts.

#include "drawing/PlaneSpaceUtils.h"
#include "drawing/model/AcadEntities.h"
#include "drawing/model/AcadTable.h"
#include "drawing/model/Dxf.h"
#include "drawing/view/CClipDC.h"
#include "drawing/view/CFCoor.h"
#include "drawing/view/CFRegion.h"
#include "drawing/view/CRKCADPlatOption.h"
#include "drawing/view/EntityDrawing.h"
#include "drawing/view/GdipTextDrawer.h"
#include "drawing/view/TextEngine.h"
#include "drawing/view/TextMeasure.h"
#include "platform/draw/Font.h"
#include "platform/draw/GlCalls.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/SystemMetrics.h"

#include <cctype>
#include <cmath>

namespace drawing {

namespace {

using platform::draw::ColorRef;
using platform::draw::DrawContext;
using platform::draw::Point;

constexpr double kTextPi = 3.14159265358979323846;
// Every text height is multiplied by this factor when drawn.
constexpr float kTextHeightFactor = 1.0f;

// "%%" read as "%" again and again until none is left.
std::string collapsePercents(std::string text) {
    // Each pass drops one sign and searches from the start again, so a run of any length ends as
    // one: "%%%%" goes to "%%%", "%%" and "%".
    for (size_t at = text.find("%%"); at != std::string::npos; at = text.find("%%")) text.erase(at, 1);
    return text;
}

// The text as it is shown: the control codes of DXF texts that every CAD
// program writes, "%%d" (degree), "%%p" (plus or minus) and "%%c"
// (diameter), as the GBK characters "°", "±" and "Φ", the underline and
// overline switches "%%u" and "%%o" left out (either case); then "%%"
// collapsed as above. The stored text keeps its codes.
std::string shownText(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A code needs a third character, so a "%%" at the very end is copied as it is. The text
        // "%%c50%%%" becomes the diameter sign, "50" and three percent signs, which the collapse
        // then turns into one.
        if (text[i] == '%' && i + 2 < text.size() && text[i + 1] == '%') {
            const char code = char(std::tolower(static_cast<unsigned char>(text[i + 2])));
            const char* symbol = code == 'd' ? "\xA1\xE3" : code == 'p' ? "\xA1\xC0" : code == 'c' ? "\xA6\xB5" : nullptr;
            if (symbol != nullptr || code == 'u' || code == 'o') {
                if (symbol != nullptr) shown += symbol;
                i += 2;
                continue;
            }
        }
        shown += text[i];
    }
    return collapsePercents(std::move(shown));
}

// Moves only the insertion point into the view plane and sets its z to 0. Height and rotation
// stay, so the text lies flat in the view and is not foreshortened.
void projectInsertion(ACAD_TEXT& t, double rotation, double tilt) {
    float u = 0, v = 0;
    ProjectToView(float(t.insertion.x), float(t.insertion.y), float(t.insertion.z), float(rotation), float(tilt), &u,
                  &v);
    t.insertion = {u, v, 0.0};
}

// The GDI font path of metafiles (and of drawing without the GDI+ drawer).
void drawWithGdiFont(DrawContext* dc, const ACAD_TEXT& t, Point pt, float H, const std::string& face,
                     ColorRef colour, const std::string& text) {
    const int screenWidth = platform::ui::systemMetric(platform::ui::SM_CXSCREEN);
    const int screenHeight = platform::ui::systemMetric(platform::ui::SM_CYSCREEN);
    const int h = int(H);
    platform::draw::LogFont lf;
    lf.height = int(h * 1.3);
    // The width follows the proportions of the screen: H 10, factor 1 and a screen of 1920 x 1080
    // give 10 * 1.3 * 1080 / 1920 = 7.3, so 7. Width 0, used when no screen width is known, lets
    // GDI choose one from the height.
    lf.width = screenWidth > 0 ? int(H * 1.3 * t.widthFactor * screenHeight / screenWidth) : 0;
    // In tenths of a degree: a rotation of 30 gives 300.
    lf.escapement = int(t.rotation * 10);
    lf.weight = 400;
    lf.italic = uint8_t(t.italic & 0xFF);
    lf.charSet = 134;
    lf.quality = 2;
    lf.faceName = face;
    const platform::draw::Font old = dc->selectFont(platform::draw::Font::create(lf));
    const ColorRef oldColour = dc->setTextColor(colour);
    const unsigned oldAlign = dc->setTextAlign(0);
    const float r = float(t.rotation * kTextPi / 180);
    // Alignment 0 hangs the text from its top left corner, while pt lies at its foot. The start
    // therefore moves by h along the text's own upward direction: at 0 degrees to (x, y - h), at
    // 90 degrees to (x - h, y).
    const float x = float(pt.x) - float(h) * std::sin(r);
    const float y = float(pt.y) - float(h) * std::cos(r);
    const int oldMode = t.opaque != 0 ? dc->setBkMode(platform::draw::OPAQUE) : 0;
    dc->textOut(int(x), int(y), std::string_view(text));
    if (t.opaque != 0) dc->setBkMode(oldMode);
    dc->setTextAlign(oldAlign);
    dc->setTextColor(oldColour);
    dc->selectFont(old);
}

}  // namespace

float ACAD_TEXT::GetTextWidth() const {
    if (owner == nullptr) return 0.0f;
    // Measures the text as it is shown, so a code like "%%d" counts as one symbol and not as three
    // characters.
    return MeasureTextWidth(owner, shownText(text).c_str(), float(height), float(widthFactor), style.c_str());
}

// Fills the corners in the order lower left, lower right, upper right, upper left, starting at the
// insertion point. With insertion (10, 5), width 4, height 2 and rotation 90 they are (10, 5),
// (10, 9), (8, 9) and (8, 5).
int ACAD_TEXT::GetCorners(float xs[4], float ys[4]) const {
    const float w = GetTextWidth(), h = float(height);
    const float cx[4] = {0, w, w, 0}, cy[4] = {0, 0, h, h};
    const float r = float(rotation * kTextPi / 180);
    for (int i = 0; i < 4; ++i) {
        float x = cx[i], y = cy[i];
        if (rotation > 0.001) {
            x = cx[i] * std::cos(r) - cy[i] * std::sin(r);
            y = cx[i] * std::sin(r) + cy[i] * std::cos(r);
        }
        xs[i] = float(insertion.x + x);
        ys[i] = float(insertion.y + y);
    }
    return 1;
}

// Gives the offset from the alignment point to the start of the text, turned with the text. Width
// 40, height 10, hAlign 1 and vAlign 2 give (-20, -5); with a rotation of 90 this becomes (5,
// -20).
int ACAD_TEXT::GetAlignOffset(float width, float* dx, float* dy) const {
    float x = hAlign == 0 ? 0.0f : hAlign == 1 ? -width / 2 : -width;
    float y = vAlign == 0 || vAlign == 1 ? 0.0f : vAlign == 2 ? -float(height) / 2 : -float(height);
    if (rotation > 0.001) {
        const float r = float(rotation * kTextPi / 180);
        // Held apart until y is computed, because y still needs the unturned x.
        const float rx = x * std::cos(r) - y * std::sin(r);
        y = x * std::sin(r) + y * std::cos(r);
        x = rx;
    }
    *dx = x;
    *dy = y;
    return 1;
}

CFRect ACAD_TEXT::GetExtents() const {
    float xs[4], ys[4];
    GetCorners(xs, ys);
    CFRect box;
    // The box starts inside out, so that the first corner sets both limits on each axis.
    box.xMin = box.yMin = 1e20f;
    box.xMax = box.yMax = -1e20f;
    for (int i = 0; i < 4; ++i) {
        box.xMin = std::min(box.xMin, xs[i]);
        box.yMin = std::min(box.yMin, ys[i]);
        box.xMax = std::max(box.xMax, xs[i]);
        box.yMax = std::max(box.yMax, ys[i]);
    }
    return box;
}

CFRect ACAD_TEXT::GetViewExtents(double rotationAngle, double tilt) const {
    // The projection overwrites the insertion point, so it is done on a copy and the stored text
    // keeps its place in the drawing. DrawAtView and IsInRegion work the same way.
    ACAD_TEXT copy(*this);
    projectInsertion(copy, rotationAngle, tilt);
    return copy.ACAD_TEXT::GetExtents();
}

void ACAD_TEXT::Draw(DrawContext* dc, CFCoor* coor, double dx, double dy) {
    const ColorRef colour = EntityDrawColour(*this, color);
    const ACAD_STYLE* st = FindStyle(style);
    if (st == nullptr || dc == nullptr) return;
    const float p[2] = {float(insertion.x + dx), float(insertion.y + dy)};
    Point pt;
    coor->ViewToScreen(p, pt);
    if (highlight != 0) DrawGripMark(dc, pt);
    const float H = float(coor->LenToScreen(height * kTextHeightFactor));

    // Both shortcuts come before the font is looked up, which saves that work for texts too small
    // to read. The smaller limit is tested first, or its case would be swallowed by the other:
    // with tinyPixels 2 and smallPixels 5, a height of 2 gives a dot and a height of 4 a filled
    // bar.
    if (g_cadPlatOption.simplifyTexts != 0) {
        if (float(g_cadPlatOption.tinyPixels) >= H) {
            dc->setPixel(pt, colour);
            return;
        }
        if (float(g_cadPlatOption.smallPixels) >= H) {
            // The bar takes half the width the text has in the font now selected in dc, and it
            // does not turn with the text.
            const int cx = dc->textExtent(std::string_view(text)).cx;
            const platform::draw::Brush old = dc->selectBrush(platform::draw::Brush::solid(colour));
            dc->rectangle({pt.x, int(pt.y - H), pt.x + cx / 2, pt.y});
            dc->selectBrush(old);
            return;
        }
    }

    std::string face;
    const int windowsFont = StyleTrueTypeFace(st, &face);
    // A style without a TrueType face is drawn with shape fonts. Written as !(H > 0), the test
    // also catches a height that is not a number, which H <= 0 would let through.
    if (windowsFont == 0 || !(H > 0)) {
        const std::string bigFont = platform::lowerAsciiGbk(collapsePercents(st->bigFontFile));
        const platform::draw::Pen old = dc->selectPen({GetPenStyle(), 1, colour});
        if (bigFont.empty()) {
            g_textEngine.DrawShxText(dc, pt.x, pt.y, text.c_str(), H, float(rotation), float(widthFactor), 1);
        } else {
            g_textEngine.DrawMixedText(dc, pt.x, pt.y, text.c_str(), H, float(rotation), float(widthFactor), 1);
        }
        dc->selectPen(old);
        return;
    }
    const std::string shown = shownText(text);
    GdipTextDrawer* drawer = dc->isMetafile() ? nullptr : GdipTextDrawer::Instance(GdipTextDrawer::Holder);
    if (drawer == nullptr) {
        drawWithGdiFont(dc, *this, pt, H, face, colour, shown);
        return;
    }
    // A font file that names no installed face (the "txt" of new drawings)
    // is drawn with the face chosen for the style rather than not at all.
    const bool namesFace = platform::lowerAsciiGbk(st->fontFile) == platform::lowerAsciiGbk(face) ||
                           platform::draw::isFontFamilyInstalled(st->fontFile);
    const std::string& drawFace = namesFace ? st->fontFile : face;
    const int oldMode = opaque != 0 ? dc->setBkMode(platform::draw::OPAQUE) : 0;
    drawer->DrawText(dc, pt, rotation, H, widthFactor, drawFace.c_str(), colour, shown.c_str());
    if (opaque != 0) dc->setBkMode(oldMode);
}

void ACAD_TEXT::DrawAtView(DrawContext* dc, CFCoor* coor, double rotationAngle, double tilt) {
    ACAD_TEXT copy(*this);
    projectInsertion(copy, rotationAngle, tilt);
    copy.ACAD_TEXT::Draw(dc, coor, 0, 0);
}

int ACAD_TEXT::IsInRegion(const CFRegion* region, int mode, double rotationAngle, double tilt) {
    if (region == nullptr) return 0;
    ACAD_TEXT copy(*this);
    projectInsertion(copy, rotationAngle, tilt);
    float xs[4], ys[4];
    copy.GetCorners(xs, ys);
    // Four x, y, z triples with z at 0. The pick tests the turned rectangle around the text, not
    // its letters.
    const float points[12] = {xs[0], ys[0], 0, xs[1], ys[1], 0, xs[2], ys[2], 0, xs[3], ys[3], 0};
    return PointsInRegion(*region, CFRegion(points, 4), mode) ? 1 : 0;
}

void ACAD_TEXT::DrawTextGL(void*) {
    const platform::draw::GlCalls* gl = platform::draw::glCalls();
    if (gl == nullptr || FindStyle(style) == nullptr) return;
    GlBeginEntity(*this, color);
    // Only the position is scaled here; the height goes in unscaled because DrawOutlineText
    // applies the same 0.001 to it. The z of the drawing becomes the y of the GL scene, and its y
    // the negated z.
    const float k = 0.001f;
    g_textEngine.DrawOutlineText(float(insertion.x) * k, float(insertion.z) * k, -float(insertion.y) * k,
                                 text.c_str(), float(height) * kTextHeightFactor, float(rotation),
                                 float(widthFactor), 0.0f, 0.0f, -1, -1);
}

// An empty text counts as blank, a text with a tab does not. Reading stops at a zero byte, where a
// C string would end.
int ACAD_TEXT::IsBlank() const {
    for (char c : text) {
        if (c == '\0') break;
        if (c != ' ') return 0;
    }
    return 1;
}

}  // namespace drawing
