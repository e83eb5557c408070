#pragma once

// SlideDrawing: a slide (an SLD vector picture of lines, filled polygons and
// colour changes in screen coordinates) that a drawing window shows in place
// of a drawing. It reads a slide file, or one slide of a slide library,
// into a list of CSlideItem; draws it with the window's scale and origin;
// gives its bounds for the window's fit; writes it as text; copies it into
// a DXF drawing; and builds slides in memory with a small pen API.
//
// Slide files, little-endian: 17 bytes "AutoCAD Slide" CR LF 0x1A 0x00, a
// type byte, a level byte (1: old header, records at 34; else new header,
// records at 31), the screen's high x and y at 19 and 21; then records of
// 16-bit words whose high byte gives the kind (0x00-0x7F vector, 0xFB offset
// vector, 0xFC end, 0xFD solid fill, 0xFE common-endpoint vector, 0xFF
// colour; others skipped).

#include "drawing/view/CDxfWnd.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace drawing {

class DXF;

// One item of a slide: a line (corners 0 and 1), a fill (four corners) or a
// colour change. The colour number is kept apart from the kind, so that
// colours 254 and 255 are never taken for a fill or a line.
class CSlideItem {
public:
    enum Kind : uint8_t { kColour = 0, kFill = 254, kLine = 255 };

    virtual ~CSlideItem() = default;

    Kind kind = kColour;
    uint8_t colour = 0;  // the colour number of a colour item
    float x[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float y[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// The first 17 bytes of every slide.
inline constexpr std::string_view kSlideId{"AutoCAD Slide\r\n\x1A\0", 17};

class SlideDrawing : public SlideImage {
public:
    SlideDrawing() = default;
    ~SlideDrawing() override = default;
    SlideDrawing(const SlideDrawing&) = delete;
    SlideDrawing& operator=(const SlideDrawing&) = delete;

    // Reads the slide file and appends its items: 0 when the file cannot be
    // read (or is larger than 64 MiB), else Read's result.
    int Load(const char* path) override;
    // Loads the file into a fresh slide and takes its items only when it was
    // read: a file that cannot be read leaves this slide as it was.
    int Replace(const char* path) override;
    // Appends the items of the slide that `bytes` start with: 0 (nothing
    // added) when the identification does not match or the header is cut
    // short; else 1, also when the records end without an end record or a
    // record is cut short (reading stops there).
    int Read(std::string_view bytes);
    // Deletes every item.
    void Clear() override;

    // The truncated box of the corners of every line and fill; (0, 0, 0, 0)
    // for a slide without any, so that a window does not fit to it.
    platform::draw::Rect GetBounds() const;
    platform::draw::Rect PixelRect() const override { return GetBounds(); }
    // Sets the scale and origin so that the bounds enlarged by 1.1 fill the
    // client rectangle, centred; 0 (nothing changed) for a client rectangle
    // under 2 units or bounds under 1 unit wide or high.
    int FitToRect(const platform::draw::Rect& client);
    // The device point of a slide point under the scale and origin.
    platform::draw::Point ToDevice(float x, float y) const;
    // The RGB of a colour number; on contexts other than metafiles, a
    // colour equal to the background becomes its inverse.
    platform::draw::ColorRef DeviceColour(const platform::draw::DrawContext* dc, int colour) const;
    // Draws every item (in black while printing or into a metafile).
    void Draw(platform::draw::DrawContext* dc, const platform::draw::Rect& client) override;
    // Writes the items as text lines ("line ...", "solid ...", "color n");
    // 0 when the file cannot be written (it is then unchanged), else 1.
    int WriteText(const char* path) const;
    // Adds every line and fill to the drawing on layer "0" with the colour
    // of the last colour item ("7" before any) and linetype "BYLAYER"; 1.
    int ToDxf(DXF& drawing) const;
    int CopyToDrawing(DXF& drawing) override { return ToDxf(drawing); }

    // ---- building slides in memory (items appended) --------------------------------
    void AddColour(int colour);
    void AddLine(float x0, float y0, float x1, float y1);
    void AddSolid(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3);
    // A fill along the segment with the start and end widths.
    void AddWideSegment(float x0, float y0, float x1, float y1, float w0, float w1);
    void AddWideSegment(float x0, float y0, float x1, float y1, float width);
    void SetPen(float x, float y);
    void MovePen(float dx, float dy);
    void LineTo(float x, float y);
    void LineRel(float dx, float dy);
    void WideLineTo(float x, float y, float w0, float w1);
    void WideLineRel(float dx, float dy, float w0, float w1);
    // Lines between n consecutive points; n - 1 (0 for fewer than 2 points).
    int AddPolyline(int n, const float* x, const float* y);
    // Four lines around a w x h rectangle about (cx, cy), turned by `angle` degrees.
    void AddRectangle(float cx, float cy, float w, float h, float angle);
    // The same rectangle with its centre at (x, y) plus the turned half size.
    void AddRectangleAt(float x, float y, float w, float h, float angle);

    const std::vector<std::unique_ptr<CSlideItem>>& Items() const { return m_items; }

    uint8_t m_type = 0;   // type indicator of the last slide read
    uint8_t m_level = 0;  // 1: old header
    uint16_t m_highX = 0;  // screen width in pixels minus 1
    uint16_t m_highY = 0;
    uint16_t m_lastX = 0;  // the reader's last point
    uint16_t m_lastY = 0;
    float m_penX = 0.0f;   // the building API's pen
    float m_penY = 0.0f;

private:
    CSlideItem& Append(CSlideItem::Kind kind);

    std::vector<std::unique_ptr<CSlideItem>> m_items;
};

}  // namespace drawing
