/*
 * Checks a keyed scrambler that rotates the bits of each byte by an amount taken from a repeating
 * list of 32 selectors. SetKey derives the list and sets the position to 0; Crypt then moves the
 * position on, so a stream may be handled in several calls. Undoing needs the same key and the
 * same starting position.
 */
#include "collab/common/CCryptocenter.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

// The object has no key yet, so the -3 and -4 answers also show that the mode and the buffer are
// tested before the key. Refused calls leave the buffer alone, and a length of zero or less
// succeeds without moving the position.
TEST(Cryptocenter, RefusesInTheOrderOfItsChecks) {
    CCryptocenter scrambler;
    unsigned char buffer[4] = {1, 2, 3, 4};
    EXPECT_EQ(CCryptocenter::Crypt(nullptr, buffer, 4, 0), -2);
    EXPECT_EQ(CCryptocenter::Crypt(&scrambler, buffer, 4, 2), -3);
    EXPECT_EQ(CCryptocenter::Crypt(&scrambler, buffer, 4, -1), -3);
    EXPECT_EQ(CCryptocenter::Crypt(&scrambler, nullptr, 4, 0), -4);
    EXPECT_EQ(CCryptocenter::Crypt(&scrambler, buffer, 4, 0), -5) << "no key set yet";
    EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + 4), (std::vector<unsigned char>{1, 2, 3, 4}));
    EXPECT_EQ(scrambler.GetPosition(), -1);
    scrambler.SetKey(1);
    EXPECT_EQ(CCryptocenter::Crypt(&scrambler, buffer, 0, 0), 0);
    EXPECT_EQ(CCryptocenter::Crypt(&scrambler, buffer, -3, 0), 0);
    EXPECT_EQ(scrambler.GetPosition(), 0);
}

TEST(Cryptocenter, KeySelectorsComeFromTheDigestOfTheNumber) {
    // MD5("12345") = 827ccb0eea8a706c4c34a16891f84e7b.
    const std::vector<unsigned char> expected = {0, 2, 7, 3, 3, 2, 0, 5, 5, 1, 0, 1, 7, 0, 6, 3,
                                                 4, 3, 3, 4, 1, 1, 6, 0, 1, 1, 6, 0, 4, 5, 7, 2};
    // Each selector is the character code of one hex digit modulo 8, not the digit's value: 'c'
    // has code 99 and gives 3, where the value 12 would give 4.
    EXPECT_EQ(MakeKeySelectors(12345), expected);
    // 2^32 - 1 is written as "-1": MD5("-1") = 6bb61e3b7bce0931da574d19d1d82c88.
    const std::vector<unsigned char> minusOne = {6, 2, 2, 6, 1, 5, 3, 2, 7, 2, 3, 5, 0, 1, 3, 1,
                                                 4, 1, 5, 7, 4, 4, 1, 1, 4, 1, 4, 0, 2, 3, 0, 0};
    EXPECT_EQ(MakeKeySelectors(0xFFFFFFFFu), minusOne);
}

TEST(Cryptocenter, UnitsRotateBytes) {
    unsigned char byte = 0x81;
    CEUSla1().Transform(byte);
    EXPECT_EQ(byte, 0x03);
    CEUSra1().Transform(byte);
    EXPECT_EQ(byte, 0x81);
    CEUSla0().Transform(byte);
    CEUSra0().Transform(byte);
    EXPECT_EQ(byte, 0x81);
    byte = 0x12;
    CEUSla4().Transform(byte);
    EXPECT_EQ(byte, 0x21);
    // Seven steps right equal one step left, so 0x21 becomes 0x42.
    CEUSra7().Transform(byte);
    EXPECT_EQ(byte, 0x42);
}

TEST(Cryptocenter, ScramblesAcrossCallsAndUndoesWithTheSameKey) {
    std::mt19937 random(11);
    std::vector<unsigned char> original(40);
    for (auto& b : original) b = static_cast<unsigned char>(random());

    CCryptocenter whole;
    whole.SetKey(12345);
    std::vector<unsigned char> once = original;
    ASSERT_EQ(CCryptocenter::Crypt(&whole, once.data(), 40, 0), 0);
    // The position wraps after 32 bytes: 40 - 32 = 8.
    EXPECT_EQ(whole.GetPosition(), 8);

    CCryptocenter pieces;
    pieces.SetKey(12345);
    std::vector<unsigned char> twice = original;
    ASSERT_EQ(CCryptocenter::Crypt(&pieces, twice.data(), 25, 0), 0);
    // Continues at selector 25, where the previous call stopped; restarting at 0 would give other
    // bytes than the single call.
    ASSERT_EQ(CCryptocenter::Crypt(&pieces, twice.data() + 25, 15, 0), 0);
    EXPECT_EQ(once, twice);
    EXPECT_NE(once, original);

    // The first selector of key 12345 is 0, the second 2.
    EXPECT_EQ(once[0], original[0]);
    EXPECT_EQ(once[1], static_cast<unsigned char>((original[1] << 2) | (original[1] >> 6)));

    // A new object is needed because `whole` now stands at position 8 and would undo with the
    // wrong selectors.
    CCryptocenter back;
    back.SetKey(12345);
    ASSERT_EQ(CCryptocenter::Crypt(&back, once.data(), 40, 1), 0);
    EXPECT_EQ(once, original);
}
