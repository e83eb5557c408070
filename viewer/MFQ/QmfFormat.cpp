/*
 * Holds the text rules that names and keys of the package depend on. MaterialKeyText joins a
 * material's values into one text, and MakeTextKey hashes a text into a short key; neither depends
 * on the locale or on whether plain char is signed. IsPlainFileName stands apart and decides
 * whether a name may become a path.
 */
#include "viewer/MFQ/QmfFormat.h"

#include "platform/os/TextCodec.h"

#include <charconv>

namespace qmf {

namespace {

constexpr int32_t kTextKeyFactor = 131;

// The longest file name the file system takes, in bytes.
constexpr std::size_t kMaxFileNameBytes = 255;

void appendFixed6(std::string& text, double value) {
    // Fixed notation of the largest double takes 317 characters, so the buffer cannot run out.
    char buffer[400];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    text.append(buffer, result.ptr);
}

}  // namespace

bool IsPlainFileName(std::wstring_view name, std::string_view suffix) {
    if (name.empty() || name.find(L"..") != std::wstring_view::npos) return false;
    for (wchar_t c : name) {
        if (c == L'/' || c == L'\\' || c < 0x20 || c == 0x7F) return false;
    }
    // Counted in UTF-8 bytes: 85 characters of three bytes each already fill the limit.
    return platform::wideToUtf8(name).size() + suffix.size() <= kMaxFileNameBytes;
}

std::string MakeTextKey(std::string_view text) {
    uint32_t hash = 0;  // unsigned arithmetic wraps as the signed 32-bit original does
    for (char c : text) {
        const auto byte = static_cast<int32_t>(static_cast<signed char>(c));
        // "abc" runs 97, then 97 * 131 + 98 = 12805, then 12805 * 131 + 99 = 1677554, which is
        // 1998F2.
        hash = hash * static_cast<uint32_t>(kTextKeyFactor) + static_cast<uint32_t>(byte);
    }
    hash &= 0x7FFFFFFFu;
    char buffer[16];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, hash, 16);
    std::string key(buffer, result.ptr);
    for (char& c : key) {
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    return key;
}

std::string MaterialKeyText(std::string_view col, std::string_view imp, int32_t shi, float tra, float uf, float us,
                            float vf, float vs, double ang) {
    std::string text;
    text.reserve(col.size() + imp.size() + 80);
    text.append(col);
    text.append(imp);
    text += std::to_string(shi);
    for (double value : {double(tra), double(uf), double(us), double(vf), double(vs), ang}) appendFixed6(text, value);
    return text;
}

}  // namespace qmf
