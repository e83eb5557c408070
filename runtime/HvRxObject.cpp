/*
 * Supplies the root's neutral defaults and the two functions through which the HVRX_ macros tie a
 * class to its record. Both work on the class's gpDesc: rxInit fills it by registering, and desc
 * fills it by a look-up when it is still null. isKindOf, and with it cast, depends on these
 * records, so casts to an unregistered class answer null.
 */
#include "runtime/HvRxObject.h"

#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/TyperegInternal.h"

HvRxObject::~HvRxObject() = default;

HvRxClass* HvRxObject::isA() const { return nullptr; }

HvRxObject* HvRxObject::clone() const { return nullptr; }

Vand::ErrorStatus HvRxObject::copyFrom(const HvRxObject*) { return Vand::eOk; }

int HvRxObject::isEqualTo(const HvRxObject*) const { return 0; }

HvRx::Ordering HvRxObject::comparedTo(const HvRxObject*) const { return HvRx::kNotOrderable; }

bool HvRxObject::isKindOf(const HvRxClass* classRecord) const {
    HvRxClass* own = isA();
    return own && own->isDerivedFrom(classRecord);
}

HvRxObject* HvRxObject::queryX(const HvRxClass*) const { return nullptr; }

HvRxClass* HvRxObject::desc() { return nullptr; }

HvRxObject* HvRxObject::cast(const HvRxObject*) { return nullptr; }

HvRxClass* hvrxLookupClassRecord(HvRxClass** cache, const wchar_t* className) {
    if (!cache) return nullptr;
    // A set cache is answered without asking the dictionary. A failed look-up leaves it null, so a
    // call made before registration does no harm to later ones.
    if (*cache) return *cache;
    HvRxDictionary* classes = typereg::classDictionary();
    if (!classes || !className) return nullptr;
    // A plain C++ check: the record's own runtime class may not be registered yet.
    *cache = dynamic_cast<HvRxClass*>(classes->at(className));
    return *cache;
}

HvRxClass* hvrxRegisterClassRecord(HvRxClass** gpDesc, const wchar_t* className, const wchar_t* parentName,
                                   int version, int maintenanceVersion, int proxyFlags,
                                   HvRxPseudoConstructor pseudoConstructor, const wchar_t* dxfName,
                                   const wchar_t* appName) {
    if (!gpDesc) return nullptr;
    // A set gpDesc is not proof of registration: when the dictionary has nothing under the name,
    // the code falls through and registers a new record.
    if (*gpDesc) {
        HvRxDictionary* classes = typereg::classDictionary();
        if (!classes) return *gpDesc;
        HvRxObject* stored = classes->at(className);
        if (stored == *gpDesc) return *gpDesc;
        if (stored) hvrx_abort(L"Class mismatch");
    }
    *gpDesc = newHvRxClass(className, parentName, version, maintenanceVersion, proxyFlags, pseudoConstructor,
                           dxfName, appName);
    return *gpDesc;
}
