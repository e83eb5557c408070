#pragma once

// CFCoor: the view transform between drawing coordinates (world), the view
// plane (world turned by `rotation` about z, then tilted by `tilt` about the
// new x axis; the default is the plan view) and device pixels (x right,
// y down, (0, 0) the client area's top-left pixel). Single precision
// throughout. A float v becomes a pixel as trunc(2v + 1) / 2 with an integer
// division toward zero. A scale of 0 (never set by fitting) turns the
// conversions from pixels into zero lengths instead of dividing by zero.

#include "drawing/view/CFRect.h"
#include "platform/draw/DrawTypes.h"

namespace drawing {

class CFCoor {
public:
    using POINT = platform::draw::Point;
    using RECT = platform::draw::Rect;

    // Origin (0, 0, 0), scale 1, yUp, empty client, rotation 0, tilt π/2.
    CFCoor() = default;
    CFCoor(const CFCoor&) = default;
    CFCoor& operator=(const CFCoor&) = default;

    // The view rectangle's corners mapped to pixels: left/bottom from the
    // minimum corner, right/top from the maximum corner; answers out.
    virtual RECT& ViewRectToScreen(const CFRect& r, RECT& out) const;
    // Projects with this transform's angles, then maps as ViewToScreen.
    virtual POINT& WorldToScreen(const float* world, POINT& out) const;
    // length · scale, not rounded.
    virtual double LenToScreen(double length) const;
    // The view-plane point (x, y) as a pixel; answers out.
    virtual POINT& ViewToScreen(const float* view, POINT& out) const;
    // pixels / scale (0 when the scale is 0).
    virtual double LenToWorld(int32_t pixels) const;
    // The rectangle spanned by the pixels (left, bottom) and (right, top).
    virtual CFRect& ScreenRectToView(const RECT& r, CFRect& out) const;
    // The pixel as a view-plane point (x, y, origin z); answers out.
    virtual float* ScreenToView(POINT p, float out[3]) const;
    // The pixel as a world point on z = 0 (on the view's vertical plane
    // through the origin when looking horizontally); answers out.
    virtual float* ScreenToWorld(POINT p, float out[3]) const;

    // The view-plane point of (x, y, z) for rotation a and tilt b.
    void ProjectToView(float x, float y, float z, float a, float b, float* vx, float* vy) const;
    // The world point that projects to (vx, vy) at rotation a and tilt b.
    void UnprojectFromView(float vx, float vy, float a, float b, float* x, float* y, float* z) const;

    // Fits the view to the view-plane rectangle with the given margin factor
    // (the window's fit uses 1.02, its window zoom 1): the rectangle fills
    // the client area and is centred in it. Changes nothing for a rectangle
    // thinner than 1e-7 or a client area under 2 pixels either way; answers
    // whether the view changed. Assumes yUp.
    bool FitToRect(const CFRect& r, float margin);

    float origin[3] = {0.0f, 0.0f, 0.0f};
    float scale = 1.0f;
    bool yUp = true;
    RECT client;
    float rotation = 0.0f;
    float tilt = 1.5707964f;
};

// The module-wide transform with the default values that drawings point to
// until they are drawn through another one.
CFCoor* DefaultCoor();

// pix(v) = trunc(2v + 1) / 2, both steps toward zero.
int32_t PixelOf(float v);

}  // namespace drawing
