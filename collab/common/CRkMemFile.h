#pragma once

#include <cstdint>
#include <stdexcept>

// The error a memory file raises, in place of the framework's file exception.
class CRkFileException : public std::runtime_error {
public:
    enum Cause { generic = 1, badSeek = 5, diskFull = 7 };

    CRkFileException(Cause cause, const char* what) : std::runtime_error(what), m_cause(cause) {}

    // Why the operation failed.
    Cause GetCause() const { return m_cause; }

private:
    Cause m_cause;
};

// A growable memory file with a file-like interface: a position, a logical
// length and a buffer that grows in steps of grow-by bytes. Positions and
// lengths are 32-bit; an operation that would pass 4 GiB raises
// CRkFileException (diskFull) and changes nothing.
class CRkMemFile {
public:
    // An empty file that grows in steps of `growBytes` (0 means 1024).
    explicit CRkMemFile(uint32_t growBytes = 1024);
    virtual ~CRkMemFile();
    CRkMemFile(const CRkMemFile&) = delete;
    CRkMemFile& operator=(const CRkMemFile&) = delete;

    // A new zero-filled block of `bytes` bytes; throws std::bad_alloc.
    virtual unsigned char* Alloc(uint32_t bytes);

    // A new zero-filled block of `newSize` bytes holding the first
    // min(oldSize, newSize) bytes of `block`, which is freed.
    virtual unsigned char* Realloc(unsigned char* block, uint32_t oldSize, uint32_t newSize);

    // Frees `*block` and nulls it.
    virtual void Free(unsigned char** block);

    // Makes the buffer hold at least `length` bytes, growing in whole steps.
    virtual void GrowFile(uint32_t length);

    // The current position.
    virtual uint32_t GetPosition() const { return m_nPosition; }

    // Moves the position to `offset` from the start (origin 0), the position
    // (1) or the end (2) and answers it; another origin answers 0xFFFFFFFF and
    // changes nothing; a result below 0 or past 4 GiB raises badSeek.
    virtual uint32_t Seek(int64_t offset, uint32_t origin);

    // Moves the position to 0.
    virtual void SeekToBegin();

    // Moves the position to the end of the file; answers it.
    virtual uint32_t SeekToEnd();

    // Sets the logical length, growing the buffer (new bytes are zero) and
    // pulling the position back to the new end when it lies beyond.
    virtual void SetLength(uint32_t length);

    // The logical length.
    virtual uint32_t GetLength() const { return m_nFileSize; }

    // Copies up to `count` bytes from the position into `dest`, advances the
    // position and answers the count copied (0 at or past the end).
    virtual uint32_t Read(void* dest, uint32_t count);

    // Writes `count` bytes at the position, growing the file as needed, and
    // advances the position.
    virtual void Write(const void* source, uint32_t count);

    // The same as Write.
    virtual void WriteBlock(const void* source, uint32_t count);

    // Empties the file and frees the buffer (when the file owns it).
    virtual void Close();

    // The buffer (null while nothing was written); valid up to GetLength().
    const unsigned char* GetBufferData() const { return m_pBuffer; }

private:
    uint32_t m_nGrowBytes;
    uint32_t m_nPosition = 0;
    uint32_t m_nBufferSize = 0;
    uint32_t m_nFileSize = 0;
    unsigned char* m_pBuffer = nullptr;
    int32_t m_bAutoDelete = 1;
};
