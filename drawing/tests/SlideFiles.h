#pragma once

// Slide files written byte by byte for the slide tests.

#include <cstdint>
#include <string>

namespace slidetest {

class SldWriter {
public:
    // The identification, type 0x56, the level (1 old header, else new)
    // and a screen of 1023 x 767.
    explicit SldWriter(bool oldHeader = false) {
        m_bytes.assign("AutoCAD Slide\r\n\x1A\0", 17);
        m_bytes.push_back(char(0x56));
        m_bytes.push_back(char(oldHeader ? 1 : 2));
        word(1023);
        word(767);
        // New header: aspect ratio, hardware fill, byte-order test. Old
        // header: an 8-byte aspect, the fill word and a filler byte.
        m_bytes.append(oldHeader ? 11 : 8, '\0');
    }

    // A new-header slide whose 16-bit values are written high byte first
    // (`bigEndian`) or low byte first, with the test number 0x1234 in that
    // order.
    static SldWriter ordered(bool bigEndian) {
        SldWriter w;
        w.m_bigEndian = bigEndian;
        w.m_bytes.resize(19);
        w.word(1023).word(767);
        w.m_bytes.append("\x0B\x80\xDF\x00", 4);  // the aspect ratio, always low byte first
        return w.word(2).word(0x1234);
    }

    SldWriter& word(uint16_t w) {
        m_bytes.push_back(char(m_bigEndian ? w >> 8 : w & 0xFF));
        m_bytes.push_back(char(m_bigEndian ? w & 0xFF : w >> 8));
        return *this;
    }
    SldWriter& vector(int16_t fx, int16_t fy, int16_t tx, int16_t ty) {
        return word(uint16_t(fx)).word(uint16_t(fy)).word(uint16_t(tx)).word(uint16_t(ty));
    }
    SldWriter& offsetVector(int8_t dx0, int8_t dy0, int8_t dx1, int8_t dy1) {
        word(uint16_t(0xFB00 | uint8_t(dx0)));
        m_bytes.push_back(char(dy0));
        m_bytes.push_back(char(dx1));
        m_bytes.push_back(char(dy1));
        return *this;
    }
    SldWriter& commonEndpoint(int8_t dx, int8_t dy) {
        word(uint16_t(0xFE00 | uint8_t(dx)));
        m_bytes.push_back(char(dy));
        return *this;
    }
    SldWriter& colour(uint8_t n) { return word(uint16_t(0xFF00 | n)); }
    SldWriter& fill(int16_t x, int16_t y) { return word(0xFD00).word(uint16_t(x)).word(uint16_t(y)); }
    SldWriter& end() { return word(0xFC00); }

    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
    bool m_bigEndian = false;
};

}  // namespace slidetest
