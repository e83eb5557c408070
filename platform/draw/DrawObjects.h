#pragma once

#include "platform/draw/DrawTypes.h"

namespace platform::draw {

// Pen styles with the values the system passes.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6;

// Brush styles with the values the system passes.
inline constexpr int BS_SOLID = 0;
inline constexpr int BS_NULL = 1;
inline constexpr int BS_HATCHED = 2;
inline constexpr int BS_PATTERN = 3;

// Hatch patterns of hatched brushes.
inline constexpr int HS_DIAGCROSS = 5;

// A pen: a width of 0 or 1 draws one-pixel lines; wider pens are centred on
// the path with round ends and joins; a PS_NULL pen draws nothing. A PS_DOT
// pen of width 0 or 1 draws runs of three pixels with gaps of three.
struct Pen {
    int style = PS_SOLID;
    int width = 1;
    ColorRef color = 0;

    static constexpr Pen solid(int width, ColorRef color) { return {PS_SOLID, width, color}; }
    static constexpr Pen none() { return {PS_NULL, 0, 0}; }
    constexpr bool isNull() const { return style == PS_NULL; }
    friend constexpr bool operator==(const Pen&, const Pen&) = default;
};

// A brush: BS_SOLID fills with its colour, BS_NULL fills nothing,
// BS_HATCHED draws its hatch pattern in its colour and leaves the rest,
// BS_PATTERN repeats the picture the drawing context holds for pattern
// brushes (DrawContext::selectBrushPattern; its colour where it holds none).
struct Brush {
    int style = BS_SOLID;
    ColorRef color = rgb(255, 255, 255);
    int hatch = 0;  // HS_* of a hatched brush

    static constexpr Brush solid(ColorRef color) { return {BS_SOLID, color, 0}; }
    static constexpr Brush hatched(int hatch, ColorRef color) { return {BS_HATCHED, color, hatch}; }
    static constexpr Brush none() { return {BS_NULL, 0, 0}; }
    static constexpr Brush pattern(ColorRef fallback) { return {BS_PATTERN, fallback, 0}; }
    constexpr bool isNull() const { return style == BS_NULL; }
    friend constexpr bool operator==(const Brush&, const Brush&) = default;
};

// Stock objects that the system's code selects by name.
inline constexpr Brush WHITE_BRUSH = Brush::solid(rgb(255, 255, 255));
inline constexpr Brush LTGRAY_BRUSH = Brush::solid(rgb(192, 192, 192));
inline constexpr Brush BLACK_BRUSH = Brush::solid(rgb(0, 0, 0));
inline constexpr Brush NULL_BRUSH = Brush::none();
inline constexpr Pen BLACK_PEN = Pen::solid(1, rgb(0, 0, 0));
inline constexpr Pen WHITE_PEN = Pen::solid(1, rgb(255, 255, 255));
inline constexpr Pen NULL_PEN = Pen::none();

}  // namespace platform::draw
