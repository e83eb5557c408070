#pragma once

#include "net/call/LinkrelayExport.h"

#include <string>

// Where the net-call layer puts its temporary files and where the recordset
// readers write binary values: a folder, a name stem and an extension, each a
// NUL-terminated GBK text of at most 259 bytes.
struct tagTEMPFILEINFO {
    char szFolder[260] = {};
    char szName[260] = {};
    char szExt[260] = {};
};

// Fills `info` with the three texts, each cut to 259 bytes without splitting
// a GBK character.
LINKRELAY_API void SetTempFileInfo(tagTEMPFILEINFO& info, const std::string& folder, const std::string& name,
                                   const std::string& extension);
