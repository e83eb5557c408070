#pragma once

#include "platform/os/PlatformOsExport.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

namespace platform {

// The bytes of a whole regular file, read at once into memory of its own,
// for readers that parse a file in place. No zero-filling pass runs over the
// buffer, and changes made to the file afterwards do not reach the bytes.
class PLATFORM_OS_API WholeFile {
public:
    // Reads `file`; null when it is not a regular file, is larger than
    // `maxBytes`, or cannot be read to its end.
    static std::unique_ptr<WholeFile> read(const std::filesystem::path& file,
                                           std::uintmax_t maxBytes = UINTMAX_MAX);

    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // The file's bytes; valid while the object lives.
    std::string_view bytes() const { return {m_data, m_size}; }

private:
    WholeFile() = default;

    std::unique_ptr<char[]> m_heap;
    const char* m_data = "";
    std::size_t m_size = 0;
};

}  // namespace platform
