/*
 * Gives the general symbol table a layer-typed face: the base class finds, iterates and files the
 * records, while the methods here cast what it finds to layer records and put a version number
 * before its data.
 */
#include "database/HvDbLayerTable.h"

#include "database/filer/RkDbFiler.h"

HVRX_DEFINE_CONCRETE_CLASS(HvDbLayerTable, HvDbSymbolTable, 3071)

Vand::ErrorStatus HvDbLayerTableIterator::getRecord(HvDbLayerTableRecord*& record, KtDb::OpenMode mode, bool) {
    HvDbSymbolTableRecord* found = nullptr;
    // Both failures, a position without a record and a record of another class, become
    // eVersionZero, and `record` then keeps the value the caller gave it.
    if (HvDbSymbolTableIterator::getRecord(found, mode) != Vand::eOk) return Vand::eVersionZero;
    HvDbLayerTableRecord* layer = HvDbLayerTableRecord::cast(found);
    if (!layer) return Vand::eVersionZero;
    record = layer;
    return Vand::eOk;
}

Vand::ErrorStatus HvDbLayerTable::getAt(const wchar_t* name, HvDbLayerTableRecord*& record, KtDb::OpenMode mode,
                                        bool openErased) {
    HvDbSymbolTableRecord* found = nullptr;
    Vand::ErrorStatus status = HvDbSymbolTable::getAt(name, found, mode, openErased);
    record = HvDbLayerTableRecord::cast(found);
    return status;
}

Vand::ErrorStatus HvDbLayerTable::newIterator(HvDbLayerTableIterator*& iterator, bool first, bool skipErased) {
    iterator = new HvDbLayerTableIterator();
    iterator->init(records(), first, skipErased);
    return Vand::eOk;
}

Vand::ErrorStatus HvDbLayerTable::fileOutFields(RkDbFiler* filer) const {
    filer->writeInt16(kVersion);
    return HvDbSymbolTable::fileOutFields(filer);
}

Vand::ErrorStatus HvDbLayerTable::fileInFields(RkDbFiler* filer) {
    int16_t version = 0;
    filer->readInt16(&version);
    // With another version nothing of the base table is read, and the answer is the filer's own
    // status.
    if (version != kVersion) return filer->filerStatus();
    return HvDbSymbolTable::fileInFields(filer);
}
