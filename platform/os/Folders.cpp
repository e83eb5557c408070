#include "platform/os/Folders.h"

#include "platform/os/IniFile.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/TextCodec.h"

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

namespace platform {

namespace {

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/tmp";
}

std::filesystem::path xdgFolder(const char* variable, const char* fallbackBelowHome) {
    if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
    return homeFolder() / fallbackBelowHome;
}

}  // namespace

std::filesystem::path programPath() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : path;
}

std::filesystem::path programFolder() { return programPath().parent_path(); }

std::filesystem::path modulePathOf(const void* address) {
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) return {};
    std::filesystem::path path(info.dli_fname);
    // The program itself may be reported by its invocation name.
    std::error_code ec;
    auto absolute = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : absolute;
}

std::filesystem::path moduleFolderOf(const void* address) {
    return modulePathOf(address).parent_path();
}

std::filesystem::path userDataFolder() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

std::filesystem::path userConfigFolder() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path tempFolder() {
    if (const char* value = std::getenv("TMPDIR"); value && value[0] == '/') return value;
    return systemTempFolder();
}

std::filesystem::path systemTempFolder() { return "/tmp"; }

bool createFolderPath(const std::filesystem::path& path) {
    if (path.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

namespace {

std::string withSlashes(std::string_view text) {
    std::string converted(text);
    for (char& c : converted) {
        if (c == '\\') c = '/';
    }
    return converted;
}

// The drive letter a path text starts with (upper case), or 0.
char driveLetterOf(std::string_view text) {
    if (text.size() < 2 || text[1] != ':') return 0;
    if (text.size() > 2 && text[2] != '\\' && text[2] != '/') return 0;
    const char c = text[0];
    if (c >= 'a' && c <= 'z') return char(c - 'a' + 'A');
    return c >= 'A' && c <= 'Z' ? c : 0;
}

std::optional<std::string> storedDriveFolder(const SettingsStore& store, char letter) {
    const std::wstring name(1, wchar_t(letter));
    if (const auto text = store.getString(kDriveLettersKey, name)) return wideToUtf8(*text);
    // A bare value written by hand.
    static const std::string kMissing("\x01");
    std::string raw = iniGetString(wideToUtf8(kDriveLettersKey), wideToUtf8(name), kMissing, store.file());
    if (raw == kMissing) return std::nullopt;
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') raw = raw.substr(1, raw.size() - 2);
    return raw;
}

void reportUnmappedDrive(char letter) {
    static std::mutex mutex;
    static std::set<char> reported;
    std::lock_guard<std::mutex> lock(mutex);
    if (!reported.insert(letter).second) return;
    std::fprintf(stderr, "Strata: the drive letter %c: has no folder; map it under [%s] in %s\n", letter,
                 wideToUtf8(kDriveLettersKey).c_str(), SettingsStore::user().file().c_str());
}

}  // namespace

std::optional<std::filesystem::path> driveLetterFolder(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return std::nullopt;
    const SettingsStore store = SettingsStore::user();
    std::optional<std::string> folder = storedDriveFolder(store, letter);
    if (!folder) folder = storedDriveFolder(store, char(letter - 'A' + 'a'));
    if (!folder || folder->empty() || folder->front() != '/') return std::nullopt;
    return std::filesystem::path(*folder);
}

char unmappedDriveLetter(std::string_view text) {
    const char letter = driveLetterOf(text);
    return letter != 0 && !driveLetterFolder(letter) ? letter : 0;
}

std::wstring unmappedDriveMessage(std::string_view text) {
    const char letter = unmappedDriveLetter(text);
    if (letter == 0) return {};
    return std::wstring(L"盘符 ") + wchar_t(letter) + L": 没有映射到本机的文件夹。请在设置文件 " +
           utf8ToWide(SettingsStore::user().file().string()) + L" 的 [" + std::wstring(kDriveLettersKey) + L"] 中加入一行 " +
           wchar_t(letter) + L"=<文件夹>。";
}

std::filesystem::path pathFromText(std::string_view text) {
    const char letter = driveLetterOf(text);
    if (letter == 0) return std::filesystem::path(withSlashes(text));
    std::string rest = withSlashes(text.substr(2));
    rest.erase(0, rest.find_first_not_of('/') == std::string::npos ? rest.size() : rest.find_first_not_of('/'));
    if (const std::optional<std::filesystem::path> folder = driveLetterFolder(letter)) {
        return rest.empty() ? *folder : *folder / rest;
    }
    reportUnmappedDrive(letter);
    const std::filesystem::path unusable = std::string("/dev/null/unmapped drive ") + letter + ":";
    return rest.empty() ? unusable : unusable / rest;
}

namespace {

bool sameAsciiFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

std::string upperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return upper;
}

// Whether `c` may stand in a short (8.3) name as it is: ASCII letters and
// digits and the marks the short-name form allows.
bool isShortNameCharacter(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

// Whether `name` is a short name itself (at most eight characters, a dot
// and three more, of the allowed ones): such a file gets no other short name.
bool isShortNameItself(std::string_view name) {
    const size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
    if (dot != std::string_view::npos && extension.empty()) return false;
    for (std::string_view part : {base, extension})
        for (char c : part)
            if (!isShortNameCharacter(c)) return false;
    return true;
}

// The short-name form of part of a long name: blanks and dots left out,
// letters upper-cased, other characters the form does not allow (non-ASCII
// ones counted as one each) turned into "_"; at most `limit` characters.
std::string shortNamePart(std::string_view part, size_t limit) {
    std::string out;
    for (size_t i = 0; i < part.size() && out.size() < limit; ++i) {
        const unsigned char c = static_cast<unsigned char>(part[i]);
        if (c == ' ' || c == '.') continue;
        if (c >= 0x80) {
            // One "_" for the whole UTF-8 sequence.
            while (i + 1 < part.size() && (static_cast<unsigned char>(part[i + 1]) & 0xC0) == 0x80) ++i;
            out += '_';
        } else {
            out += isShortNameCharacter(char(c)) ? upperAscii(std::string_view(&part[i], 1)) : std::string("_");
        }
    }
    return out;
}

// The asked short name split into its stem (before "~"), its number and its
// extension; false when `name` has no "STEM~N[.EXT]" form.
bool splitShortAlias(std::string_view name, std::string& stem, unsigned& number, std::string& extension) {
    const size_t dot = name.rfind('.');
    const std::string_view base = name.substr(0, dot);
    extension = dot == std::string_view::npos ? std::string() : upperAscii(name.substr(dot + 1));
    const size_t tilde = base.rfind('~');
    if (base.size() > 8 || extension.size() > 3 || tilde == std::string_view::npos || tilde == 0 ||
        tilde + 1 == base.size() || base[tilde + 1] == '0')
        return false;
    number = 0;
    for (char c : base.substr(tilde + 1)) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + unsigned(c - '0');
    }
    stem = upperAscii(base.substr(0, tilde));
    return true;
}

// The entry of `folder` whose short (8.3) alias is `name` ("TEXTUR~1.JPG"
// for "texture image.jpg"), as the system the files were made on gives
// them: the first six characters of the base in short-name form, "~N" and
// the first three of the extension, where the entries that share those
// characters count N from 1 in name order (a number of two digits takes one
// character of the base, and so on). Names that are short names themselves
// get no alias. Empty when none matches.
std::string entryByShortAlias(const std::filesystem::path& folder, const std::string& name) {
    std::string stem, extension;
    unsigned number = 0;
    if (!splitShortAlias(name, stem, number, extension)) return {};
    std::error_code error;
    std::set<std::string> sorted;
    std::filesystem::directory_iterator entries(folder, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string entry = entries->path().filename().string();
        if (!isShortNameItself(entry)) sorted.insert(entry);
    }
    if (error) return {};
    std::map<std::pair<std::string, std::string>, unsigned> counts;
    for (const std::string& entry : sorted) {
        const size_t dot = entry.rfind('.');
        const bool hasExtension = dot != std::string::npos && dot != 0;
        const std::string base = shortNamePart(std::string_view(entry).substr(0, hasExtension ? dot : entry.size()), 6);
        const std::string ending = hasExtension ? shortNamePart(std::string_view(entry).substr(dot + 1), 3) : std::string();
        if (base.empty()) continue;
        const unsigned n = ++counts[{base, ending}];
        if (n != number || ending != extension) continue;
        const size_t digits = std::to_string(n).size();
        if (digits > 6) break;
        const size_t kept = std::min(base.size(), size_t(7) - digits);
        if (base.substr(0, kept) == stem) return entry;
    }
    return {};
}

// The entry of `folder` named `name` whatever its ASCII case: the exact name
// when it is there, else the first folded match in name order, else the
// entry whose short alias `name` is; empty when there is none or the folder
// cannot be listed.
std::string entryIgnoringCase(const std::filesystem::path& folder, const std::string& name) {
    std::error_code error;
    if (std::filesystem::exists(folder / name, error)) return name;
    std::string found;
    std::filesystem::directory_iterator entries(folder, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string entry = entries->path().filename().string();
        if (sameAsciiFolded(entry, name) && (found.empty() || entry < found)) found = entry;
    }
    return found.empty() ? entryByShortAlias(folder, name) : found;
}

}  // namespace

std::filesystem::path existingPathIgnoringCase(const std::filesystem::path& path) {
    std::error_code error;
    if (path.empty() || std::filesystem::exists(path, error)) return path;
    std::filesystem::path resolved = path.root_path();
    bool matching = true;
    for (const std::filesystem::path& part : path.relative_path()) {
        const std::string name = part.string();
        if (matching && !name.empty() && name != "." && name != "..") {
            const std::string entry = entryIgnoringCase(resolved.empty() ? "." : resolved, name);
            if (!entry.empty()) {
                resolved /= entry;
                continue;
            }
            matching = false;
        }
        resolved /= part;
    }
    return resolved;
}

std::filesystem::path pathFromGbk(std::string_view gbk) {
    return pathFromText(ansiPathToUtf8(gbk));
}

}  // namespace platform
