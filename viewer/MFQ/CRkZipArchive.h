#pragma once

// The ZIP container of packages, over minizip. A package is written by
// packing its work folder and read by unpacking it into one; nothing reads
// an entry straight from the archive.
//
// Entry names are the files' paths relative to the packed folder, with "/"
// between folders; the files of a subfolder are preceded by one entry for
// their folder. Names are stored as GBK bytes without
// the UTF-8 flag, as the packages' other readers expect; a name that GBK
// cannot hold is stored as UTF-8 with the flag set. Unpacking decodes either
// form into a UTF-8 path on disk.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

// What one extraction may write.
struct ZipExtractLimits {
    uint64_t maxTotalBytes = uint64_t{8} << 30;
    uint64_t maxEntries = 200000;
};

class CRkZipArchive {
public:
    // A new archive at `archive` (an existing file is replaced); null when
    // the file cannot be created.
    static std::unique_ptr<CRkZipArchive> Create(const std::filesystem::path& archive);
    // The archive at `archive` for reading; null when it cannot be opened
    // or is not a ZIP archive.
    static std::unique_ptr<CRkZipArchive> Open(const std::filesystem::path& archive);
    // Closes the archive; a written archive that was not closed with Close
    // is finished here without a report.
    ~CRkZipArchive();
    CRkZipArchive(const CRkZipArchive&) = delete;
    CRkZipArchive& operator=(const CRkZipArchive&) = delete;

    // Adds a folder with AddFolder, anything else with AddFile. False when
    // the path does not exist or an entry cannot be written.
    bool AddPath(const std::filesystem::path& path);
    // Adds the file under its file name alone.
    bool AddFile(const std::filesystem::path& file);
    // Adds every file below `root`, in name order, depth first, each under
    // its path relative to `root`; the first file of a subfolder comes after
    // the one entry of its folder. Linked folders are not followed.
    bool AddFolder(const std::filesystem::path& root);
    // Finishes a written archive (its central directory); false when that
    // fails. Later calls do nothing and answer false.
    bool Close();

    // Extracts every entry below `destination`, creating the folders on the
    // way. An entry whose name is absolute, climbs out with "..", names a
    // link or would pass `limits`, or whose data is damaged, ends the
    // extraction with a log line and false; what was extracted before stays
    // for the caller to remove. `writeFailed`, when given, tells whether it
    // ended because the destination could not be written (a full disk), not
    // because of the archive.
    bool ExtractAll(const std::filesystem::path& destination, const ZipExtractLimits& limits = {},
                    bool* writeFailed = nullptr);

private:
    struct Handle;
    explicit CRkZipArchive(std::unique_ptr<Handle> handle);

    bool addEntry(const std::string& utf8Name, const std::filesystem::path* file);

    std::unique_ptr<Handle> m_handle;
};

// Packs `source` (a folder or a file) into a new archive at `archive` when
// `type` is exactly "ZIP"; any other type does nothing and answers false.
// The archive is written to a temporary file beside `archive` that replaces
// it only when complete, so a failure keeps an existing file. True when the
// archive is in place.
bool CompressToArchive(const std::filesystem::path& archive, const std::filesystem::path& source,
                       std::wstring_view type);

// Unpacks `archive` below `destination` when `type` is exactly "ZIP"; any
// other type does nothing and answers false. True when every entry was
// extracted; `writeFailed` as for CRkZipArchive::ExtractAll.
bool ExtractArchive(const std::filesystem::path& archive, const std::filesystem::path& destination,
                    std::wstring_view type, const ZipExtractLimits& limits = {}, bool* writeFailed = nullptr);
