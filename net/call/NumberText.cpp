/*
 * Turns numbers into text with std::to_chars, which ignores the locale.
 */
#include "net/call/NumberText.h"

#include <charconv>

namespace {

template <typename T>
std::string integerText(T value) {
    // The longest result, "-2147483648", has 11 characters, so the call cannot run out of room.
    char text[24];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

}  // namespace

std::string IntToStr(int32_t value) { return integerText(value); }

std::string LongToStr(int32_t value) { return integerText(value); }

std::string ULongToStr(uint32_t value) { return integerText(value); }

std::string DblToStr(double value, int digits) {
    if (digits < 1) digits = 1;
    if (digits > 100) digits = 100;
    char text[160];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string();
}

// Fifty digits show the exact stored value: 0.1f gives "0.100000001490116119384765625".
std::string DblToStr(float value) { return DblToStr(static_cast<double>(value), 50); }
