#pragma once

// Damage shared by the seeded fuzz tests: little-endian fields read and
// written in place, and the common damages of a run of bytes and of markup
// text. Every choice comes from the test's own generator, so the same seed
// and round repeat a failure.

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>

inline uint32_t readLe(const std::string& bytes, size_t at, int width) {
    uint32_t value = 0;
    for (int i = 0; i < width; ++i) value |= uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    return value;
}

// Writes `value` at `at` in `width` bytes, the lowest first; bytes that would
// lie past the end are left out.
inline void putLe(std::string& bytes, size_t at, uint32_t value, int width) {
    for (int i = 0; i < width && at + i < bytes.size(); ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Damages `data` at `at` (inside it) the way `kind` (0 to 6) names: a bit
// flipped (0 to 2, the likeliest damage), the byte set to another (3), one to
// four bytes put in (4), one to four taken out (5), the data cut there (6).
inline void damageBytesAt(std::string& data, size_t at, uint32_t kind, std::mt19937& random) {
    switch (kind) {
    case 0:
    case 1:
    case 2: data[at] ^= static_cast<char>(1u << (random() % 8)); break;
    case 3: data[at] = static_cast<char>(random()); break;
    case 4: data.insert(at, std::string(1 + random() % 4, static_cast<char>(random()))); break;
    case 5: data.erase(at, 1 + random() % 4); break;
    default: data.resize(at); break;
    }
}

// Markup text with one to three damages: the value or element text after the
// first of `valueStarts` at or after a place (up to the next of `valueEnds`)
// made one of `values`, a bit among the lowest `flipBits` of a byte flipped,
// one of `markup` put in, up to twelve bytes taken out, the text cut short.
inline std::string damagedMarkup(std::string text, std::span<const char* const> values,
                                 std::span<const char* const> markup, const char* valueStarts, const char* valueEnds,
                                 unsigned flipBits, std::mt19937& random) {
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits && !text.empty(); ++e) {
        const size_t at = random() % text.size();
        switch (random() % 6) {
        case 0:
        case 1: {
            const size_t start = text.find_first_of(valueStarts, at);
            if (start == std::string::npos) break;
            const size_t end = text.find_first_of(valueEnds, start + 1);
            if (end == std::string::npos) break;
            text.replace(start + 1, end - start - 1, values[random() % values.size()]);
            break;
        }
        case 2: text[at] = static_cast<char>(text[at] ^ (1 << (random() % flipBits))); break;
        case 3: text.insert(at, markup[random() % markup.size()]); break;
        case 4: text.erase(at, 1 + random() % 12); break;
        default: text.resize(at); break;
        }
    }
    return text;
}
