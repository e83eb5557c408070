#pragma once

#include "cloud/schema/RkSnRecords.h"
#include "cloud/tableset/TableSetEngine.h"

#include <cstdint>
#include <string>

// The rows of one project or one model of the cloud database in memory: for
// each of 26 tables and the task-work view a counted array of row records,
// and the one row of the version table. Every read and write goes to the
// cloud-database layer. Writes send the records in batches of 100, one
// multiple insert each; a failed batch is named by the index of its first
// record and its size ("写出“项目数据[100](共100条)”时发生错误。"). All members are
// public data that the owner sets and reads directly; the set owns every
// array and releases it with array delete. One thread at a time. The
// per-table operations are those of TableSetMembers.inc.
class CCloudTableSet {
public:
    // Messages off, both writing flags on, every table empty, the version row
    // zero-filled.
    CCloudTableSet();
    // Releases every array.
    ~CCloudTableSet();
    CCloudTableSet(const CCloudTableSet&) = delete;
    CCloudTableSet& operator=(const CCloudTableSet&) = delete;

#include "cloud/tableset/TableSetMembers.inc"

private:
    tableset::SetState State() const;
};

// The library's one instance: the result cache of the exported table
// functions, whose loads fill a table's pair and whose get-by-index functions
// read it. It lives from the library's load to its unload.
extern CCloudTableSet g_tableApiCache;
