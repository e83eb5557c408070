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

// Putting work at the end of the main thread's message queue, as posting a
// window message does: it runs from the event loop once what waits before it
// was handled. The UI layer installs the poster; without one nothing is
// posted and postMessage answers false (the caller keeps the work).
PLATFORM_OS_API bool postMessage(std::function<void()> work);
// Whether a poster is installed.
PLATFORM_OS_API bool hasMessagePoster();
// Installs `poster` (empty: none) and answers the one it replaces.
PLATFORM_OS_API std::function<bool(std::function<void()>)> setMessagePoster(
    std::function<bool(std::function<void()>)> poster);

}  // namespace platform
