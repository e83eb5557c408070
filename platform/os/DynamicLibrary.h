#pragma once

#include "platform/os/PlatformOsExport.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// File-name suffix of a loadable module on this system (".so").
PLATFORM_OS_API extern const char* const kModuleSuffix;

// A loaded dynamic library. Closing (or destroying) it drops this reference;
// the loader unloads the file when the last reference goes, as on Windows.
class PLATFORM_OS_API DynamicLibrary {
public:
    // Opens the library at `path`; answers null and sets `error` (the loader's
    // text) when it cannot be opened.
    static std::unique_ptr<DynamicLibrary> open(const std::filesystem::path& path,
                                                std::string* error = nullptr);

    // Opens `fileName` inside `folder`. The name must be a plain file name:
    // one with "/", "\\" or ".." is refused with an error, so that a name taken
    // from a list or a setting cannot reach outside the folder.
    static std::unique_ptr<DynamicLibrary> openFromFolder(const std::filesystem::path& folder,
                                                          std::string_view fileName,
                                                          std::string* error = nullptr);

    // Adopts a raw handle from openHandle(); the object closes it.
    static std::unique_ptr<DynamicLibrary> adopt(void* handle, std::filesystem::path path);

    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Address of the exported symbol `name`, or null (with `error` set).
    void* symbol(const char* name, std::string* error = nullptr) const;

    // Typed lookup of an exported function.
    template <typename Fn>
    Fn function(const char* name, std::string* error = nullptr) const {
        return reinterpret_cast<Fn>(symbol(name, error));
    }

    // The raw loader handle, stable for the object's life.
    void* handle() const { return m_handle; }

    // The path the library was opened with.
    const std::filesystem::path& path() const { return m_path; }

    // Closes the library now; later calls to symbol() answer null.
    void close();

private:
    DynamicLibrary(void* handle, std::filesystem::path path);

    void* m_handle = nullptr;
    std::filesystem::path m_path;
};

// Raw form for code that keeps module handles itself (the module loaders):
// opens a library and answers its handle, or null with `error` set.
PLATFORM_OS_API void* openLibraryHandle(const std::filesystem::path& path, std::string* error = nullptr);

// Looks up `name` in a raw handle; null when absent.
PLATFORM_OS_API void* librarySymbol(void* handle, const char* name);

// Drops a raw handle's reference; answers false (with `error`) on failure.
PLATFORM_OS_API bool closeLibraryHandle(void* handle, std::string* error = nullptr);

// True when `fileName` is a plain file name: not empty, no "/", "\\" and not
// "." or "..".
PLATFORM_OS_API bool isPlainFileName(std::string_view fileName);

}  // namespace platform
