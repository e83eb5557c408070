/*
 * Keeps the three forms of a colour, its bytes, its palette index and its display name, in step.
 * Setting bytes searches a sorted copy of the palette for an index, while setting an index reads
 * the bytes straight from the palette; both ways end by rebuilding the name from the stored index.
 * The stored fields therefore have to be updated before the name is built. Filing writes the three
 * forms as they stand, and reading restores them without a new lookup.
 */
#include "database/HvDbCmColor.h"

#include "database/filer/RkDbFiler.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>

namespace {

// The position in the table is the palette index, so reordering rows would change what stored
// indexes mean. Some colours occur twice: (255,0,0) is at 1 and 10, (255,255,255) at 7 and 255.
const uint8_t kPalette[256][3] = {
    {0, 0, 0}, {255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255}, {0, 0, 255}, {255, 0, 255}, {255, 255, 255},
    {162, 162, 162}, {239, 239, 239}, {255, 0, 0}, {255, 191, 191}, {237, 0, 0}, {237, 161, 161}, {216, 0, 0}, {216, 130, 130},
    {193, 0, 0}, {193, 98, 98}, {164, 0, 0}, {164, 82, 82}, {255, 63, 0}, {255, 207, 191}, {237, 59, 0}, {237, 180, 161},
    {216, 54, 0}, {216, 151, 130}, {193, 48, 0}, {193, 121, 98}, {164, 41, 0}, {164, 102, 82}, {255, 127, 0}, {255, 223, 191},
    {237, 118, 0}, {237, 199, 161}, {216, 108, 0}, {216, 173, 130}, {193, 96, 0}, {193, 145, 98}, {164, 82, 0}, {164, 123, 82},
    {255, 191, 0}, {255, 239, 191}, {237, 177, 0}, {237, 218, 161}, {216, 162, 0}, {216, 195, 130}, {193, 144, 0}, {193, 169, 98},
    {164, 123, 0}, {164, 143, 82}, {255, 255, 0}, {255, 255, 191}, {237, 237, 0}, {237, 237, 161}, {216, 216, 0}, {216, 216, 130},
    {193, 193, 0}, {193, 193, 98}, {164, 164, 0}, {164, 164, 82}, {191, 255, 0}, {239, 255, 191}, {177, 237, 0}, {218, 237, 161},
    {162, 216, 0}, {195, 216, 130}, {144, 193, 0}, {169, 193, 98}, {123, 164, 0}, {143, 164, 82}, {127, 255, 0}, {223, 255, 191},
    {118, 237, 0}, {199, 237, 161}, {108, 216, 0}, {173, 216, 130}, {96, 193, 0}, {145, 193, 98}, {82, 164, 0}, {123, 164, 82},
    {63, 255, 0}, {207, 255, 191}, {59, 237, 0}, {180, 237, 161}, {54, 216, 0}, {151, 216, 130}, {48, 193, 0}, {121, 193, 98},
    {41, 164, 0}, {102, 164, 82}, {0, 255, 0}, {191, 255, 191}, {0, 237, 0}, {161, 237, 161}, {0, 216, 0}, {130, 216, 130},
    {0, 193, 0}, {98, 193, 98}, {0, 164, 0}, {82, 164, 82}, {0, 255, 63}, {191, 255, 207}, {0, 237, 59}, {161, 237, 180},
    {0, 216, 54}, {130, 216, 151}, {0, 193, 48}, {98, 193, 121}, {0, 164, 41}, {82, 164, 102}, {0, 255, 127}, {191, 255, 223},
    {0, 237, 118}, {161, 237, 199}, {0, 216, 108}, {130, 216, 173}, {0, 193, 96}, {98, 193, 145}, {0, 164, 82}, {82, 164, 123},
    {0, 255, 191}, {191, 255, 239}, {0, 237, 177}, {161, 237, 218}, {0, 216, 162}, {130, 216, 195}, {0, 193, 144}, {98, 193, 169},
    {0, 164, 123}, {82, 164, 143}, {0, 255, 255}, {191, 255, 255}, {0, 237, 237}, {161, 237, 237}, {0, 216, 216}, {130, 216, 216},
    {0, 193, 193}, {98, 193, 193}, {0, 164, 164}, {82, 164, 164}, {0, 191, 255}, {191, 239, 255}, {0, 177, 237}, {161, 218, 237},
    {0, 162, 216}, {130, 195, 216}, {0, 144, 193}, {98, 169, 193}, {0, 123, 164}, {82, 143, 164}, {0, 127, 255}, {191, 223, 255},
    {0, 118, 237}, {161, 199, 237}, {0, 108, 216}, {130, 173, 216}, {0, 96, 193}, {98, 145, 193}, {0, 82, 164}, {82, 123, 164},
    {0, 63, 255}, {191, 207, 255}, {0, 59, 237}, {161, 180, 237}, {0, 54, 216}, {130, 151, 216}, {0, 48, 193}, {98, 121, 193},
    {0, 41, 164}, {82, 102, 164}, {0, 0, 255}, {191, 191, 255}, {0, 0, 237}, {161, 161, 237}, {0, 0, 216}, {130, 130, 216},
    {0, 0, 193}, {98, 98, 193}, {0, 0, 164}, {82, 82, 164}, {63, 0, 255}, {207, 191, 255}, {59, 0, 237}, {180, 161, 237},
    {54, 0, 216}, {151, 130, 216}, {48, 0, 193}, {121, 98, 193}, {41, 0, 164}, {102, 82, 164}, {127, 0, 255}, {223, 191, 255},
    {118, 0, 237}, {199, 161, 237}, {108, 0, 216}, {173, 130, 216}, {96, 0, 193}, {145, 98, 193}, {82, 0, 164}, {123, 82, 164},
    {191, 0, 255}, {239, 191, 255}, {177, 0, 237}, {218, 161, 237}, {162, 0, 216}, {195, 130, 216}, {144, 0, 193}, {169, 98, 193},
    {123, 0, 164}, {143, 82, 164}, {255, 0, 255}, {255, 191, 255}, {237, 0, 237}, {237, 161, 237}, {216, 0, 216}, {216, 130, 216},
    {193, 0, 193}, {193, 98, 193}, {164, 0, 164}, {164, 82, 164}, {255, 0, 191}, {255, 191, 239}, {237, 0, 177}, {237, 161, 218},
    {216, 0, 162}, {216, 130, 195}, {193, 0, 144}, {193, 98, 169}, {164, 0, 123}, {164, 82, 143}, {255, 0, 127}, {255, 191, 223},
    {237, 0, 118}, {237, 161, 199}, {216, 0, 108}, {216, 130, 173}, {193, 0, 96}, {193, 98, 145}, {164, 0, 82}, {164, 82, 123},
    {255, 0, 63}, {255, 191, 207}, {237, 0, 59}, {237, 161, 180}, {216, 0, 54}, {216, 130, 151}, {193, 0, 48}, {193, 98, 121},
    {164, 0, 41}, {164, 82, 102}, {93, 93, 93}, {162, 162, 162}, {210, 210, 210}, {239, 239, 239}, {252, 252, 252}, {255, 255, 255},
};

// One name for each of the indexes 0 to 7; ComputeDeacribe tests for an index below 8 before
// reading here, so the length and that test belong together.
const wchar_t* const kNamedIndexes[8] = {L"黑", L"红", L"黄", L"绿", L"青", L"蓝", L"洋红", L"白"};

// Both special values lie above 255, so a lookup that finds a palette entry can't return either of
// them.
constexpr uint16_t kByLayer = 256;
constexpr uint16_t kNoPaletteEntry = 260;

// Writes `text` at `out`; answers the position after it. The display name is
// made for every colour of every object read, so it is put together by hand
// rather than through the wide printf, which costs more than the rest of the
// object's construction.
char16_t* colourNamePut(char16_t* out, const wchar_t* text) {
    while (*text) *out++ = static_cast<char16_t>(*text++);
    // No NUL is written. ComputeDeacribe zeroes the whole field first, so the text ends wherever
    // the last put stopped. The caller must also provide enough room, since the length isn't
    // checked.
    return out;
}

// Writes `value` (not negative) in decimal at `out`; answers the position after it.
char16_t* colourNamePutNumber(char16_t* out, unsigned value) {
    // Ten digits hold the largest 32-bit value, 4294967295.
    char16_t digits[10];
    int count = 0;
    // Digits come out lowest first and are then copied backwards: 250 is collected as 0, 5, 2.
    // Testing after the first pass lets the value 0 still produce one digit.
    do {
        digits[count++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) *out++ = digits[--count];
    return out;
}

}  // namespace

// The index is unsigned, so the upper limit is the only check needed to stay inside the table. By
// layer (256) and no palette entry (260) both come out as entry 255, which is white.
void HvDbCmColor::paletteEntry(uint16_t index, uint8_t& red, uint8_t& green, uint8_t& blue) {
    if (index > 255) index = 255;
    red = kPalette[index][0];
    green = kPalette[index][1];
    blue = kPalette[index][2];
}

// The bytes start at zero; the lookup is still needed because it is what fills in the name.
HvDbCmColor::HvDbCmColor() { GetColorIndexByRgb(mRed, mGreen, mBlue); }

HvDbCmColor::HvDbCmColor(uint8_t red, uint8_t green, uint8_t blue) : mRed(red), mGreen(green), mBlue(blue) {
    GetColorIndexByRgb(mRed, mGreen, mBlue);
}

// Red is in the lowest byte here, whereas PaletteIndex::keyOf puts it in the highest, so the two
// numbers aren't interchangeable. 0x0000FF gives red 255 and index 1. Bits 24 to 31 are ignored.
HvDbCmColor::HvDbCmColor(uint32_t& rgb)
    : mRed(static_cast<uint8_t>(rgb & 0xFF)),
      mGreen(static_cast<uint8_t>((rgb >> 8) & 0xFF)),
      mBlue(static_cast<uint8_t>((rgb >> 16) & 0xFF)) {
    GetColorIndexByRgb(mRed, mGreen, mBlue);
}

// Changing one byte of a by-layer colour ends its by-layer state: after SetColorIndex(256) the
// bytes are white, so SetRed(0) gives (0,255,255) and index 4.
void HvDbCmColor::SetRed(uint8_t red) { SetRGB(red, mGreen, mBlue); }
void HvDbCmColor::SetGreen(uint8_t green) { SetRGB(mRed, green, mBlue); }
void HvDbCmColor::SetBlue(uint8_t blue) { SetRGB(mRed, mGreen, blue); }

// The bytes are stored before the lookup because the name of a colour outside the palette is built
// from the members.
void HvDbCmColor::SetRGB(uint8_t red, uint8_t green, uint8_t blue) {
    mRed = red;
    mGreen = green;
    mBlue = blue;
    GetColorIndexByRgb(red, green, blue);
}

// The given index is kept even where a lower one has the same colour: SetColorIndex(10) leaves
// index 10 and the name "10", but SetRGB(255,0,0) afterwards gives index 1. The index is stored
// first because the name is built from it.
void HvDbCmColor::SetColorIndex(uint16_t index) {
    mColorIndex = index;
    GetRgbByColorIndex(index, mRed, mGreen, mBlue);
}

namespace {

// The palette ordered by colour (red, green, blue as one number), each colour
// once with its first index: a colour is looked up in eight steps, not in a
// walk through all 256 entries (every colour made or set looks its index up).
struct PaletteIndex {
    // Sorted by key up to `count`; the unused entries after that stay zero and would break the
    // order a binary search relies on.
    std::array<std::pair<uint32_t, uint16_t>, 256> entries{};
    size_t count = 0;

    PaletteIndex() {
        std::array<std::pair<uint32_t, uint16_t>, 256> all{};
        for (uint16_t i = 0; i < 256; ++i) all[i] = {keyOf(kPalette[i][0], kPalette[i][1], kPalette[i][2]), i};
        // Stable: of equal colours the first index comes first and stays.
        std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // Equal colours are neighbours after the sort, so comparing with the last entry kept is
        // enough to drop every repeat.
        for (const auto& entry : all)
            if (count == 0 || entries[count - 1].first != entry.first) entries[count++] = entry;
    }
    // Each byte has its own eight bits, so different colours can't share a key: (255,191,0)
    // becomes 0xFFBF00.
    static uint32_t keyOf(uint8_t red, uint8_t green, uint8_t blue) {
        return uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
    }
    // The first palette index of the colour, or kNoPaletteEntry.
    uint16_t find(uint8_t red, uint8_t green, uint8_t blue) const {
        const uint32_t key = keyOf(red, green, blue);
        const auto end = entries.begin() + static_cast<std::ptrdiff_t>(count);
        const auto found = std::lower_bound(entries.begin(), end, key,
                                            [](const auto& entry, uint32_t wanted) { return entry.first < wanted; });
        // The search stops at the first key not below the wanted one, which may belong to another
        // colour. For (1,2,3) it stops at (41,0,164), so the equality test turns the result into
        // 260.
        return found != end && found->first == key ? found->second : kNoPaletteEntry;
    }
};

const PaletteIndex& paletteIndex() {
    // Built on the first lookup, so colours constructed during static initialisation of other
    // files can use it. The language makes that first construction happen once even with several
    // threads, and afterwards the table is only read.
    static const PaletteIndex index;
    return index;
}

}  // namespace

// Stores the index but not the bytes passed in. When the result is 260 the name shows the member
// bytes, which is why the setters and constructors store those first.
uint16_t HvDbCmColor::GetColorIndexByRgb(uint8_t red, uint8_t green, uint8_t blue) {
    mColorIndex = paletteIndex().find(red, green, blue);
    ComputeDeacribe();
    return mColorIndex;
}

// The bytes are written before the name is renewed because SetColorIndex passes its own members as
// the outputs. The name follows the stored index, not the argument.
void HvDbCmColor::GetRgbByColorIndex(uint16_t index, uint8_t& red, uint8_t& green, uint8_t& blue) {
    paletteEntry(index, red, green, blue);
    ComputeDeacribe();
}

// A by-layer colour set through SetColorIndex(256) therefore equals plain white, index 7.
bool HvDbCmColor::operator==(const HvDbCmColor& other) const {
    return mRed == other.mRed && mGreen == other.mGreen && mBlue == other.mBlue;
}

// The copy goes unit by unit because wchar_t may be wider than the stored 16 bits. Rebuilding
// first also replaces a name that was read from a file.
const wchar_t* HvDbCmColor::colorNameForDisplay() {
    ComputeDeacribe();
    thread_local wchar_t name[kNameLength];
    for (int i = 0; i < kNameLength; ++i) name[i] = static_cast<wchar_t>(mDisplayName[i]);
    return name;
}

bool HvDbCmColor::ComputeDeacribe() {
    // The whole field is renewed, so that no part of an older name is filed.
    // The longest name, "(255,255,255)", fits the field with room to spare.
    std::fill(std::begin(mDisplayName), std::end(mDisplayName), u'\0');
    char16_t* out = mDisplayName;
    // The special values are tested before the plain-number case, which would otherwise name them
    // "256" and "260".
    if (mColorIndex < 8) {
        colourNamePut(out, kNamedIndexes[mColorIndex]);
    } else if (mColorIndex == kByLayer) {
        colourNamePut(out, L"ByLayer");
    } else if (mColorIndex == kNoPaletteEntry) {
        out = colourNamePutNumber(colourNamePut(out, L"("), mRed);
        out = colourNamePutNumber(colourNamePut(out, L","), mGreen);
        out = colourNamePutNumber(colourNamePut(out, L","), mBlue);
        colourNamePut(out, L")");
    } else {
        // Reached for 8 to 255 and for other values without a name of their own, such as 257; a
        // 16-bit index needs five digits at most.
        colourNamePutNumber(out, mColorIndex);
    }
    return false;
}

// The order and widths here must match both reading paths of fileInFields, which take 31 bytes in
// all.
Vand::ErrorStatus HvDbCmColor::fileOutFields(RkDbFiler* filer) const {
    filer->writeUInt8(1);
    filer->writeUInt8(mRed);
    filer->writeUInt8(mGreen);
    filer->writeUInt8(mBlue);
    filer->writeUInt16(mColorIndex);
    filer->writeBool(mAvailable);
    uint8_t nameBytes[24];
    for (int i = 0; i < 12; ++i) {
        const uint32_t unit = mDisplayName[i];
        // Low byte first whatever the machine's byte order: "B" is filed as 0x42, 0x00.
        nameBytes[2 * i] = static_cast<uint8_t>(unit & 0xFF);
        nameBytes[2 * i + 1] = static_cast<uint8_t>(unit >> 8);
    }
    // Twelve units are filed, so the 13 characters of "(255,255,255)" lose the closing bracket in
    // the record. The bytes and index are filed in full, and colorNameForDisplay rebuilds the name
    // from them.
    filer->writeBytes(nameBytes, sizeof nameBytes);
    return filer->filerStatus();
}

// The index is taken as filed, not looked up from the bytes: a by-layer colour has white bytes,
// and a lookup would turn its 256 into 7.
Vand::ErrorStatus HvDbCmColor::fileInFields(RkDbFiler* filer) {
    // Every entity read files a colour in: in one read when the filer holds
    // all of its bytes, else value by value.
    constexpr uint32_t kFiledBytes = 1 + 3 + 2 + 1 + 24;
    uint8_t bytes[kFiledBytes];
    // The fallback below starts again at the version byte, so it depends on a false answer leaving
    // the filer's position unchanged.
    if (filer->readWhole(bytes, kFiledBytes)) {
        // Byte 0 is the version, 1 to 3 the colour, 4 and 5 the index, 6 the available flag, and 7
        // to 30 the name.
        mRed = bytes[1];
        mGreen = bytes[2];
        mBlue = bytes[3];
        mColorIndex = RkDbFiler::uint16At(bytes + 4);
        mAvailable = bytes[6] != 0;
        const uint8_t* nameBytes = bytes + 7;
        for (int i = 0; i < 12; ++i)
            mDisplayName[i] = static_cast<char16_t>(nameBytes[2 * i] | (nameBytes[2 * i + 1] << 8));
        mDisplayName[kNameLength - 1] = u'\0';
        return Vand::eOk;
    }
    uint8_t version = 0;
    filer->readUInt8(&version);
    filer->readUInt8(&mRed);
    filer->readUInt8(&mGreen);
    filer->readUInt8(&mBlue);
    filer->readUInt16(&mColorIndex);
    filer->readBool(&mAvailable);
    uint8_t nameBytes[24];
    // `nameBytes` has no initial value, so it is copied only when the status was good both before
    // and after the read; otherwise the old name stays.
    Vand::ErrorStatus before = filer->filerStatus();
    filer->readBytes(nameBytes, sizeof nameBytes);
    if (before == Vand::eOk && filer->filerStatus() == Vand::eOk) {
        for (int i = 0; i < 12; ++i)
            mDisplayName[i] = static_cast<char16_t>(nameBytes[2 * i] | (nameBytes[2 * i + 1] << 8));
        mDisplayName[kNameLength - 1] = u'\0';
    }
    return filer->filerStatus();
}
