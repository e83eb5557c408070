/*
 * Maps the caller's database number to the flag: 1 gives 0, any other number gives 1.
 */
#include "cloud/session/CurDbType.h"

int32_t g_nCurDbType = 1;

extern "C" int32_t _SetCurDbType(int32_t type) {
    g_nCurDbType = type == 1 ? 0 : 1;
    return 1;
}
