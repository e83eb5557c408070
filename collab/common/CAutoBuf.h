#pragma once

#include <cstdint>

// A zero-filled heap block of a fixed size that a message lays its header and
// body over. The block belongs to this object; the message only borrows it, so
// the block must outlive every message built on it.
class CAutoBuf {
public:
    // Allocates `size` zero bytes (no block for 0); throws std::bad_alloc
    // when memory is short.
    explicit CAutoBuf(uint32_t size);
    virtual ~CAutoBuf();
    CAutoBuf(const CAutoBuf&) = delete;
    CAutoBuf& operator=(const CAutoBuf&) = delete;

    // The block, or null when the size is 0.
    unsigned char* GetBuffer() const { return m_pData; }

    // The block's size in bytes.
    uint32_t GetSize() const { return m_nSize; }

private:
    unsigned char* m_pData = nullptr;
    uint32_t m_nSize = 0;
};
