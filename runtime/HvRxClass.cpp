/*
 * Registers class records by name, creates objects from them and walks the tree they form. A
 * record knows its parent from setValues, but it enters the parent's list of children when the
 * class dictionary stores it. A parent must therefore be registered before the classes derived
 * from it. deleteHvRxClass undoes both steps, and the functions that collect derived classes read
 * the lists of children.
 */
#include "runtime/HvRxClass.h"

#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"
#include "runtime/TyperegInternal.h"

#include "platform/os/TextCodec.h"

#include <clocale>
#include <cstdlib>

namespace {

// Class texts are stored in fields of 64 characters.
constexpr std::size_t kClassTextLength = 63;

HvRxClass* registerClass(const wchar_t* className, const wchar_t* parentName, int version,
                         int maintenanceVersion, int proxyFlags, HvRxPseudoConstructor pseudoConstructor,
                         const wchar_t* dxfName, const wchar_t* appName, bool proxyFlagsAsId) {
    HvRxDictionary* classes = typereg::classDictionary();
    if (!classes || !className || !parentName || !*className) return nullptr;
    // The parent is tested before the name, so a missing parent gives null even when the class
    // itself is already registered.
    HvRxClass* parent = dynamic_cast<HvRxClass*>(classes->at(parentName));
    if (!parent) return nullptr;
    // The stored record is answered unchanged; the versions, flags and other values of this call
    // are dropped.
    if (HvRxClass* existing = dynamic_cast<HvRxClass*>(classes->at(className))) return existing;
    if (classes->at(className)) return nullptr;  // the name holds something that is not a class record

    auto* record = new HvRxImpClass();
    // The values must be set before the record is stored, because the dictionary reads parent() at
    // that moment to add the record to the parent's children.
    record->setValues(className, parentName, version, maintenanceVersion, proxyFlags, pseudoConstructor, dxfName,
                      appName, parent);
    if (proxyFlagsAsId) {
        // With proxy flags of 5, for example, the record can also be found through at(5). Ids are
        // not tested for duplicates, and a search by id gives the first match.
        classes->atPutWithId(className, proxyFlags, record);
    } else {
        classes->atPut(className, record);
    }
    return record;
}

}  // namespace

HVRX_DEFINE_ABSTRACT_CLASS(HvRxClass, HvRxObject)
HVRX_DEFINE_CONCRETE_CLASS(HvRxImpClass, HvRxClass, 1)

HvRxImpClass::~HvRxImpClass() {
    // Without this, a child that outlives its parent would follow a dangling pointer in
    // isDerivedFrom. The loop reads each listed child, so a child must leave the list before it is
    // deleted, as deleteHvRxClass arranges.
    for (int32_t i = 0; i < mChildren.length(); ++i) {
        auto* child = dynamic_cast<HvRxImpClass*>(mChildren[i]);
        if (child && child->mParent == this) child->clearParent();
    }
}

HvRxObject* HvRxImpClass::create() { return mPseudoConstructor ? mPseudoConstructor() : nullptr; }

void HvRxImpClass::getVersions(int& version, int& maintenanceVersion) const {
    version = mVersion;
    maintenanceVersion = mMaintenanceVersion;
}

bool HvRxImpClass::isDerivedFrom(const HvRxClass* other) const {
    if (!other) return false;
    // Records are compared by address, from this one up to the root. For HvImpEditor tested
    // against HvRxEvent the walk visits HvImpEditor, HvEditor and HvRxEvent, then answers true.
    for (const HvRxClass* record = this; record; record = record->parent()) {
        if (record == other) return true;
    }
    return false;
}

void HvRxImpClass::setValues(const wchar_t* name, const wchar_t* parentName, int version, int maintenanceVersion,
                             int proxyFlags, HvRxPseudoConstructor pseudoConstructor, const wchar_t* dxfName,
                             const wchar_t* appName, HvRxClass* parent) {
    mName = typereg::boundedText(name, kClassTextLength);
    mParentName = typereg::boundedText(parentName, kClassTextLength);
    mVersion = version;
    mMaintenanceVersion = maintenanceVersion;
    mProxyFlags = proxyFlags;
    mPseudoConstructor = pseudoConstructor;
    mDxfName = typereg::boundedText(dxfName, kClassTextLength);
    mAppName = typereg::boundedText(appName, kClassTextLength);
    // Sets one direction of the link only; the parent's list is changed by addChild and
    // removeChild.
    mParent = parent;
}

void HvRxImpClass::addChild(HvRxClass* child) { mChildren.append(child); }

void HvRxImpClass::removeChild(HvRxClass* child) {
    int32_t index = mChildren.find(child);
    if (index >= 0) mChildren.removeAt(index);
}

HvRxClass* newHvRxClass(const wchar_t* className, const wchar_t* parentName, int version, int maintenanceVersion,
                        int proxyFlags, HvRxPseudoConstructor pseudoConstructor, const wchar_t* dxfName,
                        const wchar_t* appName) {
    return registerClass(className, parentName, version, maintenanceVersion, proxyFlags, pseudoConstructor, dxfName,
                         appName, false);
}

HvRxClass* newHvRxClass2(const wchar_t* className, const wchar_t* parentName, int version, int maintenanceVersion,
                         int proxyFlags, HvRxPseudoConstructor pseudoConstructor, const wchar_t* dxfName,
                         const wchar_t* appName) {
    return registerClass(className, parentName, version, maintenanceVersion, proxyFlags, pseudoConstructor, dxfName,
                         appName, true);
}

void deleteHvRxClass(HvRxClass* classRecord) {
    if (!classRecord) return;
    HvRxDictionary* classes = typereg::classDictionary();
    if (!classes) return;
    // Find the record by identity first: a record that was already deleted
    // (shared by two registrations) must not be touched.
    int32_t position = -1;
    for (int32_t i = 0; i < classes->count(); ++i) {
        if (classes->valueAt(i) == classRecord) {
            position = i;
            break;
        }
    }
    if (position < 0) return;
    // Removing by position takes out exactly the entry found above, without another search by
    // name.
    if (auto* imp = dynamic_cast<HvRxImpDictionary*>(classes)) {
        imp->removeAt(position);
    } else {
        classes->remove(classRecord->name());
    }
    // This test must come before the next use of classRecord, which is freed memory in that case.
    if (classes->deletesValues()) return;  // the dictionary has deleted it
    // The parent must drop the record before it is deleted, since the parent's destructor reads
    // its children.
    if (auto* parent = dynamic_cast<HvRxImpClass*>(classRecord->parent())) parent->removeChild(classRecord);
    delete classRecord;
}

void hvrx_abort(const wchar_t*) {}

void hvRxBuildClassHierarchy() {}

double _wtof(const wchar_t* text) {
    if (!text) return 0.0;
    std::string narrow = platform::wideToGbk(text);
    if (narrow.empty()) return 0.0;
    // strtod in the C locale, whatever locale the process runs in.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    // Reached only when newlocale failed. atof follows the locale of the process, so with a
    // decimal comma "1.5" may be read as 1.
    if (!cLocale) return std::atof(narrow.c_str());
    // Parsing stops at the first character that does not fit: "3.5mm" gives 3.5, and a text
    // without a leading number gives 0.0.
    return strtod_l(narrow.c_str(), nullptr, cLocale);
}

Vand::ErrorStatus KtNewObject(HvRxObject*& object, const wchar_t* className) {
    // An object the pointer held before is not deleted, so the caller must release it first.
    object = nullptr;
    HvRxDictionary* classes = typereg::classDictionary();
    if (!classes || !className) return Vand::ErrorStatus(1);
    HvRxClass* record = HvRxClass::cast(classes->at(className));
    if (!record) return Vand::ErrorStatus(1);
    object = record->create();
    return object ? Vand::eOk : Vand::ErrorStatus(1);
}

void KtDeleteObject(HvRxObject*& object) {
    delete object;
    object = nullptr;
}

Vand::ErrorStatus hvedGetDerivedClassArr(KtArray<HvRxClass*>& children, HvRxClass* classRecord) {
    HvRxImpClass* record = HvRxImpClass::cast(classRecord);
    if (!record) return Vand::eInvalidInput;
    children = record->children();
    return Vand::eOk;
}

Vand::ErrorStatus hvedGetAllDerivedClassArr(KtArray<HvRxClass*>& descendants, HvRxClass* classRecord) {
    if (HvRxImpClass* record = HvRxImpClass::cast(classRecord)) descendants = record->children();
    int32_t position = 0;
    // The array serves as its own queue. If the record has children B and C, and B has a child D,
    // it starts as B, C; the first pass covers positions 0 and 1 and appends D; the second covers
    // position 2, adds nothing, and the loop ends at 3.
    while (position != descendants.length()) {
        // The end of the level is fixed here because the inner loop makes the array longer while
        // it runs.
        int32_t levelEnd = descendants.length();
        for (int32_t i = position; i < levelEnd; ++i) {
            if (HvRxImpClass* level = HvRxImpClass::cast(descendants[i])) descendants.append(level->children());
        }
        position = levelEnd;
    }
    return Vand::eOk;
}
