#pragma once

#include "database/MurovantexExport.h"

#include <cstdio>
#include <istream>

class RkMemFile;

// What a filer works on: a C file, a wide stream or a memory file. The
// controller owns none of them; copying copies the three pointers.
class MUROVANTEX_API HvDbFilerController {
public:
    HvDbFilerController() = default;
    HvDbFilerController(const HvDbFilerController&) = default;
    HvDbFilerController& operator=(const HvDbFilerController&) = default;
    virtual ~HvDbFilerController() = default;

    // The open file that the binary file filer reads and writes, and whose
    // position the stream filer seeks and tells; set by the filer's user.
    FILE* mFile = nullptr;
    // The stream of the text filer; set by the filer's user.
    std::wiostream* mStream = nullptr;
    // The memory filer's own memory file.
    RkMemFile* mMemFile = nullptr;
};
