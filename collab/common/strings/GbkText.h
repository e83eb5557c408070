#pragma once

// Character-aware operations on narrow GBK texts (code page 936).
//
// A byte 0x81-0xFE followed by another byte forms one double-byte character;
// every other byte is a character of its own. Searches never match from or
// into the middle of a double-byte character, so a trail byte that equals '\',
// '|' or a letter is never taken for that character. Positions and lengths
// count bytes. Case changes convert ASCII letters and the double-byte letters
// that have a case (full-width Latin, Greek, Cyrillic) without changing any
// character's length, so every byte position stays valid across a case change.

#include <cstddef>
#include <string>
#include <string_view>

namespace gbktext {

// "Not found".
inline constexpr std::size_t npos = std::string_view::npos;

// The six single-byte whitespace characters: space, \t, \n, \v, \f, \r.
inline constexpr std::string_view kWhitespace = " \t\n\v\f\r";

// Byte count (1 or 2) of the character that starts at `pos`; a lead byte at
// the very end counts 1.
std::size_t charWidth(std::string_view text, std::size_t pos);

// True when `pos` (0..size) starts a character when the text is read from its
// first byte; the end of the text is a boundary.
bool isCharBoundary(std::string_view text, std::size_t pos);

// True when the byte at `pos` is the second byte of a double-byte character.
bool isTrailByteAt(std::string_view text, std::size_t pos);

// True when `text` ends in a lead byte with nothing after it.
bool endsInLoneLeadByte(std::string_view text);

// First position at or after `start` (taken as a character start) where
// `needle` occurs as whole characters; npos when none, or when `start` lies
// past the end. An empty needle is found at `start`.
std::size_t find(std::string_view text, std::string_view needle, std::size_t start = 0);

// First position at or after `start` of the single-byte character `c`.
std::size_t findChar(std::string_view text, char c, std::size_t start = 0);

// Last position of the single-byte character `c`; npos when none.
std::size_t findLastChar(std::string_view text, char c);

// Last position of any single-byte character of `set`; npos when none.
std::size_t findLastOf(std::string_view text, std::string_view set);

// True when `set` holds the single-byte character `c` (a trail byte of a
// double-byte character of `set` never counts).
bool containsSingleByte(std::string_view set, char c);

// The text with ASCII and double-byte letters lower-cased; trail bytes kept.
std::string toLower(std::string_view text);

// The text with ASCII and double-byte letters upper-cased; trail bytes kept.
std::string toUpper(std::string_view text);

// True when both texts are equal after lower-casing.
bool equalsNoCase(std::string_view a, std::string_view b);

// The characters in reverse order; each double-byte character keeps its bytes.
std::string reverse(std::string_view text);

// The text without `chars` (single-byte characters) at its start, its end, or both.
std::string trimLeft(std::string_view text, std::string_view chars = kWhitespace);
std::string trimRight(std::string_view text, std::string_view chars = kWhitespace);
std::string trim(std::string_view text, std::string_view chars = kWhitespace);

// Replaces every occurrence of `from` (non-overlapping, left to right) by
// `to`; answers the number of replacements. An empty `from` changes nothing.
int replaceAll(std::string& text, std::string_view from, std::string_view to);

}  // namespace gbktext
