#pragma once

#include "runtime/TyperegExport.h"

// Result of hvedCommand after the command function has run.
constexpr int kHvedCommandRan = 5100;
// Result of hvedCommand when no command can be run.
constexpr int kHvedCommandUnknown = -5001;

// Runs one command line: the command name (up to the first space; one leading
// "." or "_" is skipped) followed by its arguments. The name is looked up among
// the local names first, then among the global names. The editor's reactors
// hear commandWillStart and commandEnded with the line as passed; flag 4 runs
// "redrawall" afterwards. Answers 0 for a null or empty line, -5001 when no
// command can be run, 5100 after the command function ran.
extern "C" TYPEREG_API int hvedCommand(const wchar_t* commandLine);

// Reads the next comma-separated argument of the running command as text
// (spaces kept, empty arguments skipped). `value` is set only when an argument
// was found; it stays valid until the next call. Answers 1 when the argument
// was followed by a comma, -1 in every other case (also after a successful read
// of the last argument): callers preset `value` and test it.
TYPEREG_API int hvedGetString(int unused1, int unused2, const wchar_t*& value);

// Reads the next argument as an unsigned decimal integer. Any character other
// than a digit or a comma, and a number that does not fit an int, make the
// argument unreadable: -1 with `value` and the read position unchanged.
// Otherwise as hvedGetString: `value` is written only when a number was read;
// 1 when a comma followed it, else -1.
TYPEREG_API int hvedGetInt(int unused, int& value);
