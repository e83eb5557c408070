#pragma once

// The interface of a viewer extension library. The viewer loads every file
// "Rk*Editor.so" that lies in its program folder (nothing between the prefix
// and the suffix is allowed too), when the main window is made, and frees
// them when it goes. An extension exports, by these C names and all of them
// optional:
//
//   uint32_t RibbonId();
//       The id of the ribbon the extension adds, or kNoExtensionRibbon.
//   const char* RibbonText(uint32_t ribbonId);
//       The ribbon of that id as a ribbon description text (UTF-8, the form
//       the viewer's own ribbons are described in); null when it has none.
//       The text belongs to the extension and stays valid while it is loaded.
//       It stands in for the ribbon resource of the id.
//   int32_t OnCommand(uint32_t commandId, void* mainWindow);
//       Receives every command kFirstExtensionCommand..kLastExtensionCommand
//       the user gives, with the main window (null when there is none); every
//       extension sees every such command. The result is not used.
//
// An extension declares them with RK_EDITOR_EXTENSION_EXPORT, e.g.
//   RK_EDITOR_EXTENSION_EXPORT uint32_t RibbonId() { return 1; }

#include <cstdint>

#define RK_EDITOR_EXTENSION_EXPORT extern "C" __attribute__((visibility("default")))

using RkRibbonIdFunction = uint32_t (*)();
using RkRibbonTextFunction = const char* (*)(uint32_t ribbonId);
using RkOnCommandFunction = int32_t (*)(uint32_t commandId, void* mainWindow);

inline constexpr const char* kRibbonIdExport = "RibbonId";
inline constexpr const char* kRibbonTextExport = "RibbonText";
inline constexpr const char* kOnCommandExport = "OnCommand";

// What RibbonId answers when the extension adds no ribbon.
inline constexpr uint32_t kNoExtensionRibbon = 0xFFFFFFFF;
// The command ids that go to the extensions.
inline constexpr uint32_t kFirstExtensionCommand = 0x9000;
inline constexpr uint32_t kLastExtensionCommand = 0x9FFF;
