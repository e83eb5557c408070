#pragma once

#include "database/DbObjectId.h"
#include "database/RkDbObject.h"
#include "database/filer/RkDbFiler.h"

#include <cstdint>
#include <string>
#include <vector>

// A concrete database object with one field of its own, filed after the
// object fields: int16 version 1, int32 value.
class TestDbObject : public RkDbObject {
    HVRX_DECLARE_MEMBERS(TestDbObject)

public:
    TestDbObject() = default;
    explicit TestDbObject(int32_t value) : mValue(value) {}

    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override {
        Vand::ErrorStatus status = RkDbObject::fileOutFields(filer);
        if (status != Vand::eOk) return status;
        filer->writeInt16(1);
        filer->writeInt32(mValue);
        return filer->filerStatus();
    }
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override {
        Vand::ErrorStatus status = RkDbObject::fileInFields(filer);
        if (status != Vand::eOk) return status;
        int16_t version = 0;
        filer->readInt16(&version);
        filer->readInt32(&mValue);
        return filer->filerStatus();
    }

    int32_t mValue = 0;
};

// A runtime class that the class dictionary knows but that is no database object.
class TestNotAnObject : public HvRxObject {
    HVRX_DECLARE_MEMBERS(TestNotAnObject)
};

// The bytes of little-endian values, for golden byte arrays.
class ByteBuilder {
public:
    ByteBuilder& i16(int16_t v) { return put(static_cast<uint16_t>(v), 2); }
    ByteBuilder& u16(uint16_t v) { return put(v, 2); }
    ByteBuilder& i32(int32_t v) { return put(static_cast<uint32_t>(v), 4); }
    ByteBuilder& u32(uint32_t v) { return put(v, 4); }
    ByteBuilder& u64(uint64_t v) { return put(v, 8); }
    ByteBuilder& u8(uint8_t v) { return put(v, 1); }
    ByteBuilder& f64(double v);
    // uint64 count (NUL counted) and the UTF-16LE units of an ASCII or BMP text.
    ByteBuilder& str(const std::u16string& text);
    ByteBuilder& raw(const std::vector<uint8_t>& bytes) {
        mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    const std::vector<uint8_t>& bytes() const { return mBytes; }

private:
    ByteBuilder& put(uint64_t v, int count) {
        for (int i = 0; i < count; ++i) mBytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    std::vector<uint8_t> mBytes;
};

class RkDbFileMemFiler;
// The content of a memory filer.
std::vector<uint8_t> contentOf(const RkDbFileMemFiler& filer);
