#pragma once

// The field values of the ADO-shaped database layer (not exported): a small
// variant with the kinds of an automation VARIANT that the layer's typed
// reads distinguish, and those reads with their text forms.

#include "net/call/OleDateTime.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace linkrelay {

// The kinds, numbered as the automation VARIANT numbers them.
enum AdoVarType : uint16_t {
    vtEmpty = 0,
    vtNull = 1,
    vtI2 = 2,
    vtI4 = 3,
    vtR4 = 4,
    vtR8 = 5,
    vtCy = 6,
    vtDate = 7,
    vtBstr = 8,
    vtBool = 11,
    vtDecimal = 14,
    vtI1 = 16,
    vtUi1 = 17,
    vtUi2 = 18,
    vtUi4 = 19,
    vtI8 = 20,
    vtUi8 = 21,
    vtInt = 22,
    vtUint = 23,
    vtBytes = 0x2011,  // an array of unsigned bytes
};

// A decimal: a 96-bit unsigned mantissa, a sign and a scale (0 to 28): the
// value is +-mantissa / 10^scale.
struct AdoDecimal {
    uint64_t lo;
    uint32_t hi;
    uint8_t scale;
    bool negative;

    double ToDouble() const;
    // Reads "[-]digits[.digits]"; false when the text is not of that form,
    // the mantissa needs more than 96 bits or the scale passes 28.
    static bool Parse(const std::string& text, AdoDecimal& value);
};

// A value as the typed reads see it: its kind, its number and its bytes
// (texts in GBK, byte arrays), which it borrows from whoever holds them.
struct AdoValue {
    uint16_t vt = vtEmpty;
    union {
        int64_t integer = 0;  // the integer kinds, booleans (-1 true, 0 false), currency times 10000
        double real;          // the real kinds and dates (days since 30 December 1899)
        AdoDecimal decimal;
    };
    std::string_view bytes;

    bool IsNull() const { return vt == vtEmpty || vt == vtNull; }
};

// A value that holds its own bytes (pending edits, values made by hand).
struct AdoVariant {
    uint16_t vt = vtEmpty;
    union {
        int64_t integer = 0;
        double real;
        AdoDecimal decimal;
    };
    std::string bytes;

    static AdoVariant Null() { return Integer(vtNull, 0); }
    static AdoVariant Integer(uint16_t kind, int64_t value);
    static AdoVariant Real(uint16_t kind, double value);
    static AdoVariant Text(std::string gbk);
    static AdoVariant Bytes(std::string data);
    static AdoVariant Date(double days);
    static AdoVariant Boolean(bool value) { return Integer(vtBool, value ? -1 : 0); }

    bool IsNull() const { return vt == vtEmpty || vt == vtNull; }
    // The value as the reads see it, borrowing this variant's bytes.
    AdoValue View() const;
};

// The typed reads: true with `out` set, or false (an unsupported kind) with
// `out` unchanged.
//   double: empty/null 0; the real and integer kinds, currency and decimal by value.
//   long:   empty/null 0; the integer kinds at their own width (8-byte ones keep their low 32 bits).
//   int:    empty/null 0; booleans -1/0; the 8-, 16- and 32-bit integer kinds.
//   date:   a date valid; empty/null a date with null status.
//   text:   see ReadAsText.
bool ReadAsDouble(const AdoValue& value, double& out);
bool ReadAsLong(const AdoValue& value, int32_t& out);
bool ReadAsInt(const AdoValue& value, int32_t& out);
bool ReadAsDate(const AdoValue& value, OleDateTime& out);

// The text form: empty/null ""; 8-bit unsigned, 16-bit and the int kind in
// decimal; 32-bit signed and unsigned in decimal; 4-byte reals with 50 and
// 8-byte reals and decimals with 20 significant digits; dates by `dateFormat`
// (strftime codes, empty: "%Y-%m-%d %H:%M:%S"); texts as they are. Every
// other kind (booleans, currency, 8-byte integers, signed 8-bit, unsigned
// 16-bit, byte arrays) is refused.
bool ReadAsText(const AdoValue& value, const std::string& dateFormat, std::string& out);

}  // namespace linkrelay
