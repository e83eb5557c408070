#pragma once

#include <cstdint>
#include <cstring>

// The narrow row records of the cloud-data tables and of the task-work view,
// one per table, made from the description in RkSnTables.def. A record holds
// one row: its fields are the table's columns in column order; texts are
// zero-terminated GBK byte arrays of the column's width, integers and times
// signed 32-bit values (times in seconds since 1970-01-01 00:00:00 UTC), reals
// doubles. A new record is all zero bytes: empty texts, zero numbers and times.
// Records travel in plain contiguous arrays made with array new.

#define RKSN_TABLE(Name)                                           \
    struct Name##Rec {                                             \
        Name##Rec() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
#define RKSN_VIEW(Name) RKSN_TABLE(Name)
#define RKSN_TEXT(Name, Width) char Name[Width];
#define RKSN_INT(Name) int32_t Name;
#define RKSN_REAL(Name) double Name;
#define RKSN_TIME(Name) int32_t Name;
#define RKSN_END(Name) };
#include "cloud/schema/RkSnTables.def"
