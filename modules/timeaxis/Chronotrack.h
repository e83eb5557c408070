#pragma once

#include "modules/timeaxis/ChronotrackExport.h"

// The module entry of the time-axis library. Message 1 (load) registers the
// runtime classes HvTimeAxis, HvAction, HvSingleFrame, HvFrame,
// HvTimeAxisObSubject and HvSceneManager, in this order, and announces the
// service "Chronotrack"; message 2 (unload) removes the service entry and the
// six class records. Every other message does nothing. Always answers 0.
extern "C" CHRONOTRACK_API int hvrxEntryPoint(int message, void* moduleInstance);

// The service name the library announces.
inline constexpr const wchar_t* kChronotrackServiceName = L"Chronotrack";
