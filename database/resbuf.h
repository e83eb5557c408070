#pragma once

#include "database/MurovantexExport.h"
#include "runtime/VandErrorStatus.h"

#include <cstdint>

class RkDbFiler;

// Result-buffer type codes with a value.
enum RkResbufType : int16_t {
    kRbShort = 5003,   // 16-bit integer
    kRbString = 5005,  // NUL-terminated text owned by the buffer (C heap)
    kRbPoint = 5009,   // three doubles
    kRbLong = 5010,    // 32-bit integer
};

// One typed value of a singly linked chain. A chain owns its buffers and the
// texts of its 5005 buffers, all on the C heap. Any other type code carries
// no value.
struct resbuf {
    resbuf* rbnext;
    int16_t restype;
    union {
        int16_t rint;
        int32_t rlong;
        wchar_t* rstring;
        double rpoint[3];
    } resval;
};

extern "C" {

// A new buffer of that type: next null, value zero; null when the heap is exhausted.
MUROVANTEX_API resbuf* acutNewRb(int type);
// Releases the chain from `chain` to its end with the texts of its 5005 buffers; answers 1, also for null.
MUROVANTEX_API int acutRelRb(resbuf* chain);
// The number of buffers from `chain` to the end; 0 for null.
MUROVANTEX_API int acutRbLength(const resbuf* chain);
// Builds a chain from (type, value) arguments ended by type 0: 5003 takes an
// int (low 16 bits kept), 5005 a wchar_t* from the C heap that the chain
// takes over, 5009 three doubles, 5010 an int. After the first buffer an
// unknown type code makes nothing and the next argument is read as a type
// code. Null when the first code is 0 or unknown.
MUROVANTEX_API resbuf* acutBuildList(int type, ...);

}  // extern "C"

// A copy of the chain starting at `chain` (texts copied); null for null.
MUROVANTEX_API resbuf* rkCopyResbufChain(const resbuf* chain);
// True when the buffers have the same type and an equal value (5003, 5005
// case-sensitive, 5009, 5010); buffers of any other type are never equal.
MUROVANTEX_API bool rkResbufEqual(const resbuf* first, const resbuf* second);
// A C-heap copy of a text; null for null.
MUROVANTEX_API wchar_t* rkResbufDupText(const wchar_t* text);
// Writes one buffer: its int16 type and its filed value.
MUROVANTEX_API void rkFileOutResbuf(RkDbFiler* filer, const resbuf* buffer);
// Reads one buffer written by rkFileOutResbuf; null when the filer ran out of data.
MUROVANTEX_API resbuf* rkFileInResbuf(RkDbFiler* filer);
// Reads `count` buffers into a new chain in file order; null for a count of 0
// or less, or when the data ends early (nothing half-built is answered).
MUROVANTEX_API resbuf* rkFileInResbufChain(RkDbFiler* filer, int count);
