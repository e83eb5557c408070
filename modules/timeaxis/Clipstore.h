#pragma once

#include "modules/timeaxis/ClipstoreExport.h"

// The module entry of the media library. Message 1 (load) registers the
// runtime classes HvAudio, HvVideo and HvMediaManager, in this order, and
// announces the service "Clipstore"; message 2 (unload) removes the service
// entry and the three class records. Always answers 0.
extern "C" CLIPSTORE_API int hvrxEntryPoint(int message, void* moduleInstance);

// The service name the library announces.
inline constexpr const wchar_t* kClipstoreServiceName = L"Clipstore";
