#pragma once

// The record side of a metafile drawing context: each primitive the context
// is asked to draw becomes metafile records, preceded by the records that
// bring the metafile's pen, brush, font, colours, background mode and text
// alignment to what the context has selected. Objects are made when first
// needed and deleted once another of their kind is selected.

#include "platform/draw/DrawRecord.h"
#include "platform/draw/Metafile.h"
#include "platform/draw/Region.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::draw {

class DrawContext;

class MetafileWriter {
public:
    // Records the anisotropic map mode with the logical window.
    void setWindow(Point origin, Size extent);
    // Adds the records of one primitive as a recording context logs it
    // (device units); primitives with no metafile form are left out.
    void add(const DrawRecord& entry, const DrawContext& dc);
    // Adds the records that fill a region (device units) with a brush: its
    // polygon when it was made from one, else its rectangles.
    void addRegion(const Region& region, const Brush& brush);
    // The metafile as a file holds it, with the context's last colours.
    std::string bytes(const DrawContext& dc);

private:
    void put(uint16_t function, std::vector<int32_t> params);
    void syncPen(const Pen& pen);
    void syncBrush(const Brush& brush);
    void syncFont(const LogFont& font);
    void syncText(const DrawContext& dc);
    void syncBackground(const DrawContext& dc);
    void syncPolyFillMode(int mode);
    // Makes an object in the lowest free place, selects it, deletes the one
    // it replaces; answers its place.
    void replaceObject(uint16_t function, std::vector<int32_t> params, std::optional<uint16_t>& place);
    void text(Point at, const std::string& gbk);
    void points(uint16_t function, const std::vector<Point>& pts);
    void box(uint16_t function, const Rect& rect, std::vector<int32_t> leading = {});

    Metafile m_metafile;
    std::vector<bool> m_usedPlaces;
    std::optional<uint16_t> m_penPlace;
    std::optional<uint16_t> m_brushPlace;
    std::optional<uint16_t> m_fontPlace;
    std::optional<Pen> m_pen;
    std::optional<Brush> m_brush;
    std::optional<LogFont> m_font;
    std::optional<ColorRef> m_textColor;
    std::optional<ColorRef> m_bkColor;
    std::optional<int> m_bkMode;
    std::optional<unsigned> m_textAlign;
    std::optional<int> m_polyFillMode;
    std::optional<Point> m_position;
};

}  // namespace platform::draw
