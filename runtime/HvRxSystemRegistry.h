#pragma once

#include "runtime/TyperegExport.h"

class HvRxDictionary;

// The system registry: the dictionary through which every library and module
// finds the shared services ("ServiceDictionary", "DynamicLinker",
// "CAD_REGISTERED_COMMANDS", "HvEditor", "ClassDictionary"). Created empty on
// the first call (it does not delete its values) and deleted when the library
// leaves the process; never null.
extern "C" TYPEREG_API HvRxDictionary* hvrxSysRegistry();

// Builds the registry's five entries in their fixed order and registers the
// library's classes. Entries already present stay as they are, so a second
// call changes nothing.
TYPEREG_API void hvRxClassInitialize();

// Deletes the library's class records, then removes and deletes the registry's
// entries (the class dictionary, editor, command stack, module loader and
// service dictionary). Modules are not unloaded here. Records of other
// libraries still in the class dictionary are left to their owners.
TYPEREG_API void hvRxClassUninitialize();
