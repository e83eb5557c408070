/*
 * Walks a dictionary's objects by an index into an array of copied pointers. Init fills the array
 * and its count, getObject reads at the index, and next advances it.
 */
#include "database/HvDbDictionaryIterator.h"

#include "database/RkDbObject.h"

HVRX_DEFINE_ABSTRACT_CLASS(HvDbDictionaryIterator, HvRxObject)

HVRX_DEFINE_MEMBERS(HvDbImpDictionaryIterator)
void HvDbImpDictionaryIterator::rxInit() {
    hvrxRegisterClassRecord(&HvDbImpDictionaryIterator::gpDesc, L"HvDbImpDictionaryIterator",
                            L"HvDbDictionaryIterator", 0, 0, 0, nullptr, nullptr, nullptr);
}

void HvDbImpDictionaryIterator::Init(const std::map<std::wstring, RkDbObject*>& entries) {
    mObjects.removeAll();
    for (const auto& entry : entries) {
        // Null entries are left out, so getObject can use an element without testing it.
        if (entry.second) mObjects.append(entry.second);
    }
    mCount = mObjects.length();
}

Vand::ErrorStatus HvDbImpDictionaryIterator::getObject(RkDbObject*& object, KtDb::OpenMode mode) {
    if (mPosition < 0 || mPosition >= mCount) return Vand::eOutOfRange;
    object = mObjects[mPosition];
    object->setOpenMode(mode);
    return Vand::eOk;
}

bool HvDbImpDictionaryIterator::next() {
    // With three objects the index goes 0, 1, 2; the following call makes it 3, resets it to 0 and
    // answers false.
    ++mPosition;
    if (mPosition < mCount) return true;
    mPosition = 0;
    return false;
}
