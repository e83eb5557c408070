#pragma once

#include "collab/client/TeamloginExport.h"

#include <cstdint>
#include <string>

// The new-version check after an interactive login (_FindNewVersion).
namespace teamlogin {

// The programs the check starts from the library folder: the updater of the
// version list and the copy of it that the package path starts.
inline constexpr char kUpdaterProgram[] = "RkCoUpdate";
inline constexpr char kUpdaterCopy[] = "RkCoUpdate2";
// The names of the updater's answer: one 32-bit word (non-zero: go on
// without updating) and the signal that it was written.
inline constexpr char kNoUpdateBlock[] = "NoUpdate";
inline constexpr char kUpdaterSignal[] = "Global\\UserCtrl";

// 1 when an update was offered or an updater started (the caller does not go
// on), 0 to go on. A blank subsystem name or login number 5 gives 0. With the
// server's package table: run mode 0 shows the update notice (1 after OK or
// for a mandatory update); another run mode starts a copy of the updater
// with the login's parameters (the password digest on its standard input,
// "-" in its place on the command line) and waits until it signals or ends:
// 0 when it answered a non-zero word, else 1. Without a usable package table,
// the versions newer than the installed one are offered from the server's
// version list; after Yes their signed updater programs are installed and
// the updater is started (1 either way).
TEAMLOGIN_API int FindNewVersion(int32_t loginNo, const std::string& subsystemName);

// True when a version text from the server may appear on a command line or
// in a remote path: letters, digits, ".", "_" and "-" only, not empty.
TEAMLOGIN_API bool IsSafeVersionText(const std::string& version);

}  // namespace teamlogin
