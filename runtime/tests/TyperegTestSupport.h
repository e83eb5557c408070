#pragma once

#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Runs each test between hvRxClassInitialize and hvRxClassUninitialize, as the
// database library does around its life.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { hvRxClassInitialize(); }
    void TearDown() override { hvRxClassUninitialize(); }

    static HvRxDictionary* registry() { return hvrxSysRegistry(); }
    static HvRxDictionary* classes() { return HvRxDictionary::cast(registry()->at(L"ClassDictionary")); }
    static HvRxImpClass* record(const wchar_t* name) { return HvRxImpClass::cast(classes()->at(name)); }

    // Deletes a class record of the test binary and forgets its cache.
    static void forgetClass(HvRxClass*& gpDesc) {
        deleteHvRxClass(gpDesc);
        gpDesc = nullptr;
    }
};

// The names of the records in a class list, in order.
inline std::vector<std::wstring> namesOf(const KtArray<HvRxClass*>& records) {
    std::vector<std::wstring> names;
    for (int32_t i = 0; i < records.length(); ++i) names.emplace_back(records[i]->name());
    return names;
}
