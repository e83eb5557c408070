#pragma once

#include <QColor>

#include <cstdint>

namespace platform::ui {

// The system's 32-bit colour value (red in the low byte, then green, then
// blue) of a QColor, and the QColor of such a value.
inline uint32_t colorRefOf(const QColor& color) {
    return uint32_t(color.red()) | (uint32_t(color.green()) << 8) | (uint32_t(color.blue()) << 16);
}

inline QColor qColorOf(uint32_t colorRef) {
    return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

}  // namespace platform::ui
