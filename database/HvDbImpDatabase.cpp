/*
 * Holds a database's tables, its reactors and the lists of pending changes, and passes those
 * changes on. Reports of appended and closed objects go to the reactors and into the lists, which
 * addPass and handOver present to the graphics model of the current view. For a read,
 * expectReadEntities prepares room, takeReadEntity binds or drops an entity, and
 * resolveBlockEntities with largestIdInUse resolves references and finds the highest identifier.
 * The pending lists are shared with the redraw worker, so they change under the document client's
 * lock. swapModel exchanges tables, lists and counters with another instance.
 */
#include "database/HvDbImpDatabase.h"

#include "database/DbArrayGrowth.h"
#include "database/DbClassCast.h"
#include "database/DbPagesAhead.h"
#include "database/DbPrefetch.h"
#include "database/HvDbBlockTable.h"
#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbDatabaseReactor.h"
#include "database/HvDbDictionary.h"
#include "database/HvDbLayerTable.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/HvDbMaterialTextureTable.h"
#include "database/HvDbTextureTable.h"
#include "database/HvRxDocClient.h"
#include "database/RkDbEntity.h"
#include "database/RkDbImpObject.h"
#include "database/RkGsModel.h"
#include "database/filer/RkDbHvbFiler.h"
#include "runtime/HvRxClass.h"

#include <algorithm>
#include <mutex>

HvDbImpDatabase::HvDbImpDatabase(HvDbDatabase* database) : mDatabase(database), mFiler(new RkDbHvbFiler()) {}

HvDbImpDatabase::~HvDbImpDatabase() {
    delete mFiler;
    deleteTables();
    // A reactor listed twice is deleted once.
    for (int32_t i = 0; i < mReactors.length(); ++i) {
        HvDbDatabaseReactor* reactor = mReactors[i];
        if (!reactor) continue;
        // For the list A, B, A the first pass sets slots 0 and 2 to null before A is deleted, so
        // the third pass finds null and skips it.
        for (int32_t j = i; j < mReactors.length(); ++j) {
            if (mReactors[j] == reactor) mReactors[j] = nullptr;
        }
        delete reactor;
    }
}

namespace {

template <typename Call>
void notifyReactors(const KtArray<HvDbDatabaseReactor*>& reactors, Call call) {
    // The count is fixed at the start, so a reactor added by a callback is not called in this
    // round. The second test in the loop covers a callback that shortens the list.
    const int32_t count = reactors.length();
    for (int32_t i = 0; i < count && i < reactors.length(); ++i) {
        if (reactors[i]) call(reactors[i]);
    }
}

// Gives a table or dictionary made by the database its database and a fresh id.
void bindToDatabase(RkDbObject* object, HvDbDatabase* db) {
    object->ImpObject()->mDatabase = db;
    DbStub stub;
    // The database must not be null here, unlike in HvDbDictionary::setAt, which falls back to
    // identifier 0.
    stub.mId = db->incIdCount();
    stub.mObject = object;
    object->objectId(&stub);
}

// The depth is 0 for the outermost dictionary. An entry of another class gives null from the cast,
// and the nested call then returns 0. A dictionary at depth 64 still has its entries counted, but
// dictionaries inside it are not entered.
int32_t largestIdOf(const HvDbDictionary* dictionary, int depth) {
    if (!dictionary) return 0;
    int32_t largest = dictionary->objectId().asIntId();
    for (const auto& entry : dictionary->entries()) {
        if (!entry.second) continue;
        largest = std::max(largest, entry.second->objectId().asIntId());
        // Nesting deeper than a sane model would is not followed.
        if (depth < 64) largest = std::max(largest, largestIdOf(HvDbDictionary::cast(entry.second), depth + 1));
    }
    return largest;
}

// The largest id of the table and its records, and of the entities of its
// block records unless they were counted already.
int32_t largestIdOf(const HvDbSymbolTable* table, bool withEntities = true) {
    if (!table) return 0;
    int32_t largest = table->objectId().asIntId();
    for (int32_t i = 0; i < table->records().length(); ++i) {
        const HvDbSymbolTableRecord* record = table->records()[i];
        if (!record) continue;
        largest = std::max(largest, record->objectId().asIntId());
        if (!withEntities) continue;
        if (const HvDbBlockTableRecord* block = HvDbBlockTableRecord::cast(record)) {
            for (int32_t j = 0; j < block->entities().length(); ++j) {
                if (block->entities()[j]) largest = std::max(largest, block->entities()[j]->objectId().asIntId());
            }
        }
    }
    return largest;
}

// The lock under which the pending lists change: the current document
// client's, which every hand-over holds while it reads and empties them,
// the one inside a frame of the redraw worker included. Nothing is held
// without a client: no hand-over runs then.
std::unique_lock<platform::ReentrantLock> lockPendingLists() {
    HvRxDocClient* client = hvCurrentDocClient();
    if (!client) return {};
    return std::unique_lock<platform::ReentrantLock>(client->lock());
}

// The room `list` has for the next `count` elements beyond those it holds.
template <typename T>
void addRoomAhead(DbPagesAhead& pages, const KtArray<T*>& list, int32_t count) {
    // With a capacity of 100, 90 elements held and 50 expected, the room is 10 and the range
    // starts at slot 90. Only storage the list already has is covered, so reserving must come
    // before this call.
    const int32_t room = std::min(list.physicalLength() - list.length(), count);
    if (room <= 0) return;
    pages.add(&list[0] + list.length(), static_cast<size_t>(room) * sizeof(T*));
}

}  // namespace

// The pending lists grow under the hand-over's lock (the reactors are told
// outside it): a hand-over inside a frame of the redraw worker may be
// reading them while the user-interface thread closes or appends objects.
void HvDbImpDatabase::entityAppended(RkDbEntity* entity, const RkDbObject* asObject) {
    notifyReactors(mReactors, [&](HvDbDatabaseReactor* r) { r->objectAppended(mDatabase, asObject); });
    auto held = lockPendingLists();
    hvdbAppendGrowing(mAppendedEntities, entity);
}

void HvDbImpDatabase::bindReadEntity(RkDbEntity* entity) {
    // The database is set before entityAppended runs, because the reactors called there receive
    // the entity and should find it bound.
    entity->ImpObject()->mDatabase = mDatabase;
    entityAppended(entity, entity);
    entity->relevance(mDatabase);
    if (mBindingRead) entity->ImpObject()->mBoundInRead = true;
}

// Takes over the entity: on false it has already been deleted, and the caller must not use the
// pointer again.
bool HvDbImpDatabase::takeReadEntity(RkDbEntity* entity) {
    DbObjectId owner(entity->ownerId());
    // The block table handles the owner identifier before its object is asked for. With a null
    // owner or no block table this step is skipped, and the cast below decides.
    if (mBlockTable && !owner.isNull()) mBlockTable->relevance(owner);
    HvDbBlockTableRecord* block = hvdbCast<HvDbBlockTableRecord>(owner.object());
    if (!block) {
        // The class name is fetched while the entity still exists. Three dropped entities of one
        // class leave a count of 3 under its name.
        HvRxClass* classRecord = entity->isA();
        ++mReadReport.droppedEntities[classRecord ? classRecord->name() : L""];
        delete entity;
        return false;
    }
    // Runs for the first accepted entity after expectReadEntities, since only then is a block
    // record known; resetting the count to 0 keeps later entities out. The whole expected number
    // is reserved in that first entity's block.
    if (mExpectedReadEntities > 0) {
        block->reserveEntities(mExpectedReadEntities);
        // Each entity bound joins these three lists: their room is written
        // from its start, one element an entity.
        mPagesAhead = std::make_unique<DbPagesAhead>();
        addRoomAhead(*mPagesAhead, block->entities(), mExpectedReadEntities);
        {
            auto held = lockPendingLists();
            addRoomAhead(*mPagesAhead, mAppendedEntities, mExpectedReadEntities);
            addRoomAhead(*mPagesAhead, mClosedObjects, mExpectedReadEntities);
        }
        mPagesAhead->start();
        mExpectedReadEntities = 0;
    }
    bindReadEntity(entity);
    return true;
}

void HvDbImpDatabase::expectReadEntities(int32_t count) {
    // A count of zero or less cancels the expectation: earlier page work is dropped and nothing is
    // reserved. Reserving can move a list's storage, so work on the old storage must end before
    // it.
    mExpectedReadEntities = count > 0 ? count : 0;
    // The pages are made resident before the lists may change hands.
    mPagesAhead.reset();
    if (count <= 0) return;
    auto held = lockPendingLists();
    hvdbReserveFor(mAppendedEntities, count);
    hvdbReserveFor(mClosedObjects, count);
}

void HvDbImpDatabase::recordAppended(RkDbObject* record) {
    notifyReactors(mReactors, [&](HvDbDatabaseReactor* r) { r->objectAppended(mDatabase, record); });
    auto held = lockPendingLists();
    mAppendedRecords.append(record);
}

// Here the entity is listed before the reactors are told, so a reactor already finds it pending.
// objectClosed does it the other way round. The inner scope ends the lock before the callbacks.
void HvDbImpDatabase::entityClosed(RkDbEntity* entity, const RkDbObject* asObject) {
    {
        auto held = lockPendingLists();
        hvdbAppendGrowing(mModifiedEntities, entity);
    }
    notifyReactors(mReactors, [&](HvDbDatabaseReactor* r) { r->objectModified(mDatabase, asObject); });
}

void HvDbImpDatabase::objectClosed(RkDbObject* object) {
    notifyReactors(mReactors, [&](HvDbDatabaseReactor* r) { r->objectModified(mDatabase, object); });
    auto held = lockPendingLists();
    hvdbAppendGrowing(mClosedObjects, object);
}

// Tells the reactors only. The object joins no pending list, so this call alone does not make
// hasPending true.
void HvDbImpDatabase::objectModified(const RkDbObject* object) {
    notifyReactors(mReactors, [&](HvDbDatabaseReactor* r) { r->objectModified(mDatabase, object); });
}

void HvDbImpDatabase::objectSaved(const RkDbObject* object) {
    notifyReactors(mReactors, [&](HvDbDatabaseReactor* r) { r->objectSaved(mDatabase, object); });
}

bool HvDbImpDatabase::hasPending() const {
    // One lock covers all four tests, so the answer describes a single state of the lists.
    auto held = lockPendingLists();
    return !mModifiedEntities.isEmpty() || !mClosedObjects.isEmpty() || !mAppendedEntities.isEmpty() ||
           !mAppendedRecords.isEmpty();
}

HvDbDatabaseReactor* HvDbImpDatabase::firstReactor() const {
    for (int32_t i = 0; i < mReactors.length(); ++i) {
        if (mReactors[i]) return mReactors[i];
    }
    return nullptr;
}

// Looks the model up by the current view name and remembers it. When the view has none,
// mCurrentGsModel keeps its former value although null is returned.
RkGsModel* HvDbImpDatabase::findGsModel() {
    auto found = mGsModels.find(mCurViewName);
    RkGsModel* model = found == mGsModels.end() ? nullptr : found->second;
    if (model) mCurrentGsModel = model;
    return model;
}

// Takes no lock itself, so the caller must hold the one lockPendingLists uses. On false no model
// was found and the lists have not been touched.
bool HvDbImpDatabase::addPass() {
    RkGsModel* model = findGsModel();
    if (!model) return false;
    for (int32_t i = 0; i < mAppendedRecords.length(); ++i) {
        if (mAppendedRecords[i]) model->onadd(mAppendedRecords[i]);
    }
    for (int32_t i = 0; i < mAppendedEntities.length(); ++i) {
        if (mAppendedEntities[i]) model->onadd(mAppendedEntities[i]);
    }
    return true;
}

bool HvDbImpDatabase::handOver() {
    RkGsModel* model = findGsModel();
    if (!model) return false;
    // The lists are presented one after another and not merged, so an entity that was both
    // appended and closed reaches the model twice. As in addPass, the caller holds the lock.
    model->DealEntArrRelation(mModifiedEntities);
    model->DealEntArrRelation(mClosedObjects);
    model->DealEntArrRelation(mAppendedEntities);
    model->DealEntArrRelation(mAppendedRecords);
    return true;
}

void HvDbImpDatabase::startEntityIterator(HvDbBlockTableRecordIterator& iterator, bool first, bool skipErased) {
    auto held = lockPendingLists();
    // The flat list is rebuilt at each start, so it reflects the block records of this moment.
    // Rebuilding and handing it to the iterator happen under one lock.
    rebuildEntityList();
    iterator.init(mEntities, first, skipErased);
}

void HvDbImpDatabase::rebuildEntityList() {
    mEntities.removeAll();
    if (!mBlockTable) return;
    // The table creates the iterator but this method deletes it. Starting from null lets the loop
    // and the delete cope with a table that supplies none.
    HvDbSymbolTableIterator* iterator = nullptr;
    mBlockTable->newIterator(iterator);
    KtArray<RkDbEntity*> entities{0, 8};
    for (; iterator && !iterator->done(); iterator->step()) {
        HvDbSymbolTableRecord* record = nullptr;
        if (iterator->getRecord(record, KtDb::kForRead) != Vand::eOk) continue;
        HvDbBlockTableRecord* block = HvDbBlockTableRecord::cast(record);
        if (!block) continue;
        block->GetEntArr(entities);
        mEntities.append(entities);
        block->close();
    }
    delete iterator;
}

void HvDbImpDatabase::createTables() {
    // Only missing tables are made, so repeated calls are harmless. When all are missing,
    // identifiers are drawn in the order block, layer, texture, material, dictionary; moving a
    // block changes those numbers.
    if (!mBlockTable) {
        mBlockTable = new HvDbBlockTable();
        bindToDatabase(mBlockTable, mDatabase);
    }
    if (!mLayerTable) {
        mLayerTable = new HvDbLayerTable();
        bindToDatabase(mLayerTable, mDatabase);
        // Reads the block table's owner, so the block table must exist by now.
        mLayerTable->ImpObject()->mOwnerId = mBlockTable->ownerId();
    }
    if (!mTextureTable) {
        mTextureTable = new HvDbTextureTable();
        bindToDatabase(mTextureTable, mDatabase);
    }
    if (!mMaterialTextureTable) {
        mMaterialTextureTable = new HvDbMaterialTextureTable();
        bindToDatabase(mMaterialTextureTable, mDatabase);
    }
    if (!mDictionary) {
        mDictionary = new HvDbDictionary();
        bindToDatabase(mDictionary, mDatabase);
    }
}

void HvDbImpDatabase::createDefaultRecords() {
    createTables();
    if (!mBlockTable->has(L"*Model3D")) {
        auto* model = new HvDbBlockTableRecord();
        model->setName(L"*Model3D");
        // The table is open for writing around the add and is closed on both outcomes.
        mBlockTable->setOpenMode(KtDb::kForWrite);
        // A record that was added belongs to the table; one that was refused is still owned here
        // and must be deleted.
        if (mBlockTable->add(model) != Vand::eOk) {
            delete model;
        } else {
            model->close();
        }
        mBlockTable->close();
    }
    if (!mLayerTable->has(L"0")) {
        auto* layer = new HvDbLayerTableRecord();
        layer->setName(L"0");
        mLayerTable->setOpenMode(KtDb::kForWrite);
        DbObjectId layerId;
        if (mLayerTable->add(layerId, layer) != Vand::eOk) {
            delete layer;
        } else {
            layer->close();
            // The current layer is set only when layer 0 is newly added. If the table already has
            // that layer, the current layer stays as it was.
            mCurrentLayer = layerId;
        }
        mLayerTable->close();
    }
}

// Each pointer is set to null after its delete, so a second call does nothing and createTables can
// build new tables. The pending lists are not touched here; clearLists empties them.
void HvDbImpDatabase::deleteTables() {
    delete mBlockTable;
    mBlockTable = nullptr;
    delete mLayerTable;
    mLayerTable = nullptr;
    delete mTextureTable;
    mTextureTable = nullptr;
    delete mMaterialTextureTable;
    mMaterialTextureTable = nullptr;
    delete mDictionary;
    mDictionary = nullptr;
}

// Drops the pointers only; no object is deleted here.
void HvDbImpDatabase::clearLists() {
    mEntities.setLength(0);
    mAppendedEntities.setLength(0);
    mModifiedEntities.setLength(0);
    mAppendedRecords.setLength(0);
    mClosedObjects.setLength(0);
}

// Reactors, filer, graphics models and the mDatabase pointer stay with their own instance. The
// database pointers inside the exchanged objects are not rewritten here either.
void HvDbImpDatabase::swapModel(HvDbImpDatabase& other) {
    // The lists own no element: their storage changes hands, nothing is copied.
    mEntities.swap(other.mEntities);
    mAppendedEntities.swap(other.mAppendedEntities);
    mModifiedEntities.swap(other.mModifiedEntities);
    mAppendedRecords.swap(other.mAppendedRecords);
    mClosedObjects.swap(other.mClosedObjects);
    mPath.swap(other.mPath);
    std::swap(mExtents, other.mExtents);
    std::swap(mBlockTable, other.mBlockTable);
    std::swap(mLayerTable, other.mLayerTable);
    std::swap(mDictionary, other.mDictionary);
    std::swap(mTextureTable, other.mTextureTable);
    std::swap(mMaterialTextureTable, other.mMaterialTextureTable);
    std::swap(mCompressed, other.mCompressed);
    // The counter travels with the objects it numbered, so further identifiers continue the
    // sequence of the tables now held.
    std::swap(mIdCounter, other.mIdCounter);
    std::swap(mApproxNumObjects, other.mApproxNumObjects);
    // Identifiers own their stubs: they are exchanged by value.
    for (DbObjectId HvDbImpDatabase::*id : {&HvDbImpDatabase::mCurrentLayer, &HvDbImpDatabase::mMainLight,
                                            &HvDbImpDatabase::mFillLight, &HvDbImpDatabase::mBackLight}) {
        const DbObjectId kept = this->*id;
        this->*id = other.*id;
        other.*id = kept;
    }
}

int32_t HvDbImpDatabase::largestIdInUse() const {
    int32_t largest = 0;
    largest = std::max(largest, largestIdOf(mBlockTable));
    largest = std::max(largest, largestIdOf(mLayerTable));
    largest = std::max(largest, largestIdOf(mTextureTable));
    largest = std::max(largest, largestIdOf(mMaterialTextureTable));
    largest = std::max(largest, largestIdOf(mDictionary, 0));
    // An appended entity that stands in no block record would be missed by the table walk, so the
    // list is searched too.
    for (int32_t i = 0; i < mAppendedEntities.length(); ++i) {
        if (mAppendedEntities[i]) largest = std::max(largest, mAppendedEntities[i]->objectId().asIntId());
    }
    return largest;
}

int32_t HvDbImpDatabase::resolveBlockEntities(int32_t& appendedCounted) {
    // A read leaves hundreds of thousands of entities whose references are
    // resolved here; their ids are taken in the same visit, while the entity
    // is at hand, rather than in a later walk over all of them again. The
    // appended-entity list usually holds the same entities in the same order
    // (each read entity was announced as it joined its block record): the
    // head of it that matches the walk, pointer for pointer, needs no visit
    // of its own either.
    appendedCounted = 0;
    int32_t largest = 0;
    // Without a block table both results are 0, and largestIdInUse then searches the whole
    // appended list.
    if (!mBlockTable) return largest;
    const KtArray<HvDbSymbolTableRecord*>& records = mBlockTable->records();
    for (int32_t i = 0; i < records.length(); ++i) {
        HvDbBlockTableRecord* block = HvDbBlockTableRecord::cast(records[i]);
        if (!block) continue;
        const KtArray<RkDbEntity*>& entities = block->entities();
        for (int32_t j = 0; j < entities.length(); ++j) {
            // Fetches objects further along the list before their turn; the results do not depend
            // on it.
            hvdbPrefetchObjectsAhead(j, entities.length(), [&entities](int32_t k) { return entities[k]; });
            RkDbEntity* entity = entities[j];
            if (!entity) continue;
            entity->relevance();
            largest = std::max(largest, entity->objectId().asIntId());
            // With the appended list A, B, C and the walk A, X, B, the count goes to 1, stays at 1
            // for X and ends at 2. It advances only on a match, so each element before it has been
            // visited and only C is left to check.
            if (appendedCounted < mAppendedEntities.length() && mAppendedEntities[appendedCounted] == entity) {
                ++appendedCounted;
            }
        }
    }
    return largest;
}

// Both arguments must come from one resolveBlockEntities call, with no entity added or list
// changed since. Otherwise the skipped head of the list, or the skipped block entities, could hide
// a larger identifier.
int32_t HvDbImpDatabase::largestIdInUse(int32_t entityLargest, int32_t appendedCounted) const {
    int32_t largest = entityLargest;
    largest = std::max(largest, largestIdOf(mBlockTable, false));
    largest = std::max(largest, largestIdOf(mLayerTable));
    largest = std::max(largest, largestIdOf(mTextureTable));
    largest = std::max(largest, largestIdOf(mMaterialTextureTable));
    largest = std::max(largest, largestIdOf(mDictionary, 0));
    // Continues where the matched head ended: with 2 counted of 3, only index 2 is read. A
    // negative count starts at 0.
    for (int32_t i = std::max(appendedCounted, 0); i < mAppendedEntities.length(); ++i) {
        if (mAppendedEntities[i]) largest = std::max(largest, mAppendedEntities[i]->objectId().asIntId());
    }
    return largest;
}
