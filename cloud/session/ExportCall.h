#pragma once

#include "platform/os/TextCodec.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

// What every export of the library shares at its boundary: the texts that
// callers hand in and the rule that no exception crosses into the caller.

// Returns the GBK form of a zero-terminated UTF-16 text handed to an export
// (a character GBK lacks becomes "?"); null is the empty text.
inline std::string exportTextToGbk(const char16_t* text) {
    return text ? platform::utf16ToGbk(std::u16string_view(text)) : std::string();
}

// Runs the body of an export and returns its result; 0 when it throws (a
// failed allocation, a conversion that cannot start), so that callers only
// ever see results.
template <class Body>
int32_t guardedExport(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::exception&) {
        return 0;
    } catch (...) {
        return 0;
    }
}
