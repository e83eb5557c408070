#pragma once

#include <functional>
#include <string_view>

// Where the property importers write their log lines: the application
// connects its log here; until then lines go to standard error.

// Levels of the application log.
inline constexpr int kLogTrace = 0;
inline constexpr int kLogInfo = 1;
inline constexpr int kLogWarning = 2;
inline constexpr int kLogError = 3;

// Receives one line: the writer's source file and line, the level and the text.
using PropertyImportLogFunction =
    std::function<void(std::string_view sourceFile, int line, int level, std::wstring_view message)>;

// Installs `log` (empty: standard error) and answers the one it replaces.
// User-interface thread only, as the importers are.
PropertyImportLogFunction SetPropertyImportLog(PropertyImportLogFunction log);

// Writes one line to the log in force.
void WritePropertyImportLog(std::string_view sourceFile, int line, int level, std::wstring_view message);
