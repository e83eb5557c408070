#include "geometry/RkGeShx.h"

#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Largest font file read; real shape fonts are far smaller.
constexpr std::uintmax_t kMaxFontFileSize = 64u * 1024u * 1024u;
// Text glyphs that the font lacks are drawn with this code ("?").
constexpr int kQuestionMark = 63;
// GB2312 rows and columns start at this byte and run for 94 values.
constexpr int kFirstGbCell = 161;
constexpr int kGbCellCount = 94;

using Bytes = std::vector<unsigned char>;

// folder + separator + file, with "\" accepted as a separator.
std::filesystem::path fontPath(const wchar_t* folder, const wchar_t* file) {
    const std::filesystem::path name = platform::pathFromText(platform::wideToUtf8(file));
    const std::wstring folderText = folder ? folder : L"";
    if (folderText.empty()) return name;
    return platform::pathFromText(platform::wideToUtf8(folderText)) / name;
}

bool readWholeFile(const std::filesystem::path& path, Bytes& bytes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxFontFileSize) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<std::size_t>(in.gcount()) == bytes.size();
}

// Little-endian fields; the caller checks that they lie inside the bytes.
int16_t readS16(const Bytes& b, std::size_t at) { return static_cast<int16_t>(b[at] | (b[at + 1] << 8)); }
uint16_t readU16(const Bytes& b, std::size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
int32_t readS32(const Bytes& b, std::size_t at) {
    return static_cast<int32_t>(static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
                                (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24));
}

// The bytes of the shape command at p, its code and its operands; 0 when it
// runs past end. A subshape number takes one byte, two in a unicode font; in
// a big font a subshape code followed by 0 is an extended primitive instead
// (0, the primitive's number in two bytes, its x and y origin, width and
// height).
// A vertical-only code takes the command after it along.
enum class ShapeFont { Text, Big, Unicode };

std::size_t commandLength(const unsigned char* p, const unsigned char* end, ShapeFont font) {
    std::size_t flags = 0;
    while (p + flags < end && p[flags] == 14) ++flags;
    const unsigned char* q = p + flags;
    const auto left = static_cast<std::size_t>(end - q);
    if (left == 0) return 0;
    const auto fixed = [&](std::size_t n) -> std::size_t { return left >= n ? flags + n : 0; };
    switch (*q) {
    case 3:
    case 4:
        return fixed(2);
    case 7:
        if (font == ShapeFont::Unicode) return fixed(3);
        return font == ShapeFont::Big && left >= 2 && q[1] == 0 ? fixed(8) : fixed(2);
    case 8:
    case 10:
        return fixed(3);
    case 9:
        for (std::size_t n = 1;; n += 2) {
            if (left - n < 2) return 0;
            if (q[n] == 0 && q[n + 1] == 0) return flags + n + 2;
        }
    case 11:
        return fixed(6);
    case 12:
        return fixed(4);
    case 13:
        for (std::size_t n = 1;; n += 3) {
            if (left - n < 2) return 0;
            if (q[n] == 0 && q[n + 1] == 0) return flags + n + 2;
            if (left - n < 3) return 0;
        }
    default:
        return flags + 1;
    }
}

// True when the glyph at [offset, offset + length) lies inside data and is a
// name, its NUL and commands that end with the 0 code, every operand present
// and no division by zero.
bool glyphIsSound(const Bytes& data, int64_t offset, int64_t length, ShapeFont font) {
    if (offset < 0 || length <= 0 || offset > static_cast<int64_t>(data.size()) ||
        length > static_cast<int64_t>(data.size()) - offset)
        return false;
    const unsigned char* p = data.data() + offset;
    const unsigned char* end = p + length;
    while (p < end && *p != 0) ++p;
    if (p == end) return false;
    ++p;
    while (p < end) {
        if (*p == 0) return true;
        const std::size_t command = commandLength(p, end, font);
        if (command == 0 || (p[0] == 3 && p[1] == 0)) return false;
        p += command;
    }
    return false;
}

// The vector of a byte whose high nibble is a length and low nibble one of
// the sixteen directions of the shape format.
void directionVector(unsigned char code, float& dx, float& dy) {
    static constexpr float kUnits[16][2] = {
        {1, 0},   {1, 0.5f},   {1, 1},   {0.5f, 1},   {0, 1},  {-0.5f, 1}, {-1, 1}, {-1, 0.5f},
        {-1, 0},  {-1, -0.5f}, {-1, -1}, {-0.5f, -1}, {0, -1}, {0.5f, -1}, {1, -1}, {1, -0.5f},
    };
    const float length = static_cast<float>(code >> 4);
    dx = length * kUnits[code & 15][0];
    dy = length * kUnits[code & 15][1];
}

constexpr double kShxPi = 3.14159265358979323846;
// Arcs are drawn as chords of at most this angle (four to an octant).
constexpr double kChordAngle = kShxPi / 16;
// Arcs take at most this many chords.
constexpr int kMaxArcChords = 32;
// Subshapes nest at most this deep, and one glyph makes at most this many
// commands and chords, subshapes included, so that shapes naming each other
// end and a glyph gives no more points than its bytes could.
constexpr int kMaxSubshapeDepth = 16;
constexpr long kMaxGlyphCommands = 1L << 15;
// The scale factor stays within these bounds, so that damaged glyphs that
// multiply or divide it again and again still give finite points.
constexpr float kMaxScaleFactor = 1e12f;
constexpr float kMinScaleFactor = 1e-12f;
// The position stack of the shape format is four deep.
constexpr int kPositionStackDepth = 4;

int signedByte(unsigned char byte) { return static_cast<int8_t>(byte); }

// Draws an arc from the cursor as chords: its centre (cx, cy) relative to the
// cursor, its radius, the angle of the cursor seen from the centre and the
// sweep (radians, positive counter-clockwise). The last chord ends at
// (endX, endY) relative to the cursor.
template <class Pen>
void drawArc(Pen& pen, double cx, double cy, double radius, double startAngle, double sweep, double endX,
             double endY) {
    const int chords = std::clamp(static_cast<int>(std::ceil(std::abs(sweep) / kChordAngle - 1e-9)), 1, kMaxArcChords);
    double px = 0.0;
    double py = 0.0;
    for (int i = 1; i <= chords; ++i) {
        const double angle = startAngle + sweep * i / chords;
        const double qx = i == chords ? endX : cx + radius * std::cos(angle);
        const double qy = i == chords ? endY : cy + radius * std::sin(angle);
        pen.move(static_cast<float>(qx - px), static_cast<float>(qy - py));
        px = qx;
        py = qy;
    }
}

// An arc between octant boundaries or within them: start and end angles in
// degrees, counter-clockwise unless clockwise is set.
template <class Pen>
void drawCircleArc(Pen& pen, double radius, double startDegrees, double endDegrees, bool clockwise) {
    if (radius <= 0.0) return;
    double sweep = endDegrees - startDegrees;
    if (!clockwise && sweep <= 0.0) sweep += 360.0;
    if (clockwise && sweep >= 0.0) sweep -= 360.0;
    const double a0 = startDegrees * kShxPi / 180.0;
    const double a1 = (startDegrees + sweep) * kShxPi / 180.0;
    const double cx = -radius * std::cos(a0);
    const double cy = -radius * std::sin(a0);
    drawArc(pen, cx, cy, radius, a0, sweep * kShxPi / 180.0, cx + radius * std::cos(a1), cy + radius * std::sin(a1));
}

// An arc's octant byte (-)0SC: clockwise when negative, starting octant S,
// octant count C (0 is a full circle).
struct OctantSweep {
    int first = 0;
    int count = 8;
    bool clockwise = false;
};

OctantSweep octantSweep(unsigned char octants) {
    const int value = signedByte(octants);
    const int magnitude = value < 0 ? -value : value;
    OctantSweep sweep;
    sweep.first = (magnitude >> 4) & 7;
    sweep.count = (magnitude & 7) == 0 ? 8 : magnitude & 7;
    sweep.clockwise = value < 0;
    return sweep;
}

// The octant arc: radius, then its octant byte.
template <class Pen>
void drawOctantArc(Pen& pen, unsigned char radius, unsigned char octants, float factor) {
    const OctantSweep sweep = octantSweep(octants);
    const double start = sweep.first * 45.0;
    const double end = start + (sweep.clockwise ? -sweep.count : sweep.count) * 45.0;
    drawCircleArc(pen, radius * static_cast<double>(factor), start, end, sweep.clockwise);
}

// The fractional arc: start and end offsets in 1/256 of an octant from the
// first and last octant boundaries, the radius in two bytes, then (-)0SC as
// for the octant arc. With both offsets 0 it is the octant arc.
template <class Pen>
void drawFractionalArc(Pen& pen, const unsigned char* op, float factor) {
    const OctantSweep sweep = octantSweep(op[4]);
    const int first = sweep.first;
    const int count = sweep.count;
    const double startOffset = op[0] * 45.0 / 256.0;
    const double endOffset = op[1] * 45.0 / 256.0;
    const double radius = (op[2] * 256.0 + op[3]) * factor;
    double start = 0.0;
    double end = 0.0;
    if (!sweep.clockwise) {
        start = first * 45.0 + startOffset;
        end = op[1] == 0 ? (first + count) * 45.0 : (first + count - 1) * 45.0 + endOffset;
    } else {
        start = first * 45.0 - startOffset;
        end = op[1] == 0 ? (first - count) * 45.0 : (first - count + 1) * 45.0 - endOffset;
    }
    drawCircleArc(pen, radius, start, end, sweep.clockwise);
}

// The bulge arc to (dx, dy): bulge ±127 is a half circle, 0 a straight line,
// negative clockwise.
template <class Pen>
void drawBulgeArc(Pen& pen, double dx, double dy, int bulge) {
    const double chord = std::hypot(dx, dy);
    if (bulge == 0 || chord == 0.0) {
        pen.move(static_cast<float>(dx), static_cast<float>(dy));
        return;
    }
    const double sweep = 4.0 * std::atan(bulge / 127.0);
    const double toCentre = chord / 2.0 / std::tan(sweep / 2.0);
    const double cx = dx / 2.0 - dy / chord * toCentre;
    const double cy = dy / 2.0 + dx / chord * toCentre;
    drawArc(pen, cx, cy, std::hypot(cx, cy), std::atan2(-cy, -cx), sweep, dx, dy);
}

// Draws strokes from the caller's cursor. The pen is down at the start of a
// glyph; a stroke opens at the first drawn vector, or at a pen-down after a
// pen-up, and a restored position ends the stroke in progress.
struct StrokePen {
    float& x;
    float& y;
    float xScale;
    float yScale;
    std::vector<int>& starts;
    std::vector<RkGePoint>& points;
    bool down = true;
    bool open = false;
    float originX = x;  // a restore with nothing saved returns to the glyph's start
    float originY = y;
    std::array<std::pair<float, float>, kPositionStackDepth> stack{};
    int saved = 0;

    void openStroke() {
        starts.push_back(static_cast<int>(points.size()));
        points.emplace_back(x, y, 0.0);
        open = true;
    }
    void penDown() {
        if (!down) openStroke();
        down = true;
    }
    void penUp() {
        down = false;
        open = false;
    }
    void move(float dx, float dy) {
        if (down && !open) openStroke();
        x += dx * xScale;
        y += dy * yScale;
        if (down) points.emplace_back(x, y, 0.0);
    }
    void save() {
        if (saved < kPositionStackDepth) stack[static_cast<std::size_t>(saved++)] = {x, y};
    }
    void restore() {
        if (saved > 0) {
            x = stack[static_cast<std::size_t>(--saved)].first;
            y = stack[static_cast<std::size_t>(saved)].second;
        } else {
            x = originX;
            y = originY;
        }
        open = false;
    }
};

// Tracks only the advance in shape units.
struct WidthPen {
    float x = 0.0f;
    std::array<float, kPositionStackDepth> stack{};
    int saved = 0;

    void penDown() {}
    void penUp() {}
    void move(float dx, float /*dy*/) { x += dx; }
    void save() {
        if (saved < kPositionStackDepth) stack[static_cast<std::size_t>(saved++)] = x;
    }
    void restore() { x = saved > 0 ? stack[static_cast<std::size_t>(--saved)] : 0.0f; }
};

bool isLead(unsigned char byte) { return byte >= kFirstGbCell; }

// The first byte after the name of the font-information shape at
// [offset, offset + length) of the file: the text font's height above the
// baseline, or the big font's character height. Shape files 1.0 and 1.1 and
// big fonts with or without a character width all put it there. When the
// name does not end inside the shape, the byte four before the shape's end.
int8_t fontInfoByte(const Bytes& bytes, int64_t offset, int64_t length) {
    for (int64_t at = offset; at + 1 < offset + length; ++at) {
        if (bytes[static_cast<std::size_t>(at)] == 0)
            return static_cast<int8_t>(bytes[static_cast<std::size_t>(at + 1)]);
    }
    return static_cast<int8_t>(bytes[static_cast<std::size_t>(offset + length - 4)]);
}

}  // namespace

RkGeShx::RkGeShx() { m_offsets.fill(-1); }

RkGeShx::~RkGeShx() = default;

namespace {

// The shapes of a text font: each one's number and where its definition lies
// in the font's glyph data.
struct TextShapeEntry {
    uint32_t number;
    int64_t offset;
    int64_t length;
};

// A unicode font ("unifont"): a signature naming it, then the shape count
// (32 bits, the font information included), the font information's length
// (16 bits) and definition, and the other shapes one after the other, each a
// 16-bit number, a 16-bit length and the definition. Its glyph data is the
// definitions laid end to end. False when a count or length does not fit.
// Every shape takes at least four bytes, so a damaged count ends the walk at
// the end of the file.
bool readUnicodeFont(const Bytes& bytes, std::size_t signature, int8_t& above, Bytes& data,
                     std::vector<TextShapeEntry>& shapes) {
    if (bytes.size() < signature + 6) return false;
    const int64_t count = static_cast<uint32_t>(readS32(bytes, signature));
    const int64_t infoLength = readU16(bytes, signature + 4);
    const auto size = static_cast<int64_t>(bytes.size());
    auto at = static_cast<int64_t>(signature + 6);
    if (count < 1 || infoLength < 4 || infoLength > size - at) return false;
    above = fontInfoByte(bytes, at, infoLength);
    at += infoLength;
    // The count takes in the font information; a file that holds one shape
    // more than the rest of the count, and ends with it, is read whole too.
    for (int64_t i = 0; i < count; ++i) {
        if (at == size && i + 1 >= count) break;
        if (size - at < 4) return false;
        const uint16_t number = readU16(bytes, static_cast<std::size_t>(at));
        const int64_t length = readU16(bytes, static_cast<std::size_t>(at + 2));
        at += 4;
        if (length > size - at) return false;
        shapes.push_back({number, static_cast<int64_t>(data.size()), length});
        data.insert(data.end(), bytes.begin() + at, bytes.begin() + at + length);
        at += length;
    }
    return true;
}

// The length of the signature of a unicode font file (its text up to and
// with the end-of-file byte 26, naming the font "unifont"); 0 for any other.
std::size_t unicodeSignature(const Bytes& bytes) {
    static constexpr char kWord[] = " unifont ";
    const auto limit = bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(bytes.size(), 32));
    const auto signatureEnd = std::find(bytes.begin(), limit, 26);
    if (signatureEnd == limit) return 0;
    if (std::search(bytes.begin(), signatureEnd, kWord, kWord + sizeof(kWord) - 1) == signatureEnd) return 0;
    return static_cast<std::size_t>(signatureEnd - bytes.begin()) + 1;
}

}  // namespace

int RkGeShx::SetTxtFont(const wchar_t* folder, const wchar_t* file) {
    if (m_txtLoaded || !file) return 0;
    Bytes bytes;
    if (!readWholeFile(fontPath(folder, file), bytes) || bytes.size() < 34) return 0;
    int8_t above = 0;
    Bytes data;
    std::vector<TextShapeEntry> entries;
    const std::size_t signature = unicodeSignature(bytes);
    const bool unicode = signature != 0;
    if (unicode) {
        if (!readUnicodeFont(bytes, signature, above, data, entries)) return 0;
    } else {
        const int64_t shapes = static_cast<int64_t>(readS16(bytes, 28)) - 1;
        if (shapes < 0) return 0;
        const int64_t indexEnd = 30 + 4 * (shapes + 1);
        const int64_t infoLength = readS16(bytes, 32);
        if (indexEnd > static_cast<int64_t>(bytes.size()) || infoLength < 4) return 0;
        const int64_t dataStart = indexEnd + infoLength;
        if (dataStart > static_cast<int64_t>(bytes.size())) return 0;
        above = fontInfoByte(bytes, indexEnd, infoLength);
        data.assign(bytes.begin() + dataStart, bytes.end());
        int64_t sum = 0;
        for (int64_t i = 0; i < shapes; ++i) {
            const auto entry = static_cast<std::size_t>(34 + 4 * i);
            const int16_t length = readS16(bytes, entry + 2);
            if (length < 0) return 0;
            entries.push_back({readU16(bytes, entry), sum, length});
            sum += length;
        }
    }

    const ShapeFont kind = unicode ? ShapeFont::Unicode : ShapeFont::Text;
    std::array<int32_t, 256> offsets;
    offsets.fill(-1);
    std::vector<std::pair<uint32_t, int32_t>> shapesFound;
    int32_t fallback = 0;
    for (const TextShapeEntry& e : entries) {
        if (!glyphIsSound(data, e.offset, e.length, kind)) continue;
        const auto offset = static_cast<int32_t>(e.offset);
        shapesFound.emplace_back(e.number, offset);
        if (e.number <= 255) {
            offsets[e.number] = offset;
            if (e.number == kQuestionMark) fallback = offset;
        }
    }
    std::stable_sort(shapesFound.begin(), shapesFound.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& offset : offsets) {
        if (offset < 0) offset = fallback;
    }
    m_above = (above == 0) ? 6.0f : static_cast<float>(above);
    m_offsets = offsets;
    m_txtShapes = std::move(shapesFound);
    m_txtUnicode = unicode;
    m_fallback = fallback;
    m_txtData = std::move(data);
    m_txtLoaded = true;
    return 1;
}

int RkGeShx::SetHzFont(const wchar_t* folder, const wchar_t* file) {
    if (m_hzLoaded || !file) return 0;
    Bytes bytes;
    if (!readWholeFile(fontPath(folder, file), bytes) || bytes.size() < 43) return 0;
    const int64_t entries = static_cast<int64_t>(readS16(bytes, 27)) - 1;
    if (entries < 0) return 0;
    // The escape ranges (four bytes each, their count at 29) come before the
    // index; a count of 0 is taken as the one range every big font has.
    const int64_t ranges = std::max<int64_t>(readS16(bytes, 29), 1);
    const int64_t indexStart = 31 + 4 * ranges;
    const int64_t indexEnd = indexStart + 8 * (entries + 1);
    const auto size = static_cast<int64_t>(bytes.size());
    if (indexEnd > size) return 0;
    const int64_t infoLength = readS16(bytes, static_cast<std::size_t>(indexStart + 2));
    const int64_t infoOffset = readS32(bytes, static_cast<std::size_t>(indexStart + 4));
    const int64_t heightAt = infoOffset + infoLength - 4;
    const int64_t base = indexEnd + infoLength;
    if (infoLength < 4 || infoOffset < 0 || heightAt < 0 || heightAt + 1 >= size || base > size) return 0;
    const int8_t height = fontInfoByte(bytes, infoOffset, infoLength);

    Bytes data(bytes.begin() + base, bytes.end());
    std::vector<int32_t> table(kGbCellCount * kGbCellCount, -1);
    std::vector<std::pair<uint32_t, int32_t>> shapes;
    for (int64_t i = 0; i < entries; ++i) {
        const auto entry = static_cast<std::size_t>(indexStart + 8 + 8 * i);
        const unsigned char trail = bytes[entry];
        const unsigned char lead = bytes[entry + 1];
        if (lead == 0 && trail == 0) continue;
        const int16_t length = readS16(bytes, entry + 2);
        const int64_t relative = static_cast<int64_t>(readS32(bytes, entry + 4)) - base;
        const int row = (lead - kFirstGbCell) & 0xFF;
        const int column = (trail - kFirstGbCell) & 0xFF;
        if (!glyphIsSound(data, relative, length, ShapeFont::Big)) continue;
        shapes.emplace_back(readU16(bytes, entry), static_cast<int32_t>(relative));
        if (row < kGbCellCount && column < kGbCellCount)
            table[static_cast<std::size_t>(row * kGbCellCount + column)] = static_cast<int32_t>(relative);
    }
    std::stable_sort(shapes.begin(), shapes.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    m_bigHeight = (height == 0) ? 16.0f : static_cast<float>(height);
    m_bigTable = std::move(table);
    m_bigData = std::move(data);
    m_bigShapes = std::move(shapes);
    m_hzLoaded = true;
    return 1;
}

RkGeShx::GlyphRange RkGeShx::textGlyph(unsigned char code) const {
    const int32_t offset = m_offsets[code];
    if (offset < 0 || static_cast<std::size_t>(offset) >= m_txtData.size()) return {};
    return {m_txtData.data() + offset, m_txtData.data() + m_txtData.size()};
}

RkGeShx::GlyphRange RkGeShx::fallbackGlyph() const {
    if (m_fallback < 0 || static_cast<std::size_t>(m_fallback) >= m_txtData.size()) return {};
    return {m_txtData.data() + m_fallback, m_txtData.data() + m_txtData.size()};
}

RkGeShx::GlyphRange RkGeShx::bigGlyph(unsigned char lead, unsigned char trail) const {
    const int row = lead - kFirstGbCell;
    const int column = trail - kFirstGbCell;
    if (row < 0 || column < 0 || row >= kGbCellCount || column >= kGbCellCount || m_bigTable.empty()) return {};
    const int32_t offset = m_bigTable[static_cast<std::size_t>(row * kGbCellCount + column)];
    if (offset < 0 || static_cast<std::size_t>(offset) >= m_bigData.size()) return {};
    return {m_bigData.data() + offset, m_bigData.data() + m_bigData.size()};
}

RkGeShx::GlyphRange RkGeShx::textShape(uint32_t number) const {
    const auto found = std::lower_bound(m_txtShapes.begin(), m_txtShapes.end(), number,
                                        [](const auto& shape, uint32_t n) { return shape.first < n; });
    if (found == m_txtShapes.end() || found->first != number) return {};
    if (found->second < 0 || static_cast<std::size_t>(found->second) >= m_txtData.size()) return {};
    return {m_txtData.data() + found->second, m_txtData.data() + m_txtData.size()};
}

RkGeShx::GlyphRange RkGeShx::bigShape(uint32_t number) const {
    const auto found = std::lower_bound(m_bigShapes.begin(), m_bigShapes.end(), number,
                                        [](const auto& shape, uint32_t n) { return shape.first < n; });
    if (found == m_bigShapes.end() || found->first != number) return {};
    if (found->second < 0 || static_cast<std::size_t>(found->second) >= m_bigData.size()) return {};
    return {m_bigData.data() + found->second, m_bigData.data() + m_bigData.size()};
}

// One glyph being run: the font its subshapes come from, the scale factor
// (which carries into subshapes and back, as codes 3 and 4 leave it) and the
// commands left.
struct RkGeShx::GlyphRun {
    ShapeFont font = ShapeFont::Text;
    float factor = 1.0f;
    long budget = kMaxGlyphCommands;
};

template <class Pen>
void RkGeShx::runGlyph(const unsigned char* glyph, const unsigned char* end, Pen& pen) const {
    if (!glyph) return;
    GlyphRun run;
    const bool big = !m_bigData.empty() && glyph >= m_bigData.data() && glyph < m_bigData.data() + m_bigData.size();
    run.font = big ? ShapeFont::Big : m_txtUnicode ? ShapeFont::Unicode : ShapeFont::Text;
    runShape(run, glyph, end, pen, 0);
}

// Runs the commands of one shape through a pen; reads never pass end.
template <class Pen>
void RkGeShx::runShape(GlyphRun& run, const unsigned char* p, const unsigned char* end, Pen& pen, int depth) const {
    if (!p) return;
    while (p < end && *p != 0) ++p;  // the shape's name
    if (p < end) ++p;
    while (p < end) {
        if (--run.budget < 0) return;
        const unsigned char code = *p;
        const std::size_t length = commandLength(p, end, run.font);
        if (length == 0) return;
        const unsigned char* op = p + 1;
        p += length;
        const float f = run.factor;
        if (code >= 10 && code <= 13) run.budget -= kMaxArcChords;
        switch (code) {
        case 0:
            return;
        case 1:
            pen.penDown();
            break;
        case 2:
            pen.penUp();
            break;
        case 3:
            if (op[0] != 0) run.factor = std::max(run.factor / op[0], kMinScaleFactor);
            break;
        case 4:
            run.factor = std::min(run.factor * op[0], kMaxScaleFactor);
            break;
        case 5:
            pen.save();
            break;
        case 6:
            pen.restore();
            break;
        case 7: {
            if (depth >= kMaxSubshapeDepth) break;
            // An extended big-font primitive (7, 0, ...) is not drawn.
            GlyphRange sub;
            if (run.font == ShapeFont::Text) sub = textShape(op[0]);
            else if (run.font == ShapeFont::Unicode) sub = textShape(static_cast<uint32_t>(op[0] << 8 | op[1]));
            else if (op[0] != 0) sub = bigShape(op[0]);
            runShape(run, sub.begin, sub.end, pen, depth + 1);
            break;
        }
        case 8:
            pen.move(signedByte(op[0]) * f, signedByte(op[1]) * f);
            break;
        case 9:
            for (const unsigned char* q = op; q[0] != 0 || q[1] != 0; q += 2)
                pen.move(signedByte(q[0]) * f, signedByte(q[1]) * f);
            break;
        case 10:
            drawOctantArc(pen, op[0], op[1], f);
            break;
        case 11:
            drawFractionalArc(pen, op, f);
            break;
        case 12:
            drawBulgeArc(pen, signedByte(op[0]) * static_cast<double>(f), signedByte(op[1]) * static_cast<double>(f),
                         signedByte(op[2]));
            break;
        case 13:
            for (const unsigned char* q = op; q[0] != 0 || q[1] != 0; q += 3)
                drawBulgeArc(pen, signedByte(q[0]) * static_cast<double>(f), signedByte(q[1]) * static_cast<double>(f),
                             signedByte(q[2]));
            break;
        case 14:  // vertical text only: skipped with the command after it
        case 15:  // no command
            break;
        default: {
            float dx = 0;
            float dy = 0;
            directionVector(code, dx, dy);
            pen.move(dx * f, dy * f);
            break;
        }
        }
    }
}

void RkGeShx::GetXY(unsigned char code, float& dx, float& dy) const { directionVector(code, dx, dy); }

float RkGeShx::GetWidth(const unsigned char* glyph, const unsigned char* end) const {
    WidthPen pen;
    runGlyph(glyph, end, pen);
    return pen.x;
}

void RkGeShx::getCharacterLineStripe(const unsigned char* glyph, const unsigned char* end, float& x, float& y,
                                     float xScale, float yScale, std::vector<int>& starts,
                                     std::vector<RkGePoint>& points) {
    StrokePen pen{x, y, xScale, yScale, starts, points};
    runGlyph(glyph, end, pen);
}

float RkGeShx::GetTxtWidth(const wchar_t* text, float height, float widthFactor) {
    if (!m_txtLoaded || !text) return 0.0f;
    const std::string bytes = platform::wideToGbk(text);
    float units = 0.0f;
    for (const char c : bytes) {
        const GlyphRange g = textGlyph(static_cast<unsigned char>(c));
        units += GetWidth(g.begin, g.end);
    }
    return units * height * widthFactor / m_above;
}

float RkGeShx::GetHzWidth(const wchar_t* text, float height, float widthFactor) {
    if (!m_txtLoaded || !m_hzLoaded || !text) return 0.0f;
    const std::string bytes = platform::wideToGbk(text);
    const float textScale = height * widthFactor / m_above;
    const float bigScale = height * widthFactor / m_bigHeight;
    const GlyphRange question = fallbackGlyph();
    const float questionWidth = GetWidth(question.begin, question.end) * textScale;
    float width = 0.0f;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (!isLead(byte)) {
            const GlyphRange g = textGlyph(byte);
            width += GetWidth(g.begin, g.end) * textScale;
            continue;
        }
        if (i + 1 >= bytes.size()) {
            const GlyphRange g = textGlyph(byte);
            width += GetWidth(g.begin, g.end) * textScale;
            break;
        }
        const auto trail = static_cast<unsigned char>(bytes[++i]);
        if (!isLead(trail)) {
            width += questionWidth;
            continue;
        }
        const GlyphRange g = bigGlyph(byte, trail);
        width += g.begin ? GetWidth(g.begin, g.end) * bigScale : 2.0f * questionWidth;
    }
    return width;
}

void RkGeShx::getLineStripe(const wchar_t* text, float height, float widthFactor, std::vector<int>& starts,
                            std::vector<RkGePoint>& points, bool mirror) {
    if (!m_txtLoaded || !m_hzLoaded || !text) return;
    const std::string bytes = platform::wideToGbk(text);
    const float textX = height / m_above * widthFactor;
    const float textY = (mirror ? -1.0f : 1.0f) * height / m_above;
    const float bigX = height / m_bigHeight * widthFactor;
    const float bigY = (mirror ? -1.0f : 1.0f) * height / m_bigHeight;
    const GlyphRange question = fallbackGlyph();
    float x = 0.0f;
    float y = 0.0f;
    const auto drawText = [&](const GlyphRange& g) {
        getCharacterLineStripe(g.begin, g.end, x, y, textX, textY, starts, points);
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\n') {
            x = 0.0f;
            y -= height * widthFactor / m_bigHeight;
            drawText(textGlyph(byte));
            continue;
        }
        if (!isLead(byte)) {
            drawText(textGlyph(byte));
            continue;
        }
        if (i + 1 >= bytes.size()) {
            drawText(textGlyph(byte));
            break;
        }
        const auto trail = static_cast<unsigned char>(bytes[++i]);
        if (!isLead(trail)) {
            drawText(question);
            continue;
        }
        const GlyphRange g = bigGlyph(byte, trail);
        if (g.begin) {
            getCharacterLineStripe(g.begin, g.end, x, y, bigX, bigY, starts, points);
        } else {
            drawText(question);
            drawText(question);
        }
    }
}
