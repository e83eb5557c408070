#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// A rotation unit of the byte scrambler: changes one byte in place.
class CEncryptUnit {
public:
    virtual ~CEncryptUnit() = default;

    // Rotates `byte` in place.
    virtual void Transform(unsigned char& byte) = 0;
};

// Rotates a byte left (bank 0) or right (bank 1) by N bits; N = 0 keeps it.
template <bool kLeft, unsigned kBits>
class CEURotate : public CEncryptUnit {
public:
    // Rotates `byte` by kBits bits, the bits shifted out coming back in.
    void Transform(unsigned char& byte) override {
        if constexpr (kBits == 0) {
            return;
        } else if constexpr (kLeft) {
            byte = static_cast<unsigned char>((byte << kBits) | (byte >> (8 - kBits)));
        } else {
            byte = static_cast<unsigned char>((byte >> kBits) | (byte << (8 - kBits)));
        }
    }
};

using CEUSla0 = CEURotate<true, 0>;
using CEUSla1 = CEURotate<true, 1>;
using CEUSla2 = CEURotate<true, 2>;
using CEUSla3 = CEURotate<true, 3>;
using CEUSla4 = CEURotate<true, 4>;
using CEUSla5 = CEURotate<true, 5>;
using CEUSla6 = CEURotate<true, 6>;
using CEUSla7 = CEURotate<true, 7>;
using CEUSra0 = CEURotate<false, 0>;
using CEUSra1 = CEURotate<false, 1>;
using CEUSra2 = CEURotate<false, 2>;
using CEUSra3 = CEURotate<false, 3>;
using CEUSra4 = CEURotate<false, 4>;
using CEUSra5 = CEURotate<false, 5>;
using CEUSra6 = CEURotate<false, 6>;
using CEUSra7 = CEURotate<false, 7>;

// Scrambles a byte buffer in place by rotating each byte, the amount chosen
// per byte by a key of 32 selectors (0 to 7) made from a number; mode 0
// rotates left, mode 1 rotates right and so undoes mode 0 from the same start.
// The key position carries over between calls.
class CCryptocenter {
public:
    static constexpr std::size_t kKeySize = 32;

    // Creates the 16 units; the key is 32 zeros and no key is set (position -1).
    CCryptocenter();
    ~CCryptocenter();
    CCryptocenter(const CCryptocenter&) = delete;
    CCryptocenter& operator=(const CCryptocenter&) = delete;

    // Builds the 32 selectors from `number` and sets the position to 0.
    void SetKey(uint32_t number);

    // Transforms `count` bytes of `buffer` with `scrambler` in `mode`; answers
    // -2 without a scrambler, -3 for a mode other than 0 or 1, -4 without a
    // buffer, -5 before any SetKey, -6 when the key is not 32 selectors long,
    // else 0 (no bytes for a count of 0 or less).
    static int32_t Crypt(CCryptocenter* scrambler, unsigned char* buffer, int32_t count, int32_t mode);

    // The key's selectors, in order.
    const std::vector<unsigned char>& GetKey() const { return m_key; }

    // The selector index for the next byte; -1 before any SetKey.
    int32_t GetPosition() const { return m_nPosition; }

private:
    std::array<std::unique_ptr<CEncryptUnit>, 16> m_units;
    std::vector<unsigned char> m_key;
    int32_t m_nPosition = -1;
};

// The 32 key selectors for `number`: the character codes of the MD5 digits of
// the number written with "%d", each reduced to its lowest three bits.
std::vector<unsigned char> MakeKeySelectors(uint32_t number);
