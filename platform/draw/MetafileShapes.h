#pragma once

// Where the drawing records of a metafile keep their coordinates; shared by
// the bounds and the player.

#include "platform/draw/Metafile.h"

#include <vector>

namespace platform::draw {

// The logical points a drawing record uses (the corners of boxes, the
// vertices of polygons, the reference points of texts); empty for records
// that draw nothing. Counts are checked against the parameters.
std::vector<Point> recordPoints(const MetafileRecord& record);

// The vertex counts of a polyline, polygon or polypolygon record, each
// checked against the parameters; empty when they do not fit.
std::vector<std::size_t> recordPolygonCounts(const MetafileRecord& record);

}  // namespace platform::draw
