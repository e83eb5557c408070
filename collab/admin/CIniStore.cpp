#include "collab/admin/CIniStore.h"

#include "collab/admin/BinaryFieldReader.h"
#include "platform/os/TextCodec.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

constexpr std::string_view kEncodedTag = "RKINIENC10";
constexpr std::string_view kPlainTag = "RKINIBIN10";
constexpr std::size_t kBinaryHeaderBytes = 32;
// A settings file is a few kilobytes; a larger file is not one.
constexpr std::size_t kMaxIniFileBytes = 16u << 20;
// A line of the text form is read in pieces of at most this many bytes.
constexpr std::size_t kTextPieceBytes = 511;
constexpr std::string_view kIniSpaces = " \t\n\v\f\r";

std::string_view TrimIniSpaces(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kIniSpaces);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kIniSpaces) - first + 1);
}

// The next piece of the text form from `pos`: up to and with a line end, at
// most kTextPieceBytes bytes; nullopt at the end of the bytes.
std::optional<std::string_view> NextIniPiece(std::string_view bytes, std::size_t& pos) {
    if (pos >= bytes.size()) return std::nullopt;
    const std::size_t limit = std::min(bytes.size() - pos, kTextPieceBytes);
    std::size_t length = bytes.substr(pos, limit).find('\n');
    length = length == std::string_view::npos ? limit : length + 1;
    const std::string_view piece = bytes.substr(pos, length);
    pos += length;
    return piece;
}

bool IsSkippedIniLine(std::string_view line) {
    return line.size() < 3 || line.substr(0, 2) == "//" || line.front() == ';';
}

bool IsSectionHeader(std::string_view line) { return line.front() == '[' && line.back() == ']'; }

}  // namespace

void CIniStore::Clear() { m_sections.clear(); }

int CIniStore::Load(const std::filesystem::path& path) {
    Clear();
    const std::optional<std::string> bytes = ReadSmallFile(path, kMaxIniFileBytes);
    if (!bytes) return kNotRead;
    const std::string_view tag = std::string_view(*bytes).substr(0, kEncodedTag.size());
    if (bytes->size() >= kBinaryHeaderBytes && (tag == kEncodedTag || tag == kPlainTag)) {
        const bool encoded = tag == kEncodedTag;
        if (ReadBinary(*bytes, encoded)) return encoded ? kEncodedBinary : kPlainBinary;
        std::fprintf(stderr, "Teamadmin: %s ends before its counts and lengths are satisfied\n",
                     path.string().c_str());
        Clear();
        return kNotRead;
    }
    ReadText(*bytes);
    return m_sections.empty() ? kNotRead : kText;
}

bool CIniStore::ReadBinary(const std::string& bytes, bool encoded) {
    BinaryFieldReader reader(bytes, kBinaryHeaderBytes, encoded);
    int32_t sectionCount = 0;
    if (!reader.ReadInt32(sectionCount)) return false;
    for (int32_t s = 0; s < sectionCount; ++s) {
        CIniSection section;
        int32_t itemCount = 0;
        if (!reader.ReadText(section.m_strName) || !reader.ReadInt32(itemCount)) return false;
        for (int32_t i = 0; i < itemCount; ++i) {
            CIniItem item;
            if (!reader.ReadText(item.m_strKey) || !reader.ReadText(item.m_strValue)) return false;
            section.m_items.push_back(std::move(item));
        }
        m_sections.push_back(std::move(section));
    }
    return true;
}

void CIniStore::ReadText(const std::string& bytes) {
    // A file saved with a UTF-8 byte-order mark: the mark is no part of the
    // first line, which would otherwise never open its section.
    std::size_t pos = bytes.size() - platform::withoutUtf8ByteOrderMark(bytes).size();
    while (const std::optional<std::string_view> piece = NextIniPiece(bytes, pos)) {
        const std::string_view line = TrimIniSpaces(*piece);
        if (IsSkippedIniLine(line) || !IsSectionHeader(line)) continue;
        CIniSection section;
        section.m_strName = std::string(line.substr(1, line.size() - 2));
        // The section's items run up to the next line that begins with "[",
        // which the outer loop then reads again.
        std::size_t before = pos;
        while (const std::optional<std::string_view> itemPiece = NextIniPiece(bytes, pos)) {
            const std::string_view itemLine = TrimIniSpaces(*itemPiece);
            if (IsSkippedIniLine(itemLine)) {
                before = pos;
                continue;
            }
            if (itemLine.front() == '[') {
                pos = before;
                break;
            }
            const std::size_t equals = itemLine.find('=');
            if (equals != std::string_view::npos) {
                section.m_items.push_back({std::string(TrimIniSpaces(itemLine.substr(0, equals))),
                                           std::string(TrimIniSpaces(itemLine.substr(equals + 1)))});
            }
            before = pos;
        }
        m_sections.push_back(std::move(section));
    }
}

std::string CIniStore::GetValue(std::string_view section, std::string_view key, std::string_view defaultValue) const {
    std::string_view value = defaultValue;
    for (const CIniSection& s : m_sections) {
        if (!platform::equalsNoCaseGbk(s.m_strName, section)) continue;
        for (const CIniItem& item : s.m_items) {
            if (platform::equalsNoCaseGbk(item.m_strKey, key)) {
                value = item.m_strValue;
                break;
            }
        }
        break;
    }
    return std::string(TrimIniSpaces(value.substr(0, value.find("//"))));
}
