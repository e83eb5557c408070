#pragma once

// Geometry the metafile player uses to keep its work bounded: shapes are cut
// to the neighbourhood of what can be seen before regions are made from them
// or lines are laid out pixel by pixel, in double precision, so that
// coordinates anywhere in the 32-bit range cost no more than visible ones.

#include "platform/draw/DrawTypes.h"

#include <QRegion>

#include <optional>
#include <utility>
#include <vector>

namespace platform::draw {

// The part of the segment a-b inside `box` (edges included), or none.
std::optional<std::pair<Point, Point>> clipSegmentToBox(Point a, Point b, const Rect& box);

// The polygon (closed) cut to `box`: inside the box it covers what the
// polygon covers, by either fill rule; edges along the box's sides are added
// where the polygon leaves it. Empty when nothing of it is inside.
std::vector<Point> clipPolygonToBox(const std::vector<Point>& polygon, const Rect& box);

// Points along the outline of the ellipse inscribed in `box` (device units,
// possibly far larger than the device), or of the rectangle with corners
// rounded by ellipses of `corner` size; at most a few thousand points.
std::vector<Point> ellipseOutline(const Rect& box);
std::vector<Point> roundRectOutline(const Rect& box, Size corner);

// The union of the rectangles, made pairwise so that many rectangles cost
// n log n rather than n squared.
QRegion unionOfRects(const std::vector<QRect>& rects);

// True when every point lies in `box` (edges included).
bool allInside(const std::vector<Point>& points, const Rect& box);

}  // namespace platform::draw
