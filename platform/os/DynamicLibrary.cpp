/*
 * Wraps the system's dlopen family in two forms: raw handles that the caller closes, and an object
 * that owns its handle and closes it once. Opening goes through one function in both forms, so
 * they share flags and error texts. Error strings are optional throughout and are set on failure
 * only.
 */
#include "platform/os/DynamicLibrary.h"

#include <dlfcn.h>

namespace platform {

const char* const kModuleSuffix = ".so";

namespace {

void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::string loaderError(const char* fallback) {
    // dlerror hands out the last message and clears it, so it is called once and its text copied.
    const char* text = dlerror();
    return text ? std::string(text) : std::string(fallback);
}

}  // namespace

bool isPlainFileName(std::string_view fileName) {
    if (fileName.empty() || fileName == "." || fileName == "..") return false;
    if (fileName.find_first_of("/\\") != std::string_view::npos) return false;
    // The path reaches the loader as a C string, so a NUL would cut the name short.
    if (fileName.find('\0') != std::string_view::npos) return false;
    return true;
}

void* openLibraryHandle(const std::filesystem::path& path, std::string* error) {
    if (path.empty()) {
        setError(error, "no library file named");
        return nullptr;
    }
    // Drops any message left from an earlier call, so the text reported belongs to this one.
    dlerror();
    // RTLD_NOW makes unresolved functions fail here and not at their first call; RTLD_LOCAL keeps
    // the library's symbols from serving libraries loaded later.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) setError(error, loaderError("the library could not be loaded"));
    return handle;
}

void* librarySymbol(void* handle, const char* name) {
    if (!handle || !name) return nullptr;
    return dlsym(handle, name);
}

bool closeLibraryHandle(void* handle, std::string* error) {
    if (!handle) {
        setError(error, "no library to close");
        return false;
    }
    dlerror();
    if (dlclose(handle) != 0) {
        setError(error, loaderError("the library could not be closed"));
        return false;
    }
    return true;
}

DynamicLibrary::DynamicLibrary(void* handle, std::filesystem::path path)
    : m_handle(handle), m_path(std::move(path)) {}

DynamicLibrary::~DynamicLibrary() { close(); }

std::unique_ptr<DynamicLibrary> DynamicLibrary::open(const std::filesystem::path& path,
                                                     std::string* error) {
    void* handle = openLibraryHandle(path, error);
    if (!handle) return nullptr;
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle, path));
}

std::unique_ptr<DynamicLibrary> DynamicLibrary::openFromFolder(const std::filesystem::path& folder,
                                                               std::string_view fileName,
                                                               std::string* error) {
    if (!isPlainFileName(fileName)) {
        setError(error, "not a plain library file name: \"" + std::string(fileName) + "\"");
        return nullptr;
    }
    return open(folder / std::string(fileName), error);
}

std::unique_ptr<DynamicLibrary> DynamicLibrary::adopt(void* handle, std::filesystem::path path) {
    // A null handle gives no object, so one that exists starts out with an open library.
    if (!handle) return nullptr;
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle, std::move(path)));
}

void* DynamicLibrary::symbol(const char* name, std::string* error) const {
    if (!m_handle) {
        setError(error, "the library is closed");
        return nullptr;
    }
    dlerror();
    void* address = dlsym(m_handle, name);
    if (!address) setError(error, loaderError("symbol not found"));
    return address;
}

void DynamicLibrary::close() {
    if (!m_handle) return;
    dlclose(m_handle);
    // Clearing the handle lets the destructor run after an explicit close without dropping a
    // second reference.
    m_handle = nullptr;
}

}  // namespace platform
