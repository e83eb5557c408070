/*
 * Turns integers, characters, strings, doubles and points into little-endian bytes and back,
 * whatever byte order the processor has. Typed reads fetch their bytes with readChecked and decode
 * them only when that succeeds; typed writes encode into a local buffer and hand it to writeRaw.
 * The typed methods return eOk even when a read comes up short, so a caller has to look at the
 * filer's status to learn of bad data. Nothing in the bytes tells one type from another, so reads
 * must follow the order and widths of the writes.
 */
#include "database/filer/RkDbByteFiler.h"

#include "database/RkGeDriverPathPoint.h"
#include "geometry/RkGePoint.h"
#include "platform/os/TextCodec.h"

#include <cstring>
#include <cwchar>
#include <type_traits>
#include <string>
#include <vector>

namespace {

// Lowest byte first: the uint16_t 0x1234 becomes 34 12, and the int32_t -2 becomes FE FF FF FF.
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
    // The byte is widened to U before the shift: as a plain int, a byte of 0x80 or more shifted by
    // 24 would reach the sign bit, and the shifts of a 64-bit value would exceed int's width. The
    // outer cast brings 16-bit types back from int.
    for (size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<U>(static_cast<U>(bytes[i]) << (8 * i));
    return static_cast<T>(bits);
}

}  // namespace

// A short read is recorded in mStatus as well as returned, since the typed reads do not pass the
// failure on in their own result.
bool RkDbByteFiler::readThroughChannel(void* data, size_t count) {
    if (readRaw(data, count)) return true;
    mStatus = Vand::eInvalidInput;
    return false;
}

// TYPE alone sets the width in the data. A failed read leaves *value as it was, and a null value
// still consumes the bytes, which skips the field.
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

// Boolean takes four bytes here, unlike the single byte of readBool and writeBool, so the two
// pairs cannot be mixed.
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

// Two bytes go out however wide wchar_t is, matching the single unit that readChar takes back.
Vand::ErrorStatus RkDbByteFiler::writeChar(wchar_t value) {
    return writeUInt16(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
}

namespace {

// Strings of the files are short (names, paths): their units are handled in
// buffers on the stack, longer ones in buffers on the heap.
constexpr size_t kStackStringUnits = 256;

}  // namespace

// Reads a 64-bit count of UTF-16 units, then the units, as writeString lays them out. When the
// count is refused or the bytes run short, the buffer is left untouched, without even a
// terminator.
Vand::ErrorStatus RkDbByteFiler::readString(wchar_t* buffer, size_t capacity) {
    uint8_t countBytes[8];
    if (!readChecked(countBytes, sizeof countBytes)) return Vand::eOk;
    uint64_t units = decodeLittleEndian<uint64_t>(countBytes);
    int64_t remaining = remainingBytes();
    // The bytes left bound the string when they are known: the text of a
    // large project's classification is longer than the fixed bound, which
    // is for reads that cannot tell how much is left.
    const bool fits = remaining >= 0 ? units <= static_cast<uint64_t>(remaining) / 2 : units <= kMaxStringUnits;
    // With 10 bytes left, at most 5 units fit. Halving the remainder, rather than doubling the
    // count, keeps a huge count from overflowing and passing the test.
    if (!fits) {
        // A count that the data cannot hold: the rest is not a string of ours.
        skipRaw(remaining < 0 ? 0 : static_cast<size_t>(remaining));
        setFilerStatus(Vand::eInvalidInput);
        return Vand::eOk;
    }
    const size_t unitCount = static_cast<size_t>(units);
    uint8_t bytesOnStack[kStackStringUnits * 2];
    char16_t textOnStack[kStackStringUnits];
    std::vector<uint8_t> bytesOnHeap;
    std::vector<char16_t> textOnHeap;
    uint8_t* bytes = bytesOnStack;
    char16_t* text = textOnStack;
    if (unitCount > kStackStringUnits) {
        bytesOnHeap.resize(unitCount * 2);
        textOnHeap.resize(unitCount);
        bytes = bytesOnHeap.data();
        text = textOnHeap.data();
    }
    // All counted units are consumed before the search for a zero, so the next field starts at the
    // right place even when the text ends early.
    if (!readChecked(bytes, unitCount * 2)) return Vand::eOk;
    size_t length = 0;
    for (; length < unitCount; ++length) {
        text[length] = static_cast<char16_t>(decodeLittleEndian<uint16_t>(bytes + length * 2));
        if (text[length] == 0) break;
    }
    // A null buffer skips the string; ruling out a capacity of 0 keeps capacity - 1 below from
    // wrapping around.
    if (!buffer || capacity == 0) return Vand::eOk;
    // Decoded straight into the caller's buffer (a string is read for every
    // record's class and layer), cut to the buffer.
    const size_t count = platform::utf16ToWideInto(std::u16string_view(text, length), buffer, capacity - 1);
    buffer[count] = L'\0';
    return Vand::eOk;
}

// The count includes the terminating zero: "ab" is written as the count 3 and 61 00 62 00 00 00,
// 14 bytes in all. Null is written like an empty string.
Vand::ErrorStatus RkDbByteFiler::writeString(const wchar_t* text) {
    std::u16string units = platform::wideToUtf16(text ? std::wstring_view(text) : std::wstring_view());
    writeUInt64(static_cast<uint64_t>(units.size()) + 1);
    const size_t byteCount = (units.size() + 1) * 2;
    uint8_t onStack[kStackStringUnits * 2];
    std::vector<uint8_t> onHeap;
    uint8_t* bytes = onStack;
    // 255 units and their terminator make 512 bytes, the most that stays on the stack.
    if (byteCount > sizeof onStack) {
        onHeap.resize(byteCount);
        bytes = onHeap.data();
    }
    for (size_t i = 0; i < units.size(); ++i) encodeLittleEndian<uint16_t>(units[i], bytes + i * 2);
    encodeLittleEndian<uint16_t>(0, bytes + units.size() * 2);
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

// The value travels as its 64-bit pattern, copied with memcpy because reading a double through an
// integer pointer would break the aliasing rules.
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
    // Three doubles take 24 bytes. When fewer are known to be left, none is consumed and the point
    // keeps its value; when the remainder is unknown, a coordinate that cannot be read stays 0.0.
    if (remainingBytes() >= 0 && remainingBytes() < 24) {
        setFilerStatus(Vand::eInvalidInput);
        return Vand::eOk;
    }
    for (double& value : values) readDouble(&value);
    if (point) point->set(values[0], values[1], values[2]);
    return Vand::eOk;
}

Vand::ErrorStatus RkDbByteFiler::readDriverPathPoint(RkGeDriverPathPoint* point) {
    // The same test as in readPoint3d, for eight doubles of 8 bytes.
    if (remainingBytes() >= 0 && remainingBytes() < 64) {
        setFilerStatus(Vand::eInvalidInput);
        return Vand::eOk;
    }
    double values[8] = {};
    for (double& value : values) readDouble(&value);
    if (point) point->set(values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7]);
    return Vand::eOk;
}

// No count is stored with the bytes, so the caller must already know it. Null data still moves
// past them.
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
