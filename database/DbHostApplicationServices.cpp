/*
 * Holds the one shared services object; each set, even to null, also restamps the main thread as
 * the caller's.
 */
#include "database/DbHostApplicationServices.h"

HVRX_DEFINE_CONCRETE_CLASS(DbHostApplicationServices, HvRxObject, 1)

void DbHostApplicationServices::setWorkingDatabase(HvDbDatabase* database) {
    mWorkingDatabase = database;
    mMainThreadId = std::this_thread::get_id();
}

DbHostApplicationServices* dbHostApplicationServices() {
    static DbHostApplicationServices services;
    return &services;
}
