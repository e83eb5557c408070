#include "MurovantexTestSupport.h"

#include "database/DbObjectId.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbDatabaseReactor.h"
#include "database/HvDbImpDatabase.h"
#include "database/HvDbDictionary.h"
#include "database/HvDbDictionaryIterator.h"
#include "database/HvDbXrecord.h"
#include "database/HvDbBlockReference.h"
#include "database/HvDbBlockTable.h"
#include "database/HvDbLayerTable.h"
#include "database/HvDbMaterialTextureTable.h"
#include "database/HvDbTextureTable.h"
#include "database/HvEditorReactor.h"
#include "database/RkGiSubEntityTraits.h"
#include "database/RkDbEntityReactor.h"
#include "database/RkDbObjectReactor.h"
#include "database/RkGiDrawable.h"
#include "database/filer/RkDbFileMemFiler.h"
#include "database/filer/RkDbHvbFiler.h"
#include "database/filer/RkDbStreamFiler.h"
#include "geometry/RkGeContext.h"
#include "runtime/HvEditor.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxSystemRegistry.h"

#include <gtest/gtest.h>

#include <cstring>

HVRX_DEFINE_CONCRETE_CLASS(TestDbObject, RkDbObject, 1)
HVRX_DEFINE_CONCRETE_CLASS(TestNotAnObject, HvRxObject, 1)
HVRX_DEFINE_CONCRETE_CLASS(TestShape, HvShapeSymbol, 1)
HVRX_DEFINE_CONCRETE_CLASS(TestBoxEntity, RkDbEntity, 1)
HVRX_DEFINE_CONCRETE_CLASS(TestModelEntity, RkDbEntity, 1)
HVRX_DEFINE_CONCRETE_CLASS(TestTableRecord, HvDbSymbolTableRecord, 1)
HVRX_DEFINE_CONCRETE_CLASS(TestTable, HvDbSymbolTable, 1)

ByteBuilder& ByteBuilder::f64(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return put(bits, 8);
}

ByteBuilder& ByteBuilder::str(const std::u16string& text) {
    u64(text.size() + 1);
    for (char16_t unit : text) u16(static_cast<uint16_t>(unit));
    return u16(0);
}

BareDatabase::BareDatabase() : HvDbDatabase(false, false) {
    ImpDatabase()->deleteTables();
    ImpDatabase()->clearLists();
    ImpDatabase()->mIdCounter = 0;
}

std::vector<uint8_t> contentOf(const RkDbFileMemFiler& filer) {
    const RkMemFile* file = filer.MemFile();
    return std::vector<uint8_t>(file->data(), file->data() + file->length());
}

namespace {

// The database classes this binary uses, parents first.
struct ClassEntry {
    void (*init)();
    HvRxClass** gpDesc;
};

const ClassEntry kClasses[] = {
    {&RkGiDrawable::rxInit, &RkGiDrawable::gpDesc},
    {&RkDbObject::rxInit, &RkDbObject::gpDesc},
    {&RkDbObjectReactor::rxInit, &RkDbObjectReactor::gpDesc},
    {&RkDbEntityReactor::rxInit, &RkDbEntityReactor::gpDesc},
    {&HvDbDatabaseReactor::rxInit, &HvDbDatabaseReactor::gpDesc},
    {&HvEditorReactor::rxInit, &HvEditorReactor::gpDesc},
    {&RkDbFiler::rxInit, &RkDbFiler::gpDesc},
    {&RkDbFileMemFiler::rxInit, &RkDbFileMemFiler::gpDesc},
    {&RkDbHvbFiler::rxInit, &RkDbHvbFiler::gpDesc},
    {&RkDbStreamFiler::rxInit, &RkDbStreamFiler::gpDesc},
    {&HvDbDictionary::rxInit, &HvDbDictionary::gpDesc},
    {&HvDbDictionaryIterator::rxInit, &HvDbDictionaryIterator::gpDesc},
    {&HvDbImpDictionaryIterator::rxInit, &HvDbImpDictionaryIterator::gpDesc},
    {&HvDbXrecord::rxInit, &HvDbXrecord::gpDesc},
    {&HvDbXrecordIterator::rxInit, &HvDbXrecordIterator::gpDesc},
    {&HvDbDatabase::rxInit, &HvDbDatabase::gpDesc},
    {&RkGiSubEntityTraits::rxInit, &RkGiSubEntityTraits::gpDesc},
    {&RkGiDrawableTraits::rxInit, &RkGiDrawableTraits::gpDesc},
    {&RkGiNonEntityTraits::rxInit, &RkGiNonEntityTraits::gpDesc},
    {&RkDbEntity::rxInit, &RkDbEntity::gpDesc},
    {&HvDbEntity::rxInit, &HvDbEntity::gpDesc},
    {&HvShapeSymbol::rxInit, &HvShapeSymbol::gpDesc},
    {&HvDbGouJian::rxInit, &HvDbGouJian::gpDesc},
    {&HvDbBlockReference::rxInit, &HvDbBlockReference::gpDesc},
    {&HvDbSymbolTable::rxInit, &HvDbSymbolTable::gpDesc},
    {&HvDbSymbolTableRecord::rxInit, &HvDbSymbolTableRecord::gpDesc},
    {&HvDbBlockTable::rxInit, &HvDbBlockTable::gpDesc},
    {&HvDbBlockTableRecord::rxInit, &HvDbBlockTableRecord::gpDesc},
    {&HvDbLayerTable::rxInit, &HvDbLayerTable::gpDesc},
    {&HvDbLayerTableRecord::rxInit, &HvDbLayerTableRecord::gpDesc},
    {&HvDbTextureTable::rxInit, &HvDbTextureTable::gpDesc},
    {&HvDbTextureTableRecord::rxInit, &HvDbTextureTableRecord::gpDesc},
    {&HvDbMaterialTextureTable::rxInit, &HvDbMaterialTextureTable::gpDesc},
    {&HvDbMaterialTextureTableRecord::rxInit, &HvDbMaterialTextureTableRecord::gpDesc},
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
        for (const ClassEntry& entry : kClasses) entry.init();
    }
    void TearDown() override {
        for (auto it = std::rbegin(kClasses); it != std::rend(kClasses); ++it) {
            deleteHvRxClass(*it->gpDesc);
            *it->gpDesc = nullptr;
        }
        hvRxClassUninitialize();
    }
};

const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new RegistryEnvironment());

}  // namespace
