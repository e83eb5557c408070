/*
 * Holds field values as a kind code plus a number or bytes, and converts them to the C++ types a
 * caller asks for. The factories build an owning AdoVariant, View turns it into a borrowing
 * AdoValue, and the ReadAs functions work on that view. The kind code decides which union member
 * is meaningful, so the reads test it before touching the number. A refused kind returns false and
 * leaves the output as it was, while empty and null count as successful reads.
 */
#include "net/call/AdoVariant.h"

#include "net/call/NumberText.h"

#include <cmath>
#include <cstring>

namespace linkrelay {

// Joins the two mantissa halves (hi counts units of 2^64) and divides by 10^scale in long double,
// rounding to double only at the end. With lo 12345, hi 0 and scale 2 the result is 123.45.
double AdoDecimal::ToDouble() const {
    const long double mantissa = static_cast<long double>(hi) * 18446744073709551616.0L + static_cast<long double>(lo);
    const long double value = mantissa / std::pow(10.0L, static_cast<long double>(scale));
    return static_cast<double>(negative ? -value : value);
}

// Collects the digits into one integer and counts those after the point: "-12.50" gives mantissa
// 1250, scale 2, negative. A leading '+', ".5" and "5." are accepted too. The output is written
// only on success.
bool AdoDecimal::Parse(const std::string& text, AdoDecimal& value) {
    std::size_t i = 0;
    AdoDecimal parsed{};
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) parsed.negative = text[i++] == '-';
    unsigned __int128 mantissa = 0;
    const unsigned __int128 limit = (static_cast<unsigned __int128>(1) << 96) - 1;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return false;
        mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
        // Checking after each digit keeps the product within 128 bits, as the mantissa is below
        // 2^96 before the next multiplication by ten.
        if (mantissa > limit) return false;
        digits = true;
        // Trailing zeros count towards the scale, so a 29th fractional digit fails even if it is
        // 0.
        if (point && ++parsed.scale > 28) return false;
    }
    if (!digits) return false;
    parsed.lo = static_cast<uint64_t>(mantissa);
    parsed.hi = static_cast<uint32_t>(mantissa >> 64);
    // Zero has a single form: "-0" is stored without the sign.
    if (mantissa == 0) parsed.negative = false;
    value = parsed;
    return true;
}

AdoVariant AdoVariant::Integer(uint16_t kind, int64_t value) {
    AdoVariant v;
    v.vt = kind;
    v.integer = value;
    return v;
}

AdoVariant AdoVariant::Real(uint16_t kind, double value) {
    AdoVariant v;
    v.vt = kind;
    // Rounds to float precision at once, so the stored number is one a 4-byte real can hold.
    v.real = kind == vtR4 ? static_cast<double>(static_cast<float>(value)) : value;
    return v;
}

AdoVariant AdoVariant::Text(std::string gbk) {
    AdoVariant v;
    v.vt = vtBstr;
    v.bytes = std::move(gbk);
    return v;
}

AdoVariant AdoVariant::Bytes(std::string data) {
    AdoVariant v;
    v.vt = vtBytes;
    v.bytes = std::move(data);
    return v;
}

AdoVariant AdoVariant::Date(double days) {
    AdoVariant v;
    v.vt = vtDate;
    v.real = days;
    return v;
}

AdoValue AdoVariant::View() const {
    AdoValue value;
    value.vt = vt;
    // The decimal is the largest union member, so copying its size also carries an integer or a
    // real without looking at the kind.
    std::memcpy(&value.decimal, &decimal, sizeof decimal);  // the number, whichever kind it is
    // Only a view is taken: it dangles once this variant is destroyed or its bytes change.
    value.bytes = bytes;
    return value;
}

namespace {

// Booleans and currency also use the integer member but are left out, so ReadAsLong refuses them
// and ReadAsDouble needs its own branch for currency.
bool IsIntegerKind(uint16_t vt) {
    switch (vt) {
    case vtI1: case vtI2: case vtI4: case vtI8: case vtUi1: case vtUi2: case vtUi4: case vtUi8: case vtInt:
    case vtUint:
        return true;
    default:
        return false;
    }
}

}  // namespace

bool ReadAsDouble(const AdoValue& value, double& out) {
    if (value.IsNull()) {
        out = 0.0;
    } else if (value.vt == vtR4 || value.vt == vtR8) {
        out = value.real;
    } else if (IsIntegerKind(value.vt)) {
        out = static_cast<double>(value.integer);
    } else if (value.vt == vtCy) {
        // Currency is held times 10000: 125000 reads as 12.5.
        out = static_cast<double>(value.integer) / 10000.0;
    } else if (value.vt == vtDecimal) {
        out = value.decimal.ToDouble();
    } else {
        return false;
    }
    return true;
}

bool ReadAsLong(const AdoValue& value, int32_t& out) {
    if (value.IsNull()) {
        out = 0;
    } else if (IsIntegerKind(value.vt)) {
        // Each kind is held at its own width; an 8-byte value keeps its low 32 bits.
        out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value.integer)));
    } else {
        return false;
    }
    return true;
}

// Accepts fewer integer kinds than ReadAsLong: vtUi2, vtUi4, vtUint and the 8-byte kinds are
// refused, but booleans are taken.
bool ReadAsInt(const AdoValue& value, int32_t& out) {
    switch (value.vt) {
    case vtEmpty: case vtNull: out = 0; return true;
    case vtBool: out = value.integer != 0 ? -1 : 0; return true;
    case vtI1: case vtI2: case vtI4: case vtUi1: case vtInt: out = static_cast<int32_t>(value.integer); return true;
    default: return false;
    }
}

bool ReadAsDate(const AdoValue& value, OleDateTime& out) {
    if (value.IsNull()) {
        // A null field still answers true, so callers must check the date's status, not just the
        // result.
        out = OleDateTime::nullValue();
        return true;
    }
    if (value.vt != vtDate) return false;
    out = OleDateTime(value.real);
    return true;
}

bool ReadAsText(const AdoValue& value, const std::string& dateFormat, std::string& out) {
    switch (value.vt) {
    case vtEmpty: case vtNull: out.clear(); return true;
    case vtUi1: case vtI2: case vtInt: out = IntToStr(static_cast<int32_t>(value.integer)); return true;
    case vtI4: out = LongToStr(static_cast<int32_t>(value.integer)); return true;
    case vtUi4: case vtUint: out = ULongToStr(static_cast<uint32_t>(value.integer)); return true;
    case vtR4: out = DblToStr(static_cast<float>(value.real)); return true;
    case vtR8: out = DblToStr(value.real, 20); return true;
    case vtDecimal: out = DblToStr(value.decimal.ToDouble(), 20); return true;
    case vtDate: out = OleDateTime(value.real).Format(dateFormat); return true;
    // Copies the borrowed bytes, so the text outlives the view.
    case vtBstr: out.assign(value.bytes); return true;
    default: return false;
    }
}

}  // namespace linkrelay
