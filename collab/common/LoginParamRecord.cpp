#include "collab/common/LoginParamRecord.h"

#include "collab/common/CMD5.h"
#include "collab/common/MsgByteOrder.h"
#include "platform/os/CredentialStore.h"
#include "platform/os/CrtRandom.h"
#include "platform/os/FileReplace.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <system_error>

namespace {

// The filler follows the C run-time's generator, so the same seed gives the
// same bytes.
void SeedRandom(uint32_t seed) { platform::crtSrand(seed); }

int NextRandom() { return platform::crtRand(); }

// The text of a slot: up to its terminator, never past the slot.
std::string SlotText(const unsigned char* payload, uint32_t offset, uint32_t width) {
    const char* text = reinterpret_cast<const char*>(payload + offset);
    return std::string(text, strnlen(text, width));
}

// Stores `text` cut to `maxBytes` (never inside a GBK character) and its terminator.
void SetSlotText(unsigned char* payload, uint32_t offset, std::string_view text, std::size_t maxBytes) {
    std::size_t end = text.find('\0');
    if (end != std::string_view::npos) text = text.substr(0, end);
    std::size_t length = platform::gbkCutLength(text, maxBytes);
    std::memcpy(payload + offset, text.data(), length);
    payload[offset + length] = 0;
}

// Ends the slot's text at `limit` bytes, never inside a GBK character.
void LimitSlotText(unsigned char* payload, uint32_t offset, uint32_t width, std::size_t limit) {
    std::string text = SlotText(payload, offset, width);
    payload[offset + platform::gbkCutLength(text, limit)] = 0;
}

int32_t LoadInt(const unsigned char* payload, uint32_t offset) {
    return static_cast<int32_t>(collab::LoadLe32(payload + offset));
}

void StoreInt(unsigned char* payload, uint32_t offset, int32_t value) {
    collab::StoreLe32(payload + offset, static_cast<uint32_t>(value));
}

std::string RecordFileName(uint32_t profile) {
    char name[64];
    std::snprintf(name, sizeof name, "~%d$@%d#", static_cast<int>(profile), static_cast<int>(profile - 1));
    return name;
}

// The creation time of an open file, or its inode number where the file
// system keeps no creation time; false when the file cannot be examined.
bool CreationTimeOfDescriptor(int fd, uint32_t& time) {
    struct statx info {};
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BTIME | STATX_INO, &info) != 0) return false;
    time = (info.stx_mask & STATX_BTIME) ? static_cast<uint32_t>(info.stx_btime.tv_sec)
                                          : static_cast<uint32_t>(info.stx_ino);
    return true;
}

bool ReadWhole(int fd, unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = ::read(fd, data + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool WriteWhole(int fd, const unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t put = ::write(fd, data + done, size - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Opens the record file for reading when it is a regular file of exactly the
// record's size that belongs to this user (the temporary folder is shared);
// -1 otherwise.
int OpenRecordFile(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
        info.st_size != static_cast<off_t>(LoginParamRecord::kPayloadSize)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The password a save remembers: the digest the login sends when the
// password is remembered, else nothing. A directory-service login needs the
// password as typed, which is never stored, so it is not kept.
std::string RememberedPassword(const LoginParamRecord& record) {
    std::string password = SlotText(record.payload, LoginParamRecord::kPasswordOffset, LoginParamRecord::kTextSlotSize);
    if (record.GetRememberPassword() != 1 || record.bDomainLogin == 1 || password.empty()) return {};
    return IsMd5HexDigest(password) ? password : GetMD5String(password.c_str());
}

// The name of the credential-store entry that holds the remembered password
// of the record file at `path` (always the file in the data folder).
std::string CredentialName(const std::filesystem::path& path) { return "Teamdraft:" + path.string(); }

// An empty password slot for the file: a terminator, then filler, so no
// byte of an earlier password stays behind in it.
void BlankPasswordSlot(unsigned char* image) {
    unsigned char* slot = image + LoginParamRecord::kPasswordOffset;
    slot[0] = 0;
    for (uint32_t i = 1; i < LoginParamRecord::kTextSlotSize; ++i) {
        const float scaled = static_cast<float>(NextRandom()) / 32767.0f * 100.0f;
        slot[i] = static_cast<unsigned char>(static_cast<int>(scaled) + 1);
    }
}

// Takes the remembered password into the record's password slot: the slot's
// own text when the file was written in the earlier form (the password in
// the file), else the credential store's entry for the file.
void TakeRememberedPassword(LoginParamRecord& record) {
    unsigned char* slot = record.payload + LoginParamRecord::kPasswordOffset;
    if (record.GetRememberPassword() != 1) {
        slot[0] = 0;
        return;
    }
    if (slot[0] != 0) return;
    std::filesystem::path path;
    GetLoginRecordPath(record, path, false);
    std::optional<std::string> password = platform::credentials::findSecret(CredentialName(path));
    if (!password) return;
    SetSlotText(record.payload, LoginParamRecord::kPasswordOffset, *password, LoginParamRecord::kPasswordReadLimit);
    platform::wipeText(*password);
}

}  // namespace

std::string LoginParamRecord::GetServer() const { return SlotText(payload, kServerOffset, kTextSlotSize); }
void LoginParamRecord::SetServer(std::string_view text) { SetSlotText(payload, kServerOffset, text, 99); }

std::string LoginParamRecord::GetPort() const { return SlotText(payload, kPortOffset, kTextSlotSize); }
void LoginParamRecord::SetPort(std::string_view text) { SetSlotText(payload, kPortOffset, text, 99); }

std::string LoginParamRecord::GetUserName() const { return SlotText(payload, kUserNameOffset, kTextSlotSize); }
void LoginParamRecord::SetUserName(std::string_view text) { SetSlotText(payload, kUserNameOffset, text, 99); }

std::string LoginParamRecord::GetPassword() const { return SlotText(payload, kPasswordOffset, kTextSlotSize); }
void LoginParamRecord::SetPassword(std::string_view text) { SetSlotText(payload, kPasswordOffset, text, 99); }

std::string LoginParamRecord::GetProjectCode() const {
    return SlotText(payload, kProjectCodeOffset, kProjectCodeSlotSize);
}
void LoginParamRecord::SetProjectCode(std::string_view text) { SetSlotText(payload, kProjectCodeOffset, text, 51); }

int32_t LoginParamRecord::GetRememberPassword() const { return LoadInt(payload, kRememberOffset); }
void LoginParamRecord::SetRememberPassword(int32_t flag) { StoreInt(payload, kRememberOffset, flag ? 1 : 0); }

int32_t LoginParamRecord::GetAutoLogin() const { return LoadInt(payload, kAutoLoginOffset); }
void LoginParamRecord::SetAutoLogin(int32_t flag) { StoreInt(payload, kAutoLoginOffset, flag ? 1 : 0); }

int32_t LoginParamRecord::GetCompressedResults() const { return LoadInt(payload, kCompressedOffset); }

uint32_t LoginParamRecord::GetStoredCreationTime() const { return collab::LoadLe32(payload + kCreationTimeOffset); }

void FillRandomBytes(LoginParamRecord& record, uint32_t profile) {
    record.nProfile = profile;
    SeedRandom(static_cast<uint32_t>(std::time(nullptr)));
    for (unsigned char& byte : record.payload) {
        float scaled = static_cast<float>(NextRandom()) / 32767.0f * 100.0f;
        byte = static_cast<unsigned char>(static_cast<int>(scaled) + 1);
    }
    record.payload[LoginParamRecord::kUserNameOffset] = 0;
    record.payload[LoginParamRecord::kPasswordOffset] = 0;
    record.bDomainLogin = 0;
    record.bFallback = 0;
    record.bOffline = 0;
}

std::filesystem::path GetLoginRecordPath(LoginParamRecord& record, std::filesystem::path& path, bool checkExists) {
    const std::filesystem::path folder = platform::userDataFolder() / "Teamdraft";
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        platform::createFolderPath(folder.parent_path());
        ::mkdir(folder.c_str(), 0700);
    }
    const std::string name = RecordFileName(record.nProfile);
    path = folder / name;
    if (checkExists) {
        record.bFallback = std::filesystem::exists(std::filesystem::symlink_status(path, ec)) ? 0 : 1;
        if (record.bFallback) path = platform::tempFolder() / name;
    }
    return path;
}

int LoadLoginRecord(LoginParamRecord& record) {
    std::memset(record.payload, 0, sizeof record.payload);
    std::filesystem::path path;
    GetLoginRecordPath(record, path, true);
    int fd = OpenRecordFile(path);
    if (fd < 0) return 0;
    unsigned char stored[LoginParamRecord::kPayloadSize];
    uint32_t fileTime = 0;
    bool read = ReadWhole(fd, stored, sizeof stored) && CreationTimeOfDescriptor(fd, fileTime);
    ::close(fd);
    if (!read) return 0;

    ReadScrambled(stored, sizeof stored);
    std::memcpy(record.payload, stored, sizeof stored);
    LimitSlotText(record.payload, LoginParamRecord::kUserNameOffset, LoginParamRecord::kTextSlotSize,
                  LoginParamRecord::kUserNameReadLimit);
    LimitSlotText(record.payload, LoginParamRecord::kPasswordOffset, LoginParamRecord::kTextSlotSize,
                  LoginParamRecord::kPasswordReadLimit);
    if (record.GetStoredCreationTime() != fileTime) return 0;

    const unsigned char* p = record.payload;
    bool ourFormat = collab::LoadLe32(p + LoginParamRecord::kFormatNumberOffset) == LoginParamRecord::kFormatNumber &&
                     collab::LoadLe32(p + LoginParamRecord::kFormatStampOffset) == LoginParamRecord::kFormatStamp;
    record.bDomainLogin = (ourFormat && LoadInt(p, LoginParamRecord::kDomainCopyOffset) == 1) ? 1 : 0;
    record.bOffline = LoadInt(p, LoginParamRecord::kOfflineCopyOffset) == 1 ? 1 : 0;
    // Only a remembered password is handed back.
    TakeRememberedPassword(record);
    return 1;
}

int SaveLoginRecord(LoginParamRecord& record) {
    std::filesystem::path path;
    GetLoginRecordPath(record, path, false);
    std::filesystem::path temporary;
    int fd = platform::createReplacement(path, temporary, platform::NewFile::Private);
    if (fd < 0) return 0;
    bool saved = false;
    do {
        if (::fchmod(fd, 0600) != 0) break;
        uint32_t fileTime = 0;
        if (!CreationTimeOfDescriptor(fd, fileTime)) break;

        unsigned char* p = record.payload;
        collab::StoreLe32(p + LoginParamRecord::kCreationTimeOffset, fileTime);
        collab::StoreLe32(p + LoginParamRecord::kFormatNumberOffset, LoginParamRecord::kFormatNumber);
        collab::StoreLe32(p + LoginParamRecord::kFormatStampOffset, LoginParamRecord::kFormatStamp);
        StoreInt(p, LoginParamRecord::kDomainCopyOffset, record.bDomainLogin == 1 ? 1 : 0);
        StoreInt(p, LoginParamRecord::kOfflineCopyOffset, record.bOffline == 1 ? 1 : 0);

        // The file never holds the password: its slot is written empty.
        unsigned char image[LoginParamRecord::kPayloadSize];
        std::memcpy(image, p, sizeof image);
        BlankPasswordSlot(image);
        WriteScrambled(image, sizeof image);
        saved = WriteWhole(fd, image, sizeof image) && ::fsync(fd) == 0;
    } while (false);
    if (::close(fd) != 0) saved = false;
    // A record file the user made read-only is kept as it is: the save fails.
    if (saved && !platform::replaceFile(temporary, path)) saved = false;
    if (!saved) {
        ::unlink(temporary.c_str());
        return 0;
    }
    // The remembered password goes to the user's credential store, one entry
    // per record file; a record that remembers none deletes its entry.
    std::string password = RememberedPassword(record);
    const std::string name = CredentialName(path);
    const bool kept = password.empty() ? platform::credentials::removeSecret(name)
                                       : platform::credentials::storeSecret(name, password);
    platform::wipeText(password);
    return kept ? 1 : 0;
}

int GetFileCreationTime(const std::filesystem::path& path, uint32_t& time) {
    int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return 1;
    CreationTimeOfDescriptor(fd, time);
    ::close(fd);
    return 1;
}

void SwapNibbles(unsigned char* block, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) block[i] = static_cast<unsigned char>((block[i] << 4) | (block[i] >> 4));
}

void RotateLeft1(unsigned char* block, std::size_t size) {
    if (size == 0) return;
    const unsigned char firstHigh = block[0] >> 7;
    for (std::size_t i = 0; i + 1 < size; ++i) {
        block[i] = static_cast<unsigned char>((block[i] << 1) | (block[i + 1] >> 7));
    }
    block[size - 1] = static_cast<unsigned char>((block[size - 1] << 1) | firstHigh);
}

void RotateRight1(unsigned char* block, std::size_t size) {
    if (size == 0) return;
    const unsigned char lastLow = block[size - 1] & 1;
    for (std::size_t i = size - 1; i > 0; --i) {
        block[i] = static_cast<unsigned char>((block[i] >> 1) | ((block[i - 1] & 1) << 7));
    }
    block[0] = static_cast<unsigned char>((block[0] >> 1) | (lastLow << 7));
}

void WriteScrambled(unsigned char* block, std::size_t size) {
    SwapNibbles(block, size);
    RotateLeft1(block, size);
}

void ReadScrambled(unsigned char* block, std::size_t size) {
    RotateRight1(block, size);
    SwapNibbles(block, size);
}
