#pragma once

#include "runtime/HvRxObject.h"
#include "runtime/KtArray.h"

#include <string>

// One entry of a dictionary: a key of at most 127 characters, an integer id,
// a second key (written by no operation of the system) and the value.
struct TYPEREG_API HvRxDictionaryEntry {
    std::wstring key;
    int32_t id = 0;
    std::wstring secondKey;
    HvRxObject* value = nullptr;
};

// The keyed container of the runtime: maps wide names (compared without regard
// to ASCII case) and integer ids to runtime objects, in insertion order. Every
// search is linear and stops at the first match.
class TYPEREG_API HvRxDictionary : public HvRxObject {
    HVRX_DECLARE_MEMBERS(HvRxDictionary)

public:
    // Value of the first entry with `id`, or null.
    virtual HvRxObject* at(int32_t id) const = 0;
    // Value of the first entry with `key`, or null.
    virtual HvRxObject* at(const wchar_t* key) const = 0;
    // Replaces the value of the first entry with `id` (the old value is not
    // deleted); answers the new value, or null when no entry has the id.
    virtual HvRxObject* atPut(int32_t id, HvRxObject* value) = 0;
    // Adds `value` under `key` and answers it; when the key is present, sets
    // `id` to that entry's id and answers the stored value, leaving `value` to
    // the caller. A class record stored here joins its parent's children.
    virtual HvRxObject* atPut(const wchar_t* key, HvRxObject* value, int32_t& id) = 0;
    // Replaces the key of the first entry with `id`; true when found.
    virtual bool rename(int32_t id, const wchar_t* newKey) = 0;
    // Replaces the key of the first entry with `key`; true when found.
    virtual bool rename(const wchar_t* key, const wchar_t* newKey) = 0;
    // Adds an entry with `id`; false (nothing changed) when the key is present.
    virtual bool atPutWithId(const wchar_t* key, int32_t id, HvRxObject* value) = 0;
    // Removes the first entry with `id`: answers its value, now the caller's,
    // or null when absent or when the dictionary deleted the value.
    virtual HvRxObject* remove(int32_t id) = 0;
    // Removes the first entry with `key`, as remove(id).
    virtual HvRxObject* remove(const wchar_t* key) = 0;
    // True when an entry has `id`.
    virtual bool has(int32_t id) const = 0;
    // True when an entry's second key equals `text` without regard to case.
    virtual bool hasSecondKey(const wchar_t* text) const = 0;
    // Id of the first entry with `key`; 0 when there is none.
    virtual int32_t idOf(const wchar_t* key) const = 0;
    // The first entry with `id`, or null.
    virtual const HvRxDictionaryEntry* entryById(int32_t id) const = 0;
    // Value of the entry at `position`; null outside 0 .. count()-1.
    virtual HvRxObject* valueAt(int32_t position) const = 0;
    // Number of entries.
    virtual int32_t count() const = 0;
    // True when removed values are deleted and the destructor deletes all values.
    virtual bool deletesValues() const = 0;

    // Adds `value` under `key`, discarding the id (see the form with the id).
    HvRxObject* atPut(const wchar_t* key, HvRxObject* value);

protected:
    HvRxDictionary() = default;
};

// The only concrete dictionary. It owns its entry records and, when told to,
// its values.
class TYPEREG_API HvRxImpDictionary : public HvRxDictionary {
    HVRX_DECLARE_MEMBERS(HvRxImpDictionary)

public:
    // An empty dictionary; it deletes its values when `deletesValues` is true.
    explicit HvRxImpDictionary(bool deletesValues = false);
    // Deletes the values when the dictionary owns them, then the entries.
    ~HvRxImpDictionary() override;
    HvRxImpDictionary(const HvRxImpDictionary&) = delete;
    HvRxImpDictionary& operator=(const HvRxImpDictionary&) = delete;

    using HvRxDictionary::atPut;
    HvRxObject* at(int32_t id) const override;
    HvRxObject* at(const wchar_t* key) const override;
    HvRxObject* atPut(int32_t id, HvRxObject* value) override;
    HvRxObject* atPut(const wchar_t* key, HvRxObject* value, int32_t& id) override;
    bool rename(int32_t id, const wchar_t* newKey) override;
    bool rename(const wchar_t* key, const wchar_t* newKey) override;
    bool atPutWithId(const wchar_t* key, int32_t id, HvRxObject* value) override;
    HvRxObject* remove(int32_t id) override;
    HvRxObject* remove(const wchar_t* key) override;
    bool has(int32_t id) const override;
    bool hasSecondKey(const wchar_t* text) const override;
    int32_t idOf(const wchar_t* key) const override;
    const HvRxDictionaryEntry* entryById(int32_t id) const override;
    HvRxObject* valueAt(int32_t position) const override;
    int32_t count() const override;
    bool deletesValues() const override;

    // The entry at `position`; null outside 0 .. count()-1.
    const HvRxDictionaryEntry* entryAt(int32_t position) const;
    // Removes the entry at `position` as remove(id) does; null outside the range.
    HvRxObject* removeAt(int32_t position);

private:
    int32_t findKey(const wchar_t* key) const;
    int32_t findId(int32_t id) const;
    void addEntry(const wchar_t* key, int32_t id, HvRxObject* value);

    KtArray<HvRxDictionaryEntry*> mEntries{0, 8};
    int32_t mDeletesValues = 0;
};
