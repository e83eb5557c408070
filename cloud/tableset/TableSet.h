#pragma once

#include "cloud/schema/RkSnRecords.h"
#include "cloud/tableset/TableSetEngine.h"

#include <cstdint>
#include <string>

// The rows of one project or one model in memory: for each of 26 tables and
// the task-work view a counted array of row records, and the one row of the
// version table. Reads and writes go to the cloud-database layer while
// m_bCloudDb is nonzero and to the local-database layer otherwise, chosen
// afresh at every call, so one set can read a table from one database and,
// after its flag and ids changed, write the same array to the other. All
// members are public data that the owner sets and reads directly; the set
// owns every array and releases it with array delete. One thread at a time.
// The per-table operations are those of TableSetMembers.inc.
class CTableSet {
public:
    // No database name, the local layer, messages off, both writing flags on,
    // every table empty, the version row zero-filled.
    CTableSet();
    // Releases every array and closes the local database this set opened.
    ~CTableSet();
    CTableSet(const CTableSet&) = delete;
    CTableSet& operator=(const CTableSet&) = delete;

    std::string m_strDbName;  // the local database last given to OpenDB
    int32_t m_bCloudDb = 0;   // nonzero: the cloud database; 0: the local one

#include "cloud/tableset/TableSetMembers.inc"

    // Stores `name` in m_strDbName and opens that local database (see
    // tableset::LocalDbOpening::Open); 1 when opened, 0 when not.
    int32_t OpenDB(std::string name);

    // Closes the local database that this set's OpenDB opened; 1 on success or
    // when the set holds no opening, 0 when the database reports a failure.
    int32_t CloseDB();

private:
    tableset::SetState State() const;

    tableset::LocalDbOpening m_opening;
};
