/*
 * Walks an index over a number of entries and, on top of that, over a copied list of symbol-table
 * records. init() fills the copy and sets the length, start() places the index, and step() moves
 * it until done() holds. Records added to the table later are not seen until init() runs again.
 */
#include "database/HvDbIterator.h"

#include "database/HvDbSymbolTableRecord.h"

void HvDbIterator::start(bool fromFirst, bool flag) {
    mIndex = fromFirst ? 0 : mLength - 1;
    mStored = flag;
}

// The direction is kept because done() tests the end being walked to: with 3 entries, a step
// forwards from 2 gives 3, a step backwards from 0 gives -1, and both end the walk.
void HvDbIterator::step(bool forward, bool) {
    mForward = forward;
    mIndex += forward ? 1 : -1;
}

bool HvDbIterator::Index(int32_t i) {
    if (i < 0 || i >= mLength) return false;
    mIndex = i;
    return true;
}

Vand::ErrorStatus HvDbIterator::seekto(int32_t i) { return Index(i) ? Vand::eOk : Vand::eOutOfRange; }

void HvDbSymbolTableIterator::init(const KtArray<HvDbSymbolTableRecord*>& records, bool, bool skipErased) {
    mEntries.removeAll();
    for (int32_t i = 0; i < records.length(); ++i) {
        HvDbSymbolTableRecord* record = records[i];
        // Without `skipErased` null entries stay in the copy, which is why getRecord and
        // getRecordId test the entry before using it.
        if (skipErased && (!record || record->isErased())) continue;
        mEntries.append(record);
    }
    mLength = mEntries.length();
}

Vand::ErrorStatus HvDbSymbolTableIterator::getRecord(HvDbSymbolTableRecord*& record, KtDb::OpenMode mode, bool) {
    if (mIndex < 0 || mIndex >= mLength || !mEntries[mIndex]) return Vand::eOutOfRange;
    record = mEntries[mIndex];
    record->setOpenMode(mode);
    return Vand::eOk;
}

Vand::ErrorStatus HvDbSymbolTableIterator::getRecordId(DbObjectId& id) const {
    if (mIndex < 0 || mIndex >= mLength || !mEntries[mIndex]) return Vand::eOutOfRange;
    id = mEntries[mIndex]->objectId();
    return Vand::eOk;
}

Vand::ErrorStatus HvDbSymbolTableIterator::seek(const DbObjectId& id) {
    for (int32_t i = 0; i < mLength; ++i) {
        if (mEntries[i] && mEntries[i]->objectId() == id) {
            mIndex = i;
            return Vand::eOk;
        }
    }
    // At -1, getRecord and getRecordId answer eOutOfRange until the index is moved back into
    // range.
    mIndex = -1;
    return Vand::eRecordNotFound;
}

Vand::ErrorStatus HvDbSymbolTableIterator::seek(const HvDbSymbolTableRecord* record) {
    for (int32_t i = 0; i < mLength; ++i) {
        if (mEntries[i] == record) {
            mIndex = i;
            return Vand::eOk;
        }
    }
    mIndex = -1;
    return Vand::eRecordNotFound;
}
