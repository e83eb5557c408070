#pragma once

#include "database/MurovantexExport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

// An in-memory file: a byte buffer with a position. Writing past the end
// extends the content; the storage grows in steps of the grow size (at least
// doubling, so that a large object filed value by value is not copied again
// at every step). Emptying keeps the storage for the next content.
class MUROVANTEX_API RkMemFile {
public:
    // An empty file whose storage grows by `growBytes` (at least 1) at a time.
    explicit RkMemFile(size_t growBytes = 1024);

    // Writes `count` bytes at the position and moves it past them.
    void write(const void* data, size_t count);
    // Reads up to `count` bytes from the position; answers how many were read.
    // Inline: objects are filed in value by value through it.
    size_t read(void* data, size_t count) {
        const size_t available = remaining();
        if (count > available) count = available;
        if (count > 0) std::memcpy(data, mData.get() + mPosition, count);
        mPosition += count;
        return count;
    }
    // Moves the position: origin 0 from the start, 1 from the position, 2 from
    // the end. A position before the start becomes 0; answers the new position.
    int64_t seek(int64_t offset, int origin);
    // The current position.
    size_t position() const { return mPosition; }
    // The number of bytes of content.
    size_t length() const { return mLength; }
    // Bytes between the position and the end of the content.
    size_t remaining() const { return mPosition < mLength ? mLength - mPosition : 0; }
    // Discards the content; the position returns to 0.
    void empty();
    // Replaces the content by `count` bytes and sets the position to 0.
    void assign(const void* data, size_t count);
    // Makes the content `count` bytes long with the position at 0 and answers
    // where the caller writes them (their values are undefined until then);
    // null when the storage cannot be made (the file is then empty). The
    // storage holds `room` bytes more past the content, which the caller may
    // overwrite too; they are not part of the content.
    uint8_t* prepare(size_t count, size_t room = 0);
    // The content.
    const uint8_t* data() const { return mData.get(); }
    // The storage size.
    size_t capacity() const { return mCapacity; }

private:
    // Makes the storage hold at least `bytes`, keeping the content; false when it cannot.
    bool reserveFor(size_t bytes);

    std::unique_ptr<uint8_t[]> mData;
    size_t mCapacity = 0;
    size_t mLength = 0;
    size_t mPosition = 0;
    size_t mGrowBytes;
};
