// Pinyin syllables of GB 2312 characters.

#include "collab/common/strings/CStrFunLib.h"
#include "collab/common/strings/PinyinTables.h"

#include <algorithm>
#include <iterator>

void CStrFunLib::GetPinyinOfCode(int code, std::string& out) {
    using namespace pinyin_tables;
    if (code >= kLevel2FirstCode && code <= kLevel2LastCode) {
        if (const char* syllable = kLevel2Slots[code - kLevel2FirstCode]) out = syllable;
        return;
    }
    // The first run whose last code is not below `code`; it holds the code
    // when its first code is not above it.
    const PinyinRun* run = std::lower_bound(std::begin(kLevel1Runs), std::end(kLevel1Runs), code,
                                            [](const PinyinRun& r, int c) { return r.last < c; });
    if (run != std::end(kLevel1Runs) && run->first <= code) out = run->syllable;
}
