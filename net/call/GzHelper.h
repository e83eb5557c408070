#pragma once

#include "net/call/LinkrelayExport.h"

#include <cstdint>

// Packs files into gzip files and unpacks them, in 16 KiB blocks. Paths are
// GBK texts. A failed operation leaves no target file behind.
class LINKRELAY_API CGzHelper {
public:
    // Packs `source` into a gzip file at `target`: 0 success; -1 a path too
    // long (source length + 3 reaches 1024, or target of 1024 or more) or a
    // read error; -2 source cannot be opened or a short gzip write; -3 target
    // cannot be created (as a read-only file is never written over); -4
    // closing the gzip file failed.
    int CompressFile(const char* source, const char* target);
    // Most bytes an unpacked file may have: 1 GiB, the largest recordset
    // file the result reader takes. A few megabytes of gzip unpack to
    // gigabytes; a stream that unpacks to more is refused instead of filling
    // the disk.
    static constexpr std::uint64_t kMaxUnpackedBytes = std::uint64_t{1} << 30;

    // Unpacks the gzip file `source` into `target` (a file that is not gzip
    // passes through unchanged): 0 success; -1 source path of 1024 or more,
    // a damaged stream, or more than the unpack limit; -2 source cannot be
    // opened; -3 target cannot be created; -2 also for a short write.
    int UncompressFile(const char* source, const char* target);

    // Sets the unpack limit of this helper (kMaxUnpackedBytes unless set).
    void SetUnpackLimit(std::uint64_t bytes) { m_unpackLimit = bytes; }

private:
    std::uint64_t m_unpackLimit = kMaxUnpackedBytes;
};
