/*
 * Holds and owns the entities of one block, gives new ones their identity in the database, and
 * reads and writes the block's record. Entities arrive through appendDbEntity, or through
 * appendRead when they come from a file; both report them to the database's implementation object.
 * The version number at the start of a filed record selects one of three layouts, two with the
 * entities inside and one without. Iterators work on a copy of the entity list, so appending
 * during a walk does not disturb them, but the entities must outlive the iterator.
 */
#include "database/HvDbBlockTableRecord.h"

#include "database/DbArrayGrowth.h"
#include "database/DbClassCreate.h"
#include "database/DbIdSearch.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbImpDatabase.h"
#include "database/KtWideCopy.h"
#include "database/RkDbEntity.h"
#include "database/RkDbImpObject.h"
#include "database/filer/RkDbFiler.h"
#include "database/filer/RkDbHvbFiler.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"

#include <algorithm>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

HVRX_DEFINE_CONCRETE_CLASS(HvDbBlockTableRecord, HvDbSymbolTableRecord, 3071)

namespace {

// Limit given to readString for an entity's class name, in both layouts that contain entities.
constexpr size_t kMaxClassName = 127;

}  // namespace

HvDbBlockTableRecord::HvDbBlockTableRecord() = default;

namespace {

// True when `entities` holds an entity more than once. Told from a sorted
// copy of the list: a set of every entity, one node each, took most of the
// time of closing a model of hundreds of thousands of entities.
bool holdsAnEntityTwice(const KtArray<RkDbEntity*>& entities) {
    std::vector<RkDbEntity*> sorted;
    sorted.reserve(static_cast<size_t>(entities.length()));
    for (int32_t i = 0; i < entities.length(); ++i) {
        // Empty places are left out, since two of them would otherwise look like a repeated
        // entity. Sorting brings equal pointers together: A, B, A becomes A, A, B and
        // adjacent_find stops at the first pair.
        if (entities[i]) sorted.push_back(entities[i]);
    }
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

}  // namespace

HvDbBlockTableRecord::~HvDbBlockTableRecord() {
    // Each entity is deleted once, where the list first holds it; only a
    // list that holds one twice needs the set of those already deleted.
    const bool repeats = holdsAnEntityTwice(mEntities);
    std::set<RkDbEntity*> destroyed;
    for (int32_t i = 0; i < mEntities.length(); ++i) {
        RkDbEntity* entity = mEntities[i];
        if (!entity) continue;
        // The set compares pointer values without following them, so testing an entity that is
        // already deleted is harmless. Insert reports false for a pointer it holds, which prevents
        // a second delete.
        if (repeats && !destroyed.insert(entity).second) continue;
        delete entity;
    }
}

Vand::ErrorStatus HvDbBlockTableRecord::dwgOutFields(RkDbFiler* filer) const { return filer->filerStatus(); }

// An entity without an id is adopted: it gets this record's database and owner id, a layer if it
// has none, and a new id. An entity that already has an id is only added to the list, and nothing
// checks whether it is there already, so the destructor has to cope with repeats.
Vand::ErrorStatus HvDbBlockTableRecord::appendDbEntity(RkDbEntity* entity) {
    if (!entity) return Vand::eInvalidInput;
    if (entity->objectId().isNull()) {
        HvDbDatabase* db = database();
        // Tested before anything is changed, so a refused entity is unaltered and still belongs to
        // the caller.
        if (!db) return Vand::eNoDatabase;
        RkDbImpObject* imp = entity->ImpObject();
        imp->mDatabase = db;
        DbObjectId currentLayer = db->clayer();
        // A layer chosen beforehand is kept; the database's current layer is only a default.
        if (imp->mLayerId.isPtNULL() && !currentLayer.isNull()) entity->setLayer(currentLayer);
        imp->mOwnerId = objectId();
        DbStub stub;
        stub.mId = db->incIdCount();
        stub.mObject = entity;
        entity->objectId(&stub);
        // Sent before the entity is in mEntities, so code reacting to it will not find the entity
        // in this record's list yet. appendRead does the two in the other order.
        db->ImpDatabase()->entityAppended(entity, entity);
    }
    hvdbAppendGrowing(mEntities, entity);
    return Vand::eOk;
}

void HvDbBlockTableRecord::reserveEntities(int32_t count) { hvdbReserveFor(mEntities, count); }

Vand::ErrorStatus HvDbBlockTableRecord::appendDbEntity(DbObjectId& id, RkDbEntity* entity) {
    Vand::ErrorStatus status = appendDbEntity(entity);
    // `id` is written only on success and keeps the caller's value otherwise.
    if (status == Vand::eOk) id = entity->objectId();
    return status;
}

Vand::ErrorStatus HvDbBlockTableRecord::newIterator(HvDbBlockTableRecordIterator*& iterator, bool first,
                                                    bool skipErased) {
    iterator = new HvDbBlockTableRecordIterator();
    iterator->init(mEntities, first, skipErased);
    return Vand::eOk;
}

Vand::ErrorStatus HvDbBlockTableRecord::GetEntArr(KtArray<RkDbEntity*>& entities) const {
    entities.removeAll();
    // Copies pointers only: the record still owns the entities, and the caller must not delete
    // them or use them after the record is gone.
    entities.append(mEntities);
    return Vand::eOk;
}

bool HvDbBlockTableRecord::relevance() {
    for (int32_t i = 0; i < mEntities.length(); ++i) {
        if (mEntities[i]) mEntities[i]->relevance();
    }
    return true;
}

bool HvDbBlockTableRecord::relevanceEntity(DbObjectId& id) {
    // Only an id for which isPtNULL is true needs resolving; false here also means that nothing
    // was found.
    if (!id.isPtNULL() || mEntities.isEmpty()) return false;
    // Without empty places the entities are searched where they are; a block
    // record can hold hundreds of thousands of them.
    if (mEntities.find(nullptr) < 0) {
        // Both bounds are inclusive, and the test for an empty list above keeps the upper one from
        // being -1.
        const int32_t found = hvdbFindIndexById(mEntities, 0, mEntities.length() - 1, id.asIntId());
        if (found < 0) return false;
        id = mEntities[found]->objectId();
        return true;
    }
    // Sized once, and without the empty places.
    KtArray<RkDbObject*> objects(mEntities.length());
    for (int32_t i = 0; i < mEntities.length(); ++i) {
        if (mEntities[i]) objects.append(mEntities[i]);
    }
    int32_t found = findIndexById(objects, 0, objects.length() - 1, id);
    if (found < 0) return false;
    // `found` counts in the compacted list, not in mEntities. With null, A, null, B the list is A,
    // B, so B is found at 1, where mEntities holds A.
    id = objects[found]->objectId();
    return true;
}

Vand::ErrorStatus HvDbBlockTableRecord::setOrigin(const RkGePoint& origin) {
    mOrigin = origin;
    return Vand::eOk;
}

Vand::ErrorStatus HvDbBlockTableRecord::setLayoutId(const DbObjectId& id) {
    mLayoutId = id;
    return Vand::eOk;
}

Vand::ErrorStatus HvDbBlockTableRecord::setIsUnloaded(bool unloaded) {
    mUnloaded = unloaded;
    return Vand::eOk;
}

Vand::ErrorStatus HvDbBlockTableRecord::setBlockScaling(BlockScaling scaling) {
    mBlockScaling = scaling;
    return Vand::eOk;
}

Vand::ErrorStatus HvDbBlockTableRecord::setExplodable(bool explodable) {
    mExplodable = explodable;
    return Vand::eOk;
}

Vand::ErrorStatus HvDbBlockTableRecord::setBlockInsertUnits(KtDb::UnitsValue units) {
    mInsertUnits = units;
    return Vand::eOk;
}

Vand::ErrorStatus HvDbBlockTableRecord::setPathName(const wchar_t* path) {
    ktCopyBounded(mPathName, kPathNameLength, path);
    return Vand::eOk;
}

Vand::ErrorStatus HvDbBlockTableRecord::pathName(wchar_t*& buffer) const {
    // Copies the full kPathNameLength characters and not just the text up to its terminator, so
    // the buffer must have room for all of them. A null buffer is skipped and still answers eOk.
    if (buffer) std::wmemcpy(buffer, mPathName, kPathNameLength);
    return Vand::eOk;
}

// Fields shared by the layouts. fileInCommon reads them in exactly this order, so a change here
// needs the same change there.
void HvDbBlockTableRecord::fileOutCommon(RkDbFiler* filer) const {
    HvDbSymbolTableRecord::fileOutFields(filer);
    filer->writePoint3d(mOrigin);
    filer->writeObjectId(mLayoutId);
    filer->writeBool(mUnloaded);
}

Vand::ErrorStatus HvDbBlockTableRecord::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    filer->writeInt16(kVersion);
    return fileOutFields03(filer);
}

// Layout without entities: the shared fields and four zero int16 values, which fileInFields03
// reads and drops.
Vand::ErrorStatus HvDbBlockTableRecord::fileOutFields03(RkDbFiler* filer) const {
    fileOutCommon(filer);
    for (int i = 0; i < 4; ++i) filer->writeInt16(0);
    return filer->filerStatus();
}

Vand::ErrorStatus HvDbBlockTableRecord::fileOutFields02(RkDbFiler* filer) const {
    fileOutCommon(filer);
    // Collected first because the count is written ahead of the entities and has to match what
    // follows; erased entities and empty places are left out.
    KtArray<RkDbEntity*> live;
    for (int32_t i = 0; i < mEntities.length(); ++i) {
        if (mEntities[i] && !mEntities[i]->isErased()) live.append(mEntities[i]);
    }
    filer->writeUInt16(static_cast<uint16_t>(live.length()));
    RkDbHvbFiler* fileFiler = RkDbHvbFiler::cast(filer);
    if (!fileFiler) return Vand::eInvalidInput;
    for (int32_t i = 0; i < live.length(); ++i) {
        HvRxClass* classRecord = live[i]->isA();
        filer->writeString(classRecord ? classRecord->name() : L"");
        fileFiler->writeObjectDataLength(live[i]);
        fileFiler->writeObjectData(live[i]);
    }
    for (int i = 0; i < 4; ++i) filer->writeInt16(0);
    return filer->filerStatus();
}

Vand::ErrorStatus HvDbBlockTableRecord::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled();
    // Starts at 0, which selects no layout. A version other than 1, 2 or 3 reads nothing further,
    // and the answer is the filer's own status.
    int16_t version = 0;
    filer->readInt16(&version);
    if (version == 1) fileInFields01(filer);
    if (version == 2) fileInFields02(filer);
    if (version == 3) fileInFields03(filer);
    return filer->filerStatus();
}

Vand::ErrorStatus HvDbBlockTableRecord::fileInCommon(RkDbFiler* filer) {
    Vand::ErrorStatus status = HvDbSymbolTableRecord::fileInFields(filer);
    if (status != Vand::eOk) return status;
    filer->readPoint3d(&mOrigin);
    filer->readObjectId(&mLayoutId);
    filer->readBool(&mUnloaded);
    return filer->filerStatus();
}

// For entities whose fields come from the file: unlike appendDbEntity it assigns no id, owner or
// layer. Without a database the entity is listed but not reported.
void HvDbBlockTableRecord::appendRead(RkDbEntity* entity) {
    hvdbAppendGrowing(mEntities, entity);
    if (HvDbDatabase* db = database()) db->ImpDatabase()->entityAppended(entity, entity);
}

Vand::ErrorStatus HvDbBlockTableRecord::fileInFields01(RkDbFiler* filer) {
    HvRxDictionary* classes = hvdbClassDictionary();
    if (!classes) return Vand::eNoClassDictionary;
    Vand::ErrorStatus status = fileInCommon(filer);
    if (status != Vand::eOk) return status;
    uint16_t count = 0;
    filer->readUInt16(&count);
    for (uint16_t i = 0; i < count; ++i) {
        if (filer->filerStatus() != Vand::eOk) break;
        std::wstring className;
        filer->readString(className, kMaxClassName);
        if (filer->filerStatus() != Vand::eOk) break;
        RkDbEntity* entity = hvdbCreateDerived<RkDbEntity>(classes, className);
        // This layout stores no length in front of an entity, so there is no way to find the start
        // of the next one when the class is unknown, and the read ends. Entities appended before
        // that stay in the list.
        if (!entity) return Vand::eUnregisteredClass;
        // Set before fileIn so the entity already knows its database while its fields are read.
        entity->ImpObject()->mDatabase = database();
        entity->fileIn(filer);
        if (filer->filerStatus() != Vand::eOk) {
            // A partly read entity is not in the list yet, so the destructor would not free it.
            delete entity;
            break;
        }
        appendRead(entity);
    }
    return filer->filerStatus();
}

Vand::ErrorStatus HvDbBlockTableRecord::fileInFields02(RkDbFiler* filer) {
    RkDbHvbFiler* fileFiler = RkDbHvbFiler::cast(filer);
    if (!fileFiler) return Vand::eInvalidInput;
    HvRxDictionary* classes = hvdbClassDictionary();
    if (!classes) return Vand::eNoClassDictionary;
    Vand::ErrorStatus status = fileInCommon(filer);
    if (status != Vand::eOk) return status;
    uint16_t count = 0;
    filer->readUInt16(&count);
    for (uint16_t i = 0; i < count; ++i) {
        if (filer->filerStatus() != Vand::eOk) break;
        std::wstring className;
        filer->readString(className, kMaxClassName);
        int32_t length = 0;
        fileFiler->readObjectDataLength(&length);
        // Checked after both reads, so no entity is created from a name or length that failed to
        // arrive.
        if (filer->filerStatus() != Vand::eOk) break;
        RkDbEntity* entity = hvdbCreateDerived<RkDbEntity>(classes, className);
        if (!entity) {
            // Skipped over its record version, compressed length and compressed bytes.
            int16_t recordVersion = 0;
            int32_t compressed = 0;
            filer->readInt16(&recordVersion);
            filer->readInt32(&compressed);
            // Converted to unsigned, -1 would become 4294967295 bytes to skip; as 0 it skips none.
            if (compressed < 0) compressed = 0;
            // A null target passes over the bytes without storing them. With a compressed length
            // of 500, the two header values are read, 500 bytes are skipped and the loop goes on
            // with the next entity.
            filer->readBytes(nullptr, static_cast<uint32_t>(compressed));
            continue;
        }
        entity->ImpObject()->mDatabase = database();
        if (fileFiler->readObjectDataByVersion(entity, length) == Vand::eOk) {
            appendRead(entity);
        } else {
            // One unreadable entity is dropped and the loop continues; it stops at the next pass
            // only if the filer itself reports an error.
            delete entity;
        }
    }
    int16_t reserved = 0;
    // The values are dropped, but reading them leaves the filer at the end of this record, where
    // the next reader expects to start.
    for (int i = 0; i < 4; ++i) filer->readInt16(&reserved);
    return filer->filerStatus();
}

Vand::ErrorStatus HvDbBlockTableRecord::fileInFields03(RkDbFiler* filer) {
    // Only the kind of filer is tested, since this layout has no entity data to read through it.
    if (!RkDbHvbFiler::cast(filer)) return Vand::eInvalidInput;
    Vand::ErrorStatus status = fileInCommon(filer);
    if (status != Vand::eOk) return status;
    int16_t reserved = 0;
    for (int i = 0; i < 4; ++i) filer->readInt16(&reserved);
    return filer->filerStatus();
}

void HvDbBlockTableRecordIterator::init(const KtArray<RkDbEntity*>& entities, bool, bool skipErased) {
    mEntities.removeAll();
    for (int32_t i = 0; i < entities.length(); ++i) {
        RkDbEntity* entity = entities[i];
        // Erasure is tested here and not during the walk, so an entity erased later is still
        // visited. With `skipErased` false, empty places are copied too, which is why the getters
        // test for null.
        if (skipErased && (!entity || entity->isErased())) continue;
        mEntities.append(entity);
    }
    mLength = mEntities.length();
}

Vand::ErrorStatus HvDbBlockTableRecordIterator::getEntity(RkDbEntity*& entity, KtDb::OpenMode mode, bool) {
    // The same status covers a position outside the list and an empty place inside it, so a loop
    // should step on after it and let done() decide the end.
    if (mIndex < 0 || mIndex >= mLength || !mEntities[mIndex]) return Vand::eOutOfRange;
    entity = mEntities[mIndex];
    entity->setOpenMode(mode);
    return Vand::eOk;
}

Vand::ErrorStatus HvDbBlockTableRecordIterator::getEntityId(DbObjectId& id) const {
    if (mIndex < 0 || mIndex >= mLength || !mEntities[mIndex]) return Vand::eOutOfRange;
    id = mEntities[mIndex]->objectId();
    return Vand::eOk;
}

Vand::ErrorStatus HvDbBlockTableRecordIterator::seek(const RkDbEntity* entity) {
    for (int32_t i = 0; i < mLength; ++i) {
        if (mEntities[i] == entity) {
            mIndex = i;
            return Vand::eOk;
        }
    }
    // A failed search gives up the old position: getEntity and getEntityId answer eOutOfRange
    // while the index is -1.
    mIndex = -1;
    return Vand::eEntityNotFound;
}

Vand::ErrorStatus HvDbBlockTableRecordIterator::seek(const DbObjectId& id) {
    for (int32_t i = 0; i < mLength; ++i) {
        // Searches the iterator's own copy, so an entity that init left out as erased is not found
        // even though the block record still holds it.
        if (mEntities[i] && mEntities[i]->objectId() == id) {
            mIndex = i;
            return Vand::eOk;
        }
    }
    mIndex = -1;
    return Vand::eEntityNotFound;
}
