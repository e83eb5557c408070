/*
 * Gives the general symbol table an interface typed for block records. Lookups and iteration run
 * in the base class, and the results are cast to block records here. The relevance calls pass
 * through the stored records in order, and filing puts this table's own version number in front of
 * the base data.
 */
#include "database/HvDbBlockTable.h"

#include "database/filer/RkDbFiler.h"

HVRX_DEFINE_CONCRETE_CLASS(HvDbBlockTable, HvDbSymbolTable, 3071)

Vand::ErrorStatus HvDbBlockTableIterator::getRecord(HvDbBlockTableRecord*& record, KtDb::OpenMode mode, bool) {
    // The base call needs a reference to a base-class pointer, which `record` cannot bind to,
    // hence the local. `record` is written only on success, and each failure of the base becomes
    // eVersionZero.
    HvDbSymbolTableRecord* found = nullptr;
    if (HvDbSymbolTableIterator::getRecord(found, mode) != Vand::eOk) return Vand::eVersionZero;
    HvDbBlockTableRecord* block = HvDbBlockTableRecord::cast(found);
    if (!block) return Vand::eVersionZero;
    record = block;
    return Vand::eOk;
}

Vand::ErrorStatus HvDbBlockTable::getAt(const wchar_t* name, HvDbBlockTableRecord*& record, KtDb::OpenMode mode,
                                        bool openErased) {
    HvDbSymbolTableRecord* found = nullptr;
    Vand::ErrorStatus status = HvDbSymbolTable::getAt(name, found, mode, openErased);
    // Assigned whatever the status, so a previous value of `record` does not survive a failed
    // lookup.
    record = HvDbBlockTableRecord::cast(found);
    return status;
}

Vand::ErrorStatus HvDbBlockTable::newIterator(HvDbBlockTableIterator*& iterator, bool first, bool skipErased) {
    iterator = new HvDbBlockTableIterator();
    iterator->init(records(), first, skipErased);
    return Vand::eOk;
}

Vand::ErrorStatus HvDbBlockTable::relevance() {
    for (int32_t i = 0; i < records().length(); ++i) {
        if (HvDbBlockTableRecord* record = HvDbBlockTableRecord::cast(records()[i])) record->relevance();
    }
    return Vand::eOk;
}

Vand::ErrorStatus HvDbBlockTable::relevanceEntity(DbObjectId& id) {
    for (int32_t i = 0; i < records().length(); ++i) {
        // The same `id` goes to each record in turn. A record ignores an id that already has its
        // object, so once one record resolves it the later ones leave it alone.
        if (HvDbBlockTableRecord* record = HvDbBlockTableRecord::cast(records()[i])) record->relevanceEntity(id);
    }
    return Vand::eOk;
}

Vand::ErrorStatus HvDbBlockTable::fileOutFields(RkDbFiler* filer) const {
    filer->writeInt16(kVersion);
    return HvDbSymbolTable::fileOutFields(filer);
}

Vand::ErrorStatus HvDbBlockTable::fileInFields(RkDbFiler* filer) {
    int16_t version = 0;
    filer->readInt16(&version);
    // Another version stops before the symbol-table data is read, so the table keeps its records
    // and the filer stays just behind the version number.
    if (version != kVersion) return filer->filerStatus();
    return HvDbSymbolTable::fileInFields(filer);
}
