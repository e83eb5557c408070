#include "platform/draw/DrawContext.h"
#include "platform/draw/Metafile.h"
#include "platform/draw/MetafileShapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

namespace platform::draw {

namespace {

// Text-out parameters: where the text's bytes start and how many there are.
struct PlayedText {
    Point at;
    std::size_t textWord = 0;
    std::size_t count = 0;
};

std::optional<PlayedText> textOfRecord(const MetafileRecord& r) {
    const auto& p = r.params;
    if (r.function == META_TEXTOUT) {
        if (p.empty() || p[0] < 0) return std::nullopt;
        const auto count = std::size_t(p[0]);
        const std::size_t words = (count + 1) / 2;
        if (p.size() < 1 + words + 2) return std::nullopt;
        return PlayedText{Point{p[1 + words + 1], p[1 + words]}, 1, count};
    }
    if (r.function == META_EXTTEXTOUT) {
        if (p.size() < 4 || p[2] < 0) return std::nullopt;
        const auto count = std::size_t(p[2]);
        // ETO_OPAQUE and ETO_CLIPPED bring a rectangle before the text.
        const std::size_t textWord = (uint16_t(p[3]) & 0x0006) != 0 ? 8 : 4;
        if (p.size() < textWord + (count + 1) / 2) return std::nullopt;
        return PlayedText{Point{p[1], p[0]}, textWord, count};
    }
    return std::nullopt;
}

// The box of a rectangle-like record with its corners at `at` (bottom,
// right, top, left order, as the records keep them).
Rect boxAt(const MetafileRecord& r, std::size_t at) {
    const auto& p = r.params;
    return {std::min(p[at + 3], p[at + 1]), std::min(p[at + 2], p[at]), std::max(p[at + 3], p[at + 1]),
            std::max(p[at + 2], p[at])};
}

// Where a record keeps its box, or npos for records without one.
constexpr std::size_t kNoBox = std::size_t(-1);
std::size_t boxIndex(const MetafileRecord& r) {
    switch (r.function) {
    case META_RECTANGLE:
    case META_ELLIPSE: return r.params.size() >= 4 ? 0 : kNoBox;
    case META_ROUNDRECT: return r.params.size() >= 6 ? 2 : kNoBox;
    case META_ARC:
    case META_PIE:
    case META_CHORD: return r.params.size() >= 8 ? 4 : kNoBox;
    default: return kNoBox;
    }
}

using PlayedObject = std::variant<std::monostate, Pen, Brush, LogFont>;

// The drawing state of the records being played.
struct PlayState {
    Point windowOrg;
    Size windowExt;
    bool windowSet = false;
    int mapMode = MM_TEXT;
    Point current;
    ColorRef textColor = 0;
    ColorRef bkColor = rgb(255, 255, 255);
    int bkMode = OPAQUE;
    unsigned textAlign = 0;
    int polyFillMode = ALTERNATE;
    Pen pen = BLACK_PEN;
    Brush brush = WHITE_BRUSH;
    std::optional<LogFont> font;
};

// Runs the records of one metafile onto a drawing context.
class MetafilePlayback {
public:
    MetafilePlayback(DrawContext& dc, const Rect& target, const Rect& frame) : m_dc(dc), m_target(target) {
        m_state.windowOrg = {frame.left, frame.top};
        m_state.windowExt = {frame.width(), frame.height()};
    }

    void run(const std::vector<MetafileRecord>& records) {
        for (const MetafileRecord& r : records) step(r);
    }

private:
    void step(const MetafileRecord& r) {
        const auto& p = r.params;
        switch (r.function) {
        case META_SETWINDOWORG:
            if (p.size() >= 2) m_state.windowOrg = {p[1], p[0]};
            break;
        case META_SETWINDOWEXT:
            if (p.size() >= 2) {
                m_state.windowExt = {p[1], p[0]};
                m_state.windowSet = true;
            }
            break;
        case META_OFFSETWINDOWORG:
            if (p.size() >= 2) m_state.windowOrg = {m_state.windowOrg.x + p[1], m_state.windowOrg.y + p[0]};
            break;
        case META_SCALEWINDOWEXT:
            if (p.size() >= 4 && p[0] != 0 && p[2] != 0) {
                m_state.windowExt = {m_state.windowExt.cx * p[3] / p[2], m_state.windowExt.cy * p[1] / p[0]};
            }
            break;
        case META_SETMAPMODE:
            if (!p.empty()) m_state.mapMode = p[0];
            break;
        case META_SAVEDC: m_saved.push_back(m_state); break;
        case META_RESTOREDC: restore(p.empty() ? -1 : p[0]); break;
        case META_SETTEXTCOLOR: m_state.textColor = metafileColor(r, 0); break;
        case META_SETBKCOLOR: m_state.bkColor = metafileColor(r, 0); break;
        case META_SETBKMODE:
            if (!p.empty() && (p[0] == TRANSPARENT || p[0] == OPAQUE)) m_state.bkMode = p[0];
            break;
        case META_SETTEXTALIGN:
            if (!p.empty()) m_state.textAlign = uint16_t(p[0]);
            break;
        case META_SETPOLYFILLMODE:
            if (!p.empty()) m_state.polyFillMode = p[0] == WINDING ? WINDING : ALTERNATE;
            break;
        case META_CREATEPENINDIRECT: create(penOf(r)); break;
        case META_CREATEBRUSHINDIRECT: create(brushOf(r)); break;
        case META_CREATEFONTINDIRECT: create(fontOf(r)); break;
        case META_CREATEPALETTE:
        case META_CREATEPATTERNBRUSH:
        case META_DIBCREATEPATTERNBRUSH:
        case META_CREATEREGION: create(std::monostate{}); break;
        case META_SELECTOBJECT:
            if (!p.empty()) select(std::size_t(uint16_t(p[0])));
            break;
        case META_DELETEOBJECT:
            if (!p.empty() && std::size_t(uint16_t(p[0])) < m_objects.size()) m_objects[uint16_t(p[0])].reset();
            break;
        case META_MOVETO:
            if (p.size() >= 2) m_state.current = {p[1], p[0]};
            break;
        case META_LINETO:
            if (p.size() >= 2) {
                const Point to{p[1], p[0]};
                apply();
                m_dc.moveTo(map(m_state.current));
                m_dc.lineTo(map(to));
                m_state.current = to;
            }
            break;
        case META_SETPIXEL:
            if (p.size() >= 4) m_dc.setPixel(map(Point{p[3], p[2]}), metafileColor(r, 0));
            break;
        case META_TEXTOUT:
        case META_EXTTEXTOUT: text(r); break;
        default: shape(r); break;
        }
    }

    void restore(int32_t which) {
        // Negative: relative to the last save; positive: the n-th save.
        std::size_t keep = 0;
        if (which < 0) {
            if (std::size_t(-int64_t(which)) > m_saved.size()) return;
            keep = m_saved.size() - std::size_t(-int64_t(which));
        } else {
            if (which == 0 || std::size_t(which) > m_saved.size()) return;
            keep = std::size_t(which) - 1;
        }
        m_state = m_saved[keep];
        m_saved.resize(keep);
    }

    static PlayedObject penOf(const MetafileRecord& r) {
        if (r.params.size() < 5) return std::monostate{};
        const int style = r.params[0] & 0x0F;
        Pen pen;
        pen.style = style == PS_NULL ? PS_NULL : (style >= 1 && style <= 4 ? PS_DOT : PS_SOLID);
        pen.width = std::max(0, r.params[1]);
        pen.color = metafileColor(r, 3);
        return pen;
    }

    static PlayedObject brushOf(const MetafileRecord& r) {
        if (r.params.size() < 4) return std::monostate{};
        const int style = uint16_t(r.params[0]);
        const ColorRef color = metafileColor(r, 1);
        if (style == BS_NULL) return Brush::none();
        if (style == BS_HATCHED) return Brush::hatched(r.params[3], color);
        return Brush::solid(color);
    }

    static PlayedObject fontOf(const MetafileRecord& r) {
        const auto& p = r.params;
        if (p.size() < 9) return std::monostate{};
        LogFont font;
        font.height = p[0];
        font.width = p[1];
        font.escapement = p[2];
        font.orientation = p[3];
        font.weight = p[4];
        const std::string flags = metafileBytes(r, 5, 8);
        font.italic = uint8_t(flags[0]);
        font.underline = uint8_t(flags[1]);
        font.strikeOut = uint8_t(flags[2]);
        font.charSet = uint8_t(flags[3]);
        font.outPrecision = uint8_t(flags[4]);
        font.clipPrecision = uint8_t(flags[5]);
        font.quality = uint8_t(flags[6]);
        font.pitchAndFamily = uint8_t(flags[7]);
        std::string face = metafileBytes(r, 9, std::min<std::size_t>(32, (p.size() - 9) * 2));
        face.resize(std::min(face.find('\0'), face.size()));
        font.faceName = face;
        return font;
    }

    // An object takes the lowest free place of the table.
    void create(PlayedObject object) {
        auto free = std::find_if(m_objects.begin(), m_objects.end(), [](const auto& o) { return !o.has_value(); });
        if (free == m_objects.end()) {
            m_objects.emplace_back(std::move(object));
        } else {
            *free = std::move(object);
        }
    }

    void select(std::size_t index) {
        if (index >= m_objects.size() || !m_objects[index]) return;
        const PlayedObject& object = *m_objects[index];
        if (const auto* pen = std::get_if<Pen>(&object)) m_state.pen = *pen;
        if (const auto* brush = std::get_if<Brush>(&object)) m_state.brush = *brush;
        if (const auto* font = std::get_if<LogFont>(&object)) m_state.font = *font;
    }

    // Device units per logical unit along x and y.
    double scaleX() const {
        return m_state.windowExt.cx == 0 ? 0.0 : double(m_target.width()) / m_state.windowExt.cx;
    }
    double scaleY() const {
        return m_state.windowExt.cy == 0 ? 0.0 : double(m_target.height()) / m_state.windowExt.cy;
    }

    static int32_t deviceUnit(double v) { return int32_t(std::floor(std::clamp(v, -1e9, 1e9) + 0.5)); }

    Point mapF(double x, double y) const {
        double sx = scaleX();
        double sy = scaleY();
        double left = m_target.left;
        double top = m_target.top;
        if (m_state.mapMode == MM_ISOTROPIC && sx != 0.0 && sy != 0.0) {
            // One scale for both axes, the picture centred in the target.
            const double s = std::min(std::abs(sx), std::abs(sy));
            left += (m_target.width() - s * std::abs(m_state.windowExt.cx)) / 2.0;
            top += (m_target.height() - s * std::abs(m_state.windowExt.cy)) / 2.0;
            sx = std::copysign(s, sx);
            sy = std::copysign(s, sy);
        }
        return {deviceUnit(left + (x - m_state.windowOrg.x) * sx), deviceUnit(top + (y - m_state.windowOrg.y) * sy)};
    }
    Point map(Point p) const { return mapF(p.x, p.y); }

    // Selects the played pen, brush, font and text state into the context.
    void apply() {
        Pen pen = m_state.pen;
        if (pen.width > 1) pen.width = std::max(1, deviceUnit(pen.width * std::abs(scaleX())));
        m_dc.selectPen(pen);
        m_dc.selectBrush(m_state.brush);
        if (m_state.font) {
            LogFont font = *m_state.font;
            font.height = deviceUnit(font.height * std::abs(scaleY()));
            font.width = deviceUnit(font.width * std::abs(scaleX()));
            if (font.height == 0 && m_state.font->height != 0) font.height = m_state.font->height < 0 ? -1 : 1;
            m_dc.selectFont(Font::create(font));
        } else {
            m_dc.selectFont(Font());
        }
        m_dc.setTextColor(m_state.textColor);
        m_dc.setBkColor(m_state.bkColor);
        m_dc.setBkMode(m_state.bkMode);
        m_dc.setTextAlign(m_state.textAlign);
    }

    void text(const MetafileRecord& r) {
        const std::optional<PlayedText> t = textOfRecord(r);
        if (!t) return;
        apply();
        const Point at = map(t->at);
        if (m_state.textAlign & TA_UPDATECP) m_dc.moveTo(map(m_state.current));
        m_dc.textOut(at.x, at.y, metafileBytes(r, t->textWord, t->count));
    }

    std::vector<Point> mapAll(const std::vector<Point>& points) const {
        std::vector<Point> device;
        device.reserve(points.size());
        for (const Point& q : points) device.push_back(map(q));
        return device;
    }

    // The points along the elliptic arc of `box` from the ray through
    // `start` to the ray through `end`, counter-clockwise as seen.
    std::vector<Point> arcPoints(const Rect& box, Point start, Point end) const {
        const double cx = (box.left + box.right) / 2.0;
        const double cy = (box.top + box.bottom) / 2.0;
        const double rx = box.width() / 2.0;
        const double ry = box.height() / 2.0;
        std::vector<Point> points;
        if (rx <= 0 || ry <= 0) return points;
        const double a0 = std::atan2(-(start.y - cy) / ry, (start.x - cx) / rx);
        double a1 = std::atan2(-(end.y - cy) / ry, (end.x - cx) / rx);
        if (a1 <= a0) a1 += 2 * std::numbers::pi;
        const int steps = std::clamp(int((a1 - a0) * 32 / std::numbers::pi), 4, 256);
        for (int i = 0; i <= steps; ++i) {
            const double a = a0 + (a1 - a0) * i / steps;
            points.push_back(mapF(cx + rx * std::cos(a), cy - ry * std::sin(a)));
        }
        return points;
    }

    void fillAndOutline(const std::vector<std::vector<Point>>& polygons) {
        Region area;
        for (const auto& polygon : polygons) {
            const Region one = Region::fromPolygon(polygon, m_state.polyFillMode);
            area = Region::combine(area, one, m_state.polyFillMode == WINDING ? RGN_OR : RGN_XOR);
        }
        if (!m_state.brush.isNull()) m_dc.fillRegion(area, m_dc.brush());
        for (const auto& polygon : polygons) {
            std::vector<Point> closed = polygon;
            if (!closed.empty()) closed.push_back(closed.front());
            m_dc.polyline(closed);
        }
    }

    void shape(const MetafileRecord& r) {
        const std::size_t box = boxIndex(r);
        if (box != kNoBox) {
            apply();
            const Rect logical = boxAt(r, box);
            const Point a = map({logical.left, logical.top});
            const Point b = map({logical.right, logical.bottom});
            const Rect device{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
            const auto& p = r.params;
            switch (r.function) {
            case META_RECTANGLE: m_dc.rectangle(device); break;
            case META_ELLIPSE: m_dc.ellipse(device); break;
            case META_ROUNDRECT:
                m_dc.roundRect(device, {deviceUnit(std::abs(p[1] * scaleX())), deviceUnit(std::abs(p[0] * scaleY()))});
                break;
            default: {
                std::vector<Point> arc = arcPoints(logical, {p[3], p[2]}, {p[1], p[0]});
                if (r.function == META_ARC) {
                    m_dc.polyline(arc);
                    break;
                }
                if (r.function == META_PIE) arc.push_back(mapF((logical.left + logical.right) / 2.0,
                                                               (logical.top + logical.bottom) / 2.0));
                if (arc.size() >= 3) fillAndOutline({arc});
                break;
            }
            }
            return;
        }
        if (r.function != META_POLYLINE && r.function != META_POLYGON && r.function != META_POLYPOLYGON) return;
        const std::vector<std::size_t> counts = recordPolygonCounts(r);
        if (counts.empty()) return;
        const std::vector<Point> device = mapAll(recordPoints(r));
        apply();
        if (r.function == META_POLYLINE) {
            m_dc.polyline(device);
            return;
        }
        std::vector<std::vector<Point>> polygons;
        std::size_t at = 0;
        for (std::size_t n : counts) {
            polygons.emplace_back(device.begin() + std::ptrdiff_t(at), device.begin() + std::ptrdiff_t(at + n));
            at += n;
        }
        if (r.function == META_POLYGON && m_state.polyFillMode == ALTERNATE) {
            m_dc.polygon(polygons.front());
        } else {
            fillAndOutline(polygons);
        }
    }

    DrawContext& m_dc;
    Rect m_target;
    PlayState m_state;
    std::vector<PlayState> m_saved;
    std::vector<std::optional<PlayedObject>> m_objects;
};

}  // namespace

std::vector<std::size_t> recordPolygonCounts(const MetafileRecord& r) {
    const auto& p = r.params;
    if (p.empty() || p[0] < 0) return {};
    if (r.function == META_POLYLINE || r.function == META_POLYGON) {
        const auto n = std::size_t(p[0]);
        if (n < 2 || p.size() < 1 + 2 * n) return {};
        return {n};
    }
    if (r.function != META_POLYPOLYGON) return {};
    const auto polygons = std::size_t(p[0]);
    if (p.size() < 1 + polygons) return {};
    std::vector<std::size_t> counts;
    std::size_t total = 0;
    for (std::size_t i = 0; i < polygons; ++i) {
        if (p[1 + i] < 2) return {};
        counts.push_back(std::size_t(p[1 + i]));
        total += counts.back();
    }
    if (counts.empty() || p.size() < 1 + polygons + 2 * total) return {};
    return counts;
}

std::vector<Point> recordPoints(const MetafileRecord& r) {
    const auto& p = r.params;
    const std::size_t box = boxIndex(r);
    if (box != kNoBox) {
        const Rect b = boxAt(r, box);
        return {{b.left, b.top}, {b.right, b.bottom}};
    }
    switch (r.function) {
    case META_MOVETO:
    case META_LINETO:
        if (p.size() >= 2) return {{p[1], p[0]}};
        return {};
    case META_SETPIXEL:
        if (p.size() >= 4) return {{p[3], p[2]}};
        return {};
    case META_TEXTOUT:
    case META_EXTTEXTOUT: {
        const std::optional<PlayedText> t = textOfRecord(r);
        if (t) return {t->at};
        return {};
    }
    default: break;
    }
    const std::vector<std::size_t> counts = recordPolygonCounts(r);
    std::size_t total = 0;
    for (std::size_t n : counts) total += n;
    const std::size_t first = r.function == META_POLYPOLYGON ? 1 + counts.size() : 1;
    std::vector<Point> points;
    points.reserve(total);
    for (std::size_t i = 0; i < total; ++i) points.push_back({p[first + 2 * i], p[first + 2 * i + 1]});
    return points;
}

void Metafile::play(DrawContext& dc, const Rect& target, const std::optional<Rect>& frame) const {
    // Records that set their own window start from the origin (0, 0).
    const bool ownWindow = std::any_of(m_records.begin(), m_records.end(),
                                       [](const MetafileRecord& r) { return r.function == META_SETWINDOWEXT; });
    const Rect window = ownWindow ? Rect{} : frame ? *frame : logicalBounds();
    // What the records change on the context is put back afterwards.
    const Pen pen = dc.pen();
    const Brush brush = dc.brush();
    const Font font = dc.font();
    const ColorRef textColor = dc.textColor();
    const ColorRef bkColor = dc.bkColor();
    const int bkMode = dc.bkMode();
    const unsigned textAlign = dc.textAlign();
    const Point current = dc.currentPosition();
    MetafilePlayback playback(dc, target, window);
    playback.run(m_records);
    dc.selectPen(pen);
    dc.selectBrush(brush);
    dc.selectFont(font);
    dc.setTextColor(textColor);
    dc.setBkColor(bkColor);
    dc.setBkMode(bkMode);
    dc.setTextAlign(textAlign);
    dc.moveTo(current);
}

}  // namespace platform::draw
