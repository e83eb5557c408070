#pragma once

// Program-wide state that the model imports, the package export and the
// shell's progress display share. User-interface thread only.

#include "geometry/RkGeMatrix.h"

#include <cstdint>

// The placement of the next model import: the insert dialog sets it before
// an importer runs, and the importers give each placed matrix m the matrix
// m * g_insertMatrix. The identity until a dialog sets it.
extern RkGeMatrix g_insertMatrix;

// The program-wide progress step counter: long commands and the database
// reactor raise it step by step; the frame sets it back to 0 when a progress
// display ends.
extern int32_t g_nProgressCount;
