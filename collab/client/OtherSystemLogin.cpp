#include "collab/client/OtherSystemLogin.h"

#include "platform/os/DynamicLibrary.h"

#include <map>
#include <mutex>
#include <string>

namespace teamlogin {

namespace {

std::string CrossgateFileName() { return std::string("Crossgate") + platform::kModuleSuffix; }

// The library's handle by path: each file is loaded once and kept for the
// life of the process, as the library is never unloaded.
void* CrossgateHandle(const std::filesystem::path& path) {
    static std::mutex mutex;
    static std::map<std::filesystem::path, void*> handles;
    std::lock_guard<std::mutex> lock(mutex);
    void*& handle = handles[path];
    if (!handle) handle = platform::openLibraryHandle(path);
    return handle;
}

}  // namespace

bool CrossgateFileExists(const std::filesystem::path& folder) {
    std::error_code ec;
    return !folder.empty() && std::filesystem::is_regular_file(folder / CrossgateFileName(), ec);
}

std::optional<CrossgateEntries> LoadCrossgate(const std::filesystem::path& folder) {
    // Only an absolute folder: a relative one would make the loader's search
    // (or the working folder) decide which file runs.
    if (!folder.is_absolute() || !CrossgateFileExists(folder)) return std::nullopt;
    void* handle = CrossgateHandle(folder / CrossgateFileName());
    if (!handle) return std::nullopt;
    CrossgateEntries entries;
    entries.getType = reinterpret_cast<int (*)()>(platform::librarySymbol(handle, "GetCrossgateType"));
    entries.crossgate =
        reinterpret_cast<int (*)(const char*, const char*, const char*)>(platform::librarySymbol(handle, "Crossgate"));
    return entries;
}

}  // namespace teamlogin
