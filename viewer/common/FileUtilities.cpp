/*
 * Takes path texts apart, makes, lists and deletes folders, and decodes and splits text. Path
 * texts become file-system paths through PathOfText and come back through TextOfPath. The
 * sub-folder getters share one helper, which joins the path, has CreateFolderPath make it and then
 * checks the result. Deletion alternates between DeleteFolderTree and removeFolderContents, one
 * level of the tree at a time. File-system calls take an error code instead of throwing, so
 * failures come back as false or an empty text.
 */
#include "viewer/common/FileUtilities.h"

#include "platform/os/Folders.h"
#include "platform/os/Guid.h"
#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Longest GBK form, in bytes, that TruncateTextBytes keeps.
constexpr std::size_t kTruncatedTextBytes = 50;
// Longest extension GetFileExtensionPart answers.
constexpr std::size_t kLongestExtension = 8;

bool isPathSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::size_t lastPathSeparator(const std::wstring& path) { return path.find_last_of(L"\\/"); }

// `base` joined with a sub-path text; leading separators of the sub-path are
// dropped so that it always stays below `base`.
std::wstring subFolderBelow(const fs::path& base, const std::wstring& subPath) {
    // With an empty base the join below would give a relative path, and the folder would be made
    // in the current directory.
    if (base.empty()) return {};
    std::size_t start = 0;
    while (start < subPath.size() && isPathSeparator(subPath[start])) ++start;
    // Joining with an absolute path would discard the base, which is why the leading separators
    // had to go first.
    fs::path folder = base / PathOfText(subPath.substr(start));
    // Normalising keeps a trailing separator, so it is cut afterwards; the size test spares a lone
    // root "/".
    std::wstring text = TextOfPath(folder.lexically_normal());
    while (text.size() > 1 && isPathSeparator(text.back())) text.pop_back();
    if (!CreateFolderPath(text)) return {};
    std::error_code ec;
    // CreateFolderPath also answers true for an existing file, so only this test tells that a
    // folder is there.
    return fs::is_directory(PathOfText(text), ec) ? text : std::wstring();
}

// Removes everything below `folder` (a real folder, not a link); entries
// that cannot be removed are left and the walk goes on.
void removeFolderContents(const fs::path& folder) {
    std::error_code ec;
    // The entries are collected before anything is deleted, because deleting during the walk could
    // upset the iterator.
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        entries.push_back(it->path());
    }
    for (const fs::path& entry : entries) {
        // The status of the entry itself, not of a link's target: a link to a folder goes to the
        // plain removal below and its target keeps its contents.
        fs::file_status status = fs::symlink_status(entry, ec);
        if (ec) continue;
        if (fs::is_directory(status)) {
            // Recursion by way of DeleteFolderTree. Its result is not needed here: whatever stays
            // behind makes the final removal of the parent folder fail.
            DeleteFolderTree(TextOfPath(entry));
        } else {
            fs::remove(entry, ec);
        }
    }
}

void appendFilesBelow(std::vector<std::wstring>& files, const fs::path& folder) {
    std::error_code ec;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        entries.push_back(it->path());
    }
    // Directory iteration has no specified order; sorting makes the list repeatable. A subfolder's
    // files appear at the place of its name: "a.txt", "b/x.txt", "c.txt".
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries) {
        fs::file_status own = fs::symlink_status(entry, ec);
        if (ec) continue;
        // A linked folder is no directory by its own status and no regular file by its target's,
        // so it is left out. A link to a regular file is listed.
        if (fs::is_directory(own)) {
            appendFilesBelow(files, entry);
        } else if (fs::is_regular_file(fs::status(entry, ec)) && !ec) {
            files.push_back(TextOfPath(entry));
        }
    }
}

}  // namespace

fs::path PathOfText(const std::wstring& text) { return platform::pathFromText(platform::wideToUtf8(text)); }

std::wstring TextOfPath(const fs::path& path) { return platform::utf8ToWide(path.string()); }

std::wstring NewGuidText() {
    platform::Guid guid;
    try {
        guid = platform::newGuid();
    } catch (const std::exception&) {
        // A failure to make a GUID turns into an empty text, so callers test for that rather than
        // catch.
        return {};
    }
    // Room for the 36 characters and the ending zero.
    char text[40];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", guid.data1, guid.data2,
                  guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4],
                  guid.data4[5], guid.data4[6], guid.data4[7]);
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

bool IsGuidText(std::wstring_view text, bool lowerCaseAllowed) {
    constexpr std::size_t kGuidTextLength = 36;
    if (text.size() != kGuidTextLength) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        // The places of the dashes after groups of 8, 4, 4 and 4 digits: 8, 8+1+4 = 13, 18 and 23.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != L'-') return false;
            continue;
        }
        const bool hex = (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') ||
                         (lowerCaseAllowed && c >= L'a' && c <= L'f');
        if (!hex) return false;
    }
    return true;
}

std::wstring GetModuleFolder(const void* moduleAddress) {
    fs::path folder = moduleAddress ? platform::moduleFolderOf(moduleAddress) : platform::programFolder();
    if (folder.empty()) return {};
    std::wstring text = TextOfPath(folder.lexically_normal());
    // Callers can append a file name directly to the answer.
    if (text.empty() || !isPathSeparator(text.back())) text += L'/';
    return text;
}

std::wstring GetAppDataSubFolder(const std::wstring& subPath) {
    return subFolderBelow(platform::userDataFolder(), subPath);
}

std::wstring GetCommonFilesSubFolder(const std::wstring& subPath) {
    // The same base as GetAppDataSubFolder, so equal sub-paths name the same folder in both.
    return subFolderBelow(platform::userDataFolder(), subPath);
}

std::wstring GetTempSubFolder(const std::wstring& subPath) {
    // When no folder can be made where TMPDIR points, the system's temporary
    // folder serves, as it does for the private temporary folder.
    std::wstring folder = subFolderBelow(platform::tempFolder(), subPath);
    // The second try is made only when it would use a different base.
    if (folder.empty() && platform::tempFolder() != platform::systemTempFolder())
        folder = subFolderBelow(platform::systemTempFolder(), subPath);
    return folder;
}

bool CreateFolderPath(const std::wstring& folder) {
    if (folder.empty()) return false;
    fs::path path = PathOfText(folder);
    std::error_code ec;
    if (fs::exists(path, ec)) return true;
    fs::create_directories(path, ec);
    // Existence decides, not the result of create_directories, which is also false when there was
    // nothing left to create, as when another thread made the folder first.
    return fs::exists(path, ec);
}

bool CreateFolderOfFile(const std::string& filePathAnsi) {
    // Converted before the separator is searched, since the second byte of a GBK character can
    // have the value of a backslash.
    std::wstring folder = GetFolderPart(AnsiToWideString(filePathAnsi));
    if (folder.empty()) return false;
    return CreateFolderPath(folder);
}

std::wstring GetFileNamePart(const std::wstring& path) {
    std::size_t separator = lastPathSeparator(path);
    // A path ending in a separator gives an empty name.
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

std::wstring GetFolderPart(const std::wstring& path) {
    std::size_t separator = lastPathSeparator(path);
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

std::wstring GetFileExtensionPart(const std::wstring& path) {
    std::wstring name = GetFileNamePart(path);
    std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos) return {};
    std::wstring extension = name.substr(dot + 1);
    // "a.markdown" still answers its 8 letters; "a.properties", with 10, counts as having no
    // extension.
    return extension.size() > kLongestExtension ? std::wstring() : extension;
}

std::wstring GetFileTitlePart(const std::wstring& path) {
    std::wstring extension = GetFileExtensionPart(path);
    // Here the whole path comes back, folder included: "d/a.properties" stays as it is, while
    // "d/a.tar.gz" gives "a.tar".
    if (extension.empty()) return path;
    std::wstring name = GetFileNamePart(path);
    return name.substr(0, name.size() - extension.size() - 1);
}

std::wstring RemoveSubstring(const std::wstring& text, const std::wstring& piece) {
    // An empty piece is found at every position without moving `from` on, so the loop below would
    // not end.
    if (piece.empty()) return text;
    std::wstring result;
    std::size_t from = 0;
    // The search goes on in the original text, so a piece that forms where two ends meet stays:
    // "aabb" without "ab" gives "ab".
    for (std::size_t at = text.find(piece); at != std::wstring::npos; at = text.find(piece, from)) {
        result.append(text, from, at - from);
        from = at + piece.size();
    }
    result.append(text, from, std::wstring::npos);
    return result;
}

void TruncateTextBytes(std::wstring& text) {
    if (platform::wideToGbk(text).size() <= kTruncatedTextBytes) return;
    // Character by character, so that a character GBK cannot hold is kept as
    // it is (it counts as the one byte of its "?").
    std::size_t bytes = 0;
    std::size_t kept = 0;
    for (; kept < text.size(); ++kept) {
        std::size_t size = platform::wideToGbk(std::wstring_view(&text[kept], 1)).size();
        // After 49 ASCII letters a two-byte character would make 51 bytes, so the text ends at 49
        // bytes, not in the middle of that character.
        if (bytes + size > kTruncatedTextBytes) break;
        bytes += size;
    }
    text.resize(kept);
}

std::string WideToAnsiString(const std::wstring& text) {
    std::string narrow = platform::wideToGbk(text);
    std::size_t zero = narrow.find('\0');
    if (zero != std::string::npos) narrow.resize(zero);
    return narrow;
}

std::wstring AnsiToWideString(const std::string& text) { return platform::gbkToWide(text); }

void SplitCommaList(const std::wstring& text, std::vector<std::wstring>& pieces) {
    pieces.clear();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(L',', start);
        if (comma == std::wstring::npos) comma = text.size();
        // "a, ,,b" gives "a", an empty text and "b": the test looks at the length before trimming,
        // so the blank piece counts and the one between adjacent commas does not.
        if (comma > start) {
            std::size_t first = start;
            std::size_t last = comma;
            while (first < last && std::iswspace(text[first])) ++first;
            while (last > first && std::iswspace(text[last - 1])) --last;
            pieces.push_back(text.substr(first, last - first));
        }
        start = comma + 1;
    }
}

bool DeleteFolderTree(const std::wstring& folder) {
    if (folder.empty()) return false;
    fs::path path = PathOfText(folder);
    std::error_code ec;
    fs::file_status status = fs::symlink_status(path, ec);
    // The status is the link's own, so a link whose target is missing still counts as existing and
    // can be removed.
    if (ec || !fs::exists(status)) return false;
    if (fs::is_directory(status)) removeFolderContents(path);
    else if (!fs::is_symlink(status)) return false;
    // A folder can be removed only when empty, so one entry left below it makes the answer false.
    return fs::remove(path, ec) && !ec;
}

bool DeleteFolderTreeA(const std::string& folderAnsi) { return DeleteFolderTree(AnsiToWideString(folderAnsi)); }

int ListFilesRecursive(std::vector<std::wstring>& files, const std::wstring& folder) {
    if (!folder.empty()) {
        fs::path path = PathOfText(folder);
        std::error_code ec;
        if (fs::is_directory(path, ec)) appendFilesBelow(files, path);
    }
    // The count includes entries that `files` held before the call.
    return static_cast<int>(files.size());
}

bool DeleteFileNoConfirm(const std::wstring& file) {
    if (file.empty()) return false;
    fs::path path = PathOfText(file);
    std::error_code ec;
    fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status) || fs::is_directory(status)) return false;
    return fs::remove(path, ec) && !ec;
}

std::wstring DecodeGbkTextFile(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return platform::utf8ToWide(bytes.substr(3));
    if (bytes.starts_with("\xFF\xFE")) return platform::utf16leBytesToWide(bytes.substr(2));
    if (bytes.starts_with("\xFE\xFF")) {
        // An odd last byte is dropped, so that the swap works on whole pairs: 5 bytes after the
        // mark leave 4.
        std::string swapped(bytes.substr(2, (bytes.size() - 2) & ~size_t(1)));
        for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
        return platform::utf16leBytesToWide(swapped);
    }
    return platform::gbkToWide(bytes);
}

std::vector<std::wstring> SplitTextLines(std::wstring_view text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        // CR LF is stepped over as one end. "a\r\n\nb" gives "a", an empty line and "b". With no
        // end left, `start` passes the size and the loop stops.
        start = end + (text.substr(end, 2) == L"\r\n" ? 2 : 1);
    }
    return lines;
}

bool ReadGbkTextLines(const std::filesystem::path& file, std::vector<std::wstring>& lines, std::uintmax_t maxBytes) {
    std::string bytes;
    if (!platform::readFileBytes(file, bytes, maxBytes)) return false;
    std::vector<std::wstring> read = SplitTextLines(DecodeGbkTextFile(bytes));
    // Appended after the lines already present; a caller wanting only this file's lines passes an
    // empty vector.
    lines.insert(lines.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    return true;
}
