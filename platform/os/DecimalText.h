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

// The text read as a floating-point number the way atof does in the C
// locale: leading white space, an optional sign, then a decimal real; 0.0
// when no number follows, infinity or 0.0 past the range of a double.
PLATFORM_OS_API double readDecimalDouble(std::string_view text);

}  // namespace platform
