/*
 * Turns logged primitives and regions into 16-bit Windows metafile records. add and addRegion
 * first call the sync methods, which compare the wanted pen, brush, font or mode with the last one
 * recorded and write records only on a difference, then write the shape itself. Everything ends in
 * put, so the order of calls is the order of playback. New pens, brushes and fonts go through
 * replaceObject. Call setWindow ahead of the drawing it should map, and bytes at the end.
 */
#include "platform/draw/MetafileWriter.h"

#include "platform/draw/DrawContext.h"
#include "platform/os/TextCodec.h"

#include <algorithm>
#include <limits>

namespace platform::draw {

namespace {

// Words of a colour, low first.
void appendColorWords(std::vector<int32_t>& params, ColorRef color) {
    params.push_back(int16_t(color & 0xFFFF));
    params.push_back(int16_t((color >> 16) & 0xFF));
}

// Bytes packed two to a word, low byte first, padded with a zero byte.
void appendByteWords(std::vector<int32_t>& params, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const uint8_t low = uint8_t(bytes[i]);
        const uint8_t high = i + 1 < bytes.size() ? uint8_t(bytes[i + 1]) : 0;
        params.push_back(int16_t(uint16_t(low | (high << 8))));
    }
}

// A coordinate as the 16-bit records hold it.
int32_t coordWord(int32_t v) {
    // Clamping keeps far points on their own side: 40000 becomes 32767, where a plain cast would
    // wrap to -25536.
    return std::clamp<int32_t>(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
}

bool sameLogFont(const LogFont& a, const LogFont& b) {
    return a.height == b.height && a.width == b.width && a.escapement == b.escapement &&
           a.orientation == b.orientation && a.weight == b.weight && a.italic == b.italic &&
           a.underline == b.underline && a.strikeOut == b.strikeOut && a.charSet == b.charSet &&
           a.outPrecision == b.outPrecision && a.clipPrecision == b.clipPrecision && a.quality == b.quality &&
           a.pitchAndFamily == b.pitchAndFamily && a.faceName == b.faceName;
}

// The longest face name a font record holds, before its terminating zero.
constexpr std::size_t kFaceBytes = 31;

}  // namespace

void MetafileWriter::put(uint16_t function, std::vector<int32_t> params) {
    m_metafile.records().push_back(MetafileRecord{function, std::move(params)});
}

void MetafileWriter::setWindow(Point origin, Size extent) {
    put(META_SETMAPMODE, {MM_ANISOTROPIC});
    put(META_SETWINDOWORG, {coordWord(origin.y), coordWord(origin.x)});
    put(META_SETWINDOWEXT, {coordWord(extent.cy), coordWord(extent.cx)});
}

// A create record carries no index: playback puts the object in the lowest free place, so the
// search here has to arrive at the same one. With pen 0, brush 1 and font 2 in use, a new pen
// takes 3 and frees 0, which the next new object takes.
void MetafileWriter::replaceObject(uint16_t function, std::vector<int32_t> params, std::optional<uint16_t>& place) {
    auto free = std::find(m_usedPlaces.begin(), m_usedPlaces.end(), false);
    // Taken before push_back, which can invalidate the iterator; with no place free it equals the
    // old size, the place about to be added.
    const auto index = uint16_t(free - m_usedPlaces.begin());
    if (free == m_usedPlaces.end()) {
        m_usedPlaces.push_back(true);
    } else {
        *free = true;
    }
    put(function, std::move(params));
    put(META_SELECTOBJECT, {index});
    // The old object goes last, since GDI does not delete an object that is still selected. place
    // is empty the first time a kind is used.
    if (place) {
        put(META_DELETEOBJECT, {*place});
        m_usedPlaces[*place] = false;
    }
    place = index;
}

void MetafileWriter::syncPen(const Pen& pen) {
    if (m_pen && *m_pen == pen) return;
    std::vector<int32_t> params{pen.style, coordWord(pen.width), 0};
    appendColorWords(params, pen.color);
    replaceObject(META_CREATEPENINDIRECT, std::move(params), m_penPlace);
    m_pen = pen;
}

void MetafileWriter::syncBrush(const Brush& brush) {
    if (m_brush && *m_brush == brush) return;
    std::vector<int32_t> params{brush.style};
    appendColorWords(params, brush.color);
    params.push_back(brush.hatch);
    replaceObject(META_CREATEBRUSHINDIRECT, std::move(params), m_brushPlace);
    m_brush = brush;
}

void MetafileWriter::syncFont(const LogFont& font) {
    if (m_font && sameLogFont(*m_font, font)) return;
    std::vector<int32_t> params{coordWord(font.height), coordWord(font.width), coordWord(font.escapement),
                                coordWord(font.orientation), coordWord(font.weight)};
    const char flags[8] = {char(font.italic),       char(font.underline),     char(font.strikeOut),
                           char(font.charSet),      char(font.outPrecision),  char(font.clipPrecision),
                           char(font.quality),      char(font.pitchAndFamily)};
    appendByteWords(params, std::string_view(flags, 8));
    std::string face = platform::cutGbk(font.faceName, kFaceBytes);
    // The zero is added after the cut, so the name takes at most 32 bytes; a 6-byte name gives 7
    // bytes, padded to four words.
    face.push_back('\0');
    appendByteWords(params, face);
    replaceObject(META_CREATEFONTINDIRECT, std::move(params), m_fontPlace);
    m_font = font;
}

void MetafileWriter::syncBackground(const DrawContext& dc) {
    if (m_bkColor != dc.bkColor()) {
        std::vector<int32_t> params;
        appendColorWords(params, dc.bkColor());
        put(META_SETBKCOLOR, std::move(params));
        m_bkColor = dc.bkColor();
    }
    if (m_bkMode != dc.bkMode()) {
        put(META_SETBKMODE, {dc.bkMode(), 0});
        m_bkMode = dc.bkMode();
    }
}

void MetafileWriter::syncText(const DrawContext& dc) {
    syncBackground(dc);
    if (m_textColor != dc.textColor()) {
        std::vector<int32_t> params;
        appendColorWords(params, dc.textColor());
        put(META_SETTEXTCOLOR, std::move(params));
        m_textColor = dc.textColor();
    }
    // The context has already placed a text drawn at the current position.
    const unsigned align = dc.textAlign() & ~TA_UPDATECP;
    // With TA_UPDATECP kept, playback would take the current position instead of the record's
    // point. A change of that flag alone writes nothing, as the masked value is compared.
    if (m_textAlign != align) {
        put(META_SETTEXTALIGN, {int32_t(align), 0});
        m_textAlign = align;
    }
}

void MetafileWriter::syncPolyFillMode(int mode) {
    if (m_polyFillMode == mode) return;
    put(META_SETPOLYFILLMODE, {mode, 0});
    m_polyFillMode = mode;
}

void MetafileWriter::text(Point at, const std::string& gbk) {
    std::vector<int32_t> params{coordWord(at.y), coordWord(at.x), int32_t(std::min<std::size_t>(gbk.size(), 0x7FFF)),
                                0};
    appendByteWords(params, std::string_view(gbk).substr(0, 0x7FFF));
    put(META_EXTTEXTOUT, std::move(params));
}

void MetafileWriter::points(uint16_t function, const std::vector<Point>& pts) {
    // A record holds at most 32767 points; longer runs are split, each
    // piece starting where the last ended.
    constexpr std::size_t kMaxPoints = 0x7FFF;
    std::size_t from = 0;
    do {
        // For a 40000-point polyline the first record holds points 0 to 32766 and from becomes
        // 32766; the second holds 7234 points starting with that shared one, from reaches 39999
        // and the loop ends. Other functions write one record, so their callers keep within the
        // limit.
        const std::size_t n = std::min(kMaxPoints, pts.size() - from);
        std::vector<int32_t> params{int32_t(n)};
        for (std::size_t i = from; i < from + n; ++i) {
            params.push_back(coordWord(pts[i].x));
            params.push_back(coordWord(pts[i].y));
        }
        put(function, std::move(params));
        from += n > 1 ? n - 1 : n;
    } while (from + 1 < pts.size() && function == META_POLYLINE);
}

void MetafileWriter::box(uint16_t function, const Rect& rect, std::vector<int32_t> leading) {
    // Parameters run in reverse of the GDI call, so the corner sizes of a rounded box precede its
    // edges.
    leading.insert(leading.end(),
                   {coordWord(rect.bottom), coordWord(rect.right), coordWord(rect.top), coordWord(rect.left)});
    put(function, std::move(leading));
}

// Pen, brush, font and pixel colour come from the entry, but text colours and alignment are read
// from dc, so call this while dc still has the state the text was drawn with.
void MetafileWriter::add(const DrawRecord& entry, const DrawContext& dc) {
    const std::string& op = entry.op;
    const auto& p = entry.points;
    auto corners = [&]() { return Rect{p[0].x, p[0].y, p[1].x, p[1].y}; };
    if (op == "lineTo" && p.size() == 2) {
        syncPen(entry.pen);
        // m_position starts empty, so the first line writes a move. Joined segments 0,0 to 10,0 to
        // 10,5 then need one move and two line records. Polylines leave GDI's current position
        // alone, so m_position stays right across them.
        if (m_position != p[0]) put(META_MOVETO, {coordWord(p[0].y), coordWord(p[0].x)});
        put(META_LINETO, {coordWord(p[1].y), coordWord(p[1].x)});
        m_position = p[1];
    } else if (op == "polyline" && p.size() >= 2) {
        syncPen(entry.pen);
        points(META_POLYLINE, p);
    } else if (op == "polygon" && p.size() >= 2 && p.size() <= 0x7FFF) {
        syncPen(entry.pen);
        syncBrush(entry.brush);
        // Set here each time because addRegion may have left winding mode on.
        syncPolyFillMode(ALTERNATE);
        points(META_POLYGON, p);
    } else if ((op == "rectangle" || op == "ellipse") && p.size() >= 2) {
        syncPen(entry.pen);
        syncBrush(entry.brush);
        box(op == "rectangle" ? META_RECTANGLE : META_ELLIPSE, corners());
    } else if (op == "roundRect" && p.size() >= 3) {
        syncPen(entry.pen);
        syncBrush(entry.brush);
        box(META_ROUNDRECT, corners(), {coordWord(p[2].y), coordWord(p[2].x)});
    } else if (op == "fillRect" && p.size() >= 2) {
        // A null pen draws the rectangle one pixel short on the right and
        // at the bottom, so the box grows by one to fill the same pixels.
        syncPen(Pen::none());
        syncBrush(entry.brush);
        const Rect r = corners();
        box(META_RECTANGLE, Rect{r.left, r.top, r.right + 1, r.bottom + 1});
    } else if (op == "setPixel" && p.size() == 1) {
        std::vector<int32_t> params;
        appendColorWords(params, entry.color);
        params.push_back(coordWord(p[0].y));
        params.push_back(coordWord(p[0].x));
        put(META_SETPIXEL, std::move(params));
    } else if (op == "textOut" && !p.empty()) {
        syncFont(entry.font);
        syncText(dc);
        text(p[0], platform::utf8ToGbk(entry.text));
    }
    // Formatted and world texts and block copies are left out.
}

void MetafileWriter::addRegion(const Region& region, const Brush& brush) {
    if (region.isEmpty() || brush.isNull()) return;
    syncPen(Pen::none());
    syncBrush(brush);
    // An outline too long for one record falls back to the rectangles below.
    if (!region.outline().empty() && region.outline().size() <= 0x7FFF) {
        syncPolyFillMode(region.outlineFillMode());
        points(META_POLYGON, region.outline());
        return;
    }
    for (const QRect& r : region.qregion()) {
        // QRect's right() is the last column inside, so the outer edge is left plus width; the
        // further 1 makes up for the null pen. A 10 by 5 area at 0,0 is written with right 11 and
        // bottom 6.
        box(META_RECTANGLE, Rect{r.left(), r.top(), r.left() + r.width() + 1, r.top() + r.height() + 1});
    }
}

std::string MetafileWriter::bytes(const DrawContext& dc) {
    // Needed here as well, because a drawing without text has recorded no background yet. A second
    // call adds nothing unless the colour or mode has changed.
    syncBackground(dc);
    return m_metafile.toBytes();
}

}  // namespace platform::draw
