#pragma once

#include "cloud/schema/RkSnRecords.h"
#include "cloud/tableset/TableSetEngine.h"

#include <cstdint>
#include <string>

// The rows of one project or one model of the local database in memory: the
// twin of CCloudTableSet bound to the local-database layer, which it opens
// and closes itself. Writes insert one record per statement and stop at the
// first that fails, naming its index ("写出“项目数据[2]”时发生错误。"). All
// members are public data that the owner sets and reads directly; the set
// owns every array and releases it with array delete. One thread at a time.
// The per-table operations are those of TableSetMembers.inc.
class CLocalTableSet {
public:
    // No database name, messages off, both writing flags on, every table
    // empty, the version row zero-filled.
    CLocalTableSet();
    // Releases every array and closes the local database this set opened.
    ~CLocalTableSet();
    CLocalTableSet(const CLocalTableSet&) = delete;
    CLocalTableSet& operator=(const CLocalTableSet&) = delete;

    std::string m_strDbName;  // the local database last given to OpenDB

#include "cloud/tableset/TableSetMembers.inc"

    // Stores `name` in m_strDbName and opens that local database; on success
    // it becomes the local connection key of the process. 1 when opened; 0
    // when not, with "打开数据库<name>时发生错误" when m_bShowMsg.
    int32_t OpenDB(std::string name);

    // Closes the local database that this set's OpenDB opened; 1 on success or
    // when the set holds no opening, 0 when the database reports a failure.
    int32_t CloseDB();

    // Deletes every row of the 24 local tables other than RkSn_Project,
    // RkSn_Prop and RkSn_DbVersion, each with the condition "1=1"; every
    // delete is tried, none is reported. The cached arrays stay. Returns 1.
    int32_t EmptyLocalTables();

private:
    tableset::SetState State() const;

    tableset::LocalDbOpening m_opening;
};
