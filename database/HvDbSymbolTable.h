#pragma once

#include "database/HvDbIterator.h"
#include "database/HvDbSymbolTableRecord.h"
#include "database/RkDbObject.h"

#include <cstdint>
#include <vector>

// The base of the four symbol tables: an ordered list of owned records, found
// by name (ASCII letters without regard to case) or by id. Records are never
// removed; an erased record stays in the list.
class MUROVANTEX_API HvDbSymbolTable : public RkDbObject {
    HVRX_DECLARE_MEMBERS(HvDbSymbolTable)

public:
    // The version of the symbol-table frame.
    static constexpr int16_t kFrameVersion = 1;
    // The longest record class name read from a file.
    static constexpr size_t kMaxClassName = 127;

    // Destroys every distinct record in the list once.
    ~HvDbSymbolTable() override;

    // True when a record that is not erased has the name.
    bool has(const wchar_t* name) const;
    // True when a record that is not erased has the id.
    bool has(const DbObjectId& id) const;
    // The first record with the name, its open mode set: eKeyNotFound when
    // none, eRecordErased when it is erased and erased records were not asked for.
    Vand::ErrorStatus getAt(const wchar_t* name, HvDbSymbolTableRecord*& record, KtDb::OpenMode mode,
                            bool openErased = false);
    // The same, handing out the record's id.
    Vand::ErrorStatus getAt(const wchar_t* name, DbObjectId& id, bool openErased = false);
    // Adds the record (the table owns it on success). A new record needs a
    // table in a database (else eNoDatabase) and a name no live record has
    // (else eDuplicateRecordName); it gets the database, the table as owner, a
    // new id, and the database hears of it. A record that already has an id is only appended.
    Vand::ErrorStatus add(HvDbSymbolTableRecord* record);
    // As add(record), then `id` receives the record's id (null on failure).
    Vand::ErrorStatus add(DbObjectId& id, HvDbSymbolTableRecord* record);
    // A new iterator over a snapshot of the records; the caller deletes it. Answers 1.
    Vand::ErrorStatus newIterator(HvDbSymbolTableIterator*& iterator, bool first = true, bool skipErased = true);
    // The save-all flag: when set, filing writes every record.
    bool SavedAll() const { return mSaveAll; }
    void SavedAll(bool value) { mSaveAll = value; }
    // The records, in the order they were added or read.
    const KtArray<HvDbSymbolTableRecord*>& records() const { return mRecords; }

    // Empties the list without destroying the records.
    virtual void ClearArrayNoFree();
    // Passed on to the records by the typed tables; eOk here.
    virtual Vand::ErrorStatus relevance();
    // Resolves an id read from a file to the live record's id: eNothingToDo
    // when it already names an object or the table is empty, eInvalidInput for
    // id 0, eRelevanceNotFound when no record has it, eRelevanceReplaced when resolved.
    virtual Vand::ErrorStatus relevance(DbObjectId& id);

    // The frame: int16 1, the object fields, uint32 count, then per record its
    // class name and fields. Typed tables write their own version first.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    // Reads the frame, creating each record by class name; eUnregisteredClass
    // for a class that is unknown or not a symbol-table record (records read so far stay).
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;

protected:
    HvDbSymbolTable() = default;

private:
    // The place in mRecords of the record with `id`, as the binary search over
    // the list answers it (-1 when there is none), for a list of at least
    // kPlacedRecords records.
    int32_t findPlacedIndex(int32_t id);
    // Makes mIdPlaces for the list as it is now.
    void placeIds();
    // The list changed: the places are made again when next looked at.
    void recordsChanged() { ++mRecordsVersion; }

    // Lists shorter than this are searched, not looked up in mIdPlaces.
    static constexpr int32_t kPlacedRecords = 16;
    // One entry of mIdPlaces: a record's id and its place in mRecords (-1: none).
    struct IdPlace {
        int32_t id = 0;
        int32_t index = -1;
    };

    // Only add, fileInFields and ClearArrayNoFree change the list, and none of
    // them puts a null record in it.
    KtArray<HvDbSymbolTableRecord*> mRecords{0, 8};
    bool mSaveAll = false;
    // Every entity read looks its layer up by id among hundreds of layers:
    // a table of where each id lies (open addressing, a power of two of
    // entries, at least twice as many as records) answers that without the
    // search's many steps, each a guess the processor often gets wrong. It is
    // made only for a list whose ids rise from record to record, on which it
    // answers what the search answers; another list is searched as before.
    // Not safe for use from several threads at once, as the table's other
    // calls are not.
    std::vector<IdPlace> mIdPlaces;
    uint64_t mRecordsVersion = 0;
    // The version of the list that mIdPlaces was made for, and whether it may be used.
    uint64_t mPlacedVersion = UINT64_MAX;
    bool mIdsPlaced = false;
};
