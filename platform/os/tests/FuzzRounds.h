#pragma once

// How many mutated inputs a fuzz test tries: `rounds` in the suite, or the
// number in STRATA_FUZZ_ROUNDS when it is set (a longer run, see README).
// Which mutations: the test's own seed in the suite, or a variant of it
// chosen by the number in STRATA_FUZZ_SEED, so a long run can try other
// inputs than the suite's; the same rounds and seed number repeat a failure.

#include <cstdint>
#include <cstdlib>

inline int fuzzRounds(int rounds) {
    if (const char* text = std::getenv("STRATA_FUZZ_ROUNDS")) {
        const long asked = std::strtol(text, nullptr, 10);
        if (asked > 0 && asked < 100000000) return static_cast<int>(asked);
    }
    return rounds;
}

// `seed`, or, when STRATA_FUZZ_SEED holds a number other than 0, `seed`
// moved by that number times an odd constant (distinct numbers give distinct
// seeds).
inline uint32_t fuzzSeed(uint32_t seed) {
    if (const char* text = std::getenv("STRATA_FUZZ_SEED")) {
        const unsigned long asked = std::strtoul(text, nullptr, 10);
        return seed + static_cast<uint32_t>(asked) * 2654435761u;
    }
    return seed;
}
