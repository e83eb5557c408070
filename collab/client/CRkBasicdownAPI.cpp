/*
 * Finds newer versions of a product on a server and fetches its updater, through a download
 * library loaded from one folder. GetNewVersions compares the local version line with the server's
 * list; DownloadUpdater fetches a program and its signature, and replaces the target only when the
 * signature matches the public key in the module folder. Both pass their files through the private
 * temporary folder and need the library, without which Download fails. Apart from that,
 * CSharedMemBlock shares a small block of memory between processes of the same user.
 */
#include "collab/client/CRkBasicdownAPI.h"

#include "collab/client/NewVersionCheck.h"
#include "collab/client/userservice/LoginState.h"
#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"
#include "platform/os/PrivateTempFolder.h"
#include "platform/os/TextCodec.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// The line limits leave out the terminating zero, for which ReadLimitedLine adds one byte.
constexpr std::size_t kVersionLineLimit = 999;
constexpr std::size_t kListLineLimit = 299;
// Caps on what is read into memory: the version list, an updater program
// and its signature.
constexpr std::uintmax_t kListBytesLimit = 1 << 20;
// A larger file is refused as a whole, not cut.
constexpr std::uintmax_t kUpdaterBytesLimit = 256u << 20;
constexpr std::size_t kEd25519SignatureBytes = 64;

std::string PathText(const std::filesystem::path& path) { return path.string(); }

// Reads a line of at most `limit` bytes (the rest of a longer line is read
// as the next line, as fgets does) without its line end.
bool ReadLimitedLine(std::FILE* file, std::size_t limit, std::string& line) {
    std::vector<char> buffer(limit + 1);
    // False means the end of the file or a read error; an empty line answers true with an empty
    // text.
    if (!std::fgets(buffer.data(), static_cast<int>(buffer.size()), file)) return false;
    line.assign(buffer.data());
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return true;
}

// Steps over a UTF-8 byte-order mark at the start of a file (one saved by an
// editor that writes it): the mark is no part of the first line.
void SkipByteOrderMark(std::FILE* file) {
    char lead[3] = {};
    // A file shorter than three bytes is rewound as well, so its few characters are still read as
    // the first line.
    if (std::fread(lead, 1, sizeof lead, file) != sizeof lead ||
        std::string_view(lead, sizeof lead) != platform::kUtf8ByteOrderMark)
        std::rewind(file);
}

// The numeric components of a version text: the text from its first digit,
// split at ".", each read as its leading digits (0 without).
std::vector<long long> VersionComponents(const std::string& text) {
    // "Ver 5.10.2b" gives 5, 10, 2; "5..2" gives 5, 0, 2; a single dot at the end adds no part. A
    // text without digits gives one 0, so the result is never empty.
    const auto first = std::find_if(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
    const std::string rest(first, text.end());
    std::vector<long long> parts;
    if (rest.empty()) return {0};
    std::size_t start = 0;
    while (start <= rest.size()) {
        const std::size_t dot = rest.find('.', start);
        const std::string piece = rest.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        long long value = 0;
        for (char c : piece) {
            if (!std::isdigit(static_cast<unsigned char>(c))) break;
            // The cap is applied after each digit, which keeps a long run of digits from
            // overflowing. Parts beyond 2^40 therefore compare as equal.
            value = std::min<long long>(value * 10 + (c - '0'), 1LL << 40);
        }
        parts.push_back(value);
        if (dot == std::string::npos || dot + 1 == rest.size()) break;
        start = dot + 1;
    }
    return parts;
}

bool ReadWholeFileCapped(const std::filesystem::path& path, std::uintmax_t cap, std::string& bytes) {
    std::error_code ec;
    // The size is looked at first, so a file that is too large is not loaded; the cap is passed on
    // as well because the file may change in between.
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > cap) return false;
    return platform::readFileBytes(path, bytes, cap);
}

void RemoveQuietly(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

}  // namespace

// The first of the two names that loads is used. When neither does, the object can still be used,
// but Download answers -100 and GetNewVersions 0.
CRkBasicdownAPI::CRkBasicdownAPI(const std::filesystem::path& folder)
    : m_folder(folder.empty() ? userservice::CurrentLoginState().moduleFolder : folder) {
    // Only these two names, only from this folder: never a search path.
    for (const char* stem : {"RkBasicDownloadSp", "RkBasicDownload"}) {
        m_library = platform::DynamicLibrary::openFromFolder(m_folder, std::string(stem) + platform::kModuleSuffix);
        if (m_library) break;
    }
}

CRkBasicdownAPI::~CRkBasicdownAPI() = default;

// Drops the last 4 characters of the product path and chooses by what is left. `A\B\new` leaves
// `A\B`, a subfolder with its own version.txt; `A\new` leaves `A`, without a backslash, and takes
// the fixed name at the end; 4 characters or fewer leave nothing and take version.txt in the
// module folder.
std::filesystem::path CRkBasicdownAPI::GetVersionFilePath() const {
    const std::string shortened =
        m_strProductPath.size() > 4 ? m_strProductPath.substr(0, m_strProductPath.size() - 4) : std::string();
    if (shortened.empty()) return m_folder / "version.txt";
    if (shortened.find('\\') != std::string::npos) return m_folder / platform::pathFromGbk(shortened) / "version.txt";
    return m_folder / "version_Velmora.txt";
}

// Answers the first line that contains "er", whole; "" when there is no such file or line.
// CompareVersions reads "" as version 0, so any listed version above zero then counts as newer.
std::string CRkBasicdownAPI::ReadVersionLine(const std::filesystem::path& path) {
    std::FILE* file = std::fopen(PathText(path).c_str(), "rb");
    if (!file) return {};
    SkipByteOrderMark(file);
    std::string line;
    std::string found;
    while (ReadLimitedLine(file, kVersionLineLimit, line)) {
        if (line.find("er") != std::string::npos) {
            found = line;
            break;
        }
    }
    std::fclose(file);
    return found;
}

// Answers 1 on success, turning round the library's 0, and 0 when the transfer fails. The negative
// codes for a missing library or function are true as a condition, so callers must compare with 1.
int CRkBasicdownAPI::Download(const std::string& remotePath, const std::filesystem::path& localPath) const {
    if (!m_library) return -100;
    const auto download = m_library->function<BasicDownloadFn>("BasicDownload");
    if (!download) return -200;
    return download(m_strServer.c_str(), m_nPort, remotePath.c_str(), PathText(localPath).c_str()) == 0 ? 1 : 0;
}

// Answers 0 for equal, 1 when `a` is newer and 2 when `b` is. Parts compare as numbers, so "1.10"
// is above "1.9". Extra parts matter only when one is above zero: "1.2" equals "1.2.0" but is
// older than "1.2.1".
int CRkBasicdownAPI::CompareVersions(const std::string& a, const std::string& b) {
    if (platform::equalsNoCaseGbk(a, b)) return 0;
    const std::vector<long long> left = VersionComponents(a);
    const std::vector<long long> right = VersionComponents(b);
    const std::size_t common = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (left[i] != right[i]) return left[i] > right[i] ? 1 : 2;
    }
    const auto anyAboveZero = [common](const std::vector<long long>& parts) {
        return std::any_of(parts.begin() + static_cast<std::ptrdiff_t>(common), parts.end(),
                           [](long long v) { return v > 0; });
    };
    if (left.size() > common) return anyAboveZero(left) ? 1 : 0;
    if (right.size() > common) return anyAboveZero(right) ? 2 : 0;
    return 0;
}

// Answers 1 when there is at least one newer version. Without the library the output arguments
// stay untouched; after a failed download `installedVersion` is set and the list is empty.
int CRkBasicdownAPI::GetNewVersions(std::string& installedVersion, std::vector<std::string>& newerVersions) {
    if (!m_library) return 0;
    installedVersion.clear();
    newerVersions.clear();
    installedVersion = ReadVersionLine(GetVersionFilePath());
    const std::filesystem::path temp = platform::privateTempFolder();
    if (temp.empty()) return 0;
    const std::filesystem::path listFile = temp / "version.txt";
    // Clears away the list of an earlier run, so that it cannot be taken for the new one.
    RemoveQuietly(listFile);
    if (Download(m_strProductPath + "\\version.txt", listFile) != 1) return 0;

    std::vector<std::string> ascending;
    std::error_code ec;
    std::FILE* file = std::filesystem::file_size(listFile, ec) <= kListBytesLimit && !ec
                          ? std::fopen(PathText(listFile).c_str(), "rb")
                          : nullptr;
    if (file) {
        SkipByteOrderMark(file);
        std::string line;
        // The first line holds the number of versions. A text that is no number gives 0 and no
        // version is read; a number too high just stops at the end of the file.
        const long count = ReadLimitedLine(file, kListLineLimit, line) ? std::strtol(line.c_str(), nullptr, 10) : 0;
        for (long i = 0; i < count && ReadLimitedLine(file, kListLineLimit, line); ++i) {
            // Kept in ascending order; an equal version goes after those before it.
            auto place = ascending.end();
            while (place != ascending.begin() && CompareVersions(*(place - 1), line) == 1) --place;
            ascending.insert(place, line);
        }
        std::fclose(file);
    }
    RemoveQuietly(listFile);
    // `ascending` is sorted, so the newer versions come out oldest first.
    for (const std::string& version : ascending) {
        // A version text becomes part of a remote path and a command line.
        if (CompareVersions(installedVersion, version) == 2 && teamlogin::IsSafeVersionText(version))
            newerVersions.push_back(version);
    }
    return newerVersions.empty() ? 0 : 1;
}

bool CRkBasicdownAPI::VerifyDetachedSignature(const std::string& data, const std::string& signature,
                                              const std::filesystem::path& publicKeyFile) {
    // The signature is the raw 64 bytes, not a text form of them.
    if (signature.size() != kEd25519SignatureBytes) return false;
    std::string pem;
    if (!ReadWholeFileCapped(publicKeyFile, 64 * 1024, pem)) return false;
    // The BIO reads from `pem` without copying it, so `pem` must outlive it. The cap of 64 KB
    // keeps the size within an int.
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) return false;
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!key) return false;
    bool valid = false;
    // Other key types are refused. Ed25519 hashes the message itself, so no digest is named and
    // the data is checked in a single call.
    if (EVP_PKEY_get_id(key) == EVP_PKEY_ED25519) {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        valid = context && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1 &&
                EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                                 reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
        EVP_MD_CTX_free(context);
    }
    EVP_PKEY_free(key);
    return valid;
}

int CRkBasicdownAPI::DownloadUpdater(const std::filesystem::path& target, std::string fileName,
                                     const std::string& version) {
    if (fileName.empty()) fileName = kDefaultUpdaterName;
    const std::filesystem::path temp = platform::privateTempFolder();
    if (temp.empty()) return 0;
    const std::filesystem::path program = temp / "~rkupdater.tmp";
    const std::filesystem::path signatureFile = temp / "~rkupdater.tmp.sig";
    RemoveQuietly(program);
    RemoveQuietly(signatureFile);
    const std::string remote = m_strProductPath + "\\" + version + "\\" + fileName;
    if (Download(remote, program) != 1) return 0;

    std::string bytes;
    std::string signature;
    // The steps run in this order and stop at the first failure. The bytes checked here are the
    // very ones written to the target below; reading the temporary file again would break that
    // tie.
    const bool signedByPublisher = Download(remote + ".sig", signatureFile) == 1 &&
                                   ReadWholeFileCapped(program, kUpdaterBytesLimit, bytes) &&
                                   ReadWholeFileCapped(signatureFile, 1024, signature) &&
                                   VerifyDetachedSignature(bytes, signature, m_folder / kPublisherKeyFile);
    RemoveQuietly(signatureFile);
    if (!signedByPublisher) {
        RemoveQuietly(program);
        return 0;
    }
    // Written beside the target and renamed over it, so a read-only or
    // running program is replaced whole, or not at all.
    if (!platform::writeFileReplacing(target, bytes, platform::ReadOnlyTarget::Replace)) return 0;
    ::chmod(target.c_str(), 0755);
    RemoveQuietly(program);
    return 1;
}

// A shared-memory name should have no slash after the first, so both kinds become "_": `a\b` and
// `a/b` name the same block. The user id keeps the blocks of different users apart.
std::string PosixIpcName(const std::string& name) {
    std::string safe = name;
    std::replace(safe.begin(), safe.end(), '\\', '_');
    std::replace(safe.begin(), safe.end(), '/', '_');
    return "/strata." + std::to_string(::getuid()) + "." + safe;
}

CSharedMemBlock::CSharedMemBlock(const std::string& name, uint32_t size, bool openOnly)
    : m_strName(name), m_nSize(size == 0 ? 4 : size) {
    const std::string posixName = PosixIpcName(name);
    // An existing block is tried first and a new one made only when `openOnly` is false. On any
    // failure no view is set and the methods below do nothing.
    int fd = ::shm_open(posixName.c_str(), O_RDWR, 0);
    if (fd < 0 && !openOnly) {
        fd = ::shm_open(posixName.c_str(), O_RDWR | O_CREAT, 0600);
        if (fd >= 0) {
            struct stat info {};
            // Only ever enlarges: shrinking a block that another process has mapped would make its
            // access fail.
            if (::fstat(fd, &info) == 0 && static_cast<uint64_t>(info.st_size) < m_nSize) ::ftruncate(fd, m_nSize);
        }
    }
    if (fd < 0) return;
    struct stat info {};
    // A block made smaller by someone else is mapped only as far as it goes.
    if (::fstat(fd, &info) == 0 && info.st_uid == ::getuid() && info.st_size > 0) {
        m_nSize = std::min<uint64_t>(m_nSize, static_cast<uint64_t>(info.st_size));
        void* view = ::mmap(nullptr, m_nSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (view != MAP_FAILED) m_pView = view;
    }
    ::close(fd);
}

CSharedMemBlock::~CSharedMemBlock() { Close(); }

void CSharedMemBlock::WriteWord(uint32_t value) {
    if (m_pView && m_nSize >= 4) std::memcpy(m_pView, &value, 4);
}

// Answers 0 without a usable view, which cannot be told from a stored 0.
uint32_t CSharedMemBlock::ReadWord() const {
    uint32_t value = 0;
    if (m_pView && m_nSize >= 4) std::memcpy(&value, m_pView, 4);
    return value;
}

// May be called more than once, as the destructor does after an explicit call. It drops this
// mapping only; the named block stays until Unlink.
void CSharedMemBlock::Close() {
    if (m_pView) ::munmap(m_pView, m_nSize);
    m_pView = nullptr;
}

// Removes the name alone: existing mappings go on working, while a later open by that name finds
// nothing or makes a new block.
void CSharedMemBlock::Unlink(const std::string& name) { ::shm_unlink(PosixIpcName(name).c_str()); }
