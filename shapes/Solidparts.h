#pragma once

#include "shapes/SolidpartsExport.h"

// The module entry of the shape library. Message 1 (load) registers the 27
// drawable classes in their fixed order and announces the service
// "Solidparts"; message 2 (unload) removes the service entry and the class
// records again. Every other message does nothing. Always answers 0.
extern "C" SOLIDPARTS_API int hvrxEntryPoint(int message, void* moduleInstance);

// The service name the library announces.
inline constexpr const wchar_t* kSolidpartsServiceName = L"Solidparts";
