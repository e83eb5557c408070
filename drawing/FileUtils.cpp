/*
 * Carries out file and folder operations on GBK paths, turning each into a native path just before
 * the system call. Work folder, temporary file name and registered resources live in one state
 * object shared by the whole module. Extracting a resource and copying files both go through
 * writeNewFile, which fills a temporary file and gives it the target name only when complete.
 * Searches return bare names, so callers put the folder part of the search text back in front.
 */
#include "drawing/FileUtils.h"

#include "drawing/DlgPrompt.h"
#include "drawing/FolderSearch.h"

#include "platform/os/FileReplace.h"
#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/FileDialogs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

namespace drawing {

namespace {

namespace fs = std::filesystem;

struct FileModuleState {
    std::string workFolder;
    std::string tempFileName = "rk_temp.txt";
    std::map<std::pair<std::string, std::string>, std::string> resources;
};

// A local static is built on first use, so the state is ready even when called from another file's
// static initialiser.
FileModuleState& moduleState() {
    static FileModuleState state;
    return state;
}

// The error_code form does not throw on a system error; such a path simply counts as absent.
bool exists(std::string_view gbkPath) {
    std::error_code error;
    return fs::exists(NativePath(gbkPath), error);
}

struct FileCloser {
    void operator()(FILE* file) const {
        if (file) std::fclose(file);
    }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

// The handle is empty when the open fails. Without the folder test, fopen in read mode would
// succeed on a folder here, and FileExists would answer 1 for it.
FileHandle openNative(std::string_view gbkPath, const char* mode) {
    std::string native = NativePath(gbkPath).string();
    std::error_code error;
    // Windows cannot open a folder as a file; neither do we.
    if (fs::is_directory(native, error)) return FileHandle();
    return FileHandle(std::fopen(native.c_str(), mode));
}

// Writes `bytes` to a new file `target` through a temporary file beside it;
// with `replace` false an existing target is kept and the write fails.
bool writeNewFile(const fs::path& target, std::string_view bytes, bool replace) {
    fs::path temporary;
    int fd = platform::createReplacement(target, temporary);
    if (fd < 0) return false;
    std::size_t done = 0;
    bool ok = true;
    // write may take only part of the bytes, so the loop continues from `done`. An interrupted
    // call is repeated; a result of 0 counts as failure, since repeating it might never end.
    while (ok && done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += std::size_t(n);
    }
    // close stands first so that the descriptor is released even after a failed write, and its own
    // error still fails the whole operation.
    ok = ::close(fd) == 0 && ok;
    if (ok) {
        // link() refuses an existing target: a copy never overwrites.
        ok = replace ? platform::replaceFile(temporary, target)
                     : ::link(temporary.c_str(), target.c_str()) == 0;
    }
    ::unlink(temporary.c_str());
    return ok;
}

}  // namespace

void SetWorkFolder(std::string_view folder) { moduleState().workFolder.assign(folder); }

// The reference shows later SetWorkFolder calls too; copy the text if the present value must last.
const std::string& GetWorkFolder() { return moduleState().workFolder; }

// Grows `prefix` byte by byte and makes it a folder at each separator: "a\b\" makes "a", then
// "a\b". Failures of mkdir are not looked at singly; the final existence test decides the result.
int CreateDirTree(const char* path) {
    if (path == nullptr) return 0;
    std::string text(path), prefix;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The second byte of a GBK character can equal "\" (0x5C), so both bytes are copied
        // together and never tested as a separator.
        if (platform::isGbkLeadByte(c) && i + 1 < text.size()) {
            prefix += text.substr(i, 2);
            ++i;
            continue;
        }
        // Skips an empty prefix and a lone leading separator, since neither names a folder to
        // make.
        if (IsPathSeparator(text[i]) && !prefix.empty() && !(prefix.size() == 1 && IsPathSeparator(prefix[0])) &&
            !exists(prefix)) {
            ::mkdir(NativePath(prefix).c_str(), 0777);
        }
        prefix += text[i];
    }
    return exists(text) ? 1 : 0;
}

// Works from the end of the path: a missing folder first has its parent made by recursion, which
// stops at a folder that exists, a drive or the root.
int MakeFolderPath(std::string folder) {
    if (EndsWithPathSeparator(folder)) folder.pop_back();
    if (folder.empty()) return 1;  // the root folder
    if (folder.back() == ':') return 1;
    std::error_code error;
    fs::path native = NativePath(folder);
    if (fs::exists(native, error)) return fs::is_directory(native, error) ? 1 : 0;
    std::string parentFolder, name;
    SplitSearchText(folder, parentFolder, name);
    std::size_t lastSeparator = parentFolder.empty() ? std::string::npos : parentFolder.size() - 1;
    std::size_t colon = folder.rfind(':');
    // A root is no parent to create. In "d:\x" the separator at 2 is not beyond colon + 1 = 2, so
    // only "x" is made; in "d:\x\y" the one at 4 is, so "d:\x" comes first.
    bool hasParent = lastSeparator != std::string::npos && lastSeparator >= 1 &&
                     (colon == std::string::npos || lastSeparator > colon + 1);
    if (hasParent && !MakeFolderPath(folder.substr(0, lastSeparator))) return 0;
    return ::mkdir(native.c_str(), 0777) == 0 ? 1 : 0;
}

std::string BrowseForFolder(void* /*owner*/, std::string title) {
    std::optional<std::wstring> chosen = platform::ui::browseForFolder(platform::gbkToWide(title));
    if (!chosen) return std::string();
    std::string folder = platform::wideToGbk(*chosen);
    if (!folder.empty() && !EndsWithPathSeparator(folder)) folder += '\\';
    return folder;
}

std::string ChangeFileExt(std::string path, std::string ext) {
    path = UpperGbk(path);
    ext = UpperGbk(ext);
    std::string drive;
    if (path.size() >= 2 && path[1] == ':' && !platform::isGbkLeadByte(static_cast<unsigned char>(path[0]))) {
        drive = path.substr(0, 2);
        path.erase(0, 2);
    }
    std::string folder, file;
    SplitSearchText(path, folder, file);
    // Searched in the file part only, so a dot in a folder name is left alone: "d:\a.b\c" with
    // "bmp" gives "D:\A.B\C.BMP". An empty `ext` just removes the extension.
    std::size_t dot = file.rfind('.');
    std::string name = dot == std::string::npos ? file : file.substr(0, dot);
    std::string result = drive + folder + name;
    if (!ext.empty()) {
        if (ext[0] != '.') result += '.';
        result += ext;
    }
    return result;
}

int CompareFiles(const char* path1, const char* path2) {
    FileHandle first = openNative(path1 ? path1 : "", "rb");
    FileHandle second = openNative(path2 ? path2 : "", "rb");
    if (!first && !second) return 1;
    if (!first || !second) return 0;
    char a[16384], b[16384];
    for (;;) {
        std::size_t na = std::fread(a, 1, sizeof a, first.get());
        std::size_t nb = std::fread(b, 1, sizeof b, second.get());
        // fread returns a short count only at the end or on an error, so unequal counts already
        // mean the files differ.
        if (na != nb || std::memcmp(a, b, na) != 0) return 0;
        // Two zero counts mean equal files only if both reached their end; a read error also gives
        // zero and must not pass as equal.
        if (na == 0) return (std::ferror(first.get()) || std::ferror(second.get())) ? 0 : 1;
    }
}

void RegisterModuleResource(std::string_view type, std::string_view name, std::string_view bytes) {
    // The bytes are copied, so the caller's buffer may go afterwards.
    moduleState().resources[{UpperGbk(type), UpperGbk(name)}] = std::string(bytes);
}

int ExtractResourceToFile(std::string type, std::string name, std::string path) {
    const auto& resources = moduleState().resources;
    auto found = resources.find({UpperGbk(type), UpperGbk(name)});
    if (found == resources.end()) return 0;
    return writeNewFile(NativePath(path), found->second, true) ? 1 : 0;
}

int FileExists(const char* path) {
    if (path == nullptr) return 0;
    return openNative(path, "r") ? 1 : 0;
}

// The pattern may hold a folder part: the joined text is split again, so "d:\x\" with "sub\*.tmp"
// deletes in "d:\x\sub\".
int RemoveFiles(std::string folder, const char* pattern) {
    std::string searchText = folder + (pattern ? pattern : "");
    std::string searchFolder, filePattern;
    SplitSearchText(searchText, searchFolder, filePattern);
    int matched = 0;
    for (const FolderEntry& entry : SearchFolder(searchText)) {
        if (entry.isFolder) continue;
        // Set before the deletion, whose result is ignored: 1 means a file matched, not that it is
        // gone.
        matched = 1;
        ::unlink(NativePath(searchFolder + entry.name).c_str());
    }
    return matched;
}

// A folder part in the pattern affects only the source; copies land directly in `targetFolder`. A
// file that cannot be read or already exists there is passed over, and the rest are still copied.
void CopyFiles(std::string sourceFolder, std::string targetFolder, const char* pattern) {
    std::string searchText = sourceFolder + (pattern ? pattern : "");
    std::string searchFolder, filePattern;
    SplitSearchText(searchText, searchFolder, filePattern);
    for (const FolderEntry& entry : SearchFolder(searchText)) {
        if (entry.isFolder) continue;
        std::string bytes;
        if (!platform::readFileBytes(NativePath(searchFolder + entry.name), bytes)) continue;
        writeNewFile(NativePath(targetFolder + entry.name), bytes, false);
    }
}

FILE* OpenWorkFileQuiet(const char* name, const char* mode) {
    std::string path = GetWorkFolder() + (name ? name : "");
    // release hands the open file to the caller, who must close it with fclose.
    return openNative(path, mode ? mode : "r").release();
}

FILE* OpenWorkFile(const char* name, const char* mode) {
    FILE* file = OpenWorkFileQuiet(name, mode);
    if (file == nullptr) ShowPromptF(301, "打不开文件: %s", name ? name : "");
    return file;
}

std::string SetTempFileName(std::string name) {
    // Passing the returned name back in later restores the earlier setting.
    return std::exchange(moduleState().tempFileName, std::move(name));
}

}  // namespace drawing
