#pragma once

#include "database/RkDbObject.h"
#include "runtime/HvRxDictionary.h"

#include <map>
#include <string>

class HvDbDictionaryIterator;

namespace HvRx {
// Kinds of dictionary iteration; the database dictionary ignores the kind.
enum DictIterType : int32_t {
    kDictSorted = 0,
    kDictCollated = 1,
};
}  // namespace HvRx

// A database object that holds other database objects under case-sensitive
// names, in name order (code unit by code unit). It owns what it holds.
class MUROVANTEX_API HvDbDictionary : public RkDbObject {
    HVRX_DECLARE_MEMBERS(HvDbDictionary)

public:
    // The version of the dictionary fields that this library writes.
    static constexpr int16_t kVersion = 1;
    // The longest entry name or class name read from a file.
    static constexpr size_t kMaxNameLength = 127;

    HvDbDictionary();
    // Deletes every object held.
    ~HvDbDictionary() override;

    // Gives the object this dictionary's database and a new identifier from
    // it, then stores it under `name` unless the name is taken (the object is
    // then not stored, and stays the caller's). `id` receives the object's
    // identifier; answers eOk.
    Vand::ErrorStatus setAt(const wchar_t* name, RkDbObject* object, DbObjectId& id);
    // The object under `name` with its open mode set to `mode`; eKeyNotFound
    // (object unchanged) when there is none.
    Vand::ErrorStatus getAt(const wchar_t* name, RkDbObject*& object, KtDb::OpenMode mode);
    // The identifier of the object under `name`; eKeyNotFound when there is none.
    Vand::ErrorStatus getAt(const wchar_t* name, DbObjectId& id);
    // Whether an entry of that name exists.
    bool has(const wchar_t* name) const;
    // Takes the entry out; its object becomes the caller's. eKeyNotFound when absent.
    Vand::ErrorStatus remove(const wchar_t* name);
    // As remove(name), and `id` receives the removed object's identifier.
    Vand::ErrorStatus remove(const wchar_t* name, DbObjectId& id);
    // A new iterator over a snapshot of the entries (the kind is not used); the caller deletes it.
    HvDbDictionaryIterator* newIterator(HvRx::DictIterType type = HvRx::kDictSorted) const;

    // Members that take no part in the system: fixed answers.
    int32_t numEntries() const { return 1; }
    bool has(const DbObjectId&) const { return false; }
    Vand::ErrorStatus nameAt(const DbObjectId&, wchar_t*&) const { return Vand::eOk; }
    Vand::ErrorStatus remove(const DbObjectId&) { return Vand::eOk; }
    bool setName(const wchar_t*, const wchar_t*) { return true; }

    // Version 1, the object fields, the uint16 entry count, then per entry its
    // name and, when it holds an object, the class name and the object's fields.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    // Reads what fileOutFields writes, creating each object by its class name.
    // eNoClassDictionary without a class dictionary; eUnregisteredClass for a
    // class that is unknown or not a database object (entries read so far stay).
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;

    // The entries in name order.
    const std::map<std::wstring, RkDbObject*>& entries() const { return mEntries; }

private:
    std::map<std::wstring, RkDbObject*> mEntries;
};
