#pragma once

#include "cloud/SitevaultExport.h"

#include <cstdint>

// The library's current database type: nonzero selects the cloud database, 0
// the local one, for the table-operation switch and the exported table
// functions, which read it at every call. 1 when the library is loaded; only
// _SetCurDbType writes it.
extern int32_t g_nCurDbType;

extern "C" {

// Selects the database of the table functions that follow: 1 the local
// database, any other value the cloud database. Returns 1.
SITEVAULT_API int32_t _SetCurDbType(int32_t type);

}
