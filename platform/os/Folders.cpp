#include "platform/os/Folders.h"

#include "platform/os/TextCodec.h"

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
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
    return "/tmp";
}

bool createFolderPath(const std::filesystem::path& path) {
    if (path.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

std::filesystem::path pathFromText(std::string_view text) {
    std::string converted(text);
    for (char& c : converted) {
        if (c == '\\') c = '/';
    }
    return std::filesystem::path(converted);
}

std::filesystem::path pathFromGbk(std::string_view gbk) {
    return pathFromText(gbkToUtf8(gbk));
}

}  // namespace platform
