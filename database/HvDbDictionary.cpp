/*
 * Keeps named database objects in a sorted map and files them out and in. Storing an object binds
 * it to the dictionary's database and gives it an identifier; a lookup sets the open mode on the
 * held object itself and hands out the same pointer. Filing out puts a class name before an
 * object's data, and filing in uses that name to create the object before it reads its own fields.
 */
#include "database/HvDbDictionary.h"

#include "database/DbClassCreate.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbDictionaryIterator.h"
#include "database/RkDbImpObject.h"
#include "database/filer/RkDbFiler.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxSystemRegistry.h"

HVRX_DEFINE_CONCRETE_CLASS(HvDbDictionary, RkDbObject, 3071)

HvDbDictionary::HvDbDictionary() = default;

HvDbDictionary::~HvDbDictionary() {
    // The map holds raw pointers, so clearing it frees nothing and the objects have to be deleted
    // first. An object taken out by remove() is no longer reached here.
    for (auto& entry : mEntries) delete entry.second;
    mEntries.clear();
}

Vand::ErrorStatus HvDbDictionary::setAt(const wchar_t* name, RkDbObject* object, DbObjectId& id) {
    if (!name || !object) return Vand::eInvalidInput;
    HvDbDatabase* db = database();
    object->ImpObject()->mDatabase = db;
    DbStub stub;
    // Without a database the identifier is 0. With one, a number is drawn before the map is
    // consulted, so it is used up even when the name turns out to be taken.
    stub.mId = db ? db->incIdCount() : 0;
    stub.mObject = object;
    object->objectId(&stub);
    mEntries.emplace(name, object);
    id = object->objectId();
    return Vand::eOk;
}

Vand::ErrorStatus HvDbDictionary::getAt(const wchar_t* name, RkDbObject*& object, KtDb::OpenMode mode) {
    // The null test has to come first, because find() builds a std::wstring from the pointer.
    if (!name) return Vand::eKeyNotFound;
    auto found = mEntries.find(name);
    if (found == mEntries.end()) return Vand::eKeyNotFound;
    // A name that exists without an object sets the caller's pointer to null, whereas an absent
    // name leaves that pointer untouched.
    if (!found->second) {
        object = nullptr;
        return Vand::eKeyNotFound;
    }
    object = found->second;
    object->setOpenMode(mode);
    return Vand::eOk;
}

Vand::ErrorStatus HvDbDictionary::getAt(const wchar_t* name, DbObjectId& id) {
    if (!name) return Vand::eKeyNotFound;
    auto found = mEntries.find(name);
    if (found == mEntries.end()) return Vand::eKeyNotFound;
    if (found->second) id = found->second->objectId();
    return Vand::eOk;
}

bool HvDbDictionary::has(const wchar_t* name) const { return name && mEntries.count(name) > 0; }

Vand::ErrorStatus HvDbDictionary::remove(const wchar_t* name) {
    DbObjectId ignored;
    return remove(name, ignored);
}

Vand::ErrorStatus HvDbDictionary::remove(const wchar_t* name, DbObjectId& id) {
    if (!name) return Vand::eKeyNotFound;
    auto found = mEntries.find(name);
    if (found == mEntries.end()) return Vand::eKeyNotFound;
    // The identifier is read before the erase, since erasing invalidates the iterator.
    if (found->second) id = found->second->objectId();
    mEntries.erase(found);
    return Vand::eOk;
}

HvDbDictionaryIterator* HvDbDictionary::newIterator(HvRx::DictIterType) const {
    HvDbImpDictionaryIterator* iterator = new HvDbImpDictionaryIterator();
    // Init copies the pointers, so later additions and removals do not change the walk; the
    // objects themselves must outlive their use through the iterator.
    iterator->Init(mEntries);
    return iterator;
}

Vand::ErrorStatus HvDbDictionary::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    // The version word stands before the base class fields, and fileInFields relies on that order.
    filer->writeInt16(kVersion);
    Vand::ErrorStatus status = RkDbObject::fileOutFields(filer);
    if (status != Vand::eOk) return status;
    filer->writeUInt16(static_cast<uint16_t>(mEntries.size()));
    for (const auto& entry : mEntries) {
        filer->writeString(entry.first.c_str());
        const RkDbObject* object = entry.second;
        if (!object) continue;
        HvRxClass* classRecord = object->isA();
        filer->writeString(classRecord ? classRecord->name() : L"");
        object->fileOut(filer);
    }
    return filer->filerStatus();
}

Vand::ErrorStatus HvDbDictionary::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled();
    int16_t version = 0;
    filer->readInt16(&version);
    HvRxDictionary* classes = hvdbClassDictionary();
    if (!classes) return Vand::eNoClassDictionary;
    if (version != kVersion) return filer->filerStatus();

    Vand::ErrorStatus status = RkDbObject::fileInFields(filer);
    if (status != Vand::eOk) return status;
    uint16_t count = 0;
    filer->readUInt16(&count);
    for (uint16_t i = 0; i < count; ++i) {
        // The filer's status is tested before the entry and again after its two strings, so that
        // no object is created from a failed read; the final return then reports the error.
        if (filer->filerStatus() != Vand::eOk) break;
        std::wstring name;
        std::wstring className;
        filer->readString(name, kMaxNameLength);
        filer->readString(className, kMaxNameLength);
        if (filer->filerStatus() != Vand::eOk) break;
        // Only a registered class that is a database object is created.
        RkDbObject* object = hvdbCreateDerived<RkDbObject>(classes, className);
        if (!object) return Vand::eUnregisteredClass;
        // The object has its database before it reads its fields. Unlike setAt, this path draws no
        // new identifier.
        object->ImpObject()->mDatabase = database();
        object->fileIn(filer);
        if (filer->filerStatus() != Vand::eOk) {
            // Nothing half-read joins the dictionary.
            delete object;
            break;
        }
        // When a name is repeated in the data, the first object stays and the later one is
        // deleted. It was read in full beforehand, so the filer already stands at the next entry.
        if (!mEntries.emplace(name, object).second) delete object;
    }
    return filer->filerStatus();
}
