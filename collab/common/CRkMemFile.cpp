/*
 * Keeps a growable byte buffer behind a file-like position and logical length. Write and SetLength
 * reach GrowFile when they need room, and it gets blocks from Alloc or Realloc, so the buffer may
 * be larger than the length. Seek only moves the position; a gap past the end is filled by the
 * next Write that stores bytes.
 */
#include "collab/common/CRkMemFile.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {
constexpr uint64_t kMaxFileSize = std::numeric_limits<uint32_t>::max();
}

CRkMemFile::CRkMemFile(uint32_t growBytes) : m_nGrowBytes(growBytes) {}

CRkMemFile::~CRkMemFile() {
    if (m_pBuffer && m_bAutoDelete) Free(&m_pBuffer);
    m_nGrowBytes = 0;
    m_nPosition = 0;
    m_nBufferSize = 0;
    m_nFileSize = 0;
}

unsigned char* CRkMemFile::Alloc(uint32_t bytes) { return new unsigned char[bytes ? bytes : 1](); }

// Allocates before freeing, so a failed allocation leaves the old block intact. Free nulls only
// the local pointer, so the caller must store the result.
unsigned char* CRkMemFile::Realloc(unsigned char* block, uint32_t oldSize, uint32_t newSize) {
    unsigned char* fresh = Alloc(newSize);
    if (block) {
        std::memcpy(fresh, block, std::min(oldSize, newSize));
        Free(&block);
    }
    return fresh;
}

void CRkMemFile::Free(unsigned char** block) {
    if (!block) return;
    delete[] *block;
    *block = nullptr;
}

void CRkMemFile::GrowFile(uint32_t length) {
    if (length <= m_nBufferSize) return;
    if (m_nGrowBytes == 0) m_nGrowBytes = 1024;
    // Rounds the missing bytes up to whole steps, in 64 bits so the sum cannot wrap: length 5000
    // over a 4096-byte buffer with step 4096 gives one step, 8192 bytes.
    uint64_t steps = (uint64_t{length} - m_nBufferSize + m_nGrowBytes - 1) / m_nGrowBytes;
    uint64_t newSize = std::min<uint64_t>(m_nBufferSize + steps * m_nGrowBytes, kMaxFileSize);
    uint32_t size = static_cast<uint32_t>(newSize);
    m_pBuffer = m_pBuffer ? Realloc(m_pBuffer, m_nBufferSize, size) : Alloc(size);
    m_nBufferSize = size;
}

uint32_t CRkMemFile::Seek(int64_t offset, uint32_t origin) {
    int64_t base = 0;
    switch (origin) {
    case 0: base = 0; break;
    case 1: base = m_nPosition; break;
    case 2: base = m_nFileSize; break;
    default: return 0xFFFFFFFFu;
    }
    // Compares against the room left above base instead of adding first, so a huge offset cannot
    // overflow the signed sum.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && offset > static_cast<int64_t>(kMaxFileSize) - base)) {
        throw CRkFileException(CRkFileException::badSeek, "seek before the start of a memory file");
    }
    m_nPosition = static_cast<uint32_t>(base + offset);
    return m_nPosition;
}

void CRkMemFile::SeekToBegin() { m_nPosition = 0; }

uint32_t CRkMemFile::SeekToEnd() {
    m_nPosition = m_nFileSize;
    return m_nPosition;
}

void CRkMemFile::SetLength(uint32_t length) {
    GrowFile(length);
    // Bytes past the old end are zero: the buffer may still hold older data.
    if (length > m_nFileSize && m_pBuffer) std::memset(m_pBuffer + m_nFileSize, 0, length - m_nFileSize);
    if (m_nPosition > length) m_nPosition = length;
    m_nFileSize = length;
}

uint32_t CRkMemFile::Read(void* dest, uint32_t count) {
    // The position may lie past the end after a Seek; testing that first keeps the unsigned
    // subtraction below from wrapping.
    if (count == 0 || m_nPosition >= m_nFileSize || dest == nullptr) return 0;
    uint32_t available = std::min(count, m_nFileSize - m_nPosition);
    std::memcpy(dest, m_pBuffer + m_nPosition, available);
    m_nPosition += available;
    return available;
}

void CRkMemFile::Write(const void* source, uint32_t count) {
    if (count == 0) return;
    if (source == nullptr) throw CRkFileException(CRkFileException::generic, "write from no data");
    if (uint64_t{m_nPosition} + count > kMaxFileSize) {
        throw CRkFileException(CRkFileException::diskFull, "a memory file cannot pass 4 GiB");
    }
    uint32_t end = m_nPosition + count;
    // Grows before position or length change, so a failed allocation leaves both as they were.
    if (end > m_nBufferSize) GrowFile(end);
    // A gap left by a seek past the end reads as zeros.
    if (m_nPosition > m_nFileSize) std::memset(m_pBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    std::memcpy(m_pBuffer + m_nPosition, source, count);
    m_nPosition = end;
    // Overwriting inside the file keeps its length: 30 bytes at position 20 of 100 end at 50,
    // length still 100.
    if (m_nPosition > m_nFileSize) m_nFileSize = m_nPosition;
}

// The qualified call bypasses virtual dispatch, so an override of Write is not used here.
void CRkMemFile::WriteBlock(const void* source, uint32_t count) { CRkMemFile::Write(source, count); }

void CRkMemFile::Close() {
    // With a zero step, GrowFile falls back to 1024, so a closed file can be written again but
    // loses its configured step.
    m_nGrowBytes = 0;
    m_nPosition = 0;
    m_nBufferSize = 0;
    m_nFileSize = 0;
    if (m_pBuffer && m_bAutoDelete) Free(&m_pBuffer);
    m_pBuffer = nullptr;
}
