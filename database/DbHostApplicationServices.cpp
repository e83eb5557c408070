#include "database/DbHostApplicationServices.h"

void DbHostApplicationServices::setWorkingDatabase(HvDbDatabase* database) {
    mWorkingDatabase = database;
    mMainThreadId = std::this_thread::get_id();
}

DbHostApplicationServices* dbHostApplicationServices() {
    static DbHostApplicationServices services;
    return &services;
}
