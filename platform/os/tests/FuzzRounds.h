#pragma once

// How many mutated inputs a fuzz test tries: `rounds` in the suite, or the
// number in STRATA_FUZZ_ROUNDS when it is set (a longer run, see README).

#include <cstdlib>

inline int fuzzRounds(int rounds) {
    if (const char* text = std::getenv("STRATA_FUZZ_ROUNDS")) {
        const long asked = std::strtol(text, nullptr, 10);
        if (asked > 0 && asked < 100000000) return static_cast<int>(asked);
    }
    return rounds;
}
