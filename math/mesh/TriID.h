#pragma once

#include <cstdint>

namespace RkWqdGeo {

// A triangle as three indices into a point array; the corner order is its
// orientation. -1 means no vertex.
struct _sTri_ID {
    // (-1, -1, -1).
    _sTri_ID() = default;
    // Copies the three indices.
    _sTri_ID& operator=(_sTri_ID const& other) = default;
    _sTri_ID(_sTri_ID const& other) = default;

    std::int32_t nV1 = -1;
    std::int32_t nV2 = -1;
    std::int32_t nV3 = -1;
};

}  // namespace RkWqdGeo
