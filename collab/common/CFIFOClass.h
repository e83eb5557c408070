#pragma once

#include <cstdint>
#include <string>

// A first-in, first-out cursor over the body area of a message block: fields
// are appended at the write position and consumed at the read position. It
// never owns the memory it points to.
//
// A field is a 32-bit little-endian length n (at least 1), n data bytes and a
// zero byte. Reading and writing operations take an optional error slot: a
// non-zero value on entry makes them return it without acting; otherwise their
// result is stored there. Results: 0 done, 1 the field does not fit, 2 the
// cursor is detached, -1 anything else. A failed operation moves no position.
class CFIFOClass {
public:
    CFIFOClass() = default;
    virtual ~CFIFOClass() = default;
    CFIFOClass(const CFIFOClass&) = delete;
    CFIFOClass& operator=(const CFIFOClass&) = delete;

    // Points the cursor at `capacity` bytes at `data`, zero-fills them and sets
    // both positions to 0.
    void Attach(unsigned char* data, uint32_t capacity);

    // Points the cursor at `capacity` bytes at `data` that already hold
    // fields, without clearing them; both positions 0.
    void AttachImage(unsigned char* data, uint32_t capacity);

    // Detaches the cursor: no data, capacity and positions 0.
    void Reset();

    // True when there is no data or the write position lies past the capacity.
    bool IsInvalid() const;

    // True when the cursor points at nothing (no data, capacity and positions 0).
    bool IsDetached() const;

    // Appends a text field (the bytes of the NUL-terminated `text`); an empty
    // or missing text is refused with -1.
    int WriteString(const char* text, int* pError = nullptr);

    // Appends a byte field of `length` bytes; a null `data` or a length that is
    // not positive as a signed 32-bit number is refused with -1.
    int WriteBytes(const void* data, uint32_t length, int* pError = nullptr);

    // Takes the next field into `dest` when its length equals `length`, then
    // wipes its data bytes; -1 when there is no such field.
    int ReadBytes(void* dest, uint32_t length, int* pError = nullptr);

    // Takes the next field as text into `text` when it holds a non-empty text
    // ending at its terminator, then wipes its length and text; on failure
    // `text` is left as it was and -1 is the result.
    int ReadStringTo(std::string& text, int* pError = nullptr);

    // Takes the next field as text; an empty string on failure (and -1 in the
    // slot) or when the slot already holds an error.
    std::string ReadString(int* pError = nullptr);

    // Sets the write position (the body length); -1 when it lies past the
    // capacity, 0 otherwise.
    int SetWritePosition(uint32_t position);

    // The write position: the body length.
    uint32_t GetWritePosition() const { return m_nWritePos; }

    // The read position: the offset of the next field to take.
    uint32_t GetReadPosition() const { return m_nReadPos; }

    // The body area and its size.
    unsigned char* GetData() const { return m_pData; }
    uint32_t GetCapacity() const { return m_nCapacity; }

private:
    int Append(const unsigned char* data, uint32_t length, int* pError);
    // Checks that a whole field starts at the read position; gives its length.
    bool NextFieldLength(uint32_t& length) const;

    unsigned char* m_pData = nullptr;
    uint32_t m_nCapacity = 0;
    uint32_t m_nReadPos = 0;
    uint32_t m_nWritePos = 0;
};
