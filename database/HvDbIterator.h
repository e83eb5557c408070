#pragma once

#include "database/DbObjectId.h"
#include "database/KtDbTypes.h"
#include "database/MurovantexExport.h"
#include "runtime/KtArray.h"
#include "runtime/VandErrorStatus.h"

#include <cstdint>

class HvDbSymbolTableRecord;

// A position over a number of entries, walked forwards or backwards.
class MUROVANTEX_API HvDbIterator {
public:
    HvDbIterator() = default;
    HvDbIterator(const HvDbIterator&) = default;
    HvDbIterator& operator=(const HvDbIterator&) = default;
    virtual ~HvDbIterator() = default;

    // Index 0 when `fromFirst`, else length - 1; `flag` is stored.
    void start(bool fromFirst = true, bool flag = true);
    // Forwards (index + 1) or backwards (index - 1); the direction decides done().
    void step(bool forward = true, bool flag = true);
    // Forwards: index >= length; backwards: index < 0.
    bool done() const { return mForward ? mIndex >= mLength : mIndex < 0; }
    int32_t Index() const { return mIndex; }
    // Sets the index when 0 <= i < length; false otherwise.
    bool Index(int32_t i);
    // As Index(i): eOk, or eOutOfRange.
    Vand::ErrorStatus seekto(int32_t i);
    int32_t length() const { return mLength; }

protected:
    int32_t mLength = 0;
    bool mStored = true;
    bool mForward = true;
    int32_t mIndex = 0;
};

// An iterator over a snapshot of a table's records (not owned).
class MUROVANTEX_API HvDbSymbolTableIterator : public HvDbIterator {
public:
    HvDbSymbolTableIterator() = default;
    ~HvDbSymbolTableIterator() override = default;

    // Replaces the snapshot by the records (without null or erased ones when
    // `skipErased`); the index is not changed.
    void init(const KtArray<HvDbSymbolTableRecord*>& records, bool first = true, bool skipErased = true);
    // The record at the index with its open mode set; eOutOfRange outside the snapshot.
    Vand::ErrorStatus getRecord(HvDbSymbolTableRecord*& record, KtDb::OpenMode mode = KtDb::kForRead,
                                bool openErased = false);
    // The identifier of the record at the index; eOutOfRange outside the snapshot.
    Vand::ErrorStatus getRecordId(DbObjectId& id) const;
    // Moves to the first record with that id (or that pointer); eRecordNotFound and index -1 when none.
    Vand::ErrorStatus seek(const DbObjectId& id);
    Vand::ErrorStatus seek(const HvDbSymbolTableRecord* record);

protected:
    KtArray<HvDbSymbolTableRecord*> mEntries{0, 8};
};
