/*
 * Reads numbers in one shared "C" locale, created on first use and kept from then on, so that a
 * decimal comma in the process locale cannot change the result.
 */
#include "drawing/NumericLocale.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace drawing {

namespace {

locale_t cLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

}  // namespace

ScopedCLocale::ScopedCLocale() : m_previous(uselocale(cLocale())) {}

// Puts back the locale found at construction, so nested objects must end in reverse order.
ScopedCLocale::~ScopedCLocale() { uselocale(m_previous); }

double StrToDoubleC(const char* text) {
    if (text == nullptr) return 0.0;
    return strtod_l(text, nullptr, cLocale());
}

int32_t AtoiClamped(const char* text) {
    if (text == nullptr) return 0;
    long long value = std::strtoll(text, nullptr, 10);
    // strtoll itself stops at the long long limits, so even longer digit strings still clamp
    // correctly.
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace drawing
