/*
 * Fills, checks and compares login records framed by four guard marks. Set() begins with Init(),
 * so marks and zeroed texts are in place before the values go in. Matches() relies on IsValid(),
 * so a damaged record or a login id of 0 equals nothing, not even itself.
 */
#include "net/tcp/LoginRecord.h"

#include "platform/os/TextCodec.h"

#include <cstring>

namespace {

constexpr char kMark1[3] = "Rk";
constexpr char kMark2[3] = "Lg";
constexpr char kMark3[3] = "Sv";
constexpr char kMark4[3] = "Ed";

template <std::size_t N>
void CopyText(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    // At most N - 1 bytes are copied, so the zero fill leaves a terminator: 60 ASCII letters for a
    // 50-byte field keep 49.
    std::size_t length = platform::gbkCutLength(text, N - 1);
    std::memcpy(field, text.data(), length);
}

}  // namespace

void LoginRecord::Init() {
    std::memcpy(m_guard1, kMark1, 3);
    std::memcpy(m_guard2, kMark2, 3);
    std::memcpy(m_guard3, kMark3, 3);
    std::memcpy(m_guard4, kMark4, 3);
    std::memset(m_userName, 0, sizeof m_userName);
    std::memset(m_secondText, 0, sizeof m_secondText);
    m_server.clear();
    m_port = 0;
    m_loginId = 0;
}

void LoginRecord::Set(const std::string& userName, const std::string& secondText, const std::string& server,
                      uint32_t port, uint32_t loginId) {
    Init();
    CopyText(m_userName, userName);
    CopyText(m_secondText, secondText);
    m_server = server;
    m_port = port;
    m_loginId = loginId;
}

bool LoginRecord::GuardsHold() const {
    return std::memcmp(m_guard1, kMark1, 3) == 0 && std::memcmp(m_guard2, kMark2, 3) == 0 &&
           std::memcmp(m_guard3, kMark3, 3) == 0 && std::memcmp(m_guard4, kMark4, 3) == 0;
}

bool LoginRecord::IsValid() const { return m_loginId != 0 && GuardsHold(); }

// The two texts take no part.
bool LoginRecord::Matches(const LoginRecord& other) const {
    return IsValid() && other.IsValid() && m_server == other.m_server && m_port == other.m_port &&
           m_loginId == other.m_loginId;
}
