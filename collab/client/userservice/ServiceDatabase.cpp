/*
 * Holds the one process-wide database object through which SQL is run and lets it be swapped. Both
 * accessors take the same mutex and hand out shared pointers, so a caller that fetched the old
 * database keeps it alive after a replacement.
 */
#include "collab/client/userservice/ServiceDatabase.h"

#include "net/call/BqsDatabase.h"
#include "net/call/BqsDbRes.h"

#include <mutex>

namespace userservice {

namespace {

// The net-call layer; the offline cache is never consulted nor filled.
class NetCallDatabase : public ServiceDatabase {
public:
    int SelectSQL(const std::string& sql, CBqsDbRes& res, const std::string& dbName) override {
        return CBqsDatabase::SelectSQL(&sql, &res, dbName.c_str(), 0);
    }
    int ExecuteSQL(const std::string& sql, const std::string& dbName) override {
        return CBqsDatabase::ExecuteSQL(&sql, dbName.c_str());
    }
};

std::mutex& DatabaseMutex() {
    static std::mutex mutex;
    return mutex;
}

// Call it with DatabaseMutex held: it returns a reference to the stored pointer itself, which a
// swap on another thread would change under the reader.
std::shared_ptr<ServiceDatabase>& InstalledDatabase() {
    static std::shared_ptr<ServiceDatabase> database = std::make_shared<NetCallDatabase>();
    return database;
}

}  // namespace

std::shared_ptr<ServiceDatabase> GetServiceDatabase() {
    std::lock_guard<std::mutex> lock(DatabaseMutex());
    return InstalledDatabase();
}

std::shared_ptr<ServiceDatabase> SetServiceDatabase(std::shared_ptr<ServiceDatabase> database) {
    std::lock_guard<std::mutex> lock(DatabaseMutex());
    std::shared_ptr<ServiceDatabase> previous = InstalledDatabase();
    InstalledDatabase() = database ? std::move(database) : std::make_shared<NetCallDatabase>();
    return previous;
}

}  // namespace userservice
