#pragma once

#include "geometry/FormkitExport.h"
#include "geometry/RkGePoint.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

// Reads compiled SHX shape fonts (one single-byte text font and one
// double-byte big font of GB2312 cells), measures texts and turns them into
// strokes. Texts are converted to the ANSI code page (GBK) first. Every count,
// length and offset of a font file is checked against the bytes read: a file
// whose header or index does not fit is refused, and a glyph that lies outside
// the data or does not end properly counts as missing ("?" is used instead).
// Glyph codes are read as the shape format defines them: every shape starts
// with the pen down, arcs (octant, fractional, bulge and polyarc) are drawn as
// short chords, subshapes are drawn from the same font (a one-byte number;
// the extended primitives of big fonts are passed over), positions are saved
// on a stack four deep, and a vertical-only command is skipped with all its
// operands (texts are always laid out horizontally).
class FORMKIT_API RkGeShx {
public:
    // Nothing loaded.
    RkGeShx();
    ~RkGeShx();
    RkGeShx(const RkGeShx&) = delete;
    RkGeShx& operator=(const RkGeShx&) = delete;

    // Reads the text font folder/file ("\" or "/" separators accepted): a
    // shape font (1.0 or 1.1) or a unicode font, whose shapes up to 255 serve
    // the single-byte codes.
    // Returns 1 on success; 0 when a text font is already loaded, the file
    // cannot be read or is not a sound text font.
    int SetTxtFont(const wchar_t* folder, const wchar_t* file);
    // Reads the big font folder/file. Returns 1 on success; 0 when a big font
    // is already loaded, the file cannot be read or is not a sound big font.
    int SetHzFont(const wchar_t* folder, const wchar_t* file);
    // Width of the text in the text font at the given height and width factor;
    // 0 when no text font is loaded or text is null.
    float GetTxtWidth(const wchar_t* text, float height, float widthFactor);
    // Width of a text mixing single-byte and GB2312 characters; 0 unless both
    // fonts are loaded, or when text is null.
    float GetHzWidth(const wchar_t* text, float height, float widthFactor);
    // Appends the strokes of a mixed text: for each stroke the index of its
    // first point to starts, and its points (z 0) to points. With mirror set
    // every y is negated. Nothing happens unless both fonts are loaded.
    void getLineStripe(const wchar_t* text, float height, float widthFactor, std::vector<int>& starts,
                       std::vector<RkGePoint>& points, bool mirror);

    // True when the text font is loaded.
    bool IsTxtFontLoaded() const { return m_txtLoaded; }
    // True when the big font is loaded.
    bool IsHzFontLoaded() const { return m_hzLoaded; }

protected:
    // Interprets the glyph at [glyph, end) from the cursor (x, y), which moves
    // on; appends its strokes. Reads never pass end.
    void getCharacterLineStripe(const unsigned char* glyph, const unsigned char* end, float& x, float& y,
                                float xScale, float yScale, std::vector<int>& starts, std::vector<RkGePoint>& points);
    // The vector of a length-and-direction byte.
    void GetXY(unsigned char code, float& dx, float& dy) const;
    // The advance of the glyph at [glyph, end) in shape units.
    float GetWidth(const unsigned char* glyph, const unsigned char* end) const;

private:
    struct GlyphRange {
        const unsigned char* begin = nullptr;
        const unsigned char* end = nullptr;
    };

    struct GlyphRun;
    template <class Pen>
    void runGlyph(const unsigned char* glyph, const unsigned char* end, Pen& pen) const;
    template <class Pen>
    void runShape(GlyphRun& run, const unsigned char* p, const unsigned char* end, Pen& pen, int depth) const;
    // The shape a subshape code names in the text font or the big font.
    GlyphRange textShape(uint32_t number) const;
    GlyphRange bigShape(uint32_t number) const;

    GlyphRange textGlyph(unsigned char code) const;
    GlyphRange fallbackGlyph() const;
    // The big-font glyph of a cell, or an empty range when the cell is missing.
    GlyphRange bigGlyph(unsigned char lead, unsigned char trail) const;

    float m_above = 0.0f;
    std::array<int32_t, 256> m_offsets{};
    std::vector<unsigned char> m_txtData;
    std::vector<std::pair<uint32_t, int32_t>> m_txtShapes;  // every sound shape by number, sorted
    bool m_txtUnicode = false;                               // the text font is a unicode font
    int32_t m_fallback = 0;
    float m_bigHeight = 0.0f;
    std::vector<int32_t> m_bigTable;  // 94 × 94 cells, −1 when absent
    std::vector<unsigned char> m_bigData;
    std::vector<std::pair<uint32_t, int32_t>> m_bigShapes;  // every sound shape by number, sorted
    bool m_txtLoaded = false;
    bool m_hzLoaded = false;
};
