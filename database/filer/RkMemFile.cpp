/*
 * Keeps a growing byte buffer with a content length and a position that move independently.
 * Writing and prepare both obtain storage through reserveFor, but write throws when memory runs
 * out while prepare returns null.
 */
#include "database/filer/RkMemFile.h"

#include <cstring>
#include <new>

// A grow size of 0 would make reserveFor divide by zero.
RkMemFile::RkMemFile(size_t growBytes) : mGrowBytes(growBytes == 0 ? 1 : growBytes) {}

bool RkMemFile::reserveFor(size_t bytes) {
    if (bytes <= mCapacity) return true;
    // With capacity 1024 and grow size 1024, a request for 5000 bytes exceeds the doubled 2048 and
    // is rounded up to 5120.
    size_t wanted = bytes > mCapacity * 2 ? bytes : mCapacity * 2;
    size_t steps = (wanted + mGrowBytes - 1) / mGrowBytes;
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[steps * mGrowBytes]);
    if (!grown) return false;
    if (mLength > 0) std::memcpy(grown.get(), mData.get(), mLength);
    // Frees the old block, so pointers taken from data() or prepare() earlier become invalid.
    mData = std::move(grown);
    mCapacity = steps * mGrowBytes;
    return true;
}

void RkMemFile::write(const void* data, size_t count) {
    if (count == 0) return;
    size_t end = mPosition + count;
    if (!reserveFor(end)) throw std::bad_alloc();
    // A position beyond the content leaves zeros in between.
    if (mPosition > mLength) std::memset(mData.get() + mLength, 0, mPosition - mLength);
    std::memcpy(mData.get() + mPosition, data, count);
    mPosition = end;
    if (end > mLength) mLength = end;
}

int64_t RkMemFile::seek(int64_t offset, int origin) {
    int64_t base = 0;
    if (origin == 1) base = static_cast<int64_t>(mPosition);
    if (origin == 2) base = static_cast<int64_t>(mLength);
    int64_t target = base + offset;
    if (target < 0) target = 0;
    mPosition = static_cast<size_t>(target);
    return target;
}

void RkMemFile::empty() {
    mLength = 0;
    mPosition = 0;
}

void RkMemFile::assign(const void* data, size_t count) {
    uint8_t* target = prepare(count);
    if (target && count > 0) std::memcpy(target, data, count);
}

uint8_t* RkMemFile::prepare(size_t count, size_t room) {
    empty();
    const size_t storage = count + room;
    // The first test catches a sum that wrapped around. Asking for at least one byte keeps null as
    // a sign of failure only, even for empty content.
    if (storage < count || !reserveFor(storage == 0 ? 1 : storage)) return nullptr;
    mLength = count;
    return mData.get();
}
