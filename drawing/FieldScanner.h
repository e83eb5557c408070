#pragma once

// The field scanner and the text-file readers of the drawing library.
//
// ScanText reads blank- or comma-separated fields of a GBK text into
// variables, one field per directive of a comma-separated format. A
// directive's kind is set by the last of these letters in it: s text, d
// integer, l long (32-bit), f float, g double, * skip (read and dropped);
// "%ld" reads an integer and "%*d" an integer too. The n-th field goes to the
// n-th directive whatever its type. Text targets are std::string or char
// arrays (cut to the array, never inside a character); numeric targets are
// int32_t, float or double and receive the directive's conversion.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace drawing {

// One variable that a scanned field is stored into.
class ScanTarget {
public:
    ScanTarget(std::string* text) : m_kind(Kind::String), m_string(text) {}
    ScanTarget(int32_t* value) : m_kind(Kind::Int), m_int(value) {}
    ScanTarget(float* value) : m_kind(Kind::Float), m_float(value) {}
    ScanTarget(double* value) : m_kind(Kind::Double), m_double(value) {}
    // A fixed text field of `size` bytes (terminator included).
    ScanTarget(char* buffer, std::size_t size) : m_kind(Kind::Buffer), m_buffer(buffer), m_size(size) {}
    template <std::size_t N>
    ScanTarget(char (&buffer)[N]) : ScanTarget(buffer, N) {}

    // Stores a field read by a directive of type `code` (NextFormatLetter).
    void Store(int code, const std::string& field) const;
    // Stores a text for a text target and 0 for a numeric one.
    void StoreEmpty(const std::string& text) const;

private:
    enum class Kind { String, Int, Float, Double, Buffer };
    Kind m_kind;
    std::string* m_string = nullptr;
    int32_t* m_int = nullptr;
    float* m_float = nullptr;
    double* m_double = nullptr;
    char* m_buffer = nullptr;
    std::size_t m_size = 0;
};

// Reads one field per directive into the targets, in order; a directive
// without a field left stores "" or 0 without counting. Answers the number
// of fields stored. A null text counts as "".
int ScanTextList(const char* text, const char* format, std::initializer_list<ScanTarget> targets);

// ScanTextList with the targets as arguments: ScanText(line, "%d,%s", &n, &name).
template <class... Targets>
int ScanText(const char* text, const char* format, Targets&&... targets) {
    return ScanTextList(text, format, {ScanTarget(targets)...});
}

// ScanText over at most the first 2999 bytes of `text`.
int ScanTextStringList(const std::string& text, const char* format, std::initializer_list<ScanTarget> targets);

template <class... Targets>
int ScanTextString(const std::string& text, const char* format, Targets&&... targets) {
    return ScanTextStringList(text, format, {ScanTarget(targets)...});
}

// Sets the module-wide field position of ScanNextField to the start.
void ResetScanPosition();

// Reads the field at the module-wide position with the format's first
// directive; 1 when a field was read, 0 at the end (a text target then gets
// "\n", a numeric one 0), for a null text or a format without a directive.
int ScanNextField(const char* text, const char* format, ScanTarget out);

// Reads the next data line into buf (at most n - 1 bytes, line end kept),
// skipping comment lines whose first field begins with `mark`; "" when the
// file is already at its end. When only comment lines remain, buf keeps the
// last line read.
void ReadLineSkipComment(char* buf, int n, FILE* file, const char* mark);

// Looks for a line whose first field equals `key`, from the current position
// to `end`, then from `start` to `end`; 1 and the file on that line's start
// when found, else 0.
int FindKeyLine(FILE* file, const char* key, long start, long end);

// Appends the integers of a list like "1,3,5~7" (ranges in either order);
// a range of more than 1048576 numbers is refused and adds nothing.
void ParseIntRangeList(const char* text, std::vector<int>* out);

// Reads one string field: binary, a 4-byte little-endian length and the
// bytes (the text ends at a zero byte); text, one data line without its line
// end. 1 when read; 0 (out "") for a truncated field or a length above 16 MiB.
int ReadStringField(FILE* file, std::string* out, bool binary);

// Writes one string field in the form ReadStringField reads; 1 when written,
// 0 when the file refused the bytes.
int WriteStringField(FILE* file, const std::string& text, bool binary);

}  // namespace drawing
