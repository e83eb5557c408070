/*
 * Gives the time-axis tests a registered entity class, a document with a working database, and
 * helpers that turn objects into record bytes and back. The fixture sets these up on top of
 * DocumentTest and takes the class down before the base fixture ends. Entities are handed around
 * by id: they are changed while open and closed again before a test looks at their state.
 */
#include "TimeAxisTestSupport.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbDatabase.h"
#include "database/filer/RkDbFileMemFiler.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"

#include <gtest/gtest.h>

namespace {

// A plain entity of the working database: display state only, no geometry.
class TimeAxisTestEntity : public RkDbEntity {
    HVRX_DECLARE_MEMBERS(TimeAxisTestEntity)

public:
    TimeAxisTestEntity() = default;
};

HVRX_DEFINE_CONCRETE_CLASS(TimeAxisTestEntity, RkDbEntity, 1)

RkDbEntity* openedForWrite(const DbObjectId& id) {
    RkDbObject* object = nullptr;
    EXPECT_EQ(hvdbOpenRkDbEntity(object, id, KtDb::kForWrite, false), Vand::eOk);
    return RkDbEntity::cast(object);
}

}  // namespace

// The base fixture runs first because the class registration and the new document both build on
// the library it starts.
void TimeAxisTest::SetUp() {
    DocumentTest::SetUp();
    TimeAxisTestEntity::rxInit();
    ASSERT_NE(newDocument(), nullptr);
    ASSERT_NE(dbHostApplicationServices()->workingDatabase(), nullptr);
}

// The class record is deleted before the base teardown, and gpDesc is cleared so that no dangling
// descriptor is left for the next test's rxInit.
void TimeAxisTest::TearDown() {
    deleteHvRxClass(TimeAxisTestEntity::gpDesc);
    TimeAxisTestEntity::gpDesc = nullptr;
    DocumentTest::TearDown();
}

DbObjectId TimeAxisTest::addEntity(EntityState state) {
    auto* entity = new TimeAxisTestEntity();
    DbObjectId id;
    EXPECT_EQ(dbHostApplicationServices()->workingDatabase()->addKtDbEntity(id, entity), Vand::eOk);
    // The entity is still open from being added, so its state is set here, before close.
    entity->setTransparency(static_cast<uint16_t>(state.transparency), 1);
    if (state.wink) entity->wink(0);
    entity->setVisibility(state.visible ? KtDb::kVisible : KtDb::kInvisible, 1);
    entity->close();
    return id;
}

EntityState TimeAxisTest::stateOf(const DbObjectId& id) {
    auto* entity = RkDbEntity::cast(id.object());
    // Transparency -1 marks an object that is missing or no entity; it differs from the default
    // state {0, false, true}.
    if (!entity) return {-1, false, false};
    return {entity->transparency(), entity->isWink() != 0, entity->visibility() == KtDb::kVisible};
}

void TimeAxisTest::eraseEntity(const DbObjectId& id) {
    RkDbEntity* entity = openedForWrite(id);
    ASSERT_NE(entity, nullptr);
    entity->erase();
    entity->close();
}

HvDbObjectIdArray idArray(std::initializer_list<DbObjectId> ids) {
    HvDbObjectIdArray array;
    for (const DbObjectId& id : ids) array.append(id);
    return array;
}

RecordBytes& RecordBytes::str(std::u16string_view text) {
    // The count includes the NUL: "axis" gives the count 5 in 8 bytes, then 10 bytes of units.
    u64(text.size() + 1);
    for (char16_t unit : text) put(unit, 2);
    return put(0, 2);
}

RecordBytes& RecordBytes::put(uint64_t value, int count) {
    // Lowest byte first: 0x0102 with a count of 2 appends 02, then 01.
    for (int i = 0; i < count; ++i) mBytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return *this;
}

std::string filedBytes(const RkDbObject& object) {
    RkDbFileMemFiler filer;
    EXPECT_EQ(object.fileOut(&filer), Vand::eOk);
    const RkMemFile* file = filer.MemFile();
    // The length is passed because the bytes may hold zeros, and the copy is made while the filer
    // still exists.
    return std::string(reinterpret_cast<const char*>(file->data()), file->length());
}

Vand::ErrorStatus fileInBytes(RkDbObject& object, const std::string& bytes) {
    RkDbFileMemFiler filer;
    filer.loadMemFile(bytes.data(), bytes.size());
    return object.fileIn(&filer);
}

void expectTimeAxisClassRecord(const std::wstring& name, const std::wstring& parentName) {
    auto* classes = HvRxDictionary::cast(hvrxSysRegistry()->at(L"ClassDictionary"));
    ASSERT_NE(classes, nullptr);
    auto* record = dynamic_cast<HvRxImpClass*>(classes->at(name.c_str()));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::wstring(record->parentName()), parentName);
    ASSERT_NE(record->parent(), nullptr);
    int version = 0;
    int maintenance = 0;
    record->getVersions(version, maintenance);
    EXPECT_EQ(version, 29);
    EXPECT_EQ(maintenance, 6);
    EXPECT_EQ(record->proxyFlags(), 1);
    EXPECT_EQ(std::wstring(record->dxfName()), name);
    // The expected name is two quote characters, not an empty text.
    EXPECT_EQ(std::wstring(record->appName()), L"\"\"");
    // Creating an object by class name shows that the record is usable, beyond its descriptive
    // fields being right.
    HvRxObject* object = nullptr;
    ASSERT_EQ(KtNewObject(object, name.c_str()), Vand::eOk);
    EXPECT_EQ(object->isA(), record);
    EXPECT_NE(RkDbEntity::cast(object), nullptr);
    KtDeleteObject(object);
}
