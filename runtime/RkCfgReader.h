#pragma once

#include "runtime/TyperegExport.h"

#include <filesystem>

// Reader of line-based configuration files such as the ".dlcfg" module lists.
// readFile cleans each line (short lines and "//" comments dropped, blanks
// trimmed) and hands it to handleLine.
class TYPEREG_API RkCfgReader {
public:
    // Takes one cleaned line; answers true to go on reading, false to stop.
    virtual bool handleLine(const wchar_t* line) = 0;
    virtual ~RkCfgReader();

    // Reads the file at `path` (8-bit text in the ANSI code page, lines ended
    // by LF or CR LF; a UTF-8 byte-order mark at its start is skipped) and
    // hands every cleaned line to handleLine. A line is read in pieces of at
    // most 509 characters, each handled as a line. False when the file cannot
    // be opened, or is longer than 1 MiB or cannot be read to its end (a line
    // of diagnostic output; no line is handed on); true once it was read.
    bool readFile(const std::filesystem::path& path);

    // True when a cleaned line is a section line: longer than 2 characters
    // with a "[" before its last "]".
    static bool isSectionLine(const wchar_t* line);

    // Cleans one piece of a line (its line end included) by the list rules;
    // answers false when the piece is to be skipped.
    static bool cleanLine(std::wstring& piece);

protected:
    RkCfgReader() = default;
};
