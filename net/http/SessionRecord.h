#pragma once

#include "net/http/WebrelayExport.h"

#include <cstdint>
#include <mutex>
#include <string>

// The session record of the HTTP transport: 640 bytes laid out as the TCP
// transport's session record, holding the bearer token of the last login and
// that login's user name, server and port. Four two-character guard marks
// (at bytes 0, 5, 8 and 636) reveal a record that something overwrote. The
// token is read and written under one lock, so a request sees either the old
// or the new token whole.
class WEBRELAY_API S_SessionRecord {
public:
    static constexpr uint32_t kSize = 640;
    static constexpr uint32_t kUserNameOffset = 11;
    static constexpr uint32_t kSecondNameOffset = 61;
    static constexpr uint32_t kNameSize = 50;
    static constexpr uint32_t kTokenOffset = 111;
    static constexpr uint32_t kTokenSize = 500;
    static constexpr uint32_t kServerOffset = 611;
    static constexpr uint32_t kServerSize = 15;
    static constexpr uint32_t kPortOffset = 628;
    static constexpr uint32_t kExtraOffset = 632;

    S_SessionRecord() { SetUp(); }

    // Zero-fills the record and writes the guard marks.
    void SetUp();

    // True when all four guard marks are intact.
    bool Check() const;

    // Clears user name, second name, server, port and the further integer;
    // the token stays.
    void ClearUser();

    // Writes user name, second name, server (each cut to its field less one
    // byte, never inside a GBK character), port and the further integer.
    void Fill(const std::string& userName, const std::string& secondName, const std::string& server, uint32_t port,
              int32_t extra);

    // Stores the token (at most 499 bytes, NUL-filled behind it).
    void SetToken(const std::string& token);
    // Zero-fills the token field.
    void ClearToken();
    // The token text.
    std::string GetToken() const;
    // Copies the whole 500-byte token field into `buffer`.
    void CopyToken(char* buffer) const;

    // The user name, server and port fields (for tests and diagnostics).
    std::string GetUserName() const;
    std::string GetServer() const;
    uint32_t GetPort() const;

    // Overwrites a guard mark (for tests of the damaged-record check).
    void DamageGuardForTest();

private:
    void PutText(uint32_t offset, uint32_t size, const std::string& text);
    std::string GetText(uint32_t offset, uint32_t size) const;

    mutable std::mutex m_lock;
    unsigned char m_bytes[kSize] = {};
};
