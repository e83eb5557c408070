#pragma once

#include "cloud/localdb/LocalDbTable.h"
#include "cloud/schema/RkSnRecords.h"

#include <cstdint>
#include <string>

// The named operations of every cloud-data table on the local database, one
// family per table, each function named after its operation and table
// (LocalDb::LoadRkSn_ProjectByCnd). Every table has the eleven below; the
// task-work view has only the five reading ones. Told for a table T with row
// record TRec:
//
//   ReadTRow(rec, res)        fills rec from the current row of res; returns 1.
//   InsertOneT(rec)           inserts one row; 1 on success, 0 on failure.
//   InsertMultT(recs, n)      inserts n rows in one transaction, stopping at the
//                             first failure (earlier rows stay); 1 when all went
//                             in, 0 otherwise and for n of 0 or less.
//   LoadTByCnd(cnd, count, table, err)
//                             returns a new array (release with delete[]) of the
//                             rows where cnd holds, or null for none or a failure;
//                             *count gets the number of rows, *err 1 for a failed
//                             select, else 0. `table` replaces T in the FROM
//                             clause when not empty.
//   GetTopTByCnd(cnd, rec, table, err)
//                             reads the first row where cnd holds; 1 when a row was
//                             read, else 0 with rec untouched.
//   SelectTFields(fields, cnd, res, table, err)
//                             runs "select fields from T where cnd" into the caller's
//                             res; returns the number of rows, 0 on failure.
//   GetTByItemID(id, rec, table, err)
//                             reads the row whose ItemID is id, as GetTopTByCnd.
//   DelTByItemID(id)          deletes the row whose ItemID is id; 1 or 0.
//   DelTByCnd(cnd)            deletes the rows where cnd holds; 1 or 0.
//   UpdateOneT(rec, fields)   sets the listed columns (all but ItemID for an empty
//                             list) of the row with rec's ItemID; 1 or 0.
//   UpdateTByCnd(set, cnd)    runs "update T set <set> where <cnd>"; 1 or 0.

namespace LocalDb {

#define RKSN_FAMILY_RESULT RESLOC
#include "cloud/schema/RkSnFamilyDeclarations.inc"

}  // namespace LocalDb
