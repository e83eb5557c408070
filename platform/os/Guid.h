#pragma once

#include "platform/os/PlatformOsExport.h"

#include <array>
#include <cstdint>
#include <string>

namespace platform {

// A globally unique identifier (random, version 4), in the field order of
// the Windows GUID: a 32-bit, two 16-bit fields and eight bytes.
struct Guid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    std::array<uint8_t, 8> data4{};
};

// A new identifier from the system's secure random source.
PLATFORM_OS_API Guid newGuid();

// The identifier as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
PLATFORM_OS_API std::string guidText(const Guid& guid);

// guidText(newGuid()).
PLATFORM_OS_API std::string newGuidText();

}  // namespace platform
