#pragma once

// The record function that the start-up tests export from their test binary;
// the test modules find it by name at run time and report what happens to
// them: 0 when the file was loaded, 1 and 2 from the entry point, 3 when the
// file is unloaded, 10 when a logger opened, 11 for a line logged.
#define STARTUP_TEST_RECORD_NAME "murovantexStartupTestRecord"
typedef void (*StartupTestRecord)(const wchar_t* module, int event, const wchar_t* text);
