#pragma once

#include "database/DbObjectId.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbEntity.h"
#include "database/HvDbSymbolTable.h"
#include "database/RkDbExtents.h"
#include "database/RkGiGeometry.h"
#include "database/RkGiWorldDraw.h"
#include "database/RkGsUtils.h"
#include "database/RkDbObject.h"
#include "database/filer/RkDbFiler.h"

#include <cstdint>
#include <filesystem>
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

// A shape that draws one box and files one int32 after the shape fields.
class TestShape : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(TestShape)

public:
    TestShape() = default;
    int subWorldDraw(RkGiWorldDraw* draw) override {
        draw->worldGeometry()->box(RkGePoint(0, 0, 0), 1, 1, 1, 0);
        return 7;
    }
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override {
        Vand::ErrorStatus status = HvShapeSymbol::fileOutFields(filer);
        if (status != Vand::eOk) return status;
        filer->writeInt32(mValue);
        return filer->filerStatus();
    }
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override {
        Vand::ErrorStatus status = HvShapeSymbol::fileInFields(filer);
        if (status != Vand::eOk) return status;
        filer->readInt32(&mValue);
        return filer->filerStatus();
    }
    int32_t mValue = 0;
};

// An entity with bounds of its own, set by the test.
class TestBoxEntity : public RkDbEntity {
    HVRX_DECLARE_MEMBERS(TestBoxEntity)

public:
    TestBoxEntity() = default;
    TestBoxEntity(const RkGePoint& low, const RkGePoint& high) : mBox(low, high), mHasBox(true) {}
    int subWorldDraw(RkGiWorldDraw* draw) override {
        draw->worldGeometry()->signBase(RkGePoint(0, 0, 0));
        return 1;
    }
    RkDbExtents mBox;
    bool mHasBox = false;

protected:
    bool subGetBounds(RkDbExtents& extents) const override {
        if (mHasBox) extents = mBox;
        return mHasBox;
    }
};

// An entity that files an int16 version, an int32 value and a point after
// the entity fields. A version other than 1 in the data answers eNewerVersion.
class TestModelEntity : public RkDbEntity {
    HVRX_DECLARE_MEMBERS(TestModelEntity)

public:
    TestModelEntity() { ++sLiving; }
    TestModelEntity(int32_t value, const RkGePoint& at) : mValue(value), mAt(at) { ++sLiving; }
    ~TestModelEntity() override { --sLiving; }
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override {
        Vand::ErrorStatus status = RkDbEntity::fileOutFields(filer);
        if (status != Vand::eOk) return status;
        filer->writeInt16(mVersion);
        filer->writeInt32(mValue);
        filer->writePoint3d(mAt);
        return filer->filerStatus();
    }
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override {
        Vand::ErrorStatus status = RkDbEntity::fileInFields(filer);
        if (status != Vand::eOk) return status;
        int16_t version = 0;
        filer->readInt16(&version);
        if (version != 1) return Vand::eNewerVersion;
        filer->readInt32(&mValue);
        filer->readPoint3d(&mAt);
        return filer->filerStatus();
    }
    // Counts the calls of the relevance step that a read runs for every entity it gives back.
    Vand::ErrorStatus relevance() override {
        ++mRelevanceCalls;
        return RkDbEntity::relevance();
    }
    using RkDbEntity::relevance;
    int16_t mVersion = 1;
    int32_t mValue = 0;
    RkGePoint mAt;
    int mRelevanceCalls = 0;
    // How many of these entities exist: a test sees by it that a read gave back what it made.
    static inline int sLiving = 0;

protected:
    bool subGetBounds(RkDbExtents& extents) const override {
        extents.set(mAt, RkGePoint(mAt.x + 1, mAt.y + 1, mAt.z + 1));
        return true;
    }
};

// A concrete symbol table and record for the table tests.
class TestTableRecord : public HvDbSymbolTableRecord {
    HVRX_DECLARE_MEMBERS(TestTableRecord)

public:
    TestTableRecord() = default;
    explicit TestTableRecord(const wchar_t* name) { setName(name); }
};

class TestTable : public HvDbSymbolTable {
    HVRX_DECLARE_MEMBERS(TestTable)

public:
    TestTable() = default;
};

// Graphics utilities that only keep the file version.
class FakeGsUtils : public RkGsUtils {
public:
    RkGiImageOperate* GetImageOperate() override { return nullptr; }
    CStatusControl* GetStatusHandlesControl() override { return nullptr; }
    int GetFileVersion() override { return mVersion; }
    void SetFileVersion(int version) override { mVersion = version; }
    int mVersion = 0;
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

// A database without tables, dictionary or handed-out ids, for tests that
// build the containers they need themselves.
class BareDatabase : public HvDbDatabase {
public:
    BareDatabase();
};

class HvDbBlockTableRecord;
// The database's "*Model3D" record, or null.
HvDbBlockTableRecord* modelSpace(HvDbDatabase& db);
// The values of the TestModelEntity entities of the database's model space, in order.
std::vector<int32_t> modelValues(HvDbDatabase& db);

// The whole content of a file (empty when it cannot be read).
std::vector<uint8_t> readFileBytes(const std::filesystem::path& file);
// Writes `bytes` as the whole content of a file.
void writeFileBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);
