#include "drawing/model/DxfLineIo.h"

#include "drawing/NumericLocale.h"
#include "platform/os/CrtRandom.h"
#include "platform/os/TextCodec.h"

#include <array>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

namespace drawing {

DxfReader::DxfReader(std::string bytes) : m_text(std::move(bytes)) {
    if (m_text.size() > kDxfMaxFileBytes) m_text.resize(kDxfMaxFileBytes);
    const std::string_view text(m_text);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        std::size_t length = (end == std::string_view::npos ? text.size() : end) - start;
        if (length > 0 && text[start + length - 1] == '\r') --length;
        // The line feed counts toward the limit, so a line keeps 288 bytes.
        if (length > kDxfLineLimit - 1) length = platform::gbkCutLength(text.substr(start, length), kDxfLineLimit - 1);
        m_lines.push_back({uint32_t(start), uint32_t(length)});
        start = next;
    }
}

std::unique_ptr<DxfReader> DxfReader::Open(const std::string& path) {
    FILE* file = OpenDxfFile(path, "rb");
    if (file == nullptr) return nullptr;
    std::string bytes;
    std::array<char, 65536> chunk;
    bool ok = true;
    for (;;) {
        std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
        bytes.append(chunk.data(), got);
        if (bytes.size() > kDxfMaxFileBytes) {
            ok = false;
            break;
        }
        if (got < chunk.size()) {
            ok = std::ferror(file) == 0;
            break;
        }
    }
    std::fclose(file);
    if (!ok) return nullptr;
    return std::make_unique<DxfReader>(std::move(bytes));
}

bool DxfReader::ReadLine(std::string& line) {
    if (m_next >= m_lines.size()) {
        line.clear();
        return false;
    }
    const LineSpan& span = m_lines[m_next++];
    line.assign(m_text, span.start, span.length);
    return true;
}

bool DxfReader::ReadPair(std::string& code, std::string& value) {
    if (!ReadLine(code)) {
        value.clear();
        return false;
    }
    ReadLine(value);
    return true;
}

void DxfReader::Seek(std::size_t position) { m_next = position < m_lines.size() ? position : m_lines.size(); }

DxfWriter::DxfWriter(std::string* text, LineEnd lineEnd) : m_text(text), m_lineEnd(lineEnd) {}

DxfWriter::DxfWriter(FILE* file, LineEnd lineEnd) : m_file(file), m_lineEnd(lineEnd) {}

DxfWriter::~DxfWriter() {
    if (m_file != nullptr) std::fclose(m_file);
}

void DxfWriter::Put(std::string_view bytes) {
    if (m_text != nullptr) {
        m_text->append(bytes);
        return;
    }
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

bool DxfWriter::Close() {
    if (m_file == nullptr) return !m_failed;
    bool ok = !Failed();
    if (std::fflush(m_file) != 0) ok = false;
    if (std::fclose(m_file) != 0) ok = false;
    m_file = nullptr;
    m_failed = m_failed || !ok;
    return ok;
}

std::string FormatReal(double value, int decimals) {
    // %.Nf of the largest double needs 309 digits before the point.
    std::array<char, 400> buffer;
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed,
                                decimals);
    if (result.ec != std::errc()) return "0";
    return std::string(buffer.data(), result.ptr);
}

std::string FormatInt(int32_t value) { return std::to_string(value); }

std::string FormatHex(uint32_t value) {
    std::array<char, 16> buffer;
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, 16);
    std::string text(buffer.data(), result.ptr);
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

int32_t DxfInt(const std::string& value) { return AtoiClamped(value.c_str()); }

double DxfReal(const std::string& value) {
    double parsed = StrToDoubleC(value.c_str());
    if (std::isnan(parsed)) return 0.0;
    if (parsed > FLT_MAX) return double(FLT_MAX);
    if (parsed < -FLT_MAX) return double(-FLT_MAX);
    return double(float(parsed));
}

void SetDxfField(std::string& field, std::string_view value, std::size_t fieldBytes) {
    if (fieldBytes == 0) {
        field.clear();
        return;
    }
    if (value.size() <= fieldBytes - 1)
        field.assign(value);
    else
        field = platform::cutGbk(value, fieldBytes - 1);
}

int IsDxfKeyword(std::string_view value) {
    static const char* const kKeywords[] = {
        "LINE",  "TEXT",   "CIRCLE", "POLYLINE", "POINT",    "ARC",      "3DFACE", "SOLID",  "LTYPE",
        "STYLE", "LAYER",  "DIMSTYLE", "DIMENSION", "HATCH", "ENDSEC",   "SECTION", "TABLES", "TABLE",
        "ENDTAB", "ENTITIES", "SEQEND", "INSERT", "BLOCK", "ENDBLK",   "VERTEX", "VIEWPORT"};
    for (const char* keyword : kKeywords)
        if (value == keyword) return 1;
    return 0;
}

bool EndsDxfRecord(std::string_view code, std::string_view /*value*/) { return code == "  0"; }

namespace {

std::string_view trimmed(std::string_view text) {
    auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

int CompareTrimmed(std::string_view a, std::string_view b) { return trimmed(a) == trimmed(b) ? 0 : 1; }

uint32_t NewDxfHandle() { return uint32_t(platform::crtRand()) + 5000u; }

FILE* OpenDxfFile(const std::string& path, const char* mode) {
    if (path.empty()) return nullptr;
    return std::fopen(platform::gbkToUtf8(path).c_str(), mode);
}

std::vector<std::string> SplitPatternFields(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == ',')) ++i;
        if (i >= line.size()) break;
        std::size_t end = line.find_first_of(" ,", i);
        if (end == std::string_view::npos) end = line.size();
        fields.emplace_back(line.substr(i, end - i));
        i = end;
    }
    return fields;
}

}  // namespace drawing
