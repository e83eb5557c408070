/*
 * Stands in for the real OpenGL entry points, so drawing code can run without a GL context and a
 * test can compare the calls it made. The table's functions append to one shared recorder, which
 * keeps its log until a test clears it. The first entry is answered from the context flag and
 * leaves no log entry.
 */
#pragma once

// A recording OpenGL call table for the drawing tests: every call is logged
// with its name and numeric arguments.

#include "platform/draw/GlCalls.h"

#include <ostream>
#include <string>
#include <vector>

namespace viewtest {

// One recorded OpenGL call: its name and its numeric arguments.
struct GlCall {
    std::string name;
    std::vector<double> args;
    // Equality is exact and includes argument order. Float arguments are widened to double, so a
    // recorded 0.1f equals double(0.1f), not 0.1.
    friend bool operator==(const GlCall&, const GlCall&) = default;
};

// Lets a failed comparison print calls readably, such as "vertex 1 2".
inline std::ostream& operator<<(std::ostream& out, const GlCall& call) {
    out << call.name;
    for (double a : call.args) out << ' ' << a;
    return out;
}

struct GlRecorder {
    bool context = true;
    std::vector<GlCall> calls;
};

inline GlRecorder& glRecorder() {
    static GlRecorder recorder;
    return recorder;
}

inline void logGl(const char* name, std::vector<double> args = {}) {
    glRecorder().calls.push_back({name, std::move(args)});
}

// The table that logs into glRecorder().
inline const platform::draw::GlCalls* recordingGl() {
    // Entries are matched to the members of GlCalls by position. Swapping two of the same
    // signature, such as pushMatrix and popMatrix, would still compile but log wrong names.
    static const platform::draw::GlCalls calls = {
        [] { return glRecorder().context; },
        [](int range) {
            // The list base is 1000 on every call, so two ranges generated in one test share their
            // numbers.
            logGl("genLists", {double(range)});
            return 1000u;
        },
        [](unsigned list, int range) { logGl("deleteLists", {double(list), double(range)}); },
        [](unsigned list, unsigned mode) { logGl("newList", {double(list), double(mode)}); },
        [] { logGl("endList"); },
        [](unsigned mode) { logGl("begin", {double(mode)}); },
        [] { logGl("end"); },
        [](double x, double y) { logGl("vertex", {x, y}); },
        [](float x, float y, float z) { logGl("translate", {x, y, z}); },
        [](float a, float x, float y, float z) { logGl("rotate", {a, x, y, z}); },
        [](float x, float y, float z) { logGl("scale", {x, y, z}); },
        [] { logGl("pushMatrix"); },
        [] { logGl("popMatrix"); },
        [](unsigned mask) { logGl("pushAttrib", {double(mask)}); },
        [] { logGl("popAttrib"); },
        [](unsigned base) { logGl("listBase", {double(base)}); },
        [](int n, unsigned type, const void*) { logGl("callLists", {double(n), double(type)}); },
        [](unsigned cap) { logGl("enable", {double(cap)}); },
        [](unsigned cap) { logGl("disable", {double(cap)}); },
        [](const float* rgb) { logGl("color", {rgb[0], rgb[1], rgb[2]}); },
        [](float size) { logGl("pointSize", {size}); },
        [](float width) { logGl("lineWidth", {width}); },
        [](int factor, unsigned short pattern) { logGl("lineStipple", {double(factor), double(pattern)}); },
        [](float x, float y, float z) { logGl("vertex3", {x, y, z}); },
    };
    return &calls;
}

}  // namespace viewtest
