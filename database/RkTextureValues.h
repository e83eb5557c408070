#pragma once

#include "database/MurovantexExport.h"

#include <cstdint>

// Small value structures of textures, copied by value.

struct MUROVANTEX_API vec2d {
    vec2d() = default;
    vec2d(double px, double py) : x(px), y(py) {}
    void set(double px, double py) {
        x = px;
        y = py;
    }
    double x = 0.0;
    double y = 0.0;
};

struct MUROVANTEX_API vec2i {
    int32_t x = 0;
    int32_t y = 0;
};

// The four corners of a texture rectangle.
struct MUROVANTEX_API textureCoord {
    vec2d corner[4];
};

struct MUROVANTEX_API pixelCoord {
    vec2i corner[4];
};

// The scale of a picture in percent; 100 is the picture's own size.
struct MUROVANTEX_API Definition {
    int32_t value = 100;
};

// How often a texture repeats, and the settings that go with it.
struct MUROVANTEX_API RepeatStruct {
    int32_t repeatS = 1;
    int32_t repeatT = 1;
    double first = 0.0;
    double second = 0.0;
    bool flag = true;
    vec2d vector;
};
