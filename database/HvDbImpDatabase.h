#pragma once

#include "database/DbObjectId.h"
#include "database/MurovantexExport.h"
#include "database/RkDbExtents.h"
#include "database/filer/HvDbReadReport.h"
#include "runtime/KtArray.h"
#include "runtime/VandErrorStatus.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class DbPagesAhead;
class HvDbDatabase;
class HvDbBlockTable;
class HvDbBlockTableRecordIterator;
class HvDbDatabaseReactor;
class HvDbDictionary;
class HvDbLayerTable;
class HvDbMaterialTextureTable;
class HvDbTextureTable;
class RkDbHvbFiler;
class RkGsModel;
class RkGsUtils;
class RkDbEntity;
class RkDbObject;

// The state of a drawing database behind its handle: the tables and the
// named-objects dictionary (owned), the entity list and the four lists of
// objects waiting for the graphics model (pointers owned elsewhere), the
// registered reactors (owned), the graphics models by view name, the file
// filer and the object-id counter.
class MUROVANTEX_API HvDbImpDatabase {
public:
    // The longest path kept, in characters (without the NUL).
    static constexpr size_t kMaxPathLength = 511;

    explicit HvDbImpDatabase(HvDbDatabase* database);
    // Deletes the filer, the tables, the dictionary and every reactor still registered.
    virtual ~HvDbImpDatabase();
    HvDbImpDatabase(const HvDbImpDatabase&) = delete;
    HvDbImpDatabase& operator=(const HvDbImpDatabase&) = delete;

    // An entity was appended: reactors hear objectAppended, then it joins the appended-entity list.
    void entityAppended(RkDbEntity* entity, const RkDbObject* asObject);
    // Binds an entity read from a file to this database: it takes the database, is announced as appended
    // and its relevance step runs.
    void bindReadEntity(RkDbEntity* entity);
    // Takes an entity read from a model file: bound as bindReadEntity binds it when its owner id names one of
    // this database's block records (true). Otherwise no record would own it: it is counted among the read
    // report's dropped entities and deleted (false).
    bool takeReadEntity(RkDbEntity* entity);
    // Before at most `count` entities read from a file are taken one after
    // the other (takeReadEntity): the appended-entity and closed-object lists,
    // which take one element for every entity bound, get room for them at
    // once, and so does the entity list of the block record that takes the
    // first of them (in a model the block record of the model space takes
    // them all). A model read in slices binds hundreds of thousands of
    // entities in one pass, and the lists would otherwise double again and
    // again, each time into memory new to the read. The pages of that room
    // are made resident on another processor while the entities are bound
    // (DbPagesAhead). 0 ends the expectation, and waits for that.
    void expectReadEntities(int32_t count);
    // expectReadEntities(count) for the life of the object, ended however its scope is left.
    class ReadEntitiesExpected {
    public:
        ReadEntitiesExpected(HvDbImpDatabase& db, int32_t count) : mDb(db) { mDb.expectReadEntities(count); }
        ~ReadEntitiesExpected() { mDb.expectReadEntities(0); }
        ReadEntitiesExpected(const ReadEntitiesExpected&) = delete;
        ReadEntitiesExpected& operator=(const ReadEntitiesExpected&) = delete;

    private:
        HvDbImpDatabase& mDb;
    };
    // A symbol-table record was added: reactors hear objectAppended, then it joins the appended-record list.
    void recordAppended(RkDbObject* record);
    // An entity opened for write was closed: it joins the modified-entity list, then reactors hear objectModified.
    void entityClosed(RkDbEntity* entity, const RkDbObject* asObject);
    // An object opened for write was closed: reactors hear objectModified, then it joins the closed-object list.
    void objectClosed(RkDbObject* object);
    // An object reported a change: reactors hear objectModified.
    void objectModified(const RkDbObject* object);
    // An entity record was written: reactors hear objectSaved.
    void objectSaved(const RkDbObject* object);
    // True when any of the four pending lists holds an element.
    bool hasPending() const;
    // The first registered reactor, or null.
    HvDbDatabaseReactor* firstReactor() const;

    // The graphics model of the current view name (remembered as the current
    // graphics model), or null when the map has none.
    RkGsModel* findGsModel();
    // The add pass: the model's onadd for every appended record, then every
    // appended entity; false without a graphics model. The lists stay.
    bool addPass();
    // The hand-over: the model's DealEntArrRelation with the modified-entity,
    // closed-object, appended-entity and appended-record lists, in this order
    // (each call empties its list); false and nothing done without a model.
    bool handOver();
    // Empties the entity list and refills it with the entities of every block
    // record, in block-table order.
    void rebuildEntityList();
    // Rebuilds the entity list and starts `iterator` on a copy of it, both
    // under the lock of the hand-overs, which rebuild it too (a redraw
    // worker's frame among them).
    void startEntityIterator(HvDbBlockTableRecordIterator& iterator, bool first, bool skipErased);
    // Creates, each only when missing, the block, layer, texture and
    // material-texture tables and the dictionary, bound to the database with
    // fresh ids in that order.
    void createTables();
    // Creates the tables when missing, then "*Model3D" and the layer "0" when
    // missing; a layer "0" made here becomes the current layer.
    void createDefaultRecords();
    // Deletes the four tables and the dictionary and sets their pointers to null.
    void deleteTables();
    // Empties the entity list and the four pending lists (nothing is deleted).
    void clearLists();
    // Exchanges the model with `other`, a record made for the same database
    // to hold a model aside: the tables and the dictionary, the entity list
    // and the four pending lists, the counter, extents, lights, current
    // layer, path and file flags. Reactors, graphics models, the filer and
    // the read report stay where they are.
    void swapModel(HvDbImpDatabase& other);
    // The largest object id held by the tables, their records, the dictionary
    // entries, the entities of the block records and the appended entities.
    int32_t largestIdInUse() const;
    // After a read: relevance() of every entity of every block record, in
    // block-table order, as the block table's relevance() calls it. Answers
    // the largest id among those entities (0 when none), and in
    // `appendedCounted` how many entries at the head of the appended-entity
    // list were met on the way, so that their ids are in the answer.
    int32_t resolveBlockEntities(int32_t& appendedCounted);
    // largestIdInUse() when `entityLargest` and `appendedCounted` come from
    // resolveBlockEntities and no id changed since: the entities are not
    // visited a second time.
    int32_t largestIdInUse(int32_t entityLargest, int32_t appendedCounted) const;

    KtArray<RkDbEntity*> mEntities{0, 8};
    KtArray<RkDbEntity*> mAppendedEntities{0, 8};
    KtArray<RkDbEntity*> mModifiedEntities{0, 8};
    KtArray<RkDbObject*> mAppendedRecords{0, 8};
    KtArray<RkDbObject*> mClosedObjects{0, 8};
    KtArray<HvDbDatabaseReactor*> mReactors{0, 8};
    // The graphics model of each view (not owned).
    std::map<std::wstring, RkGsModel*> mGsModels;
    // The graphics utilities, not owned.
    RkGsUtils* mGsUtils = nullptr;
    // The file last read or saved (at most kMaxPathLength characters).
    std::wstring mPath;
    RkDbExtents mExtents;
    // The model found by the last hand-over or lookup.
    RkGsModel* mCurrentGsModel = nullptr;
    // The tables and the dictionary, owned; null until made.
    HvDbBlockTable* mBlockTable = nullptr;
    HvDbLayerTable* mLayerTable = nullptr;
    HvDbDictionary* mDictionary = nullptr;
    // The current layer; null until set.
    DbObjectId mCurrentLayer;
    HvDbTextureTable* mTextureTable = nullptr;
    HvDbMaterialTextureTable* mMaterialTextureTable = nullptr;
    HvDbDatabase* mDatabase;
    std::wstring mCurViewName;
    // Whether the object data of the last file read or written is compressed.
    bool mCompressed = false;
    // The filer of every file operation, owned.
    RkDbHvbFiler* mFiler;
    int32_t mIdCounter = 0;
    // The object count of the last model file read.
    int64_t mApproxNumObjects = 0;
    DbObjectId mMainLight;
    DbObjectId mFillLight;
    DbObjectId mBackLight;
    // What the last read of a model file found (kept across the model's swaps).
    HvDbReadReport mReadReport;
    // Entities expected to be taken (expectReadEntities) whose owner's list
    // has not been given room yet; 0 once the first of them is bound.
    int32_t mExpectedReadEntities = 0;
    // Makes the room of the lists that take the entities bound resident
    // ahead of the binding, until the expectation ends.
    std::unique_ptr<DbPagesAhead> mPagesAhead;
    // True from the start of a read of a model until its pass over every
    // entity of every block record (resolveBlockEntities): an entity bound
    // meanwhile (bindReadEntity) is marked, and that pass skips the lookups
    // that the binding has just made against the same tables. Every table a
    // read fills is read before any entity is bound (the tables section of a
    // model file comes before its objects; the main file of a sliced model is
    // read before its slices are bound), so the second lookup could only find
    // the same records.
    bool mBindingRead = false;
};
