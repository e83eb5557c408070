#pragma once

// Helpers of the drawing-window tests: a pinned 1920 x 1080 screen, the
// primitives a recording context logged, and SHX shape fonts written byte by
// byte.

#include "drawing/ColorPalette.h"
#include "platform/draw/DrawContext.h"
#include "platform/ui/SystemMetrics.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace viewtest {

inline void ensureGuiApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "viewtests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Pins the screen to 1920 x 1080 for the test and unpins it afterwards.
class PinnedScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureGuiApplication();
        platform::ui::pinSystemMetric(platform::ui::SM_CXSCREEN, 1920);
        platform::ui::pinSystemMetric(platform::ui::SM_CYSCREEN, 1080);
    }
    void TearDown() override { platform::ui::unpinSystemMetrics(); }
};

// The device colour of a palette colour number.
inline platform::draw::ColorRef paletteColour(int index) {
    int r = 0, g = 0, b = 0;
    drawing::AciToRgb(index, &r, &g, &b);
    return platform::draw::rgb(r, g, b);
}

// The logged primitives of one kind.
inline std::vector<platform::draw::DrawRecord> recordsOf(const platform::draw::DrawContext& dc, const std::string& op) {
    std::vector<platform::draw::DrawRecord> found;
    for (const auto& r : dc.records()) {
        if (r.op == op) found.push_back(r);
    }
    return found;
}

// One shape of a font: its number and its definition (name, 0, codes, 0).
struct ShxShape {
    int number;
    std::string definition;
};

// A definition named `name` with the given code bytes and the closing 0.
inline std::string shapeDefinition(const std::string& name, const std::vector<int>& codes) {
    std::string d = name;
    d.push_back('\0');
    for (int c : codes) d.push_back(char(uint8_t(c)));
    d.push_back('\0');
    return d;
}

inline void putS16(std::string& out, int v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}

inline void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

// A single-byte shape font: header, shape 0 describing the font (above the
// baseline `above`, below 2), then the shapes in order.
inline std::string singleByteFont(int above, const std::vector<ShxShape>& shapes) {
    std::string info = std::string("font") + '\0';
    info.push_back(char(int8_t(above)));
    info.push_back(char(2));
    info.push_back(char(0));
    info.push_back('\0');
    std::string out = "AutoCAD-86 shapes 1.0\r\n\x1a";
    out.resize(24, '\0');
    putS16(out, 0);
    putS16(out, 255);
    putS16(out, int(shapes.size()) + 1);
    putS16(out, 0);
    putS16(out, int(info.size()));
    for (const auto& s : shapes) {
        putS16(out, s.number);
        putS16(out, int(s.definition.size()));
    }
    out += info;
    for (const auto& s : shapes) out += s.definition;
    return out;
}

// A GB2312 big font with `ranges` escape ranges: shape 0 whose two height
// bytes are h1 and h2, then the shapes (numbers lead * 256 + trail, or
// below 256 for subshapes) in order.
inline std::string bigFont(int h1, int h2, const std::vector<ShxShape>& shapes, int ranges = 1) {
    std::string info = std::string("big") + '\0';
    info.push_back(char(int8_t(h1)));
    info.push_back(char(int8_t(h2)));
    info.push_back(char(0));
    info.push_back('\0');
    std::string out = "AutoCAD-86 bigfont 1.0\r\n\x1a";
    out.resize(25, '\0');
    putS16(out, 0);
    putS16(out, int(shapes.size()) + 1);
    putS16(out, ranges);
    for (int r = 0; r < ranges; ++r) {
        putS16(out, 0xA1 + r);
        putS16(out, 0xFE);
    }
    const std::size_t index = out.size();
    uint32_t offset = uint32_t(index + 8 * (shapes.size() + 1));
    putS16(out, 0);
    putS16(out, int(info.size()));
    putU32(out, offset);
    offset += uint32_t(info.size());
    for (const auto& s : shapes) {
        putS16(out, s.number);
        putS16(out, int(s.definition.size()));
        putU32(out, offset);
        offset += uint32_t(s.definition.size());
    }
    out += info;
    for (const auto& s : shapes) out += s.definition;
    return out;
}

}  // namespace viewtest
