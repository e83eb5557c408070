#pragma once

#include "platform/os/PlatformOsExport.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// A conversion between two encodings named as iconv names them ("CP1252",
// "GBK", "UTF-8", "UTF-16LE", "WCHAR_T", ...). It keeps conversion state, so
// one object is used by one thread at a time.
class PLATFORM_OS_API CodeConverter {
public:
    CodeConverter(const char* to, const char* from);
    ~CodeConverter();
    CodeConverter(const CodeConverter&) = delete;
    CodeConverter& operator=(const CodeConverter&) = delete;

    // False when either encoding is unknown; such a converter converts nothing.
    bool valid() const;

    // Converts `input` onto the end of `output`. At an input unit that is no
    // character of the source form, or a character the target cannot hold, or
    // one cut off at the end, `onBadUnit(output, in, inLeft)` may put a
    // stand-in onto `output`, steps `in` and `inLeft` over the unit and
    // answers true, or answers false to give up; the conversion then answers
    // false, with what was converted before the unit left in `output`. After
    // a unit stepped over, the conversion starts afresh.
    template <class OnBadUnit>
    bool append(std::string_view input, std::string& output, OnBadUnit&& onBadUnit) {
        if (!valid()) return false;
        restart();
        const char* in = input.data();
        std::size_t inLeft = input.size();
        while (inLeft > 0) {
            if (convertSome(in, inLeft, output)) continue;
            if (!onBadUnit(output, in, inLeft)) return false;
            restart();
        }
        finish(output);
        return true;
    }

private:
    // One pass of the conversion into `output`; false when it stopped at a bad
    // unit, true when it made progress or filled its buffer.
    bool convertSome(const char*& in, std::size_t& inLeft, std::string& output);
    void restart();
    void finish(std::string& output);

    void* m_cd;
};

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

// The ANSI form of a path that is handed on to the file system (an image or
// model file name passed through a narrow interface): every character that
// GBK holds takes its GBK bytes, exactly as wideToGbk gives them, and any
// other character (the "ö" of a home folder "jörg", an emoji) takes its
// four-byte GB18030 form instead of becoming "?", so that the path still
// names its file. A four-byte form is a lead byte, a digit, a lead byte and
// a digit: it never holds "\\", "/" or ".", and GBK scanners step over it in
// two whole pairs. The few characters whose GB18030 form has two bytes
// that GBK does not know (the euro sign) become "?" as in GBK texts. Texts
// that are stored or sent keep plain GBK (wideToGbk).
PLATFORM_OS_API std::string wideToAnsiPath(std::wstring_view wide);
// The wide text of such a path: GBK bytes decode as gbkToWide decodes them,
// and four-byte GB18030 forms as the characters they stand for.
PLATFORM_OS_API std::wstring ansiPathToWide(std::string_view ansi);
// The same as UTF-8 text, the form of this system's file names.
PLATFORM_OS_API std::string ansiPathToUtf8(std::string_view ansi);

// True when `byte` starts a two-byte GBK character (0x81..0xFE).
inline bool isGbkLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

// The UTF-8 byte-order mark that some editors and writers put before a text;
// it is no part of the text's first line.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// `text` without the UTF-8 byte-order mark it may begin with.
inline std::string_view withoutUtf8ByteOrderMark(std::string_view text) {
    if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
    return text;
}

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
