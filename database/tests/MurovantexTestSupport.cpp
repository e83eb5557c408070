#include "MurovantexTestSupport.h"

#include "database/DbObjectId.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbDatabaseReactor.h"
#include "database/HvDbDictionary.h"
#include "database/HvDbDictionaryIterator.h"
#include "database/HvDbXrecord.h"
#include "database/HvEditorReactor.h"
#include "database/RkDbEntityReactor.h"
#include "database/RkDbObjectReactor.h"
#include "database/RkGiDrawable.h"
#include "database/filer/RkDbFileMemFiler.h"
#include "database/filer/RkDbHvbFiler.h"
#include "database/filer/RkDbStreamFiler.h"
#include "runtime/HvEditor.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxSystemRegistry.h"

#include <gtest/gtest.h>

#include <cstring>

HVRX_DEFINE_CONCRETE_CLASS(TestDbObject, RkDbObject, 1)
HVRX_DEFINE_CONCRETE_CLASS(TestNotAnObject, HvRxObject, 1)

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
    {&TestDbObject::rxInit, &TestDbObject::gpDesc},
    {&TestNotAnObject::rxInit, &TestNotAnObject::gpDesc},
};

// Registers the classes once for the whole binary, as the library's start-up does.
class RegistryEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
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
