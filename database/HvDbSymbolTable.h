#pragma once

#include "database/HvDbIterator.h"
#include "database/HvDbSymbolTableRecord.h"
#include "database/RkDbObject.h"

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
    // Only add, fileInFields and ClearArrayNoFree change the list, and none of
    // them puts a null record in it.
    KtArray<HvDbSymbolTableRecord*> mRecords{0, 8};
    bool mSaveAll = false;
};
