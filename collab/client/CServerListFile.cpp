/*
 * Keeps remembered logins and server addresses as texts in one profile file, with a section per
 * subsystem. The saving methods call PrepareForWrite first, so that folder and file exist with
 * private permissions before the profile writer opens them, and then store their keys one after
 * the other through Write. The loading methods go straight to the file and create nothing.
 * Passwords pass through MakePasswordVerifier before they are stored. The object holds just the
 * path, no copy of the contents.
 */
#include "collab/client/CServerListFile.h"

#include "collab/client/PasswordVerifier.h"
#include "platform/os/DecimalText.h"
#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kListFileName[] = "rkxtu.ini";

std::string SectionOf(int32_t subsystem) { return "DH" + std::to_string(subsystem); }

// Login "ann" on server "srv1" with suffix "_Pass" gives "ann_srv1_Pass". Saving and loading must
// both build the key here, or a stored account is no longer found.
std::string AccountKey(const std::string& login, const std::string& server, const char* suffix) {
    return login + "_" + server + suffix;
}

}  // namespace

CServerListFile::CServerListFile(const std::filesystem::path& folder) : m_file(folder / kListFileName) {}

std::filesystem::path CServerListFile::DefaultFolder() { return platform::userConfigFolder() / "Strata"; }

void CServerListFile::PrepareForWrite() const {
    const std::filesystem::path folder = m_file.parent_path();
    std::error_code ec;
    if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        // Only a folder created here gets 0700; one that exists already keeps its mode.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
    }
    // Without O_TRUNC an existing file keeps its contents. The 0600 given here counts only when
    // the file is created, so fchmod repeats it for one that was there before. O_NOFOLLOW makes
    // the open fail when the last path component is a symbolic link, and the method then returns
    // quietly.
    const int fd = ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    ::fchmod(fd, 0600);
    ::close(fd);
}

std::string CServerListFile::Read(int32_t subsystem, const std::string& key, std::size_t limit) const {
    return platform::cutGbk(platform::iniGetString(SectionOf(subsystem), key, "", m_file), limit);
}

void CServerListFile::Write(int32_t subsystem, const std::string& key, const std::string& value) const {
    platform::iniWriteString(SectionOf(subsystem), key, value, m_file);
}

int CServerListFile::SaveUserLogin(const std::string& server, const std::string& login, const std::string& userId,
                                   const std::string& userName, const std::string& passwordField,
                                   int32_t subsystem) const {
    PrepareForWrite();
    // The keys without the server serve LoadUserIdentity, which knows only a login name; the
    // latest login under that name overwrites them, whichever server it used.
    Write(subsystem, login + "_ID", userId);
    Write(subsystem, login + "_Name", userName);
    Write(subsystem, AccountKey(login, server, "_ID"), userId);
    Write(subsystem, AccountKey(login, server, "_Name"), userName);
    Write(subsystem, AccountKey(login, server, "_Pass"), teamlogin::MakePasswordVerifier(passwordField));
    return 1;
}

int CServerListFile::ReplacePasswordVerifier(const std::string& server, const std::string& login,
                                             const std::string& passwordField, int32_t subsystem) const {
    const std::string key = AccountKey(login, server, "_Pass");
    // Tested before PrepareForWrite, so that nothing is created on disk when no verifier is
    // remembered.
    if (platform::iniGetString(SectionOf(subsystem), key, "", m_file).empty()) return 0;
    PrepareForWrite();
    Write(subsystem, key, teamlogin::MakePasswordVerifier(passwordField));
    return 1;
}

int CServerListFile::SaveServerAddress(const std::string& server, int32_t port, const std::string& address,
                                       int32_t subsystem) const {
    PrepareForWrite();
    Write(subsystem, server + "_IP", address);
    Write(subsystem, server + "_Port", std::to_string(port));
    return 1;
}

int CServerListFile::LoadUserIdentity(const std::string& login, CTeamadminInfo& user, int32_t subsystem) const {
    SetInfoText(user.LoginName, login);
    SetInfoText(user.UserID, Read(subsystem, login + "_ID", 14));
    SetInfoText(user.UserName, Read(subsystem, login + "_Name", 50));
    return 1;
}

int CServerListFile::LoadUserLogin(const std::string& login, const std::string& server, std::string& userName,
                                   std::string& userId, std::string& verifier, int32_t subsystem) const {
    userName = Read(subsystem, AccountKey(login, server, "_Name"), 51);
    const std::string stored = platform::iniGetString(SectionOf(subsystem), AccountKey(login, server, "_Pass"), "", m_file);
    // A salted verifier must stay whole, since a shortened one could no longer be checked; other
    // stored texts are cut to 32 bytes.
    verifier = teamlogin::IsSaltedVerifier(stored) ? stored : platform::cutGbk(stored, 32);
    userId = Read(subsystem, AccountKey(login, server, "_ID"), 14);
    return 1;
}

int CServerListFile::LoadServerAddress(const std::string& server, std::string& address, int32_t& port,
                                       int32_t subsystem) const {
    address = Read(subsystem, server + "_IP", 49);
    port = platform::readDecimalInt(Read(subsystem, server + "_Port", 14));
    return 1;
}
