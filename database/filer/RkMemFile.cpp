#include "database/filer/RkMemFile.h"

#include <cstring>

RkMemFile::RkMemFile(size_t growBytes) : mGrowBytes(growBytes == 0 ? 1 : growBytes) {}

void RkMemFile::reserveFor(size_t bytes) {
    if (bytes <= mContent.capacity()) return;
    size_t steps = (bytes + mGrowBytes - 1) / mGrowBytes;
    mContent.reserve(steps * mGrowBytes);
}

void RkMemFile::write(const void* data, size_t count) {
    if (count == 0) return;
    size_t end = mPosition + count;
    reserveFor(end);
    if (end > mContent.size()) mContent.resize(end);
    std::memcpy(mContent.data() + mPosition, data, count);
    mPosition = end;
}

size_t RkMemFile::read(void* data, size_t count) {
    size_t available = remaining();
    if (count > available) count = available;
    if (count > 0) std::memcpy(data, mContent.data() + mPosition, count);
    mPosition += count;
    return count;
}

int64_t RkMemFile::seek(int64_t offset, int origin) {
    int64_t base = 0;
    if (origin == 1) base = static_cast<int64_t>(mPosition);
    if (origin == 2) base = static_cast<int64_t>(mContent.size());
    int64_t target = base + offset;
    if (target < 0) target = 0;
    mPosition = static_cast<size_t>(target);
    return target;
}

void RkMemFile::empty() {
    mContent.clear();
    mPosition = 0;
}

void RkMemFile::assign(const void* data, size_t count) {
    mContent.clear();
    reserveFor(count);
    if (count > 0) mContent.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + count);
    mPosition = 0;
}
