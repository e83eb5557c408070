#pragma once

// Windows metafiles (WMF) as the system reads, shows and writes them: the
// 18-byte metafile header, then records of 16-bit words (a 32-bit size in
// words, the function number, the parameters), little-endian, ending with
// the end-of-file record. A Metafile holds the records decoded into a list
// that callers may change before playing it (the parameters as signed
// values, so that a coordinate may be moved beyond the 16 bits of the file).

#include "platform/draw/DrawTypes.h"
#include "platform/draw/PlatformDrawExport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::draw {

class DrawContext;

// Function numbers of the records read and written.
inline constexpr uint16_t META_EOF = 0x0000;
inline constexpr uint16_t META_SAVEDC = 0x001E;
inline constexpr uint16_t META_SETBKMODE = 0x0102;
inline constexpr uint16_t META_SETMAPMODE = 0x0103;
inline constexpr uint16_t META_SETPOLYFILLMODE = 0x0106;
inline constexpr uint16_t META_RESTOREDC = 0x0127;
inline constexpr uint16_t META_SELECTOBJECT = 0x012D;
inline constexpr uint16_t META_SETTEXTALIGN = 0x012E;
inline constexpr uint16_t META_DELETEOBJECT = 0x01F0;
inline constexpr uint16_t META_SETBKCOLOR = 0x0201;
inline constexpr uint16_t META_SETTEXTCOLOR = 0x0209;
inline constexpr uint16_t META_SETWINDOWORG = 0x020B;
inline constexpr uint16_t META_SETWINDOWEXT = 0x020C;
inline constexpr uint16_t META_OFFSETWINDOWORG = 0x020F;
inline constexpr uint16_t META_LINETO = 0x0213;
inline constexpr uint16_t META_MOVETO = 0x0214;
inline constexpr uint16_t META_CREATEPENINDIRECT = 0x02FA;
inline constexpr uint16_t META_CREATEFONTINDIRECT = 0x02FB;
inline constexpr uint16_t META_CREATEBRUSHINDIRECT = 0x02FC;
inline constexpr uint16_t META_POLYGON = 0x0324;
inline constexpr uint16_t META_POLYLINE = 0x0325;
inline constexpr uint16_t META_SCALEWINDOWEXT = 0x0410;
inline constexpr uint16_t META_ELLIPSE = 0x0418;
inline constexpr uint16_t META_RECTANGLE = 0x041B;
inline constexpr uint16_t META_SETPIXEL = 0x041F;
inline constexpr uint16_t META_TEXTOUT = 0x0521;
inline constexpr uint16_t META_POLYPOLYGON = 0x0538;
inline constexpr uint16_t META_ROUNDRECT = 0x061C;
inline constexpr uint16_t META_ARC = 0x0817;
inline constexpr uint16_t META_PIE = 0x081A;
inline constexpr uint16_t META_CHORD = 0x0830;
inline constexpr uint16_t META_EXTTEXTOUT = 0x0A32;

inline constexpr uint16_t META_SETVIEWPORTORG = 0x020D;
inline constexpr uint16_t META_SETVIEWPORTEXT = 0x020E;
inline constexpr uint16_t META_OFFSETVIEWPORTORG = 0x0211;
inline constexpr uint16_t META_SCALEVIEWPORTEXT = 0x0412;
inline constexpr uint16_t META_EXCLUDECLIPRECT = 0x0415;
inline constexpr uint16_t META_INTERSECTCLIPRECT = 0x0416;
inline constexpr uint16_t META_OFFSETCLIPRGN = 0x0220;
inline constexpr uint16_t META_SELECTCLIPREGION = 0x012C;
inline constexpr uint16_t META_FILLREGION = 0x0228;
inline constexpr uint16_t META_FRAMEREGION = 0x0429;
inline constexpr uint16_t META_INVERTREGION = 0x012A;
inline constexpr uint16_t META_PAINTREGION = 0x012B;
inline constexpr uint16_t META_PATBLT = 0x061D;
inline constexpr uint16_t META_BITBLT = 0x0922;
inline constexpr uint16_t META_STRETCHBLT = 0x0B23;
inline constexpr uint16_t META_DIBBITBLT = 0x0940;
inline constexpr uint16_t META_DIBSTRETCHBLT = 0x0B41;
inline constexpr uint16_t META_STRETCHDIB = 0x0F43;
inline constexpr uint16_t META_SELECTPALETTE = 0x0234;
inline constexpr uint16_t META_REALIZEPALETTE = 0x0035;
inline constexpr uint16_t META_SETPALENTRIES = 0x0037;
inline constexpr uint16_t META_RESIZEPALETTE = 0x0139;
inline constexpr uint16_t META_ANIMATEPALETTE = 0x0436;
inline constexpr uint16_t META_ESCAPE = 0x0626;

// Records that make an object and so take a place in the object table.
inline constexpr uint16_t META_CREATEPALETTE = 0x00F7;
inline constexpr uint16_t META_CREATEPATTERNBRUSH = 0x01F9;
inline constexpr uint16_t META_DIBCREATEPATTERNBRUSH = 0x0142;
inline constexpr uint16_t META_CREATEREGION = 0x06FF;

// Map modes.
inline constexpr int MM_TEXT = 1;
inline constexpr int MM_ISOTROPIC = 7;
inline constexpr int MM_ANISOTROPIC = 8;

// One record: its function and its parameter words, each sign-extended.
struct MetafileRecord {
    uint16_t function = META_EOF;
    std::vector<int32_t> params;
};

// The parameters of a record that hold a colour (two words, low first) or
// a text (bytes packed two to a word, low byte first).
PLATFORM_DRAW_API ColorRef metafileColor(const MetafileRecord& record, std::size_t at);
PLATFORM_DRAW_API void setMetafileColor(MetafileRecord& record, std::size_t at, ColorRef color);
PLATFORM_DRAW_API std::string metafileBytes(const MetafileRecord& record, std::size_t at, std::size_t count);

class PLATFORM_DRAW_API Metafile {
public:
    // Reads the metafile header and every record up to the end-of-file
    // record (or the end of the bytes). Null when the header is not a
    // metafile header, or a record's size is under 3 words or runs past the
    // bytes.
    static std::optional<Metafile> parse(std::string_view bytes);

    // The records without the end-of-file record.
    std::vector<MetafileRecord>& records() { return m_records; }
    const std::vector<MetafileRecord>& records() const { return m_records; }

    // The file form: the header (object count and largest record computed)
    // and the records, ending with the end-of-file record. A parameter
    // beyond 16 bits keeps its low 16 bits.
    std::string toBytes() const;

    // The box of every coordinate the drawing records use, in logical
    // units; empty when they draw nothing.
    Rect logicalBounds() const;

    // Plays the records onto dc so that the logical window (the one the
    // records set, from the origin (0, 0) unless they set that as well,
    // else `frame`, else logicalBounds) fills `target` (logical units of
    // dc); viewport records then move and scale what follows against that.
    // Played: pens, brushes (solid, hatched, pattern), fonts and palettes;
    // lines, polylines, polygons, rectangles, ellipses, arcs, pies, chords,
    // pixels and texts (GBK); regions (fill, frame, paint, invert); clipping
    // (rectangles, regions, offsets; within dc's own clip, which is put back
    // afterwards); pattern blits and bitmaps (device-independent and the
    // older device-dependent ones, plain or stretched). Escapes and records
    // of other kinds are passed over, as are pictures that do not decode. A
    // zero window or viewport extent draws nothing. Shapes far outside the
    // target and dc's visible area are cut to their neighbourhood first, so
    // coordinates at the ends of the range cost no more than visible ones.
    void play(DrawContext& dc, const Rect& target, const std::optional<Rect>& frame = std::nullopt) const;

private:
    std::vector<MetafileRecord> m_records;
};

}  // namespace platform::draw
