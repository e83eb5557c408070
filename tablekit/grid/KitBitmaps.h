#pragma once

#include "platform/draw/Bitmap.h"

#include <string_view>

// The kit's bitmap registry: the pictures a Windows module held as bitmap
// resources, registered by the deliverable at start-up (or by tests) and
// looked up by numeric id, or by name within a module. Each deliverable that
// compiles the kit in has its own registry.
namespace tablekit {

// Identifies the module whose resources a named bitmap belongs to.
using ModuleHandle = const void*;

// The handle of the deliverable the kit is compiled into (each has its own
// copy of the kit, so each answers its own handle): the module of the kit's
// own named bitmaps.
ModuleHandle KitModule();

// Registers (or replaces) the bitmap of a resource id; as with resource ids,
// only the low 16 bits count and 0 names nothing. A null bitmap removes it.
void RegisterKitBitmap(int id, const platform::draw::Bitmap& bitmap);
// Registers (or replaces) the bitmap of a resource name of a module; names
// compare without ASCII case. A null bitmap removes it.
void RegisterKitBitmap(ModuleHandle module, std::string_view name, const platform::draw::Bitmap& bitmap);

// A new copy of the bitmap of a resource id, or a null bitmap when none is registered.
platform::draw::Bitmap LoadKitBitmap(int id);
// A new copy of the bitmap of a resource name of a module, or a null bitmap.
platform::draw::Bitmap LoadKitBitmap(ModuleHandle module, std::string_view name);

// Forgets every registered bitmap.
void ClearKitBitmaps();

}  // namespace tablekit
