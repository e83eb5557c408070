#pragma once

// The drawing library's 256-colour palette of DXF colour numbers, the
// inverse lookup and a six-segment hue ramp. Components are 0 to 255.

#include <string>

namespace drawing {

// One palette entry during a lookup.
struct RGB_Index {
    int red = 0, green = 0, blue = 0, index = 0;
    double spread = 0;
};

// The palette entry of `index`, clamped to 0..255.
void AciToRgb(int index, int* red, int* green, int* blue);

// The hue-ramp colour of `code` (segment in bits 8-15, position in bits 0-7);
// outputs unchanged for a segment above 5.
void HueRampToRgb(int code, int* red, int* green, int* blue);

// The palette index chosen for a colour: narrowed by red, then green, then
// blue, the least spread among what remains (not always the nearest colour).
int NearestColorIndex(int red, int green, int blue);

// NearestColorIndex written in decimal into out.
void NearestColorIndexText(int red, int green, int blue, std::string* out);

}  // namespace drawing
