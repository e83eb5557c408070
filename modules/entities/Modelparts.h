#pragma once

#include "modules/entities/ModelpartsExport.h"

// The service name the library announces.
inline constexpr const wchar_t* kModelpartsServiceName = L"Modelparts";

// The module entry: message 1 registers the classes HvSpRevit and HvSpCtm
// and announces the service "Modelparts"; message 2 deletes the object stored
// under the service name and the two class records. Always 0. The classes
// exist for the database only while the library is loaded from a module list.
extern "C" MODELPARTS_API int hvrxEntryPoint(int message, void* moduleInstance);
