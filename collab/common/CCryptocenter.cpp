/*
 * Rotates the bytes of a buffer by amounts taken from a repeating key of 32 selectors. SetKey
 * derives the selectors from a number and rewinds the position, and Crypt advances that position
 * by one per byte. To undo a call, the position must be back where that call began, usually by
 * calling SetKey again with the same number.
 */
#include "collab/common/CCryptocenter.h"

#include "collab/common/CMD5.h"

#include <cstdio>

// The order matters: Crypt finds a unit by index, left rotations at 0 to 7 and right rotations at
// 8 to 15.
CCryptocenter::CCryptocenter() : m_key(kKeySize, 0) {
    m_units = {std::make_unique<CEUSla0>(), std::make_unique<CEUSla1>(), std::make_unique<CEUSla2>(),
               std::make_unique<CEUSla3>(), std::make_unique<CEUSla4>(), std::make_unique<CEUSla5>(),
               std::make_unique<CEUSla6>(), std::make_unique<CEUSla7>(), std::make_unique<CEUSra0>(),
               std::make_unique<CEUSra1>(), std::make_unique<CEUSra2>(), std::make_unique<CEUSra3>(),
               std::make_unique<CEUSra4>(), std::make_unique<CEUSra5>(), std::make_unique<CEUSra6>(),
               std::make_unique<CEUSra7>()};
}

CCryptocenter::~CCryptocenter() = default;

std::vector<unsigned char> MakeKeySelectors(uint32_t number) {
    char text[16];
    // The number is printed as signed, so 4294967295 gives "-1".
    std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(number));
    std::string digits = GetMD5String(text);
    std::vector<unsigned char> selectors;
    // For example '7' (0x37) gives 7, '8' (0x38) gives 0 and 'a' (0x61) gives 1.
    for (char digit : digits) selectors.push_back(static_cast<unsigned char>(digit) & 0x07);
    selectors.resize(CCryptocenter::kKeySize, 0);
    return selectors;
}

void CCryptocenter::SetKey(uint32_t number) {
    m_key = MakeKeySelectors(number);
    m_nPosition = 0;
}

int32_t CCryptocenter::Crypt(CCryptocenter* scrambler, unsigned char* buffer, int32_t count, int32_t mode) {
    if (!scrambler) return -2;
    if (mode != 0 && mode != 1) return -3;
    if (!buffer) return -4;
    if (scrambler->m_nPosition < 0) return -5;
    if (scrambler->m_key.size() != kKeySize) return -6;
    for (int32_t i = 0; i < count; ++i) {
        unsigned char selector = scrambler->m_key[static_cast<std::size_t>(scrambler->m_nPosition)];
        // Mode 1 with selector 3 picks unit 11, a right rotation by 3.
        scrambler->m_units[static_cast<std::size_t>(mode) * 8 + selector]->Transform(buffer[i]);
        scrambler->m_nPosition = (scrambler->m_nPosition + 1) % static_cast<int32_t>(kKeySize);
    }
    return 0;
}
