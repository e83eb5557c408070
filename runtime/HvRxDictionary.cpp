/*
 * Keeps an ordered list of entries, each with a key, an id and a value, and finds them by
 * searching from the front. New entries go to the end, so positions follow the order of storing.
 * The entries belong to the dictionary; whether the values do is chosen in the constructor.
 * Storing a class record also adds it to its parent's children, which keeps the class tree in step
 * with the class dictionary.
 */
#include "runtime/HvRxDictionary.h"

#include "runtime/HvRxClass.h"
#include "runtime/TyperegInternal.h"

namespace {

// Keys are stored in fields of 128 characters.
constexpr std::size_t kKeyLength = 127;

// The parent record of `value` when `value` is a class record whose parent is
// a HvRxImpClass record, else null.
HvRxImpClass* parentListOf(HvRxObject* value) {
    HvRxClass* record = HvRxClass::cast(value);
    if (!record) return nullptr;
    return HvRxImpClass::cast(record->parent());
}

}  // namespace

// The record of HvRxDictionary is made directly by hvRxClassInitialize; this
// registration (all values 0) is the same record for callers that run rxInit.
HVRX_DEFINE_ABSTRACT_CLASS(HvRxDictionary, HvRxObject)
HVRX_DEFINE_CONCRETE_CLASS(HvRxImpDictionary, HvRxDictionary, 1)

HvRxObject* HvRxDictionary::atPut(const wchar_t* key, HvRxObject* value) {
    // Receives the id of an entry that already has the key; this form drops it.
    int32_t id = 0;
    return atPut(key, value, id);
}

HvRxImpDictionary::HvRxImpDictionary(bool deletesValues) : mDeletesValues(deletesValues ? 1 : 0) {}

HvRxImpDictionary::~HvRxImpDictionary() {
    // Take each entry out before deleting its value, so that a value whose
    // destructor looks into this dictionary finds a consistent one.
    while (mEntries.length() > 0) {
        HvRxDictionaryEntry* entry = mEntries[0];
        mEntries.removeAt(0);
        if (mDeletesValues) delete entry->value;
        delete entry;
    }
}

int32_t HvRxImpDictionary::findKey(const wchar_t* key) const {
    if (!key) return -1;
    for (int32_t i = 0; i < mEntries.length(); ++i) {
        if (typereg::namesEqual(mEntries[i]->key.c_str(), key)) return i;
    }
    return -1;
}

int32_t HvRxImpDictionary::findId(int32_t id) const {
    // Ids need not be unique: entries stored through atPut with a key get id 0, so a search for 0
    // gives the first of them.
    for (int32_t i = 0; i < mEntries.length(); ++i) {
        if (mEntries[i]->id == id) return i;
    }
    return -1;
}

// Does not look for an existing key; atPut and atPutWithId do that before they call it.
void HvRxImpDictionary::addEntry(const wchar_t* key, int32_t id, HvRxObject* value) {
    auto* entry = new HvRxDictionaryEntry();
    entry->key = typereg::boundedText(key, kKeyLength);
    entry->id = id;
    entry->value = value;
    mEntries.append(entry);
    // Works only if the record already has its parent. The cast is valid because parentListOf
    // answers non-null for class records alone.
    if (HvRxImpClass* parent = parentListOf(value)) parent->addChild(static_cast<HvRxClass*>(value));
}

HvRxObject* HvRxImpDictionary::at(int32_t id) const {
    int32_t index = findId(id);
    return index < 0 ? nullptr : mEntries[index]->value;
}

HvRxObject* HvRxImpDictionary::at(const wchar_t* key) const {
    int32_t index = findKey(key);
    return index < 0 ? nullptr : mEntries[index]->value;
}

HvRxObject* HvRxImpDictionary::atPut(int32_t id, HvRxObject* value) {
    int32_t index = findId(id);
    // An unknown id stores nothing, since there is no key to make a new entry with.
    if (index < 0) return nullptr;
    mEntries[index]->value = value;
    if (HvRxImpClass* parent = parentListOf(value)) parent->addChild(static_cast<HvRxClass*>(value));
    return value;
}

HvRxObject* HvRxImpDictionary::atPut(const wchar_t* key, HvRxObject* value, int32_t& id) {
    if (!key) return nullptr;
    int32_t index = findKey(key);
    // An existing key keeps its value. After "A" is stored with x, storing "a" with y answers x,
    // and y stays with the caller, who can tell by comparing the result with the value passed. The
    // id is written in this case only.
    if (index >= 0) {
        id = mEntries[index]->id;
        return mEntries[index]->value;
    }
    addEntry(key, 0, value);
    return value;
}

bool HvRxImpDictionary::rename(int32_t id, const wchar_t* newKey) {
    int32_t index = findId(id);
    if (index < 0 || !newKey) return false;
    // The entry keeps its id, value and position.
    mEntries[index]->key = typereg::boundedText(newKey, kKeyLength);
    return true;
}

bool HvRxImpDictionary::rename(const wchar_t* key, const wchar_t* newKey) {
    int32_t index = findKey(key);
    if (index < 0 || !newKey) return false;
    mEntries[index]->key = typereg::boundedText(newKey, kKeyLength);
    return true;
}

bool HvRxImpDictionary::atPutWithId(const wchar_t* key, int32_t id, HvRxObject* value) {
    // On false the value was not taken over and still belongs to the caller.
    if (!key || findKey(key) >= 0) return false;
    addEntry(key, id, value);
    return true;
}

// Answers the value when the dictionary does not own it, which leaves it to the caller. Null can
// mean a bad position, a null value or a value that was deleted here.
HvRxObject* HvRxImpDictionary::removeAt(int32_t position) {
    if (position < 0 || position >= mEntries.length()) return nullptr;
    HvRxDictionaryEntry* entry = mEntries[position];
    mEntries.removeAt(position);
    HvRxObject* value = entry->value;
    delete entry;
    if (!mDeletesValues || !value) return value;
    // The parent's list is changed only when the record is about to be deleted. A record that is
    // handed back stays listed, and deleteHvRxClass takes it off itself.
    if (HvRxImpClass* parent = parentListOf(value)) parent->removeChild(static_cast<HvRxClass*>(value));
    delete value;
    return nullptr;
}

// An id or key that is not found gives position -1, which removeAt turns into null.
HvRxObject* HvRxImpDictionary::remove(int32_t id) { return removeAt(findId(id)); }

HvRxObject* HvRxImpDictionary::remove(const wchar_t* key) { return removeAt(findKey(key)); }

bool HvRxImpDictionary::has(int32_t id) const { return findId(id) >= 0; }

bool HvRxImpDictionary::hasSecondKey(const wchar_t* text) const {
    if (!text) return false;
    for (int32_t i = 0; i < mEntries.length(); ++i) {
        if (typereg::namesEqual(mEntries[i]->secondKey.c_str(), text)) return true;
    }
    return false;
}

int32_t HvRxImpDictionary::idOf(const wchar_t* key) const {
    int32_t index = findKey(key);
    // 0 is also the id of entries stored without one, so this result does not show that the key is
    // missing.
    return index < 0 ? 0 : mEntries[index]->id;
}

const HvRxDictionaryEntry* HvRxImpDictionary::entryById(int32_t id) const {
    int32_t index = findId(id);
    return index < 0 ? nullptr : mEntries[index];
}

const HvRxDictionaryEntry* HvRxImpDictionary::entryAt(int32_t position) const {
    if (position < 0 || position >= mEntries.length()) return nullptr;
    // The entry stays owned by the dictionary, and the pointer is good until that entry is
    // removed.
    return mEntries[position];
}

HvRxObject* HvRxImpDictionary::valueAt(int32_t position) const {
    const HvRxDictionaryEntry* entry = entryAt(position);
    return entry ? entry->value : nullptr;
}

int32_t HvRxImpDictionary::count() const { return mEntries.length(); }

// deleteHvRxClass asks this to learn whether removing the entry has already deleted the record.
bool HvRxImpDictionary::deletesValues() const { return mDeletesValues != 0; }
