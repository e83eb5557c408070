#include "database/KtFormat.h"

#include "platform/os/TextCodec.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <iterator>
#include <string_view>
#include <vector>

namespace {

constexpr int kMaxWidth = 1 << 20;

// One conversion, already resolved: its flags, width and precision.
struct Conversion {
    std::wstring flags;
    int width = -1;
    int precision = -1;
};

// The spec L"%<flags>*.*<length><type>" (precision left out when none given).
std::wstring makeSpec(const Conversion& c, const wchar_t* lengthAndType) {
    std::wstring spec = L"%" + c.flags + L"*";
    spec += c.precision >= 0 ? L".*" : L"";
    spec += lengthAndType;
    return spec;
}

// Appends the output of one glibc conversion with the resolved width and
// precision and its value.
template <typename Value>
void appendValue(std::wstring& out, const Conversion& c, const wchar_t* lengthAndType, Value value) {
    std::wstring spec = makeSpec(c, lengthAndType);
    int width = c.width < 0 ? 0 : c.width;
    // Most conversions fit the stack buffer; a wide field or a long number takes the heap.
    wchar_t local[256];
    std::vector<wchar_t> heap;
    wchar_t* buffer = local;
    size_t capacity = std::size(local);
    for (;;) {
        int written = c.precision >= 0 ? std::swprintf(buffer, capacity, spec.c_str(), width, c.precision, value)
                                       : std::swprintf(buffer, capacity, spec.c_str(), width, value);
        if (written >= 0 && static_cast<size_t>(written) < capacity) {
            out.append(buffer, static_cast<size_t>(written));
            return;
        }
        // swprintf answers -1 when the buffer is too small; grow within reason.
        if (capacity >= (1u << 24)) return;
        capacity *= 4;
        heap.resize(capacity);
        buffer = heap.data();
    }
}

// A decimal integer without flags, width or precision, written without
// swprintf: the model reader logs two such numbers for every record.
template <typename Integer>
void appendPlainDecimal(std::wstring& out, Integer value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    for (const char* p = digits; p != result.ptr; ++p) out += static_cast<wchar_t>(*p);
}

bool isPlain(const Conversion& c) { return c.flags.empty() && c.width < 0 && c.precision < 0; }

// Pads or cuts a text by the conversion's width, precision and "-" flag.
void appendText(std::wstring& out, const Conversion& c, std::wstring text) {
    if (c.precision >= 0 && text.size() > static_cast<size_t>(c.precision)) text.resize(static_cast<size_t>(c.precision));
    size_t width = c.width < 0 ? 0 : static_cast<size_t>(c.width);
    if (text.size() >= width) {
        out += text;
        return;
    }
    std::wstring pad(width - text.size(), L' ');
    bool left = c.flags.find(L'-') != std::wstring::npos;
    out += left ? text + pad : pad + text;
}

// How the texts of one formatting run are held: a wide run holds characters
// (narrow arguments are decoded from GBK); a narrow run holds one byte per
// element, so its bytes pass through unchanged (wide arguments are encoded to GBK).
struct TextForm {
    bool narrowDefault;
    std::wstring (*fromNarrow)(const char* text);
    std::wstring (*fromWide)(const wchar_t* text);
};

std::wstring bytesAsUnits(std::string_view bytes) {
    std::wstring units;
    units.reserve(bytes.size());
    for (unsigned char byte : bytes) units += static_cast<wchar_t>(byte);
    return units;
}

std::string unitsAsBytes(const std::wstring& units) {
    std::string bytes;
    bytes.reserve(units.size());
    for (wchar_t unit : units) bytes += static_cast<char>(static_cast<unsigned char>(unit));
    return bytes;
}

const TextForm kWideForm = {false, [](const char* text) { return platform::gbkToWide(text); },
                            [](const wchar_t* text) { return std::wstring(text); }};
const TextForm kNarrowForm = {true, [](const char* text) { return bytesAsUnits(text); },
                              [](const wchar_t* text) { return bytesAsUnits(platform::wideToGbk(text)); }};

std::wstring format(std::wstring_view fmt, const TextForm& form, va_list args) {
    const bool narrowDefault = form.narrowDefault;
    std::wstring out;
    out.reserve(fmt.size() + 16);
    size_t i = 0;
    const size_t n = fmt.size();
    while (i < n) {
        // The text up to the next conversion goes over in one piece.
        const size_t percent = std::min(fmt.find(L'%', i), n);
        out.append(fmt, i, percent - i);
        i = percent + 1;
        if (i >= n) break;
        if (fmt[i] == L'%') {
            out += L'%';
            ++i;
            continue;
        }
        Conversion c;
        while (i < n && (fmt[i] == L'-' || fmt[i] == L'+' || fmt[i] == L'0' || fmt[i] == L' ' || fmt[i] == L'#'))
            c.flags += fmt[i++];
        if (i < n && fmt[i] == L'*') {
            c.width = va_arg(args, int);
            if (c.width < 0) {
                c.flags += L'-';
                c.width = -c.width;
            }
            ++i;
        } else {
            int width = 0;
            bool any = false;
            while (i < n && fmt[i] >= L'0' && fmt[i] <= L'9') {
                if (width < 100000) width = width * 10 + (fmt[i] - L'0');
                any = true;
                ++i;
            }
            if (any) c.width = width;
        }
        if (i < n && fmt[i] == L'.') {
            ++i;
            c.precision = 0;
            if (i < n && fmt[i] == L'*') {
                c.precision = va_arg(args, int);
                ++i;
            } else {
                int precision = 0;
                while (i < n && fmt[i] >= L'0' && fmt[i] <= L'9') {
                    if (precision < 100000) precision = precision * 10 + (fmt[i] - L'0');
                    ++i;
                }
                c.precision = precision;
            }
        }
        // Widths and precisions beyond any sensible text are cut.
        if (c.width > kMaxWidth) c.width = kMaxWidth;
        if (c.precision > kMaxWidth) c.precision = kMaxWidth;
        bool wide64 = false, narrow = false, wide = false;
        for (;;) {
            if (i + 3 <= n && fmt.compare(i, 3, L"I64") == 0) {
                wide64 = true;
                i += 3;
            } else if (i < n && fmt[i] == L'h') {
                narrow = true;
                ++i;
            } else if (i < n && fmt[i] == L'l') {
                wide = true;
                ++i;
            } else if (i < n && (fmt[i] == L'F' || fmt[i] == L'N' || fmt[i] == L'L')) {
                ++i;
            } else {
                break;
            }
        }
        if (i >= n) break;
        wchar_t type = fmt[i++];
        switch (type) {
        case L'c':
        case L'C': {
            bool isNarrow = narrow || (!wide && ((type == L'c') == narrowDefault));
            int value = va_arg(args, int);
            std::wstring text;
            if (isNarrow) {
                char byte[2] = {static_cast<char>(value), 0};
                text = form.fromNarrow(byte);
            } else {
                wchar_t unit[2] = {static_cast<wchar_t>(value), 0};
                text = form.fromWide(unit);
            }
            if (text.empty()) text = L"?";
            Conversion plain = c;
            plain.precision = -1;
            appendText(out, plain, std::move(text));
            break;
        }
        case L's':
        case L'S': {
            bool isNarrow = narrow || (!wide && ((type == L's') == narrowDefault));
            std::wstring text;
            if (isNarrow) {
                const char* value = va_arg(args, const char*);
                text = value ? form.fromNarrow(value) : L"(null)";
            } else {
                const wchar_t* value = va_arg(args, const wchar_t*);
                text = value ? form.fromWide(value) : L"(null)";
            }
            appendText(out, c, std::move(text));
            break;
        }
        case L'd':
        case L'i':
            if (wide64) appendValue(out, c, L"lld", static_cast<long long>(va_arg(args, int64_t)));
            else if (isPlain(c)) appendPlainDecimal(out, va_arg(args, int));
            else appendValue(out, c, L"d", va_arg(args, int));
            break;
        case L'u':
        case L'x':
        case L'X':
        case L'o': {
            wchar_t spec64[4] = {L'l', L'l', type, 0};
            wchar_t spec32[2] = {type, 0};
            if (wide64) appendValue(out, c, spec64, static_cast<unsigned long long>(va_arg(args, uint64_t)));
            else appendValue(out, c, spec32, va_arg(args, unsigned int));
            break;
        }
        case L'p':
            appendValue(out, c, L"p", va_arg(args, void*));
            break;
        case L'e':
        case L'E':
        case L'f':
        case L'g':
        case L'G':
        case L'a':
        case L'A': {
            wchar_t spec[2] = {type, 0};
            appendValue(out, c, spec, va_arg(args, double));
            break;
        }
        case L'n':
            // Writing a count through an argument is never done.
            (void)va_arg(args, void*);
            break;
        default:
            // An unknown conversion prints nothing and takes no argument.
            break;
        }
    }
    return out;
}

}  // namespace

std::wstring ktFormatWide(const wchar_t* fmt, va_list args) {
    if (!fmt) return {};
    va_list copy;
    va_copy(copy, args);
    std::wstring result = format(fmt, kWideForm, copy);
    va_end(copy);
    return result;
}

std::string ktFormatNarrow(const char* fmt, va_list args) {
    if (!fmt) return {};
    va_list copy;
    va_copy(copy, args);
    std::wstring result = format(bytesAsUnits(fmt), kNarrowForm, copy);
    va_end(copy);
    return unitsAsBytes(result);
}
