#pragma once

// A running database library with a current document whose working database
// holds entities made by the test, and the helpers the time-axis tests share:
// entity states, id arrays, little-endian record bytes and memory filing.

#include "database/tests/DocumentTestSupport.h"

#include "database/HvApInterface.h"
#include "database/RkDbEntity.h"
#include "modules/timeaxis/HvTimeAxisOb.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class RkDbObject;

// An entity of the working database with its display state as the time axis sees it.
struct EntityState {
    int32_t transparency;
    bool wink;
    bool visible;
    bool operator==(const EntityState&) const = default;
};

class TimeAxisTest : public DocumentTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new entity of the working database with the given state.
    DbObjectId addEntity(EntityState state = {0, false, true});
    // The entity's current state.
    static EntityState stateOf(const DbObjectId& id);
    // Erases the entity (it then cannot be opened).
    static void eraseEntity(const DbObjectId& id);
};

// An id array of the given ids.
HvDbObjectIdArray idArray(std::initializer_list<DbObjectId> ids);

// Little-endian bytes of the animation file's values.
class RecordBytes {
public:
    RecordBytes& i16(int16_t value) { return put(static_cast<uint16_t>(value), 2); }
    RecordBytes& i32(int32_t value) { return put(static_cast<uint32_t>(value), 4); }
    RecordBytes& u64(uint64_t value) { return put(value, 8); }
    RecordBytes& flag(bool value) { return put(value ? 1 : 0, 1); }
    // A uint64 count of UTF-16 units (the NUL counted), the units and the NUL.
    RecordBytes& str(std::u16string_view text);
    // The start of a record: int16 `version` and the type text.
    RecordBytes& start(std::u16string_view type, int16_t version = 1) { return i16(version).str(type); }
    RecordBytes& raw(const std::string& bytes) {
        mBytes += bytes;
        return *this;
    }
    const std::string& bytes() const { return mBytes; }

private:
    RecordBytes& put(uint64_t value, int count);
    std::string mBytes;
};

// The bytes an object files out.
std::string filedBytes(const RkDbObject& object);
// Files `bytes` into the object; answers fileIn's status.
Vand::ErrorStatus fileInBytes(RkDbObject& object, const std::string& bytes);

// Checks the registered runtime class `name` as the time-axis modules register
// theirs: parent `parentName`, versions 29 and 6, proxy flags 1, DXF name the
// class name, application name "\"\"", and a new object of it is an entity of
// that class.
void expectTimeAxisClassRecord(const std::wstring& name, const std::wstring& parentName);

// Records every notification it hears.
class NotificationSpy : public HvTimeAxisOb {
public:
    void Update(CommandType kind, RkDbEntity* entity) override { heard.emplace_back(kind, entity); }
    // What was heard since the last call.
    std::vector<std::pair<int, RkDbEntity*>> take() {
        std::vector<std::pair<int, RkDbEntity*>> out;
        out.swap(heard);
        return out;
    }
    std::vector<std::pair<int, RkDbEntity*>> heard;
};
