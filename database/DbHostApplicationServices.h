#pragma once

#include "database/MurovantexExport.h"

#include <thread>

class HvDbDatabase;

// The host's services: the working database, which follows the current document.
class MUROVANTEX_API DbHostApplicationServices {
public:
    // The working database, or null.
    HvDbDatabase* workingDatabase() const { return mWorkingDatabase; }
    // Stores the working database (null allowed) and records the calling thread as the main thread.
    void setWorkingDatabase(HvDbDatabase* database);
    // The thread that last set the working database.
    std::thread::id MainThreadId() const { return mMainThreadId; }

private:
    HvDbDatabase* mWorkingDatabase = nullptr;
    std::thread::id mMainThreadId;
};

// The library's one host-services object.
MUROVANTEX_API DbHostApplicationServices* dbHostApplicationServices();
