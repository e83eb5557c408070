/*
 * Plays the records of a Windows metafile onto a drawing context, scaled to fill a target box.
 * Each record is checked for length and then changes the played state, changes the table of
 * created objects, or draws. Lines, shapes, text and block copies first ask canDraw(), then load
 * the played state into the context with apply(), then map their logical points to the target.
 * Lines, shapes and pictures that reach far beyond what can be seen are cut to a neighbourhood of
 * the target before the context gets them. Metafile::play wraps this by noting the context's own
 * settings first and putting them back at the end.
 */
#include "platform/draw/DrawContext.h"
#include "platform/draw/Metafile.h"
#include "platform/draw/MetafileBitmaps.h"
#include "platform/draw/MetafileGeometry.h"
#include "platform/draw/MetafileShapes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <variant>

namespace platform::draw {

namespace {

// Device values are held inside this range whatever the mapping gives.
constexpr double kDeviceLimit = 1e9;
// Widths of pens and heights of fonts beyond these are held to them.
constexpr int kMaxPenPixels = 4096;
constexpr int kMaxFontPixels = 4096;
// The most rectangles a region of a metafile may have.
constexpr std::size_t kMaxRegionRects = 16384;
// The most entries a palette may have.
constexpr std::size_t kMaxPaletteEntries = 1024;
// Pattern brushes larger than this are refused (filled with their colour).
constexpr int64_t kMaxPatternPixels = int64_t(1) << 20;
// A colour taken from the selected palette carries this in its top byte.
constexpr uint32_t kPaletteIndexFlag = 0x01000000;

// Where the text-out records keep their text.
struct PlayedText {
    Point at;
    // Index of the parameter word where the characters begin; `count` is in bytes, two to a word.
    std::size_t textWord = 0;
    std::size_t count = 0;
};

// Gives nothing when the record is too short for the text it announces, so callers can read
// `count` bytes without further checks.
std::optional<PlayedText> textOfRecord(const MetafileRecord& r) {
    const auto& p = r.params;
    if (r.function == META_TEXTOUT) {
        if (p.empty() || p[0] < 0) return std::nullopt;
        const auto count = std::size_t(p[0]);
        const std::size_t words = (count + 1) / 2;
        // The position follows the text, which is padded to whole words. With 5 characters the
        // text takes words 1 to 3, y is word 4 and x is word 5, so at least 6 words are needed.
        if (p.size() < 1 + words + 2) return std::nullopt;
        return PlayedText{Point{p[1 + words + 1], p[1 + words]}, 1, count};
    }
    if (r.function == META_EXTTEXTOUT) {
        if (p.size() < 4 || p[2] < 0) return std::nullopt;
        const auto count = std::size_t(p[2]);
        // ETO_OPAQUE and ETO_CLIPPED bring a rectangle before the text.
        const std::size_t textWord = (uint16_t(p[3]) & 0x0006) != 0 ? 8 : 4;
        // Here the position comes first, as y then x, and the text is last. The four words of the
        // optional rectangle push the text from word 4 to word 8; the rectangle itself is not
        // read.
        if (p.size() < textWord + (count + 1) / 2) return std::nullopt;
        return PlayedText{Point{p[1], p[0]}, textWord, count};
    }
    return std::nullopt;
}

// The box of a rectangle-like record with its corners at `at` (bottom,
// right, top, left order, as the records keep them).
Rect boxAt(const MetafileRecord& r, std::size_t at) {
    // Reads four words without a length check, so the index must come from boxIndex() or the
    // caller must have tested the size. Taking the smaller and larger value of each pair gives an
    // ordered box even when the record has its corners swapped.
    const auto& p = r.params;
    return {std::min(p[at + 3], p[at + 1]), std::min(p[at + 2], p[at]), std::max(p[at + 3], p[at + 1]),
            std::max(p[at + 2], p[at])};
}

// Where a record keeps its box, or npos for records without one.
constexpr std::size_t kNoBox = std::size_t(-1);
// The lengths tested cover the words before the box too: the corner size of a rounded rectangle in
// words 0 and 1, and the two ray points of an arc, pie or chord in words 0 to 3. Code that got an
// index from here may read those as well.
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

// Joins two words, the low one first. Each goes through uint16_t because a negative low word would
// otherwise spread its sign over the high half: the words -1 and 0 must give 0x0000FFFF. A pair
// that is not wholly there reads as 0.
uint32_t dwordParam(const MetafileRecord& r, std::size_t at) {
    if (at + 1 >= r.params.size()) return 0;
    return uint32_t(uint16_t(r.params[at])) | (uint32_t(uint16_t(r.params[at + 1])) << 16);
}

// The record's bytes from parameter word `at` to its end.
std::string tailBytes(const MetafileRecord& r, std::size_t at) {
    if (at >= r.params.size()) return {};
    return metafileBytes(r, at, (r.params.size() - at) * 2);
}

// A block copy as its record gives it: the destination and source boxes in
// logical units and, unless the record carries none, where its picture starts.
struct BlitRecord {
    uint32_t rop = 0;
    int32_t xDest = 0, yDest = 0, destWidth = 0, destHeight = 0;
    int32_t xSrc = 0, ySrc = 0, srcWidth = 0, srcHeight = 0;
    int colorUsage = DIB_RGB_COLORS;
    // Word index of the bitmap inside the record. Zero can stand for "none" because every picture
    // comes after the raster operation and the boxes.
    std::size_t pictureWord = 0;  // 0: no picture
};

// Turns the differing layouts of the copy records into one form. Each case tests the length before
// it reads its words, and a record that is too short gives nothing.
std::optional<BlitRecord> blitOfRecord(const MetafileRecord& r) {
    const auto& p = r.params;
    BlitRecord b;
    b.rop = dwordParam(r, 0);
    // Without a picture the record has exactly (function >> 8) parameters
    // and a reserved word before the destination.
    const bool bare = p.size() == std::size_t(r.function >> 8);
    switch (r.function) {
    case META_BITBLT:
    case META_DIBBITBLT:
        if (p.size() < 9) return std::nullopt;
        b.ySrc = p[2];
        b.xSrc = p[3];
        // A record without a picture has its reserved word at index 4, so the destination starts
        // at 5 instead of 4. These copies do not stretch, so one size serves both source and
        // destination.
        b.destHeight = b.srcHeight = p[bare ? 5 : 4];
        b.destWidth = b.srcWidth = p[bare ? 6 : 5];
        b.yDest = p[bare ? 7 : 6];
        b.xDest = p[bare ? 8 : 7];
        b.pictureWord = bare ? 0 : 8;
        return b;
    case META_STRETCHBLT:
    case META_DIBSTRETCHBLT:
        if (p.size() < 11) return std::nullopt;
        b.srcHeight = p[2];
        b.srcWidth = p[3];
        b.ySrc = p[4];
        b.xSrc = p[5];
        b.destHeight = p[bare ? 7 : 6];
        b.destWidth = p[bare ? 8 : 7];
        b.yDest = p[bare ? 9 : 8];
        b.xDest = p[bare ? 10 : 9];
        b.pictureWord = bare ? 0 : 10;
        return b;
    case META_STRETCHDIB:
        if (p.size() < 12) return std::nullopt;
        // The colour usage word sits before the source box and moves everything after it up by
        // one. This record is read as having a picture whatever its length, hence the minimum of
        // 12 words.
        b.colorUsage = p[2];
        b.srcHeight = p[3];
        b.srcWidth = p[4];
        b.ySrc = p[5];
        b.xSrc = p[6];
        b.destHeight = p[7];
        b.destWidth = p[8];
        b.yDest = p[9];
        b.xDest = p[10];
        b.pictureWord = 11;
        return b;
    case META_PATBLT:
        if (p.size() < 6) return std::nullopt;
        // The source box and pictureWord keep their zeros, which blit() takes as a copy made from
        // the brush alone.
        b.destHeight = p[2];
        b.destWidth = p[3];
        b.yDest = p[4];
        b.xDest = p[5];
        return b;
    default: return std::nullopt;
    }
}

// ---- the objects a metafile makes ----

struct PlayedBrush {
    Brush brush = WHITE_BRUSH;
    // Shared, so copying a brush into the state or onto the stack of saved states does not copy
    // the image.
    std::shared_ptr<const QImage> pattern;
    bool monochrome = false;  // a one-bit pattern drawn in the text and background colours
};

using PaletteColors = std::shared_ptr<std::vector<ColorRef>>;

struct PlayedRegion {
    // Kept unmapped: deviceRegion() maps them at each use, so the same region follows a window or
    // viewport that changed after it was created.
    std::vector<Rect> rects;  // logical units
};

using PlayedObject = std::variant<std::monostate, Pen, PlayedBrush, LogFont, PaletteColors, PlayedRegion>;

// The drawing state of the records being played.
struct PlayState {
    // Logical coordinates at this point, and the logical size that spans the target until a
    // viewport extent is set.
    Point windowOrg;
    Size windowExt;
    // The viewport, once a record set it; the reference is the viewport of
    // the first extent set, which the window fills on the target.
    bool viewportExtSet = false;
    Point viewportOrg;
    Size viewportExt;
    Point referenceOrg;
    Size referenceExt;
    int mapMode = MM_TEXT;
    // In logical units. It is mapped only when a line or text needs it, so a change of mapping
    // after a move still counts.
    Point current;
    ColorRef textColor = 0;
    ColorRef bkColor = rgb(255, 255, 255);
    int bkMode = OPAQUE;
    unsigned textAlign = 0;
    int polyFillMode = ALTERNATE;
    Pen pen = BLACK_PEN;
    PlayedBrush brush;
    std::optional<LogFont> font;
    // Points to the same vector as the object table and the saved states. An entry changed or a
    // resize done through one of them is seen by all, and a restore does not bring old entries
    // back.
    PaletteColors palette;
    // Without a value there is no clip from the records. That differs from an empty region, which
    // hides everything.
    std::optional<QRegion> clip;  // the records' own clip, in dc's logical units
};

int32_t clampedInt(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The NaN test comes first because clamping leaves NaN as it is and converting it to an integer is
// undefined. Halves round upwards: 2.5 gives 3 and -2.5 gives -2. With both ends held to one
// thousand million, the distance between two results still fits in 32 bits.
int32_t deviceUnit(double v) {
    if (std::isnan(v)) return 0;
    return int32_t(std::floor(std::clamp(v, -kDeviceLimit, kDeviceLimit) + 0.5));
}

Rect normalized(const Rect& r) {
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

// Built from position and size, since QRect counts its right and bottom edges as inside while
// Rect's edges lie just past the content.
QRect qRectOf(const Rect& r) { return QRect(r.left, r.top, r.width(), r.height()); }

// Works in 64 bits, so edges near the limits stop there instead of wrapping to the other side.
Rect inflatedSafely(const Rect& r, int64_t by) {
    return {clampedInt(int64_t(r.left) - by), clampedInt(int64_t(r.top) - by), clampedInt(int64_t(r.right) + by),
            clampedInt(int64_t(r.bottom) + by)};
}

// Runs the records of one metafile onto a drawing context.
class MetafilePlayback {
public:
    // The clip and the neighbourhood are taken here, before any record can change the context's
    // clip, and stay fixed for the whole playback. An empty frame leaves the window extent zero,
    // so nothing is drawn until a record sets one.
    MetafilePlayback(DrawContext& dc, const Rect& target, const Rect& frame)
        : m_dc(dc), m_target(target), m_baseClip(dc.clipRegion()) {
        m_state.windowOrg = {frame.left, frame.top};
        m_state.windowExt = {frame.width(), frame.height()};
        m_near = neighbourhood();
    }

    void run(const std::vector<MetafileRecord>& records) {
        for (const MetafileRecord& r : records) step(r);
    }

private:
    // What can be seen of the picture, with room around it: the target and
    // a margin of its own size, within dc's visible area when dc has one.
    Rect neighbourhood() const {
        const Rect target = normalized(m_target);
        // For a target 100 wide and 50 high at the origin the margin is 100, giving an area from
        // -100 to 200 across and -100 to 150 down. The floor of 64 keeps some room around tiny
        // targets.
        const int64_t margin = std::max<int64_t>({64, target.width(), target.height()});
        Rect area = inflatedSafely(target, margin);
        const Rect visible = m_dc.clipBox();
        if (!visible.isEmpty()) {
            const Rect seen = inflatedSafely(visible, 64).intersectedWith(area);
            // When the visible part and the area around the target do not meet, the visible box
            // with its margin is used, so the neighbourhood does not end up empty.
            area = seen.isEmpty() ? inflatedSafely(visible, 64) : seen;
        }
        return area;
    }

    // Metafile records keep their arguments last one first, so y or height comes at p[0] and x or
    // width at p[1]. Each case that reads p directly tests its length first, and a record that is
    // too short is skipped.
    void step(const MetafileRecord& r) {
        const auto& p = r.params;
        switch (r.function) {
        case META_SETWINDOWORG:
            if (p.size() >= 2) m_state.windowOrg = {p[1], p[0]};
            break;
        case META_SETWINDOWEXT:
            if (p.size() >= 2) m_state.windowExt = {p[1], p[0]};
            break;
        case META_OFFSETWINDOWORG:
            if (p.size() >= 2) m_state.windowOrg = {m_state.windowOrg.x + p[1], m_state.windowOrg.y + p[0]};
            break;
        case META_SCALEWINDOWEXT:
            if (p.size() >= 4) m_state.windowExt = scaled(m_state.windowExt, p);
            break;
        case META_SETVIEWPORTORG:
            if (p.size() >= 2) m_state.viewportOrg = {p[1], p[0]};
            break;
        case META_OFFSETVIEWPORTORG:
            if (p.size() >= 2) m_state.viewportOrg = {m_state.viewportOrg.x + p[1], m_state.viewportOrg.y + p[0]};
            break;
        case META_SETVIEWPORTEXT:
            if (p.size() >= 2) setViewportExt({p[1], p[0]});
            break;
        case META_SCALEVIEWPORTEXT:
            // Before any viewport extent exists the window extent stands in for it, which matches
            // the one-to-one ratio in use until then.
            if (p.size() >= 4) setViewportExt(scaled(m_state.viewportExtSet ? m_state.viewportExt : m_state.windowExt, p));
            break;
        case META_SETMAPMODE:
            // Kept as given; the only mode that changes the mapping is MM_ISOTROPIC, in scales().
            if (!p.empty()) m_state.mapMode = p[0];
            break;
        // Saves a copy of the state, clip included, but not the object table: objects created or
        // deleted after a save stay so after the restore.
        case META_SAVEDC: m_saved.push_back(m_state); break;
        case META_RESTOREDC: restore(p.empty() ? -1 : p[0]); break;
        case META_SETTEXTCOLOR: m_state.textColor = colorAt(r, 0); break;
        case META_SETBKCOLOR: m_state.bkColor = colorAt(r, 0); break;
        case META_SETBKMODE:
            if (!p.empty() && (p[0] == TRANSPARENT || p[0] == OPAQUE)) m_state.bkMode = p[0];
            break;
        case META_SETTEXTALIGN:
            // Passing through uint16_t keeps a set top bit from becoming a negative number that
            // would switch on all the higher flags.
            if (!p.empty()) m_state.textAlign = uint16_t(p[0]);
            break;
        case META_SETPOLYFILLMODE:
            if (!p.empty()) m_state.polyFillMode = p[0] == WINDING ? WINDING : ALTERNATE;
            break;
        // Each creation record fills a place in the table even when it cannot be read. Skipping a
        // broken one would shift the indices by which later records name their objects.
        case META_CREATEPENINDIRECT: create(penOf(r)); break;
        case META_CREATEBRUSHINDIRECT: create(brushOf(r)); break;
        case META_CREATEFONTINDIRECT: create(fontOf(r)); break;
        case META_CREATEPALETTE: create(paletteOf(r)); break;
        case META_CREATEPATTERNBRUSH: create(patternBrushOf(r)); break;
        case META_DIBCREATEPATTERNBRUSH: create(dibPatternBrushOf(r)); break;
        case META_CREATEREGION: create(regionOf(r)); break;
        case META_SELECTOBJECT:
            if (!p.empty()) select(std::size_t(uint16_t(p[0])));
            break;
        case META_SELECTPALETTE:
            if (!p.empty()) selectPalette(std::size_t(uint16_t(p[0])));
            break;
        case META_SETPALENTRIES:
        case META_ANIMATEPALETTE: setPaletteEntries(r); break;
        case META_RESIZEPALETTE:
            if (!p.empty() && m_state.palette) {
                // The cut to 1024 entries bounds the memory a record can ask for, and entries
                // added by growing are black.
                m_state.palette->resize(std::min<std::size_t>(uint16_t(p[0]), kMaxPaletteEntries), 0);
            }
            break;
        case META_DELETEOBJECT:
            // Only empties the place so that create() can use it again. The state holds its own
            // copy of what was selected, so a deleted pen or brush goes on drawing until another
            // is selected.
            if (!p.empty() && std::size_t(uint16_t(p[0])) < m_objects.size()) m_objects[uint16_t(p[0])].reset();
            break;
        case META_INTERSECTCLIPRECT:
        case META_EXCLUDECLIPRECT:
            if (p.size() >= 4) clipByRect(boxAt(r, 0), r.function == META_EXCLUDECLIPRECT);
            break;
        case META_SELECTCLIPREGION:
            if (!p.empty()) selectClipRegion(std::size_t(uint16_t(p[0])));
            break;
        case META_OFFSETCLIPRGN:
            if (p.size() >= 2) offsetClip(p[1], p[0]);
            break;
        case META_FILLREGION:
            if (p.size() >= 2) fillRegion(std::size_t(uint16_t(p[0])), std::size_t(uint16_t(p[1])));
            break;
        case META_PAINTREGION:
            if (!p.empty()) paintRegion(std::size_t(uint16_t(p[0])));
            break;
        case META_FRAMEREGION:
            // The parameters run region, brush, height, width, so the last two are handed over
            // swapped.
            if (p.size() >= 4) frameRegion(std::size_t(uint16_t(p[0])), std::size_t(uint16_t(p[1])), p[3], p[2]);
            break;
        case META_INVERTREGION:
            if (!p.empty()) invertRegion(std::size_t(uint16_t(p[0])));
            break;
        case META_MOVETO:
            if (p.size() >= 2) m_state.current = {p[1], p[0]};
            break;
        case META_LINETO:
            if (p.size() >= 2) lineTo({p[1], p[0]});
            break;
        case META_SETPIXEL:
            // The colour goes straight to the context, so apply() is not needed. It takes words 0
            // and 1, with y and x behind it.
            if (p.size() >= 4 && canDraw()) m_dc.setPixel(map(Point{p[3], p[2]}), colorAt(r, 0));
            break;
        case META_TEXTOUT:
        case META_EXTTEXTOUT: text(r); break;
        case META_PATBLT:
        case META_BITBLT:
        case META_STRETCHBLT:
        case META_DIBBITBLT:
        case META_DIBSTRETCHBLT:
        case META_STRETCHDIB: blit(r); break;
        default: shape(r); break;  // escapes and unknown records fall through and draw nothing
        }
    }

    // An extent scaled by num / denom (64-bit, held to 32 bits), from the
    // parameters y denominator, y numerator, x denominator, x numerator.
    static Size scaled(Size extent, const std::vector<int32_t>& p) {
        // A zero denominator leaves both axes as they were. Otherwise an extent of 1000 with
        // numerator 3 and denominator 4 becomes 750, and the division drops any fraction.
        if (p[0] == 0 || p[2] == 0) return extent;
        return {clampedInt(int64_t(extent.cx) * p[3] / p[2]), clampedInt(int64_t(extent.cy) * p[1] / p[0])};
    }

    // The first extent becomes the measure for what fills the target, and later ones count against
    // it: 100 followed by 50 draws the picture at half size. Moving the reference along with each
    // call would cancel that zoom out.
    void setViewportExt(Size extent) {
        if (!m_state.viewportExtSet) {
            m_state.viewportExtSet = true;
            m_state.referenceOrg = m_state.viewportOrg;
            m_state.referenceExt = extent;
        }
        m_state.viewportExt = extent;
    }

    // After three saves, -1 restores the third and keeps two, while 1 restores the first and keeps
    // none. Zero and numbers beyond the saves are ignored, leaving state and stack alone.
    void restore(int32_t which) {
        // Negative: relative to the last save; positive: the n-th save.
        std::size_t keep = 0;
        if (which < 0) {
            // Negated in 64 bits, because the lowest 32-bit value has no positive counterpart.
            if (std::size_t(-int64_t(which)) > m_saved.size()) return;
            keep = m_saved.size() - std::size_t(-int64_t(which));
        } else {
            if (which == 0 || std::size_t(which) > m_saved.size()) return;
            keep = std::size_t(which) - 1;
        }
        m_state = m_saved[keep];
        m_saved.resize(keep);
        // The clip has to be set in the context at once, since apply() does not handle it. Pen,
        // brush, font and text settings reach the context with the next apply().
        applyClip();
    }

    // ---- colours and objects ----

    ColorRef resolve(uint32_t raw) const {
        // A flagged value is an index into the selected palette: 0x01000002 means entry 2. Without
        // a palette, or past its end, the colour is black. For all other values the top byte is
        // dropped and the rest is the colour itself.
        if ((raw & 0xFF000000) == kPaletteIndexFlag) {
            const std::size_t index = raw & 0xFFFF;
            if (m_state.palette && index < m_state.palette->size()) return (*m_state.palette)[index];
            return 0;
        }
        return raw & 0xFFFFFF;
    }

    ColorRef colorAt(const MetafileRecord& r, std::size_t at) const { return resolve(dwordParam(r, at)); }

    // A view into the selected palette, not a copy. It must be used before the palette is resized
    // or replaced, and so it is passed straight to decodeDib().
    std::span<const ColorRef> paletteColors() const {
        if (!m_state.palette) return {};
        return *m_state.palette;
    }

    PlayedObject penOf(const MetafileRecord& r) const {
        // Five words are needed: the style, a width point of two words of which only x counts, and
        // the colour in two words.
        if (r.params.size() < 5) return std::monostate{};
        const int style = r.params[0] & 0x0F;
        Pen pen;
        // Styles 1 to 4, the dashed and dotted ones, all become a dotted pen. Any other style
        // except the null one is drawn solid.
        pen.style = style == PS_NULL ? PS_NULL : (style >= 1 && style <= 4 ? PS_DOT : PS_SOLID);
        pen.width = std::max(0, r.params[1]);
        pen.color = colorAt(r, 3);
        return pen;
    }

    PlayedObject brushOf(const MetafileRecord& r) const {
        if (r.params.size() < 4) return std::monostate{};
        const int style = uint16_t(r.params[0]);
        const ColorRef color = colorAt(r, 1);
        // Hatched brushes read their pattern number from word 3. Styles not named here become
        // solid brushes of the given colour.
        if (style == BS_NULL) return PlayedBrush{Brush::none(), nullptr, false};
        if (style == BS_HATCHED) return PlayedBrush{Brush::hatched(r.params[3], color), nullptr, false};
        return PlayedBrush{Brush::solid(color), nullptr, false};
    }

    static PlayedObject fontOf(const MetafileRecord& r) {
        const auto& p = r.params;
        // Nine words hold the five numbers and the eight single-byte fields, so flags[0] to
        // flags[7] can be read below. The face name after them may be short or missing.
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
        // Cuts the name at its first zero byte. When there is none, find() gives npos and the
        // smaller value keeps the whole string.
        face.resize(std::min(face.find('\0'), face.size()));
        font.faceName = face;
        return font;
    }

    // Palette entries from word `at`: red, green, blue, flags; `count` of them.
    static std::vector<ColorRef> paletteEntries(const MetafileRecord& r, std::size_t at, std::size_t count) {
        std::vector<ColorRef> colors;
        // Limits the announced count to the pairs of words really there. The inner min keeps the
        // subtraction from wrapping when `at` lies past the end.
        count = std::min({count, (r.params.size() - std::min(at, r.params.size())) / 2, kMaxPaletteEntries});
        colors.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            // Two bytes are packed in each word, the first one low. The words 0x8040 and 0x0010
            // give red 0x40, green 0x80 and blue 0x10; the flags in the top byte are dropped.
            const auto low = uint16_t(r.params[at + 2 * i]);
            const auto high = uint16_t(r.params[at + 2 * i + 1]);
            colors.push_back(rgb(low & 0xFF, low >> 8, high & 0xFF));
        }
        return colors;
    }

    static PlayedObject paletteOf(const MetafileRecord& r) {
        // A record that is too short still makes a palette, with no entries, so it can be selected
        // like any other.
        if (r.params.size() < 2) return std::make_shared<std::vector<ColorRef>>();
        return std::make_shared<std::vector<ColorRef>>(paletteEntries(r, 2, uint16_t(r.params[1])));
    }

    void setPaletteEntries(const MetafileRecord& r) {
        if (r.params.size() < 2 || !m_state.palette) return;
        const std::size_t start = uint16_t(r.params[0]);
        const std::vector<ColorRef> colors = paletteEntries(r, 2, uint16_t(r.params[1]));
        std::vector<ColorRef>& palette = *m_state.palette;
        // Entries are overwritten in place and the palette does not grow here. Ten colours
        // starting at 250 in a palette of 256 change the last six entries and the other four are
        // ignored.
        for (std::size_t i = 0; i < colors.size() && start + i < palette.size(); ++i) palette[start + i] = colors[i];
    }

    void selectPalette(std::size_t index) {
        if (index >= m_objects.size() || !m_objects[index]) return;
        // Copies the pointer, not the colours, so later changes also reach the object in the
        // table. Palettes have this method of their own because select() passes over them.
        if (const auto* palette = std::get_if<PaletteColors>(&*m_objects[index])) m_state.palette = *palette;
    }

    static PlayedObject patternBrush(std::optional<QImage> image, bool monochrome, ColorRef fallback) {
        // A picture that could not be decoded or is too large gives a solid brush of the fallback
        // colour. The product is taken in 64 bits because two large sides would overflow an int.
        if (!image || int64_t(image->width()) * image->height() > kMaxPatternPixels) {
            return PlayedBrush{Brush::solid(fallback), nullptr, false};
        }
        return PlayedBrush{Brush::pattern(fallback), std::make_shared<const QImage>(std::move(*image)), monochrome};
    }

    // A Bitmap16 head (14 bytes, its pointer field unused), 18 reserved bytes, then the rows.
    PlayedObject patternBrushOf(const MetafileRecord& r) const {
        constexpr std::size_t kHeadWords = 7;
        constexpr std::size_t kReservedWords = 9;
        if (r.params.size() < kHeadWords + kReservedWords) return PlayedBrush{};
        // Joins the first 10 bytes of the head to the rows, leaving out the 4-byte pointer and the
        // 18 reserved bytes, so the decoder sees the rows right after the head.
        std::string bytes = metafileBytes(r, 0, 10);
        bytes += tailBytes(r, kHeadWords + kReservedWords);
        // Black and white only hold the place in a one-bit image: patternFor() replaces them with
        // the text and background colours in force when the brush is used.
        std::optional<QImage> image = decodeBitmap16(bytes, 0, rgb(255, 255, 255));
        const bool monochrome = image && image->format() == QImage::Format_Mono;
        return patternBrush(std::move(image), monochrome, 0);
    }

    // Style, colour usage, then a device-independent bitmap.
    PlayedObject dibPatternBrushOf(const MetafileRecord& r) const {
        if (r.params.size() < 2) return PlayedBrush{};
        std::optional<MetafileBitmap> bitmap = decodeDib(tailBytes(r, 2), uint16_t(r.params[1]), paletteColors());
        if (!bitmap) return patternBrush(std::nullopt, false, 0);
        // The text and background colours are used only when the record asks for BS_PATTERN and
        // the bitmap has one bit per pixel. Otherwise the bitmap keeps the colours it was decoded
        // with.
        const bool monochrome = uint16_t(r.params[0]) == BS_PATTERN && bitmap->image.format() == QImage::Format_Mono;
        return patternBrush(std::move(bitmap->image), monochrome, 0);
    }

    // nextInChain, type, count (2 words), size, scan count, largest scan,
    // bounding box (4 words), then the scans: count of x values, top,
    // bottom, the pairs of left and right, the count again. A region that
    // does not add up is empty.
    static PlayedObject regionOf(const MetafileRecord& r) {
        // Walks the scans by their own counts and checks each before reading it. One bad scan or
        // too many rectangles discards all that was gathered, so a region is whole or empty.
        const auto& p = r.params;
        constexpr std::size_t kFirstScan = 11;
        PlayedRegion region;
        if (p.size() < kFirstScan) return region;
        const std::size_t scans = uint16_t(p[5]);
        std::size_t at = kFirstScan;
        for (std::size_t s = 0; s < scans; ++s) {
            if (at + 3 > p.size()) return PlayedRegion{};
            const std::size_t count = uint16_t(p[at]);
            // The left and right values come in pairs, so the count must be even, and the word
            // closing the scan must exist and repeat it. The test for existence comes first, since
            // the last comparison reads that word.
            if (count % 2 != 0 || at + 3 + count >= p.size() || std::size_t(uint16_t(p[at + 3 + count])) != count) {
                return PlayedRegion{};
            }
            const int32_t top = p[at + 1];
            const int32_t bottom = p[at + 2];
            for (std::size_t i = 0; i < count; i += 2) {
                if (region.rects.size() >= kMaxRegionRects) return PlayedRegion{};
                region.rects.push_back(Rect{p[at + 3 + i], top, p[at + 4 + i], bottom});
            }
            // Steps over count, top, bottom, the values and the closing count. A scan with one
            // pair takes 6 words.
            at += count + 4;
        }
        return region;
    }

    // An object takes the lowest free place of the table.
    void create(PlayedObject object) {
        // Later records name objects by this numbering: if places 0, 1 and 2 are taken and 1 is
        // deleted, the next object becomes 1. An unreadable object is stored as monostate, which
        // counts as taken, unlike a deleted one.
        auto free = std::find_if(m_objects.begin(), m_objects.end(), [](const auto& o) { return !o.has_value(); });
        if (free == m_objects.end()) {
            m_objects.emplace_back(std::move(object));
        } else {
            *free = std::move(object);
        }
    }

    // The pointer leads into the table and is good only until the next create(), which may move
    // the entries, or until the object is deleted.
    const PlayedObject* objectAt(std::size_t index) const {
        if (index >= m_objects.size() || !m_objects[index]) return nullptr;
        return &*m_objects[index];
    }

    // The type of the object decides which part of the state is replaced, the rest staying as it
    // is. An unreadable object matches no branch and changes nothing.
    void select(std::size_t index) {
        const PlayedObject* object = objectAt(index);
        if (object == nullptr) return;
        if (const auto* pen = std::get_if<Pen>(object)) m_state.pen = *pen;
        if (const auto* brush = std::get_if<PlayedBrush>(object)) m_state.brush = *brush;
        if (const auto* font = std::get_if<LogFont>(object)) m_state.font = *font;
        if (std::holds_alternative<PlayedRegion>(*object)) selectClipRegion(index);
    }

    // ---- mapping ----

    // The window and viewport extents that drawing needs are all non-zero.
    bool canDraw() const {
        // Drawing methods ask this first. A zero extent has no usable scale and would collapse the
        // picture into a line or a point.
        if (m_state.windowExt.cx == 0 || m_state.windowExt.cy == 0) return false;
        if (!m_state.viewportExtSet) return true;
        return m_state.viewportExt.cx != 0 && m_state.viewportExt.cy != 0 && m_state.referenceExt.cx != 0 &&
               m_state.referenceExt.cy != 0;
    }

    // The extent that fills the target, in the units that logical points map to first.
    Size frameExtent() const { return m_state.viewportExtSet ? m_state.referenceExt : m_state.windowExt; }

    // Device units per frame unit along x and y, and where the frame's origin lands.
    struct Scales {
        double sx = 0, sy = 0, left = 0, top = 0;
    };
    // Fits the frame to the target: a frame 1000 wide on a target of 200 gives 0.2 device units
    // per frame unit. A negative extent gives a negative scale, which mirrors that axis.
    Scales scales() const {
        const Size frame = frameExtent();
        Scales s;
        s.sx = frame.cx == 0 ? 0.0 : double(m_target.width()) / frame.cx;
        s.sy = frame.cy == 0 ? 0.0 : double(m_target.height()) / frame.cy;
        s.left = m_target.left;
        s.top = m_target.top;
        if (m_state.mapMode == MM_ISOTROPIC && s.sx != 0.0 && s.sy != 0.0) {
            // One scale for both axes, the picture centred in the target.
            const double one = std::min(std::abs(s.sx), std::abs(s.sy));
            // With a target of 200 by 100 and a frame of 100 by 100 the scales are 2 and 1. The
            // smaller one is used for both, the picture is 100 wide, and left moves in by 50.
            s.left += (m_target.width() - one * std::abs(double(frame.cx))) / 2.0;
            s.top += (m_target.height() - one * std::abs(double(frame.cy))) / 2.0;
            // Puts back the signs that the absolute values removed, so a mirrored axis stays
            // mirrored.
            s.sx = std::copysign(one, s.sx);
            s.sy = std::copysign(one, s.sy);
        }
        return s;
    }

    // Viewport units per logical unit (1 before any viewport extent; 0 for a zero window).
    static double viewportRatio(bool set, int32_t viewport, int32_t window) {
        if (window == 0) return 0.0;
        return set ? double(viewport) / window : 1.0;
    }

    // Device units per logical unit.
    double unitX() const {
        // Carries a sign on a mirrored axis. It is meant for lengths such as pen widths and corner
        // sizes, whose users take the absolute value; positions go through mapF().
        return scales().sx * viewportRatio(m_state.viewportExtSet, m_state.viewportExt.cx, m_state.windowExt.cx);
    }
    double unitY() const {
        return scales().sy * viewportRatio(m_state.viewportExtSet, m_state.viewportExt.cy, m_state.windowExt.cy);
    }

    // Goes from logical to viewport to device units and rounds only at the end. With a window
    // origin of 10, an extent of 100 and a target from 0 to 200, x = 60 gives 50, then 100.
    Point mapF(double x, double y) const {
        const Scales s = scales();
        double fx = x - m_state.windowOrg.x;
        double fy = y - m_state.windowOrg.y;
        if (m_state.viewportExtSet) {
            // Measured from the origin the viewport had when its first extent was set, so that
            // origin lands on the edge of the frame and later origins move the picture. A
            // reference of 500 and a current extent of 250 put the far window edge halfway across
            // the frame.
            fx = fx * viewportRatio(true, m_state.viewportExt.cx, m_state.windowExt.cx) + m_state.viewportOrg.x -
                 m_state.referenceOrg.x;
            fy = fy * viewportRatio(true, m_state.viewportExt.cy, m_state.windowExt.cy) + m_state.viewportOrg.y -
                 m_state.referenceOrg.y;
        } else {
            fx += m_state.viewportOrg.x;
            fy += m_state.viewportOrg.y;
        }
        return {deviceUnit(s.left + fx * s.sx), deviceUnit(s.top + fy * s.sy)};
    }
    Point map(Point p) const { return mapF(p.x, p.y); }
    Rect mapBox(const Rect& logical) const {
        // Either axis may be mirrored, so the mapped corners can come out swapped and are put in
        // order again.
        const Point a = map({logical.left, logical.top});
        const Point b = map({logical.right, logical.bottom});
        return normalized(Rect{a.x, a.y, b.x, b.y});
    }

    // ---- clipping ----

    void applyClip() {
        // The stored clip is in the context's logical units while selectClipRegion() is given
        // device units here. Only a shift is applied, so this counts on the two differing by an
        // offset alone.
        const Point offset = m_dc.logicalToDevice(Point{0, 0});
        if (!m_state.clip) {
            if (m_baseClip) m_dc.selectClipRegion(*m_baseClip);
            else m_dc.removeClip();
            return;
        }
        QRegion clip = m_state.clip->translated(offset.x, offset.y);
        // The clip the context came with always bounds the records' own, so a metafile can narrow
        // the drawn area but not widen it.
        if (m_baseClip) clip = clip.intersected(m_baseClip->qregion());
        m_dc.selectClipRegion(Region(clip));
    }

    void clipByRect(const Rect& logical, bool exclude) {
        const QRect box = qRectOf(mapBox(logical).intersectedWith(m_near));
        if (exclude) {
            // With no clip yet, the whole neighbourhood stands for "everything" and the box is
            // taken out of it. Cutting all boxes to the neighbourhood also keeps huge coordinates
            // out of QRegion.
            const QRegion from = m_state.clip ? *m_state.clip : QRegion(qRectOf(m_near));
            m_state.clip = from.subtracted(QRegion(box));
        } else {
            m_state.clip = m_state.clip ? m_state.clip->intersected(box) : QRegion(box);
        }
        applyClip();
    }

    void selectClipRegion(std::size_t index) {
        const PlayedObject* object = objectAt(index);
        const auto* region = object != nullptr ? std::get_if<PlayedRegion>(object) : nullptr;
        if (region != nullptr) {
            // Mapped once, at selection. Later changes of the window or viewport leave the clip
            // where it is.
            m_state.clip = deviceRegion(*region);
        } else if (index == 0) {
            m_state.clip.reset();  // no region: the clip is taken away
        } else {
            // An index that names no region, other than 0, leaves the present clip in place.
            return;
        }
        applyClip();
    }

    void offsetClip(int32_t dx, int32_t dy) {
        if (!m_state.clip) return;
        // Mapping both the origin and the offset and taking the difference cancels the window and
        // viewport origins, leaving only the scaled distance.
        const Point origin = map({0, 0});
        const Point moved = map({dx, dy});
        m_state.clip->translate(moved.x - origin.x, moved.y - origin.y);
        applyClip();
    }

    // ---- regions ----

    QRegion deviceRegion(const PlayedRegion& region) const {
        std::vector<QRect> rects;
        rects.reserve(region.rects.size());
        // Each rectangle is mapped with the current state and cut to the neighbourhood before the
        // union is made, so the size of the region in the record does not matter.
        for (const Rect& r : region.rects) rects.push_back(qRectOf(mapBox(r).intersectedWith(m_near)));
        return unionOfRects(rects);
    }

    const PlayedRegion* regionAt(std::size_t index) const {
        const PlayedObject* object = objectAt(index);
        return object != nullptr ? std::get_if<PlayedRegion>(object) : nullptr;
    }

    void fillRegionWith(const QRegion& region, const PlayedBrush& brush) {
        if (region.isEmpty() || brush.brush.isNull()) return;
        const std::shared_ptr<const QImage> pattern = patternFor(brush);
        // The brush may be another than the selected one, so its pattern is put into the context
        // only for this fill and the earlier pattern is put back.
        const std::shared_ptr<const QImage> before = m_dc.brushPattern();
        m_dc.selectBrushPattern(pattern);
        m_dc.fillRegion(Region(region), brush.brush);
        m_dc.selectBrushPattern(before);
    }

    void fillRegion(std::size_t regionIndex, std::size_t brushIndex) {
        const PlayedRegion* region = regionAt(regionIndex);
        const PlayedObject* object = objectAt(brushIndex);
        const auto* brush = object != nullptr ? std::get_if<PlayedBrush>(object) : nullptr;
        if (region == nullptr || brush == nullptr || !canDraw()) return;
        fillRegionWith(deviceRegion(*region), *brush);
    }

    void paintRegion(std::size_t regionIndex) {
        const PlayedRegion* region = regionAt(regionIndex);
        if (region == nullptr || !canDraw()) return;
        fillRegionWith(deviceRegion(*region), m_state.brush);
    }

    // The band of the region's edge `width` x `height` logical units thick.
    void frameRegion(std::size_t regionIndex, std::size_t brushIndex, int32_t width, int32_t height) {
        const PlayedRegion* region = regionAt(regionIndex);
        const PlayedObject* object = objectAt(brushIndex);
        const auto* brush = object != nullptr ? std::get_if<PlayedBrush>(object) : nullptr;
        if (region == nullptr || brush == nullptr || !canDraw()) return;
        const QRegion area = deviceRegion(*region);
        // Held to at least one device unit, so a thin frame does not vanish when the picture is
        // scaled down.
        const int w = std::clamp(deviceUnit(std::abs(width * unitX())), 1, kMaxPenPixels);
        const int h = std::clamp(deviceUnit(std::abs(height * unitY())), 1, kMaxPenPixels);
        // Keeps the points that still lie inside the region after a step of w to either side and
        // of h up or down. For an area from 0 to 100 and w = 3 this leaves 3 to 97, and taking it
        // away gives a band 3 wide on each side.
        const QRegion inner = area.intersected(area.translated(w, 0))
                                  .intersected(area.translated(-w, 0))
                                  .intersected(area.translated(0, h))
                                  .intersected(area.translated(0, -h));
        fillRegionWith(area.subtracted(inner), *brush);
    }

    void invertRegion(std::size_t regionIndex) {
        const PlayedRegion* region = regionAt(regionIndex);
        if (region == nullptr || !canDraw()) return;
        for (const QRect& r : deviceRegion(*region)) {
            // The far edges are computed from the size, because QRect::right() and bottom() lie
            // one short of them. The rectangles of a QRegion do not overlap, so no point is
            // inverted twice.
            m_dc.patBlt(Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}, DSTINVERT);
        }
    }

    // ---- drawing state ----

    std::shared_ptr<const QImage> patternFor(const PlayedBrush& brush) const {
        // Full-colour patterns and plain brushes pass through unchanged. A one-bit pattern is
        // coloured in a fresh copy, leaving the shared image alone, so a brush selected earlier
        // follows later changes of the text and background colours.
        if (!brush.pattern || !brush.monochrome) return brush.pattern;
        // One-bit patterns take the text colour for 0 and the background for 1.
        auto colored = std::make_shared<QImage>(*brush.pattern);
        colored->setColorTable({qRgbFromColorRef(m_state.textColor), qRgbFromColorRef(m_state.bkColor)});
        return colored;
    }

    // Selects the played pen, brush, font and text state into the context.
    void apply() {
        // Must run after canDraw() and before anything that reads the context's pen or brush, such
        // as outlineBox() or fillAndOutline(). It works on copies, so the state keeps its logical
        // sizes for the next mapping.
        Pen pen = m_state.pen;
        // Widths 0 and 1 are not scaled and stay thin lines. A width of 10 at 0.25 device units
        // per logical unit gives 2.5, rounded to 3.
        if (pen.width > 1) pen.width = std::clamp(deviceUnit(pen.width * std::abs(unitX())), 1, kMaxPenPixels);
        m_dc.selectPen(pen);
        m_dc.selectBrush(m_state.brush.brush);
        m_dc.selectBrushPattern(patternFor(m_state.brush));
        if (m_state.font) {
            LogFont font = *m_state.font;
            // Uses the absolute scale so that the sign of the height survives, as it tells
            // character height from cell height.
            font.height = std::clamp(deviceUnit(font.height * std::abs(unitY())), -kMaxFontPixels, kMaxFontPixels);
            font.width = std::clamp(deviceUnit(font.width * std::abs(unitX())), -kMaxFontPixels, kMaxFontPixels);
            // A height of 0 asks for a default size, so a small font whose height rounds to 0 is
            // held at one unit with its sign kept.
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

    // ---- lines and shapes ----

    // The neighbourhood with room for the pen.
    Rect outlineBox() const { return inflatedSafely(m_near, int64_t(m_dc.pen().width) + 2); }

    // Lines through the points (closed when asked), cut to the neighbourhood.
    void strokeCut(const std::vector<Point>& points, bool closed) {
        // Reads the pen from the context, so apply() must have run. A null pen or fewer than two
        // points draw nothing.
        if (points.size() < 2 || m_dc.pen().isNull()) return;
        const Rect box = outlineBox();
        std::vector<Point> run;
        const auto flush = [&] {
            if (run.size() >= 2) m_dc.polyline(run);
            run.clear();
        };
        // A closed line has one segment more, from the last point back to the first, which the
        // modulo below supplies.
        const std::size_t segments = closed ? points.size() : points.size() - 1;
        for (std::size_t i = 0; i < segments; ++i) {
            const auto piece = clipSegmentToBox(points[i], points[(i + 1) % points.size()], box);
            if (!piece) {
                flush();
                continue;
            }
            // Pieces that join end to end are gathered into one polyline, so corners keep their
            // joins. Where the line left the box and came back, the new piece does not start at
            // the last point, so what was gathered is drawn and a new run begins.
            if (run.empty() || !(run.back() == piece->first)) {
                flush();
                run.push_back(piece->first);
            }
            run.push_back(piece->second);
        }
        flush();
    }

    void lineTo(Point to) {
        // The position moves even when nothing can be drawn, because the next line record starts
        // from it.
        const Point from = std::exchange(m_state.current, to);
        if (!canDraw()) return;
        apply();
        const std::vector<Point> segment{map(from), map(to)};
        // The common case goes to the context whole. The box includes room for the pen, so a line
        // is not cut where its thickness would still show.
        if (allInside(segment, outlineBox())) {
            m_dc.moveTo(segment[0]);
            m_dc.lineTo(segment[1]);
        } else {
            strokeCut(segment, false);
        }
    }

    void text(const MetafileRecord& r) {
        const std::optional<PlayedText> t = textOfRecord(r);
        if (!t || !canDraw()) return;
        apply();
        const Point at = map(t->at);
        // With TA_UPDATECP text starts at the current position rather than at the given point, so
        // the context's position has to be set to the played one first.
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
        const double cx = (double(box.left) + box.right) / 2.0;
        const double cy = (double(box.top) + box.bottom) / 2.0;
        const double rx = (double(box.right) - box.left) / 2.0;
        const double ry = (double(box.bottom) - box.top) / 2.0;
        std::vector<Point> points;
        // A box without width or height has no arc; returning here also avoids dividing by zero
        // below.
        if (rx <= 0 || ry <= 0) return points;
        // Dividing by the radii turns the ellipse into a circle, so the angle fits the cosine and
        // sine used below. The y part is negated because y grows downwards here while angles grow
        // counter-clockwise.
        const double a0 = std::atan2(-(start.y - cy) / ry, (start.x - cx) / rx);
        double a1 = std::atan2(-(end.y - cy) / ry, (end.x - cx) / rx);
        // Keeps the sweep running forwards. When both rays are the same this gives the full
        // ellipse.
        if (a1 <= a0) a1 += 2 * std::numbers::pi;
        // About 32 steps for each half turn, so a full ellipse gets 64, and a very short arc still
        // gets 4.
        const int steps = std::clamp(int((a1 - a0) * 32 / std::numbers::pi), 4, 256);
        for (int i = 0; i <= steps; ++i) {
            const double a = a0 + (a1 - a0) * i / steps;
            // Mapped from unrounded logical values, so the curve stays smooth when one logical
            // unit covers many device units.
            points.push_back(mapF(cx + rx * std::cos(a), cy - ry * std::sin(a)));
        }
        return points;
    }

    // Fills the polygons (device units) by the fill mode and outlines them,
    // cut to the neighbourhood before any region is made of them.
    void fillAndOutline(const std::vector<std::vector<Point>>& polygons) {
        if (!m_state.brush.brush.isNull()) {
            Region area;
            for (const auto& polygon : polygons) {
                const std::vector<Point> near =
                    allInside(polygon, m_near) ? polygon : clipPolygonToBox(polygon, m_near);
                const Region one = Region::fromPolygon(near, m_state.polyFillMode);
                // Under ALTERNATE a part covered by two polygons drops out again, which makes a
                // polygon inside another a hole. Under WINDING the areas simply add up.
                area = Region::combine(area, one, m_state.polyFillMode == WINDING ? RGN_OR : RGN_XOR);
            }
            m_dc.fillRegion(area, m_dc.brush());
        }
        for (const auto& polygon : polygons) {
            if (allInside(polygon, outlineBox())) {
                std::vector<Point> closed = polygon;
                // polyline() does not close a figure by itself, so the first point is repeated at
                // the end.
                if (!closed.empty()) closed.push_back(closed.front());
                m_dc.polyline(closed);
            } else {
                strokeCut(polygon, true);
            }
        }
    }

    // A box shape far larger than what can be seen, drawn as its outline polygon.
    void hugeBoxShape(const MetafileRecord& r, const Rect& device) {
        if (device.intersectedWith(outlineBox()).isEmpty()) return;  // wholly out of sight
        if (r.function == META_RECTANGLE) {
            // Sides beyond the neighbourhood move in to its edge, out of sight.
            m_dc.rectangle(device.intersectedWith(outlineBox()));
            return;
        }
        const auto& p = r.params;
        // Words 0 and 1 hold the height and width of the corner ellipse, scaled here as lengths
        // without regard to mirroring.
        const Size corner{deviceUnit(std::abs(p[1] * unitX())), deviceUnit(std::abs(p[0] * unitY()))};
        fillAndOutline({r.function == META_ELLIPSE ? ellipseOutline(device) : roundRectOutline(device, corner)});
    }

    void shape(const MetafileRecord& r) {
        const std::size_t box = boxIndex(r);
        if (box != kNoBox) {
            if (!canDraw()) return;
            apply();
            const Rect logical = boxAt(r, box);
            const Rect device = mapBox(logical);
            const auto& p = r.params;
            // Shapes wholly inside the neighbourhood use the context's own calls; larger ones go
            // to hugeBoxShape(), which cuts them first.
            const bool seenWhole = allInside({{device.left, device.top}, {device.right, device.bottom}}, m_near);
            switch (r.function) {
            case META_RECTANGLE:
            case META_ELLIPSE:
            case META_ROUNDRECT:
                if (!seenWhole) {
                    hugeBoxShape(r, device);
                } else if (r.function == META_RECTANGLE) {
                    m_dc.rectangle(device);
                } else if (r.function == META_ELLIPSE) {
                    m_dc.ellipse(device);
                } else {
                    m_dc.roundRect(device, {deviceUnit(std::abs(p[1] * unitX())), deviceUnit(std::abs(p[0] * unitY()))});
                }
                break;
            default: {
                // The arc is built from the logical box and its points are mapped afterwards.
                // Words 3 and 2 are x and y of the starting ray, words 1 and 0 those of the ending
                // ray.
                std::vector<Point> arc = arcPoints(logical, {p[3], p[2]}, {p[1], p[0]});
                if (r.function == META_ARC) {
                    if (allInside(arc, outlineBox())) m_dc.polyline(arc);
                    else strokeCut(arc, false);
                    break;
                }
                // The centre as an extra point makes the two straight sides of a pie. A chord
                // needs none, since closing the outline joins its ends.
                if (r.function == META_PIE) arc.push_back(mapF((double(logical.left) + logical.right) / 2.0,
                                                               (double(logical.top) + logical.bottom) / 2.0));
                // An arc from a flat box is empty, so a pie would hold its centre alone; fewer
                // than three points enclose nothing.
                if (arc.size() >= 3) fillAndOutline({arc});
                break;
            }
            }
            return;
        }
        if (r.function != META_POLYLINE && r.function != META_POLYGON && r.function != META_POLYPOLYGON) return;
        const std::vector<std::size_t> counts = recordPolygonCounts(r);
        // No counts means that the record is malformed, and then its points must not be used.
        if (counts.empty() || !canDraw()) return;
        const std::vector<Point> device = mapAll(recordPoints(r));
        apply();
        if (r.function == META_POLYLINE) {
            if (allInside(device, outlineBox())) m_dc.polyline(device);
            else strokeCut(device, false);
            return;
        }
        std::vector<std::vector<Point>> polygons;
        std::size_t at = 0;
        for (std::size_t n : counts) {
            // The points of all polygons lie one after another. The counts come from the same
            // reader that recordPoints() uses, so the slices end exactly at the last point.
            polygons.emplace_back(device.begin() + std::ptrdiff_t(at), device.begin() + std::ptrdiff_t(at + n));
            at += n;
        }
        // A single polygon in ALTERNATE mode that needs no cutting can go to the context directly;
        // the other cases need the combining or cutting of fillAndOutline().
        if (r.function == META_POLYGON && m_state.polyFillMode == ALTERNATE && allInside(device, m_near)) {
            m_dc.polygon(polygons.front());
        } else {
            fillAndOutline(polygons);
        }
    }

    // ---- block copies ----

    // The picture of a block copy, top-down, and whether its file rows ran bottom-up.
    std::optional<MetafileBitmap> pictureOf(const MetafileRecord& r, const BlitRecord& b) const {
        const std::string bytes = tailBytes(r, b.pictureWord);
        if (r.function == META_BITBLT || r.function == META_STRETCHBLT) {
            // Device-dependent one-bit pictures take the text colour for 0 and the background for 1.
            std::optional<QImage> image = decodeBitmap16(bytes, m_state.textColor, m_state.bkColor);
            if (!image) return std::nullopt;
            return MetafileBitmap{std::move(*image), false};
        }
        return decodeDib(bytes, b.colorUsage, paletteColors());
    }

    void blit(const MetafileRecord& r) {
        const std::optional<BlitRecord> b = blitOfRecord(r);
        if (!b || !canDraw()) return;
        apply();
        const Point a = map({b->xDest, b->yDest});
        // The far corner is mapped as a point instead of scaling the size, so copies that touch in
        // logical units also touch on the device. A negative size puts it before the first corner,
        // which drawCut() reads as mirroring.
        const Point z = mapF(double(b->xDest) + b->destWidth, double(b->yDest) + b->destHeight);
        const Rect device{a.x, a.y, z.x, z.y};
        if (b->pictureWord == 0) {
            m_dc.patBlt(normalized(device).intersectedWith(m_near), b->rop);
            return;
        }
        // Only the destination may mirror; a source without a positive size draws nothing.
        if (b->srcWidth <= 0 || b->srcHeight <= 0) return;
        std::optional<MetafileBitmap> picture = pictureOf(r, *b);
        if (!picture) return;
        // Stretched device-independent pictures count a bottom-up source from its last row.
        int32_t top = b->ySrc;
        if (r.function == META_STRETCHDIB && picture->bottomUp) {
            // The decoded image is top-down, so the row is turned round: with 100 rows, a source
            // starting at 10 and 20 high begins at row 70.
            top = clampedInt(int64_t(picture->image.height()) - b->ySrc - b->srcHeight);
        }
        drawCut(device, picture->image, QRect(b->xSrc, top, b->srcWidth, b->srcHeight), b->rop);
    }

    // Draws the source part of the image into `device` (a negative width or
    // height mirrors it), the part beyond the neighbourhood left out.
    void drawCut(const Rect& device, const QImage& image, const QRect& source, uint32_t rop) {
        const Rect box = normalized(device);
        if (box.isEmpty()) return;
        const Rect seen = box.intersectedWith(m_near);
        if (seen.isEmpty()) return;
        // When nothing has to be cut, `device` is passed with its corners as they came, mirroring
        // included.
        if (seen == box) {
            m_dc.drawImage(device, image, source, rop);
            return;
        }
        // The source part behind what is seen, rounded outwards, and the
        // destination that exactly matches it.
        const bool mirrorX = device.right < device.left;
        const bool mirrorY = device.bottom < device.top;
        // Source pixels per device unit along each axis; the box is not empty, so there is no
        // division by zero.
        const double kx = double(source.width()) / box.width();
        const double ky = double(source.height()) / box.height();
        // Distance from the edge where the source begins, which is the right or bottom edge of the
        // box when that axis is mirrored.
        const double fromLeft = mirrorX ? double(box.right) - seen.right : double(seen.left) - box.left;
        const double fromTop = mirrorY ? double(box.bottom) - seen.bottom : double(seen.top) - box.top;
        // Whole source pixels are kept so that the scale stays the same. With a box from 0 to
        // 1000, a source 100 wide and 205 to 395 seen, pixels 20 to 40 are taken and drawn from
        // 200 to 400.
        const int sx0 = int(std::floor(fromLeft * kx));
        const int sy0 = int(std::floor(fromTop * ky));
        // Rounding up could pass the end of the source by a rounding error, so it is held to the
        // width.
        const int sx1 = int(std::min<double>(std::ceil((fromLeft + seen.width()) * kx), source.width()));
        const int sy1 = int(std::min<double>(std::ceil((fromTop + seen.height()) * ky), source.height()));
        if (sx1 <= sx0 || sy1 <= sy0) return;
        // Mirrored, the kept pixels are counted back from the far edge: pixels 60 to 80 of that
        // same box also land on 200 to 400.
        const double left = box.left + (mirrorX ? box.width() - sx1 / kx : sx0 / kx);
        const double top = box.top + (mirrorY ? box.height() - sy1 / ky : sy0 / ky);
        const int32_t w = deviceUnit((sx1 - sx0) / kx);
        const int32_t h = deviceUnit((sy1 - sy0) / ky);
        Rect part{deviceUnit(left), deviceUnit(top), deviceUnit(left) + w, deviceUnit(top) + h};
        // Swaps the corners back, so the context mirrors the part just as it would the whole.
        if (mirrorX) std::swap(part.left, part.right);
        if (mirrorY) std::swap(part.top, part.bottom);
        m_dc.drawImage(part, image, QRect(source.left() + sx0, source.top() + sy0, sx1 - sx0, sy1 - sy0), rop);
    }

    DrawContext& m_dc;
    // Kept as given; swapped corners give a negative width or height, which scales() turns into a
    // mirrored picture.
    Rect m_target;
    // The clip the context had before playing, without a value when it had none.
    std::optional<Region> m_baseClip;
    Rect m_near;
    PlayState m_state;
    std::vector<PlayState> m_saved;
    // An entry without a value is free for create(). One that holds monostate is taken by an
    // object whose record could not be read.
    std::vector<std::optional<PlayedObject>> m_objects;
};

}  // namespace

// Checks the record's length against all its points, so recordPoints() can read them without
// testing again. An empty result means another kind of record or a malformed one.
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
        // One polygon with fewer than two points makes the whole record unusable, since none of it
        // is then returned.
        if (p[1 + i] < 2) return {};
        counts.push_back(std::size_t(p[1 + i]));
        total += counts.back();
    }
    // For polygons of 3 and 4 points the record needs 1 + 2 + 14 = 17 words.
    if (counts.empty() || p.size() < 1 + polygons + 2 * total) return {};
    return counts;
}

// Gives the points in logical units, as the record has them and before any mapping. Boxes and
// block copies give two opposite corners, and records without points give an empty list.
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
    case META_PATBLT:
    case META_BITBLT:
    case META_STRETCHBLT:
    case META_DIBBITBLT:
    case META_DIBSTRETCHBLT:
    case META_STRETCHDIB: {
        const std::optional<BlitRecord> b = blitOfRecord(r);
        if (!b) return {};
        // Added in 64 bits and held to 32, since the sum of position and size may pass the range.
        return {{b->xDest, b->yDest}, {clampedInt(int64_t(b->xDest) + b->destWidth), clampedInt(int64_t(b->yDest) + b->destHeight)}};
    }
    default: break;
    }
    const std::vector<std::size_t> counts = recordPolygonCounts(r);
    std::size_t total = 0;
    for (std::size_t n : counts) total += n;
    // The points follow the counts: at word 3 when there are two polygons, at word 1 for a single
    // line or polygon. They are stored as x then y, unlike the positions in the other records.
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
    // With a window record present the window starts empty, and drawing waits for that record to
    // set an extent. Otherwise the caller's frame fills the target, or failing that the bounds of
    // the metafile itself.
    const Rect window = ownWindow ? Rect{} : frame ? *frame : logicalBounds();
    // What the records change on the context is put back afterwards.
    const Pen pen = dc.pen();
    const Brush brush = dc.brush();
    const std::shared_ptr<const QImage> pattern = dc.brushPattern();
    const Font font = dc.font();
    const ColorRef textColor = dc.textColor();
    const ColorRef bkColor = dc.bkColor();
    const int bkMode = dc.bkMode();
    const unsigned textAlign = dc.textAlign();
    const Point current = dc.currentPosition();
    // Taken before playing, because the records replace the context's clip as they go.
    const std::optional<Region> clip = dc.clipRegion();
    {
        MetafilePlayback playback(dc, target, window);
        playback.run(m_records);
    }
    dc.selectPen(pen);
    dc.selectBrush(brush);
    dc.selectBrushPattern(pattern);
    dc.selectFont(font);
    dc.setTextColor(textColor);
    dc.setBkColor(bkColor);
    dc.setBkMode(bkMode);
    dc.setTextAlign(textAlign);
    // Played lines and text may have moved the position, so it goes back with the other settings.
    dc.moveTo(current);
    if (clip) {
        dc.selectClipRegion(*clip);
    } else {
        // Without a clip of its own before, the context must lose whatever clip the last records
        // left in it.
        dc.removeClip();
    }
}

}  // namespace platform::draw
