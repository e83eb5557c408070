#pragma once

#include "database/MurovantexExport.h"

// The current application name: the application-name field of the current
// document's client. A database used without documents (tools, tests) can
// point the functions at a field of its own instead.

// Characters of the application-name field, NUL included.
constexpr int kHvDbAppNameLength = 133;

extern "C" {
// Stores the name (cut to 132 characters) as the current application name;
// nothing is stored without a field. Answers 1.
MUROVANTEX_API int acdbRegApp(const wchar_t* name);
// The current application name, or null without a field.
MUROVANTEX_API const wchar_t* acedGetAppName();
}

// Points the two functions at a field of kHvDbAppNameLength characters, used
// while there is no current document client (null: none).
MUROVANTEX_API void hvdbSetAppNameField(wchar_t* field);
