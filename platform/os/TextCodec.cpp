#include "platform/os/TextCodec.h"

#include <cerrno>
#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace platform {

namespace {

iconv_t descriptorOf(void* cd) { return static_cast<iconv_t>(cd); }

constexpr std::size_t kConvertChunk = 4096;

}  // namespace

CodeConverter::CodeConverter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}

CodeConverter::~CodeConverter() {
    if (valid()) iconv_close(descriptorOf(m_cd));
}

bool CodeConverter::valid() const { return descriptorOf(m_cd) != reinterpret_cast<iconv_t>(-1); }

void CodeConverter::restart() { iconv(descriptorOf(m_cd), nullptr, nullptr, nullptr, nullptr); }

bool CodeConverter::convertSome(const char*& in, std::size_t& inLeft, std::string& output) {
    char buffer[kConvertChunk];
    char* source = const_cast<char*>(in);
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t done = iconv(descriptorOf(m_cd), &source, &inLeft, &out, &outLeft);
    in = source;
    output.append(buffer, std::size_t(out - buffer));
    return done != std::size_t(-1) || errno == E2BIG;
}

void CodeConverter::finish(std::string& output) {
    char buffer[kConvertChunk];
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    iconv(descriptorOf(m_cd), nullptr, nullptr, &out, &outLeft);
    output.append(buffer, std::size_t(out - buffer));
}

namespace {

// One conversion per direction and thread: opening one is costly and it
// keeps state, so threads never share it. The system's own encodings are
// always there, so an unknown one is a fault of the build.
class Converter {
public:
    Converter(const char* to, const char* from) : m_code(to, from) {
        if (!m_code.valid()) {
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
        }
    }

    // Converts `input`; an input unit that cannot be converted, or is not a
    // valid sequence, is replaced by `replacement` (already in the target form)
    // and skipped by `inputUnit` bytes.
    std::string convert(std::string_view input, std::string_view replacement, std::size_t inputUnit) {
        std::string output;
        output.reserve(input.size() * 2 + 8);
        m_code.append(input, output, [&](std::string& out, const char*& in, std::size_t& inLeft) {
            out.append(replacement);
            std::size_t skip = std::min(inputUnit, inLeft);
            in += skip;
            inLeft -= skip;
            return true;
        });
        return output;
    }

    // Converts the whole of `input` into `output`; false when some unit
    // cannot be converted or is not a valid sequence.
    bool convertStrict(std::string_view input, std::string& output) {
        output.clear();
        return m_code.append(input, output, [](std::string&, const char*&, std::size_t&) { return false; });
    }

private:
    CodeConverter m_code;
};

// glibc's "GBK" table puts the euro sign at the single byte 0x80, which GBK
// itself does not hold; the system's texts treat "€" as a character GBK
// cannot hold ("?") and 0x80 as no character, so both are filtered here.
constexpr const char* kGbk = "GBK";
constexpr wchar_t kEuro = 0x20AC;
constexpr const char* kWide = "WCHAR_T";

std::string wideBytes(std::wstring_view wide) {
    return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
}

std::wstring wideFromBytes(const std::string& bytes) {
    std::wstring wide(bytes.size() / sizeof(wchar_t), L'\0');
    if (!wide.empty()) std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(wchar_t));
    return wide;
}

// Trivially destructible, so it outlives every destructor that converts.
std::string_view wideQuestionMark() {
    static constexpr wchar_t mark = L'?';
    return {reinterpret_cast<const char*>(&mark), sizeof mark};
}

// Set on a thread once its converters are destroyed (at the thread's exit,
// or at the program's for the main thread). A conversion asked after that,
// by a destructor that runs later, uses a converter of its own.
thread_local bool t_convertersGone = false;

struct ConverterSlot {
    ConverterSlot(const char* to, const char* from) : converter(to, from) {}
    ~ConverterSlot() { t_convertersGone = true; }
    Converter converter;
};

// Converts with the thread's converter that `slot` gives, or with a
// converter of its own once the thread's are gone.
template <class Slot>
std::string convertOnThread(Slot slot, const char* to, const char* from, std::string_view input,
                            std::string_view replacement, std::size_t inputUnit) {
    if (t_convertersGone) return Converter(to, from).convert(input, replacement, inputUnit);
    return slot().convert(input, replacement, inputUnit);
}

}  // namespace

std::wstring gbkToWide(std::string_view gbk) {
    // An invalid byte is skipped alone, so that a lead byte followed by a byte
    // that cannot trail keeps that byte for the next character.
    const auto slot = []() -> Converter& {
        thread_local ConverterSlot s(kWide, kGbk);
        return s.converter;
    };
    std::wstring wide = wideFromBytes(convertOnThread(slot, kWide, kGbk, gbk, wideQuestionMark(), 1));
    for (wchar_t& c : wide) {
        if (c == kEuro) c = L'?';
    }
    return wide;
}

std::string wideToGbk(std::wstring_view wide) {
    const auto slot = []() -> Converter& {
        thread_local ConverterSlot s(kGbk, kWide);
        return s.converter;
    };
    std::wstring filtered(wide);
    for (wchar_t& c : filtered) {
        if (c == kEuro) c = L'?';
    }
    return convertOnThread(slot, kGbk, kWide, std::string_view(wideBytes(filtered)), "?", sizeof(wchar_t));
}

std::wstring utf8ToWide(std::string_view utf8) {
    const auto slot = []() -> Converter& {
        thread_local ConverterSlot s(kWide, "UTF-8");
        return s.converter;
    };
    return wideFromBytes(convertOnThread(slot, kWide, "UTF-8", utf8, wideQuestionMark(), 1));
}

std::string wideToUtf8(std::wstring_view wide) {
    const auto slot = []() -> Converter& {
        thread_local ConverterSlot s("UTF-8", kWide);
        return s.converter;
    };
    return convertOnThread(slot, "UTF-8", kWide, std::string_view(wideBytes(wide)), "?", sizeof(wchar_t));
}

namespace {

// True when every unit is below 0x80: such a text is the same in GBK, UTF-8
// and UTF-16, unit for unit, and needs no conversion.
template <class Char>
bool isPlainAscii(std::basic_string_view<Char> text) {
    for (Char c : text) {
        if (static_cast<uint32_t>(c) >= 0x80) return false;
    }
    return true;
}

// The UTF-8 bytes of the euro sign, which glibc's GBK table holds at 0x80.
constexpr std::string_view kEuroUtf8 = "\xE2\x82\xAC";

std::string_view utf16Bytes(std::u16string_view utf16) {
    return std::string_view(reinterpret_cast<const char*>(utf16.data()), utf16.size() * sizeof(char16_t));
}

}  // namespace

// The texts that convert cleanly and hold no euro sign go through one iconv
// pass between GBK and their form; any other text goes through the two passes
// by way of wchar_t, which replace what does not convert. Both give the same
// result for the texts the one pass accepts.

std::string gbkToUtf8(std::string_view gbk) {
    if (isPlainAscii(gbk)) return std::string(gbk);
    thread_local Converter direct("UTF-8", kGbk);
    std::string utf8;
    if (direct.convertStrict(gbk, utf8) && utf8.find(kEuroUtf8) == std::string::npos) return utf8;
    return wideToUtf8(gbkToWide(gbk));
}

namespace {

constexpr const char* kGb18030 = "GB18030";

bool isGb18030Digit(unsigned char byte) { return byte >= 0x30 && byte <= 0x39; }

// True when a four-byte GB18030 form starts at `at`.
bool startsFourByteForm(std::string_view text, std::size_t at) {
    if (text.size() - at < 4) return false;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    return isGbkLeadByte(byte(0)) && isGb18030Digit(byte(1)) && isGbkLeadByte(byte(2)) && isGb18030Digit(byte(3));
}

}  // namespace

std::string wideToAnsiPath(std::wstring_view wide) {
    thread_local Converter gbk(kGbk, kWide);
    thread_local Converter gb18030(kGb18030, kWide);
    std::string ansi;
    std::string piece;
    for (const wchar_t c : wide) {
        if (c >= 0 && c < 0x80) {
            ansi.push_back(static_cast<char>(c));
            continue;
        }
        const std::string unit = wideBytes(std::wstring_view(&c, 1));
        // The euro sign is no GBK character here (see kGbk).
        if (c != kEuro && gbk.convertStrict(unit, piece)) {
            ansi += piece;
        } else if (gb18030.convertStrict(unit, piece) && piece.size() == 4) {
            ansi += piece;
        } else {
            ansi.push_back('?');
        }
    }
    return ansi;
}

std::wstring ansiPathToWide(std::string_view ansi) {
    thread_local Converter gb18030(kWide, kGb18030);
    std::wstring wide;
    std::size_t plainStart = 0;
    std::size_t at = 0;
    std::string piece;
    while (at < ansi.size()) {
        const auto byte = static_cast<unsigned char>(ansi[at]);
        if (!isGbkLeadByte(byte)) {
            ++at;
            continue;
        }
        if (!startsFourByteForm(ansi, at)) {
            at += std::min<std::size_t>(2, ansi.size() - at);
            continue;
        }
        wide += gbkToWide(ansi.substr(plainStart, at - plainStart));
        if (gb18030.convertStrict(ansi.substr(at, 4), piece)) {
            wide += wideFromBytes(piece);
        } else {
            wide.push_back(L'?');
        }
        at += 4;
        plainStart = at;
    }
    wide += gbkToWide(ansi.substr(plainStart));
    return wide;
}

std::string ansiPathToUtf8(std::string_view ansi) {
    // Almost every path holds GBK characters only: those take the direct way.
    for (std::size_t at = 0; at < ansi.size(); ++at) {
        if (startsFourByteForm(ansi, at)) return wideToUtf8(ansiPathToWide(ansi));
        if (isGbkLeadByte(static_cast<unsigned char>(ansi[at]))) ++at;
    }
    return gbkToUtf8(ansi);
}

std::string utf8ToGbk(std::string_view utf8) {
    if (isPlainAscii(utf8)) return std::string(utf8);
    thread_local Converter direct(kGbk, "UTF-8");
    std::string gbk;
    if (utf8.find(kEuroUtf8) == std::string_view::npos && direct.convertStrict(utf8, gbk)) return gbk;
    return wideToGbk(utf8ToWide(utf8));
}

std::u16string wideToUtf16(std::wstring_view wide) {
    std::u16string out;
    out.reserve(wide.size());
    for (wchar_t c : wide) {
        auto code = static_cast<char32_t>(c);
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            out.push_back(u'?');
        } else if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

size_t utf16ToWideInto(std::u16string_view utf16, wchar_t* out, size_t capacity) {
    size_t count = 0;
    for (std::size_t i = 0; i < utf16.size() && count < capacity; ++i) {
        char16_t unit = utf16[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            char32_t code = 0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            out[count++] = static_cast<wchar_t>(code);
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            out[count++] = L'?';  // a lone surrogate
        } else {
            out[count++] = static_cast<wchar_t>(unit);
        }
    }
    return count;
}

std::wstring utf16ToWide(std::u16string_view utf16) {
    std::wstring out(utf16.size(), L'\0');
    out.resize(utf16ToWideInto(utf16, out.data(), out.size()));
    return out;
}

std::u16string gbkToUtf16(std::string_view gbk) {
    if (isPlainAscii(gbk)) return std::u16string(gbk.begin(), gbk.end());
    thread_local Converter direct("UTF-16LE", kGbk);
    std::string bytes;
    if (direct.convertStrict(gbk, bytes)) {
        std::u16string utf16(bytes.size() / sizeof(char16_t), u'\0');
        std::memcpy(utf16.data(), bytes.data(), utf16.size() * sizeof(char16_t));
        if (utf16.find(static_cast<char16_t>(kEuro)) == std::u16string::npos) return utf16;
    }
    return wideToUtf16(gbkToWide(gbk));
}

std::string utf16ToGbk(std::u16string_view utf16) {
    if (isPlainAscii(utf16)) return std::string(utf16.begin(), utf16.end());
    thread_local Converter direct(kGbk, "UTF-16LE");
    std::string gbk;
    if (utf16.find(static_cast<char16_t>(kEuro)) == std::u16string_view::npos &&
        direct.convertStrict(utf16Bytes(utf16), gbk)) {
        return gbk;
    }
    return wideToGbk(utf16ToWide(utf16));
}

std::string wideToUtf16leBytes(std::wstring_view wide) {
    std::u16string units = wideToUtf16(wide);
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t unit : units) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

std::wstring utf16leBytesToWide(std::string_view bytes) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    return utf16ToWide(units);
}

std::string lowerAsciiGbk(std::string_view gbk) {
    std::string lowered(gbk);
    for (std::size_t i = 0; i < lowered.size(); ++i) {
        const auto c = static_cast<unsigned char>(lowered[i]);
        if (isGbkLeadByte(c)) {
            ++i;
        } else if (c >= 'A' && c <= 'Z') {
            lowered[i] = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lowered;
}

bool equalsNoCaseGbk(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    // Equal texts so far have their lead bytes at the same places, so the
    // trail bytes of `a` are those of `b`.
    bool trail = false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (trail) {
            if (a[i] != b[i]) return false;
            trail = false;
            continue;
        }
        if (lower(a[i]) != lower(b[i])) return false;
        trail = isGbkLeadByte(static_cast<unsigned char>(a[i]));
    }
    return true;
}

std::size_t gbkCutLength(std::string_view gbk, std::size_t maxBytes) {
    std::size_t i = 0;
    while (i < gbk.size()) {
        std::size_t width = (isGbkLeadByte(static_cast<unsigned char>(gbk[i])) && i + 1 < gbk.size()) ? 2 : 1;
        if (i + width > maxBytes) break;
        i += width;
    }
    return i;
}

std::string cutGbk(std::string_view gbk, std::size_t maxBytes) {
    return std::string(gbk.substr(0, gbkCutLength(gbk, maxBytes)));
}

}  // namespace platform
