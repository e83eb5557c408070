/*
 * Draws and measures texts with shape fonts, one for single bytes and one for two-byte GB
 * characters, and draws OpenGL texts through display lists. The Load methods split a font file
 * into offset tables and raw shape data; the shape lookups turn a character into a byte range,
 * which walkShapeCodes interprets for both DrawShape and ShapeAdvance. Shapes are drawn through
 * g_clipDC, which startText ties to the caller's context. Drawing and measuring share one saved
 * position. Fonts must be loaded, or CreateOutlineFont must have succeeded, before the matching
 * draw methods have an effect.
 */
#include "drawing/view/TextEngine.h"

#include "platform/draw/GlCalls.h"
#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace drawing {

TextEngine g_textEngine;

namespace {

// Larger than any offset the loaders accept, so it cannot be mistaken for one.
constexpr uint32_t kMissingShape = 0xFFFFFFFF;
// Largest font file read; real shape fonts are far smaller.
constexpr std::uintmax_t kMaxShapeFontBytes = 64u * 1024u * 1024u;
// Subshapes nest at most this deep (a shape that refers to itself ends).
constexpr int kMaxSubshapeDepth = 16;
// Both bytes of a two-byte character run from 161 to 254, which gives 94 values for each.
constexpr int kGbFirst = 161;
constexpr int kGbCells = 94;
constexpr float kShapePi = 3.1415927f;
// Unit steps of the sixteen vector directions.
constexpr float kShapeUnitSteps[16][2] = {{1, 0},  {1, 0.5f},  {1, 1},  {0.5f, 1},   {0, 1},   {-0.5f, 1},
                                          {-1, 1}, {-1, 0.5f}, {-1, 0}, {-1, -0.5f}, {-1, -1}, {-0.5f, -1},
                                          {0, -1}, {0.5f, -1}, {1, -1}, {1, -0.5f}};

using FontBytes = std::string;

// Little-endian and signed, so a count above 32767 comes out negative and fails the loaders'
// checks. The caller makes sure that at + 1 lies inside the file.
int16_t shapeS16(const FontBytes& b, std::size_t at) {
    return int16_t(uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8)));
}

uint32_t shapeU32(const FontBytes& b, std::size_t at) {
    return uint32_t(uint8_t(b[at])) | (uint32_t(uint8_t(b[at + 1])) << 8) | (uint32_t(uint8_t(b[at + 2])) << 16) |
           (uint32_t(uint8_t(b[at + 3])) << 24);
}

// No separator is put between folder and file, so the folder has to bring its own; a null folder
// leaves the file name alone.
bool readShapeFont(const char* folder, const char* file, FontBytes& bytes) {
    if (file == nullptr) return false;
    const std::string joined = std::string(folder != nullptr ? folder : "") + file;
    return platform::readFileBytes(platform::pathFromGbk(joined), bytes, kMaxShapeFontBytes);
}

// Nearest integer, halves away from zero, limited to the range of int.
int roundShapePoint(float v) { return DeviceTrunc(std::round(double(v))); }

}  // namespace

// A shape definition: its name, a zero, its codes; reads stop at `end`.
struct TextEngine::Shape {
    const unsigned char* begin = nullptr;
    const unsigned char* end = nullptr;
};

// The position shared by the shapes of one text and the transform from font
// units to device units: a step (dx, dy) moves by (a dx + c dy, b dx + d dy).
struct TextEngine::Pen {
    float x = 0.0f;
    float y = 0.0f;
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;
};

namespace {

// Builds the step transform for one font at one size, with theta in radians. With yDown 1 and
// theta at 90 degrees, a step of (1, 0) moves by (0, -sx), up the screen, and (0, 1) by (-sy, 0),
// to the left, since device y grows downwards.
TextEngine::Pen shapePen(int x, int y, float theta, float sx, float sy, int yDown) {
    TextEngine::Pen pen;
    pen.x = float(x);
    pen.y = float(y);
    pen.a = sx * std::cos(theta);
    pen.b = sx * std::sin(theta);
    pen.c = sy * std::sin(theta);
    pen.d = sy * std::cos(theta);
    if (yDown == 1) {
        pen.b = -pen.b;
        pen.c = -pen.c;
        pen.d = -pen.d;
    }
    return pen;
}

}  // namespace

TextEngine::TextEngine() = default;

TextEngine::~TextEngine() {
    if (m_outlineCreated == 0) return;
    // The lists die with their context; they are deleted only while it is current.
    const platform::draw::GlCalls* gl = platform::draw::glCalls();
    if (gl != nullptr && gl->hasCurrentContext()) gl->deleteLists(m_outlineBase, 256);
}

int TextEngine::LoadShxFont(const char* folder, const char* file) {
    // A loaded font is kept: until UnloadFonts is called, a further load gives 0 and changes
    // nothing. LoadBigFont has the same rule.
    if (!m_txtTable.empty()) return 0;
    FontBytes bytes;
    // 34 bytes cover the count at 28 and the first index entry at 30 to 33, which are read before
    // any other size check.
    if (!readShapeFont(folder, file, bytes) || bytes.size() < 34) return 0;
    const int64_t count = shapeS16(bytes, 28);
    if (count < 1) return 0;
    const int64_t indexEnd = 30 + 4 * count;
    const int64_t infoLength = shapeS16(bytes, 32);
    // The shapes follow the index of 4-byte entries. Entry 0 describes the font, so the glyphs
    // begin after its shape, and the height is the fourth byte before that point. With 3 entries
    // and a first length of 10, the glyphs start at 30 + 12 + 10 = 52 and the height is byte 48.
    const int64_t dataStart = indexEnd + infoLength;
    if (infoLength < 4 || dataStart > int64_t(bytes.size())) return 0;
    const auto height = int8_t(bytes[std::size_t(dataStart - 4)]);

    const int64_t dataSize = int64_t(bytes.size()) - dataStart;
    std::vector<uint32_t> table(256, kMissingShape);
    uint32_t defaultGlyph = 0;
    int64_t offset = 0;
    // The index stores lengths, not positions, so the offset of a glyph is the sum of the lengths
    // before it: lengths 12, 9 and 15 start at 0, 12 and 21. Numbers outside 0 to 255 get no place
    // in the table, but their lengths still count.
    for (int64_t i = 1; i < count; ++i) {
        const auto entry = std::size_t(30 + 4 * i);
        const int16_t number = shapeS16(bytes, entry);
        const int16_t length = shapeS16(bytes, entry + 2);
        if (length < 0) return 0;
        if (number >= 0 && number <= 255 && offset < dataSize) {
            table[std::size_t(number)] = uint32_t(offset);
            // 63 is the question mark, whose shape is used for characters the font lacks. In a
            // font without one the default stays at offset 0, the first glyph.
            if (number == 63) defaultGlyph = uint32_t(offset);
        }
        offset += length;
    }
    for (uint32_t& entry : table) {
        if (entry == kMissingShape) entry = defaultGlyph;
    }
    // Texts are scaled by dividing by this height, so a zero is replaced. The members are set only
    // after the last check, so a refused file leaves nothing half loaded.
    m_txtHeight = height == 0 ? 6.0f : float(height);
    m_txtTable = std::move(table);
    m_txtData.assign(bytes.begin() + dataStart, bytes.end());
    m_defaultGlyph = defaultGlyph;
    m_txtLoaded = 1;
    return 1;
}

int TextEngine::LoadBigFont(const char* folder, const char* file) {
    if (!m_bigRows.empty()) return 0;
    FontBytes bytes;
    if (!readShapeFont(folder, file, bytes) || bytes.size() < 31) return 0;
    const auto size = int64_t(bytes.size());
    const int64_t count = shapeS16(bytes, 27);
    const int64_t ranges = shapeS16(bytes, 29);
    if (count < 1 || ranges < 0) return 0;
    // The index comes after 31 bytes and 4 more for each range. An entry has 8 bytes: a 2-byte
    // number, a 2-byte length and a 4-byte offset from the start of the file.
    const int64_t index = 31 + 4 * ranges;
    const int64_t indexEnd = index + 8 * count;
    if (indexEnd > size) return 0;

    // The font-description shape: the first entry numbered 0 with a length.
    int64_t heightSum = 0;
    bool described = false;
    for (int64_t i = 0; i < count && !described; ++i) {
        const auto entry = std::size_t(index + 8 * i);
        const int64_t length = shapeS16(bytes, entry + 2);
        if (shapeS16(bytes, entry) != 0 || length <= 0) continue;
        // The height is the sum of two signed bytes, the fourth and third from the end of the
        // description. The sum is formed in 64 bits, so a huge offset cannot wrap round into the
        // file.
        const int64_t at = int64_t(shapeU32(bytes, entry + 4)) + length - 4;
        if (at < 0 || at + 1 >= size) return 0;
        heightSum = int8_t(bytes[std::size_t(at)]) + int8_t(bytes[std::size_t(at + 1)]);
        described = true;
    }
    if (!described) return 0;
    const int64_t firstLength = shapeS16(bytes, std::size_t(index + 2));
    // Splits the file behind the index and the first entry's shape: what comes before goes to
    // m_bigHead, the rest to m_bigData.
    const int64_t dataStart = indexEnd + firstLength;
    if (firstLength < 0 || dataStart > size) return 0;

    std::vector<uint32_t> rows(kGbCells * kGbCells, kMissingShape);
    std::vector<uint32_t> single(256, kMissingShape);
    for (int64_t i = 1; i < count; ++i) {
        const auto entry = std::size_t(index + 8 * i);
        // The first byte of a stored number is the trail byte of the character and the second its
        // lead byte. Rows therefore stand for trail bytes and columns for lead bytes, and bigShape
        // has to index in that same order.
        const auto b0 = uint8_t(bytes[entry]);
        const auto b1 = uint8_t(bytes[entry + 1]);
        if (b0 == 0 && b1 == 0) continue;
        const int64_t offset = shapeU32(bytes, entry + 4);
        // A number under 256 keeps its offset from the start of the file, because its shape may
        // lie in the head. Offsets of two-byte characters are stored relative to dataStart
        // instead.
        if (b1 == 0) {
            if (offset < size) single[b0] = uint32_t(offset);
            continue;
        }
        // The cast wraps values below 161 to 95 or more, so one comparison rejects both sides of
        // the range: 100 gives 195 and 160 gives 255, while 176 gives the valid 15.
        const int row = uint8_t(b0 - kGbFirst);
        const int column = uint8_t(b1 - kGbFirst);
        if (row < kGbCells && column < kGbCells && offset >= dataStart && offset < size) {
            rows[std::size_t(row * kGbCells + column)] = uint32_t(offset - dataStart);
        }
    }
    m_bigHeight = heightSum == 0 ? 16.0f : float(heightSum);
    m_bigRows = std::move(rows);
    m_bigSingle = std::move(single);
    m_bigData.assign(bytes.begin() + dataStart, bytes.end());
    m_bigHead.assign(bytes.begin(), bytes.begin() + dataStart);
    m_bigLoaded = 1;
    return 1;
}

// The Load methods test for empty tables, so clearing them is what lets a new font in. The display
// lists of the outline font are not touched.
void TextEngine::UnloadFonts() {
    m_txtTable.clear();
    m_txtData.clear();
    m_bigRows.clear();
    m_bigData.clear();
    m_bigSingle.clear();
    m_bigHead.clear();
    m_defaultGlyph = 0;
    m_txtLoaded = 0;
    m_bigLoaded = 0;
}

// The table holds no lengths, so the range runs to the end of the glyph data and the walk stops at
// the shape's own zero code. An empty Shape stands for nothing to draw.
TextEngine::Shape TextEngine::singleShape(unsigned char code) const {
    if (m_txtTable.empty()) return {};
    const uint32_t offset = m_txtTable[code];
    if (offset >= m_txtData.size()) return {};
    return {m_txtData.data() + offset, m_txtData.data() + m_txtData.size()};
}

TextEngine::Shape TextEngine::defaultShape() const {
    if (m_defaultGlyph >= m_txtData.size()) return {};
    return {m_txtData.data() + m_defaultGlyph, m_txtData.data() + m_txtData.size()};
}

// Both bytes are limited to 161 to 254 before the index is formed, which keeps it below 94 * 94.
TextEngine::Shape TextEngine::bigShape(unsigned char lead, unsigned char trail) const {
    if (m_bigRows.empty() || lead < kGbFirst || trail < kGbFirst || lead > 254 || trail > 254) return {};
    const uint32_t offset = m_bigRows[std::size_t((trail - kGbFirst) * kGbCells + (lead - kGbFirst))];
    if (offset == kMissingShape || offset >= m_bigData.size()) return {};
    return {m_bigData.data() + offset, m_bigData.data() + m_bigData.size()};
}

TextEngine::Shape TextEngine::bigSubshape(unsigned char number) const {
    if (m_bigSingle.empty()) return {};
    const uint32_t offset = m_bigSingle[number];
    if (offset == kMissingShape) return {};
    // The offset counts from the start of the file: in the head, or in the
    // shape data that follows it.
    if (offset < m_bigHead.size()) return {m_bigHead.data() + offset, m_bigHead.data() + m_bigHead.size()};
    // With a head of 5000 bytes, offset 5200 is byte 200 of the data.
    const std::size_t inData = offset - m_bigHead.size();
    if (inData >= m_bigData.size()) return {};
    return {m_bigData.data() + inData, m_bigData.data() + m_bigData.size()};
}

// The codes of a shape, walked once for drawing and once for measuring.
// `step(dx, dy, s)` moves, `pen(down)` lifts or lowers the pen, `save()` and
// `restore()` use the one slot, `subshape(number)` follows code 7.
namespace {

// Runs one shape until its zero code or the end of the data. Operands are checked against `end`
// before they are read, so a shape that is cut off stops there. The scale s starts at 1 for each
// shape and goes to `step` along with the unscaled move.
template <class Step, class PenSwitch, class Save, class Restore, class Subshape>
void walkShapeCodes(const unsigned char* p, const unsigned char* end, Step step, PenSwitch pen, Save save,
                    Restore restore, Subshape subshape) {
    while (p < end && *p != 0) ++p;  // the name
    if (p == end) return;
    ++p;
    float s = 1.0f;
    while (p < end) {
        const unsigned char code = *p++;
        switch (code) {
        case 0: return;
        case 1: pen(true); break;
        case 2: pen(false); break;
        case 3:
            if (p == end) return;
            // A divisor of 0 is passed over, since it would make the later steps infinite.
            if (int8_t(*p) != 0) s /= float(int8_t(*p));
            ++p;
            break;
        case 4:
            if (p == end) return;
            s *= float(int8_t(*p++));
            break;
        case 5: save(); break;
        case 6: restore(); break;
        case 7:
            if (p == end) return;
            subshape(*p++);
            break;
        case 8:
            if (end - p < 2) return;
            step(float(int8_t(p[0])), float(int8_t(p[1])), s);
            p += 2;
            break;
        case 9:
            // Takes pairs of signed steps until the pair (0, 0), which ends the list and moves
            // nothing.
            for (;;) {
                if (end - p < 2) return;
                const auto dx = int8_t(p[0]);
                const auto dy = int8_t(p[1]);
                p += 2;
                if (dx == 0 && dy == 0) break;
                step(float(dx), float(dy), s);
            }
            break;
        case 14: {
            if (p == end) return;
            // Drops the next code together with its operands, which would otherwise be run as
            // codes: in 14 8 5 6, the 5 would save the position and the 6 restore it.
            const unsigned char skipped = *p++;
            const long operands = (skipped == 3 || skipped == 4) ? 1 : (skipped == 8 ? 2 : 0);
            p += std::min<long>(operands, end - p);
            break;
        }
        default: {
            // Any other code (arcs 10-13 included) is a length-and-direction byte.
            const float length = float(code >> 4);
            step(length * kShapeUnitSteps[code & 15][0], length * kShapeUnitSteps[code & 15][1], s);
            break;
        }
        }
    }
}

}  // namespace

// The pen comes by reference, so a subshape moves its parent's position on and the next character
// starts where this one ended. Whether the pen is down is kept for each shape on its own.
void TextEngine::DrawShape(const Shape& shape, Pen& pen, Mode mode, int depth) {
    if (m_txtTable.empty() || shape.begin == nullptr || depth > kMaxSubshapeDepth) return;
    bool down = false;
    walkShapeCodes(
        shape.begin, shape.end,
        [&](float dx, float dy, float s) {
            pen.x += (pen.a * dx + pen.c * dy) * s;
            pen.y += (pen.b * dx + pen.d * dy) * s;
            // Only the device point is rounded. The pen keeps its fractions, so rounding errors do
            // not add up along a text.
            const POINT at{roundShapePoint(pen.x), roundShapePoint(pen.y)};
            if (down) {
                g_clipDC.LineTo(at);
            } else {
                g_clipDC.MoveTo(at);
            }
        },
        [&](bool penDown) { down = penDown; },
        [&] {
            m_savedX = pen.x;
            m_savedY = pen.y;
        },
        [&] {
            pen.x = m_savedX;
            pen.y = m_savedY;
        },
        [&](unsigned char number) {
            if (mode == Mode::Single) {
                DrawShape(singleShape(number), pen, Mode::Single, depth + 1);
                return;
            }
            // A subshape the big font lacks is drawn as two default glyphs. ShapeAdvance counts
            // twice the default advance for it, and the two have to agree.
            const Shape sub = bigSubshape(number);
            if (sub.begin != nullptr) {
                DrawShape(sub, pen, Mode::Big, depth + 1);
            } else {
                DrawShape(defaultShape(), pen, Mode::Single, depth + 1);
                DrawShape(defaultShape(), pen, Mode::Single, depth + 1);
            }
        });
}

// Adds up the horizontal steps in font units, whether the pen is up or down, and follows subshapes
// as DrawShape does. It uses the same saved slot, so measuring overwrites a position saved while
// drawing.
float TextEngine::ShapeAdvance(const Shape& shape, Mode mode, int depth) {
    if (shape.begin == nullptr || depth > kMaxSubshapeDepth) return 0.0f;
    float x = 0.0f;
    walkShapeCodes(
        shape.begin, shape.end, [&](float dx, float, float s) { x += dx * s; }, [](bool) {},
        [&] { m_savedX = x; }, [&] { x = m_savedX; },
        [&](unsigned char number) {
            if (mode == Mode::Single) {
                x += ShapeAdvance(singleShape(number), Mode::Single, depth + 1);
                return;
            }
            const Shape sub = bigSubshape(number);
            if (sub.begin != nullptr) {
                x += ShapeAdvance(sub, Mode::Big, depth + 1);
            } else {
                x += 2.0f * ShapeAdvance(defaultShape(), Mode::Single, depth + 1);
            }
        });
    return x;
}

void TextEngine::startText(CDC* dc, int x, int y) {
    g_clipDC.m_pDC = dc;
    g_clipDC.MoveTo(x, y);
}

void TextEngine::DrawShxText(CDC* dc, int x, int y, const char* text, float height, float rotation,
                             float widthFactor, int yDown) {
    if (m_txtData.empty() || text == nullptr) return;
    startText(dc, x, y);
    // Scale from font units to device units: height 12 with a font height of 6 gives 2. The width
    // factor stretches only along the text.
    const float sy = height / m_txtHeight;
    Pen pen = shapePen(x, y, rotation * kShapePi / 180.0f, sy * widthFactor, sy, yDown);
    for (const char* c = text; *c != 0; ++c) DrawShape(singleShape(uint8_t(*c)), pen, Mode::Single, 0);
}

void TextEngine::DrawShxTextAt(CDC* dc, POINT start, const char* text, float height, float rotation,
                               float charWidth, int yDown) {
    if (m_txtData.empty() || text == nullptr) return;
    startText(dc, start.x, start.y);
    // Here rotation is in radians, while DrawShxText takes degrees, and charWidth is a size of its
    // own rather than a factor on the height.
    Pen pen = shapePen(start.x, start.y, rotation, charWidth / m_txtHeight, height / m_txtHeight, yDown);
    for (const char* c = text; *c != 0; ++c) DrawShape(singleShape(uint8_t(*c)), pen, Mode::Single, 0);
}

void TextEngine::DrawMixedText(CDC* dc, int x, int y, const char* text, float height, float rotation,
                               float widthFactor, int yDown) {
    if (m_bigRows.empty() || m_txtTable.empty() || text == nullptr) return;
    startText(dc, x, y);
    const float theta = rotation * kShapePi / 180.0f;
    const float bigScale = height / m_bigHeight;
    const float singleScale = height / m_txtHeight;
    const Pen big = shapePen(x, y, theta, bigScale * widthFactor, bigScale, yDown);
    const Pen single = shapePen(x, y, theta, singleScale * widthFactor, singleScale, yDown);
    // One position, moved on by both fonts.
    Pen pen = single;
    const auto drawWith = [&](const Pen& set, const Shape& shape, Mode mode) {
        pen.a = set.a;
        pen.b = set.b;
        pen.c = set.c;
        pen.d = set.d;
        DrawShape(shape, pen, mode, 0);
    };
    const std::size_t length = std::strlen(text);
    for (std::size_t i = 0; i < length;) {
        const auto lead = uint8_t(text[i]);
        // Bytes below 161 stand alone. A lead byte that ends the text has no trail, so it too goes
        // to the single-byte font, and the read of text[i + 1] below stays inside the text.
        if (lead < kGbFirst || i + 1 == length) {
            drawWith(single, singleShape(lead), Mode::Single);
            ++i;
            continue;
        }
        const auto trail = uint8_t(text[i + 1]);
        i += 2;
        // A pair with a bad trail byte takes up one default glyph, a pair whose shape is not found
        // takes two. TextWidthBig makes the same choices; a change to one has to be made in the
        // other, or measured and drawn widths drift apart.
        if (trail < kGbFirst) {
            drawWith(single, defaultShape(), Mode::Single);
            continue;
        }
        const Shape glyph = bigShape(lead, trail);
        if (glyph.begin != nullptr) {
            drawWith(big, glyph, Mode::Big);
        } else {
            drawWith(single, defaultShape(), Mode::Single);
            drawWith(single, defaultShape(), Mode::Single);
        }
    }
}

float TextEngine::TextWidth(const char* text, float height, float widthFactor) {
    if (m_txtTable.empty() || text == nullptr) return 0.0f;
    float units = 0.0f;
    for (const char* c = text; *c != 0; ++c) units += GlyphAdvance(singleShape(uint8_t(*c)), Mode::Single);
    // The advances are summed in font units and scaled once: 30 units at height 12, factor 0.8 and
    // font height 6 give 48.
    return units * height * widthFactor / m_txtHeight;
}

float TextEngine::TextWidthBig(const char* text, float height, float widthFactor) {
    if (m_txtTable.empty() || m_bigRows.empty() || text == nullptr) return 0.0f;
    const float singleScale = height * widthFactor / m_txtHeight;
    const float bigScale = height * widthFactor / m_bigHeight;
    const float defaultWidth = GlyphAdvance(defaultShape(), Mode::Single) * singleScale;
    float width = 0.0f;
    const std::size_t length = std::strlen(text);
    for (std::size_t i = 0; i < length;) {
        const auto lead = uint8_t(text[i]);
        if (lead < kGbFirst || i + 1 == length) {
            width += GlyphAdvance(singleShape(lead), Mode::Single) * singleScale;
            ++i;
            continue;
        }
        const auto trail = uint8_t(text[i + 1]);
        i += 2;
        if (trail < kGbFirst) {
            width += defaultWidth;
            continue;
        }
        const Shape glyph = bigShape(lead, trail);
        width += glyph.begin != nullptr ? GlyphAdvance(glyph, Mode::Big) * bigScale : 2.0f * defaultWidth;
    }
    return width;
}

bool TextEngine::CreateOutlineFont() {
    namespace draw = platform::draw;
    const draw::GlCalls* gl = draw::glCalls();
    // Display lists belong to an OpenGL context, so one has to be current before they can be made.
    if (gl == nullptr || !gl->hasCurrentContext()) return false;
    // LOGFONT height -12, width 2, weight 600, face "Arial".
    const auto outliner = draw::GlyphOutliner::create("Arial", 600, 2.0 / 12.0);
    if (outliner == nullptr) return false;
    // Lists from an earlier call are freed first. The flag is then cleared until genLists has
    // succeeded, so a failure does not leave the destructor or DrawOutlineText with a base that is
    // no longer valid.
    if (m_outlineCreated != 0) gl->deleteLists(m_outlineBase, 256);
    m_outlineCreated = 0;
    m_outlineBase = gl->genLists(256);
    if (m_outlineBase == 0) return false;
    m_outlineCreated = 1;
    for (int code = 0; code < 255; ++code) {
        const draw::GlyphOutline glyph = outliner->outline(static_cast<unsigned char>(code));
        m_outlineMetrics[std::size_t(code)] = glyph.metrics;
        gl->newList(m_outlineBase + unsigned(code), draw::kGlCompile);
        for (const draw::GlyphPrimitive& primitive : glyph.primitives) {
            gl->begin(primitive.mode);
            for (const auto& v : primitive.vertices) gl->vertex2d(v[0], v[1]);
            gl->end();
        }
        // This move is part of the list: it shifts the origin to the place of the next glyph, so
        // that callLists sets the letters side by side.
        gl->translatef(glyph.metrics.cellIncX, glyph.metrics.cellIncY, 0.0f);
        gl->endList();
    }
    return true;
}

void TextEngine::DrawOutlineText(float x, float y, float z, const char* text, float height, float rotation,
                                 float widthFactor, float tiltX, float tiltY, int /*hAlign*/, int /*vAlign*/) {
    namespace draw = platform::draw;
    if (m_outlineCreated == 0 || text == nullptr) return;
    const draw::GlCalls* gl = draw::glCalls();
    if (gl == nullptr) return;
    constexpr float kTiltThreshold = 0.00001f;
    gl->pushMatrix();
    // OpenGL applies the last of these calls to the vertices first: the letters are scaled,
    // tilted, turned about z and only then moved to their place. Another order would, for example,
    // scale the position as well.
    gl->translatef(x, y, z);
    gl->rotatef(rotation, 0.0f, 0.0f, 1.0f);
    if (std::fabs(tiltX) > kTiltThreshold) gl->rotatef(tiltX, 1.0f, 0.0f, 0.0f);
    if (std::fabs(tiltY) > kTiltThreshold) gl->rotatef(tiltY, 0.0f, 1.0f, 0.0f);
    gl->scalef(height * widthFactor * 0.001f, height * 0.001f, 1.0f);
    // The list base is state of the whole context; saving it here and restoring it with popAttrib
    // keeps other display list calls unaffected.
    gl->pushAttrib(draw::kGlListBit);
    gl->listBase(m_outlineBase);
    // Each byte of the text is added to the base and so picks the list of that character code.
    gl->callLists(int(std::strlen(text)), draw::kGlUnsignedByte, text);
    gl->popAttrib();
    gl->popMatrix();
}

}  // namespace drawing
