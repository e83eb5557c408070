/*
 * Sets up and tears down the process-wide registry of shared services and the records of the
 * library's own classes. The dictionary is made on first use; initialisation fills it and then
 * registers classes in its "ClassDictionary" entry, so that entry has to be in place first.
 * Uninitialisation goes the other way: class records, then the class dictionary, then the
 * services. The dictionaries leave their values alone, so what is taken out of them is deleted
 * here by hand. The emptied registry itself stays, ready to be filled again.
 */
#include "runtime/HvRxSystemRegistry.h"

#include "runtime/HvEdCommandStack.h"
#include "runtime/HvEditor.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxDynamicLinker.h"
#include "runtime/TyperegInternal.h"

#include <memory>

namespace {

// The registry lives until the library leaves the process.
std::unique_ptr<HvRxImpDictionary>& registryHolder() {
    static std::unique_ptr<HvRxImpDictionary> registry;
    return registry;
}

// Stores `value` under `key` unless the key is taken; a value not stored is
// deleted again, so a second initialisation changes nothing and leaks nothing.
void putEntry(HvRxDictionary* registry, const wchar_t* key, HvRxObject* value) {
    if (registry->atPut(key, value) != value) delete value;
}

// Deletes the class record of a class of this library and forgets the cached
// pointer, so that the class can be registered again later.
void deleteClassRecord(HvRxClass*& gpDesc, const wchar_t* className) {
    // The record stored in the class dictionary wins over the cached pointer; the cached one
    // serves when there is no class dictionary, or when the name is missing there or holds
    // something that is no class.
    HvRxClass* record = gpDesc;
    if (HvRxDictionary* classes = typereg::classDictionary()) {
        HvRxClass* stored = dynamic_cast<HvRxClass*>(classes->at(className));
        if (stored) record = stored;
    }
    deleteHvRxClass(record);
    gpDesc = nullptr;
}

// Removes `key` from the registry and deletes what it held.
void deleteEntry(HvRxDictionary* registry, const wchar_t* key) { delete registry->remove(key); }

}  // namespace

HvRxDictionary* hvrxSysRegistry() {
    std::unique_ptr<HvRxImpDictionary>& registry = registryHolder();
    if (!registry) registry = std::make_unique<HvRxImpDictionary>(false);
    return registry.get();
}

void hvRxClassInitialize() {
    HvRxDictionary* registry = hvrxSysRegistry();
    putEntry(registry, L"ServiceDictionary", new HvRxImpDictionary(false));
    putEntry(registry, L"DynamicLinker", new HvRxImpDynamicLinker());
    putEntry(registry, L"CAD_REGISTERED_COMMANDS", new HvEdImpCommandStack());
    putEntry(registry, L"HvEditor", new HvImpEditor());
    putEntry(registry, L"ClassDictionary", new HvRxImpDictionary(false));

    // Null when the key was already held by an object that is no dictionary; the service entries
    // then stay in the registry, but no class is registered.
    HvRxDictionary* classes = typereg::classDictionary();
    if (!classes) return;
    // The two base records are built by hand, root first, because the second takes its parent
    // pointer from the dictionary.
    if (!classes->at(L"HvRxObject")) {
        auto* root = new HvRxImpClass();
        root->setValues(L"HvRxObject", L"", 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        classes->atPut(L"HvRxObject", root);
    }
    if (!classes->at(L"HvRxDictionary")) {
        auto* record = new HvRxImpClass();
        record->setValues(L"HvRxDictionary", L"HvRxObject", 0, 0, 0, nullptr, nullptr, nullptr,
                          dynamic_cast<HvRxClass*>(classes->at(L"HvRxObject")));
        classes->atPut(L"HvRxDictionary", record);
    }
    // Looked up again rather than taken from the branch above, so that a record that was already
    // present is picked up too.
    HvRxDictionary::gpDesc = dynamic_cast<HvRxClass*>(classes->at(L"HvRxDictionary"));

    HvRxImpDictionary::rxInit();
    HvRxClass::rxInit();
    HvRxImpClass::rxInit();
    HvRxDynamicLinker::rxInit();
    HvRxImpDynamicLinker::rxInit();
    HvRxSysInfo::rxInit();
    HvEdCommand::rxInit();
    HvEdImpCommand::rxInit();
    HvEdCommandStack::rxInit();
    HvEdImpCommandStack::rxInit();
    HvEdImpCommandGroup::rxInit();
    HvRxEvent::rxInit();
    HvEditor::rxInit();
    HvImpEditor::rxInit();
    HvRxEventReactor::rxInit();
}

void hvRxClassUninitialize() {
    HvRxDictionary* registry = hvrxSysRegistry();
    // These records go while the class dictionary is still registered, because deleteClassRecord
    // finds them through it.
    deleteClassRecord(HvRxEventReactor::gpDesc, L"HvRxEventReactor");
    deleteClassRecord(HvImpEditor::gpDesc, L"HvImpEditor");
    deleteClassRecord(HvEditor::gpDesc, L"HvEditor");
    deleteClassRecord(HvRxEvent::gpDesc, L"HvRxEvent");
    deleteClassRecord(HvEdImpCommandGroup::gpDesc, L"HvEdImpCommandGroup");
    deleteClassRecord(HvEdImpCommand::gpDesc, L"HvEdImpCommand");
    deleteClassRecord(HvEdCommand::gpDesc, L"HvEdCommand");
    deleteClassRecord(HvEdImpCommandStack::gpDesc, L"HvEdImpCommandStack");
    deleteClassRecord(HvEdCommandStack::gpDesc, L"HvEdCommandStack");
    deleteClassRecord(HvRxSysInfo::gpDesc, L"HvRxSysInfo");
    deleteClassRecord(HvRxImpDynamicLinker::gpDesc, L"HvRxImpDynamicLinker");
    deleteClassRecord(HvRxDynamicLinker::gpDesc, L"HvRxDynamicLinker");
    deleteClassRecord(HvRxImpClass::gpDesc, L"HvRxImpClass");
    deleteClassRecord(HvRxClass::gpDesc, L"HvRxClass");
    deleteClassRecord(HvRxImpDictionary::gpDesc, L"HvRxImpDictionary");

    // With the entry taken out, typereg::classDictionary() no longer finds it, while `removed`
    // still leads to the two records built by hand. They are deleted before the dictionary, which
    // would not delete them itself, and the child goes before its parent.
    if (HvRxObject* removed = registry->remove(L"ClassDictionary")) {
        if (auto* classes = dynamic_cast<HvRxDictionary*>(removed)) {
            delete classes->remove(L"HvRxDictionary");
            delete classes->remove(L"HvRxObject");
        }
        delete removed;
    }
    HvRxDictionary::gpDesc = nullptr;
    // A class that registered the reactor class itself must look it up afresh.
    HvRxDLinkerReactor::gpDesc = nullptr;

    // The services go in the reverse of the order in which initialisation stored them.
    deleteEntry(registry, L"HvEditor");
    deleteEntry(registry, L"CAD_REGISTERED_COMMANDS");
    deleteEntry(registry, L"DynamicLinker");
    deleteEntry(registry, L"ServiceDictionary");
}
