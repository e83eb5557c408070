#pragma once

#include "database/DbObjectId.h"
#include "modules/timeaxis/ChronotrackExport.h"

#include <cstdint>
#include <memory>
#include <vector>

// One database entity bound to a frame, with the display state it had when it
// was bound (its origin state), or the state read from an animation file.
struct CHRONOTRACK_API HvFrameData {
    DbObjectId object;
    // The entity's 16-bit transparency, widened.
    int32_t transparency = 0;
    bool wink = false;
    bool visible = true;
};

// The records bound to a frame. A frame shares its array with its single
// frames, and single frames split off into another frame or rebuilt with a
// copy keep theirs alive: the last holder frees the array.
using HvFrameDataArray = std::vector<HvFrameData>;
using HvFrameDataRef = std::shared_ptr<HvFrameDataArray>;
