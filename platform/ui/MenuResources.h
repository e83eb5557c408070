#pragma once

// Menus and toolbar pictures that modules held as Windows resources, kept by
// resource id for the whole process: the library that owns them registers
// them at its start-up (and takes them back at its end), and whoever shows a
// menu loads a copy of it, which it may rename, grey and give pictures
// without changing the registered one. As with resource ids, only the low 16
// bits of an id count.

#include "platform/ui/PlatformUiExport.h"
#include "platform/ui/PopupMenu.h"

#include "platform/draw/Bitmap.h"

#include <memory>
#include <vector>

namespace platform::ui {

// One button picture of a toolbar resource: the command it stands for.
struct ToolbarImage {
    int commandId = 0;
    draw::Bitmap image;
};

// Registers (or replaces) a menu resource; the registry keeps a copy.
PLATFORM_UI_API void registerMenuResource(int id, const PopupMenu& menu);
PLATFORM_UI_API void unregisterMenuResource(int id);
// A copy of the registered menu, or null when no menu of that id is registered.
PLATFORM_UI_API std::unique_ptr<PopupMenu> loadMenuResource(int id);

// Registers (or replaces) the pictures of a toolbar resource.
PLATFORM_UI_API void registerToolbarResource(int id, std::vector<ToolbarImage> images);
PLATFORM_UI_API void unregisterToolbarResource(int id);
// Gives every command of `menu` (submenus included) the picture the toolbar
// has for it, as a menu kit attaches a toolbar's images; answers how many
// commands got one (0 when no such toolbar is registered).
PLATFORM_UI_API int attachToolbarImages(PopupMenu& menu, int toolbarId);

}  // namespace platform::ui
