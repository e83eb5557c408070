/*
 * Keeps typed values as tagged strings in an ini file. The setters put a "sz:" or "dword:" tag
 * before the value and pass it to setRaw; the getters fetch the string through rawValue and answer
 * only when the tag is their own. The object holds just the file path, so each call goes to the
 * ini functions anew and no order of calls is needed.
 */
#include "platform/os/SettingsStore.h"

#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"

#include <charconv>

namespace platform {

namespace {

constexpr std::string_view kTextPrefix = "sz:";
constexpr std::string_view kNumberPrefix = "dword:";

// Escapes "\\", CR and LF so a value stays on one ini line; the quotes keep
// leading and trailing blanks, which the ini reader would trim.
std::string encodeText(std::wstring_view value) {
    std::string utf8 = wideToUtf8(value);
    std::string out(kTextPrefix);
    out += '"';
    for (char c : utf8) {
        // The backslash is doubled so that a real one differs from an escape: C:\new is stored as
        // C:\\new, and its "n" does not read back as a line break.
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    out += '"';
    return out;
}

std::wstring decodeText(std::string_view stored) {
    std::string out;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is kept as it is.
        if (stored[i] != '\\' || i + 1 == stored.size()) {
            out += stored[i];
            continue;
        }
        char next = stored[++i];
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return utf8ToWide(out);
}

}  // namespace

SettingsStore SettingsStore::user() { return SettingsStore(userConfigFolder() / "Strata" / "settings.ini"); }

SettingsStore::SettingsStore(std::filesystem::path file) : m_file(std::move(file)) {}

std::optional<std::string> SettingsStore::rawValue(std::wstring_view keyPath, std::wstring_view name) const {
    // A default no setter can write, since their values start with a tag; this tells a missing
    // entry from an empty text, stored as sz:"".
    static const std::string kMissing("\x01");
    std::string raw = iniGetString(wideToUtf8(keyPath), wideToUtf8(name), kMissing, m_file);
    if (raw == kMissing) return std::nullopt;
    return raw;
}

bool SettingsStore::setRaw(std::wstring_view keyPath, std::wstring_view name, const std::string& raw) {
    // A bare file name has no parent folder to create.
    if (!m_file.parent_path().empty()) createFolderPath(m_file.parent_path());
    return iniWriteString(wideToUtf8(keyPath), std::string_view(wideToUtf8(name)), std::string_view(raw),
                          m_file);
}

std::optional<std::wstring> SettingsStore::getString(std::wstring_view keyPath, std::wstring_view name) const {
    auto raw = rawValue(keyPath, name);
    if (!raw || !raw->starts_with(kTextPrefix)) return std::nullopt;
    std::string_view body(*raw);
    body.remove_prefix(kTextPrefix.size());
    // Only the outer pair is stripped, so quotes within the text survive; a body without the pair
    // is taken whole.
    if (body.size() >= 2 && body.front() == '"' && body.back() == '"') body = body.substr(1, body.size() - 2);
    return decodeText(body);
}

std::optional<uint32_t> SettingsStore::getNumber(std::wstring_view keyPath, std::wstring_view name) const {
    auto raw = rawValue(keyPath, name);
    if (!raw || !raw->starts_with(kNumberPrefix)) return std::nullopt;
    uint32_t value = 0;
    const char* begin = raw->data() + kNumberPrefix.size();
    const char* end = raw->data() + raw->size();
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // The whole rest must be one decimal number in range: "dword:", "dword:12x" and
    // "dword:4294967296" all give nullopt.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

bool SettingsStore::setString(std::wstring_view keyPath, std::wstring_view name, std::wstring_view value) {
    return setRaw(keyPath, name, encodeText(value));
}

bool SettingsStore::setNumber(std::wstring_view keyPath, std::wstring_view name, uint32_t value) {
    return setRaw(keyPath, name, std::string(kNumberPrefix) + std::to_string(value));
}

bool SettingsStore::deleteValue(std::wstring_view keyPath, std::wstring_view name) {
    return iniWriteString(wideToUtf8(keyPath), std::string_view(wideToUtf8(name)), std::nullopt, m_file);
}

bool SettingsStore::deleteKey(std::wstring_view keyPath) {
    return iniWriteString(wideToUtf8(keyPath), std::nullopt, std::nullopt, m_file);
}

}  // namespace platform
