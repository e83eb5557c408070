#pragma once

// Creating filed objects by their registered class name: the readers of the
// tables, the dictionary and the model file create only a class that the
// class dictionary holds and that derives from the class they expect.

#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"

#include <string>

// The registry's class dictionary, or null.
inline HvRxDictionary* hvdbClassDictionary() {
    HvRxDictionary* registry = hvrxSysRegistry();
    return registry ? HvRxDictionary::cast(registry->at(L"ClassDictionary")) : nullptr;
}

// The class record named `name` in `classes` when that class derives from
// `base`; null otherwise.
inline HvRxClass* hvdbDerivedClass(HvRxDictionary* classes, const std::wstring& name, HvRxClass* base) {
    HvRxClass* classRecord = HvRxClass::cast(classes->at(name.c_str()));
    if (!classRecord || !base || !classRecord->isDerivedFrom(base)) return nullptr;
    return classRecord;
}

// A new object of the class named `name`, owned by the caller, when that
// class derives from T and makes a T; null otherwise (nothing is kept).
template <typename T>
T* hvdbCreateDerived(HvRxDictionary* classes, const std::wstring& name) {
    HvRxClass* classRecord = hvdbDerivedClass(classes, name, T::desc());
    if (!classRecord) return nullptr;
    HvRxObject* created = classRecord->create();
    T* object = T::cast(created);
    if (!object) delete created;
    return object;
}
