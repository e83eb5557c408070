/*
 * Holds the owned records of a symbol table, finds them by name or id, and files them with their
 * class names so that reading can create the right types. New records come in through add, which
 * gives them an id, or through fileInFields, which creates them by class name. Both append to
 * mRecords and then call recordsChanged. That call raises a version number, and findPlacedIndex
 * compares it to decide whether the id lookup table must be rebuilt by placeIds. Any new code that
 * changes mRecords must call it too, or lookups would work from old places.
 */
#include "database/HvDbSymbolTable.h"

#include "database/DbClassCreate.h"
#include "database/DbIdSearch.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbImpDatabase.h"
#include "database/RkDbImpObject.h"
#include "database/filer/RkDbFiler.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"

#include <set>
#include <string>

HVRX_DEFINE_ABSTRACT_CLASS(HvDbSymbolTable, RkDbObject)

namespace {

// The smallest filed record: class name count and NUL, frame version, object fields, name.
constexpr int64_t kMinFiledRecordBytes = 10 + 2 + 34 + 256;

}  // namespace

HvDbSymbolTable::~HvDbSymbolTable() {
    // add only appends a record that already has an id, so one pointer can stand in the list
    // twice; the set keeps it from being deleted twice.
    std::set<HvDbSymbolTableRecord*> destroyed;
    for (int32_t i = 0; i < mRecords.length(); ++i) {
        HvDbSymbolTableRecord* record = mRecords[i];
        if (record && destroyed.insert(record).second) delete record;
    }
}

bool HvDbSymbolTable::has(const wchar_t* name) const {
    for (int32_t i = 0; i < mRecords.length(); ++i) {
        const HvDbSymbolTableRecord* record = mRecords[i];
        // Erased records are passed over, so add accepts a new record under the name of an erased
        // one.
        if (record && !record->isErased() && HvDbSymbolTableRecord::namesEqual(record->name(), name)) return true;
    }
    return false;
}

bool HvDbSymbolTable::has(const DbObjectId& id) const {
    for (int32_t i = 0; i < mRecords.length(); ++i) {
        const HvDbSymbolTableRecord* record = mRecords[i];
        if (record && !record->isErased() && record->objectId() == id) return true;
    }
    return false;
}

Vand::ErrorStatus HvDbSymbolTable::getAt(const wchar_t* name, HvDbSymbolTableRecord*& record, KtDb::OpenMode mode,
                                         bool openErased) {
    record = nullptr;
    for (int32_t i = 0; i < mRecords.length(); ++i) {
        HvDbSymbolTableRecord* candidate = mRecords[i];
        if (!candidate || !HvDbSymbolTableRecord::namesEqual(candidate->name(), name)) continue;
        // The search ends at the first record with the name, even an erased one. With an erased
        // "A" at place 0 and a live "A" at place 3, the answer is eRecordErased unless erased
        // records are asked for.
        if (candidate->isErased() && !openErased) return Vand::eRecordErased;
        candidate->setOpenMode(mode);
        record = candidate;
        return Vand::eOk;
    }
    return Vand::eKeyNotFound;
}

Vand::ErrorStatus HvDbSymbolTable::getAt(const wchar_t* name, DbObjectId& id, bool openErased) {
    // Cleared first, so each failure below leaves a null id. Unlike the overload above, this one
    // does not touch the record's open mode.
    id.setNull();
    HvDbSymbolTableRecord* record = nullptr;
    for (int32_t i = 0; i < mRecords.length(); ++i) {
        HvDbSymbolTableRecord* candidate = mRecords[i];
        if (!candidate || !HvDbSymbolTableRecord::namesEqual(candidate->name(), name)) continue;
        if (candidate->isErased() && !openErased) return Vand::eRecordErased;
        record = candidate;
        break;
    }
    if (!record) return Vand::eKeyNotFound;
    id = record->objectId();
    return Vand::eOk;
}

Vand::ErrorStatus HvDbSymbolTable::add(HvDbSymbolTableRecord* record) {
    if (!record) return Vand::eInvalidInput;
    // A null id marks a new record. One that has an id skips the database and name checks and
    // keeps its id and owner.
    if (record->objectId().isNull()) {
        HvDbDatabase* db = database();
        if (!db) return Vand::eNoDatabase;
        // Checked before the record is changed and before a number is drawn, so a refused record
        // is unchanged and still the caller's.
        if (has(record->name())) return Vand::eDuplicateRecordName;
        record->ImpObject()->mDatabase = db;
        record->ImpObject()->mOwnerId = objectId();
        DbStub stub;
        stub.mId = db->incIdCount();
        stub.mObject = record;
        record->objectId(&stub);
        // Comes after the id, database and owner are set, so the database is told of a complete
        // record. The record is not yet in mRecords at this point.
        db->ImpDatabase()->recordAppended(record);
    }
    mRecords.append(record);
    recordsChanged();
    return Vand::eOk;
}

Vand::ErrorStatus HvDbSymbolTable::add(DbObjectId& id, HvDbSymbolTableRecord* record) {
    Vand::ErrorStatus status = add(record);
    if (status == Vand::eOk) {
        id = record->objectId();
    } else {
        id.setNull();
    }
    return status;
}

Vand::ErrorStatus HvDbSymbolTable::newIterator(HvDbSymbolTableIterator*& iterator, bool first, bool skipErased) {
    iterator = new HvDbSymbolTableIterator();
    iterator->init(mRecords, first, skipErased);
    return static_cast<Vand::ErrorStatus>(1);
}

void HvDbSymbolTable::ClearArrayNoFree() {
    // The records live on without this table as their owner; its destructor no longer reaches
    // them, so someone else must delete them.
    mRecords.removeAll();
    recordsChanged();
}

Vand::ErrorStatus HvDbSymbolTable::relevance() { return Vand::eOk; }

namespace {

// The multiplier is odd, so ids that differ by less than the table size never share a starting
// slot. With mask 31, ids 1, 2 and 3 start at slots 17, 2 and 19.
uint32_t idSlot(int32_t id, uint32_t mask) { return (static_cast<uint32_t>(id) * 2654435761u) & mask; }

}  // namespace

void HvDbSymbolTable::placeIds() {
    // Noted before the order check, so a list found unfit is not checked again at each lookup,
    // only after its next change.
    mPlacedVersion = mRecordsVersion;
    mIdsPlaced = false;
    const int32_t count = mRecords.length();
    for (int32_t i = 1; i < count; ++i) {
        // Equal ids are refused as well as falling ones: 5, 9, 9 stops at the last record. The
        // table then stays empty and unused, and lookups go to the binary search.
        if (mRecords[i]->objectId().asIntId() <= mRecords[i - 1]->objectId().asIntId()) {
            mIdPlaces.clear();
            return;
        }
    }
    // Doubles until at least half the slots are free: 16 records get 32 slots, 20 records get 64.
    // The free slots are what ends the probing loops, and a power of two lets the mask stand in
    // for a remainder.
    size_t size = 1;
    while (size < 2 * static_cast<size_t>(count)) size *= 2;
    mIdPlaces.assign(size, IdPlace());
    const auto mask = static_cast<uint32_t>(size - 1);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t id = mRecords[i]->objectId().asIntId();
        // A taken slot sends the id on to the next one, wrapping at the end. With mask 31, ids 1
        // and 33 both start at 17, so the second lands in 18.
        uint32_t slot = idSlot(id, mask);
        while (mIdPlaces[slot].index >= 0) slot = (slot + 1) & mask;
        mIdPlaces[slot] = IdPlace{id, i};
    }
    mIdsPlaced = true;
}

int32_t HvDbSymbolTable::findPlacedIndex(int32_t id) {
    const int32_t count = mRecords.length();
    // The table is made on demand, so adding many records in a row costs one rebuild at the next
    // lookup, not one per record.
    if (mPlacedVersion != mRecordsVersion) placeIds();
    if (mIdsPlaced) {
        const auto mask = static_cast<uint32_t>(mIdPlaces.size() - 1);
        // Follows the same path as placeIds did; a free slot means the id was not placed.
        for (uint32_t slot = idSlot(id, mask); mIdPlaces[slot].index >= 0; slot = (slot + 1) & mask) {
            const IdPlace& place = mIdPlaces[slot];
            // On a list whose ids rise the search finds the one record with
            // the id; the record is asked again, so that an answer is never a
            // record that no longer has it.
            if (place.id == id && place.index < count && mRecords[place.index]->objectId().asIntId() == id) {
                return place.index;
            }
        }
    }
    // Reached when the table may not be used, and also when it gives no confirmed answer, so a
    // miss is always decided by the search.
    return hvdbFindIndexById(mRecords, 0, count - 1, id);
}

Vand::ErrorStatus HvDbSymbolTable::relevance(DbObjectId& id) {
    if (!id.isPtNULL()) return Vand::eNothingToDo;
    if (id.asIntId() == 0) return Vand::eInvalidInput;
    if (mRecords.isEmpty()) return Vand::eNothingToDo;
    // Every entity read looks its layer, material and owner up here. The list
    // holds no null record (see mRecords), so it is searched where it is,
    // without a pass over it for empty places at every lookup; a long list
    // (a geological model has hundreds of layers) is looked up in mIdPlaces.
    const int32_t count = mRecords.length();
    // Both ways give a place in mRecords or -1. A list of 15 records is searched directly, one of
    // 16 goes through the table.
    const int32_t index = count >= kPlacedRecords ? findPlacedIndex(id.asIntId())
                                                  : hvdbFindIndexById(mRecords, 0, count - 1, id.asIntId());
    if (index < 0) return Vand::eRelevanceNotFound;
    id = mRecords[index]->objectId();
    return Vand::eRelevanceReplaced;
}

Vand::ErrorStatus HvDbSymbolTable::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    filer->writeInt16(kFrameVersion);
    Vand::ErrorStatus status = RkDbObject::fileOutFields(filer);
    if (status != Vand::eOk) return status;
    // The records to write are gathered first because the count is filed ahead of them. Of five
    // records with two not marked as saved, three are counted and written, unless the save-all
    // flag is set.
    KtArray<const HvDbSymbolTableRecord*> written;
    for (int32_t i = 0; i < mRecords.length(); ++i) {
        const HvDbSymbolTableRecord* record = mRecords[i];
        if (record && (mSaveAll || record->saved())) written.append(record);
    }
    filer->writeUInt32(static_cast<uint32_t>(written.length()));
    for (int32_t i = 0; i < written.length(); ++i) {
        HvRxClass* classRecord = written[i]->isA();
        filer->writeString(classRecord ? classRecord->name() : L"");
        written[i]->fileOutFields(filer);
    }
    return filer->filerStatus();
}

Vand::ErrorStatus HvDbSymbolTable::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled();
    int16_t version = 0;
    filer->readInt16(&version);
    if (version != kFrameVersion) return filer->filerStatus();
    Vand::ErrorStatus status = RkDbObject::fileInFields(filer);
    if (status != Vand::eOk) return status;
    uint32_t count = 0;
    filer->readUInt32(&count);
    int64_t remaining = filer->remainingBytes();
    // A filed record takes at least 10 + 2 + 34 + 256 = 302 bytes, so 3020 remaining bytes allow a
    // count of 10 and refuse 11 before any record is created. A negative remaining size skips the
    // check.
    if (remaining >= 0 && static_cast<int64_t>(count) > remaining / kMinFiledRecordBytes) {
        filer->setFilerStatus(Vand::eInvalidInput);
        return Vand::eInvalidInput;
    }
    HvRxDictionary* classes = hvdbClassDictionary();
    if (!classes) return Vand::eNoClassDictionary;
    HvDbDatabase* db = database();
    // Records are appended behind those already in the list, which is not emptied first, and names
    // are not compared as add does.
    for (uint32_t i = 0; i < count; ++i) {
        if (filer->filerStatus() != Vand::eOk) break;
        std::wstring className;
        filer->readString(className, kMaxClassName);
        if (filer->filerStatus() != Vand::eOk) break;
        HvDbSymbolTableRecord* record = hvdbCreateDerived<HvDbSymbolTableRecord>(classes, className);
        if (!record) return Vand::eUnregisteredClass;
        // Set before fileIn, so the record already has its database while its fields are read.
        record->ImpObject()->mDatabase = db;
        record->fileIn(filer);
        if (filer->filerStatus() != Vand::eOk) {
            // The half-read record is in no list yet, so it is deleted here; the records before it
            // stay in the table.
            delete record;
            break;
        }
        mRecords.append(record);
        recordsChanged();
        if (db) db->ImpDatabase()->recordAppended(record);
    }
    return filer->filerStatus();
}
