#pragma once

#include "database/filer/RkDbFiler.h"
#include "database/filer/RkMemFile.h"

// The binary encoding shared by the file filer and the memory filer: every
// primitive as little-endian bytes over a raw byte channel that the derived
// filer provides.
class MUROVANTEX_API RkDbByteFiler : public RkDbFiler {
public:
    using RkDbFiler::readString;

    // The largest string, in UTF-16 units, that a read accepts when the
    // bytes that remain are not known; otherwise they bound it.
    static constexpr uint64_t kMaxStringUnits = 16u * 1024u * 1024u;

    Vand::ErrorStatus readObjectId(DbObjectId* id) override;
    Vand::ErrorStatus writeObjectId(const DbObjectId& id) override;
    Vand::ErrorStatus readChar(wchar_t* value) override;
    Vand::ErrorStatus writeChar(wchar_t value) override;
    Vand::ErrorStatus readString(wchar_t* buffer, size_t capacity) override;
    Vand::ErrorStatus writeString(const wchar_t* text) override;
    Vand::ErrorStatus readInt32(int32_t* value) override;
    Vand::ErrorStatus writeInt32(int32_t value) override;
    Vand::ErrorStatus readInt16(int16_t* value) override;
    Vand::ErrorStatus writeInt16(int16_t value) override;
    Vand::ErrorStatus readUInt32(uint32_t* value) override;
    Vand::ErrorStatus writeUInt32(uint32_t value) override;
    Vand::ErrorStatus readUInt64(uint64_t* value) override;
    Vand::ErrorStatus writeUInt64(uint64_t value) override;
    Vand::ErrorStatus readUInt16(uint16_t* value) override;
    Vand::ErrorStatus writeUInt16(uint16_t value) override;
    Vand::ErrorStatus readUInt8(uint8_t* value) override;
    Vand::ErrorStatus writeUInt8(uint8_t value) override;
    Vand::ErrorStatus readBoolean(int32_t* value) override;
    Vand::ErrorStatus writeBoolean(int32_t value) override;
    Vand::ErrorStatus readBool(bool* value) override;
    Vand::ErrorStatus writeBool(bool value) override;
    Vand::ErrorStatus readDouble(double* value) override;
    Vand::ErrorStatus writeDouble(double value) override;
    Vand::ErrorStatus readPoint3d(RkGePoint* point) override;
    Vand::ErrorStatus readDriverPathPoint(RkGeDriverPathPoint* point) override;
    Vand::ErrorStatus readBytes(void* data, uint32_t count) override;
    Vand::ErrorStatus writeBytes(const void* data, uint32_t count) override;

protected:
    // `memorySource`, when given, is the memory file that holds all of the
    // filer's bytes for its whole life: values are then taken from it in
    // place, without a call through readRaw for each (objects are filed in
    // value by value, several times per record).
    explicit RkDbByteFiler(RkMemFile* memorySource = nullptr) : mMemorySource(memorySource) {}

    // Reads exactly `count` bytes; false (nothing consumed) when they are not all there.
    virtual bool readRaw(void* data, size_t count) = 0;
    // Writes `count` bytes.
    virtual void writeRaw(const void* data, size_t count) = 0;
    // Moves the read position forward by `count` bytes, at most to the end.
    virtual void skipRaw(size_t count) = 0;

    // Reads `count` bytes or marks the filer failed (nothing consumed then).
    bool readChecked(void* data, size_t count) {
        if (!mMemorySource) return readThroughChannel(data, count);
        if (mMemorySource->remaining() < count) {
            mStatus = Vand::eInvalidInput;
            return false;
        }
        mMemorySource->read(data, count);
        return true;
    }

private:
    // readChecked through readRaw.
    bool readThroughChannel(void* data, size_t count);

    RkMemFile* mMemorySource;
};
