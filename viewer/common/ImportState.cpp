/*
 * Holds the single definitions of the shared placement matrix and progress counter.
 */
#include "viewer/common/ImportState.h"

RkGeMatrix g_insertMatrix;

int32_t g_nProgressCount = 0;
