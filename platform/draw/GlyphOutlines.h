#pragma once

// Filled outlines of single-byte (ANSI, Windows-1252) characters as
// triangles, for display-list text: glyphs of an installed font standing in
// for a Windows face, in em units (the em is 1.0), y pointing up, with the
// glyph metrics display-list fonts keep. Curves are flattened by Qt and the
// outlines triangulated by the system's GLU tessellator (non-zero winding).

#include "platform/draw/PlatformDrawExport.h"

#include <array>
#include <memory>
#include <string_view>
#include <vector>

namespace platform::draw {

struct GlyphMetrics {
    float blackBoxX = 0.0f;  // width and height of the inked box
    float blackBoxY = 0.0f;
    float originX = 0.0f;    // its top-left corner from the pen position
    float originY = 0.0f;
    float cellIncX = 0.0f;   // pen advance
    float cellIncY = 0.0f;
};

struct GlyphPrimitive {
    unsigned mode = 0;  // kGlTriangles, kGlTriangleStrip or kGlTriangleFan
    std::vector<std::array<double, 2>> vertices;
};

struct GlyphOutline {
    GlyphMetrics metrics;
    std::vector<GlyphPrimitive> primitives;
};

// Makes outlines of one face at a given weight and average character width
// per em. create() answers null without a Qt GUI application or without the
// system's GLU library.
class PLATFORM_DRAW_API GlyphOutliner {
public:
    // `gbkFace` is resolved as the system resolves faces (an absent face gets
    // Qt's substitute); weight as LOGFONT (400 normal, 600 semi-bold);
    // `widthPerEm` > 0 condenses or widens the glyphs so that the font's
    // average character width is that fraction of the em (0: as designed).
    static std::unique_ptr<GlyphOutliner> create(std::string_view gbkFace, int weight, double widthPerEm);
    ~GlyphOutliner();
    GlyphOutliner(const GlyphOutliner&) = delete;
    GlyphOutliner& operator=(const GlyphOutliner&) = delete;

    // The outline of ANSI code `code` (an empty outline, with its advance,
    // for blanks and codes the font lacks).
    GlyphOutline outline(unsigned char code) const;
    // The installed family that draws the glyphs.
    std::string family() const;

private:
    struct Impl;
    explicit GlyphOutliner(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace platform::draw
