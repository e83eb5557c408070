/*
 * Fills sixteen bytes from the kernel's random source, packs them into an identifier and prints it
 * as hex; a failed draw throws, so no identifier is built from unfilled bytes.
 */
#include "platform/os/Guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace platform {

namespace {

void secureRandom(uint8_t* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        // A call may deliver fewer bytes than asked, so each pass requests only the remainder.
        ssize_t got = getrandom(out + done, size - done, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("the system's random source failed");
        }
        done += static_cast<std::size_t>(got);
    }
}

}  // namespace

Guid newGuid() {
    uint8_t bytes[16];
    secureRandom(bytes, sizeof bytes);
    Guid guid;
    guid.data1 = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    guid.data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    // The mask clears the top four bits before the version goes in: 0xABCD becomes 0x4BCD.
    guid.data3 = static_cast<uint16_t>(((bytes[6] << 8) | bytes[7]) & 0x0FFF) | 0x4000;  // version 4
    for (int i = 0; i < 8; ++i) guid.data4[i] = bytes[8 + i];
    // The top two bits become 10: 0xFF turns into 0xBF.
    guid.data4[0] = static_cast<uint8_t>((guid.data4[0] & 0x3F) | 0x80);  // RFC 4122 variant
    return guid;
}

std::string guidText(const Guid& g) {
    // The text needs 38 characters plus its terminating zero.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.data1, g.data2,
                  g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6],
                  g.data4[7]);
    return text;
}

std::string newGuidText() { return guidText(newGuid()); }

}  // namespace platform
