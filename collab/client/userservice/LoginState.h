#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The login state of the user client: one per library that compiles the user
// service in, created with the library and used by one thread at a time. The
// login fills it; the request wrappers read the server, the port and the
// offline mode from it. Texts are GBK.
struct LoginState {
    std::string serverName;      // collaboration server host name or address
    uint32_t serverPort = 0;
    int32_t loginNo = -1;        // chooses the login-parameter record and the remembered-server section
    int32_t offlineMode = 0;     // 0 online; 1 or 2 offline: every user-service request is refused locally
    int32_t loginMode = 0;       // 0: an unreachable server falls back to the offline login; 1: online only
    int32_t runMode = 0;
    int32_t domainLogin = 0;     // 1 when the last login carried a login marker
    int32_t domainAvailable = 0; // 1 when the logon account belongs to a configured domain
    std::string windowsAccount;  // the logon account as "DOMAIN\user"
    std::string userId;          // of the last successful login
    std::string loginName;       // of the last successful login
    std::string passwordField;   // digest (or domain password) of the last successful login; secret
    std::string typedPassword;   // the password as typed at the last successful login; secret
    int32_t subsystemId = 0;     // of the last login attempt
    std::string subsystemName;   // of the last login attempt
    std::string lastError;       // why the last login failed; emptied when a login starts
    std::filesystem::path moduleFolder;  // where the library lies (the other-system library is looked for there)
    std::filesystem::path programPath;   // the running program

    // True in the offline modes 1 and 2.
    bool IsOffline() const { return offlineMode == 1 || offlineMode == 2; }
};

namespace userservice {

// The login state of this library.
LoginState& CurrentLoginState();

// Puts the login state back as it is when the library loads; the secrets are
// wiped first.
void ResetLoginState();

// Overwrites the bytes of `secret` before emptying it, so that no copy of a
// password stays in freed memory.
void WipeSecret(std::string& secret);

// Stores `value` in `secret`, wiping the old value first.
void SetSecret(std::string& secret, std::string_view value);

// Overwrites `size` bytes at `data` in a way the compiler keeps.
void WipeBytes(void* data, std::size_t size);

}  // namespace userservice
