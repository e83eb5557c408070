#pragma once

#include "database/HvDbLayerTableRecord.h"
#include "database/HvDbSymbolTable.h"

// The iterator over a layer table's records; its two skip flags are only stored.
class MUROVANTEX_API HvDbLayerTableIterator : public HvDbSymbolTableIterator {
public:
    HvDbLayerTableIterator() = default;
    ~HvDbLayerTableIterator() override = default;
    using HvDbSymbolTableIterator::getRecord;
    using HvDbSymbolTableIterator::seek;
    // The layer record at the position; eVersionZero when there is none.
    Vand::ErrorStatus getRecord(HvDbLayerTableRecord*& record, KtDb::OpenMode mode = KtDb::kForRead,
                                bool openErased = false);
    void setSkipHidden(bool skip) { mSkipHidden = skip; }
    bool getSkipHidden() const { return mSkipHidden; }
    void setSkipReconciled(bool skip) { mSkipReconciled = skip; }
    bool getSkipReconciled() const { return mSkipReconciled; }

private:
    bool mSkipHidden = false;
    bool mSkipReconciled = false;
};

// The table of a database's layers; layer "0" is the first current layer.
class MUROVANTEX_API HvDbLayerTable : public HvDbSymbolTable {
    HVRX_DECLARE_MEMBERS(HvDbLayerTable)

public:
    static constexpr int16_t kVersion = 1;

    HvDbLayerTable() = default;
    ~HvDbLayerTable() override = default;

    using HvDbSymbolTable::add;
    using HvDbSymbolTable::getAt;
    using HvDbSymbolTable::newIterator;
    using HvDbSymbolTable::relevance;
    // The layer record of that name (see HvDbSymbolTable::getAt).
    Vand::ErrorStatus getAt(const wchar_t* name, HvDbLayerTableRecord*& record, KtDb::OpenMode mode,
                            bool openErased = false);
    Vand::ErrorStatus add(HvDbLayerTableRecord* record) { return HvDbSymbolTable::add(record); }
    Vand::ErrorStatus add(DbObjectId& id, HvDbLayerTableRecord* record) { return HvDbSymbolTable::add(id, record); }
    // A new layer-table iterator; the caller deletes it. eOk.
    Vand::ErrorStatus newIterator(HvDbLayerTableIterator*& iterator, bool first = true, bool skipErased = true);
    // relevance() of every layer record (which does nothing). eOk.
    Vand::ErrorStatus relevance() override { return Vand::eOk; }
    // Leaves the array unchanged. eOk.
    Vand::ErrorStatus getUnreconciledLayers(KtArray<DbObjectId, KtArrayObjectCopyReallocator<DbObjectId>>&) const {
        return Vand::eOk;
    }
    bool hasUnreconciledLayers() const { return false; }
    void generateUsageData() {}

    // int16 1, then the symbol-table frame.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;
};
