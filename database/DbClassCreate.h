#pragma once

// Creating filed objects by their registered class name: the readers of the
// tables, the dictionary and the model file create only a class that the
// class dictionary holds and that derives from the class they expect.

#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"

#include <string>
#include <unordered_map>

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

// hvdbCreateDerived for a reader that meets the same few class names over and
// over (the records of a model file): the class record found for a name is
// kept for the cache's lifetime, so that the dictionary is searched once per
// name rather than once per object. Names that find no class are searched
// again each time, as hvdbCreateDerived does.
template <typename T>
class DerivedClassCache {
public:
    explicit DerivedClassCache(HvRxDictionary* classes) : mClasses(classes) {}

    // As hvdbCreateDerived(classes, name).
    T* create(const std::wstring& name) { return make(classOf(name)); }

    // A new object of a class that classOf answered; null for null, or when
    // the class makes no T (nothing is kept).
    static T* make(HvRxClass* classRecord) {
        if (!classRecord) return nullptr;
        HvRxObject* created = classRecord->create();
        T* object = T::cast(created);
        if (!object) delete created;
        return object;
    }

    // The class named `name` when it derives from T; null otherwise.
    HvRxClass* classOf(const std::wstring& name) {
        if (mLastRecord && name == mLastName) return mLastRecord;
        auto found = mKnown.find(name);
        HvRxClass* classRecord = found != mKnown.end() ? found->second : nullptr;
        if (!classRecord) {
            classRecord = hvdbDerivedClass(mClasses, name, T::desc());
            if (!classRecord) return nullptr;
            mKnown.emplace(name, classRecord);
        }
        mLastName = name;
        mLastRecord = classRecord;
        return classRecord;
    }

private:
    HvRxDictionary* mClasses;
    std::unordered_map<std::wstring, HvRxClass*> mKnown;
    std::wstring mLastName;
    HvRxClass* mLastRecord = nullptr;
};
