#pragma once

#include "database/MurovantexExport.h"

// The current application name: the application-name field of the current
// document client. The document layer points the functions at that field when
// the current document changes; without a client nothing is stored.

// Characters of the application-name field, NUL included.
constexpr int kHvDbAppNameLength = 133;

extern "C" {
// Stores the name (cut to 132 characters) as the current application name; answers 1.
MUROVANTEX_API int acdbRegApp(const wchar_t* name);
// The current application name, or null without a document client.
MUROVANTEX_API const wchar_t* acedGetAppName();
}

// Points the two functions at a client's field of kHvDbAppNameLength
// characters (null: no client).
MUROVANTEX_API void hvdbSetAppNameField(wchar_t* field);
