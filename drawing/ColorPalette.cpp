/*
 * Builds a fixed table of 256 colours on first use and reads it both ways: number to colour by
 * direct index, colour to number by a narrowing search. The search makes one record per entry,
 * sorts and narrows the list by red, green and blue in turn, and takes the record with the lowest
 * spread. Sorting and narrowing share the key in g_sortKey, so a list must be sorted by a key
 * before it is narrowed by it.
 */
#include "drawing/ColorPalette.h"

#include "drawing/TextLists.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace drawing {

namespace {

struct Rgb {
    int red, green, blue;
};

// Hue fractions of group h (0..23), in quarters.
void hueFractions(int h, double f[3]) {
    // One component moves at a time around the colour circle: h = 2 gives (1, 0.5, 0) and h = 6
    // gives (0.5, 1, 0).
    if (h <= 4) {
        f[0] = 1, f[1] = h / 4.0, f[2] = 0;
    } else if (h <= 8) {
        f[0] = 1 - (h - 4) / 4.0, f[1] = 1, f[2] = 0;
    } else if (h <= 12) {
        f[0] = 0, f[1] = 1, f[2] = (h - 8) / 4.0;
    } else if (h <= 16) {
        f[0] = 0, f[1] = 1 - (h - 12) / 4.0, f[2] = 1;
    } else if (h <= 20) {
        f[0] = (h - 16) / 4.0, f[1] = 0, f[2] = 1;
    } else {
        f[0] = 1, f[1] = 0, f[2] = 1 - (h - 20) / 4.0;
    }
}

std::array<Rgb, 256> makePalette() {
    std::array<Rgb, 256> palette{};
    const Rgb first[10] = {{0, 0, 0},     {255, 0, 0},   {255, 255, 0},   {0, 255, 0},     {0, 255, 255},
                           {0, 0, 255},   {255, 0, 255}, {255, 255, 255}, {162, 162, 162}, {239, 239, 239}};
    std::copy(std::begin(first), std::end(first), palette.begin());
    const int greys[6] = {93, 162, 210, 239, 252, 255};
    for (int i = 0; i < 6; ++i) palette[250 + i] = {greys[i], greys[i], greys[i]};
    const int bright[5] = {255, 237, 216, 193, 164};
    const int pale[5] = {191, 161, 130, 98, 82};
    for (int h = 0; h < 24; ++h) {
        double f[3];
        hueFractions(h, f);
        for (int s = 0; s < 5; ++s) {
            int full[3], light[3];
            for (int c = 0; c < 3; ++c) {
                full[c] = int(std::floor(bright[s] * f[c]));
                light[c] = int(std::floor(pale[s] + (bright[s] - pale[s]) * f[c]));
                // The formula gives floor(130 + 86 * 0.75) = 194 here, but the table holds 195.
                if (s == 2 && f[c] == 0.75) light[c] = 195;
            }
            // A hue group fills ten slots, a full and a light colour for each brightness step.
            // Group 23 ends at 11 + 230 + 8 = 249, just below the greys at 250.
            palette[10 + 10 * h + 2 * s] = {full[0], full[1], full[2]};
            palette[11 + 10 * h + 2 * s] = {light[0], light[1], light[2]};
        }
    }
    return palette;
}

const std::array<Rgb, 256>& palette() {
    static const std::array<Rgb, 256> table = makePalette();
    return table;
}

// The comparison function receives just two records, so the key reaches it through this variable.
char g_sortKey = 'R';

double keyOf(const RGB_Index* record) {
    switch (g_sortKey) {
        case 'G': return record->green;
        case 'B': return record->blue;
        case 'D': return record->spread;
        default: return record->red;
    }
}

int keyAfter(const RGB_Index* a, const RGB_Index* b) { return keyOf(a) > keyOf(b) ? 1 : 0; }

void sortBy(std::vector<RGB_Index*>& list, char key) {
    g_sortKey = key;
    SortPtrArray(&list, keyAfter);
}

// The records around value v of a list sorted by the current key: all with
// key v, or the last below and the first above it.
std::vector<RGB_Index*> narrow(const std::vector<RGB_Index*>& list, double v) {
    if (list.empty()) return list;
    // When v is present, lo is the last match and hi the first, hence min and max below: keys 0,
    // 10, 10, 20 with v = 10 give lo = 2, hi = 1 and keep both tens; v = 15 keeps 10 and 20.
    // Beyond either end one record stays, so the result is empty only for an empty list.
    std::size_t lo = 0, hi = list.size() - 1;
    bool foundLo = false;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (keyOf(list[i]) <= v) lo = i, foundLo = true;
    if (!foundLo) lo = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (keyOf(list[i]) >= v) {
            hi = i;
            break;
        }
    }
    return std::vector<RGB_Index*>(list.begin() + std::min(lo, hi), list.begin() + std::max(lo, hi) + 1);
}

}  // namespace

void AciToRgb(int index, int* red, int* green, int* blue) {
    const Rgb& entry = palette()[std::size_t(std::clamp(index, 0, 255))];
    *red = entry.red;
    *green = entry.green;
    *blue = entry.blue;
}

void HueRampToRgb(int code, int* red, int* green, int* blue) {
    // Code 0x0180 is segment 1, position 128, and gives (127, 255, 0). Bits above 15 are ignored.
    int segment = (code >> 8) & 0xFF, t = code & 0xFF;
    switch (segment) {
        case 0: *red = 255, *green = t, *blue = 0; break;
        case 1: *red = 255 - t, *green = 255, *blue = 0; break;
        case 2: *red = 0, *green = 255, *blue = t; break;
        case 3: *red = 0, *green = 255 - t, *blue = 255; break;
        case 4: *red = t, *green = 0, *blue = 255; break;
        case 5: *red = 255, *green = 0, *blue = 255 - t; break;
        default: break;
    }
}

int NearestColorIndex(int red, int green, int blue) {
    std::vector<std::unique_ptr<RGB_Index>> records;
    std::vector<RGB_Index*> list;
    for (int i = 0; i < 256; ++i) {
        const Rgb& entry = palette()[std::size_t(i)];
        records.push_back(std::make_unique<RGB_Index>(RGB_Index{entry.red, entry.green, entry.blue, i, 0}));
        list.push_back(records.back().get());
    }
    sortBy(list, 'R');
    // Red 254 matches no entry, so just two records go on: the grey 252 and a single one of those
    // with red 255.
    list = narrow(list, red);
    sortBy(list, 'R');
    sortBy(list, 'G');
    list = narrow(list, green);
    sortBy(list, 'G');
    sortBy(list, 'B');
    list = narrow(list, blue);
    for (RGB_Index* record : list) {
        double m = (record->red + record->green + record->blue) / 3.0;
        double squares = double(record->red) * record->red + double(record->green) * record->green +
                         double(record->blue) * record->blue;
        record->spread = std::sqrt((squares - 3 * m) / 2);
    }
    sortBy(list, 'D');
    return list.front()->index;
}

void NearestColorIndexText(int red, int green, int blue, std::string* out) {
    if (out != nullptr) *out = std::to_string(NearestColorIndex(red, green, blue));
}

}  // namespace drawing
