#pragma once

#include "cloud/schema/RkSnSchema.h"

#include <cstdint>
#include <string>
#include <string_view>

// The statements that both SQL layers build alike from the table description:
// the column list, the select of every column, the deletes, the INSERT of one
// record and the UPDATEs. Conditions and SET clauses are SQL of the caller's
// making and go in unchanged; item ids go in as string literals. The layers differ only in how they write times, so
// each passes its own time writer. `record` points at a row record of the
// table's type.

// Writes a time value (seconds since 1970-01-01 00:00:00 UTC) for one kind of
// statement; an empty text leaves the column out of an update.
using RkSnTimeWriter = std::string (*)(int32_t seconds);

// Returns the table's column names joined by "," in column order, without blanks.
std::string rkSnColumnList(const RkSnTable& table);

// Returns "select <columns> from <from> where <condition>": every column of
// the table, read from `from` (the table or a table standing in for it).
std::string rkSnSelectStatement(const RkSnTable& table, std::string_view from, std::string_view condition);

// Returns "delete from <table> where <condition>".
std::string rkSnDeleteStatement(const RkSnTable& table, std::string_view condition);

// Returns "delete from <table> where ItemID=<literal>".
std::string rkSnDeleteByItemIdStatement(const RkSnTable& table, std::string_view itemId);

// Returns "update <table> set <setClause> where <condition>".
std::string rkSnUpdateStatement(const RkSnTable& table, std::string_view setClause, std::string_view condition);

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
