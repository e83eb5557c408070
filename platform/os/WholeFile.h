#pragma once

#include "platform/os/PlatformOsExport.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

namespace platform {

// The bytes of a whole regular file, read at once into memory of its own,
// for readers that parse a large file in place. The memory is a private
// anonymous mapping; a file of several megabytes is read into transparent
// huge pages where the system offers them, which takes a small fraction of
// the page faults (and no zero-filling pass) that a std::string of the same
// size costs. Changes made to the file afterwards do not reach the bytes.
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

    void* m_mapping = nullptr;
    std::size_t m_mappingSize = 0;
    const char* m_data = "";
    std::size_t m_size = 0;
};

}  // namespace platform
