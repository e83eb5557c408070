#pragma once

#include "cloud/clouddb/CloudDbTable.h"
#include "cloud/schema/RkSnRecords.h"

#include <cstdint>
#include <string>

// The named operations of every cloud-data table on the server's database,
// one family per table, each function named after its operation and table
// (CloudDb::LoadRkSn_ProjectByCnd). Every table has the eleven below; the
// task-work view has only the five reading ones. They take the arguments of
// the local layer's functions of the same names (LocalDbTables.h) in the same
// order. Told for a table T with row record TRec:
//
//   ReadTRow(rec, res)        fills rec from the current row of res; returns 1.
//   InsertOneT(rec)           INSERT of all columns; 1 on success, 0 on failure.
//   InsertMultT(recs, n)      the n INSERTs as one text inside one transaction,
//                             sent as one request (also for n of 0 or less);
//                             1 when the server accepts it, else 0.
//   LoadTByCnd(cnd, count, table, err)
//                             returns a new array (release with delete[]) of the
//                             rows where cnd holds, in the server's order, or null
//                             for none or a failure; *count gets the number of
//                             rows, *err 1 for a failed select, else 0. `table`
//                             replaces T in the FROM clause when not empty.
//   GetTopTByCnd(cnd, rec, table, err)
//                             reads the first row of "select top(1) ... where  cnd";
//                             1 when a row was read, else 0 with rec untouched.
//   SelectTFields(fields, cnd, res, table, err)
//                             runs "select fields from T where cnd" into the caller's
//                             res; returns the number of rows, 0 on failure.
//   GetTByItemID(id, rec, table, err)
//                             reads the row whose ItemID is id, as GetTopTByCnd.
//   DelTByItemID(id)          deletes the row whose ItemID is id; 1 or 0.
//   DelTByCnd(cnd)            runs "delete from T where cnd"; 1 or 0.
//   UpdateOneT(rec, fields)   sets the listed columns (all but ItemID for an empty
//                             list) of the row with rec's ItemID, a time below 1
//                             to the server's current time; 1 or 0.
//   UpdateTByCnd(set, cnd)    runs "update T set <set> where <cnd>"; 1 or 0.

namespace CloudDb {

#define RKSN_FAMILY_RESULT CBqsDbRes
#include "cloud/schema/RkSnFamilyDeclarations.inc"

}  // namespace CloudDb
