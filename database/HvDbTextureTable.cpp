/*
 * Keeps texture images as symbol-table records and refuses an image that the table already holds.
 * Adding goes from an image to a new record, then through a scan with the table's own iterator,
 * and only then to the symbol-table add. The scan also delivers the id of the record that matched,
 * which lets the image overload hand back the image already stored. Ownership moves along this
 * path: once a record holds an image, destroying the record destroys the image.
 */
#include "database/HvDbTextureTable.h"

#include "database/RkImage.h"
#include "database/filer/RkDbFiler.h"

#include <cwchar>
#include <memory>

HVRX_DEFINE_CONCRETE_CLASS(HvDbTextureTable, HvDbSymbolTable, 3071)

Vand::ErrorStatus HvDbTextureTableIterator::getRecord(HvDbTextureTableRecord*& record, KtDb::OpenMode mode, bool) {
    // A failed base call and a record of another class both come back as eVersionZero, and
    // `record` is written only on success.
    HvDbSymbolTableRecord* found = nullptr;
    if (HvDbSymbolTableIterator::getRecord(found, mode) != Vand::eOk) return Vand::eVersionZero;
    HvDbTextureTableRecord* texture = HvDbTextureTableRecord::cast(found);
    if (!texture) return Vand::eVersionZero;
    record = texture;
    return Vand::eOk;
}

// Rewinds first, so the iterator's earlier position is lost. An entry that cannot be opened as a
// texture record is passed over, as `continue` still runs step(). `id` keeps its old value when
// nothing matches.
bool HvDbTextureTableIterator::IsCheckSame(const RkImage* image, DbObjectId& id) {
    for (start(); !done(); step()) {
        HvDbTextureTableRecord* record = nullptr;
        if (getRecord(record, KtDb::kForRead) != Vand::eOk) continue;
        if (record->IsCheckSame(image)) {
            id = record->objectId();
            return true;
        }
    }
    return false;
}

Vand::ErrorStatus HvDbTextureTable::getAt(const wchar_t* name, HvDbTextureTableRecord*& record,
                                          KtDb::OpenMode mode, bool openErased) {
    HvDbSymbolTableRecord* found = nullptr;
    Vand::ErrorStatus status = HvDbSymbolTable::getAt(name, found, mode, openErased);
    // The status is that of the base lookup even when the cast gives null, so callers need to test
    // `record` as well.
    record = HvDbTextureTableRecord::cast(found);
    return status;
}

bool HvDbTextureTable::IsCheckSame(HvDbTextureTableRecord* record) {
    DbObjectId ignored;
    return IsCheckSame(record, ignored);
}

bool HvDbTextureTable::IsCheckSame(HvDbTextureTableRecord* record, DbObjectId& id) {
    // A record without an image is never a duplicate, so add passes it on to the symbol table.
    if (!record || !record->getImage()) return false;
    HvDbTextureTableIterator* iterator = nullptr;
    newIterator(iterator, true, true);
    bool same = iterator->IsCheckSame(record->getImage(), id);
    delete iterator;
    return same;
}

bool HvDbTextureTable::release(HvDbTextureTableRecord* record) {
    delete record;
    return true;
}

Vand::ErrorStatus HvDbTextureTable::add(HvDbTextureTableRecord* record) {
    DbObjectId ignored;
    return add(ignored, record);
}

Vand::ErrorStatus HvDbTextureTable::add(DbObjectId& id, HvDbTextureTableRecord* record) {
    // On a match `id` has already been set by the scan. The record is not taken over here and
    // stays with the caller.
    if (IsCheckSame(record, id)) return Vand::eDuplicateImage;
    return HvDbSymbolTable::add(id, record);
}

Vand::ErrorStatus HvDbTextureTable::add(RkImage*& image, DbObjectId& id) {
    if (!image) return Vand::eNullImage;
    auto* record = new HvDbTextureTableRecord();
    // An image with the file name wood.png gets the record name wood.png_TextureTableRecord.
    std::wstring name = std::wstring(image->FileName()) + L"_TextureTableRecord";
    record->setName(name.c_str());
    record->setImage(image);
    Vand::ErrorStatus status = add(id, record);
    if (status == Vand::eDuplicateImage) {
        // The record has owned the passed image since setImage, so both go here. `image` is then
        // redirected to the one in the table, which the caller must not delete.
        release(record);
        RkDbObject* existing = id.object();
        HvDbTextureTableRecord* holder = HvDbTextureTableRecord::cast(existing);
        image = holder ? holder->getImage() : nullptr;
        return status;
    }
    if (status != Vand::eOk) {
        release(record);
        // The image was destroyed with the record; null keeps the caller from using the old
        // pointer.
        image = nullptr;
        return status;
    }
    // Runs only after the table has accepted the record, so a duplicate costs no loading.
    image->InitData();
    return Vand::eOk;
}

Vand::ErrorStatus HvDbTextureTable::newIterator(HvDbTextureTableIterator*& iterator, bool first, bool skipErased) {
    iterator = new HvDbTextureTableIterator();
    iterator->init(records(), first, skipErased);
    return Vand::eOk;
}

Vand::ErrorStatus HvDbTextureTable::fileOutFields(RkDbFiler* filer) const {
    filer->writeInt16(kVersion);
    return HvDbSymbolTable::fileOutFields(filer);
}

Vand::ErrorStatus HvDbTextureTable::fileInFields(RkDbFiler* filer) {
    int16_t version = 0;
    filer->readInt16(&version);
    // Zero is also the starting value, so a read that delivers nothing ends here too. Another
    // unknown version returns the filer's status and leaves the symbol-table part unread.
    if (version == 0) return Vand::eVersionZero;
    if (version != kVersion) return filer->filerStatus();
    return HvDbSymbolTable::fileInFields(filer);
}
