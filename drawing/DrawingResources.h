#pragma once

// The drawing library's own menu and toolbar resources, which the
// deliverables that hold the library register at their start-up: menu 32703,
// whose sub-menu 2 is the row menu of the table kit's grid (add, delete,
// insert, separator, copy, paste, separator, paste from a spreadsheet), and
// toolbar 32708, the pictures of those commands.

namespace drawing {

inline constexpr int kDrawingMenuResource = 32703;
inline constexpr int kMenuImageToolbar = 32708;

// Registers both resources with the user interface's resource registry; a
// second call changes nothing.
void RegisterDrawingResources();
// Takes both resources back (before the library that registered them goes).
void UnregisterDrawingResources();

}  // namespace drawing
