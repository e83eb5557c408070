/*
 * Small helpers for the rest of the library: finding the class dictionary through the system
 * registry, comparing and cutting text with null allowed, and writing diagnostics to standard
 * error.
 */
#include "runtime/TyperegInternal.h"

#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"

#include "platform/os/TextCodec.h"

#include <cstdio>

namespace typereg {

HvRxDictionary* classDictionary() {
    // A plain C++ check: the runtime check would need this very dictionary.
    return dynamic_cast<HvRxDictionary*>(hvrxSysRegistry()->at(L"ClassDictionary"));
}

bool namesEqual(const wchar_t* a, const wchar_t* b) {
    if (!a || !b) return false;
    auto fold = [](wchar_t c) { return (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c; };
    for (; *a && *b; ++a, ++b) {
        if (fold(*a) != fold(*b)) return false;
    }
    // True just when both texts ended together: "ab" against "ABC" leaves the loop with a
    // terminator facing 'C' and so differs.
    return *a == *b;
}

std::wstring boundedText(const wchar_t* text, std::size_t maxLength) {
    if (!text) return std::wstring();
    std::wstring_view view(text);
    return std::wstring(view.substr(0, maxLength));
}

void debugOutput(std::wstring_view text) {
    std::string line = platform::wideToUtf8(text);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace typereg
