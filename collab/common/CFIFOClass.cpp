/*
 * Keeps a queue of length-prefixed fields in memory that belongs to someone else. Writes go
 * through Append and reads check the next field with NextFieldLength first, so both positions move
 * only over whole fields. The stored fields carry no count; the write position alone tells where
 * they end, which is why a received body needs AttachImage followed by SetWritePosition before it
 * can be read.
 */
#include "collab/common/CFIFOClass.h"

#include "collab/common/MsgByteOrder.h"

#include <cstring>
#include <limits>

namespace {

// Stores `result` in the slot when one is given and answers it.
int Report(int* pError, int result) {
    if (pError) *pError = result;
    return result;
}

// A slot that still holds an error turns later calls into no-ops, so a caller can chain several
// fields and check once at the end.
bool HasPending(const int* pError) { return pError && *pError != 0; }

constexpr uint64_t kFieldOverhead = 5;  // 4-byte length and the zero byte

}  // namespace

// Null data forces the capacity to 0, which leaves the cursor in the same state as Reset.
void CFIFOClass::Attach(unsigned char* data, uint32_t capacity) {
    m_pData = data;
    m_nCapacity = data ? capacity : 0;
    m_nReadPos = 0;
    m_nWritePos = 0;
    if (m_pData && m_nCapacity > 0) std::memset(m_pData, 0, m_nCapacity);
}

void CFIFOClass::AttachImage(unsigned char* data, uint32_t capacity) {
    m_pData = data;
    m_nCapacity = data ? capacity : 0;
    m_nReadPos = 0;
    m_nWritePos = 0;
}

void CFIFOClass::Reset() {
    m_pData = nullptr;
    m_nCapacity = 0;
    m_nReadPos = 0;
    m_nWritePos = 0;
}

bool CFIFOClass::IsInvalid() const { return m_pData == nullptr || m_nWritePos > m_nCapacity; }

bool CFIFOClass::IsDetached() const {
    return m_pData == nullptr && m_nCapacity == 0 && m_nReadPos == 0 && m_nWritePos == 0;
}

// The detached case is tested before the other refusals because CMsgContentBase::AppendField tells
// 2 (no area), 1 (area full) and -1 (bad input) apart. The room check needs one byte more than the
// field takes: with a capacity of 10 and nothing written, 4 data bytes fit (9 bytes used) but 5 do
// not.
int CFIFOClass::Append(const unsigned char* data, uint32_t length, int* pError) {
    if (HasPending(pError)) return *pError;
    if (IsDetached()) return Report(pError, 2);
    if (IsInvalid() || data == nullptr || length == 0 ||
        length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        return Report(pError, -1);
    }
    // The last byte of the area is never filled.
    if (uint64_t{m_nCapacity} <= uint64_t{m_nWritePos} + length + kFieldOverhead) return Report(pError, 1);
    unsigned char* field = m_pData + m_nWritePos;
    collab::StoreLe32(field, length);
    std::memcpy(field + 4, data, length);
    field[4 + length] = 0;
    m_nWritePos += length + static_cast<uint32_t>(kFieldOverhead);
    return Report(pError, 0);
}

int CFIFOClass::WriteString(const char* text, int* pError) {
    if (HasPending(pError)) return *pError;
    std::size_t length = text ? std::strlen(text) : 0;
    if (length > std::numeric_limits<uint32_t>::max()) length = 0;  // refused as not positive below
    return Append(reinterpret_cast<const unsigned char*>(text), static_cast<uint32_t>(length), pError);
}

int CFIFOClass::WriteBytes(const void* data, uint32_t length, int* pError) {
    return Append(static_cast<const unsigned char*>(data), length, pError);
}

bool CFIFOClass::NextFieldLength(uint32_t& length) const {
    if (IsInvalid() || m_nReadPos >= m_nWritePos) return false;
    if (uint64_t{m_nReadPos} + 4 > m_nWritePos) return false;
    length = collab::LoadLe32(m_pData + m_nReadPos);
    // The sum is made in 64 bits, so a damaged length near the 32-bit limit cannot wrap round and
    // pass. A length of 0 passes here and is refused by the callers.
    return uint64_t{m_nReadPos} + length + kFieldOverhead <= m_nWritePos;
}

int CFIFOClass::ReadBytes(void* dest, uint32_t length, int* pError) {
    if (HasPending(pError)) return *pError;
    if (IsInvalid() || dest == nullptr || length == 0 ||
        length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        return Report(pError, -1);
    }
    uint32_t stored = 0;
    if (!NextFieldLength(stored) || stored != length) return Report(pError, -1);
    unsigned char* data = m_pData + m_nReadPos + 4;
    std::memcpy(dest, data, length);
    // Only the data is wiped; the length prefix stays, unlike in ReadStringTo.
    std::memset(data, 0, length);
    m_nReadPos += length + static_cast<uint32_t>(kFieldOverhead);
    return Report(pError, 0);
}

int CFIFOClass::ReadStringTo(std::string& text, int* pError) {
    if (HasPending(pError)) return *pError;
    uint32_t stored = 0;
    if (!NextFieldLength(stored) || stored == 0) return Report(pError, -1);
    // A zero byte inside the text is refused: a field of length 3 holding 'a', 0, 'b' measures 1,
    // so the result is -1 and the field stays unread.
    unsigned char* field = m_pData + m_nReadPos;
    const char* chars = reinterpret_cast<const char*>(field + 4);
    // The text must end exactly at the field's terminator.
    if (strnlen(chars, stored + 1) != stored) return Report(pError, -1);
    text.assign(chars, stored);
    std::memset(field, 0, 4 + std::size_t{stored});
    m_nReadPos += stored + static_cast<uint32_t>(kFieldOverhead);
    return Report(pError, 0);
}

// Empty texts cannot be stored or read as fields, so an empty answer means that no text was taken.
std::string CFIFOClass::ReadString(int* pError) {
    std::string text;
    if (HasPending(pError)) return text;
    ReadStringTo(text, pError);
    return text;
}

// The read position is left alone, so fields already taken are not offered again.
int CFIFOClass::SetWritePosition(uint32_t position) {
    if (position > m_nCapacity) return -1;
    m_nWritePos = position;
    return 0;
}
