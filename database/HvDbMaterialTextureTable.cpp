/*
 * Gives the general symbol table a face typed for material-texture records. Lookups and iteration
 * run in the base class and their results are cast here; filing puts a version number before the
 * base's data. relevance() passes the call on to the records one by one.
 */
#include "database/HvDbMaterialTextureTable.h"

#include "database/filer/RkDbFiler.h"

HVRX_DEFINE_CONCRETE_CLASS(HvDbMaterialTextureTable, HvDbSymbolTable, 3071)

Vand::ErrorStatus HvDbMaterialTextureTableIterator::getRecord(HvDbMaterialTextureTableRecord*& record,
                                                              KtDb::OpenMode mode, bool) {
    HvDbSymbolTableRecord* found = nullptr;
    if (HvDbSymbolTableIterator::getRecord(found, mode) != Vand::eOk) return Vand::eVersionZero;
    HvDbMaterialTextureTableRecord* material = HvDbMaterialTextureTableRecord::cast(found);
    if (!material) return Vand::eVersionZero;
    record = material;
    return Vand::eOk;
}

Vand::ErrorStatus HvDbMaterialTextureTable::getAt(const wchar_t* name, HvDbMaterialTextureTableRecord*& record,
                                                  KtDb::OpenMode mode, bool openErased) {
    HvDbSymbolTableRecord* found = nullptr;
    Vand::ErrorStatus status = HvDbSymbolTable::getAt(name, found, mode, openErased);
    // The status is that of the lookup by name alone; the cast does not change it.
    record = HvDbMaterialTextureTableRecord::cast(found);
    return status;
}

Vand::ErrorStatus HvDbMaterialTextureTable::newIterator(HvDbMaterialTextureTableIterator*& iterator, bool first,
                                                        bool skipErased) {
    // The iterator works on its own copy of the record list, and the table keeps no pointer to it,
    // so the caller has to delete it.
    iterator = new HvDbMaterialTextureTableIterator();
    iterator->init(records(), first, skipErased);
    return Vand::eOk;
}

Vand::ErrorStatus HvDbMaterialTextureTable::relevance() {
    for (int32_t i = 0; i < records().length(); ++i) {
        // Entries that are not material-texture records are passed over, and what a record's
        // relevance() returns does not affect the eOk answered at the end.
        if (auto* record = HvDbMaterialTextureTableRecord::cast(records()[i])) record->relevance();
    }
    return Vand::eOk;
}

Vand::ErrorStatus HvDbMaterialTextureTable::fileOutFields(RkDbFiler* filer) const {
    filer->writeInt16(kVersion);
    return HvDbSymbolTable::fileOutFields(filer);
}

Vand::ErrorStatus HvDbMaterialTextureTable::fileInFields(RkDbFiler* filer) {
    int16_t version = 0;
    filer->readInt16(&version);
    // Only version 0 is turned away, so a 2 would be read on as a 1 is, whereas the layer table
    // accepts its own version alone.
    if (version == 0) return Vand::eVersionZero;
    return HvDbSymbolTable::fileInFields(filer);
}
