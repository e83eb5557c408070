#pragma once

#include <cstdint>
#include <string>

// The result of the last successful login, and the record a request's login
// check builds to compare with it. Four guard marks detect a record that has
// been overwritten. The server name is kept whole, so that two servers whose
// names share a beginning never pass for each other.
class LoginRecord {
public:
    LoginRecord() { Init(); }

    // Zero-fills the record and writes the four guard marks.
    void Init();

    // Initialises the record and stores the texts (each cut to 49 bytes,
    // never inside a GBK character), the server, the port and the login id.
    void Set(const std::string& userName, const std::string& secondText, const std::string& server, uint32_t port,
             uint32_t loginId);

    // True when the four guards still hold their marks.
    bool GuardsHold() const;

    // True when the login id is not 0 and the guards hold.
    bool IsValid() const;

    // True when both records are valid and their servers, ports and login
    // ids are equal.
    bool Matches(const LoginRecord& other) const;

    uint32_t GetLoginId() const { return m_loginId; }
    const std::string& GetServer() const { return m_server; }
    const char* GetUserName() const { return m_userName; }

    // Overwrites a guard mark (for tests of the damaged-record check).
    void DamageGuardForTest() { m_guard2[0] = 0; }

private:
    char m_guard1[3] = {};
    char m_guard2[3] = {};
    char m_guard3[3] = {};
    char m_userName[50] = {};
    char m_secondText[50] = {};
    std::string m_server;
    uint32_t m_port = 0;
    uint32_t m_loginId = 0;
    char m_guard4[3] = {};
};
