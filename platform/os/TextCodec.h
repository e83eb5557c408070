#pragma once

#include "platform/os/PlatformOsExport.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Conversions between the system's text forms. "GBK" is the ANSI code page of
// the cloud and collaboration wing (CP936); wide texts are wchar_t (UTF-32
// here); UTF-16 texts are what files and the wire carry. A character that the
// target cannot hold becomes "?", and so does an invalid input sequence, as the
// Windows conversions do with their default character.

PLATFORM_OS_API std::wstring gbkToWide(std::string_view gbk);
PLATFORM_OS_API std::string wideToGbk(std::wstring_view wide);

PLATFORM_OS_API std::wstring utf8ToWide(std::string_view utf8);
PLATFORM_OS_API std::string wideToUtf8(std::wstring_view wide);

PLATFORM_OS_API std::string gbkToUtf8(std::string_view gbk);
PLATFORM_OS_API std::string utf8ToGbk(std::string_view utf8);

PLATFORM_OS_API std::u16string wideToUtf16(std::wstring_view wide);
PLATFORM_OS_API std::wstring utf16ToWide(std::u16string_view utf16);
// The same decoding into `out`, at most `capacity` characters (no NUL is
// added); answers the characters written. Readers use it to decode into
// their own buffers.
PLATFORM_OS_API size_t utf16ToWideInto(std::u16string_view utf16, wchar_t* out, size_t capacity);

// GBK and UTF-16, as the cloud wing's exported interfaces cross between them;
// plain ASCII texts are copied without a conversion.
PLATFORM_OS_API std::u16string gbkToUtf16(std::string_view gbk);
PLATFORM_OS_API std::string utf16ToGbk(std::u16string_view utf16);

// UTF-16LE byte forms, for filers and wire records.
PLATFORM_OS_API std::string wideToUtf16leBytes(std::wstring_view wide);
PLATFORM_OS_API std::wstring utf16leBytesToWide(std::string_view bytes);

// True when `byte` starts a two-byte GBK character (0x81..0xFE).
inline bool isGbkLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

// `gbk` with its ASCII letters lower-cased; the trail bytes of double-byte
// characters are left alone even when they look like letters.
PLATFORM_OS_API std::string lowerAsciiGbk(std::string_view gbk);

// True when `a` and `b` are equal once both are lowered as lowerAsciiGbk does.
PLATFORM_OS_API bool equalsNoCaseGbk(std::string_view a, std::string_view b);

// Length of the longest prefix of `gbk` of at most `maxBytes` bytes that does
// not end inside a two-byte character.
PLATFORM_OS_API std::size_t gbkCutLength(std::string_view gbk, std::size_t maxBytes);

// `gbk` cut to at most `maxBytes` bytes, never inside a character.
PLATFORM_OS_API std::string cutGbk(std::string_view gbk, std::size_t maxBytes);

}  // namespace platform
