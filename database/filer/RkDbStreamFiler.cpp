/*
 * Moves values as wide text through the controller's stream, with extract and insert doing the
 * work for the scalar types. The methods return eOk in every case; a failed read shows only in
 * mStatus, which the composite reads check before they store a result. The text carries no type
 * tags, so values must be read in the order they were written. Without a stream nothing is
 * transferred and no failure is recorded.
 */
#include "database/filer/RkDbStreamFiler.h"

#include "database/RkGeDriverPathPoint.h"
#include "geometry/RkGePoint.h"

#include <cwchar>
#include <string>

HVRX_DEFINE_CONCRETE_CLASS(RkDbStreamFiler, RkDbFiler, 1)

RkDbStreamFiler::RkDbStreamFiler() : mController(new HvDbFilerController()) {}

RkDbStreamFiler::~RkDbStreamFiler() { delete mController; }

// Consumes one value even when the target is null, so a caller can skip a value and stay in step
// with the text.
template <typename T>
Vand::ErrorStatus RkDbStreamFiler::extract(T* value) {
    std::wiostream* stream = mController->mStream;
    if (!stream) return Vand::eOk;
    // A failed numeric extraction can still store a value, so it goes into a local and the
    // caller's target keeps its old content.
    T read{};
    if (*stream >> read) {
        if (value) *value = read;
    } else {
        mStatus = Vand::eInvalidInput;
    }
    return Vand::eOk;
}

template <typename T>
Vand::ErrorStatus RkDbStreamFiler::insert(const T& value) {
    if (mController->mStream) *mController->mStream << value << L"\n";
    return Vand::eOk;
}

Vand::ErrorStatus RkDbStreamFiler::readObjectId(DbObjectId* id) {
    int32_t value = 0;
    // The status may already hold an earlier failure. Clearing it for the moment lets the check
    // below judge this extraction alone.
    Vand::ErrorStatus before = mStatus;
    mStatus = Vand::eOk;
    extract(&value);
    if (mStatus == Vand::eOk && id) id->setFromIntId(value);
    // Success puts the earlier status back, so one good read does not hide a previous failure; a
    // new failure stays.
    if (mStatus == Vand::eOk) mStatus = before;
    return Vand::eOk;
}

Vand::ErrorStatus RkDbStreamFiler::writeObjectId(const DbObjectId& id) { return insert(id.asIntId()); }

Vand::ErrorStatus RkDbStreamFiler::readString(wchar_t* buffer, size_t capacity) {
    std::wiostream* stream = mController->mStream;
    if (!stream) return Vand::eOk;
    uint64_t count = 0;
    std::wstring word;
    if (!(*stream >> count >> word)) {
        mStatus = Vand::eInvalidInput;
        return Vand::eOk;
    }
    // The count and the word are consumed by now, so a call without a usable buffer skips the
    // string.
    if (!buffer || capacity == 0) return Vand::eOk;
    // One place is kept for the terminator: with capacity 4, the word abcdef is cut to abc.
    size_t length = word.size() < capacity - 1 ? word.size() : capacity - 1;
    std::wmemcpy(buffer, word.data(), length);
    buffer[length] = L'\0';
    return Vand::eOk;
}

Vand::ErrorStatus RkDbStreamFiler::writeString(const wchar_t* text) {
    std::wstring value = text ? text : L"";
    // The count includes a terminator that is not written: abc goes out as 4, then abc.
    insert(static_cast<uint64_t>(value.size()) + 1);
    return insert(value);
}

Vand::ErrorStatus RkDbStreamFiler::readInt32(int32_t* value) { return extract(value); }
Vand::ErrorStatus RkDbStreamFiler::writeInt32(int32_t value) { return insert(value); }
Vand::ErrorStatus RkDbStreamFiler::readInt16(int16_t* value) { return extract(value); }
Vand::ErrorStatus RkDbStreamFiler::writeInt16(int16_t value) { return insert(value); }
Vand::ErrorStatus RkDbStreamFiler::readUInt32(uint32_t* value) { return extract(value); }
Vand::ErrorStatus RkDbStreamFiler::writeUInt32(uint32_t value) { return insert(value); }
Vand::ErrorStatus RkDbStreamFiler::readUInt64(uint64_t* value) { return extract(value); }
Vand::ErrorStatus RkDbStreamFiler::writeUInt64(uint64_t value) { return insert(value); }
Vand::ErrorStatus RkDbStreamFiler::readUInt16(uint16_t* value) { return extract(value); }
Vand::ErrorStatus RkDbStreamFiler::writeUInt16(uint16_t value) { return insert(value); }
Vand::ErrorStatus RkDbStreamFiler::readBoolean(int32_t* value) { return extract(value); }
Vand::ErrorStatus RkDbStreamFiler::writeBoolean(int32_t value) { return insert(value); }
Vand::ErrorStatus RkDbStreamFiler::readDouble(double* value) { return extract(value); }
Vand::ErrorStatus RkDbStreamFiler::writeDouble(double value) { return insert(value); }

Vand::ErrorStatus RkDbStreamFiler::readUInt8(uint8_t* value) {
    // As a number, not as a character.
    unsigned int read = 0;
    // Same save and restore of the status as in readObjectId.
    Vand::ErrorStatus before = mStatus;
    mStatus = Vand::eOk;
    extract(&read);
    if (mStatus == Vand::eOk && value) *value = static_cast<uint8_t>(read);
    if (mStatus == Vand::eOk) mStatus = before;
    return Vand::eOk;
}

Vand::ErrorStatus RkDbStreamFiler::writeUInt8(uint8_t value) { return insert(static_cast<unsigned int>(value)); }

Vand::ErrorStatus RkDbStreamFiler::readBool(bool* value) { return extract(value); }

// Written as a number, whatever the stream's boolalpha setting.
Vand::ErrorStatus RkDbStreamFiler::writeBool(bool value) { return insert(value ? 1 : 0); }

Vand::ErrorStatus RkDbStreamFiler::readPoint3d(RkGePoint* point) {
    double values[3] = {0.0, 0.0, 0.0};
    for (double& value : values) readDouble(&value);
    // Unlike readObjectId, a failure from before this call also leaves the point untouched, though
    // its three values are still consumed.
    if (point && mStatus == Vand::eOk) point->set(values[0], values[1], values[2]);
    return Vand::eOk;
}

Vand::ErrorStatus RkDbStreamFiler::readDriverPathPoint(RkGeDriverPathPoint* point) {
    double values[8] = {};
    for (double& value : values) readDouble(&value);
    if (point && mStatus == Vand::eOk)
        point->set(values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7]);
    return Vand::eOk;
}

Vand::ErrorStatus RkDbStreamFiler::seek(int32_t offset, int origin) {
    if (!mController->mFile) return Vand::eOk;
    // Any origin other than 1 or 2 counts from the start of the file.
    int whence = origin == 1 ? SEEK_CUR : (origin == 2 ? SEEK_END : SEEK_SET);
    std::fseek(mController->mFile, offset, whence);
    return Vand::eOk;
}

int32_t RkDbStreamFiler::tell() const {
    if (!mController->mFile) return 0;
    return static_cast<int32_t>(std::ftell(mController->mFile));
}
