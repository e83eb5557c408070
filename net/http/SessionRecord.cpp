/*
 * Keeps a login's names, server, port and token as raw bytes at fixed offsets and copies them in
 * and out field by field. PutText and GetText handle the text fields and take no lock themselves;
 * the public methods lock m_lock, which is not recursive, so none of them may call another while
 * holding it. The field writers stay clear of the guard marks, so after SetUp a mismatch in Check
 * means that something else wrote over the record.
 */
#include "net/http/SessionRecord.h"

#include "collab/common/MsgByteOrder.h"
#include "platform/os/TextCodec.h"

#include <cstring>

namespace {

// Offsets and texts of the four guard marks (each two characters and a NUL).
constexpr uint32_t kGuardOffsets[4] = {0, 5, 8, 636};
// The closing NUL is stored and compared as well, so the marks take bytes 0-2, 5-7, 8-10 and
// 636-638, clear of the fields in bytes 11 to 635.
constexpr char kGuardMarks[4][3] = {"WR", "SR", "TK", "ED"};

}  // namespace

void S_SessionRecord::SetUp() {
    std::lock_guard<std::mutex> guard(m_lock);
    std::memset(m_bytes, 0, sizeof m_bytes);
    for (int i = 0; i < 4; ++i) std::memcpy(m_bytes + kGuardOffsets[i], kGuardMarks[i], 3);
}

bool S_SessionRecord::Check() const {
    std::lock_guard<std::mutex> guard(m_lock);
    for (int i = 0; i < 4; ++i) {
        if (std::memcmp(m_bytes + kGuardOffsets[i], kGuardMarks[i], 3) != 0) return false;
    }
    return true;
}

// Expects m_lock to be held. The text ends at its first NUL and is cut to size - 1 bytes, so the
// zeroed field keeps a NUL at its end: the 15-byte server field takes at most 14.
void S_SessionRecord::PutText(uint32_t offset, uint32_t size, const std::string& text) {
    const std::size_t length = platform::gbkCutLength(text.substr(0, text.find('\0')), size - 1);
    std::memset(m_bytes + offset, 0, size);
    std::memcpy(m_bytes + offset, text.data(), length);
}

std::string S_SessionRecord::GetText(uint32_t offset, uint32_t size) const {
    const char* field = reinterpret_cast<const char*>(m_bytes + offset);
    return std::string(field, strnlen(field, size));
}

void S_SessionRecord::ClearUser() {
    std::lock_guard<std::mutex> guard(m_lock);
    // One call clears both names, as the second field starts right behind the first (11 + 50 =
    // 61).
    std::memset(m_bytes + kUserNameOffset, 0, 2 * kNameSize);
    std::memset(m_bytes + kServerOffset, 0, kServerSize);
    collab::StoreLe32(m_bytes + kPortOffset, 0);
    collab::StoreLe32(m_bytes + kExtraOffset, 0);
}

void S_SessionRecord::Fill(const std::string& userName, const std::string& secondName, const std::string& server,
                           uint32_t port, int32_t extra) {
    std::lock_guard<std::mutex> guard(m_lock);
    PutText(kUserNameOffset, kNameSize, userName);
    PutText(kSecondNameOffset, kNameSize, secondName);
    PutText(kServerOffset, kServerSize, server);
    collab::StoreLe32(m_bytes + kPortOffset, port);
    collab::StoreLe32(m_bytes + kExtraOffset, static_cast<uint32_t>(extra));
}

void S_SessionRecord::SetToken(const std::string& token) {
    std::lock_guard<std::mutex> guard(m_lock);
    PutText(kTokenOffset, kTokenSize, token);
}

void S_SessionRecord::ClearToken() {
    std::lock_guard<std::mutex> guard(m_lock);
    std::memset(m_bytes + kTokenOffset, 0, kTokenSize);
}

std::string S_SessionRecord::GetToken() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return GetText(kTokenOffset, kTokenSize);
}

void S_SessionRecord::CopyToken(char* buffer) const {
    std::lock_guard<std::mutex> guard(m_lock);
    std::memcpy(buffer, m_bytes + kTokenOffset, kTokenSize);
}

std::string S_SessionRecord::GetUserName() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return GetText(kUserNameOffset, kNameSize);
}

std::string S_SessionRecord::GetServer() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return GetText(kServerOffset, kServerSize);
}

uint32_t S_SessionRecord::GetPort() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return collab::LoadLe32(m_bytes + kPortOffset);
}

void S_SessionRecord::DamageGuardForTest() {
    std::lock_guard<std::mutex> guard(m_lock);
    // Zeroes the S of the second mark, which makes Check return false.
    m_bytes[kGuardOffsets[1]] = 0;
}
