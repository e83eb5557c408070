#pragma once

#include <memory>
#include <string>

class CBqsDbRes;

// Where the user service and the update lookup run their SQL. By default it
// is the net-call layer (CBqsDatabase), always without the offline result
// cache; tests put a recording or SQLite-backed database in its place.
namespace userservice {

class ServiceDatabase {
public:
    virtual ~ServiceDatabase() = default;
    // Runs the query `sql` on the logical database `dbName` and fills `res`:
    // 0 when it ran, any other value a failure (CBqsDatabase::SelectSQL).
    virtual int SelectSQL(const std::string& sql, CBqsDbRes& res, const std::string& dbName) = 0;
    // Runs a statement, or a batch separated by semicolons: 0 on success,
    // any other value a failure (CBqsDatabase::ExecuteSQL).
    virtual int ExecuteSQL(const std::string& sql, const std::string& dbName) = 0;
};

// The database in force; never null.
std::shared_ptr<ServiceDatabase> GetServiceDatabase();

// Installs `database` (null restores the net-call layer) and answers the one
// it replaces. Replace it only while no request runs.
std::shared_ptr<ServiceDatabase> SetServiceDatabase(std::shared_ptr<ServiceDatabase> database);

}  // namespace userservice
