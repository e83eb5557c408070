#pragma once

#include "database/DbObjectId.h"
#include "database/MurovantexExport.h"
#include "runtime/KtArray.h"

#include <cstdint>
#include <string>

class HvDbDatabase;
class HvDbBlockTable;
class HvDbDatabaseReactor;
class HvDbLayerTable;
class HvDbMaterialTextureTable;
class HvDbTextureTable;
class RkGsUtils;
class RkDbEntity;
class RkDbObject;

// The state of a drawing database behind its handle: the lists of objects
// waiting for the graphics model (pointers owned elsewhere), the registered
// reactors (owned), the current view name and the object-id counter.
class MUROVANTEX_API HvDbImpDatabase {
public:
    explicit HvDbImpDatabase(HvDbDatabase* database);
    // Deletes every reactor still registered.
    virtual ~HvDbImpDatabase();
    HvDbImpDatabase(const HvDbImpDatabase&) = delete;
    HvDbImpDatabase& operator=(const HvDbImpDatabase&) = delete;

    // An entity was appended: reactors hear objectAppended, then it joins the appended-entity list.
    void entityAppended(RkDbEntity* entity, const RkDbObject* asObject);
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

    KtArray<RkDbEntity*> mEntities{0, 8};
    KtArray<RkDbEntity*> mAppendedEntities{0, 8};
    KtArray<RkDbEntity*> mModifiedEntities{0, 8};
    KtArray<RkDbObject*> mAppendedRecords{0, 8};
    KtArray<RkDbObject*> mClosedObjects{0, 8};
    KtArray<HvDbDatabaseReactor*> mReactors{0, 8};
    // The tables, owned (deleted with the database); null until made.
    HvDbBlockTable* mBlockTable = nullptr;
    HvDbLayerTable* mLayerTable = nullptr;
    HvDbMaterialTextureTable* mMaterialTextureTable = nullptr;
    HvDbTextureTable* mTextureTable = nullptr;
    // The current layer; null until set.
    DbObjectId mCurrentLayer;
    // The graphics utilities, not owned.
    RkGsUtils* mGsUtils = nullptr;
    std::wstring mCurViewName;
    int32_t mIdCounter = 0;
    HvDbDatabase* mDatabase;
};
