/*
 * Turns the bytes of an SLD slide into one ordered list of lines, fills and colour changes, then
 * draws, measures or exports that list. Read decodes records through a bounds-checked cursor, and
 * the in-memory builders end in the same Append, so drawing and export treat both sources alike.
 * Order in the list matters: a colour item applies to the lines and fills after it, until the next
 * colour item. FitToRect derives the scale and origin that ToDevice uses for each point Draw puts
 * out, so it belongs before drawing. Some slide records are relative to a last point held in
 * members, while the builders keep a separate pen position.
 */
#include "drawing/view/SlideDrawing.h"

#include "drawing/ColorPalette.h"
#include "drawing/NumericLocale.h"
#include "drawing/PlaneGeometry.h"
#include "drawing/model/Dxf.h"
#include "platform/draw/DrawContext.h"
#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>

namespace drawing {

using platform::draw::ColorRef;
using platform::draw::Point;
using platform::draw::Rect;

namespace {

// Slide files above this size are refused rather than held in memory.
constexpr std::uintmax_t kMaxSlideBytes = 64u << 20;

constexpr std::size_t kSlideStartBytes = 19;     // identification, type, level
constexpr std::size_t kOldSlideRecords = 34;     // after an old header
constexpr std::size_t kNewSlideRecords = 31;     // after a new header

// Reads values from a slide's bytes, 16-bit ones in the slide's byte order;
// every read fails (and leaves the position) when the bytes run out.
class SlideCursor {
public:
    // `at` must not exceed the size of `bytes`, because word() subtracts the two as unsigned
    // numbers. The view does not own the bytes, so they must outlive the cursor.
    SlideCursor(std::string_view bytes, std::size_t at, bool bigEndian)
        : m_bytes(bytes), m_at(at), m_bigEndian(bigEndian) {}

    // The position need not be even: offset records take 5 bytes and common-endpoint records 3, so
    // later words can start at odd offsets. That is why words are assembled from single bytes.
    std::optional<uint16_t> word() {
        if (m_bytes.size() - m_at < 2) return std::nullopt;
        const auto first = uint8_t(m_bytes[m_at]);
        const auto second = uint8_t(m_bytes[m_at + 1]);
        const auto v = m_bigEndian ? uint16_t(first << 8 | second) : uint16_t(first | second << 8);
        m_at += 2;
        return v;
    }
    std::optional<int16_t> shortValue() {
        const std::optional<uint16_t> v = word();
        if (!v) return std::nullopt;
        // Reinterprets the same 16 bits as signed, so 0xFFFE becomes -2; the y that marks the
        // start of a fill depends on this.
        return int16_t(*v);
    }
    std::optional<int8_t> signedByte() {
        if (m_at >= m_bytes.size()) return std::nullopt;
        return int8_t(uint8_t(m_bytes[m_at++]));
    }

private:
    std::string_view m_bytes;
    std::size_t m_at;
    bool m_bigEndian;
};

// Does no length check; the caller must know that at + 1 lies inside the bytes. Bytes 0x40 0x01
// give 320 low byte first and 16385 high byte first.
uint16_t slideWordAt(std::string_view bytes, std::size_t at, bool bigEndian) {
    return bigEndian ? uint16_t(uint8_t(bytes[at]) << 8 | uint8_t(bytes[at + 1]))
                     : uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

// The new header's test number 0x1234 tells the byte order of every 16-bit
// value of the slide: a slide written high byte first (on a machine of that
// order) stores it as 0x12, 0x34. Any other value, and the old header, which
// has no test number, read low byte first.
constexpr std::size_t kSlideTestNumberAt = 29;

bool slideIsBigEndian(std::string_view bytes, uint8_t level) {
    return level != 1 && bytes.size() >= kSlideTestNumberAt + 2 && uint8_t(bytes[kSlideTestNumberAt]) == 0x12 &&
           uint8_t(bytes[kSlideTestNumberAt + 1]) == 0x34;
}

}  // namespace

// Each item is its own heap object owned by the list, so the returned reference stays good when
// the vector grows. It ends when the items are cleared or replaced.
CSlideItem& SlideDrawing::Append(CSlideItem::Kind kind) {
    m_items.push_back(std::make_unique<CSlideItem>());
    m_items.back()->kind = kind;
    return *m_items.back();
}

void SlideDrawing::Clear() { m_items.clear(); }

// Items are added behind those already present; call Clear first, or use Replace, to show only the
// new slide.
int SlideDrawing::Load(const char* path) {
    std::string bytes;
    if (path == nullptr || !platform::readFileBytes(platform::pathFromGbk(path), bytes, kMaxSlideBytes)) return 0;
    return Read(bytes);
}

// The old items leave with `fresh` when it goes out of scope. Scale, origin and pen are not taken
// over, so a caller wanting the new slide fitted must call FitToRect afterwards.
int SlideDrawing::Replace(const char* path) {
    SlideDrawing fresh;
    if (fresh.Load(path) == 0) return 0;
    m_items.swap(fresh.m_items);
    m_type = fresh.m_type;
    m_level = fresh.m_level;
    m_highX = fresh.m_highX;
    m_highY = fresh.m_highY;
    m_lastX = fresh.m_lastX;
    m_lastY = fresh.m_lastY;
    return 1;
}

int SlideDrawing::Read(std::string_view bytes) {
    // 19 bytes are enough to look at the level in byte 18, which in turn decides how long the
    // whole header must be.
    if (bytes.size() < kSlideStartBytes || bytes.substr(0, kSlideId.size()) != kSlideId) return 0;
    const uint8_t level = uint8_t(bytes[18]);
    const std::size_t recordsAt = level == 1 ? kOldSlideRecords : kNewSlideRecords;
    if (bytes.size() < recordsAt) return 0;
    // Members are first changed here, after both length checks, so a refused slide leaves the
    // earlier values in place.
    m_type = uint8_t(bytes[17]);
    m_level = level;
    const bool bigEndian = slideIsBigEndian(bytes, level);
    // Offsets 19 to 22 lie inside both header sizes, so these unchecked reads stay within the
    // bytes.
    m_highX = slideWordAt(bytes, 19, bigEndian);
    m_highY = slideWordAt(bytes, 21, bigEndian);

    SlideCursor in(bytes, recordsAt, bigEndian);
    auto addLine = [&](int fx, int fy, int tx, int ty) {
        CSlideItem& item = Append(CSlideItem::kLine);
        item.x[0] = float(fx);
        item.y[0] = float(fy);
        item.x[1] = float(tx);
        item.y[1] = float(ty);
    };
    // Reads the n vertex records of a fill (each a fill word with low byte
    // 0, x, y) and appends the fill when at least three were read; a vertex
    // record of another kind ends the fill without an item. False when the
    // bytes ran out.
    auto readFill = [&](int n) {
        float vx[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float vy[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        int read = 0;
        for (int i = 0; i < n; ++i) {
            const auto vertexWord = in.word();
            const auto x = in.shortValue();
            const auto y = in.shortValue();
            if (!vertexWord || !x || !y) return false;
            if ((*vertexWord >> 8) != 0xFD || (*vertexWord & 0xFF) != 0) return true;
            vx[read] = float(*x);
            vy[read] = float(*y);
            ++read;
        }
        if (read < 3) return true;
        // A triangle repeats its third corner, since every fill item carries four corners and the
        // drawing and export code uses all of them.
        if (read == 3) {
            vx[3] = vx[2];
            vy[3] = vy[2];
        } else {
            vx[3] = std::abs(vx[3]);
            vy[3] = std::abs(vy[3]);
        }
        CSlideItem& item = Append(CSlideItem::kFill);
        std::copy(vx, vx + 4, item.x);
        std::copy(vy, vy + 4, item.y);
        return true;
    };

    std::optional<uint16_t> word = in.word();
    while (word) {
        const int high = *word >> 8;
        const int low = *word & 0xFF;
        // In a vector record the first word is itself the start x, not a kind with a parameter:
        // 0x0140 has high byte 1 and means x = 320.
        if (high <= 0x7F) {
            const auto fromY = in.shortValue();
            const auto toX = in.shortValue();
            const auto toY = in.shortValue();
            if (!fromY || !toX || !toY) break;
            const int fromX = int16_t(*word);
            addLine(fromX, *fromY, *toX, *toY);
            // The start of the vector, not its end, becomes the last point that following offset
            // records build on.
            m_lastX = uint16_t(fromX);
            m_lastY = uint16_t(*fromY);
        } else if (high == 0xFB) {
            const auto dy0 = in.signedByte();
            const auto dx1 = in.signedByte();
            const auto dy1 = in.signedByte();
            if (!dy0 || !dx1 || !dy1) break;
            // Both ends are offsets from the previous last point, which therefore changes only
            // after the line is added. With last point (100, 200) and offsets 5, -3, 10, 0 the
            // line runs from (105, 197) to (110, 200), and (105, 197) becomes the last point.
            const int fromX = m_lastX + int8_t(low);
            const int fromY = m_lastY + *dy0;
            addLine(fromX, fromY, m_lastX + *dx1, m_lastY + *dy1);
            m_lastX = uint16_t(fromX);
            m_lastY = uint16_t(fromY);
        } else if (high == 0xFC) {
            break;
        } else if (high == 0xFD) {
            // A fill record whose low byte is not 0 is passed over.
            if (low == 0) {
                const auto count = in.shortValue();
                const auto y = in.shortValue();
                // This leaves the record loop, as in the other branches: a cut-off record adds no
                // item, and those read before it are kept.
                if (!count || !y) break;
                // Only a negative y with a vertex count starts a fill; other
                // fill records (vertices beyond the fourth, the closing
                // record) are read and ignored.
                if (*y < 0 && *count != 0 && !readFill(std::min<int>(*count, 4))) break;
            }
        } else if (high == 0xFE) {
            const auto dy = in.signedByte();
            if (!dy) break;
            const int toX = m_lastX + int8_t(low);
            const int toY = m_lastY + *dy;
            // Starts at the last point and, unlike the vector records above, makes the line's end
            // the new last point, so a run of these forms a connected path.
            addLine(m_lastX, m_lastY, toX, toY);
            m_lastX = uint16_t(toX);
            m_lastY = uint16_t(toY);
        } else if (high == 0xFF) {
            // Colour number 0 is stored as 7, the number Draw and ToDxf also start with before any
            // colour item.
            Append(CSlideItem::kColour).colour = uint8_t(low == 0 ? 7 : low);
        }
        // A word of an unhandled kind has used up only its own two bytes, so reading resumes
        // directly behind it.
        word = in.word();
    }
    return 1;
}

Rect SlideDrawing::GetBounds() const {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    bool any = false;
    for (const auto& item : m_items) {
        // A line's corners 2 and 3 stay at zero; counting them would pull the box to the slide's
        // origin.
        const int corners = item->kind == CSlideItem::kLine ? 2 : item->kind == CSlideItem::kFill ? 4 : 0;
        for (int i = 0; i < corners; ++i) {
            // The first corner seeds the box. Starting from the zeros above would stretch the box
            // of a slide lying wholly at x over 100 back to 0.
            if (!any) {
                left = right = item->x[i];
                top = bottom = item->y[i];
                any = true;
            }
            left = std::min(left, item->x[i]);
            right = std::max(right, item->x[i]);
            top = std::min(top, item->y[i]);
            bottom = std::max(bottom, item->y[i]);
        }
    }
    return Rect{int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
}

int SlideDrawing::FitToRect(const Rect& client) {
    const Rect b = GetBounds();
    if (client.width() < 2 || client.height() < 2 || b.width() < 1 || b.height() < 1) return 0;
    const float bw = float(b.width()) * 1.1f;
    const float bh = float(b.height()) * 1.1f;
    const float cw = float(client.width());
    const float ch = float(client.height());
    // The relatively wider side decides, so the whole slide fits. Bounds 100 x 50 in a 220 x 220
    // client give about 110 x 55, ratio 2 against 1, and so scale 220 / 110 = 2.
    scale = bw / bh > cw / ch ? cw / bw : ch / bh;
    originX = float(b.left + b.right) / 2.0f - float(client.left + client.right) / scale / 2.0f;
    // The half client height is added here but subtracted for x, because ToDevice flips y. With
    // bounds (0, 0) to (100, 50) and the client above, the origin is about (-5, 80), and the
    // slide's centre (50, 25) lands on device point (110, 110).
    originY = float(b.top + b.bottom) / 2.0f + float(client.top + client.bottom) / scale / 2.0f;
    return 1;
}

Point SlideDrawing::ToDevice(float x, float y) const {
    // The clamp keeps huge values within int32_t, where the conversion would otherwise be
    // undefined. Adding 0.5 before truncating rounds positive coordinates to the nearest unit.
    const auto truncated = [](float v) { return int32_t(std::clamp(v, -1e9f, 1e9f)); };
    return Point{truncated(scale * (x - originX) + 0.5f), truncated(scale * (originY - y) + 0.5f)};
}

ColorRef SlideDrawing::DeviceColour(const platform::draw::DrawContext* dc, int colour) const {
    int r = 0;
    int g = 0;
    int b = 0;
    AciToRgb(colour, &r, &g, &b);
    const ColorRef rgb = platform::draw::rgb(r, g, b);
    // Without this, a white line on a white background would vanish; it is drawn as (0, 0, 0)
    // instead.
    if (dc != nullptr && !dc->isMetafile() && rgb == dc->bkColor()) return platform::draw::rgb(255 - r, 255 - g, 255 - b);
    return rgb;
}

void SlideDrawing::Draw(platform::draw::DrawContext* dc, const Rect& client) {
    (void)client;
    if (dc == nullptr) return;
    const bool black = dc->isPrinting() || dc->isMetafile();
    // Kept so that the caller gets its pen back after the loop has selected one for each line and
    // fill.
    const platform::draw::Pen oldPen = dc->pen();
    int current = 7;
    for (const auto& item : m_items) {
        if (item->kind == CSlideItem::kColour) {
            current = item->colour;
            continue;
        }
        const ColorRef colour = black ? 0 : DeviceColour(dc, current);
        dc->selectPen(platform::draw::Pen::solid(1, colour));
        if (item->kind == CSlideItem::kLine) {
            dc->moveTo(ToDevice(item->x[0], item->y[0]));
            dc->lineTo(ToDevice(item->x[1], item->y[1]));
            continue;
        }
        Point corners[4];
        for (int i = 0; i < 4; ++i) corners[i] = ToDevice(item->x[i], item->y[i]);
        dc->moveTo(corners[0]);
        for (int i = 1; i < 4; ++i) dc->lineTo(corners[i]);
        dc->fillRegion(platform::draw::Region::fromPolygon(corners, platform::draw::WINDING),
                       platform::draw::Brush::solid(colour));
    }
    dc->selectPen(oldPen);
}

int SlideDrawing::WriteText(const char* path) const {
    if (path == nullptr) return 0;
    std::string text;
    {
        // The C locale makes %.3f write a decimal point whatever the user's settings; a decimal
        // comma would blur with the commas between x and y. The block ends this before the file is
        // written.
        ScopedCLocale cLocale;
        char line[256];
        for (const auto& item : m_items) {
            const float* x = item->x;
            const float* y = item->y;
            if (item->kind == CSlideItem::kLine) {
                std::snprintf(line, sizeof line, "line %.3f,%.3f %.3f,%.3f \n", x[0], y[0], x[1], y[1]);
            } else if (item->kind == CSlideItem::kFill) {
                std::snprintf(line, sizeof line, "solid %.3f,%.3f %.3f,%.3f %.3f,%.3f %.3f,%.3f \n", x[0], y[0], x[1],
                              y[1], x[2], y[2], x[3], y[3]);
            } else {
                std::snprintf(line, sizeof line, "color %d\n", int(item->colour));
            }
            text += line;
        }
    }
    return platform::writeFileReplacing(platform::pathFromGbk(path), text) ? 1 : 0;
}

int SlideDrawing::ToDxf(DXF& drawing) const {
    std::string colour = "7";
    for (const auto& item : m_items) {
        const float* x = item->x;
        const float* y = item->y;
        if (item->kind == CSlideItem::kColour) {
            colour = std::to_string(int(item->colour));
        } else if (item->kind == CSlideItem::kLine) {
            drawing.AddLine(x[0], y[0], 0.0, x[1], y[1], 0.0, 1.0, "0", colour.c_str(), "BYLAYER");
        } else {
            drawing.AddSolid(x[0], y[0], 0.0, x[1], y[1], 0.0, x[2], y[2], 0.0, x[3], y[3], 0.0, "0", colour.c_str(),
                             "BYLAYER");
        }
    }
    return 1;
}

// ---- building slides ----------------------------------------------------------------

void SlideDrawing::AddColour(int colour) { Append(CSlideItem::kColour).colour = uint8_t(colour); }

// Carries no colour of its own: call AddColour beforehand to change the one in force. The pen is
// neither used nor moved.
void SlideDrawing::AddLine(float x0, float y0, float x1, float y1) {
    CSlideItem& item = Append(CSlideItem::kLine);
    item.x[0] = x0;
    item.y[0] = y0;
    item.x[1] = x1;
    item.y[1] = y1;
}

void SlideDrawing::AddSolid(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
    CSlideItem& item = Append(CSlideItem::kFill);
    const float xs[4] = {x0, x1, x2, x3};
    const float ys[4] = {y0, y1, y2, y3};
    std::copy(xs, xs + 4, item.x);
    std::copy(ys, ys + 4, item.y);
}

// Each end is widened by half its width to both sides, at right angles to the segment. From (0, 0)
// to (10, 0) with widths 2 and 4, the start corners are (0, -1) and (0, 1), the end corners (10,
// -2) and (10, 2).
void SlideDrawing::AddWideSegment(float x0, float y0, float x1, float y1, float w0, float w1) {
    const double a = LineAngle2d(x0, y0, x1, y1);
    const double right = a - std::numbers::pi / 2.0;
    const double left = a + std::numbers::pi / 2.0;
    const auto at = [](float base, float width, double v) { return float(base + width / 2.0 * v); };
    AddSolid(at(x0, w0, std::cos(right)), at(y0, w0, std::sin(right)), at(x0, w0, std::cos(left)),
             at(y0, w0, std::sin(left)), at(x1, w1, std::cos(right)), at(y1, w1, std::sin(right)),
             at(x1, w1, std::cos(left)), at(y1, w1, std::sin(left)));
}

void SlideDrawing::AddWideSegment(float x0, float y0, float x1, float y1, float width) {
    AddWideSegment(x0, y0, x1, y1, width, width);
}

void SlideDrawing::SetPen(float x, float y) {
    m_penX = x;
    m_penY = y;
}

void SlideDrawing::MovePen(float dx, float dy) {
    m_penX += dx;
    m_penY += dy;
}

// The line must be added before the pen moves, since the old pen position is its start.
void SlideDrawing::LineTo(float x, float y) {
    AddLine(m_penX, m_penY, x, y);
    SetPen(x, y);
}

void SlideDrawing::LineRel(float dx, float dy) { LineTo(m_penX + dx, m_penY + dy); }

void SlideDrawing::WideLineTo(float x, float y, float w0, float w1) {
    AddWideSegment(m_penX, m_penY, x, y, w0, w1);
    SetPen(x, y);
}

void SlideDrawing::WideLineRel(float dx, float dy, float w0, float w1) { WideLineTo(m_penX + dx, m_penY + dy, w0, w1); }

int SlideDrawing::AddPolyline(int n, const float* x, const float* y) {
    if (n < 2 || x == nullptr || y == nullptr) return 0;
    // Point i is joined to the one before it, so the path stays open unless the caller repeats the
    // first point at the end.
    for (int i = 1; i < n; ++i) AddLine(x[i - 1], y[i - 1], x[i], y[i]);
    return n - 1;
}

void SlideDrawing::AddRectangle(float cx, float cy, float w, float h, float angle) {
    // Corners are laid out around (0, 0) so that the rotation turns them about the rectangle's own
    // centre; shifting by (cx, cy) first would swing them around the slide's origin.
    float x[4] = {-w / 2.0f, w / 2.0f, w / 2.0f, -w / 2.0f};
    float y[4] = {-h / 2.0f, -h / 2.0f, h / 2.0f, h / 2.0f};
    const float radians = -angle * float(std::numbers::pi) / 180.0f;
    for (int i = 0; i < 4; ++i) {
        RotatePoint2f(radians, &x[i], &y[i]);
        x[i] += cx;
        y[i] += cy;
    }
    // The modulo joins the last corner back to the first.
    for (int i = 0; i < 4; ++i) AddLine(x[i], y[i], x[(i + 1) % 4], y[(i + 1) % 4]);
}

// At angle 0, (x, y) is the corner with the smallest coordinates: (10, 20) with size 4 x 2 gives
// centre (12, 21) and a rectangle from (10, 20) to (14, 22).
void SlideDrawing::AddRectangleAt(float x, float y, float w, float h, float angle) {
    float dx = w / 2.0f;
    float dy = h / 2.0f;
    RotatePoint2f(angle * float(std::numbers::pi) / 180.0f, &dx, &dy);
    AddRectangle(x + dx, y + dy, w, h, angle);
}

}  // namespace drawing
