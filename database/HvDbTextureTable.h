#pragma once

#include "database/HvDbSymbolTable.h"
#include "database/HvDbTextureTableRecord.h"

// The iterator over a texture table's records.
class MUROVANTEX_API HvDbTextureTableIterator : public HvDbSymbolTableIterator {
public:
    HvDbTextureTableIterator() = default;
    ~HvDbTextureTableIterator() override = default;
    using HvDbSymbolTableIterator::getRecord;
    // The texture record at the position; eVersionZero when there is none.
    Vand::ErrorStatus getRecord(HvDbTextureTableRecord*& record, KtDb::OpenMode mode = KtDb::kForRead,
                                bool openErased = false);
    // From the first entry: the first record holding the same image gives `id`; false when none.
    bool IsCheckSame(const RkImage* image, DbObjectId& id);
};

// The texture images of a database, one record per image file name.
class MUROVANTEX_API HvDbTextureTable : public HvDbSymbolTable {
    HVRX_DECLARE_MEMBERS(HvDbTextureTable)

public:
    static constexpr int16_t kVersion = 1;

    HvDbTextureTable() = default;
    ~HvDbTextureTable() override = default;

    using HvDbSymbolTable::getAt;
    using HvDbSymbolTable::newIterator;
    using HvDbSymbolTable::relevance;
    Vand::ErrorStatus getAt(const wchar_t* name, HvDbTextureTableRecord*& record, KtDb::OpenMode mode,
                            bool openErased = false);
    // eDuplicateImage when a record already holds the same image, else the symbol-table add.
    Vand::ErrorStatus add(HvDbTextureTableRecord* record);
    // As add(record); after eDuplicateImage `id` names the record that holds the image.
    Vand::ErrorStatus add(DbObjectId& id, HvDbTextureTableRecord* record);
    // Adds the image as a new record named "<file name>_TextureTableRecord"
    // (the caller hands over the image). eNullImage for null; eDuplicateImage
    // hands back the image already held in `image`; on success the image loads its picture.
    Vand::ErrorStatus add(RkImage*& image, DbObjectId& id);
    // A new texture-table iterator; the caller deletes it. eOk.
    Vand::ErrorStatus newIterator(HvDbTextureTableIterator*& iterator, bool first = true, bool skipErased = true);
    // Does nothing. eOk.
    Vand::ErrorStatus relevance() override { return Vand::eOk; }

    // int16 1, then the symbol-table frame.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    // Version 0 answers eVersionZero.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;

protected:
    bool IsCheckSame(HvDbTextureTableRecord* record);
    bool IsCheckSame(HvDbTextureTableRecord* record, DbObjectId& id);
    // Destroys the record with its image; true.
    bool release(HvDbTextureTableRecord* record);
};
