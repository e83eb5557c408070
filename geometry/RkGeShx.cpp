#include "geometry/RkGeShx.h"

#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"

#include <algorithm>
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

// True when the glyph at [offset, offset + length) lies inside data and is a
// name, its NUL and codes that end with the 0 code, every operand present and
// no division by zero.
bool glyphIsSound(const Bytes& data, int64_t offset, int64_t length) {
    if (offset < 0 || length <= 0 || offset > static_cast<int64_t>(data.size()) ||
        length > static_cast<int64_t>(data.size()) - offset)
        return false;
    const unsigned char* p = data.data() + offset;
    const unsigned char* end = p + length;
    while (p < end && *p != 0) ++p;
    if (p == end) return false;
    ++p;
    while (p < end) {
        const unsigned char code = *p++;
        switch (code) {
        case 0:
            return true;
        case 3:
            if (p == end || *p == 0) return false;
            ++p;
            break;
        case 4:
            if (p == end) return false;
            ++p;
            break;
        case 8:
            if (end - p < 2) return false;
            p += 2;
            break;
        case 9:
            for (;;) {
                if (end - p < 2) return false;
                const bool last = p[0] == 0 && p[1] == 0;
                p += 2;
                if (last) break;
            }
            break;
        case 14: {
            if (p == end) return false;
            const unsigned char skipped = *p++;
            const int operands = (skipped == 3 || skipped == 4) ? 1 : (skipped == 8 ? 2 : 0);
            if (end - p < operands) return false;
            p += operands;
            break;
        }
        default:
            break;
        }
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

// Runs the codes of a glyph through a pen. The pen gets penDown(), penUp(),
// move(dx, dy, factor), save() and restore(); reads never pass end.
template <class Pen>
void runGlyph(const unsigned char* p, const unsigned char* end, Pen& pen) {
    if (!p) return;
    while (p < end && *p != 0) ++p;  // the glyph's name
    if (p < end) ++p;
    float factor = 1.0f;
    while (p < end) {
        const unsigned char code = *p++;
        switch (code) {
        case 0:
            return;
        case 1:
            pen.penDown();
            break;
        case 2:
            pen.penUp();
            break;
        case 3: {
            if (p == end) return;
            const auto divisor = static_cast<int8_t>(*p++);
            if (divisor != 0) factor /= divisor;
            break;
        }
        case 4:
            if (p == end) return;
            factor *= static_cast<int8_t>(*p++);
            break;
        case 5:
            pen.save();
            break;
        case 6:
            pen.restore();
            break;
        case 8:
            if (end - p < 2) return;
            pen.move(static_cast<int8_t>(p[0]), static_cast<int8_t>(p[1]), factor);
            p += 2;
            break;
        case 9:
            for (;;) {
                if (end - p < 2) return;
                const auto dx = static_cast<int8_t>(p[0]);
                const auto dy = static_cast<int8_t>(p[1]);
                p += 2;
                if (dx == 0 && dy == 0) break;
                pen.move(dx, dy, factor);
            }
            break;
        case 14: {
            if (p == end) return;
            const unsigned char skipped = *p++;
            const long operands = (skipped == 3 || skipped == 4) ? 1 : (skipped == 8 ? 2 : 0);
            p += std::min<long>(operands, end - p);
            break;
        }
        default: {
            float dx = 0;
            float dy = 0;
            directionVector(code, dx, dy);
            pen.move(dx, dy, factor);
            break;
        }
        }
    }
}

// Draws strokes from the caller's cursor.
struct StrokePen {
    float& x;
    float& y;
    float xScale;
    float yScale;
    std::vector<int>& starts;
    std::vector<RkGePoint>& points;
    bool down = false;
    float savedX = x;  // a restore before any save returns to the glyph's start
    float savedY = y;

    void penDown() {
        if (!down) {
            starts.push_back(static_cast<int>(points.size()));
            points.emplace_back(x, y, 0.0);
        }
        down = true;
    }
    void penUp() { down = false; }
    void move(float dx, float dy, float factor) {
        x += dx * xScale * factor;
        y += dy * yScale * factor;
        if (down) points.emplace_back(x, y, 0.0);
    }
    void save() {
        savedX = x;
        savedY = y;
    }
    void restore() {
        x = savedX;
        y = savedY;
    }
};

// Tracks only the advance in shape units.
struct WidthPen {
    float x = 0.0f;
    float savedX = 0.0f;

    void penDown() {}
    void penUp() {}
    void move(float dx, float /*dy*/, float factor) { x += dx * factor; }
    void save() { savedX = x; }
    void restore() { x = savedX; }
};

bool isLead(unsigned char byte) { return byte >= kFirstGbCell; }

}  // namespace

RkGeShx::RkGeShx() { m_offsets.fill(-1); }

RkGeShx::~RkGeShx() = default;

int RkGeShx::SetTxtFont(const wchar_t* folder, const wchar_t* file) {
    if (m_txtLoaded || !file) return 0;
    Bytes bytes;
    if (!readWholeFile(fontPath(folder, file), bytes) || bytes.size() < 34) return 0;
    const int64_t shapes = static_cast<int64_t>(readS16(bytes, 28)) - 1;
    if (shapes < 0) return 0;
    const int64_t indexEnd = 30 + 4 * (shapes + 1);
    const int64_t infoLength = readS16(bytes, 32);
    if (indexEnd > static_cast<int64_t>(bytes.size()) || infoLength < 4) return 0;
    const int64_t dataStart = indexEnd + infoLength;
    if (dataStart > static_cast<int64_t>(bytes.size())) return 0;
    const auto above = static_cast<int8_t>(bytes[static_cast<std::size_t>(indexEnd + infoLength - 4)]);

    Bytes data(bytes.begin() + dataStart, bytes.end());
    std::array<int32_t, 256> offsets;
    offsets.fill(-1);
    int32_t fallback = 0;
    int64_t sum = 0;
    for (int64_t i = 0; i < shapes; ++i) {
        const auto entry = static_cast<std::size_t>(34 + 4 * i);
        const uint16_t number = readU16(bytes, entry);
        const int16_t length = readS16(bytes, entry + 2);
        if (length < 0) return 0;
        if (number <= 255 && glyphIsSound(data, sum, length)) {
            offsets[number] = static_cast<int32_t>(sum);
            if (number == kQuestionMark) fallback = static_cast<int32_t>(sum);
        }
        sum += length;
    }
    for (auto& offset : offsets) {
        if (offset < 0) offset = fallback;
    }
    m_above = (above == 0) ? 6.0f : static_cast<float>(above);
    m_offsets = offsets;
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
    const int64_t indexEnd = 35 + 8 * (entries + 1);
    const int64_t infoLength = readS16(bytes, 37);
    const int64_t infoOffset = readS32(bytes, 39);
    const int64_t heightAt = infoOffset + infoLength - 4;
    const int64_t base = indexEnd + infoLength;
    const auto size = static_cast<int64_t>(bytes.size());
    if (indexEnd > size || infoLength < 4 || heightAt < 0 || heightAt + 1 >= size || base > size) return 0;
    const auto height = static_cast<int8_t>(bytes[static_cast<std::size_t>(heightAt)]);

    Bytes data(bytes.begin() + base, bytes.end());
    std::vector<int32_t> table(kGbCellCount * kGbCellCount, -1);
    for (int64_t i = 0; i < entries; ++i) {
        const auto entry = static_cast<std::size_t>(43 + 8 * i);
        const unsigned char trail = bytes[entry];
        const unsigned char lead = bytes[entry + 1];
        if (lead == 0 && trail == 0) continue;
        const int16_t length = readS16(bytes, entry + 2);
        const int64_t relative = static_cast<int64_t>(readS32(bytes, entry + 4)) - base;
        const int row = (lead - kFirstGbCell) & 0xFF;
        const int column = (trail - kFirstGbCell) & 0xFF;
        if (row < kGbCellCount && column < kGbCellCount && glyphIsSound(data, relative, length))
            table[static_cast<std::size_t>(row * kGbCellCount + column)] = static_cast<int32_t>(relative);
    }
    m_bigHeight = (height == 0) ? 16.0f : static_cast<float>(height);
    m_bigTable = std::move(table);
    m_bigData = std::move(data);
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
