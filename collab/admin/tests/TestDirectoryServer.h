#pragma once

#include "platform/os/ChildProcess.h"
#include "platform/os/tests/TestFolder.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace teamadmintest {

// One person of the test directory. Texts are UTF-8.
struct DirectoryPerson {
    std::string unit;         // the organisational unit ("" : directly under the suffix)
    std::string uid;
    std::string cn;
    std::string displayName;  // "" : none
};

// A real OpenLDAP server (slapd) for one test, on a free loopback port, with
// its configuration and database in a temporary folder: the suffix
// "dc=corp,dc=example,dc=com", the administrator "cn=admin,<suffix>" with
// kAdminPassword, the organisational units and persons given, and a group
// entry that is no person. Anonymous users may read the root entry only.
// Stopped, and its folder removed, when the object goes.
class TestDirectoryServer {
public:
    static constexpr const char* kSuffix = "dc=corp,dc=example,dc=com";
    static constexpr const char* kAdminDn = "cn=admin,dc=corp,dc=example,dc=com";
    static constexpr const char* kAdminPassword = "Pw-7f3#slapd";

    // TLS: none; offered through StartTLS with the test certificate (signed
    // by the CA of tests/data/ldap-ca.pem) and required for simple binds; or
    // offered with a certificate that CA did not sign.
    enum class Tls { None, Required, Untrusted };

    // Starts the server; Started() says whether it runs (Error() says why not).
    explicit TestDirectoryServer(const std::vector<DirectoryPerson>& people, Tls tls = Tls::None);
    ~TestDirectoryServer();
    TestDirectoryServer(const TestDirectoryServer&) = delete;
    TestDirectoryServer& operator=(const TestDirectoryServer&) = delete;

    bool Started() const { return m_process != nullptr; }
    const std::string& Error() const { return m_error; }
    uint16_t Port() const { return m_port; }
    // "ldap://127.0.0.1:<port>"
    std::string Uri() const;

    // A loopback port on which nothing listens (at the moment of the call).
    static uint16_t FreePort();

private:
    bool Prepare(const std::vector<DirectoryPerson>& people, Tls tls);
    bool Launch();

    TestFolder m_folder;
    std::unique_ptr<platform::ChildProcess> m_process;
    uint16_t m_port = 0;
    std::string m_error;
};

}  // namespace teamadmintest
