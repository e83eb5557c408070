#pragma once

// TextEngine: the module's stroke-font text engine. It reads two SHX shape
// fonts, a single-byte font ("TXT.SHX") and a double-byte GB2312 big font
// ("HZTXT.SHX"), keeps them in memory and interprets their shape bytes each
// time a text is drawn or measured. Strokes go through g_clipDC with the pen
// the caller selected, so text is clipped like every other line. Every read
// of a font is checked against the bytes there: a file whose header or index
// does not fit is refused, a shape stops at the end of its data, subshapes
// nest at most 16 deep. Texts are GBK. Used on the UI thread only.

#include "drawing/view/CClipDC.h"

#include "platform/draw/GlyphOutlines.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace drawing {

class TextEngine {
public:
    TextEngine();
    ~TextEngine();
    TextEngine(const TextEngine&) = delete;
    TextEngine& operator=(const TextEngine&) = delete;

    // Reads the single-byte font folder + file (plain concatenation: the
    // folder carries its own separator; "\" is taken as a separator). 1 when
    // read; 0 when a single-byte font is already held or the file cannot be
    // read or is no sound shape font.
    int LoadShxFont(const char* folder, const char* file);
    // The same for the big font.
    int LoadBigFont(const char* folder, const char* file);
    // Frees both stroke fonts; the outline font stays.
    void UnloadFonts();

    // Draws a single-byte text from (x, y) with the single-byte font; the
    // rotation is in degrees, the y-down flag mirrors for device contexts
    // whose y grows downward. dc becomes g_clipDC's context.
    void DrawShxText(CDC* dc, int x, int y, const char* text, float height, float rotation, float widthFactor,
                     int yDown);
    // The same with the rotation in radians and the character width (height
    // x width factor) instead of the width factor.
    void DrawShxTextAt(CDC* dc, POINT start, const char* text, float height, float rotation, float charWidth,
                       int yDown);
    // Draws a text of single-byte and GB2312 characters with both fonts.
    void DrawMixedText(CDC* dc, int x, int y, const char* text, float height, float rotation, float widthFactor,
                       int yDown);
    // Width of a single-byte text in the units of the height; 0 without the
    // single-byte font.
    float TextWidth(const char* text, float height, float widthFactor);
    // Width of a mixed text; 0 unless both fonts are held.
    float TextWidthBig(const char* text, float height, float widthFactor);

    // Builds the outline font's display lists (codes 0-254 of 256 reserved
    // names) in the current OpenGL context, replacing earlier ones, from the
    // outlines of the installed stand-in for "Arial" (semi-bold, condensed to
    // an average width of 2/12 em, em 1.0); false when no context is current
    // or no outlines can be made.
    bool CreateOutlineFont();
    // The metrics of code c of the outline font (zero before it was made).
    const platform::draw::GlyphMetrics& OutlineMetrics(unsigned char c) const { return m_outlineMetrics[c]; }
    // Draws the text at (x, y, z) in the current OpenGL context with the
    // outline font, turned about z by `rotation` and tilted about x and y
    // (degrees; tilts of 0.00001 or less are not applied), scaled by
    // (height x widthFactor / 1000, height / 1000, 1). Nothing until the
    // outline font was created. The alignment codes are not used.
    void DrawOutlineText(float x, float y, float z, const char* text, float height, float rotation,
                         float widthFactor, float tiltX, float tiltY, int hAlign, int vAlign);

    int IsShxFontLoaded() const { return m_txtLoaded; }
    int IsBigFontLoaded() const { return m_bigLoaded; }
    int IsOutlineFontCreated() const { return m_outlineCreated; }

    // A shape definition and the position and transform of one text (used
    // inside the engine).
    struct Shape;
    struct Pen;

private:
    enum class Mode { Single, Big };

    // Interprets one shape definition from the pen's position.
    void DrawShape(const Shape& shape, Pen& pen, Mode mode, int depth);
    // Horizontal advance of a shape definition (x from 0), in font units.
    float ShapeAdvance(const Shape& shape, Mode mode, int depth);
    float GlyphAdvance(const Shape& shape, Mode mode) { return ShapeAdvance(shape, mode, 0); }

    Shape singleShape(unsigned char code) const;
    Shape defaultShape() const;
    Shape bigShape(unsigned char lead, unsigned char trail) const;
    Shape bigSubshape(unsigned char number) const;
    void startText(CDC* dc, int x, int y);

    int m_txtLoaded = 0;
    int m_bigLoaded = 0;
    uint32_t m_outlineBase = 0;
    int m_outlineCreated = 0;
    std::array<platform::draw::GlyphMetrics, 256> m_outlineMetrics{};
    float m_txtHeight = 0.0f;
    std::vector<uint32_t> m_txtTable;  // 256 offsets into m_txtData; empty when none
    std::vector<unsigned char> m_txtData;
    uint32_t m_defaultGlyph = 0;
    float m_bigHeight = 0.0f;
    std::vector<uint32_t> m_bigRows;    // 94 x 94 offsets into m_bigData (row-major); empty when none
    std::vector<unsigned char> m_bigData;
    std::vector<uint32_t> m_bigSingle;  // 256 absolute file offsets of shapes 1-255
    std::vector<unsigned char> m_bigHead;
    float m_savedX = 0.0f;  // the one saved-position slot
    float m_savedY = 0.0f;
};

// The module's text engine (fonts are loaded on demand, never at load time).
extern TextEngine g_textEngine;

}  // namespace drawing
