#pragma once

// Helpers shared by the sources of the library; not exported.

#include <string>
#include <string_view>

class HvRxDictionary;

namespace typereg {

// The registry's "ClassDictionary" entry when it is a dictionary, else null.
HvRxDictionary* classDictionary();

// True when the two texts are equal with ASCII letters compared without
// regard to case; a null text equals nothing.
bool namesEqual(const wchar_t* a, const wchar_t* b);

// The text (empty for null) cut to at most `maxLength` characters.
std::wstring boundedText(const wchar_t* text, std::size_t maxLength);

// Writes one line of diagnostic output (the stand-in for the debugger output)
// to the standard error stream, as UTF-8.
void debugOutput(std::wstring_view text);

}  // namespace typereg
