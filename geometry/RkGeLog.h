#pragma once

// The geometry log "FormkitLog.txt" and the library's text helpers. The log
// lives in a private per-user folder below the temporary folder; it is
// created empty whenever the library starts and closed when it ends. Texts
// are written as UTF-8.

#include "geometry/FormkitExport.h"

#include <cstdint>
#include <filesystem>
#include <string>

class RkGeMatrix;

// Starts the library: opens (creating or emptying) the geometry log. Runs when
// the library is loaded; calling it again while started does nothing.
FORMKIT_API void formkitInit();
// Ends the library: closes the log. Runs when the library is unloaded;
// calling it again does nothing.
FORMKIT_API void formkitFini();
// Full path of the geometry log for the current user (whether or not it is open).
FORMKIT_API std::filesystem::path formkitLogPath();

// Formats printf-style (wide format; %ls for wide strings) into at most 2999
// characters and writes the text to the log as it stands, then flushes.
// Nothing happens while the log is closed.
FORMKIT_API void rkge_print_message(const wchar_t* format, ...);
// Writes the title line (when the title is not empty), then rows × cols
// values at index stride·i + j as " %12.7f" (values below 1e-10 in magnitude
// as 0), one line per row, then flushes. Nothing happens while the log is
// closed or values is null.
FORMKIT_API void rkge_print_matrix(const wchar_t* title, int rows, int cols, double* values, int stride);
// The sixteen elements in storage order as four rows of four, without a title.
FORMKIT_API void rkge_print_matrix(const RkGeMatrix& m);

// Formats printf-style into at most 2999 wide characters and assigns the text
// in the ANSI code page (GBK) to out; out becomes empty when formatting fails.
FORMKIT_API void format_string(std::string& out, const wchar_t* format, ...);

// Code pages that wide_to_narrow knows.
constexpr uint32_t kRkCodePageAnsi = 0;       // the ANSI code page (GBK)
constexpr uint32_t kRkCodePageThreadAnsi = 3; // the thread's ANSI code page (GBK)
constexpr uint32_t kRkCodePageGbk = 936;
constexpr uint32_t kRkCodePageUtf8 = 65001;

// Converts the wide text in (up to its terminator) into out in the given code
// page, writing at most size bytes including the terminator. Returns out, or
// null when a pointer is null, size is not positive, the code page is unknown
// or the text does not fit; out holds the empty string after a failure that
// left it writable.
FORMKIT_API char* wide_to_narrow(char* out, const wchar_t* in, int size, uint32_t codePage);
