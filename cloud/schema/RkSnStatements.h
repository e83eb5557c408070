#pragma once

#include "cloud/schema/RkSnSchema.h"

#include <cstdint>
#include <string>
#include <string_view>

// The statements that both SQL layers build alike from the table description:
// the column list, the INSERT of one record and the UPDATE of the listed
// columns of one record. The layers differ only in how they write times, so
// each passes its own time writer. `record` points at a row record of the
// table's type.

// Writes a time value (seconds since 1970-01-01 00:00:00 UTC) for one kind of
// statement; an empty text leaves the column out of an update.
using RkSnTimeWriter = std::string (*)(int32_t seconds);

// Returns the table's column names joined by "," in column order, without blanks.
std::string rkSnColumnList(const RkSnTable& table);

// Returns "INSERT INTO <table> (<columns>) VALUES (<values>)": texts as string
// literals, integers in decimal, reals with six decimals, times as `time` writes them.
std::string rkSnInsertStatement(const RkSnTable& table, const void* record, RkSnTimeWriter time);

// Returns "update <table> set <pieces> where ItemID=<literal>": one
// "<column>=<value>" piece for every column after ItemID that `fields`
// selects (rkSnIsFieldInList), in column order, joined by ","; a time column
// whose value `time` writes as empty is left out. The SET list is empty when
// nothing is selected; the statement is then refused by the database.
std::string rkSnUpdateOneStatement(const RkSnTable& table, const void* record, std::string_view fields,
                                   RkSnTimeWriter time);
