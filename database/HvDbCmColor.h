#pragma once

#include "database/MurovantexExport.h"
#include "runtime/VandErrorStatus.h"

#include <cstdint>

class RkDbFiler;

// The colour of entities and layers: red, green and blue bytes kept in step
// with an index into the fixed 256-entry palette (256 = by layer, 260 = no
// palette entry), and a short display name.
class MUROVANTEX_API HvDbCmColor {
public:
    // Black: index 0, name "黑".
    HvDbCmColor();
    // The bytes, then the index lookup.
    HvDbCmColor(uint8_t red, uint8_t green, uint8_t blue);
    // Red from bits 0-7, green from bits 8-15, blue from bits 16-23, then the index lookup.
    explicit HvDbCmColor(uint32_t& rgb);
    HvDbCmColor(const HvDbCmColor&) = default;
    HvDbCmColor& operator=(const HvDbCmColor&) = default;
    virtual ~HvDbCmColor() = default;

    uint8_t red() const { return mRed; }
    uint8_t green() const { return mGreen; }
    uint8_t blue() const { return mBlue; }
    uint16_t ColorIndex() const { return mColorIndex; }
    bool IsAvailColor() const { return mAvailable; }

    // Set one or all bytes, then look the index up over the new bytes.
    void SetRed(uint8_t red);
    void SetGreen(uint8_t green);
    void SetBlue(uint8_t blue);
    void SetRGB(uint8_t red, uint8_t green, uint8_t blue);
    // Stores the index, then sets the bytes from the palette (entry 255 above 255).
    void SetColorIndex(uint16_t index);
    // The lowest palette index equal to the bytes, or 260; stores it and renews the name.
    uint16_t GetColorIndexByRgb(uint8_t red, uint8_t green, uint8_t blue);
    // The palette entry of the index (entry 255 for every index above 255); renews the name.
    void GetRgbByColorIndex(uint16_t index, uint8_t& red, uint8_t& green, uint8_t& blue);

    // Equal when red, green and blue are equal; the index is not compared.
    bool operator==(const HvDbCmColor& other) const;
    bool operator!=(const HvDbCmColor& other) const { return !(*this == other); }

    // Renews the display name from the index and answers it. The text lies
    // in a buffer of the calling thread, valid until the thread asks any
    // colour for its name again.
    virtual const wchar_t* colorNameForDisplay();

    // The filed record: uint8 1, red, green, blue, uint16 index, bool available,
    // the first 24 bytes (12 UTF-16 units) of the name. Both answer the filer's status.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const;
    // Reads the record without checking its version; the name keeps its later characters.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer);

    // The palette entry of `index` (0-255) as red, green, blue.
    static void paletteEntry(uint16_t index, uint8_t& red, uint8_t& green, uint8_t& blue);

    // Characters of the display name, NUL included.
    static constexpr int kNameLength = 24;

protected:
    // Renews the display name from the index; answers false.
    bool ComputeDeacribe();

private:
    uint8_t mRed = 0;
    uint8_t mGreen = 0;
    uint8_t mBlue = 0;
    uint16_t mColorIndex = 0;
    bool mAvailable = false;
    // UTF-16 units, as filed: the names are short and every object of a
    // model carries a colour.
    char16_t mDisplayName[kNameLength] = {};
};
