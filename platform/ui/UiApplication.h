#pragma once

#include "platform/ui/PlatformUiExport.h"

#include <functional>

namespace platform::ui {

// True when a Qt widget application object exists in this process.
PLATFORM_UI_API bool hasApplication();

// Makes the process's Qt widget application when there is none (tests and
// hosts without their own); answers false when Qt cannot start one (no
// display). The application lives until the process ends. Call it on the
// thread that will run the user interface.
PLATFORM_UI_API bool ensureApplication();

// True when a Qt widget application exists and the caller runs on another
// thread than the one its windows belong to.
PLATFORM_UI_API bool offApplicationThread();

// Hands `work` to the application's thread, which runs it from its event
// queue after everything handed over before; calls made from one thread run
// in the order they were made. False (and `work` is dropped) when no Qt
// widget application exists.
PLATFORM_UI_API bool postToApplicationThread(std::function<void()> work);

// Runs every pending event of the calling thread's queue until it is empty,
// as a Windows message pump would; does nothing without an application or
// off the application's thread.
PLATFORM_UI_API void processPendingEvents();

// Idempotent start-up of the library: installs the Qt message boxes and file
// dialogs (QtPromptSink) as the prompt sink of platform/os, the Qt event loop
// as its thread-timer service, processPendingEvents as its message pump and
// postToApplicationThread as its message poster, when an application exists.
// Nothing Qt happens at load time; hosts call this once their application
// object is made.
PLATFORM_UI_API void init();

// Undoes init: restores the prompt sink, the timer service, the message pump
// and the message poster that init replaced.
PLATFORM_UI_API void fini();

}  // namespace platform::ui
