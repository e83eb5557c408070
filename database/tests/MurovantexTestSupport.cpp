/*
 * Backs the tests with expected-byte building, model space lookups, whole-file reads and writes,
 * and class registration for the whole binary. Registration runs through a GoogleTest environment
 * that a global initializer adds before the tests start. Its set-up registers the library's
 * classes and then the test classes that derive from them, and its tear-down goes the opposite
 * way. Class casts in the helpers and tests rely on that set-up having run.
 */
#include "MurovantexTestSupport.h"

#include "database/HvDbBlockTable.h"
#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbImpDatabase.h"
#include "database/HvRxClient.h"
#include "database/filer/RkDbFileMemFiler.h"
#include "geometry/RkGeContext.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxSystemRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

HVRX_DEFINE_CONCRETE_CLASS(TestDbObject, RkDbObject, 1)
HVRX_DEFINE_CONCRETE_CLASS(TestNotAnObject, HvRxObject, 1)
HVRX_DEFINE_CONCRETE_CLASS(TestShape, HvShapeSymbol, 1)
HVRX_DEFINE_CONCRETE_CLASS(TestBoxEntity, RkDbEntity, 1)
HVRX_DEFINE_CONCRETE_CLASS(TestModelEntity, RkDbEntity, 1)
HVRX_DEFINE_CONCRETE_CLASS(TestTableRecord, HvDbSymbolTableRecord, 1)
HVRX_DEFINE_CONCRETE_CLASS(TestTable, HvDbSymbolTable, 1)

ByteBuilder& ByteBuilder::f64(double v) {
    uint64_t bits = 0;
    // Copying the bits avoids an aliasing violation: 1.0 becomes 0x3FF0000000000000, so put()
    // appends six zero bytes, then F0 and 3F.
    std::memcpy(&bits, &v, sizeof bits);
    return put(bits, 8);
}

ByteBuilder& ByteBuilder::str(const std::u16string& text) {
    // The count includes the closing zero: u"abc" gives count 4, three units and a zero unit, 16
    // bytes in all.
    u64(text.size() + 1);
    for (char16_t unit : text) u16(static_cast<uint16_t>(unit));
    return u16(0);
}

BareDatabase::BareDatabase() : HvDbDatabase(false, false) {
    ImpDatabase()->deleteTables();
    ImpDatabase()->clearLists();
    // With the counter at zero, the first incIdCount() of a bare database answers 1.
    ImpDatabase()->mIdCounter = 0;
}

std::vector<uint8_t> contentOf(const RkDbFileMemFiler& filer) {
    const RkMemFile* file = filer.MemFile();
    // The bytes are copied, so the result outlives later changes to the filer.
    return std::vector<uint8_t>(file->data(), file->data() + file->length());
}

HvDbBlockTableRecord* modelSpace(HvDbDatabase& db) {
    HvDbBlockTable* blocks = nullptr;
    if (db.getBlockTable(blocks, KtDb::kForRead) != Vand::eOk) return nullptr;
    HvDbBlockTableRecord* model = nullptr;
    blocks->getAt(L"*Model3D", model, KtDb::kForRead);
    return model;
}

std::vector<int32_t> modelValues(HvDbDatabase& db) {
    std::vector<int32_t> values;
    HvDbBlockTableRecord* model = modelSpace(db);
    if (!model) return values;
    for (int32_t i = 0; i < model->entities().length(); ++i) {
        // Entities of other classes are passed over, so an index here need not match the index in
        // the model space.
        if (auto* entity = TestModelEntity::cast(model->entities()[i])) values.push_back(entity->mValue);
    }
    return values;
}

std::vector<uint8_t> readFileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

namespace {

// The classes this binary registers besides the library's own: the database
// and the test classes, parents first.
struct ClassEntry {
    void (*init)();
    // The address of the class pointer, not its value: the table is built before init() has run.
    HvRxClass** gpDesc;
};

const ClassEntry kClasses[] = {
    {&HvDbDatabase::rxInit, &HvDbDatabase::gpDesc},
    {&TestShape::rxInit, &TestShape::gpDesc},
    {&TestBoxEntity::rxInit, &TestBoxEntity::gpDesc},
    {&TestModelEntity::rxInit, &TestModelEntity::gpDesc},
    {&TestTableRecord::rxInit, &TestTableRecord::gpDesc},
    {&TestTable::rxInit, &TestTable::gpDesc},
    {&TestDbObject::rxInit, &TestDbObject::gpDesc},
    {&TestNotAnObject::rxInit, &TestNotAnObject::gpDesc},
};

// Registers the classes once for the whole binary, as the library's start-up does.
class RegistryEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The database library computes with row vectors, as its start-up sets.
        RkGeContext::gMatrixForm = kRowForm;
        hvRxClassInitialize();
        hvRegisterLibraryClasses();
        for (const ClassEntry& entry : kClasses) entry.init();
    }
    void TearDown() override {
        // Goes backwards through the table, so the last class registered is removed first and the
        // library's classes, which hold the parents, go last.
        for (auto it = std::rbegin(kClasses); it != std::rend(kClasses); ++it) {
            deleteHvRxClass(*it->gpDesc);
            *it->gpDesc = nullptr;
        }
        hvRemoveLibraryClasses();
        hvRxClassUninitialize();
    }
};

// GoogleTest owns the environment and deletes it, so nothing here may do so.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new RegistryEnvironment());

}  // namespace
