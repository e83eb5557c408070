#include "platform/os/IniFile.h"

#include "platform/os/FileReplace.h"
#include "platform/os/TextCodec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

namespace platform {

namespace {

std::mutex& writeMutex() {
    static std::mutex mutex;
    return mutex;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && (isBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// Section and key names compare without regard to ASCII case; a trail byte
// that looks like a letter never folds.
bool sameName(std::string_view a, std::string_view b) { return equalsNoCaseGbk(a, b); }

// One physical line of the file, without its line end.
struct Line {
    std::string text;
    std::string ending;  // "\r\n", "\n" or "" for a last line without one
};

// An ini file longer than this is not read: its values read as missing, and
// a write leaves it as it is, as it does a file that cannot be read.
constexpr std::uintmax_t kMaxIniBytes = std::uintmax_t{16} << 20;

std::vector<Line> splitLines(std::string_view bytes) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back({std::string(bytes.substr(start)), ""});
            break;
        }
        std::size_t textEnd = (end > start && bytes[end - 1] == '\r') ? end - 1 : end;
        lines.push_back({std::string(bytes.substr(start, textEnd - start)),
                         std::string(bytes.substr(textEnd, end + 1 - textEnd))});
        start = end + 1;
    }
    return lines;
}

bool isComment(std::string_view trimmed) { return !trimmed.empty() && trimmed.front() == ';'; }

// The section name when the line is a section header.
std::optional<std::string_view> sectionName(std::string_view line) {
    std::string_view t = trim(line);
    if (t.empty() || t.front() != '[') return std::nullopt;
    std::size_t close = t.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return trim(t.substr(1, close - 1));
}

struct KeyValue {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyValue> keyValue(std::string_view line) {
    std::string_view t = trim(line);
    if (t.empty() || isComment(t)) return std::nullopt;
    std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return KeyValue{trim(t.substr(0, eq)), trim(t.substr(eq + 1))};
}

std::string_view unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// Index range [begin, end) of the body lines of the first section `name`;
// begin is the header line's index. Missing: nullopt.
struct SectionRange {
    std::size_t header;
    std::size_t end;
};

std::optional<SectionRange> findSection(const std::vector<Line>& lines, std::string_view name) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto found = sectionName(lines[i].text);
        if (!found || !sameName(*found, name)) continue;
        std::size_t end = i + 1;
        while (end < lines.size() && !sectionName(lines[end].text)) ++end;
        return SectionRange{i, end};
    }
    return std::nullopt;
}

// The lines of a file's bytes, with the byte-order mark the bytes begin with
// (or none) apart.
struct IniText {
    std::string mark;
    std::vector<Line> lines;
};

// A file saved with a UTF-8 byte-order mark: the mark is no part of the first
// line (its section header or key), and a write keeps it where it was.
IniText splitIniText(std::string_view bytes) {
    IniText text;
    if (bytes.starts_with(kUtf8ByteOrderMark)) {
        text.mark = kUtf8ByteOrderMark;
        bytes.remove_prefix(kUtf8ByteOrderMark.size());
    }
    text.lines = splitLines(bytes);
    return text;
}

std::vector<Line> loadLines(const std::filesystem::path& file) {
    std::string bytes;
    return readFileBytes(file, bytes, kMaxIniBytes) ? splitIniText(bytes).lines : std::vector<Line>{};
}

std::string defaultEnding(const std::vector<Line>& lines) {
    for (const Line& line : lines) {
        if (!line.ending.empty()) return line.ending;
    }
    return "\r\n";
}

std::string joinLines(const std::vector<Line>& lines) {
    std::string out;
    for (const Line& line : lines) {
        out += line.text;
        out += line.ending;
    }
    return out;
}

thread_local int t_lastReplaceError = 0;

}  // namespace

int lastFileReplaceError() { return t_lastReplaceError; }

void clearFileReplaceError() { t_lastReplaceError = 0; }

bool writeFileReplacing(const std::filesystem::path& file, std::string_view bytes, ReadOnlyTarget readOnly) {
    t_lastReplaceError = 0;
    const bool refuseReadOnly = readOnly == ReadOnlyTarget::Refuse;
    if (refuseReadOnly && isReadOnlyFile(file)) {
        t_lastReplaceError = EACCES;
        return false;
    }
    // Made exclusively under a name of its own beside the file the save
    // writes (the end of a link chain), private, and given the mode of the
    // file it replaces before any byte is written.
    std::filesystem::path temp;
    int fd = createReplacement(file, temp);
    if (fd < 0) {
        t_lastReplaceError = errno;
        return false;
    }
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    bool ok = true;
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            t_lastReplaceError = errno;
            ok = false;
            break;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (ok && ::fsync(fd) != 0) {
        t_lastReplaceError = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        t_lastReplaceError = errno;
        ok = false;
    }
    if (ok && !replaceFile(temp, file, readOnly)) {
        t_lastReplaceError = errno;
        ok = false;
    }
    if (!ok) std::remove(temp.c_str());
    return ok;
}

std::string iniGetString(std::string_view section, std::string_view key, std::string_view defaultValue,
                         const std::filesystem::path& file) {
    std::vector<Line> lines = loadLines(file);
    if (auto range = findSection(lines, section)) {
        for (std::size_t i = range->header + 1; i < range->end; ++i) {
            auto kv = keyValue(lines[i].text);
            if (kv && sameName(kv->key, key)) return std::string(unquote(kv->value));
        }
    }
    while (!defaultValue.empty() && isBlank(defaultValue.back())) defaultValue.remove_suffix(1);
    return std::string(defaultValue);
}

int32_t iniGetInt(std::string_view section, std::string_view key, int32_t defaultValue,
                  const std::filesystem::path& file) {
    // A sentinel that cannot be a value tells a missing key from an empty one.
    static const std::string kMissing("\x01missing\x01");
    std::string value = iniGetString(section, key, kMissing, file);
    if (value == kMissing) return defaultValue;
    std::string_view t = trim(value);
    bool negative = false;
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    int64_t number = 0;
    for (char c : t) {
        if (c < '0' || c > '9') break;
        number = number * 10 + (c - '0');
        if (number > 0xFFFFFFFFLL) break;
    }
    // Wraps to 32 bits as the Windows call's unsigned arithmetic does.
    auto result = static_cast<uint32_t>(number);
    return static_cast<int32_t>(negative ? 0u - result : result);
}

std::vector<std::string> iniGetSection(std::string_view section, const std::filesystem::path& file) {
    std::vector<std::string> result;
    std::vector<Line> lines = loadLines(file);
    auto range = findSection(lines, section);
    if (!range) return result;
    for (std::size_t i = range->header + 1; i < range->end; ++i) {
        std::string_view t = trim(lines[i].text);
        if (t.empty() || isComment(t)) continue;
        if (auto kv = keyValue(t)) {
            result.push_back(std::string(kv->key) + "=" + std::string(kv->value));
        } else {
            result.emplace_back(t);
        }
    }
    return result;
}

std::vector<std::string> iniGetKeys(std::string_view section, const std::filesystem::path& file) {
    std::vector<std::string> result;
    std::vector<Line> lines = loadLines(file);
    auto range = findSection(lines, section);
    if (!range) return result;
    for (std::size_t i = range->header + 1; i < range->end; ++i) {
        if (auto kv = keyValue(lines[i].text)) result.emplace_back(kv->key);
    }
    return result;
}

std::vector<std::string> iniGetSectionNames(const std::filesystem::path& file) {
    std::vector<std::string> result;
    for (const Line& line : loadLines(file)) {
        if (auto name = sectionName(line.text)) result.emplace_back(*name);
    }
    return result;
}

bool iniWriteString(std::string_view section, std::optional<std::string_view> key,
                    std::optional<std::string_view> value, const std::filesystem::path& file) {
    // A line break would end the line early and start lines of its own (other
    // keys or sections) and a "=" in a key would be read as the end of the
    // key: what cannot be read back as written is not written. (Neither byte
    // occurs inside a GBK character.)
    const auto breaksLine = [](std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; };
    if (breaksLine(section)) return false;
    if (key && (breaksLine(*key) || key->find('=') != std::string_view::npos)) return false;
    if (value && breaksLine(*value)) return false;
    std::lock_guard<std::mutex> lock(writeMutex());
    // A file that is there but cannot be read is not rewritten from nothing:
    // the write would replace every line of it with the one line it adds.
    IniText text;
    std::error_code error;
    if (std::filesystem::status(file, error).type() != std::filesystem::file_type::not_found) {
        std::string bytes;
        if (!readFileBytes(file, bytes, kMaxIniBytes)) {
            const bool tooLong = std::filesystem::is_regular_file(file, error) &&
                                 std::filesystem::file_size(file, error) > kMaxIniBytes && !error;
            t_lastReplaceError = tooLong ? EFBIG : EACCES;
            return false;
        }
        text = splitIniText(bytes);
    }
    std::vector<Line>& lines = text.lines;
    const auto joinText = [&text] { return text.mark + joinLines(text.lines); };
    const std::string ending = defaultEnding(lines);
    auto range = findSection(lines, section);

    if (!key) {  // delete the section
        if (!range) return true;
        lines.erase(lines.begin() + range->header, lines.begin() + range->end);
        return writeFileReplacing(file, joinText());
    }

    if (!range) {
        if (!value) return true;
        if (!lines.empty() && lines.back().ending.empty()) lines.back().ending = ending;
        std::string header(1, '[');
        header.append(section).push_back(']');
        lines.push_back({std::move(header), ending});
        lines.push_back({std::string(*key) + "=" + std::string(*value), ending});
        return writeFileReplacing(file, joinText());
    }

    for (std::size_t i = range->header + 1; i < range->end; ++i) {
        auto kv = keyValue(lines[i].text);
        if (!kv || !sameName(kv->key, *key)) continue;
        if (value) {
            lines[i].text = std::string(*key) + "=" + std::string(*value);
        } else {
            lines.erase(lines.begin() + i);
        }
        return writeFileReplacing(file, joinText());
    }
    if (!value) return true;

    // A new key goes after the last non-blank line of the section.
    std::size_t insertAt = range->end;
    while (insertAt > range->header + 1 && trim(lines[insertAt - 1].text).empty()) --insertAt;
    if (lines[insertAt - 1].ending.empty()) lines[insertAt - 1].ending = ending;
    lines.insert(lines.begin() + insertAt, Line{std::string(*key) + "=" + std::string(*value), ending});
    return writeFileReplacing(file, joinText());
}

std::wstring iniGetString(std::wstring_view section, std::wstring_view key, std::wstring_view defaultValue,
                          const std::filesystem::path& file) {
    return gbkToWide(iniGetString(wideToGbk(section), wideToGbk(key), wideToGbk(defaultValue), file));
}

int32_t iniGetInt(std::wstring_view section, std::wstring_view key, int32_t defaultValue,
                  const std::filesystem::path& file) {
    return iniGetInt(wideToGbk(section), wideToGbk(key), defaultValue, file);
}

bool iniWriteString(std::wstring_view section, std::optional<std::wstring_view> key,
                    std::optional<std::wstring_view> value, const std::filesystem::path& file) {
    std::optional<std::string> narrowKey;
    std::optional<std::string> narrowValue;
    if (key) narrowKey = wideToGbk(*key);
    if (value) narrowValue = wideToGbk(*value);
    std::optional<std::string_view> keyView;
    std::optional<std::string_view> valueView;
    if (narrowKey) keyView = *narrowKey;
    if (narrowValue) valueView = *narrowValue;
    return iniWriteString(wideToGbk(section), keyView, valueView, file);
}

bool readFileBytes(const std::filesystem::path& file, std::string& bytes, std::uintmax_t maxBytes) {
    bytes.clear();
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return false;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > maxBytes) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    bytes.resize(static_cast<std::size_t>(size));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (static_cast<std::uintmax_t>(in.gcount()) != size) {
        bytes.clear();
        return false;
    }
    return true;
}

}  // namespace platform
