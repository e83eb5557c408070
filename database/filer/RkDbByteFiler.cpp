#include "database/filer/RkDbByteFiler.h"

#include "database/RkGeDriverPathPoint.h"
#include "geometry/RkGePoint.h"

#include <cstring>
#include <cwchar>
#include <type_traits>
#include <string>
#include <vector>

namespace {

template <typename T>
void encodeLittleEndian(T value, uint8_t* bytes) {
    using U = std::make_unsigned_t<T>;
    U bits = static_cast<U>(value);
    for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
}

template <typename T>
T decodeLittleEndian(const uint8_t* bytes) {
    using U = std::make_unsigned_t<T>;
    U bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<U>(static_cast<U>(bytes[i]) << (8 * i));
    return static_cast<T>(bits);
}

}  // namespace

bool RkDbByteFiler::readChecked(void* data, size_t count) {
    if (readRaw(data, count)) return true;
    mStatus = Vand::eInvalidInput;
    return false;
}

#define DEFINE_INTEGER_IO(NAME, TYPE)                                 \
    Vand::ErrorStatus RkDbByteFiler::read##NAME(TYPE* value) {        \
        uint8_t bytes[sizeof(TYPE)];                                  \
        if (readChecked(bytes, sizeof bytes) && value)                \
            *value = decodeLittleEndian<TYPE>(bytes);                 \
        return Vand::eOk;                                             \
    }                                                                 \
    Vand::ErrorStatus RkDbByteFiler::write##NAME(TYPE value) {        \
        uint8_t bytes[sizeof(TYPE)];                                  \
        encodeLittleEndian<TYPE>(value, bytes);                       \
        writeRaw(bytes, sizeof bytes);                                \
        return Vand::eOk;                                             \
    }

DEFINE_INTEGER_IO(Int32, int32_t)
DEFINE_INTEGER_IO(Int16, int16_t)
DEFINE_INTEGER_IO(UInt32, uint32_t)
DEFINE_INTEGER_IO(UInt64, uint64_t)
DEFINE_INTEGER_IO(UInt16, uint16_t)
DEFINE_INTEGER_IO(UInt8, uint8_t)
DEFINE_INTEGER_IO(Boolean, int32_t)

#undef DEFINE_INTEGER_IO

Vand::ErrorStatus RkDbByteFiler::readObjectId(DbObjectId* id) {
    int32_t value = 0;
    uint8_t bytes[4];
    if (!readChecked(bytes, sizeof bytes)) return Vand::eOk;
    value = decodeLittleEndian<int32_t>(bytes);
    if (id) id->setFromIntId(value);
    return Vand::eOk;
}

Vand::ErrorStatus RkDbByteFiler::writeObjectId(const DbObjectId& id) { return writeInt32(id.asIntId()); }

Vand::ErrorStatus RkDbByteFiler::readChar(wchar_t* value) {
    uint16_t unit = 0;
    uint8_t bytes[2];
    if (!readChecked(bytes, sizeof bytes)) return Vand::eOk;
    unit = decodeLittleEndian<uint16_t>(bytes);
    if (value) *value = static_cast<wchar_t>(unit);
    return Vand::eOk;
}

Vand::ErrorStatus RkDbByteFiler::writeChar(wchar_t value) {
    return writeUInt16(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
}

namespace {

// Strings of the files are short (names, paths): their units are read into
// a buffer on the stack, longer ones into one on the heap.
constexpr size_t kStackStringBytes = 512;

// Decodes UTF-16LE units up to the first NUL into `buffer` of `capacity`
// characters, NUL included, as platform::utf16ToWide would (a lone surrogate
// becomes '?'), cutting the text to capacity - 1 characters.
void decodeUnits(const uint8_t* bytes, size_t units, wchar_t* buffer, size_t capacity) {
    auto unitAt = [bytes](size_t i) { return static_cast<char16_t>(decodeLittleEndian<uint16_t>(bytes + i * 2)); };
    size_t end = 0;
    while (end < units && unitAt(end) != 0) ++end;
    size_t count = 0;
    for (size_t i = 0; i < end && count + 1 < capacity; ++i) {
        const char16_t unit = unitAt(i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < end && unitAt(i + 1) >= 0xDC00 && unitAt(i + 1) <= 0xDFFF) {
            buffer[count++] = static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            buffer[count++] = L'?';
        } else {
            buffer[count++] = static_cast<wchar_t>(unit);
        }
    }
    buffer[count] = L'\0';
}

}  // namespace

Vand::ErrorStatus RkDbByteFiler::readString(wchar_t* buffer, size_t capacity) {
    uint8_t countBytes[8];
    if (!readChecked(countBytes, sizeof countBytes)) return Vand::eOk;
    uint64_t units = decodeLittleEndian<uint64_t>(countBytes);
    int64_t remaining = remainingBytes();
    bool fits = units <= kMaxStringUnits && (remaining < 0 || units * 2 <= static_cast<uint64_t>(remaining));
    if (!fits) {
        // A count that the data cannot hold: the rest is not a string of ours.
        skipRaw(remaining < 0 ? 0 : static_cast<size_t>(remaining));
        setFilerStatus(Vand::eInvalidInput);
        return Vand::eOk;
    }
    const size_t byteCount = static_cast<size_t>(units) * 2;
    uint8_t onStack[kStackStringBytes];
    std::vector<uint8_t> onHeap;
    uint8_t* bytes = onStack;
    if (byteCount > sizeof onStack) {
        onHeap.resize(byteCount);
        bytes = onHeap.data();
    }
    if (!readChecked(bytes, byteCount)) return Vand::eOk;
    if (!buffer || capacity == 0) return Vand::eOk;
    decodeUnits(bytes, static_cast<size_t>(units), buffer, capacity);
    return Vand::eOk;
}

Vand::ErrorStatus RkDbByteFiler::writeString(const wchar_t* text) {
    // Encoded as platform::wideToUtf16 does: a character beyond UTF-16 or a
    // surrogate code point becomes '?'.
    const std::wstring_view wide = text ? std::wstring_view(text) : std::wstring_view();
    size_t units = 0;
    for (wchar_t c : wide) units += static_cast<char32_t>(c) >= 0x10000 && static_cast<char32_t>(c) <= 0x10FFFF ? 2 : 1;
    writeUInt64(static_cast<uint64_t>(units) + 1);
    uint8_t onStack[kStackStringBytes];
    std::vector<uint8_t> onHeap;
    const size_t byteCount = (units + 1) * 2;
    uint8_t* bytes = onStack;
    if (byteCount > sizeof onStack) {
        onHeap.resize(byteCount);
        bytes = onHeap.data();
    }
    uint8_t* out = bytes;
    auto put = [&out](char32_t unit) {
        encodeLittleEndian<uint16_t>(static_cast<uint16_t>(unit), out);
        out += 2;
    };
    for (wchar_t c : wide) {
        char32_t code = static_cast<char32_t>(c);
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            put(u'?');
        } else if (code >= 0x10000) {
            code -= 0x10000;
            put(0xD800 + (code >> 10));
            put(0xDC00 + (code & 0x3FF));
        } else {
            put(code);
        }
    }
    put(0);
    writeRaw(bytes, byteCount);
    return Vand::eOk;
}

Vand::ErrorStatus RkDbByteFiler::readBool(bool* value) {
    uint8_t byte = 0;
    if (readChecked(&byte, 1) && value) *value = byte != 0;
    return Vand::eOk;
}

Vand::ErrorStatus RkDbByteFiler::writeBool(bool value) {
    uint8_t byte = value ? 1 : 0;
    writeRaw(&byte, 1);
    return Vand::eOk;
}

Vand::ErrorStatus RkDbByteFiler::readDouble(double* value) {
    uint8_t bytes[8];
    if (!readChecked(bytes, sizeof bytes)) return Vand::eOk;
    uint64_t bits = decodeLittleEndian<uint64_t>(bytes);
    if (value) std::memcpy(value, &bits, sizeof bits);
    return Vand::eOk;
}

Vand::ErrorStatus RkDbByteFiler::writeDouble(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return writeUInt64(bits);
}

Vand::ErrorStatus RkDbByteFiler::readPoint3d(RkGePoint* point) {
    double values[3] = {0.0, 0.0, 0.0};
    if (remainingBytes() >= 0 && remainingBytes() < 24) {
        setFilerStatus(Vand::eInvalidInput);
        return Vand::eOk;
    }
    for (double& value : values) readDouble(&value);
    if (point) point->set(values[0], values[1], values[2]);
    return Vand::eOk;
}

Vand::ErrorStatus RkDbByteFiler::readDriverPathPoint(RkGeDriverPathPoint* point) {
    if (remainingBytes() >= 0 && remainingBytes() < 64) {
        setFilerStatus(Vand::eInvalidInput);
        return Vand::eOk;
    }
    double values[8] = {};
    for (double& value : values) readDouble(&value);
    if (point) point->set(values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7]);
    return Vand::eOk;
}

Vand::ErrorStatus RkDbByteFiler::readBytes(void* data, uint32_t count) {
    if (count == 0) return Vand::eOk;
    if (!data) {
        skipRaw(count);
        return Vand::eOk;
    }
    readChecked(data, count);
    return Vand::eOk;
}

Vand::ErrorStatus RkDbByteFiler::writeBytes(const void* data, uint32_t count) {
    if (data && count > 0) writeRaw(data, count);
    return Vand::eOk;
}
