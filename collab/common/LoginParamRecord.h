#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The login parameters that the login dialogs remember per user account and
// per profile number: server address and port, user name, the remembered
// password, the remember-password, automatic-login, domain-login and
// offline-login choices and, for the cloud-data login, a project code.
//
// On disk the record is a 672-byte file, scrambled byte-wise and bound to its
// own file by the file's creation time, in the folder "Teamdraft" under the
// user's application-data folder, readable by the user only. The file never
// holds the password: a remembered password (the MD5 digest that the login
// sends; a password of 32 or more characters is taken by the login as
// already digested) is kept in the user's credential store
// (platform/os/CredentialStore.h), in the entry "Teamdraft:<record file
// path>". A file whose password slot is not empty was written in the earlier
// form, which kept the digest there: its digest is taken when the record
// remembers the password, and the next save moves it to the credential
// store and writes the slot empty.
//
// Payload layout (texts NUL-terminated GBK, integers 32-bit little-endian,
// every other byte filler from 1 to 101): 100 format number, 104 format stamp,
// 108 domain-login copy, 112 offline copy, 200 file creation time, 204 server
// address[100], 304 port text[100], 404 user name[100], 504 password[100],
// 604 project code[52], 656 remember flag, 660 automatic-login flag, 664
// compressed-results choice. The password slot is written empty.
struct LoginParamRecord {
    static constexpr uint32_t kPayloadSize = 672;
    static constexpr uint32_t kFormatNumberOffset = 100;
    static constexpr uint32_t kFormatStampOffset = 104;
    static constexpr uint32_t kDomainCopyOffset = 108;
    static constexpr uint32_t kOfflineCopyOffset = 112;
    static constexpr uint32_t kCreationTimeOffset = 200;
    static constexpr uint32_t kServerOffset = 204;
    static constexpr uint32_t kPortOffset = 304;
    static constexpr uint32_t kUserNameOffset = 404;
    static constexpr uint32_t kPasswordOffset = 504;
    static constexpr uint32_t kProjectCodeOffset = 604;
    static constexpr uint32_t kTextSlotSize = 100;
    static constexpr uint32_t kProjectCodeSlotSize = 52;
    static constexpr uint32_t kRememberOffset = 656;
    static constexpr uint32_t kAutoLoginOffset = 660;
    static constexpr uint32_t kCompressedOffset = 664;
    static constexpr uint32_t kUserNameReadLimit = 50;
    static constexpr uint32_t kPasswordReadLimit = 32;
    // The two constants that mark a record written in this form.
    static constexpr uint32_t kFormatNumber = 0x4C505231u;
    static constexpr uint32_t kFormatStamp = 0x20161215u;

    uint32_t nProfile = 0;                   // profile number: chooses the file
    unsigned char payload[kPayloadSize] = {};  // the file's content before scrambling
    int32_t bDomainLogin = 0;                // 1: the user logs in through the directory service
    int32_t bFallback = 0;                   // 1: the last load did not find the file in the data folder
    int32_t bOffline = 0;                    // 1: the last login was an offline login

    // The server address (at most 99 bytes) and its setter.
    std::string GetServer() const;
    void SetServer(std::string_view text);

    // The server port as decimal text (at most 99 bytes) and its setter.
    std::string GetPort() const;
    void SetPort(std::string_view text);

    // The user name (at most 99 bytes stored, 50 read back) and its setter.
    std::string GetUserName() const;
    void SetUserName(std::string_view text);

    // The password as the login takes it (at most 32 bytes read back) and its
    // setter; a save keeps only its digest, and only in the credential store
    // when it is remembered.
    std::string GetPassword() const;
    void SetPassword(std::string_view text);

    // The project code of the cloud-data login (at most 51 bytes) and its setter.
    std::string GetProjectCode() const;
    void SetProjectCode(std::string_view text);

    // The remember-password flag (1 or 0) and its setter.
    int32_t GetRememberPassword() const;
    void SetRememberPassword(int32_t flag);

    // The automatic-login flag (1 or 0) and its setter.
    int32_t GetAutoLogin() const;
    void SetAutoLogin(int32_t flag);

    // The compressed-results choice as stored (1 allows compressed results).
    int32_t GetCompressedResults() const;

    // The creation time of the record file stored in the payload.
    uint32_t GetStoredCreationTime() const;
};

// Prepares a record: sets the profile number, fills the payload with filler
// (seeded from the current time), empties the user name and the password and
// clears the domain-login, fallback and offline flags.
void FillRandomBytes(LoginParamRecord& record, uint32_t profile);

// Builds the record file's path "<data folder>/Teamdraft/~<p>$@<p-1>#",
// creating the folder; with `checkExists` set and no file there, the same name
// in the temporary folder is taken and the fallback flag set (else cleared).
// Stores the path in `path` and answers it.
std::filesystem::path GetLoginRecordPath(LoginParamRecord& record, std::filesystem::path& path, bool checkExists);

// Reads the record file into the record: 1 when loaded, with the remembered
// password (when the record remembers one) in the password slot; 0 with an
// all-zero payload when no file (or a file of another size, a link, or
// another user's file) can be read; 0 with the payload as read when the file
// is not the one the record was saved to (creation times differ).
int LoadLoginRecord(LoginParamRecord& record);

// Writes the record to its file in the data folder (a new file, mode 0600,
// replacing the old one only once fully written) and binds it to that file,
// with the password slot empty; then stores the password's digest in the
// credential store when the record remembers the password, else deletes the
// store's entry. 1 when both were done; 0 when the file was not written (the
// store is then left as it was) or the store refused.
int SaveLoginRecord(LoginParamRecord& record);

// Stores the creation time of the file at `path` (seconds since 1970, low 32
// bits) in `time`; where the file system keeps no creation time, a number
// stable for the file's life (its inode number) stands in. `time` is left
// untouched when the file is not found. Always answers 1.
int GetFileCreationTime(const std::filesystem::path& path, uint32_t& time);

// Scrambles `size` bytes in place for writing: swaps the halves of every byte,
// then rotates the whole block left by one bit.
void WriteScrambled(unsigned char* block, std::size_t size);

// Undoes WriteScrambled in place: rotates right by one bit, then swaps halves.
void ReadScrambled(unsigned char* block, std::size_t size);

// Swaps the two 4-bit halves of every byte.
void SwapNibbles(unsigned char* block, std::size_t size);

// Rotates the block, taken as one bit string (byte 0 first, high bit first),
// left by one bit.
void RotateLeft1(unsigned char* block, std::size_t size);

// Rotates the block right by one bit.
void RotateRight1(unsigned char* block, std::size_t size);
