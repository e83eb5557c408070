/*
 * Keeps a model file's path and placement, decides from the path's text whether a geometry reader
 * may have it, and files the path as a fixed 512-byte block. A shape fills a Placement through
 * setPath or place; draw then checks the path and picks one of two member functions by the placed
 * mark. The field in memory holds up to 511 units and a NUL but the record only 255 and a NUL, so
 * a longer path comes back cut.
 */
#include "shapes/ModelFilePath.h"

#include "database/RkGiGeometry.h"
#include "shapes/ShapeFiling.h"
#include "platform/os/TextCodec.h"

#include <cstdint>
#include <cwchar>
#include <string>
#include <string_view>

namespace modelfile {

void setPath(wchar_t* field, const wchar_t* path) { shapefiling::setWideField(field, kPathUnits, path); }

void place(Placement& model, const wchar_t* path, const RkGePoint& insertion, const RkGeVector& axis, double angle,
           double scale) {
    // setPath does not touch this mark, so a path changed later is still drawn with the placement
    // given here.
    model.placed = 1;
    setPath(model.path, path);
    model.insertion = insertion;
    model.axis = axis;
    model.angle = angle;
    model.scale = scale;
}

namespace {

// Folds ASCII letters only, so the result does not depend on the locale.
wchar_t fold(wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; }

// For "a.OBJ" and ".obj" the tail starts at 5 - 4 = 1 and matches unit by unit after folding. The
// length test must come first, since the unsigned subtraction would wrap for a shorter text.
bool endsWithFolded(std::wstring_view text, std::wstring_view ending) {
    if (ending.size() > text.size()) return false;
    std::wstring_view tailText = text.substr(text.size() - ending.size());
    for (size_t i = 0; i < ending.size(); ++i) {
        if (fold(tailText[i]) != fold(ending[i])) return false;
    }
    return true;
}

}  // namespace

bool readerAllowed(const wchar_t* path, std::initializer_list<const wchar_t*> extensions) {
    if (!path || !*path) return false;
    std::wstring_view text(path);
    // Searched for anywhere in the text, not just at its start.
    if (text.find(L"://") != std::wstring_view::npos) return false;
    for (const wchar_t* extension : extensions) {
        if (endsWithFolded(text, extension)) return true;
    }
    return false;
}

int draw(RkGiGeometry* geometry, const Placement& model, std::initializer_list<const wchar_t*> extensions,
         DrawFile plain, DrawPlacedFile placed) {
    if (!readerAllowed(model.path, extensions)) return 0;
    if (model.placed) {
        (geometry->*placed)(model.path, model.insertion, model.axis, model.angle, model.scale);
    } else {
        (geometry->*plain)(model.path);
    }
    return 1;
}

void writePath(RkDbFiler* filer, const wchar_t* path) {
    uint8_t bytes[2 * kFiledPathUnits] = {};
    std::u16string units = platform::wideToUtf16(path ? std::wstring_view(path) : std::wstring_view());
    // The text keeps its NUL inside the 256 units, and a character of two
    // units is kept whole or not at all.
    size_t length = units.size() < kFiledPathUnits - 1 ? units.size() : kFiledPathUnits - 1;
    // Only a cut can split a pair: 300 units are cut to 255, and if the last one kept is a leading
    // surrogate (0xD800 to 0xDBFF), the length drops to 254.
    if (length > 0 && length < units.size() && units[length - 1] >= 0xD800 && units[length - 1] <= 0xDBFF) --length;
    for (size_t i = 0; i < length; ++i) {
        // Low byte first whatever the machine's byte order: 0x4E2D is stored as 2D 4E.
        bytes[2 * i] = static_cast<uint8_t>(units[i]);
        bytes[2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
    }
    filer->writeBytes(bytes, sizeof bytes);
}

void readPath(RkDbFiler* filer, wchar_t* field) {
    // Zeroed first, so bytes the filer leaves unfilled end the text.
    uint8_t bytes[2 * kFiledPathUnits] = {};
    filer->readBytes(bytes, sizeof bytes);
    char16_t units[kFiledPathUnits];
    size_t length = 0;
    // Without a NUL, all 256 units count as text.
    for (; length < kFiledPathUnits; ++length) {
        units[length] = static_cast<char16_t>(bytes[2 * length] | (bytes[2 * length + 1] << 8));
        if (units[length] == u'\0') break;
    }
    // The units are UTF-16, as Windows wrote its wide texts: a character
    // beyond the first 65536 comes as a pair of units.
    const size_t count = platform::utf16ToWideInto(std::u16string_view(units, length), field, kPathUnits - 1);
    // The conversion was limited to kPathUnits - 1 units, so the NUL fits even after the longest
    // text; the field must have kPathUnits units.
    field[count] = L'\0';
}

}  // namespace modelfile
