#pragma once

#include "graphics/VistacoreExport.h"

#include <osg/GraphicsContext>

namespace osgViewer {
class ViewerBase;
}

// The graphics contexts the views draw into: on a window that the UI layer
// made (an X11 window id), or off screen into a pixel buffer. Both clear to
// the device's background colour.
namespace gscontext {

// The clear colour of the device's window and of off-screen pictures.
VISTACORE_API osg::Vec4 backgroundColour();
inline constexpr GLbitfield kWindowClearMask = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;  // 0x4100
inline constexpr unsigned int kMultisamples = 4;

// A context drawing into the X11 window `window`, which stays the UI layer's:
// input and the window's life stay with it. The traits take the window's
// size. Null when no context can be made (no display, a window that is none).
VISTACORE_API osg::ref_ptr<osg::GraphicsContext> createWindowContext(unsigned long window);
// A pixel-buffer context of the size, double-buffered, whose buffers are
// never shown. Null when none can be made. While any such context exists
// the process keeps one more of its own, so that the OpenGL driver stays
// loaded until the process ends (unloading it at run time leaves blocks
// that leak checkers report).
VISTACORE_API osg::ref_ptr<osg::GraphicsContext> createOffscreenContext(int width, int height);

// Ties the thread that draws for `viewer` to the processor it runs on when
// this is called. A single-threaded viewer otherwise ties the thread that
// realizes it to the first processor (and its database pager to the second):
// every program drawing this way, side by side, would share processor 0
// whatever else is idle. Call on the thread that will draw, before the
// viewer is realized.
VISTACORE_API void keepThreadAffinity(osgViewer::ViewerBase& viewer);

}  // namespace gscontext
