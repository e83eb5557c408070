#pragma once

#include "platform/os/PlatformOsExport.h"

#include <functional>

namespace platform {

// Handling the window messages waiting on the calling thread, as a Windows
// message pump does between two steps of long work. The event loop belongs
// to the UI layer, which installs the pump; without one, pumping does nothing.

// Runs the installed pump once (it handles what waits and returns).
PLATFORM_OS_API void pumpMessages();
// Installs `pump` (empty: none) and answers the one it replaces.
PLATFORM_OS_API std::function<void()> setMessagePump(std::function<void()> pump);

}  // namespace platform
