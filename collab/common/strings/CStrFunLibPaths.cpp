// Paths, program folder and module names.

#include "collab/common/strings/CStrFunLib.h"
#include "collab/common/strings/GbkText.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"

#include <string_view>

namespace {

// Separators of the parts of a path: Windows' '\' and this system's '/'.
constexpr std::string_view kSeparators = "\\/";
// The characters of kSeparators again, as the C string that SplitTrimmed takes.
constexpr const char* kSeparatorSet = "\\/";

// An extension counts only up to this many bytes.
constexpr std::size_t kMaxExtensionBytes = 8;

// Position of the last separator of `path`, or npos.
std::size_t lastSeparator(std::string_view path) { return gbktext::findLastOf(path, kSeparators); }

struct VersionSuffix {
    int version;
    const char* suffix;
    const char* laterReleaseSuffix;
};

// The two suffixes differ for versions 16 and 17 only.
constexpr VersionSuffix kArxSuffixes[] = {
    {15, "K", "K"}, {16, "K4", "K6"}, {17, "K7", "K8"}, {18, "K10", "K10"}, {19, "K13", "K13"}, {20, "K15", "K15"},
};

}  // namespace

std::string CStrFunLib::GetProgramFolder() {
    std::string folder = platform::utf8ToGbk(platform::programFolder().string());
    // The result ends with '/', so a file name can be appended directly.
    if (folder.empty() || folder.back() != '/') folder.push_back('/');
    return folder;
}

std::string CStrFunLib::GetFileNameOfPath(const std::string& path) {
    std::size_t pos = lastSeparator(path);
    return pos == gbktext::npos ? path : path.substr(pos + 1);
}

// Keeps the separator, so this result followed by GetFileNameOfPath gives the path back, also when
// it has no separator.
std::string CStrFunLib::GetFolderOfPath(const std::string& path) {
    std::size_t pos = lastSeparator(path);
    return pos == gbktext::npos ? std::string() : path.substr(0, pos + 1);
}

// Looks for the dot in the file name only, so "a.b/c" has no extension. The result is without the
// dot, and empty when it would exceed kMaxExtensionBytes.
std::string CStrFunLib::GetExtensionOfPath(const std::string& path) {
    const std::string name = GetFileNameOfPath(path);
    std::size_t dot = gbktext::findLastChar(name, '.');
    if (dot == gbktext::npos) return std::string();
    std::string extension = name.substr(dot + 1);
    return extension.size() <= kMaxExtensionBytes ? extension : std::string();
}

std::string CStrFunLib::GetTitleOfPath(const std::string& path) {
    const std::string name = GetFileNameOfPath(path);
    const std::string extension = GetExtensionOfPath(path);
    // Also covers a name ending in a dot or with an overlong extension: nothing is cut off then.
    if (extension.empty()) return name;
    return name.substr(0, name.size() - extension.size() - 1);
}

// Answers how many folders above the file name agree, or -1 if fewer than two trailing parts do.
// "C:\jobs\a\p.dwg" and "D:/x/A/P.dwg" share the last two parts, which gives 1. An equal file name
// alone is no match.
int CStrFunLib::MatchPathTail(std::string first, std::string second) {
    std::vector<std::string> a;
    std::vector<std::string> b;
    SplitTrimmed(first, a, kSeparatorSet);
    SplitTrimmed(second, b, kSeparatorSet);
    if (a.empty() || b.empty()) return -1;
    int equal = 0;
    // Goes from the file name upwards and stops at the first difference.
    for (auto i = a.rbegin(), j = b.rbegin(); i != a.rend() && j != b.rend(); ++i, ++j) {
        if (!gbktext::equalsNoCase(*i, *j)) break;
        ++equal;
    }
    return equal >= 2 ? equal - 1 : -1;
}

// The first matching entry wins, even if a later one shares more folders.
int CStrFunLib::FindPathInArray(std::string path, const std::vector<std::string>& paths) {
    if (paths.empty() || path.empty()) return -1;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (MatchPathTail(paths[i], path) >= 0) return static_cast<int>(i);
    }
    return -1;
}

// A name that does not end in "k.arx", in any case, stays unchanged. "toolk.arx" with version 17
// becomes "toolK7.arx", or "toolK8.arx" for a later release; a version not in the table gives
// "tool.arx".
void CStrFunLib::MakeVersionedArxName(std::string& name, int version, bool laterRelease) {
    constexpr std::size_t kTail = 5;  // "k.arx"
    const std::size_t tailStart = name.size() > kTail ? name.size() - kTail : 0;
    if (MatchPattern(name.substr(tailStart), "k.arx") == 0) return;
    const char* suffix = "";
    for (const VersionSuffix& entry : kArxSuffixes) {
        if (entry.version == version) suffix = laterRelease ? entry.laterReleaseSuffix : entry.suffix;
    }
    name = name.substr(0, tailStart) + suffix + ".arx";
}

int CStrFunLib::IsWow64() { return 0; }
