#pragma once

// Pinyin tables of the GB 2312 characters, generated from the Unihan data by
// tools/make_pinyin_tables.py into PinyinTables.cpp.

namespace pinyin_tables {

// Level 1 (codes 1601-5589) is ordered by pinyin: one run of codes per syllable.
struct PinyinRun {
    int first;             // first code of the run, inclusive
    int last;              // last code of the run, inclusive
    const char* syllable;  // upper-case ASCII, no tone
};

inline constexpr int kLevel1RunCount = 395;
inline constexpr int kLevel2FirstCode = 5601;
inline constexpr int kLevel2LastCode = 8794;
inline constexpr int kLevel2SlotCount = kLevel2LastCode - kLevel2FirstCode + 1;

// The runs in code order (which is also the syllables' alphabetical order).
extern const PinyinRun kLevel1Runs[kLevel1RunCount];

// Level 2 (codes 5601-8794): slot code - 5601 holds the syllable, or null for
// a code without a reading (no character, or a component form).
extern const char* const kLevel2Slots[kLevel2SlotCount];

}  // namespace pinyin_tables
