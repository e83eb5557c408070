#pragma once

// Numbers in the drawing library's files and texts are written and read in
// the C locale, whatever locale the process runs in.

#include <cstdint>
#include <locale.h>

namespace drawing {

// Switches the calling thread to the C locale for the life of the object.
class ScopedCLocale {
public:
    ScopedCLocale();
    ~ScopedCLocale();
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t m_previous;
};

// strtod in the C locale (0 for a null text).
double StrToDoubleC(const char* text);

// atoi with the Windows run-time's answer on overflow: the value clamped to
// the 32-bit range (0 for a null text).
int32_t AtoiClamped(const char* text);

}  // namespace drawing
