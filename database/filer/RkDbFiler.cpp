/*
 * Builds the compound transfers on the virtual primitives of the derived filers. The two
 * ThroughFiler methods are the slower paths behind the inline readWhole and readReservedWords,
 * taken when these cannot read from the memory file directly.
 */
#include "database/filer/RkDbFiler.h"

#include "database/RkGeDriverPathPoint.h"
#include "geometry/RkGePoint.h"

#include <iterator>
#include <vector>

HVRX_DEFINE_ABSTRACT_CLASS(RkDbFiler, HvRxObject)

Vand::ErrorStatus RkDbFiler::readString(std::wstring& text, size_t maxChars) {
    // Names and headers fit the buffer on the stack; longer limits take one on the heap.
    wchar_t onStack[256];
    std::vector<wchar_t> onHeap;
    wchar_t* buffer = onStack;
    // The NUL needs a slot: 255 characters still fit the stack, 256 go to the heap.
    if (maxChars + 1 > std::size(onStack)) {
        onHeap.resize(maxChars + 1);
        buffer = onHeap.data();
    }
    // Gives an empty text if the read leaves the buffer untouched.
    buffer[0] = L'\0';
    bool wasFailed = filerStatus() != Vand::eOk;
    Vand::ErrorStatus status = readString(buffer, maxChars + 1);
    // Only a failure that began in this read keeps the old text; on an already failed filer the
    // buffer is still assigned.
    if (!wasFailed && filerStatus() != Vand::eOk) return status;
    text.assign(buffer);
    return status;
}

bool RkDbFiler::readWholeThroughFiler(void* bytes, uint32_t count) {
    // An unknown remainder of -1 also answers false here.
    if (filerStatus() != Vand::eOk || remainingBytes() < static_cast<int64_t>(count)) return false;
    readBytes(bytes, count);
    return filerStatus() == Vand::eOk;
}

void RkDbFiler::readReservedWordsThroughFiler(int count) {
    // Every object read has such words, and every value read is a call.
    constexpr int kBlockWords = 16;
    if (count > 0 && count <= kBlockWords && remainingBytes() >= 2 * static_cast<int64_t>(count)) {
        uint8_t words[2 * kBlockWords];
        readBytes(words, static_cast<uint32_t>(2 * count));
        return;
    }
    int16_t reserved = 0;
    for (int i = 0; i < count; ++i) readInt16(&reserved);
}

Vand::ErrorStatus RkDbFiler::writePoint3d(const RkGePoint& point) {
    writeDouble(point.x);
    writeDouble(point.y);
    writeDouble(point.z);
    return Vand::eOk;
}

Vand::ErrorStatus RkDbFiler::writeDriverPathPoint(const RkGeDriverPathPoint& point) {
    for (int i = 0; i < 8; ++i) writeDouble(point.value(i));
    return Vand::eOk;
}
