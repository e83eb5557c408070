#pragma once

#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbSymbolTable.h"

// The iterator over a block table's records.
class MUROVANTEX_API HvDbBlockTableIterator : public HvDbSymbolTableIterator {
public:
    HvDbBlockTableIterator() = default;
    ~HvDbBlockTableIterator() override = default;
    using HvDbSymbolTableIterator::getRecord;
    // The block record at the position; eVersionZero when there is none.
    Vand::ErrorStatus getRecord(HvDbBlockTableRecord*& record, KtDb::OpenMode mode = KtDb::kForRead,
                                bool openErased = false);
};

// The table of a database's block records; "*Model3D" is the model space.
class MUROVANTEX_API HvDbBlockTable : public HvDbSymbolTable {
    HVRX_DECLARE_MEMBERS(HvDbBlockTable)

public:
    // The version that this table writes before the symbol-table frame.
    static constexpr int16_t kVersion = 1;

    HvDbBlockTable() = default;
    ~HvDbBlockTable() override = default;

    using HvDbSymbolTable::add;
    using HvDbSymbolTable::getAt;
    using HvDbSymbolTable::newIterator;
    using HvDbSymbolTable::relevance;
    // The block record of that name (see HvDbSymbolTable::getAt).
    Vand::ErrorStatus getAt(const wchar_t* name, HvDbBlockTableRecord*& record, KtDb::OpenMode mode,
                            bool openErased = false);
    Vand::ErrorStatus add(HvDbBlockTableRecord* record) { return HvDbSymbolTable::add(record); }
    Vand::ErrorStatus add(DbObjectId& id, HvDbBlockTableRecord* record) { return HvDbSymbolTable::add(id, record); }
    // A new block-table iterator; the caller deletes it. eOk.
    Vand::ErrorStatus newIterator(HvDbBlockTableIterator*& iterator, bool first = true, bool skipErased = true);

    // Does nothing: the block records stay.
    void ClearArrayNoFree() override {}
    // relevance() of every block record, in order. eOk.
    Vand::ErrorStatus relevance() override;
    // relevanceEntity(id) of every block record, in order. eOk.
    virtual Vand::ErrorStatus relevanceEntity(DbObjectId& id);

    // int16 1, then the symbol-table frame.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;
};
