#pragma once

// The few fixed-function OpenGL calls that display-list text and the drawing
// of entities use, as a table
// of function pointers: bound to the system's libGL at first use, or replaced
// by a recorder in tests. Nothing is loaded or called at library load time.

#include "platform/draw/PlatformDrawExport.h"

namespace platform::draw {

inline constexpr unsigned kGlCompile = 0x1300;
inline constexpr unsigned kGlUnsignedByte = 0x1401;
inline constexpr unsigned kGlListBit = 0x00020000;
inline constexpr unsigned kGlTriangles = 0x0004;
inline constexpr unsigned kGlTriangleStrip = 0x0005;
inline constexpr unsigned kGlTriangleFan = 0x0006;
inline constexpr unsigned kGlPoints = 0x0000;
inline constexpr unsigned kGlLines = 0x0001;
inline constexpr unsigned kGlLineLoop = 0x0002;
inline constexpr unsigned kGlLineStrip = 0x0003;
inline constexpr unsigned kGlPointSmooth = 0x0B10;
inline constexpr unsigned kGlLineSmooth = 0x0B20;
inline constexpr unsigned kGlLineStipple = 0x0B24;
inline constexpr unsigned kGlLighting = 0x0B50;

struct GlCalls {
    // True when an OpenGL context is current on this thread.
    bool (*hasCurrentContext)();
    unsigned (*genLists)(int range);
    void (*deleteLists)(unsigned list, int range);
    void (*newList)(unsigned list, unsigned mode);
    void (*endList)();
    void (*begin)(unsigned mode);
    void (*end)();
    void (*vertex2d)(double x, double y);
    void (*translatef)(float x, float y, float z);
    void (*rotatef)(float angle, float x, float y, float z);
    void (*scalef)(float x, float y, float z);
    void (*pushMatrix)();
    void (*popMatrix)();
    void (*pushAttrib)(unsigned mask);
    void (*popAttrib)();
    void (*listBase)(unsigned base);
    void (*callLists)(int n, unsigned type, const void* lists);
    void (*enable)(unsigned cap);
    void (*disable)(unsigned cap);
    void (*color3fv)(const float* rgb);
    void (*pointSize)(float size);
    void (*lineWidth)(float width);
    void (*lineStipple)(int factor, unsigned short pattern);
    void (*vertex3f)(float x, float y, float z);
};

// The table in use: the one installed, else the system's libGL; null when
// libGL cannot be loaded.
PLATFORM_DRAW_API const GlCalls* glCalls();

// Installs a table (tests); null goes back to the system's libGL.
PLATFORM_DRAW_API void installGlCalls(const GlCalls* calls);

}  // namespace platform::draw
