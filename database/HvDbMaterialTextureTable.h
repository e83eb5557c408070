#pragma once

#include "database/HvDbMaterialTextureTableRecord.h"
#include "database/HvDbSymbolTable.h"

// The iterator over a material-texture table's records.
class MUROVANTEX_API HvDbMaterialTextureTableIterator : public HvDbSymbolTableIterator {
public:
    HvDbMaterialTextureTableIterator() = default;
    ~HvDbMaterialTextureTableIterator() override = default;
    using HvDbSymbolTableIterator::getRecord;
    // The record at the position; eVersionZero when there is none.
    Vand::ErrorStatus getRecord(HvDbMaterialTextureTableRecord*& record, KtDb::OpenMode mode = KtDb::kForRead,
                                bool openErased = false);
};

// The material textures of a database.
class MUROVANTEX_API HvDbMaterialTextureTable : public HvDbSymbolTable {
    HVRX_DECLARE_MEMBERS(HvDbMaterialTextureTable)

public:
    static constexpr int16_t kVersion = 1;

    HvDbMaterialTextureTable() = default;
    ~HvDbMaterialTextureTable() override = default;

    using HvDbSymbolTable::add;
    using HvDbSymbolTable::getAt;
    using HvDbSymbolTable::newIterator;
    using HvDbSymbolTable::relevance;
    Vand::ErrorStatus getAt(const wchar_t* name, HvDbMaterialTextureTableRecord*& record, KtDb::OpenMode mode,
                            bool openErased = false);
    // A new iterator; the caller deletes it. eOk.
    Vand::ErrorStatus newIterator(HvDbMaterialTextureTableIterator*& iterator, bool first = true,
                                  bool skipErased = true);
    // relevance() of every record. eOk.
    Vand::ErrorStatus relevance() override;

    // int16 1, then the symbol-table frame.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    // Version 0 answers eVersionZero; any other version reads the frame.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;
};
