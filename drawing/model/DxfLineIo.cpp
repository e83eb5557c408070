/*
 * Loads DXF text, searches it for whole lines, writes code and value lines, and converts values to
 * and from text. A reader keeps one block of bytes, its own string or a loaded file, and the lines
 * it hands out are views into that block. Both searches share FindLine, which finds a whole-line
 * match and lets a callback judge the lines before it through LineBefore; the cursor is not moved.
 * All writer output passes through Put, which remembers a failure, so a caller can write
 * everything and ask once at Close.
 */
#include "drawing/model/DxfLineIo.h"

#include "drawing/NumericLocale.h"
#include "platform/os/CrtRandom.h"
#include "platform/os/DecimalText.h"
#include "platform/os/TextCodec.h"
#include "platform/os/WholeFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

namespace drawing {

DxfReader::DxfReader(std::string bytes) : m_owned(std::move(bytes)) {
    // The cut comes before the view is taken, so m_text never reaches past the bytes that are
    // kept.
    if (m_owned.size() > kDxfMaxFileBytes) m_owned.resize(kDxfMaxFileBytes);
    m_text = m_owned;
}

// m_text points into the file's bytes, so m_file has to be held as long as the reader lives.
DxfReader::DxfReader(std::unique_ptr<platform::WholeFile> file) : m_file(std::move(file)) { m_text = m_file->bytes(); }

// Defined here because the header only forward-declares WholeFile, and destroying the unique_ptr
// needs the complete type.
DxfReader::~DxfReader() = default;

std::unique_ptr<DxfReader> DxfReader::Open(const std::string& path) {
    if (path.empty()) return nullptr;
    auto file = platform::WholeFile::read(std::filesystem::path(platform::ansiPathToUtf8(path)), kDxfMaxFileBytes);
    if (!file) return nullptr;
    // Plain new, since make_unique cannot reach the private constructor.
    return std::unique_ptr<DxfReader>(new DxfReader(std::move(file)));
}

bool DxfReader::TakeArrayCopies(std::size_t count) {
    // Comparing with what is left avoids the overflow that adding a huge count could cause. With
    // 65000 copies taken, 536 are left: a count of 536 passes, 537 is refused and the total stays
    // as it was.
    if (count > kDxfMaxArrayCopies - m_arrayCopies) return false;
    m_arrayCopies += count;
    return true;
}

// `lineStart` must be at least 1, or the subtraction wraps; callers check for 0 before stepping
// back again. For "  0\nSECTION" and a start of 4, the feed is at 3, none comes earlier, and the
// result is "  0" with previousStart 0.
std::string_view DxfReader::LineBefore(std::size_t lineStart, std::size_t& previousStart) const {
    const std::string_view text = m_text;
    const std::size_t previousEnd = lineStart - 1;
    // An end of 0 means the first line is empty. Without this test, previousEnd - 1 would wrap and
    // rfind would search the whole text.
    const std::size_t feed = previousEnd == 0 ? std::string_view::npos : text.rfind('\n', previousEnd - 1);
    previousStart = feed == std::string_view::npos ? 0 : feed + 1;
    std::string_view previous = text.substr(previousStart, previousEnd - previousStart);
    if (!previous.empty() && previous.back() == '\r') previous.remove_suffix(1);
    if (previous.size() > kDxfLineLimit - 1) previous = CutLongLine(previous);
    return previous;
}

template <class Accept>
std::size_t DxfReader::FindLine(std::string_view line, bool trailingBlanks, Accept accept) const {
    const std::string_view text = m_text;
    if (line.empty() || line.find('\n') != std::string_view::npos) return kNotFound;
    // Every place where the text holds `line` is looked at: it must fill a
    // whole line (one carriage return may end it) that has a line before it.
    // glibc's memmem finds a word of a few letters far faster than a loop
    // over its first letter.
    auto find = [&](std::size_t from) -> std::size_t {
        if (from >= text.size()) return std::string_view::npos;
        const void* found = ::memmem(text.data() + from, text.size() - from, line.data(), line.size());
        return found == nullptr ? std::string_view::npos : std::size_t(static_cast<const char*>(found) - text.data());
    };
    // The search starts at 1 because a match at offset 0 has no line before it; this also keeps
    // text[at - 1] in range.
    for (std::size_t at = find(1); at != std::string_view::npos; at = find(at + 1)) {
        if (text[at - 1] != '\n') continue;
        std::size_t next = at + line.size();
        if (trailingBlanks)
            while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) ++next;
        // One carriage return belongs to the line end only directly before a line feed or at the
        // end of the text, the same rule as ReadLine's.
        if (next < text.size() && text[next] == '\r' && (next + 1 == text.size() || text[next + 1] == '\n')) ++next;
        if (next < text.size() && text[next] != '\n') continue;
        // Steps over the line feed, so the answer is the start of the next line and can be given
        // to Seek.
        if (next < text.size()) ++next;
        if (accept(at)) return next;
    }
    return kNotFound;
}

std::size_t DxfReader::FindLineAfterCode(int32_t code, std::string_view line) const {
    return FindLine(line, false, [&](std::size_t at) {
        std::size_t previousStart = 0;
        return DxfGroupCode(LineBefore(at, previousStart)) == code;
    });
}

std::size_t DxfReader::FindSectionHead(std::string_view name) const {
    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // Walks back from the name: code 2, then SECTION, then code 0. In "0\nSECTION\n2\nENTITIES\n"
    // the name starts at 12, the code line at 10, SECTION at 2 and the zero at 0. A start of 0
    // reached too early means no line is left to step back to, so the candidate is refused.
    return FindLine(name, true, [&](std::size_t at) {
        std::size_t codeStart = 0;
        if (DxfGroupCode(LineBefore(at, codeStart)) != 2 || codeStart == 0) return false;
        std::size_t sectionStart = 0;
        if (DxfNameOf(LineBefore(codeStart, sectionStart)) != "SECTION" || sectionStart == 0) return false;
        std::size_t zeroStart = 0;
        std::string_view zero = LineBefore(sectionStart, zeroStart);
        // A byte order mark some writers put before the first group code.
        if (zeroStart == 0 && zero.starts_with(kByteOrderMark)) zero.remove_prefix(kByteOrderMark.size());
        return DxfGroupCode(zero) == 0;
    });
}

std::string_view DxfReader::CutLongLine(std::string_view line) {
    // The line feed counts toward the limit, so a line keeps 288 bytes.
    return line.substr(0, platform::gbkCutLength(line, kDxfLineLimit - 1));
}

DxfWriter::DxfWriter(std::string* text, LineEnd lineEnd) : m_text(text), m_lineEnd(lineEnd) {}

DxfWriter::DxfWriter(FILE* file, LineEnd lineEnd) : m_file(file), m_lineEnd(lineEnd) {}

// A failure to close cannot be reported from here; callers that need the result call Close first,
// which clears m_file and so prevents a second fclose.
DxfWriter::~DxfWriter() {
    if (m_file != nullptr) std::fclose(m_file);
}

void DxfWriter::Put(std::string_view bytes) {
    if (m_text != nullptr) {
        m_text->append(bytes);
        return;
    }
    // Reached after Close on a file writer: a late write is recorded as a failure instead of
    // touching a closed stream.
    if (m_file == nullptr) {
        m_failed = true;
        return;
    }
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) m_failed = true;
}

void DxfWriter::Line(std::string_view text) {
    Put(text);
    Put(m_lineEnd == LineEnd::CrLf ? std::string_view("\r\n") : std::string_view("\n"));
}

void DxfWriter::Pair(std::string_view code, std::string_view value) {
    Line(code);
    Line(value);
}

void DxfWriter::Int(std::string_view code, int32_t value) { Pair(code, FormatInt(value)); }

void DxfWriter::Real(std::string_view code, double value, int decimals) { Pair(code, FormatReal(value, decimals)); }

void DxfWriter::Hex(std::string_view code, uint32_t value) { Pair(code, FormatHex(value)); }

bool DxfWriter::Failed() const { return m_failed || (m_file != nullptr && std::ferror(m_file) != 0); }

// For a text writer, or on a second call, only the remembered state is answered. For a file,
// buffered bytes may fail only when flushed, so flush and close both count, and fclose runs even
// after a failed flush to release the stream.
bool DxfWriter::Close() {
    if (m_file == nullptr) return !m_failed;
    bool ok = !Failed();
    if (std::fflush(m_file) != 0) ok = false;
    if (std::fclose(m_file) != 0) ok = false;
    m_file = nullptr;
    // The stream's error flag is gone with the file, so the result is kept for later calls of
    // Failed.
    m_failed = m_failed || !ok;
    return ok;
}

std::string FormatReal(double value, int decimals) {
    // %.Nf of the largest double needs 309 digits before the point.
    std::array<char, 400> buffer;
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed,
                                decimals);
    // Reached when the text does not fit the buffer, as a very large `decimals` would cause.
    if (result.ec != std::errc()) return "0";
    return std::string(buffer.data(), result.ptr);
}

std::string FormatInt(int32_t value) { return std::to_string(value); }

std::string FormatHex(uint32_t value) {
    std::array<char, 16> buffer;
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, 16);
    std::string text(buffer.data(), result.ptr);
    // to_chars writes lower-case digits without a prefix or leading zeros: 255 gives "ff", then
    // "FF".
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

int32_t DxfInt(std::string_view value) { return platform::readDecimalInt(value); }

namespace {

bool isDxfNumberBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The plain decimal numbers that DXF files are made of ("-12.345000"): at
// most 15 digits, no exponent. The digits then make an exact integer and the
// power of ten is exact, so one division gives the correctly rounded value,
// the one strtod gives. False for any other text.
bool readPlainDxfDecimal(std::string_view value, double& result) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = value.data();
    const char* end = p + value.size();
    while (p < end && isDxfNumberBlank(*p)) ++p;
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    // "-12.345" gives digits 12345, count 5 and decimals 3, so 12345 / 1000 and then the sign. A
    // long run of digits may wrap this unsigned value, but its count is then above 15 and the
    // result is refused.
    uint64_t digits = 0;
    int count = 0;
    int decimals = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p, ++count) digits = digits * 10 + uint64_t(*p - '0');
    if (p < end && *p == '.') {
        for (++p; p < end && *p >= '0' && *p <= '9'; ++p, ++count, ++decimals)
            digits = digits * 10 + uint64_t(*p - '0');
    }
    // Must come before the division: decimals never exceeds count, so this limit also keeps the
    // index within the 16 powers.
    if (count == 0 || count > 15) return false;
    // An exponent or hexadecimal mark goes to the slower path. Other trailing text just ends the
    // number, so "12abc" reads as 12.
    if (p < end && (*p == 'e' || *p == 'E' || *p == 'x' || *p == 'X')) return false;
    const double magnitude = double(digits) / kPowers[decimals];
    result = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace

double DxfDouble(std::string_view value) {
    double parsed = 0.0;
    if (readPlainDxfDecimal(value, parsed)) return parsed;
    // Anything else as strtod reads it: from_chars for the decimal forms,
    // strtod itself for hexadecimal numbers and values out of range.
    const char* p = value.data();
    const char* end = p + value.size();
    while (p < end && isDxfNumberBlank(*p)) ++p;
    // from_chars takes no plus sign, so it is skipped here. A second sign must be refused by hand,
    // or "+-5" would read as -5 where strtod gives 0.
    if (p < end && *p == '+') {
        ++p;
        if (p < end && (*p == '+' || *p == '-')) return 0.0;
    }
    auto result = std::from_chars(p, end, parsed);
    if (result.ec == std::errc::invalid_argument) return 0.0;
    // For "0x1A" from_chars stops after the 0, at the x; such a text, like an out-of-range value,
    // goes on to strtod.
    if (result.ec == std::errc() && (result.ptr == end || (*result.ptr != 'x' && *result.ptr != 'X'))) return parsed;
    // The array is zero-filled and one byte is held back, so the copy is terminated even when a
    // longer value is cut.
    std::array<char, kDxfLineLimit + 1> text{};
    const std::size_t length = std::min(value.size(), text.size() - 1);
    std::copy_n(value.data(), length, text.data());
    return StrToDoubleC(text.data());
}

double DxfReal(std::string_view value) {
    double parsed = DxfDouble(value);
    // Tested first because a NaN fails both comparisons below and would pass through. Infinities
    // are caught by those comparisons and become the largest float of their sign.
    if (std::isnan(parsed)) return 0.0;
    if (parsed > FLT_MAX) return double(FLT_MAX);
    if (parsed < -FLT_MAX) return double(-FLT_MAX);
    return parsed;
}

void SetDxfField(std::string& field, std::string_view value, std::size_t fieldBytes) {
    // Guards the subtraction below, which would wrap for a size of 0. With the default of 100, up
    // to 99 bytes are stored unchanged.
    if (fieldBytes == 0) {
        field.clear();
        return;
    }
    if (value.size() <= fieldBytes - 1)
        field.assign(value);
    else
        field = platform::cutGbk(value, fieldBytes - 1);
}

// The result is either a literal or the caller's own view, so for other names it lives only as
// long as the text behind `value`.
std::string_view DxfLineTypeName(std::string_view value) {
    auto sameLetters = [&](std::string_view name) {
        if (value.size() != name.size()) return false;
        for (std::size_t i = 0; i < name.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(value[i])) != name[i]) return false;
        return true;
    };
    if (sameLetters("BYLAYER")) return "BYLAYER";
    if (sameLetters("BYBLOCK")) return "BYBLOCK";
    return value;
}

int IsDxfKeyword(std::string_view value) {
    static const char* const kKeywords[] = {
        "LINE",  "TEXT",   "CIRCLE", "POLYLINE", "POINT",    "ARC",      "3DFACE", "SOLID",  "LTYPE",
        "STYLE", "LAYER",  "DIMSTYLE", "DIMENSION", "HATCH", "ENDSEC",   "SECTION", "TABLES", "TABLE",
        "ENDTAB", "ENTITIES", "SEQEND", "INSERT", "BLOCK", "ENDBLK",   "VERTEX", "VIEWPORT"};
    // The match is exact in case and blanks: "Line" or "LINE " gives 0.
    for (const char* keyword : kKeywords)
        if (value == keyword) return 1;
    return 0;
}

namespace {

std::string_view trimmed(std::string_view text) {
    auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

// Not an ordering, so it cannot serve for sorting. Blanks inside a text still count, and two texts
// of white space alone are equal.
int CompareTrimmed(std::string_view a, std::string_view b) { return trimmed(a) == trimmed(b) ? 0 : 1; }

uint32_t NewDxfHandle() { return uint32_t(platform::crtRand()) + 5000u; }

// The caller owns the stream and must close it, or hand it to a DxfWriter, which then does.
FILE* OpenDxfFile(const std::string& path, const char* mode) {
    if (path.empty()) return nullptr;
    return std::fopen(platform::ansiPathToUtf8(path).c_str(), mode);
}

// Runs of separators give no empty fields: "A,,0.5 -0.25" becomes "A", "0.5" and "-0.25".
std::vector<std::string> SplitPatternFields(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == ',')) ++i;
        // Separators at the end of the line lead here; without the break an empty last field would
        // be added.
        if (i >= line.size()) break;
        std::size_t end = line.find_first_of(" ,", i);
        if (end == std::string_view::npos) end = line.size();
        fields.emplace_back(line.substr(i, end - i));
        i = end;
    }
    return fields;
}

}  // namespace drawing
