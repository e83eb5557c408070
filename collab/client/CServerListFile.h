#pragma once

#include "collab/client/TeamloginExport.h"
#include "collab/common/CTeamadminInfo.h"

#include <cstdint>
#include <filesystem>
#include <string>

// The remembered servers and users of earlier logins, per subsystem (the
// login number), so that the login dialog can be filled in and an offline
// login accepted without the server: the profile file "rkxtu.ini" in a
// folder, with one section "DH<subsystem>" each. Keys (texts used as they
// are; the login name and the server joined by "_", login name first):
//   <server>_IP, <server>_Port               the server's address and port
//   <login>_ID, <login>_Name                 the account without the server
//   <login>_<server>_ID, _Name, _Pass        the account on that server
// "_Pass" holds a password verifier (PasswordVerifier.h), never a password
// or the digest a login sends; a directory login keeps it empty.
//
// The file holds what identifies the user's accounts, so it lies in the
// user's configuration folder and is kept readable by the user only (folder
// 0700, file 0600). Texts are GBK. Every operation returns 1: a missing file,
// section or key reads as an empty text (port 0) and a failed write is not
// reported, the memory is simply not kept.
class TEAMLOGIN_API CServerListFile {
public:
    // The file "rkxtu.ini" in `folder` (given with or without its trailing
    // separator).
    explicit CServerListFile(const std::filesystem::path& folder);

    // The folder the user client keeps the file in: "Strata" in the user's
    // configuration folder.
    static std::filesystem::path DefaultFolder();

    // Writes, in this order, <login>_ID, <login>_Name, <login>_<server>_ID,
    // <login>_<server>_Name and <login>_<server>_Pass, the last as a new
    // verifier of `passwordField` (empty for an empty field).
    int SaveUserLogin(const std::string& server, const std::string& login, const std::string& userId,
                      const std::string& userName, const std::string& passwordField, int32_t subsystem) const;

    // Writes <login>_<server>_Pass anew as a verifier of `passwordField` when
    // that login is remembered with a verifier (after the user's password was
    // changed, the offline login must not take the old one); 0, nothing
    // written, when none is remembered.
    int ReplacePasswordVerifier(const std::string& server, const std::string& login, const std::string& passwordField,
                                int32_t subsystem) const;

    // Writes <server>_IP = `address` and <server>_Port = the port in decimal.
    int SaveServerAddress(const std::string& server, int32_t port, const std::string& address,
                          int32_t subsystem) const;

    // Puts the login name (at most 50 bytes) into the record's login-name
    // field and reads <login>_ID (at most 14 bytes) and <login>_Name (at most
    // 50) into its id and name fields.
    int LoadUserIdentity(const std::string& login, CTeamadminInfo& user, int32_t subsystem) const;

    // Reads <login>_<server>_Name (at most 51 bytes), _Pass (at most 32
    // bytes, or whole when it is a salted verifier) and _ID (at most 14).
    int LoadUserLogin(const std::string& login, const std::string& server, std::string& userName,
                      std::string& userId, std::string& verifier, int32_t subsystem) const;

    // Reads <server>_IP (at most 49 bytes) and <server>_Port (at most 14
    // bytes, read as atoi does; 0 when missing).
    int LoadServerAddress(const std::string& server, std::string& address, int32_t& port, int32_t subsystem) const;

    // The file's path.
    const std::filesystem::path& FilePath() const { return m_file; }

private:
    std::string Read(int32_t subsystem, const std::string& key, std::size_t limit) const;
    void Write(int32_t subsystem, const std::string& key, const std::string& value) const;
    // Creates the folder and the file, private to the user, before a write.
    void PrepareForWrite() const;

    std::filesystem::path m_file;
};
