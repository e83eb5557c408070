#pragma once

#include "math/mesh/RkPoint3d.h"

namespace RkWqdGeo {

// A segment of the x-y plane: both ends are stored with z = 0. A caller that
// needs a 3-D segment sets the two z back after construction. Internal to
// Meshforge.
struct _sLineSeg {
    _sLineSeg(CRkPoint3d const& a, CRkPoint3d const& b) : pt1(a), pt2(b) {
        pt1.z = 0.0;
        pt2.z = 0.0;
    }

    CRkPoint3d pt1;
    CRkPoint3d pt2;
};

}  // namespace RkWqdGeo
