#pragma once

#include "platform/os/PlatformOsExport.h"

#include <cstdint>
#include <string_view>

namespace platform {

// The text read as a decimal integer the way the C run-time's atoi does:
// leading white space, an optional sign, digits up to the first other
// character; 0 when no digit follows. Values past the 32-bit range are
// saturated instead of being left undefined.
PLATFORM_OS_API int32_t readDecimalInt(std::string_view text);

}  // namespace platform
