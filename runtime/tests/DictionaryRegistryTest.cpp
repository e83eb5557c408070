/*
 * Checks the dictionary that finds values by key or id, and the registry of services built on it.
 * CountedValue raises a counter when it is deleted, which shows whether a dictionary owns its
 * values or hands them back. The RegistryTest cases look at a registry that is already set up,
 * while RegistryLifecycle sets it up and takes it down itself, because the calls to
 * hvRxClassInitialize and hvRxClassUninitialize are what it tests.
 */
#include "TyperegTestSupport.h"

#include "runtime/HvEdCommandStack.h"
#include "runtime/HvEditor.h"
#include "runtime/HvRxDynamicLinker.h"

#include <gtest/gtest.h>

namespace {

// A value that counts its deletions.
class CountedValue : public HvRxObject {
public:
    // The counter is borrowed and written in the destructor, so it must outlive the value. The
    // tests declare it first for that reason.
    explicit CountedValue(int* deletions) : mDeletions(deletions) {}
    ~CountedValue() override { ++*mDeletions; }

private:
    int* mDeletions;
};

std::vector<std::wstring> keysOf(const HvRxImpDictionary& dictionary) {
    std::vector<std::wstring> keys;
    // Entries are read by index, so the result also shows their order.
    for (int32_t i = 0; i < dictionary.count(); ++i) keys.push_back(dictionary.entryAt(i)->key);
    return keys;
}

using Keys = std::vector<std::wstring>;

}  // namespace

TEST(HvRxImpDictionary, KeysAndIdsLookUpInInsertionOrder) {
    int deletions = 0;
    // These values live on the stack, so they may only go into a dictionary that does not delete
    // its values.
    CountedValue a(&deletions), b(&deletions), c(&deletions), other(&deletions);
    HvRxImpDictionary dictionary;
    int32_t id = 99;
    EXPECT_EQ(dictionary.atPut(L"Alpha", &a, id), &a);
    EXPECT_EQ(id, 99);  // not written for a new entry
    EXPECT_TRUE(dictionary.atPutWithId(L"Beta", 7, &b));
    // The key is already present as "Beta", so nothing is stored, not even the id 8, as has(8)
    // shows below.
    EXPECT_FALSE(dictionary.atPutWithId(L"BETA", 8, &other));
    EXPECT_EQ(dictionary.atPut(L"Gamma", &c), &c);

    EXPECT_EQ(dictionary.at(L"alpha"), &a);
    EXPECT_EQ(dictionary.at(L"GAMMA"), &c);
    EXPECT_EQ(dictionary.at(L"Delta"), nullptr);
    EXPECT_EQ(dictionary.at(nullptr), nullptr);
    EXPECT_EQ(dictionary.at(7), &b);
    // Entries put without an id get 0, so "Alpha" and "Gamma" share it and the earlier one is
    // found.
    EXPECT_EQ(dictionary.at(0), &a);  // the first entry with id 0
    EXPECT_EQ(dictionary.idOf(L"beta"), 7);
    // Zero is also the id of "Alpha", so this result alone does not tell whether a key exists.
    EXPECT_EQ(dictionary.idOf(L"missing"), 0);
    EXPECT_TRUE(dictionary.has(7));
    EXPECT_FALSE(dictionary.has(8));
    ASSERT_NE(dictionary.entryById(7), nullptr);
    EXPECT_EQ(dictionary.entryById(7)->key, L"Beta");
    EXPECT_EQ(dictionary.entryById(8), nullptr);
    EXPECT_FALSE(dictionary.hasSecondKey(L"Beta"));
    // Three entries have the indexes 0 to 2; -1 and 3 lie just outside and give null.
    EXPECT_EQ(dictionary.valueAt(-1), nullptr);
    EXPECT_EQ(dictionary.valueAt(3), nullptr);

    // A second value under a present key: the first stays, the id is reported.
    id = 55;
    EXPECT_EQ(dictionary.atPut(L"ALPHA", &other, id), &a);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(dictionary.count(), 3);

    // Putting by id replaces the value, unlike putting by key, which keeps the first. An id that
    // no entry has creates nothing and returns null.
    EXPECT_EQ(dictionary.atPut(7, &other), &other);
    EXPECT_EQ(dictionary.at(L"Beta"), &other);
    EXPECT_EQ(dictionary.atPut(8, &b), nullptr);

    // Removing the middle entry keeps the others in order.
    EXPECT_EQ(dictionary.remove(L"beta"), &other);
    EXPECT_EQ(keysOf(dictionary), (Keys{L"Alpha", L"Gamma"}));
    EXPECT_EQ(dictionary.valueAt(1), &c);
    EXPECT_EQ(dictionary.remove(L"beta"), nullptr);
    EXPECT_EQ(dictionary.remove(42), nullptr);
    EXPECT_EQ(deletions, 0);  // this dictionary owns nothing
}

TEST(HvRxImpDictionary, RenameDoesNotCheckForDuplicates) {
    int deletions = 0;
    CountedValue a(&deletions), b(&deletions);
    HvRxImpDictionary dictionary;
    dictionary.atPut(L"first", &a);
    dictionary.atPutWithId(L"second", 3, &b);
    // Both entries now answer to "first", and a lookup finds the earlier one, a. Only when that
    // one is renamed does the same key lead to b.
    EXPECT_TRUE(dictionary.rename(3, L"FIRST"));
    EXPECT_EQ(dictionary.at(L"first"), &a);
    EXPECT_TRUE(dictionary.rename(L"first", L"renamed"));
    EXPECT_EQ(dictionary.at(L"renamed"), &a);
    EXPECT_EQ(dictionary.at(L"first"), &b);
    EXPECT_FALSE(dictionary.rename(L"absent", L"x"));
    EXPECT_FALSE(dictionary.rename(9, L"x"));

    // Keys are cut to 127 characters.
    std::wstring longKey(200, L'k');
    // Of the 200 characters the first 127 are stored, and a lookup with exactly those finds the
    // entry.
    EXPECT_TRUE(dictionary.rename(3, longKey.c_str()));
    EXPECT_EQ(dictionary.entryById(3)->key, std::wstring(127, L'k'));
    EXPECT_EQ(dictionary.at(longKey.substr(0, 127).c_str()), &b);
}

TEST(HvRxImpDictionary, OwningDictionaryDeletesRemovedAndRemainingValues) {
    int deletions = 0;
    {
        // The argument true makes the dictionary the owner, so its values must come from new.
        HvRxImpDictionary dictionary(true);
        EXPECT_TRUE(dictionary.deletesValues());
        dictionary.atPut(L"one", new CountedValue(&deletions));
        dictionary.atPut(L"two", new CountedValue(&deletions));
        dictionary.atPutWithId(L"three", 3, new CountedValue(&deletions));
        dictionary.atPut(L"empty", nullptr);
        // An owning dictionary deletes the value on removal and returns null, so the caller never
        // gets a dangling pointer.
        EXPECT_EQ(dictionary.remove(L"one"), nullptr);
        EXPECT_EQ(deletions, 1);
        EXPECT_EQ(dictionary.remove(3), nullptr);
        EXPECT_EQ(deletions, 2);
    }
    // Leaving the scope deleted "two", the third value. The null stored under "empty" adds nothing
    // to the count.
    EXPECT_EQ(deletions, 3);
}

TEST_F(RegistryTest, RegistryHoldsTheFiveServicesInOrder) {
    // The cast to the concrete class gives access to the entries with their keys and ids.
    auto* imp = HvRxImpDictionary::cast(registry());
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(keysOf(*imp),
              (Keys{L"ServiceDictionary", L"DynamicLinker", L"CAD_REGISTERED_COMMANDS", L"HvEditor", L"ClassDictionary"}));
    EXPECT_EQ(hvrxSysRegistry(), registry());
    EXPECT_FALSE(registry()->deletesValues());
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(imp->entryAt(i)->id, 0);

    EXPECT_NE(HvRxDictionary::cast(registry()->at(L"classdictionary")), nullptr);
    EXPECT_NE(HvRxDictionary::cast(registry()->at(L"ServiceDictionary")), nullptr);
    EXPECT_NE(HvRxDynamicLinker::cast(registry()->at(L"DynamicLinker")), nullptr);
    EXPECT_NE(HvEdCommandStack::cast(registry()->at(L"CAD_REGISTERED_COMMANDS")), nullptr);
    EXPECT_NE(HvEditor::cast(registry()->at(L"HvEditor")), nullptr);
    // A cast to a class that the object does not belong to gives null, so a service taken from the
    // wrong key is noticed.
    EXPECT_EQ(HvEditor::cast(registry()->at(L"DynamicLinker")), nullptr);
    EXPECT_FALSE(HvRxDictionary::cast(registry()->at(L"ServiceDictionary"))->deletesValues());
    EXPECT_FALSE(HvRxDictionary::cast(registry()->at(L"ClassDictionary"))->deletesValues());
}

TEST_F(RegistryTest, SecondInitializeChangesNothing) {
    std::vector<HvRxObject*> before;
    // The addresses are kept, because equal counts alone would not show that a service had been
    // replaced by a new one.
    for (int32_t i = 0; i < registry()->count(); ++i) before.push_back(registry()->valueAt(i));
    HvRxClass* dictionaryRecord = HvRxImpDictionary::desc();
    int32_t classCount = classes()->count();
    hvRxClassInitialize();
    ASSERT_EQ(registry()->count(), 5);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(registry()->valueAt(i), before[i]);
    EXPECT_EQ(HvRxImpDictionary::desc(), dictionaryRecord);
    EXPECT_EQ(classes()->count(), classCount);
}

TEST_F(RegistryTest, RegistryReturnsRemovedValuesToTheCaller) {
    int deletions = 0;
    auto* value = new CountedValue(&deletions);
    registry()->atPut(L"TestService", value);
    EXPECT_EQ(registry()->remove(L"testservice"), value);
    EXPECT_EQ(deletions, 0);
    // The registry gave the value back undeleted, so the test must delete it.
    delete value;
}

TEST(RegistryLifecycle, UninitializeRemovesEverythingAndInitializeWorksAgain) {
    // The second round shows that taking everything down leaves a state from which it can all be
    // set up again.
    for (int round = 0; round < 2; ++round) {
        hvRxClassInitialize();
        HvRxDictionary* registry = hvrxSysRegistry();
        ASSERT_EQ(registry->count(), 5);
        // Class records answer to casts in every round.
        EXPECT_NE(HvRxImpDictionary::cast(registry), nullptr);
        EXPECT_EQ(HvRxDictionary::cast(registry->at(L"ClassDictionary"))->count(), 17);
        // A reactor still added to the editor is deleted with it.
        HvEditor::cast(registry->at(L"HvEditor"))->addReactor(new HvRxEventReactor());
        hvRxClassUninitialize();
        // The count is read through the pointer fetched before, so the registry object itself must
        // outlive the call; only its entries go.
        EXPECT_EQ(registry->count(), 0);
        EXPECT_EQ(HvRxImpDictionary::desc(), nullptr);
        HvRxObject* made = nullptr;
        // With the class records gone, an object can no longer be made from a class name, and the
        // call returns 1.
        EXPECT_EQ(KtNewObject(made, L"HvRxImpDictionary"), 1);
    }
}
