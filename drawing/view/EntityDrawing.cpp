/*
 * Gives entities their default drawing behaviour and the helpers their own drawing is built from.
 * A colour number is first resolved through the layer, the palette or a direct colour, then
 * adjusted to the context in g_clipDC: EntityDrawColour turns it black where printers and
 * metafiles need that, and otherwise GetPenColour keeps it apart from the background. The OpenGL
 * path takes the unadjusted colour from GetRGBColour instead. The pen colour functions get no
 * context as an argument, so g_clipDC must already point at the one being drawn on.
 */
#include "drawing/view/EntityDrawing.h"

#include "drawing/ColorPalette.h"
#include "drawing/model/AcadEntity.h"
#include "drawing/model/AcadTable.h"
#include "drawing/model/Dxf.h"
#include "drawing/view/CClipDC.h"
#include "drawing/view/CFCoor.h"
#include "drawing/view/CFRegion.h"

#include "platform/draw/GlCalls.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace drawing {

using platform::draw::ColorRef;

// ---- base bodies of the drawing slots -------------------------------------------

CFRect ACAD_ENTITY::GetExtents() const { return {}; }

CFRect ACAD_ENTITY::GetViewExtents(double, double) const { return {}; }

void ACAD_ENTITY::Draw(platform::draw::DrawContext*, CFCoor*, double, double) {}

void ACAD_ENTITY::DrawAtView(platform::draw::DrawContext*, CFCoor*, double, double) {}

void ACAD_ENTITY::DrawGL() {}

// An entity type without its own test is never selected, so in mode 1 a single tested one makes
// DXF::IsInRegion answer false.
int ACAD_ENTITY::IsInRegion(const CFRegion*, int, double, double) { return 0; }

int ACAD_ENTITY::IsInRect(const CFRect& rect, int mode, double rotation, double tilt) {
    const CFRegion region(rect);
    return IsInRegion(&region, mode, rotation, tilt);
}

// ---- colours --------------------------------------------------------------------

namespace {

// Steps 1 and 2 of the colour rules: by layer, palette or Windows colour.
// False when the layer of a by-layer colour is missing.
bool resolveColour(const ACAD_ENTITY& entity, int colour, ColorRef* rgb, int* r, int* g, int* b) {
    // Both 256 and -1 mean by layer; the layer's number then takes the same path below as an
    // entity's own number would.
    if (colour == 256 || colour == -1) {
        const ACAD_LAYER* layer = entity.FindLayer(entity.layer);
        if (layer == nullptr) return false;
        colour = layer->color;
    }
    // Zero and up is a palette number. A negative number is a direct colour with its sign flipped:
    // -255 becomes ColorRef 255, which is pure red.
    if (colour >= 0) {
        AciToRgb(colour, r, g, b);
        *rgb = platform::draw::rgb(*r, *g, *b);
        return true;
    }
    *r = *g = *b = 0;
    *rgb = ColorRef(-int64_t(colour));
    return true;
}

}  // namespace

ColorRef ACAD_ENTITY::GetRGBColour(int colour) const {
    ColorRef rgb = 0;
    int r = 0, g = 0, b = 0;
    return resolveColour(*this, colour, &rgb, &r, &g, &b) ? rgb : kMissingLayerColour;
}

ColorRef ACAD_ENTITY::GetPenColour(int colour) const {
    ColorRef rgb = 0;
    int r = 0, g = 0, b = 0;
    if (!resolveColour(*this, colour, &rgb, &r, &g, &b)) return kMissingLayerColour;
    const platform::draw::DrawContext* dc = g_clipDC.m_pDC;
    if (dc == nullptr) return rgb;
    // A metafile gets the resolved colour or black, never the inverted one, because this returns
    // ahead of the background test.
    if (dc->isMetafile()) return GetMetafileColours() != 0 ? rgb : 0;
    // A colour equal to the background would vanish, so it is inverted: 0, 0, 0 on black becomes
    // 255, 255, 255.
    if (dc->bkColor() == rgb) return platform::draw::rgb(255 - r, 255 - g, 255 - b);
    return rgb;
}

bool IsOnHiddenLayer(const ACAD_ENTITY& entity) {
    const ACAD_LAYER* layer = entity.FindLayer(entity.layer);
    // Only the lowest flag bit is tested, so flags of 5 hide the layer and flags of 4 do not.
    return layer != nullptr && (layer->color < 0 || (layer->flags & 1) != 0);
}

ColorRef EntityDrawColour(const ACAD_ENTITY& entity, int colour) {
    const platform::draw::DrawContext* dc = g_clipDC.m_pDC;
    const bool coloursOn = GetMetafileColours() != 0;
    // Decided before the layer is looked up, so black wins even when the layer is missing.
    // GetPenColour knows the metafile rule only; the printer rule lives here.
    if (dc != nullptr && !coloursOn && (dc->isPrinting() || dc->isMetafile())) return 0;
    return entity.GetPenColour(colour);
}

// ---- linetypes --------------------------------------------------------------------

std::vector<int> ACAD_ENTITY::GetDashPattern(const ACAD_LTYPE& lt, const CFCoor& coor, double scale) const {
    std::vector<int> pattern;
    if (lt.name == "CONTINUOUS") return pattern;
    const double drawingScale = owner != nullptr ? owner->ltScale : 1.0;
    // The stored count is cut to the array size and to kMaxElements, and a negative one becomes 0,
    // which gives an empty pattern.
    const int n = std::clamp(lt.elementCount, 0, std::min(ACAD_LTYPE::kMaxElements, int(lt.elements.size())));
    pattern.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        // An element of 0.5 at scale 2 in a drawing with ltScale 10 is 10 units long before it is
        // converted to pixels.
        const double device = coor.LenToScreen(lt.elements[size_t(i)] * scale * drawingScale);
        pattern.push_back(DeviceTrunc(device));
    }
    return pattern;
}

namespace {

bool sameAsciiFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
        // Only the bytes A to Z are folded, independent of the locale; all others must match
        // exactly.
        const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        if (fold(x) != fold(y)) return false;
    }
    return true;
}

}  // namespace

int IsDisplayLType(const char* name) {
    if (name == nullptr) return 0;
    const std::string_view n(name);
    for (const char* known : {"fhx", "swx", "bzhjcx", "jdbzh", "pxbzh"}) {
        if (sameAsciiFolded(n, known)) return 1;
    }
    // This match is case-sensitive and may sit anywhere in the name: "A_ZDY_3" counts, "zdy_3"
    // does not.
    return n.find("ZDY_") != std::string_view::npos ? 1 : 0;
}

// ---- OpenGL ---------------------------------------------------------------------

bool GlBeginEntity(const ACAD_ENTITY& entity, int colour) {
    const platform::draw::GlCalls* gl = platform::draw::glCalls();
    // On false the caller must stop: GlWorldVertex and GlStippleFor use the call table without
    // testing it.
    if (gl == nullptr) return false;
    const ColorRef rgb = entity.GetRGBColour(colour);
    // ColorRef keeps red in its lowest byte, so 0x0000FF becomes 1, 0, 0.
    const float c[3] = {float(rgb & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f,
                        float((rgb >> 16) & 0xFF) / 255.0f};
    // With lighting on, OpenGL takes colours from the material and would normally ignore the one
    // set next.
    gl->disable(platform::draw::kGlLighting);
    gl->color3fv(c);
    return true;
}

void GlWorldVertex(double x, double y, double z) {
    // The drawing's z becomes the upright y axis and its y runs into the scene, so (1000, 2000,
    // 3000) is sent as about (1, 3, -2).
    const double k = double(0.001f);
    platform::draw::glCalls()->vertex3f(float(x * k), float(z * k), float(-y * k));
}

void GlStippleFor(const ACAD_LTYPE& lt) {
    const platform::draw::GlCalls* gl = platform::draw::glCalls();
    if (lt.name != "CONTINUOUS" && lt.elementCount > 0) {
        gl->enable(platform::draw::kGlLineStipple);
        // The alternating bits are each stretched to three pixels, giving three off and three on.
        // The linetype's own dash lengths play no part.
        gl->lineStipple(3, 0xAAAA);
    } else {
        // Stippling is OpenGL state that outlasts an entity, so a solid line has to switch off
        // what an earlier one left on.
        gl->disable(platform::draw::kGlLineStipple);
    }
}

platform::draw::Point ViewPointToDevice(const CFCoor& coor, double x, double y) {
    const float view[2] = {float(x), float(y)};
    platform::draw::Point p;
    coor.ViewToScreen(view, p);
    return p;
}

// ---- grip marks -------------------------------------------------------------------

void DrawGripMark(platform::draw::DrawContext* dc, platform::draw::Point p) {
    if (dc == nullptr || p.x < 0 || p.x > 2000 || p.y < 0 || p.y > 2000) return;
    const ColorRef colour = dc->isPrinting() || dc->isMetafile() ? 0 : platform::draw::rgb(0, 0, 255);
    const platform::draw::Pen old = dc->selectPen(platform::draw::Pen::solid(1, colour));
    dc->rectangle({p.x - 3, p.y - 3, p.x + 3, p.y + 3});
    dc->selectPen(old);
}

}  // namespace drawing
