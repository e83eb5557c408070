#pragma once

#include <cstdint>

// The index record of the exchange mesh record: the 0-based positions of a
// triangle's three corners in the mesh's point array, in orientation order.
struct CGeDataIndex3 {
    int32_t nV1 = 0;
    int32_t nV2 = 0;
    int32_t nV3 = 0;
};
