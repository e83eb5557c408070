#pragma once

// A window of the X server for the tests that draw on one, as the viewer's
// native widget hands its window over.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <osg/Vec3i>
#include <unistd.h>

// A mapped top-level window of its own display connection.
class TestWindow {
public:
    TestWindow(int width, int height) : mDisplay(XOpenDisplay(nullptr)) {
        if (!mDisplay) return;
        mWindow = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, width, height, 0, 0, 0);
        XMapWindow(mDisplay, mWindow);
        XSync(mDisplay, False);
    }
    ~TestWindow() {
        if (!mDisplay) return;
        XDestroyWindow(mDisplay, mWindow);
        XCloseDisplay(mDisplay);
    }
    bool valid() const { return mDisplay != nullptr; }
    // Puts the window above the others: test programs running side by side
    // share one X server, and a covered part of a window is neither drawn
    // nor read back.
    void raise() const {
        XRaiseWindow(mDisplay, mWindow);
        XSync(mDisplay, False);
    }
    void* handle() const { return reinterpret_cast<void*>(mWindow); }
    // The window's pixel as (red, green, blue).
    osg::Vec3i pixel(int x, int y) const {
        XImage* image = XGetImage(mDisplay, mWindow, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return osg::Vec3i(-1, -1, -1);
        const unsigned long value = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return osg::Vec3i((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
    }

    // How many pixels of the rectangle (window pixels, y down) `counts` accepts.
    template <typename Counts>
    int countPixels(int x, int y, int width, int height, Counts counts) const {
        XImage* image = XGetImage(mDisplay, mWindow, x, y, width, height, AllPlanes, ZPixmap);
        if (!image) return -1;
        int count = 0;
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                const unsigned long value = XGetPixel(image, column, row);
                if (counts(osg::Vec3i((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff))) ++count;
            }
        }
        XDestroyImage(image);
        return count;
    }

    // The pixel once `shows` accepts it: the frame reaches the window over
    // the drawing library's own display connection, so this connection may
    // read the window before the server has taken the frame. Draws again
    // with `redraw` and reads once more, every 100 ms, for up to 5 s, raising
    // the window each time; answers the last pixel read.
    template <typename Redraw, typename Shows>
    osg::Vec3i pixelOnceShown(int x, int y, Redraw redraw, Shows shows) const {
        osg::Vec3i value = pixel(x, y);
        for (int attempt = 0; attempt < 50 && !shows(value); ++attempt) {
            usleep(100 * 1000);
            raise();
            redraw();
            value = pixel(x, y);
        }
        return value;
    }

private:
    Display* mDisplay;
    Window mWindow = 0;
};
