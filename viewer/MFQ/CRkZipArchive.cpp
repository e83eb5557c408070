/*
 * Packs files and folders into zip archives and unpacks them under limits, using minizip.
 * CompressToArchive and ExtractArchive are the entry points that work on whole archives; they
 * drive a CRkZipArchive, which is opened either for writing by Create or for reading by Open. When
 * writing, the Add methods all end in addEntry, and Close must follow to finish the archive and
 * learn whether that worked. When reading, ExtractAll walks the entries, checks each name and
 * size, and passes the data to extractZipEntryData, with one byte budget shared by all entries.
 */
#include "viewer/MFQ/CRkZipArchive.h"

#include "viewer/Plugin/PropertyImport/PropertyImportLog.h"
#include "viewer/common/FileUtilities.h"

#include "platform/os/FileReplace.h"
#include "platform/os/TextCodec.h"

#include <unzip.h>
#include <zip.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr char kZipSource[] = "MFQ/CRkZipArchive.cpp";
// General-purpose flag bit of an entry whose name is UTF-8.
constexpr unsigned kZipUtf8NameFlag = 0x800;
// External attribute of a folder entry (the DOS directory bit).
constexpr unsigned kZipDirectoryAttribute = 0x10;
// "Version made by" host of entries made on Unix, and the file-type bits of
// the Unix mode kept in the high half of their external attributes.
constexpr unsigned kZipUnixHost = 3;
constexpr unsigned kUnixTypeMask = 0170000;
constexpr unsigned kUnixSymbolicLink = 0120000;
constexpr std::size_t kZipCopyBuffer = 256 << 10;
constexpr std::size_t kZipLongestName = 0xFFFF;

void logZip(int level, const std::wstring& message) { WritePropertyImportLog(kZipSource, 0, level, message); }

std::wstring pathText(const fs::path& path) { return platform::utf8ToWide(path.string()); }

// The bytes an entry name is stored as, and whether they are UTF-8.
std::pair<std::string, bool> storedEntryName(const std::string& utf8Name) {
    std::string gbk = platform::utf8ToGbk(utf8Name);
    // A name that survives the round trip through GBK is stored as GBK without the flag; one with
    // characters GBK lacks comes back changed and is stored as UTF-8.
    if (platform::gbkToUtf8(gbk) == utf8Name) return {std::move(gbk), false};
    return {utf8Name, true};
}

// The local modification time of `file` (now for a folder entry).
zip_fileinfo entryInfo(const fs::path* file) {
    zip_fileinfo info{};
    std::time_t when = std::time(nullptr);
    struct stat status {};
    // When the file's status cannot be read, the current time stays in place.
    if (file && ::stat(file->c_str(), &status) == 0) when = status.st_mtime;
    std::tm local{};
    localtime_r(&when, &local);
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    // The month stays 0 to 11 as minizip expects, while the year is passed in full: a tm_year of
    // 124 becomes 2024.
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    if (!file) info.external_fa = kZipDirectoryAttribute;
    return info;
}

// The entry name decoded into a relative UTF-8 path with "/" separators, or
// empty when the name cannot be extracted safely: empty, absolute (also with
// a drive letter), holding a NUL or a ".." component.
std::string safeEntryPath(const std::string& stored, bool utf8) {
    if (stored.empty() || stored.find('\0') != std::string::npos) return {};
    // Decoding must come before the separators are replaced: the second byte of a GBK character
    // can be 0x5C, the backslash, and would be taken for one.
    std::string name = utf8 ? platform::wideToUtf8(platform::utf8ToWide(stored)) : platform::gbkToUtf8(stored);
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    if (name.front() == '/' || (name.size() >= 2 && name[1] == ':')) return {};
    std::size_t start = 0;
    // Whole components are compared, so "a/../b" is refused but "a/..b" passes. With a trailing
    // "/" the last round sees an empty component at the end of the name, which the <= allows.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return {};
        start = end + 1;
    }
    return name;
}

// The mode bits mean something only when the host byte says Unix. A link with mode 0120777 gives
// 0120000 under the mask.
bool isLinkEntry(const unz_file_info64& info) {
    return (info.version >> 8) == kZipUnixHost && ((info.external_fa >> 16) & kUnixTypeMask) == kUnixSymbolicLink;
}

}  // namespace

// Create sets only the writer and Open only the reader; the methods test the one they need and
// return false when it is null.
struct CRkZipArchive::Handle {
    zipFile writer = nullptr;
    unzFile reader = nullptr;
    // The copy buffer of every entry, made once per archive.
    std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kZipCopyBuffer);
};

CRkZipArchive::CRkZipArchive(std::unique_ptr<Handle> handle) : m_handle(std::move(handle)) {}

std::unique_ptr<CRkZipArchive> CRkZipArchive::Create(const fs::path& archive) {
    zipFile writer = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
    if (!writer) return nullptr;
    auto handle = std::make_unique<Handle>();
    handle->writer = writer;
    return std::unique_ptr<CRkZipArchive>(new CRkZipArchive(std::move(handle)));
}

std::unique_ptr<CRkZipArchive> CRkZipArchive::Open(const fs::path& archive) {
    unzFile reader = unzOpen64(archive.c_str());
    if (!reader) return nullptr;
    auto handle = std::make_unique<Handle>();
    handle->reader = reader;
    return std::unique_ptr<CRkZipArchive>(new CRkZipArchive(std::move(handle)));
}

CRkZipArchive::~CRkZipArchive() {
    if (m_handle->writer) zipClose(m_handle->writer, nullptr);
    if (m_handle->reader) unzClose(m_handle->reader);
}

bool CRkZipArchive::Close() {
    if (!m_handle->writer) return false;
    const int result = zipClose(m_handle->writer, nullptr);
    // Cleared even after a failure, because zipClose releases the handle either way and the
    // destructor must not close it again.
    m_handle->writer = nullptr;
    return result == ZIP_OK;
}

// Writes one entry: the deflated contents of `file`, or, when it is null, a stored folder entry
// without data. The file is opened and measured before the entry is begun, so an unreadable file
// leaves no entry behind.
bool CRkZipArchive::addEntry(const std::string& utf8Name, const fs::path* file) {
    if (!m_handle->writer) return false;
    StdioFile input;
    uint64_t size = 0;
    if (file) {
        input = OpenStdioFile(*file, "rb");
        std::error_code ec;
        size = fs::file_size(*file, ec);
        if (!input || ec) return false;
    }
    const auto [name, utf8] = storedEntryName(utf8Name);
    if (name.size() > kZipLongestName) return false;
    const zip_fileinfo info = entryInfo(file);
    // The size fields of a plain zip entry have 32 bits, and this choice must be made before any
    // data is written.
    const int zip64 = size >= 0xFFFFFFFFu ? 1 : 0;
    if (zipOpenNewFileInZip4_64(m_handle->writer, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                file ? Z_DEFLATED : 0, file ? Z_DEFAULT_COMPRESSION : 0, 0, -MAX_WBITS,
                                DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, utf8 ? kZipUtf8NameFlag : 0,
                                zip64) != ZIP_OK)
        return false;
    bool written = true;
    if (input) {
        char* buffer = m_handle->buffer.get();
        for (;;) {
            const std::size_t count = std::fread(buffer, 1, kZipCopyBuffer, input.get());
            if (count > 0 && zipWriteInFileInZip(m_handle->writer, buffer, static_cast<unsigned>(count)) != ZIP_OK) {
                written = false;
                break;
            }
            // A short read means the end of the file or an error, and ferror tells which. A 600
            // KiB file takes reads of 256, 256 and 88 KiB; one of exactly 256 KiB ends with a read
            // of 0.
            if (count < kZipCopyBuffer) {
                written = std::ferror(input.get()) == 0;
                break;
            }
        }
    }
    // The entry is closed even after a failed copy, so that the writer is not left inside an open
    // entry.
    return zipCloseFileInZip(m_handle->writer) == ZIP_OK && written;
}

bool CRkZipArchive::AddFile(const fs::path& file) { return addEntry(file.filename().string(), &file); }

// Adds the listed files under names relative to `root`, stopping at the first failure. For
// "a/b/c.txt" the folder entry is "a/b/"; "a/" gets one only if a listed path lies directly in it,
// and the root itself gets none.
bool CRkZipArchive::AddFolder(const fs::path& root) {
    std::vector<std::wstring> files;
    ListFilesRecursive(files, pathText(root));
    // Each folder's entry is written once, before the first of its files.
    std::set<std::string> foldersWritten;
    for (const std::wstring& text : files) {
        const fs::path file(platform::wideToUtf8(text));  // a listed path, not a text to translate
        const fs::path relative = file.lexically_relative(root);
        if (relative.empty() || *relative.begin() == "..") return false;
        const std::string folder = relative.parent_path().generic_string();
        if (!folder.empty() && foldersWritten.insert(folder).second && !addEntry(folder + "/", nullptr)) return false;
        if (!addEntry(relative.generic_string(), &file)) return false;
    }
    return true;
}

bool CRkZipArchive::AddPath(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) return false;
    return fs::is_directory(status) ? AddFolder(path) : AddFile(path);
}

namespace {

// Copies the current entry of `reader` into `target`, counting its bytes
// against `budget`; false on any read, write or checksum failure and when
// the entry gives another number of bytes than its header says.
// `writeFailed` becomes true when the failure was writing `target`.
bool extractZipEntryData(unzFile reader, const fs::path& target, uint64_t expectedBytes, uint64_t& budget,
                         char* buffer, bool& writeFailed) {
    if (unzOpenCurrentFile(reader) != UNZ_OK) return false;
    StdioFile output = OpenStdioFile(target, "wb");
    bool good = static_cast<bool>(output);
    if (!good) writeFailed = true;
    uint64_t extracted = 0;
    while (good) {
        const int count = unzReadCurrentFile(reader, buffer, static_cast<unsigned>(kZipCopyBuffer));
        if (count <= 0) {
            good = count == 0;
            break;
        }
        // Counts the bytes really unpacked, before they are written, so the limit also holds for
        // an entry that gives more than its header declares.
        if (static_cast<uint64_t>(count) > budget) {
            good = false;
            break;
        }
        budget -= static_cast<uint64_t>(count);
        extracted += static_cast<uint64_t>(count);
        good = std::fwrite(buffer, 1, static_cast<std::size_t>(count), output.get()) ==
               static_cast<std::size_t>(count);
        if (!good) writeFailed = true;
    }
    // minizip reports a checksum mismatch only here, after the data has been read to its end.
    const bool checked = unzCloseCurrentFile(reader) == UNZ_OK;
    // Buffered bytes may reach the disk only on closing, so a full disk can show up as late as
    // this.
    const bool closed = !output || CloseStdioFile(output);
    if (!closed) writeFailed = true;
    return good && checked && closed && extracted == expectedBytes;
}

}  // namespace

// Stops at the first entry that is refused or fails; entries extracted before it stay in
// `destination`. `writeFailed` may be null, and tells a failure to write from a problem with the
// archive.
bool CRkZipArchive::ExtractAll(const fs::path& destination, const ZipExtractLimits& limits, bool* writeFailed) {
    bool unwritten = false;
    if (writeFailed) *writeFailed = false;
    unzFile reader = m_handle->reader;
    if (!reader) return false;
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(reader, &global) != UNZ_OK || global.number_entry > limits.maxEntries) {
        logZip(kLogError, L"压缩包条目过多或无法读取：" + pathText(destination));
        return false;
    }
    uint64_t budget = limits.maxTotalBytes;
    std::string nameBuffer(kZipLongestName + 1, '\0');
    uint64_t entries = 0;
    for (int status = unzGoToFirstFile(reader); status != UNZ_END_OF_LIST_OF_FILE; status = unzGoToNextFile(reader)) {
        // Entries are counted during the walk as well, so the limit does not rest on the number
        // the archive declares.
        if (status != UNZ_OK || ++entries > limits.maxEntries) {
            logZip(kLogError, L"压缩包目录损坏");
            return false;
        }
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(reader, &info, nameBuffer.data(), nameBuffer.size(), nullptr, 0, nullptr, 0) !=
            UNZ_OK) {
            logZip(kLogError, L"压缩包目录损坏");
            return false;
        }
        const std::string stored(nameBuffer.data(), std::min<std::size_t>(info.size_filename, kZipLongestName));
        const std::string name = safeEntryPath(stored, (info.flag & kZipUtf8NameFlag) != 0);
        if (name.empty() || isLinkEntry(info)) {
            logZip(kLogError, L"拒绝解压条目：" + platform::gbkToWide(stored));
            return false;
        }
        // Refuses by declared size before anything is created: with a limit of 100 bytes, an entry
        // of 60 leaves 40, and a following one of 50 is refused.
        if (info.uncompressed_size > budget) {
            logZip(kLogError, L"解压数据超出上限：" + platform::utf8ToWide(name));
            return false;
        }
        const fs::path target = destination / fs::path(name);
        std::error_code ec;
        if (name.back() == '/') {
            fs::create_directories(target, ec);
            if (!ec) continue;
            unwritten = true;
        } else {
            // An archive need not hold entries for its folders, or may list them after their
            // files.
            fs::create_directories(target.parent_path(), ec);
            if (ec) unwritten = true;
            if (!ec && extractZipEntryData(reader, target, info.uncompressed_size, budget, m_handle->buffer.get(),
                                           unwritten))
                continue;
        }
        if (writeFailed) *writeFailed = unwritten;
        logZip(kLogError, (unwritten ? L"写入解压的条目出错：" : L"解压条目出错：") + platform::utf8ToWide(name));
        return false;
    }
    return true;
}

// Packs `source` into a temporary file and puts it in the place of `archive` only when every step
// has succeeded, so a failed run does not leave a half-written archive under the final name.
bool CompressToArchive(const fs::path& archive, const fs::path& source, std::wstring_view type) {
    if (type != L"ZIP") return false;
    // Made empty beside the file the archive replaces (the end of its links),
    // with that file's mode, before the packer writes into it.
    fs::path temporary;
    const int fd = platform::createReplacement(archive, temporary, platform::NewFile::Umask, ".tmp");
    if (fd < 0) {
        logZip(kLogError, L"压缩文件出错：" + pathText(archive));
        return false;
    }
    ::close(fd);
    std::unique_ptr<CRkZipArchive> zip = CRkZipArchive::Create(temporary);
    bool packed = zip && zip->AddPath(source);
    // Close stands before `packed` so that it also runs when adding failed. It must come before
    // the replacement, since closing writes the archive's central directory.
    packed = zip && zip->Close() && packed;
    zip.reset();
    std::error_code ec;
    if (packed && platform::replaceFile(temporary, archive)) return true;
    // The error code is ignored, as the failure is reported in any case.
    fs::remove(temporary, ec);
    logZip(kLogError, L"压缩文件出错：" + pathText(archive));
    return false;
}

bool ExtractArchive(const fs::path& archive, const fs::path& destination, std::wstring_view type,
                    const ZipExtractLimits& limits, bool* writeFailed) {
    // Cleared here too, because the returns below can come before ExtractAll does it.
    if (writeFailed) *writeFailed = false;
    if (type != L"ZIP") return false;
    const std::unique_ptr<CRkZipArchive> zip = CRkZipArchive::Open(archive);
    if (!zip) {
        logZip(kLogError, L"打开压缩文件出错：" + pathText(archive));
        return false;
    }
    return zip->ExtractAll(destination, limits, writeFailed);
}
