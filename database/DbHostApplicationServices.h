#pragma once

#include "database/MurovantexExport.h"
#include "runtime/HvRxObject.h"

#include <thread>

class HvDbDatabase;

// The host's services: the working database, which follows the current
// document, and the thread that last set it.
class MUROVANTEX_API DbHostApplicationServices : public HvRxObject {
    HVRX_DECLARE_MEMBERS(DbHostApplicationServices)

public:
    DbHostApplicationServices() = default;
    ~DbHostApplicationServices() override = default;
    DbHostApplicationServices(const DbHostApplicationServices&) = default;
    DbHostApplicationServices& operator=(const DbHostApplicationServices&) = default;

    // The working database (not owned), or null.
    HvDbDatabase* workingDatabase() const { return mWorkingDatabase; }
    // Stores the working database (null allowed) and records the calling thread as the main thread.
    void setWorkingDatabase(HvDbDatabase* database);
    // The thread that last set the working database.
    std::thread::id MainThreadId() const { return mMainThreadId; }

private:
    HvDbDatabase* mWorkingDatabase = nullptr;
    std::thread::id mMainThreadId;
};

// The library's one host-services object, which lives as long as the library.
MUROVANTEX_API DbHostApplicationServices* dbHostApplicationServices();
