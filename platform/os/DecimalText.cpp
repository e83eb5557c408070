/*
 * Reads numbers from the start of a text that need not end in a NUL, and ignores what follows
 * them. Both readers skip white space and take the sign themselves, then treat the digits
 * differently.
 */
#include "platform/os/DecimalText.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <system_error>

namespace platform {

int32_t readDecimalInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Holding the value at 2147483648 keeps long digit runs from overflowing, yet leaves room
        // for "-2147483648" to come out exact.
        if (value > static_cast<long long>(INT32_MAX) + 1) value = static_cast<long long>(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

double readDecimalDouble(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // from_chars accepts a minus of its own, so "+-5" would otherwise be read as a number.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) return 0.0;
    double value = 0.0;
    auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone; atof gives infinity or zero.
        const std::string_view rest = text.substr(i);
        const auto e = rest.find_first_of("eE");
        // The exponent's sign tells the two cases apart: "1e-400" gives 0.0 and "1e400" infinity.
        const bool smallNumber = e != std::string_view::npos && readDecimalInt(rest.substr(e + 1)) < 0;
        value = smallNumber ? 0.0 : HUGE_VAL;
    } else if (result.ec != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

}  // namespace platform
