/*
 * Splits text into fields under the control of a format, stores them in typed targets, and reads
 * or writes single string fields in data files. ScanTextList pairs directives with fields and
 * hands each kept field to ScanTarget::Store, which converts by directive first and by target
 * second. ScanNextField does this one field per call and keeps its place in g_scanPosition, so
 * ResetScanPosition must come before a new text; ParseIntRangeList resets it too and thereby ends
 * a scan in progress. ReadStringField and WriteStringField form a pair and need the same binary
 * flag.
 */
#include "drawing/FieldScanner.h"

#include "drawing/NumericLocale.h"
#include "drawing/TokenReaders.h"

#include "platform/os/TextCodec.h"

#include <cmath>
#include <cstring>

namespace drawing {

namespace {

constexpr std::size_t kScanCopyBytes = 3000;
constexpr int kLineBytes = 290;
constexpr int64_t kMaxRangeCount = 1 << 20;
constexpr int32_t kMaxStringFieldBytes = 16 * 1024 * 1024;

// An offset into whichever text is passed next, so the same text must be passed until a reset.
int g_scanPosition = 0;

// A real field stored into an integer target: cut toward zero and held to the
// 32-bit range, as an integer directive holds a too long number; a field that
// is no number gives 0, as an integer directive gives for a field without
// digits. (Converting a real beyond the range is undefined in C++, and a data
// file may hold any number.)
int32_t wholeOfReal(double real) {
    // NaN fails both comparisons below and would reach the cast, so it is sorted out first.
    if (std::isnan(real)) return 0;
    if (real >= 2147483647.0) return INT32_MAX;
    if (real <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(real);
}

// A directive without a type gives 0 while pos stays nonnegative, and the loop moves on; 0 with a
// negative pos means the format is used up.
int firstDirective(const char* format) {
    int pos = 0;
    for (;;) {
        int code = NextFormatLetter(format, pos);
        if (code != 0 || pos < 0) return code;
    }
}

std::string firstField(const char* line) {
    std::string field;
    ScanText(line, "%s", &field);
    return field;
}

// One data line of any length, remark lines skipped as ReadDataLine does;
// false when nothing is left.
bool readWholeDataLine(FILE* file, std::string& line) {
    for (;;) {
        line.clear();
        int c;
        // c is an int so that a 0xFF byte in the file differs from EOF.
        while ((c = std::fgetc(file)) != EOF) {
            line.push_back(static_cast<char>(c));
            if (c == '\n') break;
        }
        if (line.empty()) return false;
        bool remark = line.size() >= 2 && ((line[0] == '#' && line[1] == '#') || (line[0] == '/' && line[1] == '/'));
        if (remark && !std::feof(file)) continue;
        return true;
    }
}

}  // namespace

void ScanTarget::Store(int code, const std::string& field) const {
    double real = 0.0;
    int32_t whole = 0;
    // A text directive with a numeric target is read as a real, so "%s" stores 3 in an integer
    // target for the field "3.7".
    if (code == 4 || code == 8 || (code == 1 && m_kind != Kind::String && m_kind != Kind::Buffer)) {
        real = StrToDoubleC(field.c_str());
        // Rounding to float happens even for a double target: "0.1" read as a float arrives there
        // as about 0.10000000149.
        if (code == 4) real = static_cast<float>(real);
        whole = wholeOfReal(real);
    } else {
        whole = AtoiClamped(field.c_str());
        real = whole;
    }
    switch (m_kind) {
        case Kind::String: *m_string = field; break;
        case Kind::Buffer: {
            if (m_size == 0) break;
            // One byte is kept for the terminator. Size 0 has to leave before this, because m_size
            // - 1 would wrap to a huge unsigned value.
            std::size_t length = platform::gbkCutLength(field, m_size - 1);
            std::memcpy(m_buffer, field.data(), length);
            m_buffer[length] = '\0';
            break;
        }
        case Kind::Int: *m_int = whole; break;
        case Kind::Float: *m_float = static_cast<float>(real); break;
        case Kind::Double: *m_double = real; break;
    }
}

void ScanTarget::StoreEmpty(const std::string& text) const {
    switch (m_kind) {
        case Kind::String:
        case Kind::Buffer: Store(1, text); break;
        case Kind::Int: *m_int = 0; break;
        case Kind::Float: *m_float = 0.0f; break;
        case Kind::Double: *m_double = 0.0; break;
    }
}

// With the format "%d,%*,%s" and the text "7,8,ab", 7 goes to the first target, 8 is dropped
// without using up a target, "ab" goes to the second, and the result is 2.
int ScanTextList(const char* text, const char* format, std::initializer_list<ScanTarget> targets) {
    if (text == nullptr) text = "";
    if (format == nullptr) return 0;
    int formatPos = 0, textPos = 0, count = 0;
    auto target = targets.begin();
    std::string field;
    for (;;) {
        int code = NextFormatLetter(format, formatPos);
        if (code == 0) {
            if (formatPos < 0) break;
            continue;  // a directive without a type takes nothing
        }
        int read = NextTextField(field, text, textPos);
        if (code == 5) continue;
        if (target == targets.end()) break;
        if (read) {
            target->Store(code, field);
            ++count;
        } else {
            // Clearing the target keeps an old value from passing for a read one; count stays
            // behind, which tells the caller that fields were short.
            target->StoreEmpty("");
        }
        ++target;
    }
    return count;
}

int ScanTextStringList(const std::string& text, const char* format, std::initializer_list<ScanTarget> targets) {
    std::string copy = platform::cutGbk(text, kScanCopyBytes - 1);
    return ScanTextList(copy.c_str(), format, targets);
}

void ResetScanPosition() { g_scanPosition = 0; }

// A format without a typed directive leaves both the position and the target untouched. A skip
// directive still moves the position and answers 1, but stores nothing.
int ScanNextField(const char* text, const char* format, ScanTarget out) {
    int code = format ? firstDirective(format) : 0;
    if (code == 0) return 0;
    std::string field;
    if (text == nullptr || !NextTextField(field, text, g_scanPosition)) {
        if (text == nullptr) g_scanPosition = -1;
        if (code != 5) out.StoreEmpty("\n");
        return 0;
    }
    if (code != 5) out.Store(code, field);
    return 1;
}

void ReadLineSkipComment(char* buf, int n, FILE* file, const char* mark) {
    if (buf == nullptr || n < 1 || file == nullptr) return;
    if (std::feof(file)) {
        buf[0] = '\0';
        return;
    }
    std::string comment = mark ? mark : "";
    do {
        // At the end of the file fgets leaves buf as it was, which is how the last comment line
        // stays in it.
        if (std::fgets(buf, n, file) != nullptr) {
            std::string first = firstField(buf);
            if (first.substr(0, comment.size()) != comment) return;
        } else if (std::ferror(file)) {
            return;
        }
    } while (!std::feof(file));
}

// Each pass notes the offset before reading a line, so it can seek back to the line's start on a
// match. A line is tested when it starts before `end`, even if it runs past it. After a failure
// the file stands where the second pass stopped, not where the caller had it.
int FindKeyLine(FILE* file, const char* key, long start, long end) {
    if (file == nullptr || key == nullptr) return 0;
    auto pass = [&]() {
        char line[kLineBytes];
        long noted = std::ftell(file);
        bool found = false;
        for (;;) {
            noted = std::ftell(file);
            if (noted < 0 || noted >= end || std::feof(file)) break;
            if (std::fgets(line, sizeof line, file) == nullptr) break;
            if (line[0] != '\0' && firstField(line) == key) {
                found = true;
                break;
            }
        }
        if (noted >= 0) std::fseek(file, noted, SEEK_SET);
        return found;
    };
    if (pass()) return 1;
    // A successful seek also clears the end-of-file flag, which would otherwise stop the second
    // pass at once.
    std::fseek(file, start, SEEK_SET);
    return pass() ? 1 : 0;
}

void ParseIntRangeList(const char* text, std::vector<int>* out) {
    if (out == nullptr) return;
    ResetScanPosition();
    std::string field;
    while (ScanNextField(text, "%s", &field) == 1) {
        if (field.find('~') == std::string::npos) {
            out->push_back(AtoiClamped(field.c_str()));
            continue;
        }
        // Turning "~" into a blank lets the token reader split the field: "7~5" becomes "7 5", is
        // swapped below and appends 5, 6, 7.
        for (char& c : field)
            if (c == '~') c = ' ';
        std::string first, second;
        int pos = 0;
        NextTextToken(first, field.c_str(), pos);
        NextTextToken(second, field.c_str(), pos);
        auto toInt = [](const std::string& token) {
            double value = StrToDoubleC(token.c_str());
            // Written as a negated comparison so that NaN is caught here as well and never reaches
            // the cast.
            if (!(value > INT32_MIN)) return INT32_MIN;
            if (!(value < INT32_MAX)) return INT32_MAX;
            return static_cast<int32_t>(value);
        };
        // 64 bits keep b - a from overflowing for far-apart ends, and let the loop step past
        // INT32_MAX and stop.
        int64_t a = toInt(first), b = toInt(second);
        if (a > b) std::swap(a, b);
        // The difference is one less than the count: 0~1048575 is still expanded, 0~1048576 is
        // dropped and the list goes on.
        if (b - a >= kMaxRangeCount) continue;
        for (int64_t value = a; value <= b; ++value) out->push_back(static_cast<int>(value));
    }
}

int ReadStringField(FILE* file, std::string* out, bool binary) {
    if (file == nullptr || out == nullptr) return 0;
    out->clear();
    if (!binary) {
        std::string line;
        if (!readWholeDataLine(file, line)) return 1;  // nothing left reads as ""
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (line.size() > static_cast<std::size_t>(kMaxStringFieldBytes)) return 0;
        *out = std::move(line);
        return 1;
    }
    unsigned char lengthBytes[4];
    if (std::fread(lengthBytes, 1, 4, file) != 4) return 0;
    // Assembled byte by byte so that the result does not depend on the machine's byte order: 5, 1,
    // 0, 0 gives 261.
    int32_t length = static_cast<int32_t>(uint32_t(lengthBytes[0]) | (uint32_t(lengthBytes[1]) << 8) |
                                          (uint32_t(lengthBytes[2]) << 16) | (uint32_t(lengthBytes[3]) << 24));
    // Zero and negative lengths count as a field that was read and is empty.
    if (length < 1) return 1;
    // Checked before the allocation, so a damaged length cannot demand up to 2 GiB of memory.
    if (length > kMaxStringFieldBytes) return 0;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) return 0;
    out->assign(bytes.c_str());  // the text ends at a zero byte
    return 1;
}

int WriteStringField(FILE* file, const std::string& text, bool binary) {
    if (file == nullptr) return 0;
    if (!binary) {
        // The line break is the only end mark in text form, so a text must hold none itself to
        // read back as one field.
        bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fputc('\n', file) != EOF;
        return ok ? 1 : 0;
    }
    // The reader takes the length as a signed 32-bit number, so a larger one would come back
    // negative.
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) return 0;
    uint32_t length = static_cast<uint32_t>(text.size());
    unsigned char lengthBytes[4] = {static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
                                    static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24)};
    if (std::fwrite(lengthBytes, 1, 4, file) != 4) return 0;
    return std::fwrite(text.data(), 1, text.size(), file) == text.size() ? 1 : 0;
}

}  // namespace drawing
