#pragma once

#include "platform/draw/DrawObjects.h"
#include "platform/draw/DrawTypes.h"
#include "platform/draw/Font.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace platform::draw {

// One primitive as a recording context logs it: what was asked, in device
// units, with the pen, brush and font selected at the time and the clip in
// force. Tests read these to check drawing code without looking at pixels.
struct DrawRecord {
    // "lineTo", "polyline", "polygon", "rectangle", "roundRect", "ellipse",
    // "fillRect", "fillRegion", "setPixel", "textOut", "drawText",
    // "worldText" or "blit".
    std::string op;
    // The primitive's points (rectangles: two corners; roundRect: two
    // corners and the ellipse size).
    std::vector<Point> points;
    Pen pen;
    Brush brush;                // the selected brush, or the one passed (fills)
    LogFont font;               // the selected font's description
    std::optional<Rect> clip;   // clip box in device units; none when unclipped
    ColorRef color = 0;         // pixel colour, text colour
    std::string text;           // UTF-8
    // worldText only: the world transform (m11, m12, m21, m22, dx, dy), the
    // layout origin in world units, the font family (UTF-8) and the em size.
    std::array<double, 6> transform{};
    double originX = 0.0;
    double originY = 0.0;
    std::string family;
    double emSize = 0.0;
};

}  // namespace platform::draw
