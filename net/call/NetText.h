#pragma once

// Text helpers shared inside the net-call layer (not exported). Texts are GBK
// bytes; case folding touches ASCII letters only and skips the trail byte of
// every two-byte character.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace linkrelay {

// The text without white space at either end.
std::string trimBlanks(std::string_view text);

// The "%f" text of a value (six decimals, C locale).
std::string fixedText(double value);


// UTF-8 text as GBK ("?" for what GBK cannot hold) and back; plain ASCII
// passes unchanged without a conversion.
std::string gbkFromUtf8(std::string_view utf8);
std::string utf8FromGbk(std::string_view gbk);

// A path of this system as GBK text.
std::string gbkFromPath(const std::filesystem::path& path);

// True when the last character of the GBK text is "/" or "\" (a trail byte
// 0x5C of a two-byte character does not count).
bool endsWithSeparator(std::string_view gbk);

// The part after the last "/" or "\" of a GBK path text (the whole text when
// it has none).
std::string fileNameOf(std::string_view gbk);

}  // namespace linkrelay
