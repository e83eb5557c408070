#pragma once

#include "database/RkGsView.h"
#include "graphics/VistacoreExport.h"

#include <cstdint>

// What the orthographic camera manipulator reads of the view's window: its
// client rectangle (client coordinates, y growing downwards), where a client
// point lies on the screen, and the cursor's screen position. The view's
// window implements it; it outlives the manipulators bound to it.
class VISTACORE_API ViewWindowGeometry {
public:
    virtual ~ViewWindowGeometry() = default;
    // The client rectangle: (0, 0, width, height) for a window of that size.
    virtual RkGsRect clientRect() const = 0;
    // Converts a client point to screen coordinates in place.
    virtual void clientToScreen(int32_t& x, int32_t& y) const = 0;
    // The cursor's position in screen coordinates.
    virtual void cursorPos(int32_t& x, int32_t& y) const = 0;
};

// Converts both corners of a client rectangle of the window to screen
// coordinates, in place; answers the rectangle.
VISTACORE_API RkGsRect& clientRectToScreen(const ViewWindowGeometry& window, RkGsRect& rect);
