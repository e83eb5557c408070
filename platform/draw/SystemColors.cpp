#include "platform/draw/SystemColors.h"

#include <array>
#include <atomic>

namespace platform::draw {

namespace {

constexpr int kColorCount = 31;

constexpr std::array<ColorRef, kColorCount> kStandardColors = {
    rgb(200, 200, 200),  // scroll bar
    rgb(0, 0, 0),        // desktop
    rgb(153, 180, 209),  // active caption
    rgb(191, 205, 219),  // inactive caption
    rgb(240, 240, 240),  // menu
    rgb(255, 255, 255),  // window
    rgb(100, 100, 100),  // window frame
    rgb(0, 0, 0),        // menu text
    rgb(0, 0, 0),        // window text
    rgb(0, 0, 0),        // caption text
    rgb(180, 180, 180),  // active border
    rgb(244, 247, 252),  // inactive border
    rgb(171, 171, 171),  // application workspace
    rgb(0, 120, 215),    // highlight
    rgb(255, 255, 255),  // highlight text
    rgb(240, 240, 240),  // button face
    rgb(160, 160, 160),  // button shadow
    rgb(109, 109, 109),  // grey text
    rgb(0, 0, 0),        // button text
    rgb(0, 0, 0),        // inactive caption text
    rgb(255, 255, 255),  // button highlight
    rgb(105, 105, 105),  // 3-D dark shadow
    rgb(227, 227, 227),  // 3-D light
    rgb(0, 0, 0),        // tool-tip text
    rgb(255, 255, 225),  // tool-tip background
    rgb(0, 0, 0),        // (unused index 25)
    rgb(0, 102, 204),    // hot-tracked item
    rgb(185, 209, 234),  // gradient of the active caption
    rgb(215, 228, 242),  // gradient of the inactive caption
    rgb(0, 120, 215),    // menu highlight
    rgb(240, 240, 240),  // menu bar
};

// Read from painting code on the user-interface thread and pinned by tests;
// atomics keep a pin from another thread well defined.
struct CurrentColors {
    std::array<std::atomic<ColorRef>, kColorCount> colors;
    CurrentColors() {
        for (int i = 0; i < kColorCount; ++i) colors[i] = kStandardColors[i];
    }
};

std::array<std::atomic<ColorRef>, kColorCount>& currentColors() {
    static CurrentColors current;
    return current.colors;
}

bool knownIndex(int index) { return index >= 0 && index < kColorCount && index != 25; }

}  // namespace

ColorRef sysColor(int index) {
    return knownIndex(index) ? currentColors()[index].load() : 0;
}

bool setSysColor(int index, ColorRef color) {
    if (!knownIndex(index)) return false;
    currentColors()[index] = color & 0xFFFFFF;
    return true;
}

void resetSysColors() {
    for (int i = 0; i < kColorCount; ++i) currentColors()[i] = kStandardColors[i];
}

}  // namespace platform::draw
