#include "database/HvDbImpDatabase.h"

#include "database/HvDbBlockTable.h"
#include "database/HvDbDatabaseReactor.h"
#include "database/HvDbLayerTable.h"
#include "database/HvDbMaterialTextureTable.h"
#include "database/HvDbTextureTable.h"

HvDbImpDatabase::HvDbImpDatabase(HvDbDatabase* database) : mDatabase(database) {}

HvDbImpDatabase::~HvDbImpDatabase() {
    delete mBlockTable;
    delete mLayerTable;
    delete mMaterialTextureTable;
    delete mTextureTable;
    // A reactor listed twice is deleted once.
    for (int32_t i = 0; i < mReactors.length(); ++i) {
        HvDbDatabaseReactor* reactor = mReactors[i];
        if (!reactor) continue;
        for (int32_t j = i; j < mReactors.length(); ++j) {
            if (mReactors[j] == reactor) mReactors[j] = nullptr;
        }
        delete reactor;
    }
}

namespace {

template <typename Call>
void notifyReactors(const KtArray<HvDbDatabaseReactor*>& reactors, Call call) {
    const int32_t count = reactors.length();
    for (int32_t i = 0; i < count && i < reactors.length(); ++i) {
        if (reactors[i]) call(reactors[i]);
    }
}

}  // namespace

void HvDbImpDatabase::entityAppended(RkDbEntity* entity, const RkDbObject* asObject) {
    notifyReactors(mReactors, [&](HvDbDatabaseReactor* r) { r->objectAppended(mDatabase, asObject); });
    mAppendedEntities.append(entity);
}

void HvDbImpDatabase::recordAppended(RkDbObject* record) {
    notifyReactors(mReactors, [&](HvDbDatabaseReactor* r) { r->objectAppended(mDatabase, record); });
    mAppendedRecords.append(record);
}

void HvDbImpDatabase::entityClosed(RkDbEntity* entity, const RkDbObject* asObject) {
    mModifiedEntities.append(entity);
    notifyReactors(mReactors, [&](HvDbDatabaseReactor* r) { r->objectModified(mDatabase, asObject); });
}

void HvDbImpDatabase::objectClosed(RkDbObject* object) {
    notifyReactors(mReactors, [&](HvDbDatabaseReactor* r) { r->objectModified(mDatabase, object); });
    mClosedObjects.append(object);
}

void HvDbImpDatabase::objectModified(const RkDbObject* object) {
    notifyReactors(mReactors, [&](HvDbDatabaseReactor* r) { r->objectModified(mDatabase, object); });
}

void HvDbImpDatabase::objectSaved(const RkDbObject* object) {
    notifyReactors(mReactors, [&](HvDbDatabaseReactor* r) { r->objectSaved(mDatabase, object); });
}

bool HvDbImpDatabase::hasPending() const {
    return !mModifiedEntities.isEmpty() || !mClosedObjects.isEmpty() || !mAppendedEntities.isEmpty() ||
           !mAppendedRecords.isEmpty();
}

HvDbDatabaseReactor* HvDbImpDatabase::firstReactor() const {
    for (int32_t i = 0; i < mReactors.length(); ++i) {
        if (mReactors[i]) return mReactors[i];
    }
    return nullptr;
}
